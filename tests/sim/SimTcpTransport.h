#pragma once

#include <atomic>

#include "sim/SimListener.h"
#include "sim/SimTransport.h"

// Which ports a TCP instrument listens on.
enum class ESimTcpPorts
{
    Single,       // one port
    WithFallback, // a port and a fallback port, both answering
    FallbackOnly, // the first port refuses (nothing listens there any more), the fallback answers
};

// Plain TCP on 127.0.0.1: one listener on an ephemeral port, and optionally a second one, as
// the fallback port a client tries when the first refuses. One accepted connection is served
// at a time; when the peer closes it the transport accepts the next one.
class CSimTcpTransport : public CSimTransport
{
public:
    CSimTcpTransport() = default;
    ~CSimTcpTransport() override;
    CSimTcpTransport(const CSimTcpTransport&) = delete;
    CSimTcpTransport& operator=(const CSimTcpTransport&) = delete;

    // Starts listening; false on failure.
    bool Open(ESimTcpPorts ePorts = ESimTcpPorts::Single);
    // The first port (also with FallbackOnly, where it refuses) and the fallback port (0 when
    // there is none).
    int Port() const { return m_nPort; }
    int FallbackPort() const { return m_fallback.Port(); }

    bool WaitForClient(int nTimeoutMs) override;
    int Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs) override;
    bool Write(const unsigned char* pBuffer, std::size_t nLength) override;
    void CloseClient() override;
    void Close() override;
    bool PeerGone() const override { return m_bPeerGone; }

    // The port the current client came in on (0 when none).
    int ClientPort() const { return m_nClientPort; }

private:
    CSimListener m_listener;
    int m_nPort = 0;
    CSimListener m_fallback;
    int m_fdClient = -1;
    std::atomic<int> m_nClientPort{0};
    bool m_bPeerGone = false;
};
