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
#include "trend/TrendArchive4102.h"
#include "trend/TrendEvents4102.h"
#include "trend/TrendExport.h"
#include "trend/TrendFiles.h"
#include "trend/TrendOutputFiles.h"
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

// Appends the text of the next sample of a parameter: "--" when it cannot be read, when it
// equals the invalid value at its width, or when the value type has no width.
void AppendValueText(std::string& str, TrendParam& param)
{
    const std::size_t nWidth = SampleWidth(param.dwValueType);
    unsigned char aby[4] = {};
    if (nWidth == 0 || !param.fileData.IsOpen() || !param.fileData.ReadNext(aby, nWidth)) {
        str += "--";
        return;
    }
    const std::uint32_t v = SampleValue(aby, nWidth);
    if (v == (param.dwInvalidValue & SampleMask(nWidth))) {
        str += "--";
        return;
    }
    const std::int32_t n32 = static_cast<std::int32_t>(v);
    const std::int16_t n16 = static_cast<std::int16_t>(v);
    switch (param.dwValueType) {
    case 2:
    case 4:
    case 6:
        AppendInteger(str, v);
        break;
    case 3:
        AppendInteger(str, n32);
        break;
    case 5:
        AppendInteger(str, n16);
        break;
    case 11:
        if (param.szName == "OXCX") {
            AppendInteger(str, v / 10);
        } else {
            AppendFixed(str, v / 10.0, 1);
        }
        break;
    case 12:
    case 18:
        AppendFixed(str, v / 100.0, 2);
        break;
    case 13:
    case 19:
        AppendFixed(str, v / 1000.0, 3);
        break;
    case 17:
        AppendFixed(str, v / 10.0, 1);
        break;
    case 14:
        AppendFixed(str, n32 / 10.0, 1);
        break;
    case 15:
        AppendFixed(str, n32 / 100.0, 2);
        break;
    case 16:
        AppendFixed(str, n32 / 1000.0, 3);
        break;
    case 20:
        AppendFixed(str, n16 / 10.0, 1);
        break;
    case 21:
        AppendFixed(str, n16 / 100.0, 2);
        break;
    case 22:
        AppendFixed(str, n16 / 1000.0, 3);
        break;
    default:
        str += "--";
        break;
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
    SRowTime m_time;
    std::string m_strMode;
    std::string m_strVigilo;
    std::string m_strSession;
    std::string m_strCsvRow;
    std::string m_strOutRow;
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
        }
        channel.fileEvents.Open(channel.strEventsPath);
        channel.fileEventsInfo.Open(channel.strEventsInfoPath);
        channel.filePayload.Open(channel.strPayloadPath);
    }
}

bool CExport4102::WriteRow(std::int64_t nRow)
{
    std::string& strCsv = m_strCsvRow;
    std::string& strOut = m_strOutRow;
    // "%02d/%02d/%02d,%02d:%02d:%02d,": month, day, year, hour, minute, second.
    strCsv.clear();
    AppendRowDateTime(strCsv, m_time);
    strOut = strCsv;
    if (m_bLabelled) {
        strCsv += m_strMode;
        strCsv += m_strVigilo;
        strCsv += ",";
        strCsv += m_strSession;
        strCsv += ",";
        strOut += "Trend Mode=";
        strOut += m_strMode;
        strOut += "Vigilo Label=";
        strOut += m_strVigilo;
        strOut += ",Session Label=";
        strOut += m_strSession;
        strOut += ",";
    }
    for (TrendChannel& channel : m_vecChannels) {
        for (TrendParam& param : channel.vecParams) {
            if (!param.fileData.IsOpen()) {
                continue;
            }
            const std::size_t nStart = strCsv.size();
            AppendValueText(strCsv, param);
            AppendParamCell(strCsv, strOut, param.szName, nStart);
        }
    }
    m_events.AppendRow(m_vecChannels, nRow, strCsv, strOut);
    strCsv += "\n";
    strOut += "\n";
    if (!m_files.WriteLine(strCsv, strOut)) {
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
            TrendSessionLabels labels;
            const bool bLabels = ReadSessionLabels(m_fileSessions, s, labels);
            m_strMode = ModeText(bLabels ? labels.byTrendMode : 0xFF);
            MakeLabelTexts(m_ctx, bLabels ? &labels : nullptr, m_strVigilo, m_strSession);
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
