// Request/answer round trips per second over a pseudo-terminal and over TCP:
//   Session/...   the session's revision query (build, write, wait, parse, check) against the
//                 simulated instrument;
//   RawAsk/...    the same request written and its answer read by a bare peer, against the
//                 same simulator: the cost of the link and the instrument alone;
//   RawEcho/...   a bare peer and an echo of its bytes on the same transport: the link alone.
// Each case is named by its transport ("Session/pty", "Session/tcp"); Session / RawAsk on one
// transport shows the session's own overhead as a ratio.
#include <benchmark/benchmark.h>

#include "link/SerialConnection.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/Signals.h"
#include "sim/SimHarness.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTestPeer.h"
#include "support/NetTestHelpers.h"

namespace {

const std::vector<unsigned char> kRevisionRequest = {0xC3, 0x01, 0x10, 0x10, 0xC6};

void Session(benchmark::State& state, ESimLink eLink)
{
    CSimHarness harness(eLink);
    if (!harness.Start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    CSerialConnection serial;
    serial.m_strDevice = harness.SlavePath();
    serial.m_nSettleMs = 0;
    serial.m_nBaudRate = 921600;
    CTcpConnection tcp;
    tcp.m_strAddress = "127.0.0.1";
    tcp.m_nPort = harness.Port();
    CConnection& connection = eLink == ESimLink::Pty ? static_cast<CConnection&>(serial) : tcp;
    if (!connection.Connect()) {
        state.SkipWithError("connect failed");
        return;
    }
    CTavikSession session;
    session.Attach(&connection, nullptr);
    for (auto _ : state) {
        if (session.QueryProtocolRevision() == 0) {
            state.SkipWithError("no answer");
            break;
        }
    }
    connection.Disconnect();
    state.SetItemsProcessed(state.iterations());
}

bool OpenPeer(CSimTestPeer& peer, ESimLink eLink, const std::string& strSlave, int nPort)
{
    return eLink == ESimLink::Pty ? peer.OpenSerial(strSlave) : peer.ConnectTcp(nPort);
}

void RawAsk(benchmark::State& state, ESimLink eLink)
{
    CSimHarness harness(eLink);
    CSimTestPeer peer;
    if (!harness.Start() || !OpenPeer(peer, eLink, harness.SlavePath(), harness.Port())) {
        state.SkipWithError("no link");
        return;
    }
    for (auto _ : state) {
        if (peer.Ask({0x10}).empty()) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void RawEcho(benchmark::State& state, ESimLink eLink)
{
    CSimPtyTransport pty;
    CSimTcpTransport tcp;
    const bool bPty = eLink == ESimLink::Pty;
    if (!(bPty ? pty.Open() : tcp.Open())) {
        state.SkipWithError("transport did not open");
        return;
    }
    CSimTransport& transport = bPty ? static_cast<CSimTransport&>(pty) : tcp;
    {
        // Sends back every byte it reads, on its own thread, until stopped.
        const nettest::CChunkServer echo(transport,
                                         [](CSimTransport& t, const unsigned char* pBytes,
                                            std::size_t n) { t.Write(pBytes, n); });
        CSimTestPeer peer;
        if (!OpenPeer(peer, eLink, pty.SlavePath(), tcp.Port())) {
            state.SkipWithError("no link");
            return;
        }
        for (auto _ : state) {
            peer.Write(kRevisionRequest);
            if (peer.ReadBytes(kRevisionRequest.size(), 2000).size() != kRevisionRequest.size()) {
                state.SkipWithError("no echo");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations());
    }
    transport.Close();
}

} // namespace

BENCHMARK_CAPTURE(Session, pty, ESimLink::Pty)->UseRealTime();
BENCHMARK_CAPTURE(Session, tcp, ESimLink::Tcp)->UseRealTime();
BENCHMARK_CAPTURE(RawAsk, pty, ESimLink::Pty)->UseRealTime();
BENCHMARK_CAPTURE(RawAsk, tcp, ESimLink::Tcp)->UseRealTime();
BENCHMARK_CAPTURE(RawEcho, pty, ESimLink::Pty)->UseRealTime();
BENCHMARK_CAPTURE(RawEcho, tcp, ESimLink::Tcp)->UseRealTime();

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
