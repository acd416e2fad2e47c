/*
 * Runs a function in a forked child and hands its result back as the child's exit status, so what
 * it changes in memory stays in the child.
 */
#include "support/PermissionBound.h"

#include <cerrno>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

int RunBoundByPermissions(const std::function<int()>& fn)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            if (::syscall(SYS_capget, &header, data) != 0) {
                ::_exit(200);
            }
            // The three capabilities are numbered 1 to 3, so all fall into data[0] as bits 2, 4
            // and 8.
            for (const int nCap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                data[nCap / 32].effective &= ~(1u << (nCap % 32));
                data[nCap / 32].permitted &= ~(1u << (nCap % 32));
            }
            if (::syscall(SYS_capset, &header, data) != 0) {
                ::_exit(201);
            }
        }
        ::_exit(fn());
    }
    int nStatus = 0;
    // A signal can interrupt the wait; only then is it repeated.
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
