#pragma once

#include <string>

// A throwaway public-key set for TLS tests, made at run time so that nothing that expires or
// that anyone could reuse is checked in: a CA, a server certificate for 127.0.0.1 (IP subject
// alternative name) and a client certificate signed by it, a second, unrelated CA, and a server
// certificate for another address signed by the first CA. Every file is PEM, written into the
// given folder. Keys are P-256; certificates are valid from an hour ago for two days.
class CTestCertificates
{
public:
    // Generates everything into strFolder (which must exist); Ok() tells whether it worked.
    explicit CTestCertificates(const std::string& strFolder);

    bool Ok() const { return m_bOk; }

    std::string m_strCaCert;             // the CA that signed the server and client certificates
    std::string m_strServerCert;         // CN "instrument", IP SAN 127.0.0.1
    std::string m_strServerKey;          // its key, unencrypted
    std::string m_strClientCert;         // CN "zokt-client", client authentication
    std::string m_strClientKey;          // its key, unencrypted
    std::string m_strClientKeyEncrypted; // the same key under the passphrase "secret"
    std::string m_strWrongCaCert;        // an unrelated CA with the same name as the real one
    std::string m_strOtherAddressCert;   // signed by the real CA, IP SAN 127.0.0.2 only
    std::string m_strOtherAddressKey;

    // Puts client credentials into strWorkFolder/ZOKT_Auth (created when missing) as the TLS
    // connection looks for them: "client_cert.pem", "client_key.pem" and, when strCaFile is
    // not empty, that file as "ca_cert.pem". Returns false when a copy failed.
    bool InstallClientFiles(const std::string& strWorkFolder, const std::string& strCaFile) const;

private:
    bool m_bOk = false;
};
