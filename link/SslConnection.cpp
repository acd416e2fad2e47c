/*
 * Carries the connection's bytes over TLS with OpenSSL, using a socket BIO of its own. Once its
 * first checks pass, Connect has CreateSession build a new socket, context and SSL object, then
 * connects the socket and runs the handshake; reads go through the shared waiting loop to
 * ReadAttempt. m_bReady links these paths: a broken read or a failed write clears it, after which
 * further reads and writes fail at once and Disconnect sends no close_notify. OpenSSL's error
 * queue is cleared around calls, because SSL_get_error consults it.
 */
#include "link/SslConnection.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>

#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Socket.h"

namespace {

const char* const kCertFile = ".//ZOKT_Auth//client_cert.pem";
const char* const kKeyFile = ".//ZOKT_Auth//client_key.pem";
const char* const kCaFile = ".//ZOKT_Auth//ca_cert.pem";

// An encrypted key must never stop the worker at a terminal prompt: there is no passphrase,
// so the key does not load and counts as unusable.
int RefusePassphrase(char* /*pBuffer*/, int /*nSize*/, int /*nWriting*/, void* /*pUser*/)
{
    return -1;
}

// The TLS library writes to a socket with write(), which raises SIGPIPE when the instrument
// has gone. This BIO does the same socket I/O with send(MSG_NOSIGNAL) and recv().
// Reads never block: the handshake and the waiting rule do their waiting in poll(), each with
// its own deadline. Writes block within the socket's send time-out.
struct SSocketBio
{
    // Holds -1 from SocketBioCreate until NewSocketBio fills in the descriptor.
    int nSocket;
    // Set once recv() reports the end of the stream; OpenSSL asks for it through BIO_CTRL_EOF.
    bool bEof;
};

int SocketBioWrite(BIO* pBio, const char* pData, int nLength)
{
    auto* pState = static_cast<SSocketBio*>(BIO_get_data(pBio));
    // Flags left by an earlier call must go: SSL_get_error reads them to tell "try again" from a
    // real failure.
    BIO_clear_retry_flags(pBio);
    const ssize_t nResult =
        send(pState->nSocket, pData, static_cast<size_t>(nLength), MSG_NOSIGNAL);
    if (nResult < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_write(pBio);
    }
    return static_cast<int>(nResult);
}

int SocketBioRead(BIO* pBio, char* pData, int nLength)
{
    auto* pState = static_cast<SSocketBio*>(BIO_get_data(pBio));
    BIO_clear_retry_flags(pBio);
    const ssize_t nResult =
        recv(pState->nSocket, pData, static_cast<size_t>(nLength), MSG_DONTWAIT);
    // A recv() of zero bytes also returns 0, so only a request for at least one byte can prove the
    // end of the stream.
    if (nResult == 0 && nLength > 0) {
        pState->bEof = true;
    } else if (nResult < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_read(pBio);
    }
    return static_cast<int>(nResult);
}

int SocketBioPuts(BIO* pBio, const char* psz)
{
    return SocketBioWrite(pBio, psz, static_cast<int>(std::char_traits<char>::length(psz)));
}

long SocketBioCtrl(BIO* pBio, int nCmd, long /*nArg*/, void* pPtr)
{
    auto* pState = static_cast<SSocketBio*>(BIO_get_data(pBio));
    switch (nCmd) {
    // Nothing is buffered here, so a flush has nothing to do, but it must report success: the
    // handshake flushes its BIO and fails on 0.
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    case BIO_CTRL_EOF:
        return pState->bEof ? 1 : 0;
    case BIO_C_GET_FD:
        if (pPtr != nullptr) {
            *static_cast<int*>(pPtr) = pState->nSocket;
        }
        return pState->nSocket;
    default:
        return 0;
    }
}

int SocketBioCreate(BIO* pBio)
{
    BIO_set_data(pBio, new SSocketBio{-1, false});
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(pBio, 1);
    return 1;
}

int SocketBioDestroy(BIO* pBio)
{
    // The socket belongs to the connection, which closes it.
    delete static_cast<SSocketBio*>(BIO_get_data(pBio));
    BIO_set_data(pBio, nullptr);
    return 1;
}

const BIO_METHOD* SocketBioMethod()
{
    // Built once, on first use, and shared by all connections. If creation fails, the null pointer
    // stays and each later NewSocketBio returns null.
    static BIO_METHOD* const pMethod = [] {
        BIO_METHOD* p = BIO_meth_new(
            BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "zokt socket");
        if (p != nullptr) {
            BIO_meth_set_write(p, SocketBioWrite);
            BIO_meth_set_read(p, SocketBioRead);
            BIO_meth_set_puts(p, SocketBioPuts);
            BIO_meth_set_ctrl(p, SocketBioCtrl);
            BIO_meth_set_create(p, SocketBioCreate);
            BIO_meth_set_destroy(p, SocketBioDestroy);
        }
        return p;
    }();
    return pMethod;
}

BIO* NewSocketBio(int nSocket)
{
    const BIO_METHOD* pMethod = SocketBioMethod();
    BIO* pBio = pMethod != nullptr ? BIO_new(pMethod) : nullptr;
    if (pBio != nullptr) {
        static_cast<SSocketBio*>(BIO_get_data(pBio))->nSocket = nSocket;
    }
    return pBio;
}

} // namespace

// A session is built here, but no handshake has run, so m_bReady is cleared and Read and Write
// refuse until Connect succeeds.
CSslConnection::CSslConnection()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    CreateSession();
    m_bReady = false;
}

CSslConnection::~CSslConnection()
{
    Disconnect();
}

// Replaces the current session. The result is false even when only the credentials failed to load,
// although the SSL object is then still built; Connect therefore ignores it and checks m_socket,
// m_pSsl and m_bCredentialsLoaded one by one.
bool CSslConnection::CreateSession()
{
    Disconnect();
    m_bCredentialsLoaded = false;

    m_socket = CreateTcpSocket();
    if (m_socket < 0) {
        m_bReady = false;
        return m_bReady;
    }
    m_bReady = true;
    m_pSslCtx = SSL_CTX_new(TLS_client_method());
    if (m_pSslCtx == nullptr) {
        m_bReady = false;
        return m_bReady;
    }
    SSL_CTX_set_default_passwd_cb(m_pSslCtx, RefusePassphrase);
    const bool bCert = SSL_CTX_use_certificate_file(m_pSslCtx, ResolvePathNoCase(kCertFile).c_str(),
                                                    SSL_FILETYPE_PEM) >= 1;
    const bool bKey = SSL_CTX_use_PrivateKey_file(m_pSslCtx, ResolvePathNoCase(kKeyFile).c_str(),
                                                  SSL_FILETYPE_PEM) >= 1;
    m_bCredentialsLoaded = bCert && bKey;
    if (!m_bCredentialsLoaded) {
        m_bReady = false;
    }
    // Errors from a failed load would otherwise stay in the thread's queue and be taken for the
    // outcome of a later SSL call.
    ERR_clear_error();

    SSL_CTX_set_verify_depth(m_pSslCtx, 3);
    SSL_CTX_check_private_key(m_pSslCtx);
    ERR_clear_error();
    // A read that met only a handshake message (a session ticket) returns to the waiting rule
    // instead of blocking for the next record.
    SSL_CTX_clear_mode(m_pSslCtx, SSL_MODE_AUTO_RETRY);

    m_pSsl = SSL_new(m_pSslCtx);
    BIO* pBio = m_pSsl != nullptr ? NewSocketBio(m_socket) : nullptr;
    if (pBio == nullptr) {
        m_bReady = false;
        return m_bReady;
    }
    // One BIO serves both directions. The SSL object takes it over, so SSL_free releases it and
    // nothing here frees it separately.
    SSL_set_bio(m_pSsl, pBio, pBio);
    SSL_set_connect_state(m_pSsl);
    return m_bReady;
}

// Works on the context and SSL object that CreateSession built, so it has to run after that and
// before Handshake. The handshake then fails unless the certificate chains to the CA file and
// names m_strAddress as an IP address.
bool CSslConnection::RequirePeerVerification(const std::string& strCaFile)
{
    if (SSL_CTX_load_verify_file(m_pSslCtx, strCaFile.c_str()) != 1) {
        ERR_clear_error();
        SendStatusLine("The CA certificate ZOKT_Auth/ca_cert.pem could not be loaded.");
        return false;
    }
    SSL_set_verify(m_pSsl, SSL_VERIFY_PEER, nullptr);
    // Without this, a certificate the CA issued for a different address would pass too.
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSsl), m_strAddress.c_str()) != 1) {
        ERR_clear_error();
        return false;
    }
    return true;
}

bool CSslConnection::Connect()
{
    m_bDataSeen = false;
    m_bLinkRefused = false;
    // Missing files get their own status code and no status line. Like the other failure paths of
    // Connect, this one calls Disconnect, so an earlier link does not survive a failed attempt.
    if (!FileExists(kKeyFile) || !FileExists(kCertFile)) {
        Disconnect();
        g_nCommStatus = COMM_AUTH_MISSING;
        return false;
    }
    in_addr addr{};
    if (!ParseInstrumentAddress(m_strAddress, addr)) {
        Disconnect();
        DiagPrintf("Not an instrument address: %s\n", m_strAddress.c_str());
        return FailConnect();
    }

    CreateSession();
    if (m_socket < 0) {
        g_nCommStatus = COMM_CONNECTION_FAILED;
        DiagPrintf("Socket Creation failed with error %d.\n", errno);
        Disconnect();
        return false;
    }
    if (m_pSsl == nullptr) {
        DiagWrite("TLS set-up failed\n");
        Disconnect();
        return FailConnect();
    }
    // Not fatal: the handshake goes ahead, and the instrument decides whether it accepts the
    // client.
    if (!m_bCredentialsLoaded) {
        SendStatusLine("The client certificate or key in ZOKT_Auth could not be loaded.");
    }
    const bool bVerify = FileExists(kCaFile);
    if (bVerify && !RequirePeerVerification(ResolvePathNoCase(kCaFile))) {
        Disconnect();
        return FailConnect();
    }
    // The send time-out bounds the blocking send() in SocketBioWrite; SocketBioRead uses
    // MSG_DONTWAIT and does not depend on the receive time-out.
    if (!SetSocketTimeouts(m_socket, m_nReceiveTimeoutMs, m_nSendTimeoutMs)) {
        g_nCommStatus = COMM_CONNECTION_FAILED;
        DiagPrintf("setsockopt() failed with: %d\n", errno);
        Disconnect();
        return false;
    }
    if (!ConnectSocket(m_socket, addr, m_nPort, m_nConnectTimeoutMs)) {
        // Logged before Disconnect, whose own system calls could change errno.
        DiagPrintf("Connect failed with: %d\n", errno);
        Disconnect();
        return FailConnect();
    }

    if (Handshake()) {
        // CreateSession leaves this false when the credentials did not load; a finished handshake
        // overrides that, since Read and Write depend on it.
        m_bReady = true;
        if (!bVerify) {
            SendStatusLine("The instrument's identity was not verified (no "
                           "ZOKT_Auth/ca_cert.pem).");
        }
        return true;
    }
    m_bReady = false;
    // Handshake leaves the queue uncleared when it fails, so the cause can still be printed here.
    // The number is 0 when nothing was queued.
    DiagPrintf("Connect failed with: %lu\n", ERR_get_error());
    ERR_clear_error();
    if (bVerify) {
        // Has to be asked before Disconnect frees m_pSsl.
        const long nVerify = SSL_get_verify_result(m_pSsl);
        if (nVerify != X509_V_OK) {
            SendStatusLine(Format("The instrument's certificate was refused: %s.",
                                  X509_verify_cert_error_string(nVerify)));
        }
    }
    Disconnect();
    return FailConnect();
}

// Repeats SSL_connect until it finishes, fails or runs out of time. As the BIO never blocks on
// reading, a missing answer shows up as SSL_ERROR_WANT_READ and the waiting happens in
// WaitForSocket.
bool CSslConnection::Handshake()
{
    // One deadline covers all rounds, so an instrument that answers in small pieces cannot extend
    // it. The steady clock ignores changes of the system time.
    const auto tDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nHandshakeTimeoutMs);
    for (;;) {
        ERR_clear_error();
        const int nResult = SSL_connect(m_pSsl);
        if (nResult > 0) {
            return true;
        }
        const int nError = SSL_get_error(m_pSsl, nResult);
        if (nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE) {
            return false;
        }
        // Rounded up: 0.4 ms left becomes 1, where truncation would give 0 and end the handshake
        // early.
        const auto nLeftMs = std::chrono::ceil<std::chrono::milliseconds>(
                                 tDeadline - std::chrono::steady_clock::now())
                                 .count();
        if (nLeftMs <= 0) {
            DiagWrite("TLS handshake timed out\n");
            return false;
        }
        WaitForSocket(m_socket, nError == SSL_ERROR_WANT_WRITE, static_cast<unsigned>(nLeftMs));
    }
}

// Returns false so that Connect can end with it directly; callers disconnect first where a session
// has to go.
bool CSslConnection::FailConnect()
{
    SendStatusLine(Format("Could not connect to %s", m_strAddress.c_str()));
    g_nCommStatus = COMM_CONNECTION_FAILED;
    return false;
}

int CSslConnection::Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs)
{
    return WaitAndRead(pBuffer, nMax, nTimeoutMs, m_socket, "timeout\n",
                       [this](unsigned char* p, int n) { return ReadAttempt(p, n); });
}

// Turns the outcome of one SSL_read into what WaitAndRead expects: bytes, 0 to keep waiting, or -1
// for a lost link.
int CSslConnection::ReadAttempt(unsigned char* pBuffer, int nMax)
{
    if (m_pSsl == nullptr || !m_bReady) {
        return -1;
    }
    // Records arrive whole or in pieces; the socket BIO never blocks, so a partial record is
    // "nothing yet" and the wait goes on in poll().
    ERR_clear_error();
    const int nRead = SSL_read(m_pSsl, pBuffer, nMax);
    if (nRead > 0) {
        m_bDataSeen = true;
        return nRead;
    }
    // Both the error class and the reason come from the queue, so they are taken before it is
    // cleared.
    const int nError = SSL_get_error(m_pSsl, nRead);
    const int nReason = nError == SSL_ERROR_SSL ? ERR_GET_REASON(ERR_peek_error()) : 0;
    ERR_clear_error();
    if (nError == SSL_ERROR_WANT_READ || nError == SSL_ERROR_WANT_WRITE) {
        return 0;
    }
    // Closed by the instrument (with or without close_notify) or a broken record: the link
    // is gone, and a shutdown must not be attempted on it.
    m_bReady = false;
    // OpenSSL reports a received alert as 1000 plus its number: alert 48 (unknown CA) arrives as
    // 1048, and the subtraction restores 48. In TLS 1.3 the client can finish its handshake before
    // the server has judged the client certificate, so a refusal may surface only at the first
    // read. Once data has been seen, an alert counts as an ordinary lost link.
    if (!m_bDataSeen && nReason >= SSL_AD_REASON_OFFSET && nReason < SSL_AD_REASON_OFFSET + 256) {
        m_bLinkRefused = true;
        SendStatusLine(Format("The instrument refused our certificate: %s.",
                              SSL_alert_desc_string_long(nReason - SSL_AD_REASON_OFFSET)));
        // Called for its status line and g_nCommStatus; the return value is not needed here.
        FailConnect();
    }
    return -1;
}

int CSslConnection::Write(const unsigned char* pBuffer, int nLength)
{
    if (m_pSsl == nullptr || !m_bReady || nLength <= 0) {
        DiagPrintf("GetLastError() SSL Write: %d \n", m_pSsl == nullptr ? EBADF : 0);
        return 0;
    }
    ERR_clear_error();
    // Zeroed so that a value found afterwards stems from this write; if it is still 0, the
    // SSL_get_error code is logged instead.
    errno = 0;
    const int nWritten = SSL_write(m_pSsl, pBuffer, nLength);
    // With partial writes not enabled, a positive result means the whole buffer was taken.
    // Anything else, a send time-out included, ends the use of this session.
    if (nWritten <= 0) {
        const int nErrno = errno;
        const int nError = SSL_get_error(m_pSsl, nWritten);
        ERR_clear_error();
        DiagPrintf("GetLastError() SSL Write: %d \n", nErrno != 0 ? nErrno : nError);
        m_bReady = false;
        return 0;
    }
    return nWritten;
}

// Can be called repeatedly: the pointers are checked before use and nulled at the end. The socket
// is closed last because the close_notify still has to go out through it.
void CSslConnection::Disconnect()
{
    if (m_pSsl != nullptr) {
        // Only a finished, unbroken TLS connection gets its close_notify.
        if (m_bReady && SSL_is_init_finished(m_pSsl)) {
            // A single call sends our close_notify and does not wait for the instrument's.
            SSL_shutdown(m_pSsl);
        }
        SSL_free(m_pSsl);
        ERR_clear_error();
    }
    if (m_pSslCtx != nullptr) {
        SSL_CTX_free(m_pSslCtx);
    }
    CloseSocket(m_socket);
    m_bReady = false;
    m_pSsl = nullptr;
    m_pSslCtx = nullptr;
}
