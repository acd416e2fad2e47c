/*
 * Generates P-256 keys, certifies them with OpenSSL and writes the results as PEM files. The
 * constructor sets the file paths, then creates the keys, the CAs, the certificates signed by the
 * first CA and finally the files, because each step needs the objects of the one before. A failure
 * at any of these steps leaves m_bOk false, so callers check Ok() before using the paths.
 * InstallClientFiles later copies the client files from those paths, so they must still exist
 * then.
 */
#include "support/TestCertificates.h"

#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

struct SKeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct SCertFree
{
    void operator()(X509* p) const { X509_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, SKeyFree>;
using CertPtr = std::unique_ptr<X509, SCertFree>;

KeyPtr NewKey()
{
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// Appends one extension built from OpenSSL's text syntax. The context hands the builder both
// certificates: "hash" reads the subject's public key and "keyid" reads the issuer's key
// identifier, so these must be in place before the call.
bool AddExtension(X509* pCert, X509* pIssuer, int nNid, const char* pszValue)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, pIssuer, pCert, nullptr, nullptr, 0);
    X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, pszValue);
    if (pExt == nullptr) {
        return false;
    }
    const bool bOk = X509_add_ext(pCert, pExt, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
    X509_EXTENSION_free(pExt);
    return bOk;
}

struct SCertRequest
{
    const char* pszCommonName;
    bool bCa;
    const char* pszExtendedUsage; // null for none
    const char* pszAltName;       // null for none
};

// A certificate for pKey, signed by pIssuerKey with pIssuer's name (self-signed when pIssuer
// is null).
CertPtr MakeCert(const SCertRequest& req, EVP_PKEY* pKey, X509* pIssuer, EVP_PKEY* pIssuerKey)
{
    CertPtr pCert(X509_new());
    if (!pCert) {
        return nullptr;
    }
    X509* p = pCert.get();
    unsigned char abSerial[8];
    if (RAND_bytes(abSerial, sizeof(abSerial)) != 1) {
        return nullptr;
    }
    // Clearing the top bit, such as FF to 7F, keeps the serial within 63 bits, so its DER form
    // needs no extra leading zero byte.
    abSerial[0] &= 0x7F;
    BIGNUM* pSerial = BN_bin2bn(abSerial, sizeof(abSerial), nullptr);
    const bool bSerial =
        pSerial != nullptr && BN_to_ASN1_INTEGER(pSerial, X509_get_serialNumber(p)) != nullptr;
    BN_free(pSerial);
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require. The offsets
    // are seconds from now: -3600 is one hour back and 2 * 24 * 3600 = 172800 is two days ahead.
    if (!bSerial || X509_set_version(p, 2) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(p), -3600) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(p), 2L * 24 * 3600) == nullptr ||
        X509_set_pubkey(p, pKey) != 1) {
        return nullptr;
    }
    // This pointer refers to the name inside the certificate, so the entries added below change
    // the certificate directly.
    X509_NAME* pName = X509_get_subject_name(p);
    if (X509_NAME_add_entry_by_txt(pName, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("ZOKT tests"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(req.pszCommonName), -1,
                                   -1, 0) != 1) {
        return nullptr;
    }
    // For a self-signed certificate the issuer is p itself, which works only because its subject
    // name has been filled in above.
    X509* pIssuerCert = pIssuer != nullptr ? pIssuer : p;
    if (X509_set_issuer_name(p, X509_get_subject_name(pIssuerCert)) != 1) {
        return nullptr;
    }
    bool bOk = AddExtension(p, pIssuerCert, NID_basic_constraints,
                            req.bCa ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
               AddExtension(p, pIssuerCert, NID_key_usage,
                            req.bCa ? "critical,keyCertSign,cRLSign"
                                    : "critical,digitalSignature,keyAgreement") &&
               AddExtension(p, pIssuerCert, NID_subject_key_identifier, "hash");
    // The authority key identifier is taken from the issuer's subject key identifier, which
    // MakeCert adds to the CA; a self-signed certificate goes without.
    if (bOk && pIssuer != nullptr) {
        bOk = AddExtension(p, pIssuerCert, NID_authority_key_identifier, "keyid:always");
    }
    if (bOk && req.pszExtendedUsage != nullptr) {
        bOk = AddExtension(p, pIssuerCert, NID_ext_key_usage, req.pszExtendedUsage);
    }
    if (bOk && req.pszAltName != nullptr) {
        bOk = AddExtension(p, pIssuerCert, NID_subject_alt_name, req.pszAltName);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions.
    // X509_sign returns the signature's length, so zero or less means failure.
    if (!bOk || X509_sign(p, pIssuerKey != nullptr ? pIssuerKey : pKey, EVP_sha256()) <= 0) {
        return nullptr;
    }
    return pCert;
}

bool WriteCert(const std::string& strPath, X509* pCert)
{
    BIO* pBio = BIO_new_file(strPath.c_str(), "w");
    if (pBio == nullptr) {
        return false;
    }
    const bool bOk = PEM_write_bio_X509(pBio, pCert) == 1;
    BIO_free(pBio);
    return bOk;
}

bool WriteKey(const std::string& strPath, EVP_PKEY* pKey, const char* pszPassphrase)
{
    BIO* pBio = BIO_new_file(strPath.c_str(), "w");
    if (pBio == nullptr) {
        return false;
    }
    int nOk = 0;
    if (pszPassphrase == nullptr) {
        nOk = PEM_write_bio_PrivateKey(pBio, pKey, nullptr, nullptr, 0, nullptr, nullptr);
    } else {
        // With no callback given, OpenSSL takes the last argument as a null-terminated passphrase;
        // the cast only fits its non-const parameter.
        nOk = PEM_write_bio_PrivateKey(pBio, pKey, EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                       const_cast<char*>(pszPassphrase));
    }
    BIO_free(pBio);
    return nOk == 1;
}

} // namespace

CTestCertificates::CTestCertificates(const std::string& strFolder)
{
    const std::filesystem::path folder(strFolder);
    m_strCaCert = (folder / "ca_cert.pem").string();
    m_strServerCert = (folder / "server_cert.pem").string();
    m_strServerKey = (folder / "server_key.pem").string();
    m_strClientCert = (folder / "client_cert.pem").string();
    m_strClientKey = (folder / "client_key.pem").string();
    m_strClientKeyEncrypted = (folder / "client_key_encrypted.pem").string();
    m_strWrongCaCert = (folder / "wrong_ca_cert.pem").string();
    m_strOtherAddressCert = (folder / "other_address_cert.pem").string();
    m_strOtherAddressKey = (folder / "other_address_key.pem").string();

    KeyPtr pCaKey = NewKey();
    KeyPtr pServerKey = NewKey();
    KeyPtr pClientKey = NewKey();
    KeyPtr pWrongCaKey = NewKey();
    KeyPtr pOtherKey = NewKey();
    if (!pCaKey || !pServerKey || !pClientKey || !pWrongCaKey || !pOtherKey) {
        return;
    }
    // Both CAs are made from this one request but with different keys, so matching by issuer name
    // alone cannot tell them apart.
    const SCertRequest caReq{"ZOKT test CA", true, nullptr, nullptr};
    CertPtr pCa = MakeCert(caReq, pCaKey.get(), nullptr, nullptr);
    CertPtr pWrongCa = MakeCert(caReq, pWrongCaKey.get(), nullptr, nullptr);
    if (!pCa || !pWrongCa) {
        return;
    }
    CertPtr pServer = MakeCert({"instrument", false, "serverAuth", "IP:127.0.0.1"},
                               pServerKey.get(), pCa.get(), pCaKey.get());
    CertPtr pClient = MakeCert({"zokt-client", false, "clientAuth", nullptr}, pClientKey.get(),
                               pCa.get(), pCaKey.get());
    CertPtr pOther = MakeCert({"instrument", false, "serverAuth", "IP:127.0.0.2"}, pOtherKey.get(),
                              pCa.get(), pCaKey.get());
    if (!pServer || !pClient || !pOther) {
        return;
    }
    // The chain stops at the first failed write; files written before it stay in the folder.
    m_bOk = WriteCert(m_strCaCert, pCa.get()) && WriteCert(m_strWrongCaCert, pWrongCa.get()) &&
            WriteCert(m_strServerCert, pServer.get()) &&
            WriteKey(m_strServerKey, pServerKey.get(), nullptr) &&
            WriteCert(m_strClientCert, pClient.get()) &&
            WriteKey(m_strClientKey, pClientKey.get(), nullptr) &&
            WriteKey(m_strClientKeyEncrypted, pClientKey.get(), "secret") &&
            WriteCert(m_strOtherAddressCert, pOther.get()) &&
            WriteKey(m_strOtherAddressKey, pOtherKey.get(), nullptr);
}

bool CTestCertificates::InstallClientFiles(const std::string& strWorkFolder,
                                           const std::string& strCaFile) const
{
    namespace fs = std::filesystem;
    const fs::path auth = fs::path(strWorkFolder) / "ZOKT_Auth";
    std::error_code ec;
    // If the folder cannot be created, the copies below fail and the result is false.
    fs::create_directories(auth, ec);
    const auto copy = [&](const std::string& strFrom, const char* pszName) {
        std::error_code ecCopy;
        return fs::copy_file(strFrom, auth / pszName, fs::copy_options::overwrite_existing, ecCopy);
    };
    bool bOk = copy(m_strClientCert, "client_cert.pem") && copy(m_strClientKey, "client_key.pem");
    if (bOk && !strCaFile.empty()) {
        bOk = copy(strCaFile, "ca_cert.pem");
    } else if (strCaFile.empty()) {
        // A ca_cert.pem left by an earlier call would otherwise still be in place; the outcome of
        // removing it does not affect the result.
        fs::remove(auth / "ca_cert.pem", ec);
    }
    return bOk;
}
