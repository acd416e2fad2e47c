#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/SslConnection.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimTlsTransport.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kRevisionRequest = {0xC3, 0x01, 0x10, 0x10, 0xC6};

// Reads from the connection until nCount bytes came or a read waited in vain.
Bytes ReadAnswer(CSslConnection& conn, std::size_t nCount)
{
    Bytes vec;
    while (vec.size() < nCount) {
        unsigned char ab[256];
        const int n = conn.Read(ab, sizeof(ab), 2000);
        if (n <= 0) {
            break;
        }
        vec.insert(vec.end(), ab, ab + n);
    }
    return vec;
}

} // namespace

// An instrument on TLS serves one client after another: when a client has gone the transport
// lets it go, so the next one is handshaken and answered, and each is counted once.
TEST(SimTlsTransport, ServesClientsOneAfterAnother)
{
    CTempFolder temp;
    const std::string strPki = temp / "pki";
    const std::string strWork = temp / "work";
    ASSERT_TRUE(CreateFolder(strPki));
    ASSERT_TRUE(CreateFolder(strWork));
    CTestCertificates certs(strPki);
    ASSERT_TRUE(certs.Ok());
    ASSERT_TRUE(certs.InstallClientFiles(strWork, certs.m_strCaCert));
    nettest::CCurrentFolderGuard cwd(strWork);

    CSimTlsTransport transport;
    ASSERT_TRUE(transport.Open(certs.m_strServerCert, certs.m_strServerKey, certs.m_strCaCert))
        << transport.LastError();
    CInstrumentSim sim(transport);
    ASSERT_TRUE(sim.Start());

    CRecordingOwnerWindow wnd;
    CSslConnection conn;
    conn.m_pWnd = &wnd;
    conn.m_strAddress = "127.0.0.1";
    conn.m_nPort = transport.Port();
    conn.m_nConnectTimeoutMs = 2000;
    conn.m_nHandshakeTimeoutMs = 2000;
    for (int nClient = 1; nClient <= 3; ++nClient) {
        SCOPED_TRACE(nClient);
        g_nCommStatus = COMM_SUCCESS;
        ASSERT_TRUE(conn.Connect());
        ASSERT_EQ(conn.Write(kRevisionRequest.data(), static_cast<int>(kRevisionRequest.size())),
                  static_cast<int>(kRevisionRequest.size()));
        const Bytes vecAnswer = ReadAnswer(conn, 7);
        ASSERT_EQ(vecAnswer.size(), 7u);
        EXPECT_EQ(vecAnswer[2], 0x10);
        conn.Disconnect();
        EXPECT_TRUE(sim.WaitForClientGone(2000));
    }
    sim.Stop();

    EXPECT_EQ(sim.ClientCount(), 3);
    EXPECT_EQ(sim.Requests().size(), 3u);
    EXPECT_EQ(transport.HandshakeFailures(), 0);
}
