/*
 * Connects CSslConnection to a separate openssl s_server process and passes one IAP frame in each
 * direction. COpensslServer starts that process with its output going to files and its input
 * coming from a pipe, so the test reads those files to see what reached the server and writes to
 * the pipe to make the server answer. The certificates and client files must be in place, and the
 * current folder changed, before Connect. If no openssl command is found, the test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/IapFrame.h"
#include "link/SslConnection.h"
#include "sim/SimListener.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

extern char** environ;

using namespace nettest;

namespace {

namespace fs = std::filesystem;

// Walks PATH entry by entry. With "/a:/b" the first entry ends at 2 and the next starts at 3;
// there find() gives npos, which min() cuts to the size 5, and nStart becomes 6, which ends the
// loop. The result is empty when no entry has an executable of that name.
std::string FindOnPath(const std::string& strName)
{
    const char* pszPath = std::getenv("PATH");
    std::string strPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
    std::size_t nStart = 0;
    while (nStart <= strPath.size()) {
        const std::size_t nEnd = std::min(strPath.find(':', nStart), strPath.size());
        const std::string strCandidate = strPath.substr(nStart, nEnd - nStart) + "/" + strName;
        if (access(strCandidate.c_str(), X_OK) == 0) {
            return strCandidate;
        }
        nStart = nEnd + 1;
    }
    return "";
}

// The result of the read is not passed on, so a file that the server has not created yet is simply
// text without the needle, and WaitForText can go on polling.
std::string ReadText(const std::string& strPath)
{
    std::vector<unsigned char> vecBytes;
    ReadFileBytes(strPath, vecBytes);
    return std::string(vecBytes.begin(), vecBytes.end());
}

// Waits until the file holds strNeedle or nTimeoutMs passed.
bool WaitForText(const std::string& strPath, const std::string& strNeedle, int nTimeoutMs)
{
    const auto tStart = std::chrono::steady_clock::now();
    while (ElapsedMs(tStart) < nTimeoutMs) {
        if (ReadText(strPath).find(strNeedle) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// `openssl s_server` on a free port of 127.0.0.1 for one client: what the client sends goes
// to a file, what is written to its standard input goes to the client. Killed at the end.
class COpensslServer
{
public:
    COpensslServer(const std::string& strOpenssl, const CTestCertificates& certs,
                   const std::string& strFolder)
        : m_strOut(strFolder + "/s_server.out"), m_strErr(strFolder + "/s_server.err")
    {
        // Listening on the probe picks a free port. It has to be closed before the spawn, because
        // s_server could not bind a port still held here.
        CSimListener probe;
        if (!probe.Listen()) {
            return;
        }
        m_nPort = probe.Port();
        probe.Close();
        int afdIn[2];
        // Close-on-exec keeps the write end out of the child. The dup2 onto descriptor 0 gives the
        // child a copy of the read end without that flag.
        if (pipe2(afdIn, O_CLOEXEC) != 0) {
            return;
        }
        m_fdIn = afdIn[1];
        const std::string strAccept = "127.0.0.1:" + std::to_string(m_nPort);
        // The capital -Verify makes a client certificate mandatory; with -verify a client without
        // one would still be accepted.
        std::vector<std::string> vecArgs = {strOpenssl, "s_server",
                                            "-accept",  strAccept,
                                            "-cert",    certs.m_strServerCert,
                                            "-key",     certs.m_strServerKey,
                                            "-CAfile",  certs.m_strCaCert,
                                            "-Verify",  "2",
                                            "-naccept", "1"};
        // These pointers lead into the strings of vecArgs, so vecArgs must stay unchanged until
        // posix_spawn has returned.
        std::vector<char*> vecArgv;
        for (std::string& strArg : vecArgs) {
            vecArgv.push_back(strArg.data());
        }
        vecArgv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, afdIn[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_strOut.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_strErr.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, strOpenssl.c_str(), &actions, nullptr, vecArgv.data(), environ) !=
            0) {
            // After a failed spawn the value of m_pid is unspecified; -1 makes Started() and the
            // destructor leave it alone.
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(afdIn[0]);
    }
    ~COpensslServer()
    {
        if (m_fdIn >= 0) {
            close(m_fdIn);
        }
        // The check matters: kill() with -1 would signal every process this user may signal, and
        // with 0 the test's own process group. waitpid then reaps the child so that no zombie
        // stays.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would close the same pipe and kill the same process a second time.
    COpensslServer(const COpensslServer&) = delete;
    COpensslServer& operator=(const COpensslServer&) = delete;

    // s_server prints ACCEPT once it listens, so a connect after this cannot come too early.
    bool Started() const { return m_pid > 0 && WaitForText(m_strOut, "ACCEPT", 5000); }
    int Port() const { return m_nPort; }
    // s_server takes some letters at the start of its input as commands. A frame begins with 0xC3,
    // so it is passed to the client as data.
    bool Send(const Bytes& vecBytes) const
    {
        return write(m_fdIn, vecBytes.data(), vecBytes.size()) ==
               static_cast<ssize_t>(vecBytes.size());
    }
    const std::string& OutFile() const { return m_strOut; }
    const std::string& ErrFile() const { return m_strErr; }

private:
    std::string m_strOut;
    std::string m_strErr;
    int m_nPort = 0;
    int m_fdIn = -1;
    pid_t m_pid = -1;
};

} // namespace

TEST(SslInterop, OneFrameEachWayWithOpensslServer)
{
    const std::string strOpenssl = FindOnPath("openssl");
    if (strOpenssl.empty()) {
        GTEST_SKIP() << "no openssl command";
    }
    // Declared first and so destroyed last: by then the server has been killed and the current
    // folder restored.
    CTempFolder tmp;
    fs::create_directories(tmp / "pki");
    fs::create_directories(tmp / "work");
    CTestCertificates certs(tmp / "pki");
    ASSERT_TRUE(certs.Ok());
    ASSERT_TRUE(certs.InstallClientFiles(tmp / "work", certs.m_strCaCert));
    CCurrentFolderGuard cwd(tmp / "work");

    COpensslServer server(strOpenssl, certs, tmp.Path());
    ASSERT_TRUE(server.Started()) << ReadText(server.ErrFile());

    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    conn.m_pWnd = &wnd;
    conn.m_strAddress = "127.0.0.1";
    conn.m_nPort = server.Port();
    ASSERT_TRUE(conn.Connect()) << ReadText(server.ErrFile());
    EXPECT_TRUE(wnd.StatusLines().empty()) << "the instrument was verified";

    const Bytes vecRequest = BuildIapFrame({0x20, 0x01, 0x02});
    ASSERT_EQ(conn.Write(vecRequest.data(), static_cast<int>(vecRequest.size())),
              static_cast<int>(vecRequest.size()));
    // The string is built from iterators, so the comparison covers the full frame even if it holds
    // a zero byte.
    EXPECT_TRUE(
        WaitForText(server.OutFile(), std::string(vecRequest.begin(), vecRequest.end()), 3000));

    const Bytes vecAnswer = BuildIapFrame({0x21, 0x00, 0x05});
    ASSERT_TRUE(server.Send(vecAnswer));
    Bytes vecIn;
    // One frame may arrive in several reads. A timeout or a closed link fails the test here
    // instead of looping forever.
    while (vecIn.size() < vecAnswer.size()) {
        unsigned char ab[256];
        const int n = conn.Read(ab, sizeof(ab), 3000);
        ASSERT_GT(n, 0);
        vecIn.insert(vecIn.end(), ab, ab + n);
    }
    EXPECT_EQ(vecIn, vecAnswer);
    conn.Disconnect();
    // s_server reports the subjects of the client's certificate chain on its error output during
    // the handshake. Frames have already crossed by now, so the text is there without waiting.
    EXPECT_NE(ReadText(server.ErrFile()).find("CN = zokt-client"), std::string::npos)
        << "the server checked the client certificate";
}
