/*
 * Checks that a file is replaced as a whole or not at all. The tests write through CAtomicFile,
 * mostly by way of WriteWhole, which creates, writes and commits in that order, and then look at
 * the disk: the bytes, the permissions, the kind of entry and the folder listing, where a
 * left-over temporary file would show. Faults that need a process limit or another user are
 * produced in a forked child, which reports through its exit code so that the test process keeps
 * its own limits and rights.
 */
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

// The result of the read is dropped, so a file that cannot be read shows only in the bytes the
// caller compares.
std::vector<unsigned char> ReadAll(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    ReadFileBytes(strPath, vec);
    return vec;
}

// Names that begin with a dot are listed too, which is what lets the tests see the new file while
// it waits under its temporary name.
std::vector<std::string> Names(const std::string& strFolder)
{
    std::vector<std::string> vecNames;
    for (const SFileEntry& e : ListFolder(strFolder)) {
        vecNames.push_back(e.strName);
    }
    return vecNames;
}

// Stops at the first step that fails, so Commit is not reached after a failed write. The file
// object is destroyed on return, and anything uncommitted has to be cleaned up by then.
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
    // Permissions unlike those a new file usually gets, so finding them afterwards shows they were
    // carried over from the old file.
    ASSERT_EQ(::chmod((temp / "Old.wks").c_str(), 0640), 0);
    // The target is found whatever the case of its name, as every other path is.
    EXPECT_TRUE(WriteWhole(temp / "OLD.WKS", vecNew));
    EXPECT_EQ(ReadAll(temp / "Old.wks"), vecNew);
    struct stat st;
    ASSERT_EQ(::stat((temp / "Old.wks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Two names and not three: writing to "OLD.WKS" replaced "Old.wks" and kept its spelling, with
    // no second file beside it.
    EXPECT_EQ(Names(temp.Path()), (std::vector<std::string>{"new.wks", "Old.wks"}));
}

// Each case provokes one failure and sets bWritten; the checks after the switch are shared and
// expect the old bytes and a folder with nothing added.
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
        TARGET_IS_PIPE,
        TARGET_READ_ONLY,
        LINKS_IN_A_CIRCLE,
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
        {"target is a pipe", TARGET_IS_PIPE},
        {"target is read-only, in a folder its user may write", TARGET_READ_ONLY},
        {"target is a link in a circle", LINKS_IN_A_CIRCLE},
        {"never committed", NOT_COMMITTED},
    };
    for (const Case& c : kCases) {
        CTempFolder temp;
        const std::string strFolder = temp.Path() + "/ws";
        ASSERT_TRUE(CreateFolder(strFolder));
        temp.WriteFile("ws/old.wks", strOld);
        const std::string strTarget = strFolder + "/old.wks";
        // Starts as true so that a case which forgets to set it fails.
        bool bWritten = true;
        switch (c.eFault) {
        case MISSING_FOLDER:
            bWritten = WriteWhole(temp / "missing/old.wks", vecNew);
            break;
        case UNWRITABLE_FOLDER: {
            CUnwritableFolder unwritable(strFolder);
            if (!unwritable.Holds()) {
                std::cerr << "not checked: this user writes into any folder\n";
                // Continues the loop over the cases, so the shared checks after the switch are
                // passed over as well.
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
                // Going over the limit raises SIGXFSZ, which would kill the child by default.
                // Ignored, it lets the write return an error that the code under test can handle.
                std::signal(SIGXFSZ, SIG_IGN);
                // The first 1000 of the 65536 bytes fit, so the failure comes with part of the
                // file already on disk. The limit is set in the child because it would otherwise
                // hold for the whole test run.
                struct rlimit limit = {1000, 1000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The child leaves through _exit, which runs no destructors: the parent's
                // temporary folder is not removed from here, but this object does not clean up on
                // destruction either. The partial file must therefore be gone by the time the
                // failed Write and Commit have returned.
                CAtomicFile file;
                bool bCreated = file.Create(strTarget);
                bool bWrote = bCreated && file.Write(vecNew);
                // Created, the write failed, and nothing is committed after it.
                ::_exit(bCreated && !bWrote && !file.Commit() ? 0 : 1);
            }
            int nStatus = 0;
            ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
            ASSERT_TRUE(WIFEXITED(nStatus)) << c.name;
            // Exit code 0 means the expected course, so it becomes "not written"; any other code
            // fails the shared check below.
            bWritten = WEXITSTATUS(nStatus) != 0;
            break;
        }
        case TARGET_IS_FOLDER:
            ASSERT_TRUE(CreateFolder(strFolder + "/sub.wks"));
            bWritten = WriteWhole(strFolder + "/sub.wks", vecNew);
            EXPECT_TRUE(FolderExists(strFolder + "/sub.wks")) << c.name;
            break;
        case TARGET_IS_PIPE: {
            // Writing into a pipe never ends; putting a file in its place would lose it.
            const std::string strPipe = strFolder + "/pipe.wks";
            ASSERT_EQ(::mkfifo(strPipe.c_str(), 0644), 0);
            bWritten = WriteWhole(strPipe, vecNew);
            struct stat st;
            // Looks at the entry itself, to see that the pipe was not replaced by a regular file.
            ASSERT_EQ(::lstat(strPipe.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name;
            break;
        }
        case TARGET_READ_ONLY: {
            // A child process as an ordinary user (root writes any file), for whom the folder
            // is open but the file is not.
            ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
            // With the folder open to everyone, the system would allow a new file to be renamed
            // over the old one, so the refusal has to come from looking at the target's own
            // permissions.
            ASSERT_EQ(::chmod(strFolder.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(strTarget.c_str(), 0444), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Only root needs to change user. Exit code 2 means that this failed, and the
                // parent reports it apart from 1 for "written" and 0 for "refused".
                if (::geteuid() == 0 && ::setuid(65534) != 0)
                    ::_exit(2);
                ::_exit(WriteWhole(strTarget, vecNew) ? 1 : 0);
            }
            int nStatus = 0;
            ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
            ASSERT_TRUE(WIFEXITED(nStatus)) << c.name;
            ASSERT_NE(WEXITSTATUS(nStatus), 2) << c.name;
            bWritten = WEXITSTATUS(nStatus) != 0;
            struct stat st;
            ASSERT_EQ(::stat(strTarget.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u) << c.name;
            break;
        }
        case LINKS_IN_A_CIRCLE:
            // a.wks leads to b.wks and back again, so following the links never arrives at a file.
            ASSERT_EQ(::symlink("b.wks", (strFolder + "/a.wks").c_str()), 0);
            ASSERT_EQ(::symlink("a.wks", (strFolder + "/b.wks").c_str()), 0);
            bWritten = WriteWhole(strFolder + "/a.wks", vecNew);
            break;
        // The braces matter: the file object is destroyed on leaving them, before the shared
        // checks look for left-overs.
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
        // Takes out the entries the cases made themselves, so that what remains beside old.wks
        // could only come from the failed write.
        for (const char* pszMade : {"sub.wks", "pipe.wks", "a.wks", "b.wks"})
            vecLeft.erase(std::remove(vecLeft.begin(), vecLeft.end(), pszMade), vecLeft.end());
        EXPECT_EQ(vecLeft, (std::vector<std::string>{"old.wks"})) << c.name;
    }
}

TEST(AtomicFile, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    CTempFolder temp;
    ASSERT_TRUE(CreateFolder(temp / "here"));
    ASSERT_TRUE(CreateFolder(temp / "there"));
    temp.WriteFile("there/real.wks", "old bytes");
    ASSERT_EQ(::chmod((temp / "there/real.wks").c_str(), 0600), 0);
    // A link by a relative path, through a second link by an absolute one; and a link to a
    // file not there yet.
    ASSERT_EQ(::symlink("../there/real.wks", (temp / "here/middle.wks").c_str()), 0);
    ASSERT_EQ(::symlink((temp / "here/middle.wks").c_str(), (temp / "here/ws.wks").c_str()), 0);
    ASSERT_EQ(::symlink("../there/later.wks", (temp / "here/later.wks").c_str()), 0);
    const std::vector<unsigned char> vecNew = {7, 8, 9};

    EXPECT_TRUE(WriteWhole(temp / "here/ws.wks", vecNew));
    EXPECT_TRUE(WriteWhole(temp / "here/later.wks", vecNew));

    for (const char* pszLink : {"here/ws.wks", "here/middle.wks", "here/later.wks"}) {
        struct stat st;
        // lstat describes the link, where stat would describe the file behind it; a link
        // overwritten by a regular file would be caught here.
        ASSERT_EQ(::lstat((temp / pszLink).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << pszLink;
        EXPECT_EQ(ReadAll(temp / pszLink), vecNew) << pszLink;
    }
    struct stat st;
    ASSERT_EQ(::stat((temp / "there/real.wks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(temp / "here"),
              (std::vector<std::string>{"later.wks", "middle.wks", "ws.wks"}));
    // later.wks was created where its link points, and neither folder keeps a temporary file.
    EXPECT_EQ(Names(temp / "there"), (std::vector<std::string>{"later.wks", "real.wks"}));
}

TEST(AtomicFile, TakesAnotherNameWhenTheNewFilesNameIsTaken)
{
    CTempFolder temp;
    temp.WriteFile("victim", "not to be touched");
    const std::string strTarget = temp / "ws.wks";
    // The name the next new file would take, seen while one waits uncommitted.
    std::string strWaiting;
    {
        // Destroyed uncommitted at the end of the block, which frees its name; the target does not
        // exist yet, so the listing holds only "victim" and the waiting file.
        CAtomicFile file;
        ASSERT_TRUE(file.Create(strTarget));
        for (const std::string& strName : Names(temp.Path())) {
            if (strName != "victim")
                strWaiting = strName;
        }
    }
    // rfind with position 0 tests for a prefix.
    ASSERT_EQ(strWaiting.rfind(".zokt-", 0), 0u) << strWaiting;
    const std::size_t nDash = strWaiting.rfind('-');
    // The number after the last dash counts up with each new file in this process; stoul stops at
    // the dot. A name ending in "-7.tmp" gives 8, so 8 is taken by a file and 9 by a link below.
    const unsigned nNext = static_cast<unsigned>(std::stoul(strWaiting.substr(nDash + 1))) + 1;
    const std::string strStem = strWaiting.substr(0, nDash + 1);
    // The next names are taken: by a file and by a link to another file.
    temp.WriteFile(strStem + std::to_string(nNext) + ".tmp", "someone else's");
    // An ordinary open for writing would follow this link and overwrite "victim"; the new file
    // must be made only where no entry exists.
    ASSERT_EQ(::symlink((temp / "victim").c_str(),
                        (temp / (strStem + std::to_string(nNext + 1) + ".tmp")).c_str()),
              0);

    EXPECT_TRUE(WriteWhole(strTarget, {1, 2, 3}));
    EXPECT_EQ(ReadAll(strTarget), (std::vector<unsigned char>{1, 2, 3}));
    const std::vector<unsigned char> vecVictim = ReadAll(temp / "victim");
    EXPECT_EQ(std::string(vecVictim.begin(), vecVictim.end()), "not to be touched");
    // The four are "victim", the two taken names and ws.wks, so no temporary file of the last
    // write is left.
    EXPECT_EQ(Names(temp.Path()).size(), 4u);
}

} // namespace
