// The trend export of versions 4102 to 4105, for speed and for memory.
//
// ExportBesidePlainWriter: the export of a full archive (172,800 rows, 25 channels of one
// parameter each, events on every channel) and a plain loop that writes the same lines to two
// files of its own with the same flush after every row, in turns inside one benchmark: each
// iteration runs both, the export first in even iterations and the plain loop first in odd
// ones, and every phase's files are synced to the disk untimed before the next phase, so that
// neither meets the other's dirty pages. The time shown is the export's; speed_vs_plain is the
// plain loop's total time divided by the export's (1.0: as fast as writing the bytes alone).
//
// PeakMemory: the peak resident memory of a child process (this program, started again) that
// exports one archive: a full one, the same with every channel's event ring full (1.5 million
// events), and one of 20 million empty sessions. rss_before_MB is the child's memory before
// the export, peak_rss_MB its peak.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "trend/TrendExport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRows = 172800;
constexpr std::uint32_t kChannels = 25;
constexpr std::uint64_t kEmptySessions = 20000000;
const char kChildFlag[] = "--export-and-report-memory";

// The archive of the speed comparison: every row of the ring, 25 channels of value types
// across the table, a lasting alarm every 600 rows on every channel, a gap in the middle.
CTestTrendArchive FullArchive()
{
    CTestTrendArchive a;
    a.wVersion = 4105;
    a.dwSampleCounter = 1000000;
    a.vecSessions = {{kRows / 2, 30, 1, {}, {}}, {kRows / 2, 0, 3, {}, {}}};
    const std::uint32_t kTypes[] = {2, 3, 4, 5, 6, 11, 12, 14, 15, 18, 20, 21};
    const std::uint32_t dwFirst = a.dwSampleCounter - a.TotalCount();
    for (std::uint32_t c = 0; c < kChannels; ++c) {
        const std::uint32_t dwParam = 0x81000000 + c;
        a.strMap += CTestTrendArchive::Hex8(dwParam) + " X_PARAM" + std::to_string(c) + "\n";
        STestTrendChannel channel;
        channel.dwChannelId = 0x100 + c;
        STestTrendParam param{dwParam, 0xFFFFFFFF, kTypes[c % 12], {}};
        param.vecSamples.reserve(kRows);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            param.vecSamples.push_back((i * 7 + c * 13) % 3000);
        }
        channel.vecParams = {param};
        channel.vecInfos = {{0x8160D100, 2}};
        // A lasting alarm every 600 rows, ended 100 rows later.
        for (std::uint32_t i = 0; i + 100 < kRows; i += 600) {
            channel.vecEvents.push_back({0, 2 * (dwFirst + i), 2, 1, i, 0});
            channel.vecEvents.push_back({0, 2 * (dwFirst + i + 100), 1, 0, 0, 0});
        }
        a.vecChannels.push_back(channel);
    }
    a.strMap += "8160D100 X_EVENT_ALARM\n";
    return a;
}

// The full archive with every channel's event ring full: 60,000 records each, a lasting alarm
// begun and ended every few rows.
CTestTrendArchive FullEventRingsArchive()
{
    CTestTrendArchive a = FullArchive();
    const std::uint32_t dwFirst = a.dwSampleCounter - a.TotalCount();
    for (STestTrendChannel& channel : a.vecChannels) {
        channel.vecEvents.clear();
        for (std::uint32_t i = 0; i < 60000; ++i) {
            const std::uint32_t dwRow = i * 2;
            channel.vecEvents.push_back({0, 2 * (dwFirst + dwRow + (i % 2)),
                                         static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 1), 1, i, 0});
        }
    }
    return a;
}

// An archive of version 4103 whose "Sessions.dat" holds kEmptySessions sessions without a
// sample (a sparse file of zeros: it costs no disk), beside one channel of one parameter.
bool WriteEmptySessionsArchive(const std::string& strFolder)
{
    CTestTrendArchive a;
    a.wVersion = 4103;
    a.strMap = "81000100 X_HR\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0x100;
    channel.vecParams = {{0x81000100, 0xFFFFFFFF, 2, {}}};
    a.vecChannels = {channel};
    if (!a.WriteTo(strFolder)) {
        return false;
    }
    const std::string strSessions = JoinPath(strFolder, "Sessions.dat");
    const int fd = ::open(strSessions.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool bSized = ::ftruncate(fd, static_cast<off_t>(kEmptySessions * 8)) == 0;
    return ::close(fd) == 0 && bSized;
}

// Runs the 4102-4105 export of the extracted archive strFolder into strOutFolder.
bool ExportFolder(const std::string& strFolder, const std::string& strOutFolder,
                  const std::string& strName)
{
    CTrendArchiveInfo info;
    if (!info.ReadTrendInfo(strFolder)) {
        return false;
    }
    info.ReadInfotypeMap(strFolder);
    CInstrumentTime time;
    time.m_strTimeZone = "America/New_York";
    STrendExportContext ctx;
    ctx.strTrendDir = strOutFolder;
    ctx.strExtractFolder = strFolder;
    ctx.strArchiveName = strName;
    ctx.strModel = "Norrim";
    ctx.pInfo = &info;
    ctx.pTime = &time;
    return ExportTrend4102(ctx);
}

// Every output of an export named strName in strFolder: the ".out" file and every CSV file
// (the first and its continuations), in that order.
std::vector<std::string> OutputPaths(const std::string& strFolder, const std::string& strName)
{
    std::vector<std::string> vec = {JoinPath(strFolder, strName + ".out")};
    for (int n = 0;; ++n) {
        const std::string strPath = JoinPath(
            strFolder, strName + (n == 0 ? std::string() : "_" + std::to_string(n)) + ".csv");
        if (!FileExists(strPath)) {
            break;
        }
        vec.push_back(strPath);
    }
    return vec;
}

// Writes what the files hold through to the disk, so that the next phase starts clean.
void SyncFiles(const std::vector<std::string>& vecPaths)
{
    for (const std::string& strPath : vecPaths) {
        const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

std::vector<std::string> SplitLines(const std::string& str)
{
    std::vector<std::string> vec;
    std::size_t nStart = 0;
    while (nStart < str.size()) {
        const std::size_t nEnd = str.find('\n', nStart);
        vec.push_back(str.substr(nStart, nEnd + 1 - nStart));
        nStart = nEnd + 1;
    }
    return vec;
}

// The lines of the files, joined end to end, split at their line feeds.
std::vector<std::string> LinesOf(const std::vector<std::string>& vecPaths)
{
    std::string strAll;
    for (const std::string& strPath : vecPaths) {
        std::vector<unsigned char> vec;
        if (ReadFileBytes(strPath, vec)) {
            strAll.append(vec.begin(), vec.end());
        }
    }
    return SplitLines(strAll);
}

// The plain loop: the export's CSV and ".out" lines, one of each per row, each written and
// flushed at once, into two files of its own.
class CPlainWriter
{
public:
    CPlainWriter(std::vector<std::string> vecCsv, std::vector<std::string> vecOut,
                 const std::string& strFolder)
        : m_vecCsv(std::move(vecCsv)), m_vecOut(std::move(vecOut)),
          m_strCsv(JoinPath(strFolder, "Plain.csv")), m_strOut(JoinPath(strFolder, "Plain.out"))
    {}

    bool Write() const
    {
        std::FILE* pCsv = std::fopen(m_strCsv.c_str(), "wb");
        std::FILE* pOut = std::fopen(m_strOut.c_str(), "wb");
        bool bOk = pCsv != nullptr && pOut != nullptr;
        const std::size_t nLines = std::max(m_vecCsv.size(), m_vecOut.size());
        for (std::size_t i = 0; bOk && i < nLines; ++i) {
            if (i < m_vecCsv.size()) {
                bOk = std::fwrite(m_vecCsv[i].data(), 1, m_vecCsv[i].size(), pCsv) ==
                          m_vecCsv[i].size() &&
                      std::fflush(pCsv) == 0;
            }
            if (bOk && i < m_vecOut.size()) {
                bOk = std::fwrite(m_vecOut[i].data(), 1, m_vecOut[i].size(), pOut) ==
                          m_vecOut[i].size() &&
                      std::fflush(pOut) == 0;
            }
        }
        for (std::FILE* p : {pCsv, pOut}) {
            if (p != nullptr && std::fclose(p) != 0) {
                bOk = false;
            }
        }
        return bOk;
    }
    std::vector<std::string> Paths() const { return {m_strCsv, m_strOut}; }

private:
    std::vector<std::string> m_vecCsv;
    std::vector<std::string> m_vecOut;
    std::string m_strCsv;
    std::string m_strOut;
};

double SecondsSince(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// The processor time this thread has used so far, in user space and in the system.
struct SCpuTimes
{
    double dUser = 0;
    double dSystem = 0;

    static SCpuTimes Now()
    {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        const auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
    }
};

void ExportBesidePlainWriter(benchmark::State& state)
{
    CTempFolder temp;
    const std::string strFolder = temp / "Trend_Bench";
    if (!FullArchive().WriteTo(strFolder) || !ExportFolder(strFolder, temp.Path(), "Trend_Bench")) {
        state.SkipWithError("export failed");
        return;
    }
    const std::vector<std::string> vecOutputs = OutputPaths(temp.Path(), "Trend_Bench");
    const CPlainWriter plain(LinesOf({vecOutputs.begin() + 1, vecOutputs.end()}),
                             LinesOf({vecOutputs.front()}), temp.Path());
    std::size_t nBytes = 0;
    for (const std::string& strPath : vecOutputs) {
        nBytes += static_cast<std::size_t>(FileSize(strPath));
    }
    SyncFiles(vecOutputs);

    double dExport = 0;
    double dPlain = 0;
    SCpuTimes cpuExport;
    SCpuTimes cpuPlain;
    std::int64_t nIteration = 0;
    for (auto _ : state) {
        double dThisExport = 0;
        for (int nPhase = 0; nPhase < 2; ++nPhase) {
            const bool bExport = (nPhase == 0) == (nIteration % 2 == 0);
            const SCpuTimes cpuStart = SCpuTimes::Now();
            const Clock::time_point tStart = Clock::now();
            const bool bOk =
                bExport ? ExportFolder(strFolder, temp.Path(), "Trend_Bench") : plain.Write();
            const double d = SecondsSince(tStart);
            const SCpuTimes cpuEnd = SCpuTimes::Now();
            SCpuTimes& cpu = bExport ? cpuExport : cpuPlain;
            cpu.dUser += cpuEnd.dUser - cpuStart.dUser;
            cpu.dSystem += cpuEnd.dSystem - cpuStart.dSystem;
            if (!bOk) {
                state.SkipWithError(bExport ? "export failed" : "plain writer failed");
                return;
            }
            (bExport ? dExport : dPlain) += d;
            dThisExport = bExport ? d : dThisExport;
            SyncFiles(bExport ? OutputPaths(temp.Path(), "Trend_Bench") : plain.Paths());
        }
        state.SetIterationTime(dThisExport);
        ++nIteration;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nBytes));
    if (dExport > 0) {
        state.counters["speed_vs_plain"] = dPlain / dExport;
        const double dPerIteration = 1000 / static_cast<double>(state.iterations());
        state.counters["plain_ms"] = dPlain * dPerIteration;
        // Where the time of each went: in user space and in the system.
        state.counters["export_user_ms"] = cpuExport.dUser * dPerIteration;
        state.counters["export_sys_ms"] = cpuExport.dSystem * dPerIteration;
        state.counters["plain_user_ms"] = cpuPlain.dUser * dPerIteration;
        state.counters["plain_sys_ms"] = cpuPlain.dSystem * dPerIteration;
    }
}
BENCHMARK(ExportBesidePlainWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// The path of this program, to start it again as the child that exports.
std::string OwnPath()
{
    char sz[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", sz, sizeof sz - 1);
    return n > 0 ? std::string(sz, static_cast<std::size_t>(n)) : std::string();
}

enum class EMemoryArchive
{
    FullRing,
    FullEventRings,
    EmptySessions,
};

bool WriteMemoryArchive(EMemoryArchive eArchive, const std::string& strFolder)
{
    switch (eArchive) {
    case EMemoryArchive::FullRing:
        return FullArchive().WriteTo(strFolder);
    case EMemoryArchive::FullEventRings:
        return FullEventRingsArchive().WriteTo(strFolder);
    case EMemoryArchive::EmptySessions:
        return WriteEmptySessionsArchive(strFolder);
    }
    return false;
}

void PeakMemory(benchmark::State& state, EMemoryArchive eArchive)
{
    CTempFolder temp;
    const std::string strFolder = temp / "Trend_Memory";
    if (!WriteMemoryArchive(eArchive, strFolder)) {
        state.SkipWithError("archive not written");
        return;
    }
    SProcessOptions options;
    options.nTimeoutMs = 600000;
    double dBefore = 0;
    double dPeak = 0;
    for (auto _ : state) {
        const SProcessResult result =
            RunProcess(OwnPath(), {kChildFlag, strFolder, temp.Path(), "Trend_Memory"}, options);
        long nBeforeKb = 0;
        long nPeakKb = 0;
        if (result.nExitStatus != 0 ||
            std::sscanf(result.strOutput.c_str(), "%ld %ld", &nBeforeKb, &nPeakKb) != 2) {
            state.SkipWithError(("the exporting child failed: " + result.strOutput).c_str());
            return;
        }
        dBefore = static_cast<double>(nBeforeKb) / 1024;
        dPeak = static_cast<double>(nPeakKb) / 1024;
    }
    state.counters["rss_before_MB"] = dBefore;
    state.counters["peak_rss_MB"] = dPeak;
}
BENCHMARK_CAPTURE(PeakMemory, full_ring, EMemoryArchive::FullRing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, full_event_rings, EMemoryArchive::FullEventRings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, empty_sessions_20M, EMemoryArchive::EmptySessions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The peak resident memory of this process since it started its program, in KB (VmHWM: unlike
// getrusage's maximum it does not carry the parent's peak over the exec).
long PeakResidentKb()
{
    std::FILE* p = std::fopen("/proc/self/status", "r");
    if (p == nullptr) {
        return 0;
    }
    long nKb = 0;
    char sz[256];
    while (std::fgets(sz, sizeof sz, p) != nullptr) {
        if (std::sscanf(sz, "VmHWM: %ld kB", &nKb) == 1) {
            break;
        }
    }
    std::fclose(p);
    return nKb;
}

// The child: exports the archive and prints its resident memory before and at its peak, in KB.
int ExportAndReportMemory(const std::string& strFolder, const std::string& strOutFolder,
                          const std::string& strName)
{
    const long nBeforeKb = PeakResidentKb();
    if (!ExportFolder(strFolder, strOutFolder, strName)) {
        std::printf("export failed\n");
        return 1;
    }
    std::printf("%ld %ld\n", nBeforeKb, PeakResidentKb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kChildFlag) == 0) {
        return ExportAndReportMemory(argv[2], argv[3], argv[4]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
