/*
 * Opens one TCP socket to the instrument and moves bytes over it. Connect drops any earlier
 * socket, parses the address and tries the two ports in turn through ConnectPort; Read and Write
 * then work on m_socket, where a negative value means there is no connection. Failures go to the
 * diagnostic channel, and a failed connection also sets g_nCommStatus.
 */
#include "link/TcpConnection.h"

#include <cerrno>

#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Numbers.h"
#include "platform/Socket.h"

CTcpConnection::~CTcpConnection()
{
    // Closing here costs nothing and keeps a socket from outliving its connection object.
    CloseSocket(m_socket);
}

int CTcpConnection::Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs)
{
    return WaitAndRead(pBuffer, nMax, nTimeoutMs, m_socket, "timeout\n",
                       [this](unsigned char* p, int n) { return ReadAttempt(p, n); });
}

int CTcpConnection::ReadAttempt(unsigned char* pBuffer, int nMax)
{
    if (m_socket < 0) {
        return -1;
    }
    return ReceiveAvailable(m_socket, pBuffer, nMax);
}

int CTcpConnection::Write(const unsigned char* pBuffer, int nLength)
{
    if (m_socket < 0 || nLength <= 0) {
        // Without a socket no system call has set errno, so EBADF is reported in its place; an
        // empty or negative length on an open socket reports 0.
        DiagPrintf("GetLastError() Write: %d \n", m_socket < 0 ? EBADF : 0);
        return 0;
    }
    if (!SendAll(m_socket, pBuffer, nLength)) {
        DiagPrintf("GetLastError() Write: %d \n", errno);
        return 0;
    }
    return nLength;
}

bool CTcpConnection::ConnectPort(const in_addr& addr, int nPort, bool& bSocketFailed)
{
    bSocketFailed = false;
    m_socket = CreateTcpSocket();
    if (m_socket < 0) {
        bSocketFailed = true;
        g_nCommStatus = COMM_CONNECTION_FAILED;
        DiagPrintf("Socket Creation failed with error %d.\n", errno);
        return false;
    }
    if (!SetSocketTimeouts(m_socket, m_nReceiveTimeoutMs, m_nSendTimeoutMs)) {
        g_nCommStatus = COMM_CONNECTION_FAILED;
        DiagPrintf("setsockopt() failed with: %d\n", errno);
    }
    if (ConnectSocket(m_socket, addr, nPort, m_nConnectTimeoutMs)) {
        return true;
    }
    // errno is logged before the socket is closed, since closing could overwrite it.
    DiagPrintf("Connect failed with: %d\n", errno);
    CloseSocket(m_socket);
    return false;
}

bool CTcpConnection::Connect()
{
    // Every attempt starts from a fresh socket.
    Disconnect();

    in_addr addr{};
    if (ParseInstrumentAddress(m_strAddress, addr)) {
        bool bSocketFailed = false;
        for (int nPort : {m_nPort, m_nSecondPort}) {
            if (ConnectPort(addr, nPort, bSocketFailed)) {
                return true;
            }
            // A socket that could not be made ends the attempt without trying the second port;
            // ConnectPort has already set the status, and the status line below is not sent.
            if (bSocketFailed) {
                return false;
            }
        }
    } else {
        DiagPrintf("Not an instrument address: %s\n", m_strAddress.c_str());
    }
    SendStatusLine(Format("Could not connect to %s", m_strAddress.c_str()));
    g_nCommStatus = COMM_CONNECTION_FAILED;
    return false;
}

void CTcpConnection::Disconnect()
{
    CloseSocket(m_socket);
}
