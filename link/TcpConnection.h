#pragma once

#include <string>

#include "link/Connection.h"

// IAP over plain TCP: port 5202, and a second attempt on 5201 when the first is refused.
// The socket has receive and send time-outs of 1,000 ms; connect() has its own limit of 5 s.
class CTcpConnection : public CConnection
{
public:
    CTcpConnection() = default;
    ~CTcpConnection() override;
    CTcpConnection(const CTcpConnection&) = delete;
    CTcpConnection& operator=(const CTcpConnection&) = delete;

    int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) override;
    // Sends the whole buffer; its length on success, 0 on error (never SIGPIPE).
    int Write(const unsigned char* pBuffer, int nLength) override;
    // An address that does not parse, or "0.0.0.0", fails before any socket is made, as a
    // connection that failed on both ports: status line "Could not connect to %s", status 6.
    bool Connect() override;
    void Disconnect() override;

    // IPv4 address of the instrument in dotted form; written by the settings.
    std::string m_strAddress = "0.0.0.0";

    // Ports and time-outs; tests shorten them and use ephemeral ports.
    int m_nPort = 5202;
    int m_nSecondPort = 5201;
    unsigned m_nReceiveTimeoutMs = 1000;
    unsigned m_nSendTimeoutMs = 1000;
    unsigned m_nConnectTimeoutMs = 5000;

protected:
    // One read attempt of the waiting rule, without blocking: the bytes read, 0 when none are
    // there yet, -1 when the peer closed the connection or it failed.
    int ReadAttempt(unsigned char* pBuffer, int nMax);

private:
    // Creates a socket with its time-outs and connects it to nPort; false (socket closed)
    // when that failed. bSocketFailed tells a socket that could not be made.
    bool ConnectPort(const struct in_addr& addr, int nPort, bool& bSocketFailed);

    int m_socket = -1;
};
