#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "instrument/ConfigFileLoader.h"
#include "instrument/TavikInstrument.h"
#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimListener.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "tests/instrument/ConfigTestOwner.h"

namespace oprig {

using nettest::OpenDescriptorCount;

inline std::vector<unsigned char> Bytes(const std::string& str)
{
    return std::vector<unsigned char>(str.begin(), str.end());
}

// The head of every profile file the instruments of these tests keep.
const std::string kProfileText = "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n";

using nettest::RefusedPort;

// The clock of a rig on a pseudo-terminal. Bytes written to a pty reach the simulator only
// once the kernel has passed them on, and the discard before the next request drops whatever
// is still on its way; a real line has sent the few bytes of a serial mode command long
// before its pause ends. So on the rig's own thread the pause after a mode command also lasts
// until the simulator has received bytes outside frames that it had not before (a second at
// most). Every other wait keeps the system clock's timing.
class CModeCommandClock : public CClock
{
public:
    CModeCommandClock(CClock& system, const CTavikInstrument& instrument,
                      const std::unique_ptr<CInstrumentSim>& pSim)
        : m_system(system), m_instrument(instrument), m_pSim(pSim)
    {}

    std::uint64_t NowMs() override { return m_system.NowMs(); }
    void SleepMs(unsigned nMs) override
    {
        m_system.SleepMs(nMs);
        if (std::this_thread::get_id() != m_owner || !m_pSim ||
            nMs != m_instrument.m_nModeCommandPauseMs) {
            return;
        }
        if (m_pSim.get() != m_pCounted) {
            m_pCounted = m_pSim.get();
            m_nUnframed = 0;
        }
        m_pSim->WaitForUnframed(m_nUnframed + 1, 1000);
        m_nUnframed = m_pSim->UnframedBytes().size();
    }

private:
    CClock& m_system;
    const CTavikInstrument& m_instrument;
    const std::unique_ptr<CInstrumentSim>& m_pSim; // the rig's, replaced by each Start
    const std::thread::id m_owner = std::this_thread::get_id();
    const CInstrumentSim* m_pCounted = nullptr;
    std::size_t m_nUnframed = 0; // bytes outside frames m_pCounted had at the last pause
};

// An instrument that answers nothing at all.
inline SSimFault SilenceAll()
{
    SSimFault fault;
    fault.eFault = ESimFault::Silence;
    fault.nTimes = -1;
    return fault;
}

// One instrument of a family in a working folder of its own (current for the rig's life, as
// between the window's commands), on a simulated instrument reached over the chosen link, with
// every wait shortened. Configure Config() and the folders, then Start, run the operation and
// read the simulator's logs and the recording window.
class COperationRig
{
public:
    COperationRig(ELink eLink, const std::string& strFamily, int nBaudRate = 9600)
        : m_eLink(eLink), m_strFamily(strFamily)
    {
        m_strWork = m_temp / "work";
        CreateFolder(m_strWork);
        m_strPrevious = GetCurrentFolder();
        SetCurrentFolder(m_strWork);
        m_config = SSimConfig::ForFamily(strFamily);

        m_serial.m_pWnd = &m_wnd;
        m_serial.m_nSettleMs = 0;
        m_serial.m_nBaudRate = nBaudRate;
        m_serial.m_nKeepAliveMs = 60000;
        m_serial.m_nPollSliceMs = 20;
        m_tcp.m_pWnd = &m_wnd;
        m_tcp.m_strAddress = "127.0.0.1";
        m_tcp.m_nPort = RefusedPort();
        m_tcp.m_nSecondPort = m_tcp.m_nPort;
        m_tcp.m_nConnectTimeoutMs = 1000;
        m_tcp.m_nKeepAliveMs = 60000;
        m_tcp.m_nPollSliceMs = 20;
        m_ssl.m_pWnd = &m_wnd;
        m_ssl.m_strAddress = "127.0.0.1";
        m_ssl.m_nPort = RefusedPort();
        m_ssl.m_nConnectTimeoutMs = 1000;
        m_ssl.m_nHandshakeTimeoutMs = 2000;
        m_ssl.m_nKeepAliveMs = 60000;
        m_ssl.m_nPollSliceMs = 20;

        CConnection* pNet = eLink == ELink::Tls ? static_cast<CConnection*>(&m_ssl) : &m_tcp;
        m_pInstrument = std::make_unique<CTavikInstrument>(&m_serial, pNet, strFamily, &m_wnd);
        m_pInstrument->m_strFamily = strFamily;
        m_pInstrument->SetConnectionType(eLink == ELink::Pty ? "Serial" : "TCP");
        m_pInstrument->m_nModeCommandPauseMs = 5;
        m_pInstrument->m_nWriteSettleMs = 1;
        // Long enough for a loaded machine running the sanitizer build; a test of a silent
        // instrument shortens it.
        m_pInstrument->m_session.m_nAnswerLimitMs = 1500;
        m_pInstrument->m_session.m_progressSweep.SetStepMs(1);
        g_nCommStatus = COMM_SUCCESS;
    }

    ~COperationRig()
    {
        if (m_pClock) {
            SetClock(nullptr);
        }
        if (m_pSim) {
            m_pSim->Stop();
        }
        m_serial.Disconnect();
        m_tcp.Disconnect();
        m_ssl.Disconnect();
        m_pInstrument.reset();
        SetCurrentFolder(m_strPrevious);
    }
    COperationRig(const COperationRig&) = delete;
    COperationRig& operator=(const COperationRig&) = delete;

    SSimConfig& Config() { return m_config; }
    // On TLS: the instrument trusts client certificates of another CA than ours, and so
    // refuses our certificate. Set before Start.
    bool m_bForeignClientCa = false;

    // Opens the link's transport and starts the simulator; with bClientFiles the TLS client
    // credentials are installed in ZOKT_Auth. False when any of it failed.
    bool Start(bool bClientFiles = true)
    {
        CSimTransport* pTransport = nullptr;
        switch (m_eLink) {
        case ELink::Pty:
            if (!m_pty.Open()) {
                return false;
            }
            m_serial.m_strDevice = m_pty.SlavePath();
            pTransport = &m_pty;
            break;
        case ELink::Tcp:
            if (!m_tcp_sim.Open()) {
                return false;
            }
            m_tcp.m_nPort = m_tcp_sim.Port();
            m_tcp.m_nSecondPort = m_tcp_sim.Port();
            pTransport = &m_tcp_sim;
            break;
        case ELink::Tls: {
            const std::string strPki = m_temp / "pki";
            CreateFolder(strPki);
            m_pCerts = std::make_unique<CTestCertificates>(strPki);
            if (!m_pCerts->Ok() ||
                (bClientFiles && !m_pCerts->InstallClientFiles(m_strWork, m_pCerts->m_strCaCert)) ||
                !m_tls.Open(m_pCerts->m_strServerCert, m_pCerts->m_strServerKey,
                            m_bForeignClientCa ? m_pCerts->m_strWrongCaCert
                                               : m_pCerts->m_strCaCert)) {
                return false;
            }
            m_ssl.m_nPort = m_tls.Port();
            pTransport = &m_tls;
            break;
        }
        }
        m_pSim = std::make_unique<CInstrumentSim>(*pTransport);
        m_pSim->Config() = m_config;
        if (m_eLink == ELink::Pty && !m_pClock) {
            m_pClock = std::make_unique<CModeCommandClock>(GetClock(), *m_pInstrument, m_pSim);
            SetClock(m_pClock.get());
        }
        return m_pSim->Start();
    }

    // Stops the simulator so that its logs are complete.
    void Stop()
    {
        if (m_pSim) {
            m_pSim->Stop();
        }
    }

    CTavikInstrument& Instrument() { return *m_pInstrument; }
    CTavikSession& Session() { return m_pInstrument->m_session; }
    CInstrumentSim& Sim() { return *m_pSim; }
    CRecordingOwnerWindow& Wnd() { return m_wnd; }
    CSerialConnection& Serial() { return m_serial; }
    const std::string& Work() const { return m_strWork; }
    std::string WorkPath(const std::string& strRelative) const
    {
        return JoinPath(m_strWork, strRelative);
    }
    // Writes a file below the working folder (its folders created) and returns its path.
    std::string PutFile(const std::string& strRelative, const std::string& strContent) const
    {
        const std::string strPath = ResolvePathNoCase(WorkPath(strRelative));
        std::string strFolder = strPath.substr(0, strPath.rfind('/'));
        CreateFolderTree(strFolder);
        WriteFileBytes(strPath, std::vector<unsigned char>(strContent.begin(), strContent.end()));
        return strPath;
    }
    // The names of the files of a folder below the working folder, in folder order.
    std::vector<std::string> FilesIn(const std::string& strRelative) const
    {
        std::vector<std::string> vec;
        for (const SFileEntry& e : ListFolder(WorkPath(strRelative), "*")) {
            if (!e.bFolder) {
                vec.push_back(e.strName);
            }
        }
        return vec;
    }
    // The (command, sub-command) pairs of the requests the simulator received.
    std::vector<std::pair<int, int>> RequestCodes() const
    {
        std::vector<std::pair<int, int>> vec;
        for (const SSimFrameRecord& r : m_pSim->Requests()) {
            vec.emplace_back(r.nCmd, r.nSub);
        }
        return vec;
    }
    // The names of the uploads the simulator received, in order.
    std::vector<std::string> UploadNames() const
    {
        std::vector<std::string> vec;
        for (const SSimUpload& u : m_pSim->Uploads()) {
            vec.push_back(u.strName);
        }
        return vec;
    }

    // Whether the link of the last operation is closed on the program's side and the
    // instrument saw its client go.
    ::testing::AssertionResult LinkClosed()
    {
        if (m_serial.IsOpen()) {
            return ::testing::AssertionFailure() << "serial port still open";
        }
        if (m_pSim && m_pSim->ClientCount() > 0 && !m_pSim->WaitForClientGone(2000)) {
            return ::testing::AssertionFailure() << "the instrument still has its client";
        }
        return ::testing::AssertionSuccess();
    }

private:
    static void CreateFolderTree(const std::string& strFolder)
    {
        std::string strPart;
        std::size_t nPos = 0;
        while (nPos != std::string::npos) {
            nPos = strFolder.find('/', nPos + 1);
            strPart = strFolder.substr(0, nPos);
            if (!strPart.empty() && !FolderExists(strPart)) {
                CreateFolder(strPart);
            }
        }
    }

    ELink m_eLink;
    std::string m_strFamily;
    CTempFolder m_temp;
    std::string m_strWork;
    std::string m_strPrevious;
    SSimConfig m_config;
    CRecordingOwnerWindow m_wnd;
    CSerialConnection m_serial;
    CTcpConnection m_tcp;
    CSslConnection m_ssl;
    std::unique_ptr<CTestCertificates> m_pCerts;
    CSimPtyTransport m_pty;
    CSimTcpTransport m_tcp_sim;
    CSimTlsTransport m_tls;
    std::unique_ptr<CInstrumentSim> m_pSim;
    std::unique_ptr<CTavikInstrument> m_pInstrument;
    std::unique_ptr<CModeCommandClock> m_pClock;
};

// The loader's owner that hands out the rig's instrument for its family and throwaway ones
// for the others.
class CRigOwner : public CConfigTestOwner
{
public:
    explicit CRigOwner(CTavikInstrument& instrument) : m_instrument(instrument) {}
    CInstrument* GetInstrument(const std::string& strCodename) override
    {
        return strCodename == m_instrument.m_strModel
                   ? &m_instrument
                   : CConfigTestOwner::GetInstrument(strCodename);
    }

private:
    CTavikInstrument& m_instrument;
};

// Loads the shipped configuration into the rig's instrument.
inline ::testing::AssertionResult LoadShippedConfiguration(COperationRig& rig)
{
    CRigOwner owner(rig.Instrument());
    CConfigFileLoader loader(owner, &rig.Wnd());
    if (!loader.LoadConfigFile(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg")) {
        return ::testing::AssertionFailure() << "ZOKT.cfg did not load";
    }
    return ::testing::AssertionSuccess();
}

} // namespace oprig
