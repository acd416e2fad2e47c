/*
 * Serves TLS to one client at a time by repeating OpenSSL calls that want more input or output
 * until a deadline passes. Open prepares the context and the listener, WaitForClient accepts a
 * client and carries its handshake on over as many calls as it takes, and Read and Write work only
 * once that is done. A failed Write just marks the link broken; the next Read releases it through
 * CloseClient, after which WaitForClient accepts again. The mutex guards only the error text and
 * the client name.
 */
#include "sim/SimTlsTransport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include "sim/SimFd.h"

namespace {

// The handshake limit runs from the accept across several WaitForClient calls; the write limit
// covers one whole Write.
constexpr int kHandshakeLimitMs = 10000;
constexpr int kWriteTimeoutMs = 2000;
// How long a client whose handshake failed may go on sending before it is cut off.
constexpr int kDrainLimitMs = 1000;

long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The TLS library writes with write(); a client that has gone would raise SIGPIPE. Blocks it in
// this thread for one call and swallows what that call raised.
class CSigpipeBlock
{
public:
    CSigpipeBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before is not ours to swallow, so the destructor leaves it
        // alone.
        m_bWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~CSigpipeBlock()
    {
        if (!m_bWasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                sigset_t set;
                sigemptyset(&set);
                sigaddset(&set, SIGPIPE);
                const timespec zero{0, 0};
                // Takes the signal without waiting. This must come before the old mask is
                // restored, or the pending SIGPIPE would be delivered at that moment.
                sigtimedwait(&set, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CSigpipeBlock(const CSigpipeBlock&) = delete;
    CSigpipeBlock& operator=(const CSigpipeBlock&) = delete;

private:
    sigset_t m_old;
    bool m_bWasPending = false;
};

// Returns the oldest queued error and empties the queue, so later entries cannot be taken for the
// result of another call.
std::string LibraryError()
{
    const unsigned long nError = ERR_get_error();
    ERR_clear_error();
    if (nError == 0) {
        return "no TLS error recorded";
    }
    char szText[256];
    ERR_error_string_n(nError, szText, sizeof(szText));
    return szText;
}

// Waits for the socket to become ready for what the TLS library asked; false on time-out.
bool WaitFor(int fd, int nSslError, int nTimeoutMs)
{
    // The direction follows the library's request, not the caller's: a TLS write may have to wait
    // for input.
    pollfd pfd{fd, static_cast<short>(nSslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    return ::poll(&pfd, 1, nTimeoutMs < 0 ? 0 : nTimeoutMs) > 0;
}

} // namespace

CSimTlsTransport::~CSimTlsTransport()
{
    Close();
}

bool CSimTlsTransport::Open(const std::string& strCertFile, const std::string& strKeyFile,
                            const std::string& strClientCaFile)
{
    Close();
    m_pCtx = SSL_CTX_new(TLS_server_method());
    if (m_pCtx == nullptr) {
        SetError(LibraryError());
        return false;
    }
    // The certificate is loaded before the key, so that loading the key also checks that the two
    // belong together.
    if (SSL_CTX_use_certificate_file(m_pCtx, strCertFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_pCtx, strKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_file(m_pCtx, strClientCaFile.c_str()) != 1) {
        SetError(LibraryError());
        Close();
        return false;
    }
    // With SSL_VERIFY_PEER alone, a server would still accept a client that sends no certificate.
    SSL_CTX_set_verify(m_pCtx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    if (!m_listener.Listen()) {
        SetError("listen failed");
        Close();
        return false;
    }
    return true;
}

bool CSimTlsTransport::WaitForClient(int nTimeoutMs)
{
    if (m_bHandshakeDone) {
        return true;
    }
    const long long nDeadline = SteadyMs() + (nTimeoutMs < 0 ? 0 : nTimeoutMs);
    // A non-null m_pSsl here means a handshake begun in an earlier call, which goes on with its
    // original deadline.
    if (m_pSsl == nullptr) {
        if (m_pCtx == nullptr) {
            return false;
        }
        m_fdClient = m_listener.Accept(nTimeoutMs);
        if (m_fdClient < 0) {
            return false;
        }
        m_pSsl = SSL_new(m_pCtx);
        if (m_pSsl == nullptr || SSL_set_fd(m_pSsl, m_fdClient) != 1) {
            FailHandshake(LibraryError());
            return false;
        }
        SSL_set_accept_state(m_pSsl);
        m_nHandshakeDeadlineMs = SteadyMs() + kHandshakeLimitMs;
        m_bBroken = false;
        m_bPeerGone = false;
    }
    for (;;) {
        // SSL_get_error also looks at this thread's error queue; a stale entry could make a plain
        // WANT_READ look like a failure.
        ERR_clear_error();
        int nResult = 0;
        {
            CSigpipeBlock block;
            nResult = SSL_do_handshake(m_pSsl);
        }
        if (nResult == 1) {
            m_bHandshakeDone = true;
            std::string strName;
            // The certificate is borrowed from the connection and must not be freed. A subject
            // without a common name leaves the zeroed buffer, thus an empty name.
            if (X509* pPeer = SSL_get0_peer_certificate(m_pSsl)) {
                char szName[256] = {0};
                X509_NAME_get_text_by_NID(X509_get_subject_name(pPeer), NID_commonName, szName,
                                          sizeof(szName));
                strName = szName;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_strClientName = strName;
            return true;
        }
        const int nError = SSL_get_error(m_pSsl, nResult);
        if (nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE) {
            FailHandshake(LibraryError());
            return false;
        }
        const long long nNow = SteadyMs();
        // Tested before the call's own deadline, so a client that has used up its 10000 ms is
        // dropped even when both have passed.
        if (nNow >= m_nHandshakeDeadlineMs) {
            FailHandshake("handshake timed out");
            return false;
        }
        if (nNow >= nDeadline) {
            return false; // go on at the next call
        }
        // Waits for the earlier deadline: 9950 ms into the handshake, a call with 200 ms left
        // waits at most 50 ms.
        const long long nUntil =
            nDeadline < m_nHandshakeDeadlineMs ? nDeadline : m_nHandshakeDeadlineMs;
        WaitFor(m_fdClient, nError, static_cast<int>(nUntil - nNow));
    }
}

void CSimTlsTransport::FailHandshake(const std::string& strReason)
{
    SetError(strReason);
    ++m_nHandshakeFailures;
    m_bBroken = true;
    // The alert the handshake wrote must reach the client, which (with TLS 1.3) may already
    // have sent its first request: closing with that unread would reset the connection and
    // lose the alert. So only the sending side is shut, and what the client still sends is
    // dropped until it closes, for a short while at most.
    if (m_fdClient >= 0 && ::shutdown(m_fdClient, SHUT_WR) == 0) {
        const long long nUntil = SteadyMs() + kDrainLimitMs;
        unsigned char abDropped[512];
        for (;;) {
            // The end time is fixed before the loop, so a client that keeps sending cannot prolong
            // the drain.
            const long long nLeft = nUntil - SteadyMs();
            if (nLeft <= 0 ||
                SimWaitReadable(m_fdClient, static_cast<int>(nLeft)) != ESimWait::Ready) {
                break;
            }
            const int nRead = SimReadSome(m_fdClient, abDropped, sizeof(abDropped));
            if (nRead == 0 || nRead == -1) {
                break; // closed by the client, or failed
            }
        }
    }
    CloseClient();
}

int CSimTlsTransport::Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs)
{
    if (!m_bHandshakeDone || m_bBroken) {
        // Let a broken client go, so that WaitForClient waits for the next one.
        CloseClient();
        return -1;
    }
    const long long nDeadline = SteadyMs() + (nTimeoutMs < 0 ? 0 : nTimeoutMs);
    for (;;) {
        // Bytes the library has already taken from the socket no longer make it readable; waiting
        // for the socket then could time out with data at hand.
        if (SSL_has_pending(m_pSsl) == 0) {
            const long long nLeft = nDeadline - SteadyMs();
            if (SimWaitReadable(m_fdClient, static_cast<int>(nLeft < 0 ? 0 : nLeft)) ==
                ESimWait::Timeout) {
                return 0;
            }
        }
        ERR_clear_error();
        const int nMaxInt = nMax > 65536 ? 65536 : static_cast<int>(nMax);
        int nRead = 0;
        {
            CSigpipeBlock block;
            nRead = SSL_read(m_pSsl, pBuffer, nMaxInt);
        }
        if (nRead > 0) {
            return nRead;
        }
        const int nError = SSL_get_error(m_pSsl, nRead);
        // The socket had input but no application data yet, such as part of a record or a TLS 1.3
        // session ticket, so the wait goes on until the deadline.
        if (nError == SSL_ERROR_WANT_READ || nError == SSL_ERROR_WANT_WRITE) {
            if (SteadyMs() >= nDeadline) {
                return 0;
            }
            continue;
        }
        ERR_clear_error();
        // The peer has gone: release it so that the next client can be accepted.
        m_bBroken = nError != SSL_ERROR_ZERO_RETURN;
        // After the peer's close_notify m_bBroken is false and ours may be sent in reply; after
        // any other error SSL_shutdown must not be called.
        CloseClient();
        return -1;
    }
}

bool CSimTlsTransport::Write(const unsigned char* pBuffer, std::size_t nLength)
{
    if (!m_bHandshakeDone || m_bBroken) {
        return false;
    }
    const long long nDeadline = SteadyMs() + kWriteTimeoutMs;
    std::size_t nDone = 0;
    while (nDone < nLength) {
        ERR_clear_error();
        // 16384 bytes is the most one TLS record carries: 40000 bytes go out as 16384, 16384 and
        // 7232. After a WANT result nDone is unchanged, so the call is repeated with the same
        // pointer and length, as OpenSSL requires.
        const std::size_t nChunk = nLength - nDone > 16384 ? 16384 : nLength - nDone;
        int nWritten = 0;
        {
            CSigpipeBlock block;
            nWritten = SSL_write(m_pSsl, pBuffer + nDone, static_cast<int>(nChunk));
        }
        if (nWritten > 0) {
            nDone += static_cast<std::size_t>(nWritten);
            continue;
        }
        const int nError = SSL_get_error(m_pSsl, nWritten);
        const long long nNow = SteadyMs();
        if ((nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE) ||
            nNow >= nDeadline) {
            ERR_clear_error();
            m_bBroken = true;
            return false;
        }
        WaitFor(m_fdClient, nError, static_cast<int>(nDeadline - nNow));
    }
    return true;
}

void CSimTlsTransport::CloseClient()
{
    if (m_pSsl != nullptr) {
        if (m_bHandshakeDone && !m_bBroken && m_bCloseNotify) {
            CSigpipeBlock block;
            // Called once: it sends our close_notify and does not wait for the peer's.
            SSL_shutdown(m_pSsl);
        }
        SSL_free(m_pSsl);
        m_pSsl = nullptr;
        ERR_clear_error();
    }
    // Freeing the SSL object does not close a descriptor given with SSL_set_fd, so the socket is
    // closed here, after the close_notify has used it.
    SimCloseSocket(m_fdClient);
    m_bHandshakeDone = false;
    m_bPeerGone = true;
}

void CSimTlsTransport::Close()
{
    CloseClient();
    m_listener.Close();
    if (m_pCtx != nullptr) {
        SSL_CTX_free(m_pCtx);
        // The null pointer lets a second Close skip the free and makes WaitForClient return false.
        m_pCtx = nullptr;
    }
}

std::string CSimTlsTransport::LastError() const
{
    // Returns a copy made under the lock, since another thread may replace the text at any time.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strLastError;
}

std::string CSimTlsTransport::ClientCommonName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strClientName;
}

void CSimTlsTransport::SetError(const std::string& strError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strLastError = strError;
}
