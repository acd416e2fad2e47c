#pragma once

#include <cstddef>
#include <netinet/in.h>

// Small poll-based helpers for the simulator's file-descriptor transports.

// Result of waiting for input on one descriptor.
enum class ESimWait
{
    Ready,   // bytes can be read
    Timeout, // nothing within the time-out
    HungUp,  // the peer closed (POLLHUP / POLLERR without data)
};

ESimWait SimWaitReadable(int fd, int nTimeoutMs);

// Reads what is there after SimWaitReadable: > 0 bytes, 0 when the peer closed, -1 on error
// (EAGAIN counts as 0 bytes read and is reported as -2 so callers can go on waiting).
int SimReadSome(int fd, unsigned char* pBuffer, std::size_t nMax);

// Writes every byte, waiting with poll for room; false on error or when nTimeoutMs passed.
bool SimWriteAll(int fd, const unsigned char* pBuffer, std::size_t nLength, int nTimeoutMs);

// Makes the descriptor non-blocking and close-on-exec.
bool SimSetNonBlocking(int fd);

// Closes the descriptor when it is open and sets it to -1.
void SimCloseFd(int& fd);
// Shuts a connected socket down both ways, so that its peer sees the end at once, then closes it
// as SimCloseFd does.
void SimCloseSocket(int& fd);

// The IPv4 address 127.0.0.1:nPort (0: any free port, for a listener).
sockaddr_in SimLoopbackAddress(int nPort);
