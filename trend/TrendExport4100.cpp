// The trend export of versions 4100 and 4101: one CSV row (and one ".out" row) per recorded
// sample with its UTC date and time, one value per parameter and the events in force; a gap
// line after every session followed by a gap; the CSV continued in numbered files. The two
// versions are one algorithm with a few differences (files, sample interval, event records,
// the ring of the 4101 data files).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "trend/ManualEventNames.h"
#include "trend/TrendArchive4100.h"
#include "trend/TrendEventList.h"
#include "trend/TrendExport.h"
#include "trend/TrendFiles.h"
#include "trend/TrendOutputFiles.h"
#include "trend/TrendText.h"
#include "trend/WindowsTime.h"

namespace {

// In an archive whose sample ring is full the oldest rows may already be overwritten while the
// archive is made: rows 0 to 300 are read but not written.
constexpr std::int64_t kFullRingSkippedRows = 301;
// The sample interval of version 4101.
constexpr int kSampleInterval4101 = 2;
// The buffer of an index file: it is read 4 bytes a row.
constexpr std::size_t kIndexBufferSize = 512;

// The scale factors of the fixed-point value types, single-precision constants as the
// instrument's tools use them; the products are taken in double precision.
constexpr float kFactor10 = 0.1f;
constexpr float kFactor100 = 0.01f;
constexpr float kFactor1000 = 0.001f;

// The event codes whose latest value is kept for their text; the duration first.
constexpr std::array<std::uint32_t, 5> kKeptCodes = {kEventCodeDuration, 0x8161B200, 0x8161AF00,
                                                     0x8161B000, 0x8161B100};

// Every fourth year, with no century rule, as the instrument steps its rows.
bool IsLeapYear41xx(std::int64_t nYear)
{
    return nYear % 4 == 0;
}

// Appends the value text of one sample of a parameter: "--" when it cannot be read, when all
// its bits are set, or when its value type has no rule (such a file is not advanced).
void AppendValueText41xx(std::string& str, TrendParam41xx& param, bool bRing)
{
    const std::size_t nWidth = SampleWidth41xx(param.dwValueType);
    unsigned char aby[4] = {};
    bool bRead = false;
    if (nWidth != 0 && param.fileData.IsOpen()) {
        if (bRing) {
            bRead = param.fileData.ReadNext(aby, nWidth);
        } else {
            // Read straight on: past the end of the file there are no more samples.
            const std::uint64_t nPos = param.fileData.Position();
            bRead = param.fileData.ReadAt(nPos, aby, nWidth);
            if (bRead) {
                param.fileData.SetPosition(nPos + nWidth);
            }
        }
    }
    if (!bRead) {
        str += "--";
        return;
    }
    const std::uint32_t v = SampleValue(aby, nWidth);
    if (v == SampleMask(nWidth)) {
        str += "--";
        return;
    }
    const double dUnsigned = static_cast<double>(v);
    const double dSigned = static_cast<double>(static_cast<std::int32_t>(v));
    switch (param.dwValueType) {
    case 2:
    case 4:
    case 6:
        AppendInteger(str, v);
        break;
    case 3:
        AppendInteger(str, static_cast<std::int32_t>(v));
        break;
    case 5:
        AppendInteger(str, static_cast<std::int16_t>(v));
        break;
    case 11:
        if (param.szName == "OXCX") {
            AppendInteger(str, DoubleToInt(dUnsigned * kFactor10));
        } else {
            AppendFixed(str, dUnsigned * kFactor10, 1);
        }
        break;
    case 12:
        AppendFixed(str, dUnsigned * kFactor100, 2);
        break;
    case 13:
        AppendFixed(str, dUnsigned * kFactor1000, 3);
        break;
    case 14:
        AppendFixed(str, dSigned * kFactor10, 1);
        break;
    case 15:
        AppendFixed(str, dSigned * kFactor100, 2);
        break;
    case 16:
        AppendFixed(str, dSigned * kFactor1000, 3);
        break;
    default:
        str += "--";
        break;
    }
}

class CExport41xx
{
public:
    CExport41xx(STrendExportContext& ctx, bool b4101)
        : m_ctx(ctx), m_info(*ctx.pInfo), m_hdr(ctx.pInfo->m_stTrendInfo), m_b4101(b4101),
          m_bFullRing(m_hdr.dwRingCount == kTrendRingRows),
          m_nInterval(b4101 ? kSampleInterval4101 : m_hdr.bySampleInterval),
          m_nRecordSize(b4101 ? kEventRecordSize4101 : kEventRecordSize4100),
          m_dwModulo(b4101 ? kEventIndexModulo4101 : kEventIndexModulo4100)
    {}

    bool Run();

private:
    bool Fail(const std::string& strWhy)
    {
        DiagPrintf("ExportTrend%s: %s\n", m_b4101 ? "4101" : "4100", strWhy.c_str());
        return false;
    }
    bool ReadSessions();
    bool OpenFiles();
    std::string CsvHeader() const;
    bool DoRow(std::int64_t nRow);
    void DoEvents(bool bWritten);
    bool ReadIndex(TrendChannel41xx& channel, std::uint32_t& v);
    void Apply(TrendChannel41xx& channel, const TrendEvent41xx& ev);
    std::string EventText(const TrendEvent41xx& ev) const;
    std::int32_t& Kept(std::uint32_t dwCode);

    STrendExportContext& m_ctx;
    const CTrendArchiveInfo& m_info;
    const TrendInfo& m_hdr;
    const bool m_b4101;
    const bool m_bFullRing;
    const int m_nInterval;
    const std::size_t m_nRecordSize;
    const std::uint32_t m_dwModulo;

    CTrendOutputFiles m_files;
    std::vector<TrendSession> m_vecSessions;
    std::vector<TrendChannel41xx> m_vecChannels;
    // The channels' event reading has started: from the beginning in a ring that is not
    // full; in a full one at the first row of the export, whichever session holds it.
    std::vector<bool> m_vecStarted;
    std::array<std::int32_t, kKeptCodes.size()> m_anKept{};
    SRowTime m_time;
    std::string m_strCsvRow;
    std::string m_strOutRow;
};

std::int32_t& CExport41xx::Kept(std::uint32_t dwCode)
{
    const auto it = std::find(kKeptCodes.begin(), kKeptCodes.end(), dwCode);
    return m_anKept[static_cast<std::size_t>(it - kKeptCodes.begin())];
}

bool CExport41xx::ReadSessions()
{
    CRingReader fileSessions;
    if (!fileSessions.Open(
            JoinPath(m_ctx.strExtractFolder, m_b4101 ? kSessionsFile : kTimeStampFile))) {
        return Fail(std::string(m_b4101 ? kSessionsFile : kTimeStampFile) + " does not open");
    }
    // The 8-byte records of the versions before 4104.
    ::ReadSessions(fileSessions, m_hdr.wVersion, m_vecSessions);
    std::int64_t nRows = 0;
    for (const TrendSession& session : m_vecSessions) {
        nRows += session.dwOnCount;
    }
    // The sample ring holds at most this many rows: more could only repeat samples.
    if (nRows > kTrendRingRows) {
        if (m_ctx.pWnd != nullptr) {
            m_ctx.pWnd->SendStatus("Trend Parsing failed.");
        }
        return Fail(Format("the sessions count %lld rows", static_cast<long long>(nRows)));
    }
    return true;
}

bool CExport41xx::OpenFiles()
{
    std::size_t nDataFiles = 0;
    for (const TrendChannel41xx& channel : m_vecChannels) {
        nDataFiles += channel.vecParams.size();
    }
    const std::size_t nBuffer = CRingReader::BufferSizeFor(nDataFiles);
    // 4101: the data and index files are rings of sample rows; a full ring starts at the row
    // of the oldest sample.
    const std::uint64_t nOldestRow =
        m_bFullRing ? static_cast<std::uint64_t>(m_hdr.OldestRingRow()) : 0;
    for (TrendChannel41xx& channel : m_vecChannels) {
        for (TrendParam41xx& param : channel.vecParams) {
            if (param.strPath.empty() || !param.fileData.Open(param.strPath, nBuffer)) {
                if (!m_b4101) {
                    return Fail("the data file of " + param.szName + " does not open");
                }
                continue;
            }
            if (m_b4101) {
                param.fileData.SetPosition(nOldestRow * SampleWidth41xx(param.dwValueType));
            }
        }
    }
    for (TrendChannel41xx& channel : m_vecChannels) {
        const bool bIndex = !channel.strIndexPath.empty() &&
                            channel.fileIndex.Open(channel.strIndexPath, kIndexBufferSize);
        const bool bEvents = channel.fileEvents.Open(channel.strEventsPath, m_nRecordSize);
        if (!m_b4101 && !(bIndex && bEvents)) {
            return Fail(Format("the time or event file of channel 0x%X does not open",
                               static_cast<unsigned>(channel.dwId)));
        }
        if (m_b4101 && bIndex) {
            channel.fileIndex.SetPosition(4 * static_cast<std::uint64_t>(m_hdr.OldestRingRow()));
        }
    }
    return true;
}

std::string CExport41xx::CsvHeader() const
{
    std::string str = "Date,Time (GMT),";
    AppendParamNames(str, m_vecChannels);
    str += "Events\n";
    return str;
}

bool CExport41xx::ReadIndex(TrendChannel41xx& channel, std::uint32_t& v)
{
    unsigned char aby[4];
    if (!channel.fileIndex.IsOpen()) {
        return false;
    }
    if (m_b4101) {
        if (!channel.fileIndex.ReadNext(aby, sizeof aby)) {
            return false;
        }
    } else {
        const std::uint64_t nPos = channel.fileIndex.Position();
        if (!channel.fileIndex.ReadAt(nPos, aby, sizeof aby)) {
            return false;
        }
        channel.fileIndex.SetPosition(nPos + sizeof aby);
    }
    v = SampleValue(aby, sizeof aby);
    return true;
}

void CExport41xx::Apply(TrendChannel41xx& channel, const TrendEvent41xx& ev)
{
    if (m_b4101 && ev.byKind >= 4) {
        return;
    }
    if (TakeUpEvent(channel.listActiveEvents, ev) != nullptr &&
        std::find(kKeptCodes.begin(), kKeptCodes.end(), ev.dwCode) != kKeptCodes.end()) {
        Kept(ev.dwCode) = ev.nValue;
    }
}

std::string CExport41xx::EventText(const TrendEvent41xx& ev) const
{
    const std::string strKey = Format("0x%X", static_cast<unsigned>(ev.dwCode));
    const std::string strName = m_info.EventName(strKey);
    const auto itKept = std::find(kKeptCodes.begin(), kKeptCodes.end(), ev.dwCode);
    if (itKept == kKeptCodes.begin()) {
        return Format("%s: %d seconds", strName.c_str(), m_anKept[0]);
    }
    if (itKept != kKeptCodes.end()) {
        const std::int32_t nKept = m_anKept[static_cast<std::size_t>(itKept - kKeptCodes.begin())];
        std::string str = strName + ": ";
        AppendFixed(str, static_cast<double>(nKept) * kFactor10, 2);
        return str;
    }
    // A manual-event number past the table falls through to the default text.
    if (m_b4101 && ev.dwCode == kEventCodeManual &&
        ManualEventName(static_cast<std::uint32_t>(ev.nValue)) != nullptr) {
        return ManualEventName(static_cast<std::uint32_t>(ev.nValue));
    }
    return (strName.empty() ? strKey : strName) + EventFlagsText(ev.byFlags);
}

void CExport41xx::DoEvents(bool bWritten)
{
    for (std::size_t c = 0; c < m_vecChannels.size(); ++c) {
        TrendChannel41xx& channel = m_vecChannels[c];
        std::uint32_t v = 0;
        const bool bIndex = ReadIndex(channel, v);
        // An index with all bits set has no value: it counts as 0.
        if (v == 0xFFFFFFFFu) {
            v = 0;
        }
        if (!m_vecStarted[c]) {
            // A full ring: the first row only sets where the channel's events start. The rows
            // after it are processed whether written or not, so that an event begun in a row
            // left out is still shown while it is in force.
            if (bIndex) {
                channel.fileEvents.Seek(v);
                channel.dwLastEventIndex = v;
                m_vecStarted[c] = true;
            }
            continue;
        }
        // An index that cannot be read adds no event.
        if (bIndex) {
            const std::uint32_t d = (v - channel.dwLastEventIndex + m_dwModulo) % m_dwModulo;
            channel.fileEvents.ReadRecords(
                d, [this, &channel](const TrendEvent41xx& ev) { Apply(channel, ev); });
            channel.dwLastEventIndex = v;
        }
        AppendEventsInForce(
            channel.listActiveEvents, [this](const TrendEvent41xx& ev) { return EventText(ev); },
            bWritten ? &m_strCsvRow : nullptr, &m_strOutRow);
    }
}

bool CExport41xx::DoRow(std::int64_t nRow)
{
    const bool bWritten = !m_bFullRing || nRow >= kFullRingSkippedRows;
    m_strCsvRow.clear();
    m_strOutRow.clear();
    if (bWritten) {
        AppendRowDateTime(m_strCsvRow, m_time);
        m_strOutRow = m_strCsvRow;
    }
    for (TrendChannel41xx& channel : m_vecChannels) {
        for (TrendParam41xx& param : channel.vecParams) {
            if (!param.fileData.IsOpen()) {
                continue;
            }
            const std::size_t nStart = m_strCsvRow.size();
            AppendValueText41xx(m_strCsvRow, param, m_b4101);
            if (!bWritten) {
                m_strCsvRow.clear();
                continue;
            }
            AppendParamCell(m_strCsvRow, m_strOutRow, param.szName, nStart);
        }
    }
    DoEvents(bWritten);
    if (!bWritten) {
        return true;
    }
    m_strCsvRow += "\n";
    m_strOutRow += "\n";
    if (!m_files.WriteLine(m_strCsvRow, m_strOutRow)) {
        return Fail(m_files.Error());
    }
    return true;
}

bool CExport41xx::Run()
{
    if (!m_files.CreateOut(m_ctx, m_ctx.strModel == "Tavik" ? "Talvex7-2012" : "Norrim") ||
        !m_files.CreateCsv()) {
        return Fail(m_files.Error());
    }
    if (m_b4101) {
        NoteSessionRecords(m_ctx);
    }
    if (!ReadSessions()) {
        return false;
    }
    std::string strError;
    const bool bChannels = m_b4101 ? ReadChannels4101(m_ctx.strExtractFolder, m_hdr.byChannelCount,
                                                      m_info.m_mapParam, m_vecChannels, strError)
                                   : ReadInfoChannels(m_ctx.strExtractFolder, m_hdr.byChannelCount,
                                                      m_info.m_mapParam, m_vecChannels, strError);
    if (!bChannels) {
        return Fail(strError);
    }
    if (!OpenFiles()) {
        return false;
    }
    if (!m_files.WriteHeader(CsvHeader())) {
        return Fail(m_files.Error());
    }

    m_vecStarted.assign(m_vecChannels.size(), !m_bFullRing);
    const std::int64_t nFirstTime = m_b4101 ? m_hdr.FirstSampleTime() : m_hdr.FirstSampleTime4100();
    m_time = RowTimeOf(nullptr, nFirstTime);
    std::int64_t nTotal = 0;
    std::int64_t nRow = 0;
    bool bOk = true;
    for (std::size_t s = 0; bOk && s < m_vecSessions.size(); ++s) {
        const TrendSession& session = m_vecSessions[s];
        nTotal += std::int64_t{session.dwOnCount} + session.dwOffCount;
        for (std::uint32_t r = 0; bOk && r < session.dwOnCount; ++r) {
            bOk = DoRow(nRow);
            StepRowTime(m_time, m_nInterval, IsLeapYear41xx);
            ++nRow;
        }
        if (bOk && session.dwOffCount != 0) {
            if ((!m_bFullRing || nRow >= kFullRingSkippedRows) && !m_files.WriteGapLine()) {
                bOk = Fail(m_files.Error());
            }
            m_time = RowTimeOf(nullptr, nFirstTime + std::int64_t{m_nInterval} * nTotal);
        }
    }
    for (TrendChannel41xx& channel : m_vecChannels) {
        channel.listActiveEvents.clear();
        channel.dwLastEventIndex = 0;
    }
    const bool bClosed = m_files.Close();
    if (bOk && !bClosed) {
        return Fail(m_files.Error());
    }
    return bOk;
}

bool Export41xx(STrendExportContext& ctx, bool b4101)
{
    if (ctx.pInfo == nullptr) {
        return false;
    }
    CExport41xx exporter(ctx, b4101);
    return exporter.Run();
}

} // namespace

bool ExportTrend4100(STrendExportContext& ctx)
{
    return Export41xx(ctx, false);
}

bool ExportTrend4101(STrendExportContext& ctx)
{
    return Export41xx(ctx, true);
}
