/*
 * Runs the TLS client link against an instrument in the same process: a TLS server or, where the
 * handshake itself must break, a plain TCP one. The fixture makes certificates in a temporary
 * folder and enters a work folder beneath it, because the client looks for ZOKT_Auth from the
 * current folder. The usual order is to place the credential files, open the server, start its
 * serving thread, prepare and connect the client, exchange a request, disconnect and stop the
 * thread. Server counters are read after that stop. Outcomes are judged by g_nCommStatus, status
 * lines, elapsed time and the count of open descriptors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <openssl/ssl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/IapFrame.h"
#include "link/SslConnection.h"
#include "platform/CommStatus.h"
#include "platform/Socket.h"
#include "sim/SimListener.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/DiagCapture.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

using namespace nettest;

namespace {

namespace fs = std::filesystem;

// The same frame serves as the request, as the expected echo and, through its size, as the number
// of bytes the instrument waits for.
const Bytes kRequest = BuildIapFrame({0x20, 0x01, 0x02});
// Status lines are compared as whole strings, so a change of wording in the connection has to be
// repeated here.
const char* const kNotVerified = "The instrument's identity was not verified (no "
                                 "ZOKT_Auth/ca_cert.pem).";
const char* const kNotLoaded = "The client certificate or key in ZOKT_Auth could not be loaded.";
const char* const kCouldNotConnect = "Could not connect to 127.0.0.1";

// A working folder with freshly made certificates; the current folder while the test runs.
class SslConnectionTest : public ::testing::Test
{
protected:
    // The folders must exist before the certificates are written and before the guard enters the
    // work folder. The global status is reset because an earlier test may have left a failure in
    // it.
    void SetUp() override
    {
        fs::create_directories(m_tmp / "pki");
        fs::create_directories(m_tmp / "work");
        m_pCerts = std::make_unique<CTestCertificates>(m_tmp / "pki");
        ASSERT_TRUE(m_pCerts->Ok());
        m_pCwd = std::make_unique<CCurrentFolderGuard>(m_tmp / "work");
        g_nCommStatus = COMM_SUCCESS;
    }

    // Only builds the path and creates nothing; CopyAuthFile makes the folder itself before it
    // copies.
    std::string AuthFile(const std::string& strName) const
    {
        return m_tmp / ("work/ZOKT_Auth/" + strName);
    }
    void WriteAuthFile(const std::string& strName, const std::string& strContent) const
    {
        m_tmp.WriteFile("work/ZOKT_Auth/" + strName, strContent);
    }
    void CopyAuthFile(const std::string& strFrom, const std::string& strName) const
    {
        fs::create_directories(m_tmp / "work/ZOKT_Auth");
        // Overwriting is allowed, so a test can replace a credential file without removing it
        // first.
        fs::copy_file(strFrom, AuthFile(strName), fs::copy_options::overwrite_existing);
    }

    // The instrument: the server certificate for 127.0.0.1 unless another is given.
    void OpenServer(CSimTlsTransport& server, const std::string& strCert = "",
                    const std::string& strKey = "") const
    {
        // An empty argument selects the standard server certificate or key. The certificate
        // authority passed last is the one the server checks clients against, not the one it
        // presents.
        ASSERT_TRUE(server.Open(strCert.empty() ? m_pCerts->m_strServerCert : strCert,
                                strKey.empty() ? m_pCerts->m_strServerKey : strKey,
                                m_pCerts->m_strCaCert))
            << server.LastError();
    }

    static void Prepare(CSslConnection& conn, CRecordingOwnerWindow& wnd, int nPort)
    {
        // The connection keeps a pointer to the window, so the tests declare the window before the
        // connection and it is destroyed after it.
        conn.m_pWnd = &wnd;
        conn.m_strAddress = "127.0.0.1";
        conn.m_nPort = nPort;
        conn.m_nConnectTimeoutMs = 2000;
    }

    // Sends the request and expects it back from an echoing instrument.
    static void ExpectEcho(CSslConnection& conn) { nettest::ExpectEcho(conn, kRequest); }

    // Either the connect fails, or (TLS 1.3 lets the client finish first) the first exchange
    // ends as a failed link once the instrument has refused the client.
    static void ExpectNoConversation(CSslConnection& conn)
    {
        if (!conn.Connect()) {
            EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
            return;
        }
        // The result of the write is deliberately not checked: the refusal may or may not have
        // arrived by then. The Read that follows settles the matter.
        conn.Write(kRequest.data(), static_cast<int>(kRequest.size()));
        unsigned char ab[256];
        EXPECT_EQ(conn.Read(ab, sizeof(ab), 2000), 0);
        EXPECT_TRUE(conn.IsLinkLost());
        conn.Disconnect();
    }

    // Members are destroyed in reverse order, so the guard for the current folder goes first,
    // while the temporary folder it entered still exists.
    CTempFolder m_tmp;
    std::unique_ptr<CTestCertificates> m_pCerts;
    std::unique_ptr<CCurrentFolderGuard> m_pCwd;
};

} // namespace

TEST_F(SslConnectionTest, MissingCredentialFilesGiveStatus7AndOpenNothing)
{
    struct Case
    {
        const char* pszName;
        bool bCert;
        bool bKey;
    };
    const Case kCases[] = {
        {"neither", false, false}, {"certificate only", true, false}, {"key only", false, true}};
    for (const Case& c : kCases) {
        // Each case starts from no folder at all; otherwise the certificate of the second case
        // would still be there in the "key only" case.
        fs::remove_all(m_tmp / "work/ZOKT_Auth");
        if (c.bCert) {
            CopyAuthFile(m_pCerts->m_strClientCert, "client_cert.pem");
        }
        if (c.bKey) {
            CopyAuthFile(m_pCerts->m_strClientKey, "client_key.pem");
        }
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, RefusedPort());
        // Counted after the connection was constructed, when it already holds its socket. Freeing
        // that socket must therefore make the later count smaller, not merely equal: for instance
        // 10 here and 9 afterwards.
        const int nFds = OpenDescriptorCount();
        g_nCommStatus = COMM_SUCCESS;
        EXPECT_FALSE(conn.Connect()) << c.pszName;
        EXPECT_EQ(g_nCommStatus, COMM_AUTH_MISSING) << c.pszName;
        // Missing files are reported by the status code alone; the failures that happen further on
        // also send lines to the window.
        EXPECT_TRUE(wnd.StatusLines().empty()) << c.pszName;
        EXPECT_LT(OpenDescriptorCount(), nFds) << c.pszName << ": the prepared socket is freed";
    }
}

TEST_F(SslConnectionTest, CredentialFileNamesMatchWithoutCase)
{
    // Folder and file names differ in case from the ones the client uses. On a case-sensitive file
    // system a plain open would miss them, so a successful connect proves that the lookup ignores
    // case.
    fs::create_directories(m_tmp / "work/zokt_auth");
    fs::copy_file(m_pCerts->m_strClientCert, m_tmp / "work/zokt_auth/Client_Cert.pem");
    fs::copy_file(m_pCerts->m_strClientKey, m_tmp / "work/zokt_auth/CLIENT_KEY.pem");
    CSimTlsTransport server;
    OpenServer(server);
    CServeThread serve(server, [](CSimTransport& t) { EchoOnce(t, kRequest.size()); });
    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    Prepare(conn, wnd, server.Port());
    ASSERT_TRUE(conn.Connect());
    ExpectEcho(conn);
    conn.Disconnect();
    serve.Stop();
    // The name in the certificate the server received shows that the client really presented the
    // file found, and did not connect without one.
    EXPECT_EQ(server.ClientCommonName(), "zokt-client");
}

TEST_F(SslConnectionTest, WithoutCaFileConnectsAndSaysTheInstrumentWasNotVerified)
{
    // An empty last argument installs the client's certificate and key without a CA file. The
    // client then still connects, but has to say that it could not verify the instrument.
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", ""));
    CSimTlsTransport server;
    OpenServer(server);
    CServeThread serve(server, [](CSimTransport& t) { EchoOnce(t, kRequest.size()); });
    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    Prepare(conn, wnd, server.Port());
    const int nFds = OpenDescriptorCount();
    ASSERT_TRUE(conn.Connect());
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_EQ(wnd.StatusLines(), std::vector<std::string>{kNotVerified});
    ExpectEcho(conn);
    conn.Disconnect();
    // A second Disconnect must be harmless: the descriptor count below is checked after both
    // calls.
    conn.Disconnect();
    serve.Stop();
    EXPECT_EQ(serve.Clients(), 1);
    EXPECT_EQ(server.ClientCommonName(), "zokt-client");
    EXPECT_LT(OpenDescriptorCount(), nFds) << "socket, context and TLS object are freed";
}

TEST_F(SslConnectionTest, PeerVerificationWithACaFile)
{
    struct Case
    {
        const char* pszName;
        std::string strCa;
        std::string strServerCert;
        std::string strServerKey;
        bool bConnects;
        const char* pszWhy;
    };
    // The reasons after the colon are OpenSSL's own verification texts, so a library version that
    // words them differently changes the expected lines. The last case uses the right CA, so its
    // refusal comes from the address check and not from the chain.
    const Case kCases[] = {
        {"right CA", m_pCerts->m_strCaCert, "", "", true, nullptr},
        {"wrong CA", m_pCerts->m_strWrongCaCert, "", "", false,
         "The instrument's certificate was refused: self-signed certificate in certificate chain."},
        {"certificate for another address", m_pCerts->m_strCaCert, m_pCerts->m_strOtherAddressCert,
         m_pCerts->m_strOtherAddressKey, false,
         "The instrument's certificate was refused: IP address mismatch."},
    };
    for (const Case& c : kCases) {
        // Installs the CA file of this case over that of the previous one. The client's own
        // credentials stay good throughout, so the outcome depends on the server's certificate.
        ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", c.strCa));
        CSimTlsTransport server;
        OpenServer(server, c.strServerCert, c.strServerKey);
        CServeThread serve(server, [](CSimTransport& t) { EchoOnce(t, kRequest.size()); });
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, server.Port());
        g_nCommStatus = COMM_SUCCESS;
        const int nFds = OpenDescriptorCount();
        if (c.bConnects) {
            ASSERT_TRUE(conn.Connect()) << c.pszName;
            EXPECT_TRUE(wnd.StatusLines().empty()) << c.pszName;
            ExpectEcho(conn);
            conn.Disconnect();
        } else {
            EXPECT_FALSE(conn.Connect()) << c.pszName;
            EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED) << c.pszName;
            // The order counts: first the specific reason, then the general line that the
            // connection failed.
            EXPECT_EQ(wnd.StatusLines(), (std::vector<std::string>{c.pszWhy, kCouldNotConnect}))
                << c.pszName;
        }
        serve.Stop();
        EXPECT_LT(OpenDescriptorCount(), nFds) << c.pszName;
    }
}

TEST_F(SslConnectionTest, UnreadableCaFileRefusesBeforeConnecting)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", ""));
    // The file has a proper PEM header but a body that cannot be decoded. Unlike an absent CA
    // file, which permits an unverified connection, a CA file that is present but unusable must
    // stop the connect.
    WriteAuthFile("ca_cert.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
    CSimTlsTransport server;
    OpenServer(server);
    CServeThread serve(server, [](CSimTransport&) {});
    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    Prepare(conn, wnd, server.Port());
    EXPECT_FALSE(conn.Connect());
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    EXPECT_EQ(
        wnd.StatusLines(),
        (std::vector<std::string>{"The CA certificate ZOKT_Auth/ca_cert.pem could not be loaded.",
                                  kCouldNotConnect}));
    serve.Stop();
    // A completed handshake would count as a client and a broken one as a failure. A sum of 0
    // shows that the server saw neither.
    EXPECT_EQ(serve.Clients() + server.HandshakeFailures(), 0);
}

TEST_F(SslConnectionTest, UnusableCredentialsNeverReachAConversation)
{
    struct Case
    {
        const char* pszName;
        std::string strCert;
        std::string strKey;     // a file to copy, or
        const char* pszKeyText; // the key file's text
    };
    // An empty certificate path makes the loop write a damaged certificate, and a key text takes
    // the place of a key file. The third case pairs two files that are good in themselves but do
    // not belong together; the fourth has a key that cannot be read without its passphrase.
    const Case kCases[] = {
        {"garbage key", m_pCerts->m_strClientCert, "", "this is no key\n"},
        {"garbage certificate", "", m_pCerts->m_strClientKey, nullptr},
        {"key of another certificate", m_pCerts->m_strClientCert, m_pCerts->m_strServerKey,
         nullptr},
        {"key under a passphrase", m_pCerts->m_strClientCert, m_pCerts->m_strClientKeyEncrypted,
         nullptr},
    };
    for (const Case& c : kCases) {
        fs::remove_all(m_tmp / "work/ZOKT_Auth");
        if (c.strCert.empty()) {
            WriteAuthFile("client_cert.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n");
        } else {
            CopyAuthFile(c.strCert, "client_cert.pem");
        }
        if (c.pszKeyText != nullptr) {
            WriteAuthFile("client_key.pem", c.pszKeyText);
        } else {
            CopyAuthFile(c.strKey, "client_key.pem");
        }
        CSimTlsTransport server;
        OpenServer(server);
        CServeThread serve(server, [](CSimTransport& t) { EchoOnce(t, kRequest.size()); });
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, server.Port());
        const auto tStart = std::chrono::steady_clock::now();
        // Unusable credentials may show up as a failed Connect or at the first Read, depending on
        // when the server's refusal arrives, so the helper accepts both.
        ExpectNoConversation(conn);
        EXPECT_LT(ElapsedMs(tStart), 3000) << c.pszName << ": nothing prompts or hangs";
        ASSERT_FALSE(wnd.StatusLines().empty()) << c.pszName;
        // Just the first line is compared, since lines about the failed link may follow it.
        EXPECT_EQ(wnd.StatusLines().front(), kNotLoaded) << c.pszName;
        serve.Stop();
        // The client does reach the server here, unlike with missing files, and it is the server
        // that turns it away during the handshake.
        EXPECT_EQ(server.HandshakeFailures(), 1) << c.pszName;
        EXPECT_EQ(serve.Clients(), 0) << c.pszName;
    }
}

// TLS 1.3 lets the client finish its handshake before the instrument has looked at our
// certificate; an instrument that trusts another CA says so in an alert. The first read gets
// it and the link fails at once, as a refused connect does, with the alert's reason; every
// later wait fails at once too, without a further line.
TEST_F(SslConnectionTest, CertificateRefusedAfterTheHandshakeFailsTheLinkAtOnce)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", m_pCerts->m_strCaCert));
    CSimTlsTransport server;
    // The server is told to trust the wrong CA, while the client has the right one. The client
    // therefore accepts the server, and the refusal can come from the server's side alone.
    ASSERT_TRUE(server.Open(m_pCerts->m_strServerCert, m_pCerts->m_strServerKey,
                            m_pCerts->m_strWrongCaCert))
        << server.LastError();
    CServeThread serve(server, [](CSimTransport& t) { EchoOnce(t, kRequest.size()); });
    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    Prepare(conn, wnd, server.Port());
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(conn.Connect()) << "the client's side of a TLS 1.3 handshake ends first";
    EXPECT_FALSE(conn.IsLinkRefused());
    conn.Write(kRequest.data(), static_cast<int>(kRequest.size()));
    unsigned char ab[256];
    // One start time covers both reads, so together they must stay under 2500 ms although each was
    // allowed 5000.
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(conn.Read(ab, sizeof(ab), 5000), 0);
    EXPECT_LT(ElapsedMs(tStart), 2500);
    EXPECT_TRUE(conn.IsLinkRefused());
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    const std::vector<std::string> vecLines = {
        "The instrument refused our certificate: unknown CA.", kCouldNotConnect};
    EXPECT_EQ(wnd.StatusLines(), vecLines);

    EXPECT_EQ(conn.Read(ab, sizeof(ab), 5000), 0);
    EXPECT_LT(ElapsedMs(tStart), 2500);
    // The lines are unchanged after the second Read: the refusal is reported once, not on each
    // later wait.
    EXPECT_EQ(wnd.StatusLines(), vecLines);
    conn.Disconnect();
    serve.Stop();
    EXPECT_EQ(server.HandshakeFailures(), 1);
}

TEST_F(SslConnectionTest, NothingListeningFailsAndFreesTheSetUp)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", ""));
    // The numeric addresses and the name must all end in the same status and the same single line,
    // which repeats the address as it was entered.
    for (const char* pszAddress : {"127.0.0.1", "0.0.0.0", "instrument.local"}) {
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, RefusedPort());
        conn.m_strAddress = pszAddress;
        g_nCommStatus = COMM_SUCCESS;
        const int nFds = OpenDescriptorCount();
        EXPECT_FALSE(conn.Connect()) << pszAddress;
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED) << pszAddress;
        EXPECT_EQ(wnd.StatusLines(),
                  std::vector<std::string>{std::string("Could not connect to ") + pszAddress});
        EXPECT_LT(OpenDescriptorCount(), nFds) << pszAddress;
        // After a failed Connect there is no link, so Write must report 0 bytes sent.
        EXPECT_EQ(conn.Write(kRequest.data(), static_cast<int>(kRequest.size())), 0);
    }
}

TEST_F(SslConnectionTest, PeerThatDoesNotSpeakTlsFailsTheHandshakeInTime)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", ""));
    struct Case
    {
        const char* pszName;
        std::function<void(CSimTransport&)> fnServe;
        long long nMinMs;
    };
    // The last figure is the least time the connect may take. The silent peer has to use up the
    // 300 ms handshake limit, and 250 leaves some margin; the other two may fail at once, so their
    // minimum is 0.
    const Case kCases[] = {
        {"silent", [](CSimTransport& t) { ReadBytes(t, 1 << 20, 2000); }, 250},
        {"closes at once", [](CSimTransport&) {}, 0},
        {"answers in plain IAP",
         [](CSimTransport& t) {
             // A well-formed IAP frame is not a TLS record, so the handshake must fail on its
             // content and not wait for more.
             const Bytes vecAnswer = BuildIapFrame({0x10, 0x10, 0x35});
             t.Write(vecAnswer.data(), vecAnswer.size());
             ReadBytes(t, 1 << 20, 2000);
         },
         0},
    };
    for (const Case& c : kCases) {
        CSimTcpTransport server;
        ASSERT_TRUE(server.Open());
        CServeThread serve(server, c.fnServe);
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, server.Port());
        conn.m_nHandshakeTimeoutMs = 300;
        g_nCommStatus = COMM_SUCCESS;
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_FALSE(conn.Connect()) << c.pszName;
        const long long nMs = ElapsedMs(tStart);
        EXPECT_GE(nMs, c.nMinMs) << c.pszName;
        // The limit of 1500 ms lies below the 2000 ms given to the server's reads, so a client
        // that relied on the peer to end the attempt would be too late.
        EXPECT_LT(nMs, 1500) << c.pszName;
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED) << c.pszName;
        EXPECT_EQ(wnd.StatusLines(), std::vector<std::string>{kCouldNotConnect}) << c.pszName;
    }
}

TEST_F(SslConnectionTest, PeerThatClosesEndsTheWaitAsAFailedLink)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", m_pCerts->m_strCaCert));
    // With the default action in force, a SIGPIPE from writing to a closed socket would kill the
    // test process, so a missing precaution could not go unnoticed.
    CSigpipeDefault sigpipe;
    // The server closes once with TLS's closing alert and once by simply dropping the TCP
    // connection. The client must treat both as a lost link.
    for (bool bCloseNotify : {true, false}) {
        CSimTlsTransport server;
        OpenServer(server);
        server.SetCloseNotify(bCloseNotify);
        CServeThread serve(server, [](CSimTransport& t) {
            ReadBytes(t, kRequest.size(), 3000);
            // The pause gives the client time to enter its Read, so that the close arrives during
            // the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, server.Port());
        ASSERT_TRUE(conn.Connect());
        ASSERT_EQ(conn.Write(kRequest.data(), static_cast<int>(kRequest.size())),
                  static_cast<int>(kRequest.size()));
        unsigned char ab[256];
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(conn.Read(ab, sizeof(ab), 5000), 0) << bCloseNotify;
        EXPECT_LT(ElapsedMs(tStart), 1500) << bCloseNotify;
        EXPECT_TRUE(conn.IsLinkLost()) << bCloseNotify;
        // A close is no refusal of our certificate: only an alert says that.
        EXPECT_FALSE(conn.IsLinkRefused()) << bCloseNotify;
        EXPECT_TRUE(wnd.StatusLines().empty()) << bCloseNotify;
        // Writing is repeated because TCP may accept a first write after the peer has closed and
        // fail on later ones. Here the link is already known to be lost, so each write must return
        // 0.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(conn.Write(kRequest.data(), static_cast<int>(kRequest.size())), 0);
        }
        conn.Disconnect();
    }
}

TEST_F(SslConnectionTest, WritingIntoALinkTheInstrumentClosedFailsWithoutSigpipe)
{
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", m_pCerts->m_strCaCert));
    CSigpipeDefault sigpipe;
    for (bool bCloseNotify : {true, false}) {
        CSimTlsTransport server;
        OpenServer(server);
        server.SetCloseNotify(bCloseNotify);
        // The serving function returns at once, so the server closes straight after the handshake
        // and the client finds out while writing, not while reading.
        CServeThread serve(server, [](CSimTransport&) {});
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, server.Port());
        ASSERT_TRUE(conn.Connect());
        const int nResult = WriteIntoClosedLink(conn, kRequest);
        EXPECT_EQ(nResult, 0) << bCloseNotify;
        unsigned char ab[256];
        const auto tStart = std::chrono::steady_clock::now();
        // A failed write must also leave the connection in a state where a Read ends promptly and
        // does not run through its 5000 ms.
        EXPECT_EQ(conn.Read(ab, sizeof(ab), 5000), 0) << bCloseNotify;
        EXPECT_LT(ElapsedMs(tStart), 1500) << bCloseNotify;
        conn.Disconnect();
    }
}

TEST_F(SslConnectionTest, KeyUnderAPassphraseNeverPromptsOnTheTerminal)
{
    // A child with a terminal of its own loads the credentials; the library's own prompt would
    // appear on that terminal and wait there for an answer.
    CopyAuthFile(m_pCerts->m_strClientCert, "client_cert.pem");
    CopyAuthFile(m_pCerts->m_strClientKeyEncrypted, "client_key.pem");
    int fdMaster = -1;
    int fdSlave = -1;
    ASSERT_EQ(openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fdMaster);
        // A new session has no controlling terminal, which the next call needs in order to make
        // the slave the child's terminal. A prompt through /dev/tty would then appear on the
        // master; the dup2 calls catch one sent through the standard streams.
        setsid();
        ioctl(fdSlave, TIOCSCTTY, 0);
        dup2(fdSlave, 0);
        dup2(fdSlave, 1);
        dup2(fdSlave, 2);
        CSslConnection conn;
        // CreateSession loads the credentials without connecting, so no server is needed in this
        // test.
        const bool bReady = conn.CreateSession();
        // The exit code is reversed on purpose: 0 means that the key was refused, as wanted. _exit
        // skips the exit handlers and buffered output that the child inherited from the test
        // process.
        _exit(bReady ? 1 : 0);
    }
    // The parent drops its copy of the slave, so the terminal has no holder left once the child
    // has ended.
    close(fdSlave);
    std::string strTerminal;
    int nStatus = -1;
    const auto tStart = std::chrono::steady_clock::now();
    while (ElapsedMs(tStart) < 3000) {
        pollfd pfd{fdMaster, POLLIN, 0};
        if (poll(&pfd, 1, 50) > 0) {
            char ab[256];
            // A read of the master fails once the slave is closed; a negative or zero result is
            // passed over, and waitpid below ends the loop.
            const ssize_t n = read(fdMaster, ab, sizeof(ab));
            if (n > 0) {
                strTerminal.append(ab, static_cast<std::size_t>(n));
            }
        }
        if (waitpid(pid, &nStatus, WNOHANG) == pid) {
            break;
        }
    }
    // Returns 0 only while the child is still running. If the loop has already collected it, the
    // call fails with -1 and the block is skipped, so no foreign process is killed.
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "the key load waited: " << strTerminal;
    }
    close(fdMaster);
    EXPECT_EQ(strTerminal, "");
    // If the child was never collected in the loop, nStatus is still -1, which does not count as a
    // normal exit, so the check fails then too.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "the key must not load";
}

namespace {

// Reads a ClientHello: whether it carries the server-name extension (type 0). bParsed is
// false when the bytes are no whole ClientHello.
bool HelloNamesAServer(const Bytes& vecHello, bool& bParsed)
{
    bParsed = false;
    std::size_t i = 0;
    bool bOk = true;
    // Reads a big-endian number and moves on: the bytes 01 2C give 300. When too few bytes are
    // left, it clears bOk, returns 0 and stays where it is.
    const auto number = [&](std::size_t nBytes) {
        std::size_t nValue = 0;
        if (i + nBytes > vecHello.size()) {
            bOk = false;
            return nValue;
        }
        for (std::size_t k = 0; k < nBytes; ++k) {
            nValue = (nValue << 8) | vecHello[i + k];
        }
        i += nBytes;
        return nValue;
    };
    // Once bOk is false it stays false and the position no longer moves, so the steps below can
    // follow one another without a check after each.
    const auto skip = [&](std::size_t nBytes) {
        bOk = bOk && i + nBytes <= vecHello.size();
        i += bOk ? nBytes : 0;
    };
    // Record type 22 is a handshake; the four skipped bytes are the record's version and length,
    // and message type 1 is a ClientHello. The && and the comma fix the order in which the bytes
    // are consumed.
    const bool bHeaders = number(1) == 22 && (skip(4), number(1)) == 1;
    skip(3 + 2 + 32); // handshake length, version, random
    skip(number(1));  // session id
    skip(number(2));  // cipher suites
    skip(number(1));  // compression methods
    const std::size_t nExtensions = number(2);
    const std::size_t nEnd = i + nExtensions;
    bool bServerName = false;
    // Each extension is a two-byte type, a two-byte length and a body, so a pass moves at least 4
    // bytes or clears bOk. Either way the loop ends.
    while (bOk && bHeaders && i < nEnd) {
        const std::size_t nType = number(2);
        skip(number(2));
        // The test of bOk is needed because number returns 0 when the data runs out, which would
        // otherwise look like the server-name type.
        bServerName = bServerName || (bOk && nType == 0);
    }
    // The extensions must end exactly where their total length says; stopping short or
    // overshooting means that the bytes were not read correctly.
    bParsed = bOk && bHeaders && i == nEnd;
    return bServerName;
}

// The first bytes a TLS client sends to a TCP peer that closes once they came.
Bytes CaptureHello(const std::function<void(int nPort)>& fnConnect)
{
    // Returns no bytes if the server cannot open; the parser then reports them as no whole hello.
    CSimTcpTransport server;
    if (!server.Open()) {
        return Bytes();
    }
    Bytes vecHello;
    CServeThread serve(server, [&vecHello](CSimTransport& t) {
        // The record header tells how long the hello is.
        std::size_t nWanted = 5;
        while (vecHello.size() < nWanted) {
            const Bytes vecMore = ReadBytes(t, nWanted - vecHello.size(), 2000);
            if (vecMore.empty()) {
                break;
            }
            vecHello.insert(vecHello.end(), vecMore.begin(), vecMore.end());
            if (vecHello.size() >= 5) {
                // Bytes 3 and 4 hold the record's length, high byte first: 02 00 means 512, so 517
                // bytes are wanted with the header.
                nWanted = 5 + ((static_cast<std::size_t>(vecHello[3]) << 8) | vecHello[4]);
            }
        }
    });
    fnConnect(server.Port());
    // The serving thread fills vecHello by reference, so it must have ended before the bytes are
    // returned.
    serve.Stop();
    return vecHello;
}

} // namespace

// The instrument is reached by its address, which is no host name: no SNI is sent.
TEST_F(SslConnectionTest, ClientHelloNamesNoServer)
{
    // The credentials must be good, or the connect would give up before a ClientHello is sent.
    ASSERT_TRUE(m_pCerts->InstallClientFiles(m_tmp / "work", m_pCerts->m_strCaCert));
    const Bytes vecOurs = CaptureHello([](int nPort) {
        CRecordingOwnerWindow wnd;
        CSslConnection conn;
        Prepare(conn, wnd, nPort);
        conn.m_nHandshakeTimeoutMs = 1000;
        EXPECT_FALSE(conn.Connect());
    });
    bool bParsed = false;
    // False alone would also result from bytes that cannot be parsed, so bParsed has to confirm
    // that a whole hello was examined.
    EXPECT_FALSE(HelloNamesAServer(vecOurs, bParsed));
    EXPECT_TRUE(bParsed) << vecOurs.size() << " bytes";

    // The same reading finds the name in a hello that has one.
    const Bytes vecNamed = CaptureHello([](int nPort) {
        // This client uses the TLS library directly so that it can set a server name. Without it,
        // a parser that missed every name would pass the check above.
        int nSocket = CreateTcpSocket();
        in_addr addr{};
        ASSERT_TRUE(ParseInstrumentAddress("127.0.0.1", addr));
        ASSERT_TRUE(SetSocketTimeouts(nSocket, 1000, 1000));
        ASSERT_TRUE(ConnectSocket(nSocket, addr, nPort, 2000));
        SSL_CTX* pCtx = SSL_CTX_new(TLS_client_method());
        SSL* pSsl = SSL_new(pCtx);
        SSL_set_fd(pSsl, nSocket);
        SSL_set_tlsext_host_name(pSsl, "instrument.example");
        // The peer closes as soon as it has the hello, so the handshake cannot succeed; the hello
        // has been sent by then.
        EXPECT_LE(SSL_connect(pSsl), 0);
        SSL_free(pSsl);
        SSL_CTX_free(pCtx);
        // SSL_set_fd leaves ownership of the socket with the caller, so freeing the TLS object
        // does not close it.
        CloseSocket(nSocket);
    });
    EXPECT_TRUE(HelloNamesAServer(vecNamed, bParsed));
    EXPECT_TRUE(bParsed) << vecNamed.size() << " bytes";
}
