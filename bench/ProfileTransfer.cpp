// Throughput of one 1 MiB profile file over TCP to the simulated instrument:
//   Upload   the session sends OutDir's one file (open, header, 8192 chunks of 128 bytes, close);
//   Read     the session reads it back (open, list, 8192 chunk requests, end of list, close)
//            and asks its next question at once, as a trend download opens its next transfer
//            right after a close.
// Every iteration also copies the same bytes over a bare loopback TCP link in the same 128-byte
// request/answer steps, right after the session's transfer, so that both meet the same state
// of the machine. The time reported is the session's; x_raw is the session's total time
// divided by the raw copies' total time over the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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

// Answers every request of nRequest bytes with nAnswer fixed bytes.
nettest::CChunkServer::FnBytes FixedAnswers(std::size_t nRequest, std::size_t nAnswer)
{
    return [nRequest, vecAnswer = Bytes(nAnswer, 0x55),
            nHave = std::size_t{0}](CSimTransport& t, const unsigned char*, std::size_t n) mutable {
        for (nHave += n; nHave >= nRequest; nHave -= nRequest) {
            t.Write(vecAnswer.data(), vecAnswer.size());
        }
    };
}

// The file moved in 128-byte steps of nRequest bytes out and nAnswer bytes back over a bare
// loopback link, against a thread that answers with fixed bytes. The link stays up between
// copies, as the session's does between transfers.
class CRawCopy
{
public:
    CRawCopy(std::size_t nRequest, std::size_t nAnswer)
        : m_vecRequest(nRequest, 0xC3), m_nAnswer(nAnswer)
    {
        if (m_tcp.Open()) {
            m_pAnswers =
                std::make_unique<nettest::CChunkServer>(m_tcp, FixedAnswers(nRequest, nAnswer));
            m_bOpen = m_peer.ConnectTcp(m_tcp.Port());
        }
    }
    ~CRawCopy()
    {
        m_peer.Close();
        m_pAnswers.reset();
        m_tcp.Close();
    }
    CRawCopy(const CRawCopy&) = delete;
    CRawCopy& operator=(const CRawCopy&) = delete;

    // Seconds for one copy of the file; 0 when the link failed.
    double Seconds()
    {
        if (!m_bOpen) {
            return 0;
        }
        const Clock::time_point tStart = Clock::now();
        for (std::size_t nStep = 0; nStep < kFileBytes / kChunk; ++nStep) {
            m_peer.Write(m_vecRequest);
            if (m_peer.ReadBytes(m_nAnswer, 2000).size() != m_nAnswer) {
                m_bOpen = false;
                return 0;
            }
        }
        return std::chrono::duration<double>(Clock::now() - tStart).count();
    }

private:
    CSimTcpTransport m_tcp;
    std::unique_ptr<nettest::CChunkServer> m_pAnswers;
    CSimTestPeer m_peer;
    Bytes m_vecRequest;
    std::size_t m_nAnswer;
    bool m_bOpen = false;
};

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

// Times the raw copy after a session transfer of dSession seconds; false when it failed.
bool TimeBoth(benchmark::State& state, CRawCopy& raw, double dSession, double& dSessionSum,
              double& dRawSum)
{
    const double dRaw = raw.Seconds();
    if (dRaw <= 0) {
        state.SkipWithError("raw copy failed");
        return false;
    }
    state.SetIterationTime(dSession);
    dSessionSum += dSession;
    dRawSum += dRaw;
    return true;
}

void Report(benchmark::State& state, double dSessionSum, double dRawSum)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    if (dRawSum > 0) {
        state.counters["x_raw"] = dSessionSum / dRawSum;
    }
}

void Upload(benchmark::State& state)
{
    // A data chunk frame (7 + 128 payload bytes) out, a 3-byte answer frame back.
    CRawCopy raw(4 + 7 + kChunk, 4 + 3);
    SBenchSession s;
    WriteFileBytes(s.work.WriteFile("OutDir/Big.prf", ""), FileBytes());
    if (!s.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const std::string strFolder = JoinPath(s.work.Path(), "OutDir");
    double dSessionSum = 0;
    double dRawSum = 0;
    for (auto _ : state) {
        const Clock::time_point tStart = Clock::now();
        if (s.session.SendFilesFromFolder(strFolder, 0) == 0) {
            state.SkipWithError("upload failed");
            break;
        }
        const double dSession = std::chrono::duration<double>(Clock::now() - tStart).count();
        if (!TimeBoth(state, raw, dSession, dSessionSum, dRawSum)) {
            break;
        }
    }
    Report(state, dSessionSum, dRawSum);
}

void Read(benchmark::State& state)
{
    // A chunk request frame (7 payload bytes) out, a data chunk frame (4 + 128) back.
    CRawCopy raw(4 + 7, 4 + 4 + kChunk);
    SBenchSession s;
    s.harness.Sim().Config().vecProfiles = {{"Adult1.prf", FileBytes()}};
    if (!s.Start()) {
        state.SkipWithError("no link");
        return;
    }
    const std::vector<std::string> vecNames = {"Adult1.prf"};
    double dSessionSum = 0;
    double dRawSum = 0;
    for (auto _ : state) {
        const Clock::time_point tStart = Clock::now();
        s.session.OpenProfileTransfer();
        const int nResult = s.session.ReadProfileList(24, 1, vecNames);
        s.session.CloseTransfer();
        const int nNext = s.session.QueryProtocolRevision();
        const double dSession = std::chrono::duration<double>(Clock::now() - tStart).count();
        if (nResult == 0 || nNext == 0 || FileSize(s.work / "InDir/Adult1.prf") != kFileBytes) {
            state.SkipWithError("read failed");
            break;
        }
        if (!TimeBoth(state, raw, dSession, dSessionSum, dRawSum)) {
            break;
        }
    }
    Report(state, dSessionSum, dRawSum);
}

} // namespace

BENCHMARK(Upload)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Read)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
