#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "sim/InstrumentSim.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

using namespace nettest;

namespace {

namespace fs = std::filesystem;

// A simulated instrument on one kind of link, and the program's connection to it.
class CInstrumentOnLink
{
public:
    explicit CInstrumentOnLink(ELink eLink) : m_eLink(eLink) {}

    // Opens the transport, starts the simulator with the configuration and prepares the
    // connection; false when any of it failed.
    bool Start(const SSimConfig& config)
    {
        CSimTransport* pTransport = nullptr;
        switch (m_eLink) {
        case ELink::Pty: {
            if (!m_pty.Open()) {
                return false;
            }
            auto pSerial = std::make_unique<CSerialConnection>();
            pSerial->m_strDevice = m_pty.SlavePath();
            pSerial->m_nSettleMs = 0;
            m_pConnection = std::move(pSerial);
            pTransport = &m_pty;
            break;
        }
        case ELink::Tcp: {
            if (!m_tcp.Open()) {
                return false;
            }
            auto pTcp = std::make_unique<CTcpConnection>();
            pTcp->m_strAddress = "127.0.0.1";
            pTcp->m_nPort = m_tcp.Port();
            pTcp->m_nSecondPort = RefusedPort();
            m_pConnection = std::move(pTcp);
            pTransport = &m_tcp;
            break;
        }
        case ELink::Tls: {
            fs::create_directories(m_tmp / "pki");
            fs::create_directories(m_tmp / "work");
            m_pCerts = std::make_unique<CTestCertificates>(m_tmp / "pki");
            if (!m_pCerts->Ok() ||
                !m_pCerts->InstallClientFiles(m_tmp / "work", m_pCerts->m_strCaCert) ||
                !m_tls.Open(m_pCerts->m_strServerCert, m_pCerts->m_strServerKey,
                            m_pCerts->m_strCaCert)) {
                return false;
            }
            m_pCwd = std::make_unique<CCurrentFolderGuard>(m_tmp / "work");
            auto pSsl = std::make_unique<CSslConnection>();
            pSsl->m_strAddress = "127.0.0.1";
            pSsl->m_nPort = m_tls.Port();
            m_pConnection = std::move(pSsl);
            pTransport = &m_tls;
            break;
        }
        }
        m_pSim = std::make_unique<CInstrumentSim>(*pTransport);
        m_pSim->Config() = config;
        return m_pSim->Start();
    }

    ~CInstrumentOnLink()
    {
        if (m_pSim) {
            m_pSim->Stop();
        }
    }
    CInstrumentOnLink(const CInstrumentOnLink&) = delete;
    CInstrumentOnLink& operator=(const CInstrumentOnLink&) = delete;

    CConnection& Connection() { return *m_pConnection; }
    CInstrumentSim& Sim() { return *m_pSim; }

private:
    ELink m_eLink;
    CTempFolder m_tmp;
    std::unique_ptr<CTestCertificates> m_pCerts;
    std::unique_ptr<CCurrentFolderGuard> m_pCwd;
    CSimPtyTransport m_pty;
    CSimTcpTransport m_tcp;
    CSimTlsTransport m_tls;
    std::unique_ptr<CConnection> m_pConnection;
    std::unique_ptr<CInstrumentSim> m_pSim;
};

class LinkConversation : public ::testing::TestWithParam<ELink>
{};

} // namespace

TEST_P(LinkConversation, RevisionModelAndTimeZoneAreTheSameOnEveryLink)
{
    SSimConfig config;
    config.wProtocolRev = 0x1033;
    config.nModelByte = 0x42; // Norrim
    config.strTimeZone = "Europe/Berlin";
    CInstrumentOnLink instrument(GetParam());
    ASSERT_TRUE(instrument.Start(config));

    CRecordingOwnerWindow wnd;
    instrument.Connection().m_pWnd = &wnd;
    CTavikSession session;
    session.Attach(&instrument.Connection(), &wnd);
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(instrument.Connection().Connect());
    EXPECT_NE(session.QueryProtocolRevision(), 0);
    EXPECT_EQ(session.m_wProtocolRev, 0x1033);
    EXPECT_NE(session.QueryModel(), 0);
    EXPECT_EQ(session.m_nInstrumentType, kModelNorrim);
    EXPECT_NE(session.QueryTimeZone(), 0);
    EXPECT_EQ(session.m_strTimeZone, "Europe/Berlin");
    instrument.Connection().Disconnect();
    instrument.Sim().Stop();

    // The same three requests reached the instrument, and the user saw nothing but success.
    std::vector<Bytes> vecRequests;
    for (const SSimFrameRecord& record : instrument.Sim().Requests()) {
        vecRequests.push_back(record.vecRaw);
    }
    const std::vector<Bytes> vecExpected = {BuildIapFrame({0x10}), BuildIapFrame({0x20, 0x29}),
                                            BuildIapFrame({0x46})};
    EXPECT_EQ(vecRequests, vecExpected);
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(wnd.BoxTexts().empty());
    if (GetParam() == ELink::Pty) {
        EXPECT_EQ(wnd.StatusLines(),
                  std::vector<std::string>{"Setting up serial port connection."});
    } else {
        EXPECT_TRUE(wnd.StatusLines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkConversation,
                         ::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls), LinkName);
