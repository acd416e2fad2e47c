/*
 * Wraps poll, read and write so that callers see a few plain results instead of errno values. A
 * reader waits with SimWaitReadable and then takes the bytes with SimReadSome, while SimWriteAll
 * does its own waiting. Descriptors should be made non-blocking first, since the time limit on
 * writing holds only if write itself cannot block.
 */
#include "sim/SimFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ESimWait SimWaitReadable(int fd, int nTimeoutMs)
{
    if (fd < 0) {
        return ESimWait::HungUp;
    }
    pollfd pfd{fd, POLLIN, 0};
    // A negative time-out would make poll wait for ever, so it is cut to 0.
    int n = ::poll(&pfd, 1, nTimeoutMs < 0 ? 0 : nTimeoutMs);
    if (n < 0) {
        // A signal can end the wait early; this counts as a time-out, so the caller can just wait
        // again.
        return errno == EINTR ? ESimWait::Timeout : ESimWait::HungUp;
    }
    if (n == 0) {
        return ESimWait::Timeout;
    }
    // Data is tested before the hang-up: a peer that wrote and then closed can raise both flags,
    // and its last bytes must still be read.
    if ((pfd.revents & POLLIN) != 0) {
        return ESimWait::Ready;
    }
    return ESimWait::HungUp;
}

int SimReadSome(int fd, unsigned char* pBuffer, std::size_t nMax)
{
    for (;;) {
        ssize_t n = ::read(fd, pBuffer, nMax);
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return -2;
        }
        return -1;
    }
}

bool SimWriteAll(int fd, const unsigned char* pBuffer, std::size_t nLength, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::size_t nDone = 0;
    while (nDone < nLength) {
        if (fd < 0) {
            return false;
        }
        ssize_t n = ::write(fd, pBuffer + nDone, nLength - nDone);
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        // There is no room now: wait only for what remains of the one deadline, which covers the
        // whole call and not each partial write.
        auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (nLeft <= 0) {
            return false;
        }
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(nLeft)) < 0 && errno != EINTR) {
            return false;
        }
        // After an interrupted poll revents is still 0, so the loop just tries write again.
        if ((pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    return true;
}

bool SimSetNonBlocking(int fd)
{
    int nFlags = ::fcntl(fd, F_GETFL, 0);
    if (nFlags < 0 || ::fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) < 0) {
        return false;
    }
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

void SimCloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void SimCloseSocket(int& fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
    }
    SimCloseFd(fd);
}

sockaddr_in SimLoopbackAddress(int nPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(nPort));
    return addr;
}
