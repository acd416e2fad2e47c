#include "XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"

extern char** environ;

namespace {
const char* const kXvfb = "/usr/bin/Xvfb";
// The descriptor on which the server writes its display number when it is ready.
const int kDisplayFd = 3;
} // namespace

CXvfbServer::~CXvfbServer()
{
    Stop();
}

bool CXvfbServer::Start(int nTimeoutMs)
{
    if (!FileExists(kXvfb)) {
        m_strError = std::string(kXvfb) + " is not installed (Debian package xvfb)";
        return false;
    }
    int anPipe[2];
    if (pipe2(anPipe, O_CLOEXEC) != 0) {
        m_strError = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // dup2 clears close-on-exec on the copy the server keeps.
    posix_spawn_file_actions_adddup2(&actions, anPipe[1], kDisplayFd);
    const std::string strFd = std::to_string(kDisplayFd);
    // The server ends by itself a few seconds after its last client has gone, so that a test
    // process that crashes or is killed does not leave it running.
    std::vector<std::string> vecArgs = {
        kXvfb,          "-displayfd", strFd, "-screen",    "0",
        "1280x1024x24", "-nolisten",  "tcp", "-terminate", "5",
    };
    std::vector<char*> vecArgv;
    for (std::string& strArg : vecArgs)
        vecArgv.push_back(strArg.data());
    vecArgv.push_back(nullptr);
    const int nSpawn = posix_spawn(&m_pid, kXvfb, &actions, nullptr, vecArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(anPipe[1]);
    if (nSpawn != 0) {
        m_pid = -1;
        close(anPipe[0]);
        m_strError = std::string("Xvfb could not be started: ") + std::strerror(nSpawn);
        return false;
    }
    // The number arrives as a line once the server listens; end of file means it gave up.
    std::string strNumber;
    pollfd poller{anPipe[0], POLLIN, 0};
    while (strNumber.find('\n') == std::string::npos) {
        if (poll(&poller, 1, nTimeoutMs) <= 0)
            break;
        char acBuffer[32];
        const ssize_t nRead = read(anPipe[0], acBuffer, sizeof(acBuffer));
        if (nRead <= 0)
            break;
        strNumber.append(acBuffer, static_cast<std::size_t>(nRead));
    }
    close(anPipe[0]);
    const std::size_t nEnd = strNumber.find('\n');
    if (nEnd == std::string::npos || nEnd == 0) {
        m_strError = "Xvfb did not report a display";
        Stop();
        return false;
    }
    m_strDisplay = ":" + strNumber.substr(0, nEnd);
    return true;
}

void CXvfbServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int nStatus = 0;
    // A server that does not end within two seconds is killed.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &nStatus, 0);
    m_pid = -1;
}
