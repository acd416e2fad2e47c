#pragma once

#include <memory>
#include <string>

#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

// A simulated instrument on one kind of link, and the program's connection to it, in a
// temporary folder of its own with a working folder Work(). On TLS the client credentials are
// installed in the working folder, which is current while the object lives (the TLS link finds
// them below the current folder); the TCP link's second port refuses.
class CInstrumentOnLink
{
public:
    // nBaudRate: the serial link's rate; 0 keeps the connection's own.
    explicit CInstrumentOnLink(ELink eLink, int nBaudRate = 0)
        : m_eLink(eLink), m_nBaudRate(nBaudRate)
    {}

    // Opens the transport, starts the simulator with the configuration and prepares the
    // connection; false when any of it failed.
    bool Start(const SSimConfig& config)
    {
        if (!CreateFolder(Work())) {
            return false;
        }
        CSimTransport* pTransport = nullptr;
        switch (m_eLink) {
        case ELink::Pty: {
            if (!m_pty.Open()) {
                return false;
            }
            auto pSerial = std::make_unique<CSerialConnection>();
            pSerial->m_strDevice = m_pty.SlavePath();
            pSerial->m_nSettleMs = 0;
            if (m_nBaudRate != 0) {
                pSerial->m_nBaudRate = m_nBaudRate;
            }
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
            pTcp->m_nSecondPort = nettest::RefusedPort();
            m_pConnection = std::move(pTcp);
            pTransport = &m_tcp;
            break;
        }
        case ELink::Tls: {
            if (!CreateFolder(m_tmp / "pki")) {
                return false;
            }
            m_pCerts = std::make_unique<CTestCertificates>(m_tmp / "pki");
            if (!m_pCerts->Ok() || !m_pCerts->InstallClientFiles(Work(), m_pCerts->m_strCaCert) ||
                !m_tls.Open(m_pCerts->m_strServerCert, m_pCerts->m_strServerKey,
                            m_pCerts->m_strCaCert)) {
                return false;
            }
            m_pCwd = std::make_unique<nettest::CCurrentFolderGuard>(Work());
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
    // The simulator's port on the network links; 0 on the serial link.
    int Port() const
    {
        return m_eLink == ELink::Tcp ? m_tcp.Port() : m_eLink == ELink::Tls ? m_tls.Port() : 0;
    }
    CInstrumentSim& Sim() { return *m_pSim; }
    std::string Work() const { return m_tmp / "work"; }

private:
    ELink m_eLink;
    int m_nBaudRate;
    CTempFolder m_tmp;
    std::unique_ptr<CTestCertificates> m_pCerts;
    std::unique_ptr<nettest::CCurrentFolderGuard> m_pCwd;
    CSimPtyTransport m_pty;
    CSimTcpTransport m_tcp;
    CSimTlsTransport m_tls;
    std::unique_ptr<CConnection> m_pConnection;
    std::unique_ptr<CInstrumentSim> m_pSim;
};
