#pragma once

#include <string>

#include "link/Connection.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// IAP over TLS on TCP port 5203, with the client certificate and key read from
// ".//ZOKT_Auth//client_cert.pem" and ".//ZOKT_Auth//client_key.pem" in the current folder.
// When ".//ZOKT_Auth//ca_cert.pem" is there, the instrument's certificate must chain to it
// (depth 3) and name the address connected to; without it the instrument is not checked and
// one status line says so. Every Connect builds a fresh socket, context and TLS object.
class CSslConnection : public CConnection
{
public:
    CSslConnection();
    ~CSslConnection() override;
    CSslConnection(const CSslConnection&) = delete;
    CSslConnection& operator=(const CSslConnection&) = delete;

    int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) override;
    // Writes the whole buffer; its length on success, 0 on error (never SIGPIPE).
    int Write(const unsigned char* pBuffer, int nLength) override;
    // Missing credential files: status 7, no status line, nothing opened. Any other failure:
    // status line "Could not connect to %s" (after a line saying why, when the instrument's
    // certificate was refused or the credentials did not load), status 6, nothing left open.
    bool Connect() override;
    // Shuts the TLS connection down and frees the TLS object, the context and the socket.
    void Disconnect() override;

    // Builds a fresh socket, context (with the credentials) and TLS object in client mode;
    // returns m_bReady.
    bool CreateSession();

    // IPv4 address of the instrument in dotted form; written by the settings.
    std::string m_strAddress = "0.0.0.0";

    // Port and time-outs; tests shorten them and use ephemeral ports.
    int m_nPort = 5203;
    unsigned m_nReceiveTimeoutMs = 1000;
    unsigned m_nSendTimeoutMs = 1000;
    unsigned m_nConnectTimeoutMs = 5000;
    // The whole handshake; an instrument that accepts TCP but does not speak TLS fails after it.
    unsigned m_nHandshakeTimeoutMs = 5000;

protected:
    // One read attempt of the waiting rule, without blocking: the bytes read, 0 when none are
    // there yet, -1 when the peer closed the connection or it failed. An alert before the
    // first data is the instrument's refusal of our certificate (TLS 1.3 lets the client
    // finish its handshake first): the link fails as a refused connect does.
    int ReadAttempt(unsigned char* pBuffer, int nMax);

private:
    // Asks for the instrument's certificate to chain to the CA file and to carry the address.
    bool RequirePeerVerification(const std::string& strCaFile);
    // Runs the handshake within m_nHandshakeTimeoutMs; false when it failed.
    bool Handshake();
    bool FailConnect();

    SSL* m_pSsl = nullptr;
    int m_socket = -1;
    SSL_CTX* m_pSslCtx = nullptr;
    bool m_bReady = false;
    // Whether data has arrived since the last Connect.
    bool m_bDataSeen = false;
    // Whether the last CreateSession loaded both the certificate and the key.
    bool m_bCredentialsLoaded = false;
};
