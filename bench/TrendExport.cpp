// The trend export of a full archive (172,800 rows, 25 channels of one parameter each, events
// on every channel) beside a plain loop that writes the same lines to the same two files with
// the same flush after every row: the ratio of the two is the exporter's own cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "trend/TrendExport.h"

namespace {

constexpr std::uint32_t kRows = 172800;
constexpr std::uint32_t kChannels = 25;

class CFullArchive
{
public:
    CFullArchive()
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
        m_strFolder = m_temp / "Trend_Bench";
        if (!a.WriteTo(m_strFolder) || !m_info.ReadTrendInfo(m_strFolder)) {
            std::abort();
        }
        m_info.ReadInfotypeMap(m_strFolder);
        m_time.m_strTimeZone = "America/New_York";
    }

    bool Export()
    {
        STrendExportContext ctx;
        ctx.strTrendDir = m_temp.Path();
        ctx.strExtractFolder = m_strFolder;
        ctx.strArchiveName = "Trend_Bench";
        ctx.strModel = "Norrim";
        ctx.pInfo = &m_info;
        ctx.pTime = &m_time;
        return ExportTrend4102(ctx);
    }

    // The ".out" file, or every CSV file (the first and its continuations) end to end.
    std::string Output(const std::string& strExt) const
    {
        std::string strAll;
        for (int n = 0;; ++n) {
            const std::string strName =
                "Trend_Bench" + (n == 0 ? std::string() : "_" + std::to_string(n)) + strExt;
            std::vector<unsigned char> vec;
            if (!ReadFileBytes(m_temp / strName, vec)) {
                break;
            }
            strAll.append(vec.begin(), vec.end());
            if (strExt != ".csv") {
                break;
            }
        }
        return strAll;
    }
    const CTempFolder& Temp() const { return m_temp; }

private:
    CTempFolder m_temp;
    std::string m_strFolder;
    CTrendArchiveInfo m_info;
    CInstrumentTime m_time;
};

CFullArchive& Archive()
{
    static CFullArchive s_archive;
    return s_archive;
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

void BM_ExportTrend4102(benchmark::State& state)
{
    CFullArchive& archive = Archive();
    std::size_t nBytes = 0;
    for (auto _ : state) {
        if (!archive.Export()) {
            state.SkipWithError("export failed");
            return;
        }
        state.PauseTiming();
        nBytes = archive.Output(".csv").size() + archive.Output(".out").size();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nBytes));
}
BENCHMARK(BM_ExportTrend4102)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same lines into the same two files, one CSV and one ".out" line per row, each flushed.
void BM_PlainWriteSameBytes(benchmark::State& state)
{
    CFullArchive& archive = Archive();
    if (!archive.Export()) {
        state.SkipWithError("export failed");
        return;
    }
    const std::vector<std::string> vecCsv = SplitLines(archive.Output(".csv"));
    const std::vector<std::string> vecOut = SplitLines(archive.Output(".out"));
    std::size_t nBytes = 0;
    for (const std::string& str : vecCsv) {
        nBytes += str.size();
    }
    for (const std::string& str : vecOut) {
        nBytes += str.size();
    }
    const std::string strCsv = archive.Temp() / "Plain.csv";
    const std::string strOut = archive.Temp() / "Plain.out";
    for (auto _ : state) {
        std::FILE* pCsv = std::fopen(strCsv.c_str(), "wb");
        std::FILE* pOut = std::fopen(strOut.c_str(), "wb");
        if (pCsv == nullptr || pOut == nullptr) {
            state.SkipWithError("cannot create");
            return;
        }
        const std::size_t nLines = std::max(vecCsv.size(), vecOut.size());
        for (std::size_t i = 0; i < nLines; ++i) {
            if (i < vecCsv.size()) {
                std::fwrite(vecCsv[i].data(), 1, vecCsv[i].size(), pCsv);
                std::fflush(pCsv);
            }
            if (i < vecOut.size()) {
                std::fwrite(vecOut[i].data(), 1, vecOut[i].size(), pOut);
                std::fflush(pOut);
            }
        }
        std::fclose(pCsv);
        std::fclose(pOut);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nBytes));
}
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
