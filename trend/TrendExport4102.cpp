// The trend export of versions 4102 to 4105: one CSV row (and one ".out" row) per recorded
// sample with its local date and time, for 4104 and 4105 the session's trend mode and labels,
// one value per parameter and the events in force; a gap line after every session followed by
// a gap; the CSV continued in numbered files so that none holds more than 65535 lines.
#include <cstdio>
#include <memory>

#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "trend/LabelKey.h"
#include "trend/SampleRun.h"
#include "trend/TrendArchive4102.h"
#include "trend/TrendEvents4102.h"
#include "trend/TrendExport.h"
#include "trend/TrendFiles.h"
#include "trend/TrendOutputFiles.h"
#include "trend/TrendRowText.h"
#include "trend/TrendText.h"
#include "trend/WindowsTime.h"

namespace {

// Seconds between two samples.
constexpr int kSampleInterval = 2;

std::string ModelText(const std::string& strModel)
{
    if (strModel == "Tavik") {
        return "Talvex7-2012";
    }
    if (strModel == "Morlan") {
        return "Kiv97";
    }
    if (strModel == "Quillet") {
        return "Kiv67";
    }
    return "Norrim";
}

std::string ModeText(std::uint8_t byMode)
{
    switch (byMode) {
    case 0:
        return "Unknown,";
    case 1:
        return "Continuous,";
    case 2:
        return "Session Record,";
    case 3:
        return "Session Record and Continuous,";
    default:
        return "--,";
    }
}

// The two label texts of a session: de-scrambled with the key of the serial number when it is
// known, "--" when a text is empty or cannot be made.
void MakeLabelTexts(const STrendExportContext& ctx, const TrendSessionLabels* pLabels,
                    std::string& strVigilo, std::string& strSession)
{
    strVigilo = "--";
    strSession = "--";
    LabelKey key;
    if (pLabels == nullptr || !ctx.bSerialKnown || ctx.strSerial.empty() ||
        !MakeLabelKey(ctx.strSerial, key)) {
        return;
    }
    const LabelBytes vigilo = DescrambleLabel(key, pLabels->abyVigiloLabel.data());
    const LabelBytes session = DescrambleLabel(key, pLabels->abySessionLabel.data());
    if (vigilo[0] != 0) {
        strVigilo = CsvSafeText(LabelText(vigilo));
    }
    if (session[0] != 0) {
        strSession = CsvSafeText(LabelText(session));
    }
}

// A parameter whose sample file is open, as one column of the rows, with what is fixed for the
// whole export: how wide a sample is, which value means none, how the number is written. The
// samples are taken from the file's window in runs.
struct SColumn
{
    CRingReader* pFile = nullptr;
    std::size_t nWidth = 0;      // 0: a value type without samples, every cell "--"
    std::uint32_t dwInvalid = 0; // the invalid value at that width
    bool bSigned = false;        // the sample is a signed number of its width
    int nDecimals = 0;           // 0: "%u" / "%i"; 1 to 3: the number / 10^nDecimals, "%.*f"
    bool bTenths = false; // a value of type 11 named "OXCX": the tenths cut to a whole number
    CSampleRun run;
};

SColumn ColumnOf(TrendParam& param)
{
    SColumn col;
    col.pFile = &param.fileData;
    col.nWidth = SampleWidth(param.dwValueType);
    col.dwInvalid = param.dwInvalidValue & SampleMask(col.nWidth);
    switch (param.dwValueType) {
    case 3:
    case 5:
        col.bSigned = true;
        break;
    case 11:
    case 17:
        col.nDecimals = 1;
        break;
    case 12:
    case 18:
        col.nDecimals = 2;
        break;
    case 13:
    case 19:
        col.nDecimals = 3;
        break;
    case 14:
    case 15:
    case 16:
        col.bSigned = true;
        col.nDecimals = static_cast<int>(param.dwValueType) - 13;
        break;
    case 20:
    case 21:
    case 22:
        col.bSigned = true;
        col.nDecimals = static_cast<int>(param.dwValueType) - 19;
        break;
    default:
        // 2, 4 and 6, and the types without a width.
        break;
    }
    col.bTenths = param.dwValueType == 11 && param.szName == "OXCX";
    return col;
}

// The next sample of a column: from its run, or else read on from the file; null when it
// cannot be read.
const unsigned char* NextSample(SColumn& col)
{
    return col.run.Take(*col.pFile, col.nWidth, [&col] { return col.pFile->Next(col.nWidth); });
}

// Writes the cell of the next sample of a column: "--" when it cannot be read, when it equals
// the invalid value at its width, or when the value type has no width.
void WriteColumnCell(CTrendRowText::CCells& cells, SColumn& col)
{
    const unsigned char* p = col.nWidth != 0 ? NextSample(col) : nullptr;
    if (p == nullptr) {
        cells.NoValue();
        return;
    }
    std::uint32_t v = p[0];
    std::int64_t n = 0;
    if (col.nWidth == 4) {
        v |= std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        n = col.bSigned ? std::int64_t{static_cast<std::int32_t>(v)} : std::int64_t{v};
    } else if (col.nWidth == 2) {
        v |= std::uint32_t{p[1]} << 8;
        n = col.bSigned ? std::int64_t{static_cast<std::int16_t>(v)} : std::int64_t{v};
    } else {
        n = v;
    }
    if (v == col.dwInvalid) {
        cells.NoValue();
    } else if (col.bTenths) {
        cells.Integer(n / 10);
    } else if (col.nDecimals == 0) {
        cells.Integer(n);
    } else {
        cells.Scaled(n, col.nDecimals);
    }
}

class CExport4102
{
public:
    explicit CExport4102(STrendExportContext& ctx)
        : m_ctx(ctx), m_info(*ctx.pInfo), m_hdr(ctx.pInfo->m_stTrendInfo),
          m_bLabelled(m_hdr.wVersion == 4104 || m_hdr.wVersion == 4105),
          m_events([this](const std::string& strKey) { return m_info.EventName(strKey); })
    {}

    bool Run();

private:
    bool Fail(const std::string& strWhy)
    {
        DiagPrintf("ExportTrend4102: %s\n", strWhy.c_str());
        return false;
    }
    std::string CsvHeader() const;
    bool WriteRow(std::int64_t nRow);
    void OpenFiles();
    void MakeSessionTexts(std::size_t nSession);

    STrendExportContext& m_ctx;
    const CTrendArchiveInfo& m_info;
    const TrendInfo& m_hdr;
    const bool m_bLabelled;
    CTrendEvents4102 m_events;

    CTrendOutputFiles m_files;
    CRingReader m_fileSessions;
    std::vector<TrendSession> m_vecSessions;
    std::vector<TrendChannel> m_vecChannels;
    std::string m_strHeader;
    std::vector<SColumn> m_vecColumns;
    SRowTime m_time;
    // The mode and label cells of the session's rows (4104 and 4105), on the CSV and the ".out"
    // row.
    std::string m_strSessionCsv;
    std::string m_strSessionOut;
    CTrendRowText m_row;
};

std::string CExport4102::CsvHeader() const
{
    std::string str = "Date,Time (";
    // The zone name comes from the instrument: made CSV-safe as the parameter names are.
    str += CsvSafeText(m_ctx.pTime != nullptr ? m_ctx.pTime->m_strTimeZone : std::string("GMT"));
    str += "),";
    if (m_bLabelled) {
        str += "Trend Mode,Vigilo Label,Session Label,";
    }
    AppendParamNames(str, m_vecChannels);
    str += "Events\n";
    return str;
}

void CExport4102::OpenFiles()
{
    std::size_t nSampleFiles = 0;
    for (const TrendChannel& channel : m_vecChannels) {
        nSampleFiles += channel.vecParams.size();
    }
    const std::size_t nBuffer = CRingReader::BufferSizeFor(nSampleFiles);
    const std::int64_t nOldestRow = m_hdr.OldestRingRow();
    std::vector<std::string> vecNames;
    for (TrendChannel& channel : m_vecChannels) {
        for (TrendParam& param : channel.vecParams) {
            if (!param.fileData.Open(param.strPath, nBuffer)) {
                continue;
            }
            const std::size_t nWidth = SampleWidth(param.dwValueType);
            if (nWidth != 0) {
                param.fileData.SetExtent(static_cast<std::uint64_t>(kTrendRingRows) * nWidth);
                param.fileData.SetPosition(static_cast<std::uint64_t>(nOldestRow) * nWidth);
            }
            m_vecColumns.push_back(ColumnOf(param));
            vecNames.push_back(param.szName);
        }
        channel.fileEvents.Open(channel.strEventsPath);
        channel.fileEventsInfo.Open(channel.strEventsInfoPath);
        channel.filePayload.Open(channel.strPayloadPath);
    }
    m_row.SetCellNames(vecNames);
}

void CExport4102::MakeSessionTexts(std::size_t nSession)
{
    TrendSessionLabels labels;
    const bool bLabels = ReadSessionLabels(m_fileSessions, nSession, labels);
    const std::string strMode = ModeText(bLabels ? labels.byTrendMode : 0xFF);
    std::string strVigilo;
    std::string strSession;
    MakeLabelTexts(m_ctx, bLabels ? &labels : nullptr, strVigilo, strSession);
    m_strSessionCsv = strMode + strVigilo + "," + strSession + ",";
    m_strSessionOut = "Trend Mode=" + strMode + "Vigilo Label=" + strVigilo +
                      ",Session Label=" + strSession + ",";
}

bool CExport4102::WriteRow(std::int64_t nRow)
{
    // "%02d/%02d/%02d,%02d:%02d:%02d,": month, day, year, hour, minute, second.
    m_row.Start(m_time);
    if (m_bLabelled) {
        m_row.Append(m_strSessionCsv, m_strSessionOut);
    }
    CTrendRowText::CCells cells = m_row.BeginCells();
    for (SColumn& col : m_vecColumns) {
        WriteColumnCell(cells, col);
    }
    m_row.EndCells(cells);
    m_events.NextRow(m_vecChannels, nRow);
    m_row.Append(m_events.RowCsv(), m_events.RowOut());
    m_row.Finish();
    if (!m_files.WriteLine(m_row.CsvData(), m_row.CsvSize(), m_row.OutData(), m_row.OutSize())) {
        return Fail(m_files.Error());
    }
    return true;
}

bool CExport4102::Run()
{
    if (!m_files.CreateOut(m_ctx, ModelText(m_ctx.strModel)) || !m_files.CreateCsv()) {
        return Fail(m_files.Error());
    }

    NoteSessionRecords(m_ctx);

    if (!m_fileSessions.Open(JoinPath(m_ctx.strExtractFolder, kSessionsFile))) {
        return Fail("Sessions.dat does not open");
    }
    ReadSessions(m_fileSessions, m_hdr.wVersion, m_vecSessions);
    std::int64_t nSum = 0;
    std::int64_t nRows = 0;
    for (const TrendSession& session : m_vecSessions) {
        nSum += std::int64_t{session.dwOnCount} + session.dwOffCount;
        nRows += session.dwOnCount;
    }
    // The sessions must account for every sample of the archive, and their rows must fit in
    // the sample ring: more rows could only repeat samples.
    if (nSum != m_hdr.iTotalCnt || nRows > kTrendRingRows) {
        if (m_ctx.pWnd != nullptr) {
            m_ctx.pWnd->SendStatus("Trend Parsing failed.");
        }
        return Fail(Format("sessions count %lld samples and %lld rows, the header %u samples",
                           static_cast<long long>(nSum), static_cast<long long>(nRows),
                           static_cast<unsigned>(m_hdr.iTotalCnt)));
    }

    std::string strError;
    const bool bChannels =
        ReadChannels(m_ctx.strExtractFolder, m_hdr.byChannelCount, m_info.m_mapChannelType,
                     m_info.m_mapParam, m_vecChannels, strError);
    if (m_ctx.pTime != nullptr) {
        m_ctx.pTime->ToInstrumentTime(0, nullptr);
    }
    if (!bChannels) {
        return Fail(strError);
    }

    OpenFiles();
    m_strHeader = CsvHeader();
    if (!m_files.WriteHeader(m_strHeader)) {
        return Fail(m_files.Error());
    }

    const CTrendEvents4102::CRowMap rowMap(m_vecSessions);
    m_events.Prepare(m_vecChannels, rowMap, m_hdr.FirstSampleIndex(), m_hdr.dwSampleCounter);

    const std::int64_t nFirstTime = m_hdr.FirstSampleTime();
    m_time = RowTimeOf(m_ctx.pTime, nFirstTime);
    std::int64_t nTotal = 0;
    std::int64_t nRow = 0;
    bool bOk = true;
    for (std::size_t s = 0; bOk && s < m_vecSessions.size(); ++s) {
        const TrendSession& session = m_vecSessions[s];
        nTotal += std::int64_t{session.dwOnCount} + session.dwOffCount;
        if (m_bLabelled && session.dwOnCount != 0) {
            MakeSessionTexts(s);
        }
        for (std::uint32_t i = 0; bOk && i < session.dwOnCount; ++i) {
            bOk = WriteRow(nRow);
            StepRowTime(m_time, kSampleInterval, IsGregorianLeapYear);
            ++nRow;
        }
        if (bOk && session.dwOffCount != 0) {
            bOk = m_files.WriteGapLine() || Fail(m_files.Error());
            m_time = RowTimeOf(m_ctx.pTime, nFirstTime + 2 * nTotal);
        }
    }

    m_events.Clear(m_vecChannels);
    const bool bClosed = m_files.Close();
    if (bOk && !bClosed) {
        return Fail(m_files.Error());
    }
    return bOk;
}

} // namespace

bool ExportTrend4102(STrendExportContext& ctx)
{
    if (ctx.pInfo == nullptr) {
        return false;
    }
    CExport4102 exporter(ctx);
    return exporter.Run();
}
