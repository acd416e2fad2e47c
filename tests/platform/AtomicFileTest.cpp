#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"

namespace {

std::vector<unsigned char> ReadAll(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    ReadFileBytes(strPath, vec);
    return vec;
}

std::vector<std::string> Names(const std::string& strFolder)
{
    std::vector<std::string> vecNames;
    for (const SFileEntry& e : ListFolder(strFolder)) {
        vecNames.push_back(e.strName);
    }
    return vecNames;
}

bool WriteWhole(const std::string& strPath, const std::vector<unsigned char>& vecBytes)
{
    CAtomicFile file;
    return file.Create(strPath) && file.Write(vecBytes) && file.Commit();
}

TEST(AtomicFile, CreatesAndReplacesKeepingThePermissions)
{
    CTempFolder temp;
    const std::vector<unsigned char> vecNew(100000, 0x5A);
    EXPECT_TRUE(WriteWhole(temp / "new.wks", {1, 2, 3}));
    EXPECT_EQ(ReadAll(temp / "new.wks"), (std::vector<unsigned char>{1, 2, 3}));

    temp.WriteFile("Old.wks", "old bytes");
    ASSERT_EQ(::chmod((temp / "Old.wks").c_str(), 0640), 0);
    // The target is found whatever the case of its name, as every other path is.
    EXPECT_TRUE(WriteWhole(temp / "OLD.WKS", vecNew));
    EXPECT_EQ(ReadAll(temp / "Old.wks"), vecNew);
    struct stat st;
    ASSERT_EQ(::stat((temp / "Old.wks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(temp.Path()), (std::vector<std::string>{"new.wks", "Old.wks"}));
}

TEST(AtomicFile, AnyFailureKeepsTheOldFileAndLeavesNothingBehind)
{
    const std::string strOld = "the old workspace";
    const std::vector<unsigned char> vecOld(strOld.begin(), strOld.end());
    const std::vector<unsigned char> vecNew(64 * 1024, 0xA5);
    enum EFault
    {
        MISSING_FOLDER,
        UNWRITABLE_FOLDER,
        WRITE_FAILS,
        TARGET_IS_FOLDER,
        NOT_COMMITTED,
    };
    struct Case
    {
        const char* name;
        EFault eFault;
    };
    const Case kCases[] = {
        {"missing folder", MISSING_FOLDER},
        {"folder cannot be written", UNWRITABLE_FOLDER},
        {"a write fails half-way (file size limit)", WRITE_FAILS},
        {"target is a folder", TARGET_IS_FOLDER},
        {"never committed", NOT_COMMITTED},
    };
    for (const Case& c : kCases) {
        CTempFolder temp;
        const std::string strFolder = temp.Path() + "/ws";
        ASSERT_TRUE(CreateFolder(strFolder));
        temp.WriteFile("ws/old.wks", strOld);
        const std::string strTarget = strFolder + "/old.wks";
        bool bWritten = true;
        switch (c.eFault) {
        case MISSING_FOLDER:
            bWritten = WriteWhole(temp / "missing/old.wks", vecNew);
            break;
        case UNWRITABLE_FOLDER: {
            CUnwritableFolder unwritable(strFolder);
            if (!unwritable.Holds()) {
                std::cerr << "not checked: this user writes into any folder\n";
                continue;
            }
            bWritten = WriteWhole(strTarget, vecNew);
            break;
        }
        case WRITE_FAILS: {
            // A child process with a file-size limit below the new bytes: its write fails
            // after part of the bytes went out.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = {1000, 1000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                CAtomicFile file;
                bool bCreated = file.Create(strTarget);
                bool bWrote = bCreated && file.Write(vecNew);
                // Created, the write failed, and nothing is committed after it.
                ::_exit(bCreated && !bWrote && !file.Commit() ? 0 : 1);
            }
            int nStatus = 0;
            ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
            ASSERT_TRUE(WIFEXITED(nStatus)) << c.name;
            bWritten = WEXITSTATUS(nStatus) != 0;
            break;
        }
        case TARGET_IS_FOLDER:
            ASSERT_TRUE(CreateFolder(strFolder + "/sub.wks"));
            bWritten = WriteWhole(strFolder + "/sub.wks", vecNew);
            EXPECT_TRUE(FolderExists(strFolder + "/sub.wks")) << c.name;
            break;
        case NOT_COMMITTED: {
            CAtomicFile file;
            ASSERT_TRUE(file.Create(strTarget));
            ASSERT_TRUE(file.Write(vecNew));
            EXPECT_EQ(Names(strFolder).size(), 2u) << "the new file waits beside the old one";
            bWritten = false;
            break;
        }
        }
        EXPECT_FALSE(bWritten) << c.name;
        EXPECT_EQ(ReadAll(strTarget), vecOld) << c.name;
        std::vector<std::string> vecLeft = Names(strFolder);
        vecLeft.erase(std::remove(vecLeft.begin(), vecLeft.end(), "sub.wks"), vecLeft.end());
        EXPECT_EQ(vecLeft, (std::vector<std::string>{"old.wks"})) << c.name;
    }
}

} // namespace
