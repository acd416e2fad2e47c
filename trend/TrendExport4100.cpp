// The trend export of versions 4100 and 4101: one CSV row (and one ".out" row) per recorded
// sample with its UTC date and time, one value per parameter and the events in force; a gap
// line after every session followed by a gap; the CSV continued in numbered files. The two
// versions are one algorithm with a few differences (files, sample interval, event records,
// the ring of the 4101 data files).
#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "trend/ManualEventNames.h"
#include "trend/SampleRun.h"
#include "trend/TrendArchive4100.h"
#include "trend/TrendEventList.h"
#include "trend/TrendExport.h"
#include "trend/TrendFiles.h"
#include "trend/TrendOutputFiles.h"
#include "trend/TrendRowText.h"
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

bool IsKeptCode(std::uint32_t dwCode)
{
    return std::find(kKeptCodes.begin(), kKeptCodes.end(), dwCode) != kKeptCodes.end();
}

// Every fourth year, with no century rule, as the instrument steps its rows.
bool IsLeapYear41xx(std::int64_t nYear)
{
    return nYear % 4 == 0;
}

// The samples below this magnitude give the same text through the scaled whole number as
// through the single-precision factor: the factors miss a tenth, hundredth or thousandth by less
// than 1.5e-9, 2.3e-10 and 4.8e-11, so the product lies less than 0.006, 0.0009 and 0.0002 from
// the exact quotient, well inside half the last decimal written.
constexpr std::uint32_t kExactScaledLimit = 4000000;

// A parameter whose data file is open, as one column of the rows, with what is fixed for the
// whole export. The samples are taken from the file's window in runs.
struct SColumn41xx
{
    CRingReader* pFile = nullptr;
    std::size_t nWidth = 0; // 0: a value type without a rule; its file is not advanced
    bool bRing = false;     // 4101: the file is a ring; 4100: past its end there are no samples
    std::uint32_t dwType = 0;
    bool bOxcx = false;
    CSampleRun run;
    unsigned char abySample[4] = {}; // a sample read straight from the file
};

// The next sample of a column: from its run, or else read on from the file; null when it
// cannot be read.
const unsigned char* NextSample41xx(SColumn41xx& col)
{
    return col.run.Take(*col.pFile, col.nWidth, [&col]() -> const unsigned char* {
        if (col.bRing) {
            return col.pFile->Next(col.nWidth);
        }
        // Read straight on: past the end of the file there are no more samples.
        const std::uint64_t nPos = col.pFile->Position();
        if (!col.pFile->ReadAt(nPos, col.abySample, col.nWidth)) {
            return nullptr;
        }
        col.pFile->SetPosition(nPos + col.nWidth);
        return col.abySample;
    });
}

// A fixed-point value: the product with the single-precision factor, "%.*f".
void WriteFixedCell(CTrendRowText::CCells& cells, double dValue, float fFactor, int nDecimals,
                    std::int64_t nExact)
{
    if (nExact > -static_cast<std::int64_t>(kExactScaledLimit) && nExact < kExactScaledLimit) {
        cells.Scaled(nExact, nDecimals);
        return;
    }
    std::string str;
    AppendFixed(str, dValue * fFactor, nDecimals);
    cells.Text(str);
}

// Writes the cell of one sample of a column: "--" when it cannot be read, when all its bits
// are set, or when its value type has no rule. For a row that is not written (pCells null) the
// sample is only read.
void WriteColumnCell41xx(CTrendRowText::CCells* pCells, SColumn41xx& col)
{
    const unsigned char* p = col.nWidth != 0 ? NextSample41xx(col) : nullptr;
    if (pCells == nullptr) {
        return;
    }
    CTrendRowText::CCells& cells = *pCells;
    if (p == nullptr) {
        cells.NoValue();
        return;
    }
    const std::uint32_t v = SampleValue(p, col.nWidth);
    if (v == SampleMask(col.nWidth)) {
        cells.NoValue();
        return;
    }
    const std::int32_t n32 = static_cast<std::int32_t>(v);
    const double dUnsigned = static_cast<double>(v);
    const double dSigned = static_cast<double>(n32);
    switch (col.dwType) {
    case 2:
    case 4:
    case 6:
        cells.Integer(v);
        break;
    case 3:
        cells.Integer(n32);
        break;
    case 5:
        cells.Integer(static_cast<std::int16_t>(v));
        break;
    case 11:
        if (!col.bOxcx) {
            WriteFixedCell(cells, dUnsigned, kFactor10, 1, v);
        } else if (v < kExactScaledLimit) {
            cells.Integer(v / 10);
        } else {
            cells.Integer(DoubleToInt(dUnsigned * kFactor10));
        }
        break;
    case 12:
        WriteFixedCell(cells, dUnsigned, kFactor100, 2, v);
        break;
    case 13:
        WriteFixedCell(cells, dUnsigned, kFactor1000, 3, v);
        break;
    case 14:
        WriteFixedCell(cells, dSigned, kFactor10, 1, n32);
        break;
    case 15:
        WriteFixedCell(cells, dSigned, kFactor100, 2, n32);
        break;
    case 16:
        WriteFixedCell(cells, dSigned, kFactor1000, 3, n32);
        break;
    default:
        cells.NoValue();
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
    bool ReadChannelRecords(std::string& strError);
    std::vector<TrendChannel4100>& Channels()
    {
        return m_b4101 ? m_aTrendChannel4101 : m_aTrendChannel4100;
    }
    std::vector<TrendParam4100*> ParamRecords();
    bool OpenFiles();
    std::string CsvHeader();
    bool DoRow(std::int64_t nRow);
    void DoEvents(bool bWritten);
    bool ReadIndex(TrendChannel4100& channel, std::uint32_t& v);
    void Apply(std::size_t nChannel, const TrendEvent4100& ev);
    std::string EventText(const TrendEvent4100& ev) const;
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
    // The archive's records as the reader of its version fills them: a 4100 archive's channels
    // and, in channel order, its parameters; a 4101 archive's channels, each with its own
    // parameters. m_byParamTotal is the number of parameter records filled (not bounded to a
    // byte here: the lists grow with the archive).
    std::vector<TrendChannel4100> m_aTrendChannel4100;
    std::vector<TrendParam4100> m_aTrendParam4100;
    std::vector<TrendChannel4101> m_aTrendChannel4101;
    std::size_t m_byParamTotal = 0;
    // The channels' event reading has started: from the beginning in a ring that is not
    // full; in a full one at the first row of the export, whichever session holds it.
    std::vector<bool> m_vecStarted;
    std::array<std::int32_t, kKeptCodes.size()> m_anKept{};
    // Counts the changes of m_anKept, so that a channel's texts that show a kept value are
    // made again after one.
    std::uint64_t m_nKeptChanges = 0;
    // The events column of each channel as it was last made: shown again as long as nothing
    // it depends on changed.
    struct SChannelEvents
    {
        std::string strCsv;
        std::string strOut;
        bool bStale = true;             // an event was taken up or left the list since
        bool bShowsKept = false;        // the texts show a kept value
        std::uint64_t nKeptChanges = 0; // m_nKeptChanges when they were made
    };
    std::vector<SChannelEvents> m_vecEvents;
    std::vector<SColumn41xx> m_vecColumns;
    SRowTime m_time;
    CTrendRowText m_row;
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

bool CExport41xx::ReadChannelRecords(std::string& strError)
{
    m_byParamTotal = 0;
    if (!m_b4101) {
        if (!ReadInfoChannels(m_ctx.strExtractFolder, m_hdr.byChannelCount, m_info.m_mapParam,
                              m_aTrendChannel4100, m_aTrendParam4100, strError)) {
            return false;
        }
        m_byParamTotal = m_aTrendParam4100.size();
        return true;
    }
    if (!ReadChannels4101(m_ctx.strExtractFolder, m_hdr.byChannelCount, m_info.m_mapParam,
                          m_aTrendChannel4101, strError)) {
        return false;
    }
    for (const TrendChannel4101& channel : m_aTrendChannel4101) {
        m_byParamTotal += channel.vecParams.size();
    }
    return true;
}

// The parameter records in column order: the 4100 list, or each 4101 channel's own in channel
// order.
std::vector<TrendParam4100*> CExport41xx::ParamRecords()
{
    std::vector<TrendParam4100*> vecRecords;
    vecRecords.reserve(m_byParamTotal);
    if (!m_b4101) {
        for (TrendParam4100& param : m_aTrendParam4100) {
            vecRecords.push_back(&param);
        }
        return vecRecords;
    }
    for (TrendChannel4101& channel : m_aTrendChannel4101) {
        for (TrendParam4101& param : channel.vecParams) {
            vecRecords.push_back(&param);
        }
    }
    return vecRecords;
}

bool CExport41xx::OpenFiles()
{
    const std::size_t nBuffer = CRingReader::BufferSizeFor(m_byParamTotal);
    // 4101: the data and index files are rings of sample rows; a full ring starts at the row
    // of the oldest sample.
    const std::uint64_t nOldestRow =
        m_bFullRing ? static_cast<std::uint64_t>(m_hdr.OldestRingRow()) : 0;
    std::vector<std::string> vecNames;
    for (TrendParam4100* pParam : ParamRecords()) {
        TrendParam4100& param = *pParam;
        if (param.strPath.empty() || !param.fileData.Open(param.strPath, nBuffer)) {
            if (!m_b4101) {
                return Fail("the data file of " + param.szName + " does not open");
            }
            continue;
        }
        if (m_b4101) {
            param.fileData.SetPosition(nOldestRow * SampleWidth41xx(param.dwValueType));
        }
        SColumn41xx col;
        col.pFile = &param.fileData;
        col.nWidth = SampleWidth41xx(param.dwValueType);
        col.bRing = m_b4101;
        col.dwType = param.dwValueType;
        col.bOxcx = param.szName == "OXCX";
        m_vecColumns.push_back(col);
        vecNames.push_back(param.szName);
    }
    m_row.SetCellNames(vecNames);
    m_vecEvents.assign(Channels().size(), SChannelEvents());
    for (TrendChannel4100& channel : Channels()) {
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

std::string CExport41xx::CsvHeader()
{
    std::string str = "Date,Time (GMT),";
    for (const TrendParam4100* pParam : ParamRecords()) {
        if (pParam->fileData.IsOpen()) {
            str += CsvSafeText(pParam->szName);
            str += ",";
        }
    }
    str += "Events\n";
    return str;
}

bool CExport41xx::ReadIndex(TrendChannel4100& channel, std::uint32_t& v)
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

void CExport41xx::Apply(std::size_t nChannel, const TrendEvent4100& ev)
{
    if (m_b4101 && ev.byKind >= 4) {
        return;
    }
    m_vecEvents[nChannel].bStale = true;
    if (TakeUpEvent(Channels()[nChannel].listActiveEvents, ev) != nullptr &&
        IsKeptCode(ev.dwCode) && Kept(ev.dwCode) != ev.nValue) {
        Kept(ev.dwCode) = ev.nValue;
        ++m_nKeptChanges;
    }
}

std::string CExport41xx::EventText(const TrendEvent4100& ev) const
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
    std::vector<TrendChannel4100>& vecChannels = Channels();
    for (std::size_t c = 0; c < vecChannels.size(); ++c) {
        TrendChannel4100& channel = vecChannels[c];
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
            channel.fileEvents.ReadRecords(d,
                                           [this, c](const TrendEvent4100& ev) { Apply(c, ev); });
            channel.dwLastEventIndex = v;
        }
        // The texts are made again only when the list changed or a kept value they show did.
        SChannelEvents& texts = m_vecEvents[c];
        std::list<TrendEvent4100>& list = channel.listActiveEvents;
        if (texts.bStale || (texts.bShowsKept && texts.nKeptChanges != m_nKeptChanges)) {
            texts.strCsv.clear();
            texts.strOut.clear();
            texts.bShowsKept = std::any_of(list.begin(), list.end(), [](const TrendEvent4100& ev) {
                return IsKeptCode(ev.dwCode);
            });
            texts.nKeptChanges = m_nKeptChanges;
            // A momentary event or the duration left the list: the next row shows less.
            texts.bStale = AppendEventsInForce(
                list, [this](const TrendEvent4100& ev) { return EventText(ev); }, texts.strCsv,
                texts.strOut);
        }
        if (bWritten) {
            m_row.Append(texts.strCsv, texts.strOut);
        }
    }
}

bool CExport41xx::DoRow(std::int64_t nRow)
{
    const bool bWritten = !m_bFullRing || nRow >= kFullRingSkippedRows;
    if (!bWritten) {
        // The samples of a row left out are read all the same.
        for (SColumn41xx& col : m_vecColumns) {
            WriteColumnCell41xx(nullptr, col);
        }
        DoEvents(false);
        return true;
    }
    m_row.Start(m_time);
    CTrendRowText::CCells cells = m_row.BeginCells();
    for (SColumn41xx& col : m_vecColumns) {
        WriteColumnCell41xx(&cells, col);
    }
    m_row.EndCells(cells);
    DoEvents(true);
    m_row.Finish();
    if (!m_files.WriteLine(m_row.CsvData(), m_row.CsvSize(), m_row.OutData(), m_row.OutSize())) {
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
    if (!ReadChannelRecords(strError)) {
        return Fail(strError);
    }
    if (!OpenFiles()) {
        return false;
    }
    if (!m_files.WriteHeader(CsvHeader())) {
        return Fail(m_files.Error());
    }

    m_vecStarted.assign(Channels().size(), !m_bFullRing);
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
    for (TrendChannel4100& channel : Channels()) {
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
