#pragma once

#include <memory>
#include <string>

#include "sim/InstrumentSim.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"

// Which link a simulated instrument is reached by.
enum class ESimLink
{
    Pty, // a pseudo-terminal: open SlavePath() as the serial port
    Tcp, // 127.0.0.1:Port()
};

// A simulated instrument together with its transport, for tests that only want "an instrument
// on a pty" or "an instrument on a TCP port". Configure Sim().Config(), then Start; the
// destructor stops the simulator before the transport goes.
class CSimHarness
{
public:
    explicit CSimHarness(ESimLink eLink, ESimTcpPorts eTcpPorts = ESimTcpPorts::Single);
    ~CSimHarness();
    CSimHarness(const CSimHarness&) = delete;
    CSimHarness& operator=(const CSimHarness&) = delete;

    CInstrumentSim& Sim() { return *m_pSim; }
    // Opens the transport and starts the simulator; false when either failed.
    bool Start();
    void Stop() { m_pSim->Stop(); }

    ESimLink Link() const { return m_eLink; }
    // The pty slave path (Pty) and the ports (Tcp); empty / 0 otherwise.
    std::string SlavePath() const { return m_pty.SlavePath(); }
    int Port() const { return m_tcp.Port(); }
    int FallbackPort() const { return m_tcp.FallbackPort(); }
    CSimTcpTransport& Tcp() { return m_tcp; }
    CSimPtyTransport& Pty() { return m_pty; }

private:
    ESimLink m_eLink;
    ESimTcpPorts m_eTcpPorts;
    CSimPtyTransport m_pty;
    CSimTcpTransport m_tcp;
    std::unique_ptr<CInstrumentSim> m_pSim;
};
