#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "sim/SimListener.h"
#include "sim/SimTransport.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// TLS on 127.0.0.1 with an ephemeral port, as an instrument serves it: the server presents its
// certificate and key and requires a client certificate that chains to the given CA. One
// client at a time; a client whose handshake fails is dropped and counted, and the transport
// waits for the next one. The handshake runs in steps inside WaitForClient, so that no call
// blocks longer than its time-out.
class CSimTlsTransport : public CSimTransport
{
public:
    CSimTlsTransport() = default;
    ~CSimTlsTransport() override;
    CSimTlsTransport(const CSimTlsTransport&) = delete;
    CSimTlsTransport& operator=(const CSimTlsTransport&) = delete;

    // Loads the server credentials and the CA for client certificates and starts listening;
    // false (with LastError) on failure.
    bool Open(const std::string& strCertFile, const std::string& strKeyFile,
              const std::string& strClientCaFile);
    int Port() const { return m_listener.Port(); }

    // When false, CloseClient drops the TCP connection without a close_notify (an instrument
    // that is switched off or crashes). Set before use.
    void SetCloseNotify(bool bCloseNotify) { m_bCloseNotify = bCloseNotify; }

    bool WaitForClient(int nTimeoutMs) override;
    int Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs) override;
    bool Write(const unsigned char* pBuffer, std::size_t nLength) override;
    void CloseClient() override;
    void Close() override;
    bool PeerGone() const override { return m_bPeerGone; }

    // Handshakes that failed, and the reason of the last one (the TLS library's text).
    int HandshakeFailures() const { return m_nHandshakeFailures; }
    std::string LastError() const;
    // Common name in the certificate of the last client that completed the handshake.
    std::string ClientCommonName() const;

private:
    // Drops the client after a failed handshake.
    void FailHandshake(const std::string& strReason);
    void SetError(const std::string& strError);

    CSimListener m_listener;
    SSL_CTX* m_pCtx = nullptr;
    SSL* m_pSsl = nullptr;
    int m_fdClient = -1;
    bool m_bHandshakeDone = false;
    bool m_bBroken = false;
    bool m_bPeerGone = false;
    bool m_bCloseNotify = true;
    long long m_nHandshakeDeadlineMs = 0;
    std::atomic<int> m_nHandshakeFailures{0};
    mutable std::mutex m_mutex;
    std::string m_strLastError;
    std::string m_strClientName;
};
