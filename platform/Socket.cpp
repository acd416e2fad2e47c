/*
 * Wraps the socket calls behind a small set of functions that work on a plain descriptor. A caller
 * creates the socket, sets its time-outs, connects, then sends and receives, and closes it at the
 * end. Connecting and waiting share one poll loop that keeps its deadline across signals. No state
 * is held here besides the descriptor's own flags and options.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Zero gives an
// all-zero timeval, which the socket time-out options take as no time-out.
timeval MsToTimeval(unsigned nMs)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(nMs / 1000);
    tv.tv_usec = static_cast<suseconds_t>((nMs % 1000) * 1000);
    return tv;
}

// Reads the flags first and changes just O_NONBLOCK, so the descriptor's other status flags
// survive.
bool SetBlocking(int nSocket, bool bBlocking)
{
    int nFlags = fcntl(nSocket, F_GETFL, 0);
    if (nFlags < 0) {
        return false;
    }
    nFlags = bBlocking ? (nFlags & ~O_NONBLOCK) : (nFlags | O_NONBLOCK);
    return fcntl(nSocket, F_SETFL, nFlags) == 0;
}

// poll() on one descriptor until an event or the deadline, restarting after signals. The
// deadline is kept on the steady clock, like poll() itself.
int PollUntil(int nSocket, short nEvents, unsigned nWaitMs, short& nRevents)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tDeadline = Clock::now() + std::chrono::milliseconds(nWaitMs);
    for (;;) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of ending before the deadline.
        const auto nLeftMs =
            std::chrono::ceil<std::chrono::milliseconds>(tDeadline - Clock::now()).count();
        const int nLeft = nLeftMs <= 0 ? 0 : static_cast<int>(nLeftMs);
        pollfd pfd{nSocket, nEvents, 0};
        const int nResult = poll(&pfd, 1, nLeft);
        if (nResult < 0 && errno == EINTR) {
            continue;
        }
        // poll also reports POLLERR and POLLHUP unasked, so a positive result means ready, not
        // successful.
        nRevents = pfd.revents;
        return nResult;
    }
}

} // namespace

bool ParseInstrumentAddress(const std::string& strAddress, in_addr& addr)
{
    if (inet_pton(AF_INET, strAddress.c_str(), &addr) != 1) {
        return false;
    }
    return addr.s_addr != htonl(INADDR_ANY);
}

int CreateTcpSocket()
{
    const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (nSocket < 0) {
        return -1;
    }
    // A transfer's close goes out without an answer, so the request after it would wait for
    // the instrument's delayed acknowledgement (40 ms and more) before leaving.
    const int nOne = 1;
    if (setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne)) != 0) {
        // close may overwrite errno, so the reason of the failed option is put back afterwards.
        const int nError = errno;
        close(nSocket);
        errno = nError;
        return -1;
    }
    return nSocket;
}

bool SetSocketTimeouts(int nSocket, unsigned nReceiveMs, unsigned nSendMs)
{
    const timeval tvReceive = MsToTimeval(nReceiveMs);
    if (setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &tvReceive, sizeof(tvReceive)) != 0) {
        return false;
    }
    const timeval tvSend = MsToTimeval(nSendMs);
    return setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &tvSend, sizeof(tvSend)) == 0;
}

// On failure the descriptor stays open, and may still be non-blocking; closing it is left to the
// caller.
bool ConnectSocket(int nSocket, const in_addr& addr, int nPort, unsigned nTimeoutMs)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(static_cast<std::uint16_t>(nPort));

    // Non-blocking, so that the wait is ours and not the send time-out of the socket.
    if (!SetBlocking(nSocket, false)) {
        return false;
    }
    if (connect(nSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; another error is final.
        if (errno != EINPROGRESS) {
            return false;
        }
        short nRevents = 0;
        const int nReady = PollUntil(nSocket, POLLOUT, nTimeoutMs, nRevents);
        if (nReady < 0) {
            return false;
        }
        if (nReady == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        // A refused connection makes the socket writable too, so the real outcome has to be
        // fetched from SO_ERROR.
        int nError = 0;
        socklen_t nLen = sizeof(nError);
        if (getsockopt(nSocket, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0) {
            return false;
        }
        if (nError != 0) {
            errno = nError;
            return false;
        }
    }
    return SetBlocking(nSocket, true);
}

// A false return can follow a partial send: the count already sent is not reported, so the stream
// cannot simply be resumed.
bool SendAll(int nSocket, const unsigned char* pBuffer, int nLength)
{
    int nSent = 0;
    while (nSent < nLength) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal.
        const ssize_t nResult =
            send(nSocket, pBuffer + nSent, static_cast<size_t>(nLength - nSent), MSG_NOSIGNAL);
        if (nResult < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        nSent += static_cast<int>(nResult);
    }
    return true;
}

bool WaitForSocket(int nSocket, bool bForWrite, unsigned nWaitMs)
{
    short nRevents = 0;
    return PollUntil(nSocket, bForWrite ? POLLOUT : POLLIN, nWaitMs, nRevents) > 0;
}

int ReceiveAvailable(int nSocket, unsigned char* pBuffer, int nMax)
{
    for (;;) {
        // MSG_DONTWAIT makes this one call non-blocking and leaves the socket's mode alone.
        const ssize_t nResult = recv(nSocket, pBuffer, static_cast<size_t>(nMax), MSG_DONTWAIT);
        if (nResult > 0) {
            return static_cast<int>(nResult);
        }
        if (nResult == 0) {
            // recv gives 0 at the end of the stream, but also when asked for zero bytes, which is
            // no hang-up.
            return nMax == 0 ? 0 : -1;
        }
        if (errno == EINTR) {
            continue;
        }
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

// Taken by reference so that the caller's variable becomes -1 and a second call closes nothing.
void CloseSocket(int& nSocket)
{
    if (nSocket >= 0) {
        close(nSocket);
    }
    nSocket = -1;
}
