/*
 * Owns both transports, gives the simulator a reference to the chosen one, and opens that one
 * first; if opening fails, the simulator is not started.
 */
#include "sim/SimHarness.h"

CSimHarness::CSimHarness(ESimLink eLink, ESimTcpPorts eTcpPorts)
    : m_eLink(eLink), m_eTcpPorts(eTcpPorts)
{
    CSimTransport& transport = eLink == ESimLink::Pty ? static_cast<CSimTransport&>(m_pty) : m_tcp;
    m_pSim = std::make_unique<CInstrumentSim>(transport);
}

CSimHarness::~CSimHarness()
{
    m_pSim->Stop();
    m_pSim.reset();
}

bool CSimHarness::Start()
{
    bool bOpen = m_eLink == ESimLink::Pty ? m_pty.Open() : m_tcp.Open(m_eTcpPorts);
    return bOpen && m_pSim->Start();
}
