#pragma once

#include <netinet/in.h>
#include <string>

// IPv4 stream sockets as the network links use them: blocking sockets with receive and send
// time-outs, a connect with its own time-out and sends that never raise SIGPIPE. Functions that
// fail leave the reason in errno.

// Parses a dotted IPv4 address. "0.0.0.0" is refused like text that is not an address: on
// Linux it would reach the local host instead of an instrument.
bool ParseInstrumentAddress(const std::string& strAddress, in_addr& addr);

// A new IPv4 TCP socket that sends small writes at once (TCP_NODELAY), -1 on failure.
int CreateTcpSocket();
// Sets the receive and then the send time-out; false when either is refused.
bool SetSocketTimeouts(int nSocket, unsigned nReceiveMs, unsigned nSendMs);
// Connects to addr:nPort within nTimeoutMs and leaves the socket blocking; false with errno
// set (ETIMEDOUT when the time ran out) on failure.
bool ConnectSocket(int nSocket, const in_addr& addr, int nPort, unsigned nTimeoutMs);
// Sends the whole buffer, looping over partial sends; false with errno on failure.
bool SendAll(int nSocket, const unsigned char* pBuffer, int nLength);

// Waits up to nWaitMs until the socket can be written (bForWrite) or read; false on time-out
// or error.
bool WaitForSocket(int nSocket, bool bForWrite, unsigned nWaitMs);

// Receives what is waiting without blocking: the byte count, 0 when nothing is waiting, -1
// when the peer closed the connection or the socket failed.
int ReceiveAvailable(int nSocket, unsigned char* pBuffer, int nMax);

// Closes the socket when open and sets it to -1.
void CloseSocket(int& nSocket);
