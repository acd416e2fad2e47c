// A profile sent to the simulated instrument and read back, over the serial, TCP and TLS links
// and with both command generations: the file comes back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ProfileRoundTrip : public ::testing::TestWithParam<std::tuple<ELink, std::uint16_t>>
{};

} // namespace

TEST_P(ProfileRoundTrip, SentAndReadBack)
{
    const ELink eLink = std::get<0>(GetParam());
    const std::uint16_t wRev = std::get<1>(GetParam());
    CTempFolder temp;
    const std::string strWork = temp / "work";
    ASSERT_TRUE(CreateFolder(strWork));

    CSimPtyTransport pty;
    CSimTcpTransport tcp;
    CSimTlsTransport tls;
    std::unique_ptr<CTestCertificates> pCerts;
    std::unique_ptr<nettest::CCurrentFolderGuard> pCwd;
    std::unique_ptr<CConnection> pConnection;
    CSimTransport* pTransport = nullptr;
    switch (eLink) {
    case ELink::Pty: {
        ASSERT_TRUE(pty.Open());
        auto pSerial = std::make_unique<CSerialConnection>();
        pSerial->m_strDevice = pty.SlavePath();
        pSerial->m_nSettleMs = 0;
        pSerial->m_nBaudRate = 921600;
        pConnection = std::move(pSerial);
        pTransport = &pty;
        break;
    }
    case ELink::Tcp: {
        ASSERT_TRUE(tcp.Open());
        auto pTcp = std::make_unique<CTcpConnection>();
        pTcp->m_strAddress = "127.0.0.1";
        pTcp->m_nPort = tcp.Port();
        pTcp->m_nSecondPort = tcp.Port();
        pConnection = std::move(pTcp);
        pTransport = &tcp;
        break;
    }
    case ELink::Tls: {
        ASSERT_TRUE(CreateFolder(temp / "pki"));
        pCerts = std::make_unique<CTestCertificates>(temp / "pki");
        ASSERT_TRUE(pCerts->Ok());
        ASSERT_TRUE(pCerts->InstallClientFiles(strWork, pCerts->m_strCaCert));
        ASSERT_TRUE(tls.Open(pCerts->m_strServerCert, pCerts->m_strServerKey, pCerts->m_strCaCert));
        // The TLS link finds its credentials below the current folder.
        pCwd = std::make_unique<nettest::CCurrentFolderGuard>(strWork);
        auto pSsl = std::make_unique<CSslConnection>();
        pSsl->m_strAddress = "127.0.0.1";
        pSsl->m_nPort = tls.Port();
        pConnection = std::move(pSsl);
        pTransport = &tls;
        break;
    }
    }

    CInstrumentSim sim(*pTransport);
    sim.Config() = SSimConfig::ForFamily("Norrim");
    sim.Config().wProtocolRev = wRev;
    ASSERT_TRUE(sim.Start());
    CRecordingOwnerWindow wnd;
    pConnection->m_pWnd = &wnd;
    CTavikSession session;
    session.Attach(pConnection.get(), &wnd);
    session.m_szWorkDir = strWork;
    session.m_strModel = "Norrim";
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(pConnection->Connect());

    Bytes vecFile(300);
    for (std::size_t i = 0; i < vecFile.size(); ++i) {
        vecFile[i] = static_cast<unsigned char>(i * 11 + 5);
    }
    ASSERT_TRUE(CreateFolder(strWork + "/OutDir"));
    ASSERT_TRUE(WriteFileBytes(strWork + "/OutDir/RemoteTavikCustom2.prf", vecFile));
    EXPECT_EQ(session.SendConfigFiles(0), 1);
    EXPECT_EQ(session.ReadProfiles(16), 1); // "RemoteTavikCustom2.prf"
    pConnection->Disconnect();
    sim.Stop();

    Bytes vecBack;
    EXPECT_TRUE(ReadFileBytes(strWork + "/InDir/RemoteTavikCustom2.prf", vecBack));
    EXPECT_EQ(vecBack, vecFile);
    EXPECT_TRUE(wnd.BoxTexts().empty());
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
}

namespace {

std::string CaseName(const ::testing::TestParamInfo<std::tuple<ELink, std::uint16_t>>& info)
{
    return std::string(LinkText(std::get<0>(info.param))) +
           (std::get<1>(info.param) >= 0x1029 ? "New" : "Old");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryLinkBothGenerations, ProfileRoundTrip,
                         ::testing::Combine(::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls),
                                            ::testing::Values(std::uint16_t{0x1028},
                                                              std::uint16_t{0x1035})),
                         CaseName);
