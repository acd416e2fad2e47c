/*
 * Carries one client at a time over up to two listening ports. WaitForClient accepts a connection,
 * Read and Write use it, and CloseClient frees the slot so that the next WaitForClient can accept
 * another. Listeners that Open leaves running outlast each client and end with Close.
 */
#include "sim/SimTcpTransport.h"

#include <initializer_list>
#include <poll.h>

#include "sim/SimFd.h"

namespace {

constexpr int kWriteTimeoutMs = 2000;

} // namespace

CSimTcpTransport::~CSimTcpTransport()
{
    Close();
}

bool CSimTcpTransport::Open(ESimTcpPorts ePorts)
{
    Close();
    if (!m_listener.Listen()) {
        return false;
    }
    m_nPort = m_listener.Port();
    if (ePorts != ESimTcpPorts::Single && !m_fallback.Listen()) {
        m_listener.Close();
        return false;
    }
    // The first port was noted in m_nPort before it is closed here, so its number stays known
    // while connecting to it is refused.
    if (ePorts == ESimTcpPorts::FallbackOnly) {
        m_listener.Close();
    }
    return true;
}

bool CSimTcpTransport::WaitForClient(int nTimeoutMs)
{
    if (m_fdClient >= 0) {
        return true;
    }
    pollfd afd[2];
    CSimListener* apListener[2];
    nfds_t nCount = 0;
    for (CSimListener* pListener : {&m_listener, &m_fallback}) {
        if (pListener->IsListening()) {
            afd[nCount] = pollfd{pListener->Fd(), POLLIN, 0};
            apListener[nCount] = pListener;
            ++nCount;
        }
    }
    // With no listener open nCount is 0, and poll merely sleeps for the time-out.
    if (::poll(afd, nCount, nTimeoutMs) <= 0) {
        return false;
    }
    for (nfds_t i = 0; i < nCount; ++i) {
        if ((afd[i].revents & POLLIN) != 0) {
            // If both ports have a connection waiting, the first listener wins; the other
            // connection stays queued for a later call.
            m_fdClient = apListener[i]->Accept(0);
            if (m_fdClient >= 0) {
                m_nClientPort = apListener[i]->Port();
                m_bPeerGone = false;
                return true;
            }
        }
    }
    return false;
}

int CSimTcpTransport::Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs)
{
    if (m_fdClient < 0) {
        m_bPeerGone = true;
        return -1;
    }
    ESimWait eWait = SimWaitReadable(m_fdClient, nTimeoutMs);
    if (eWait == ESimWait::Timeout) {
        return 0;
    }
    // A hang-up also comes here, so that read reports the end and the socket is released below.
    int n = SimReadSome(m_fdClient, pBuffer, nMax);
    if (n == -2) {
        return 0;
    }
    if (n <= 0) {
        // The peer closed: release its socket so that the next client can be accepted.
        CloseClient();
        return -1;
    }
    return n;
}

bool CSimTcpTransport::Write(const unsigned char* pBuffer, std::size_t nLength)
{
    return SimWriteAll(m_fdClient, pBuffer, nLength, kWriteTimeoutMs);
}

void CSimTcpTransport::CloseClient()
{
    SimCloseSocket(m_fdClient);
    m_nClientPort = 0;
    m_bPeerGone = true;
}

void CSimTcpTransport::Close()
{
    CloseClient();
    m_listener.Close();
    m_fallback.Close();
    m_nPort = 0;
}
