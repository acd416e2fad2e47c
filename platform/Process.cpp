/*
 * Starts one child process, collects its output and reaps it before returning. The pipe, spawn
 * actions and attributes are set up first; a poll loop then reads until the output ends, an error
 * occurs or the deadline passes. A child that timed out is killed, and its status is collected
 * last. If the pipe or the spawn fails, the result comes back with bStarted false.
 */
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Clock.h"

extern char** environ;

namespace {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& vecRemove)
{
    std::vector<std::string> vecEnv;
    for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
        const std::string strEntry = *p;
        // An entry without '=' is compared whole, since substr then takes the full string.
        const std::string strName = strEntry.substr(0, strEntry.find('='));
        if (std::find(vecRemove.begin(), vecRemove.end(), strName) == vecRemove.end()) {
            vecEnv.push_back(strEntry);
        }
    }
    return vecEnv;
}

// The pointers refer into vecStrings, which must stay alive and unchanged until the spawn has
// returned. The closing null marks the end of the list for posix_spawn.
std::vector<char*> ToArgv(std::vector<std::string>& vecStrings)
{
    std::vector<char*> vecArgv;
    for (std::string& str : vecStrings) {
        vecArgv.push_back(&str[0]);
    }
    vecArgv.push_back(nullptr);
    return vecArgv;
}

} // namespace

SProcessResult RunProcess(const std::string& strProgram, const std::vector<std::string>& vecArgs,
                          const SProcessOptions& options)
{
    SProcessResult result;
    int fdPipe[2];
    if (::pipe2(fdPipe, O_CLOEXEC) != 0) {
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The pipe ends are close-on-exec, but the copies made by dup2 are not, so the program
    // inherits only descriptors 1 and 2 from the pipe.
    posix_spawn_file_actions_adddup2(&actions, fdPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fdPipe[1], 2);
    if (!options.strWorkFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.strWorkFolder.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Ignored and blocked signals would otherwise be inherited; the child starts with the default
    // SIGPIPE action and nothing blocked.
    short nFlags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.bNewSession) {
        nFlags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attr, nFlags);
    sigset_t setDefault;
    sigemptyset(&setDefault);
    sigaddset(&setDefault, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &setDefault);
    sigset_t setMask;
    sigemptyset(&setMask);
    posix_spawnattr_setsigmask(&attr, &setMask);

    std::vector<std::string> vecArgStrings;
    vecArgStrings.push_back(strProgram);
    vecArgStrings.insert(vecArgStrings.end(), vecArgs.begin(), vecArgs.end());
    std::vector<std::string> vecEnvStrings = ChildEnvironment(options.vecRemoveEnv);
    std::vector<char*> vecArgv = ToArgv(vecArgStrings);
    std::vector<char*> vecEnvp = ToArgv(vecEnvStrings);

    pid_t pid = -1;
    const int nSpawn =
        ::posix_spawn(&pid, strProgram.c_str(), &actions, &attr, vecArgv.data(), vecEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fdPipe[1]);
    if (nSpawn != 0) {
        ::close(fdPipe[0]);
        return result;
    }
    result.bStarted = true;

    CClock& clock = GetClock();
    const std::uint64_t nDeadline = clock.NowMs() + options.nTimeoutMs;
    char buffer[4096];
    for (;;) {
        const std::uint64_t nNow = clock.NowMs();
        if (nNow >= nDeadline) {
            result.bTimedOut = true;
            break;
        }
        pollfd pfd{fdPipe[0], POLLIN, 0};
        // Waits at most a second at a time, so the clock is read again regularly and the value
        // fits poll's int.
        const int nReady =
            ::poll(&pfd, 1, static_cast<int>(std::min<std::uint64_t>(nDeadline - nNow, 1000)));
        if (nReady < 0 && errno != EINTR) {
            break;
        }
        if (nReady <= 0) {
            continue;
        }
        const ssize_t n = ::read(fdPipe[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // end of output: every writer has closed the pipe
        }
        // Taking the smaller value keeps the unsigned subtraction from wrapping. With a limit of
        // 10 and 8 bytes held, 2 more are kept; the rest is still read so that the child does not
        // block on a full pipe.
        const std::size_t nRoom =
            options.nMaxOutput - std::min(options.nMaxOutput, result.strOutput.size());
        result.strOutput.append(buffer, std::min(nRoom, static_cast<std::size_t>(n)));
    }
    ::close(fdPipe[0]);

    if (result.bTimedOut) {
        // A session leader's process group has its pid as number, so -pid also reaches descendants
        // still in that group. The child is not yet reaped, so the pid is still its own.
        if (options.bNewSession) {
            ::kill(-pid, SIGKILL);
        }
        ::kill(pid, SIGKILL);
    }
    int nStatus = 0;
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(nStatus)) {
        result.nExitStatus = WEXITSTATUS(nStatus);
    } else {
        result.bSignalled = true;
    }
    return result;
}
