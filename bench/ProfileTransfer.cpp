// Throughput of one 1 MiB profile file over TCP to the simulated instrument:
//   Upload   the session sends OutDir's one file (open, header, 8192 chunks of 128 bytes, close);
//   Read     the session reads it back (open, list, 8192 chunk requests, end of list, close).
// Each also copies the same bytes over a bare loopback TCP link in the same 128-byte
// request/answer steps, against a thread that answers with fixed bytes, and reports
// x_raw: the session's time per file divided by that raw copy's (best of three).
#include <benchmark/benchmark.h>

#include <chrono>

#include "link/IapFrame.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/Files.h"
#include "platform/Signals.h"
#include "sim/SimHarness.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTestPeer.h"
#include "support/NetTestHelpers.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 1024 * 1024;
constexpr std::size_t kChunk = 128;

Bytes FileBytes()
{
    Bytes vec(kFileBytes);
    for (std::size_t i = 0; i < vec.size(); ++i) {
        vec[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return vec;
}

// Answers every request of nRequest bytes with nAnswer fixed bytes, on its own thread.
nettest::CChunkServer FixedAnswers(CSimTransport& transport, std::size_t nRequest,
                                   std::size_t nAnswer)
{
    return nettest::CChunkServer(
        transport, [nRequest, vecAnswer = Bytes(nAnswer, 0x55), nHave = std::size_t{0}](
                       CSimTransport& t, const unsigned char*, std::size_t n) mutable {
            for (nHave += n; nHave >= nRequest; nHave -= nRequest) {
                t.Write(vecAnswer.data(), vecAnswer.size());
            }
        });
}

// Seconds to move the file in 128-byte steps of nRequest bytes out and nAnswer bytes back over
// a bare loopback link; the best of three runs, 0 when the link failed.
double RawCopySeconds(std::size_t nRequest, std::size_t nAnswer)
{
    CSimTcpTransport tcp;
    if (!tcp.Open()) {
        return 0;
    }
    double dBest = 0;
    {
        const nettest::CChunkServer answers = FixedAnswers(tcp, nRequest, nAnswer);
        CSimTestPeer peer;
        if (!peer.ConnectTcp(tcp.Port())) {
            return 0;
        }
        const Bytes vecRequest(nRequest, 0xC3);
        for (int nRun = 0; nRun < 3; ++nRun) {
            const Clock::time_point tStart = Clock::now();
            for (std::size_t nStep = 0; nStep < kFileBytes / kChunk; ++nStep) {
                peer.Write(vecRequest);
                if (peer.ReadBytes(nAnswer, 2000).size() != nAnswer) {
                    return 0;
                }
            }
            const double d = std::chrono::duration<double>(Clock::now() - tStart).count();
            dBest = nRun == 0 || d < dBest ? d : dBest;
        }
    }
    tcp.Close();
    return dBest;
}

// A session on TCP to a simulated new-generation instrument.
struct SBenchSession
{
    SBenchSession() : harness(ESimLink::Tcp)
    {
        harness.Sim().Config() = SSimConfig::ForFamily("Tavik");
        harness.Sim().Config().bStoreUploadedProfiles = false;
    }
    bool Start()
    {
        if (!harness.Start()) {
            return false;
        }
        connection.m_strAddress = "127.0.0.1";
        connection.m_nPort = harness.Port();
        connection.m_nSecondPort = harness.Port();
        connection.m_nKeepAliveMs = 60000;
        if (!connection.Connect()) {
            return false;
        }
        session.Attach(&connection, nullptr);
        session.m_szWorkDir = work.Path();
        session.m_strModel = "Tavik";
        session.m_nInstrumentType = kModelTavik;
        session.m_wProtocolRev = 0x1035;
        return true;
    }
    ~SBenchSession() { connection.Disconnect(); }

    CTempFolder work;
    CSimHarness harness;
    CTcpConnection connection;
    CTavikSession session;
};

void Report(benchmark::State& state, double dSeconds, double dRaw)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    if (state.iterations() > 0 && dRaw > 0) {
        state.counters["x_raw"] = dSeconds / static_cast<double>(state.iterations()) / dRaw;
    }
}

void Upload(benchmark::State& state)
{
    // A data chunk frame (7 + 128 payload bytes) out, a 3-byte answer frame back.
    const double dRaw = RawCopySeconds(4 + 7 + kChunk, 4 + 3);
    SBenchSession s;
    WriteFileBytes(s.work.WriteFile("OutDir/Big.prf", ""), FileBytes());
    if (!s.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const std::string strFolder = JoinPath(s.work.Path(), "OutDir");
    double dSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point tStart = Clock::now();
        if (s.session.SendFilesFromFolder(strFolder, 0) == 0) {
            state.SkipWithError("upload failed");
            break;
        }
        dSeconds += std::chrono::duration<double>(Clock::now() - tStart).count();
    }
    Report(state, dSeconds, dRaw);
}

void Read(benchmark::State& state)
{
    // A chunk request frame (7 payload bytes) out, a data chunk frame (4 + 128) back.
    const double dRaw = RawCopySeconds(4 + 7, 4 + 4 + kChunk);
    SBenchSession s;
    s.harness.Sim().Config().vecProfiles = {{"Adult1.prf", FileBytes()}};
    if (!s.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const std::vector<std::string> vecNames = {"Adult1.prf"};
    double dSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point tStart = Clock::now();
        s.session.OpenProfileTransfer();
        const int nResult = s.session.ReadProfileList(24, 1, vecNames);
        s.session.CloseTransfer();
        if (nResult == 0 || FileSize(s.work / "InDir/Adult1.prf") != kFileBytes) {
            state.SkipWithError("read failed");
            break;
        }
        dSeconds += std::chrono::duration<double>(Clock::now() - tStart).count();
    }
    Report(state, dSeconds, dRaw);
}

} // namespace

BENCHMARK(Upload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
