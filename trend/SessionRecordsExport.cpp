// The record walk of "SessionRecords.dat" and the parts the three session CSV files share: the
// files themselves, record numbers, record times and label texts.
#include "trend/SessionRecordsExport.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/RingReader.h"
#include "trend/TrendText.h"
#include "trend/WindowsTime.h"

namespace {

// Indexed by EKind, so the order must follow the enumerators. The words become the start of the
// file names, spelled as they are here.
const char* const kWords[] = {"CCHDSesions", "VitalSignsCheckSessions", "HEMXSesions"};

std::uint32_t SlotU32(const SessionSlot& slot, std::size_t nOffset)
{
    std::uint32_t v = 0;
    CLeReader(slot.data(), slot.size()).U32At(nOffset, v);
    return v;
}

// The label text from nStart up to the first zero byte (or line feed when bStopAtLineFeed),
// never past the label's end; nEnd receives where it stopped.
std::string LabelPart(const LabelBytes& label, std::size_t nStart, bool bStopAtLineFeed,
                      std::size_t& nEnd)
{
    nEnd = nStart;
    while (nEnd < label.size() && label[nEnd] != 0 && !(bStopAtLineFeed && label[nEnd] == '\n')) {
        ++nEnd;
    }
    const std::size_t nFrom = std::min(nStart, label.size());
    return std::string(reinterpret_cast<const char*>(label.data()) + nFrom, nEnd - nFrom);
}

// Appends one column with its comma; an empty text still fills its column, so the ones after it do
// not shift.
void AppendText(std::string& str, const std::string& strText)
{
    str += strText.empty() ? std::string("--") : CsvSafeText(strText);
    str += ',';
}

} // namespace

CSessionRecordsExport::CSessionRecordsExport(STrendExportContext& ctx) : m_ctx(ctx)
{
    if (ctx.pInfo != nullptr) {
        const TrendInfo& info = ctx.pInfo->m_stTrendInfo;
        m_wVersion = info.wVersion;
        // Record times count from this base, two seconds before the end time for each count of the
        // sample counter: an end of 1000000 with a counter of 3000 gives 994000. The 64-bit casts
        // let the base go negative instead of wrapping.
        m_nTimeBase = static_cast<std::int64_t>(info.dwEndTime) -
                      2 * static_cast<std::int64_t>(info.dwSampleCounter);
    }
    m_bScrambled = m_wVersion == 4104 || m_wVersion == 4105;
}

void CSessionRecordsExport::AppendDateTime(std::string& str, const std::tm& tm)
{
    // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 print as month
    // 1 of 2024.
    AppendDateTimeText(str, tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                       tm.tm_sec, ' ');
}

std::int64_t CSessionRecordsExport::RecordTime(const SessionSlot& slot) const
{
    return static_cast<std::int64_t>(SlotU32(slot, kSlotTimeOffset)) + m_nTimeBase;
}

std::tm CSessionRecordsExport::UtcTime(std::int64_t t)
{
    // When the conversion fails, the zeroed fields are returned.
    std::tm tm{};
    SSystemTime st;
    if (UnixTimeToSystemTime(t, st)) {
        SystemTimeToTm(st, &tm);
    }
    return tm;
}

std::tm CSessionRecordsExport::LocalTime(std::int64_t t) const
{
    // Starts from UTC because ToInstrumentTime leaves its output untouched on failure; the same
    // fields serve when there is no converter.
    std::tm tm = UtcTime(t);
    if (m_ctx.pTime != nullptr) {
        m_ctx.pTime->ToInstrumentTime(t, &tm);
    }
    return tm;
}

// Returns false when a scrambled label cannot be read, for want of a serial number or of a key.
// The caller then has to write placeholders.
bool CSessionRecordsExport::LabelOf(const SessionSlot& slot, bool bDescramble, LabelBytes& label)
{
    const unsigned char* pStored = slot.data() + kSlotLabelOffset;
    if (!bDescramble) {
        std::copy(pStored, pStored + kLabelSize, label.begin());
        return true;
    }
    if (!m_ctx.bSerialKnown) {
        return false;
    }
    // One key per export, made from the serial number on the first label that needs it.
    if (!m_bKeyTried) {
        // Set before the attempt, so a digest failure is reported once and not for each label.
        m_bKeyTried = true;
        m_bKeyMade = MakeLabelKey(m_ctx.strSerial, m_key);
    }
    if (!m_bKeyMade) {
        return false;
    }
    label = DescrambleLabel(m_key, pStored);
    return true;
}

// Appends exactly two columns on each path, so the columns of the row stay aligned whatever the
// label holds.
void CSessionRecordsExport::AppendTwoTexts(std::string& str, const SessionSlot& slot,
                                           bool bDescramble)
{
    LabelBytes label{};
    if (!LabelOf(slot, bDescramble, label)) {
        str += "--,--,";
        return;
    }
    // The first text ends at a zero byte or a line feed, the second at the next zero byte.
    std::size_t nEnd = 0;
    const std::string strFirst = LabelPart(label, 0, true, nEnd);
    std::string strSecond;
    // For "12", a line feed and "34", nEnd is 2 and the second text starts at 3. A de-scrambled
    // label holds only zeros behind its first zero byte, so there a second text can follow only a
    // line feed. A first text that reaches the last byte leaves no room for a second.
    if (nEnd + 1 < label.size()) {
        std::size_t nSecondEnd = 0;
        strSecond = LabelPart(label, nEnd + 1, false, nSecondEnd);
    }
    AppendText(str, strFirst);
    AppendText(str, strSecond);
}

std::string CSessionRecordsExport::OutputPath(const char* pszWord) const
{
    const std::string strPath =
        JoinPath(m_ctx.strTrendDir, std::string(pszWord) + "_" + m_ctx.strArchiveSuffix + ".csv");
    // pRunOutputs holds the paths already written in this run; without it no clash is looked for,
    // and Create empties a file of that name.
    if (m_ctx.pRunOutputs == nullptr || m_ctx.pRunOutputs->count(strPath) == 0) {
        return strPath;
    }
    // An earlier archive of this run wrote that file: this archive's file takes its full name.
    const std::string strBase =
        JoinPath(m_ctx.strTrendDir, std::string(pszWord) + "_" + m_ctx.strArchiveName);
    std::string strFull = strBase + ".csv";
    // If the full name is taken too, a number is added, starting with "_2", until the path is
    // unused.
    for (int n = 2; m_ctx.pRunOutputs->count(strFull) != 0; ++n) {
        strFull = strBase + Format("_%d.csv", n);
    }
    return strFull;
}

// Creates the file of a kind when its first record turns up, so a kind without records leaves no
// file.
bool CSessionRecordsExport::OpenKind(EKind eKind)
{
    SKindFile& kind = m_aFiles[eKind];
    if (kind.bTried) {
        return kind.bOpen;
    }
    // Set before Create, so a failure is reported once and later records of this kind are skipped.
    kind.bTried = true;
    const std::string strPath = OutputPath(kWords[eKind]);
    if (!kind.file.Create(strPath)) {
        DiagPrintf("ExportSessionRecords: %s cannot be created\n", strPath.c_str());
        m_bFailed = true;
        return false;
    }
    // Has to come before WriteKind, which ignores a kind that is not open.
    kind.bOpen = true;
    if (m_ctx.pRunOutputs != nullptr) {
        m_ctx.pRunOutputs->insert(strPath);
    }
    WriteKind(eKind, HeaderLine(eKind));
    return true;
}

std::string CSessionRecordsExport::HeaderLine(EKind eKind) const
{
    const std::string strZone = m_ctx.pTime != nullptr ? m_ctx.pTime->m_strTimeZone : "GMT";
    switch (eKind) {
    case KIND_CCHD:
        return "Count, Time (" + strZone + ")" + "," +
               "Mother Id, Newborn Id, Screen Result, Preductal SpO2, Postductal SpO2, "
               "Preductal Pi, Postductal Pi" +
               "," +
               "SETTING: Maximum SpO2 Difference, SETTING: Minimum SpO2 Threshold, SETTING: "
               "Positive SpO2 Threshold, SETTING: Minimum PI Threshold, Sensor EPROM ID" +
               "," +
               "Sample Count, Preductal Correlation Start offset, Preductal Correlation window "
               "size, Postductal Correlation Start offset,Postductal Correlation window "
               "size,Preductal SpO2 samples" +
               "," + "Postductal SpO2 samples" + "," + "\n";
    case KIND_VSC:
        return "Count,Time (" + strZone + ")" + "," + "Clinician Id, Patient Id" + "," +
               "Channel," + "Parameter," + "Value" + "\n";
    default: {
        std::map<int, std::string> mapNames;
        BuildSessionParamNames(mapNames);
        std::string str = "Count,Start DateTime,End DateTime,Duration,Label,Gender,";
        static const int kOrder[] = {7,  1,  2,  3,  4,  5,  6,  8,  9,  14, 15,
                                     16, 17, 19, 20, 10, 11, 12, 13, 22, 23, 21};
        for (std::size_t i = 0; i < sizeof kOrder / sizeof kOrder[0]; ++i) {
            if (i != 0) {
                str += ',';
            }
            // kOrder gives the parameter numbers in column order, and the values of a row have to
            // follow it. A number without a name gets an empty heading from operator[], which
            // keeps the 22 columns in place.
            str += mapNames[kOrder[i]];
        }
        str += '\n';
        return str;
    }
    }
}

void CSessionRecordsExport::AppendRecordNumber(EKind eKind, std::string& str)
{
    // Each kind counts its own records, and the number moves on even if the row cannot be written
    // later.
    AppendInteger(str, m_aFiles[eKind].nNextRecord++);
    str += ',';
}

void CSessionRecordsExport::WriteKind(EKind eKind, const std::string& strText)
{
    SKindFile& kind = m_aFiles[eKind];
    if (!kind.bOpen || kind.bWriteFailed) {
        return;
    }
    if (!kind.file.Write(strText) || !kind.file.Flush()) {
        DiagPrintf("ExportSessionRecords: %s could not be written\n", kWords[eKind]);
        // The first failed write ends this kind only: its later rows are dropped without further
        // messages, while the other files go on.
        kind.bWriteFailed = true;
        m_bFailed = true;
    }
}

// Sorts one slot by its first byte: nonzero continues a Vital Signs Check record, zero starts a
// new record. The outcome depends on the slots before it, so they must come in ring order.
void CSessionRecordsExport::VisitSlot(const SessionSlot& slot)
{
    if (slot[0] != 0) {
        // A continuation slot carries more of the pending Vital Signs Check record; one met
        // while none is pending belongs to no record.
        if (!m_bVscPending) {
            return;
        }
        m_vecVscPayload.insert(m_vecVscPayload.end(), slot.begin() + kContinuationPayloadOffset,
                               slot.end());
        // 0xFF in the second byte says that more slots follow; another value closes the record. A
        // chain whose second bytes are FF, FF, 02 is finished at its third continuation slot.
        if (slot[1] != 0xFF) {
            FinishVscSession();
        }
        return;
    }
    // A record's first slot ends any chain still open, so no record runs into another.
    if (m_bVscPending) {
        FinishVscSession();
    }
    // Tested after the open chain is finished, so a first slot that is not valid still ends the
    // record before it.
    if (slot[kSlotValidOffset] != 1) {
        return;
    }
    std::string strRow;
    switch (SlotU32(slot, kSlotCodeOffset)) {
    case kCchdRecordCode:
        // The file is opened before the number is drawn, and the row is built whole and handed
        // over in one write.
        if (OpenKind(KIND_CCHD)) {
            AppendRecordNumber(KIND_CCHD, strRow);
            WriteCchdSession(slot, strRow);
            WriteKind(KIND_CCHD, strRow);
        }
        break;
    case kVscRecordCode:
        if (OpenKind(KIND_VSC)) {
            // No row is written here, since the payload may run on through continuation slots.
            StartVscSession(slot);
        }
        break;
    case kHemxRecordCode:
        if (OpenKind(KIND_HEMX)) {
            AppendRecordNumber(KIND_HEMX, strRow);
            WriteHemxSession(slot, ParseHemxRecord(slot), strRow);
            WriteKind(KIND_HEMX, strRow);
        }
        break;
    default:
        break;
    }
}

// Walks the slots, then finishes the last record and closes the files. False can also mean a
// partial export: rows written before a failure stay in their files.
bool CSessionRecordsExport::Run(const std::string& strPath)
{
    CRingReader reader;
    if (!reader.Open(strPath)) {
        DiagPrintf("ExportSessionRecords: %s does not open\n", strPath.c_str());
        return false;
    }
    const std::uint64_t nSize = reader.Size();
    // A file shorter than the header gives no slots instead of wrapping the subtraction, and the
    // division drops an incomplete slot at the end.
    const std::uint64_t nSlots = nSize < kSessionRecordsHeaderSize
                                     ? 0
                                     : (nSize - kSessionRecordsHeaderSize) / kSessionSlotSize;
    std::uint16_t wNext = 0;
    std::uint16_t wCount = 0;
    unsigned char abyHeader[kSessionRecordsHeaderSize] = {};
    // If the header cannot be read, both numbers stay 0 and no slot is visited.
    if (reader.ReadAt(0, abyHeader, sizeof abyHeader)) {
        CLeReader header(abyHeader, sizeof abyHeader);
        header.U16At(1, wNext);
        header.U16At(3, wCount);
    }
    DiagPrintf("Number of Slots: %d\n",
               static_cast<int>(std::min<std::uint64_t>(nSlots, INT32_MAX)));
    DiagPrintf("Next Index: %.2X\n", static_cast<unsigned>(wNext));
    DiagPrintf("Count : %d\n", static_cast<int>(wCount));

    // Never more slots than the file holds; a ring in use up to its last slot starts at the
    // slot written next, which is the oldest.
    const std::uint64_t nVisit = std::min<std::uint64_t>(wCount, nSlots);
    // With 10 slots, a count of 10 and next index 3, the walk takes slots 3 to 9 and then 0 to 2;
    // with a count of 4 it takes 0 to 3. Mod also brings a next index beyond the last slot into
    // range.
    const std::int64_t nStart = nVisit != 0 && nVisit == nSlots
                                    ? CRingReader::Mod(wNext, static_cast<std::int64_t>(nSlots))
                                    : 0;
    SessionSlot slot{};
    for (std::uint64_t i = 0; i < nVisit; ++i) {
        // The index may run past the last slot; ReadSlot wraps it.
        if (!reader.ReadSlot(kSessionRecordsHeaderSize, kSessionSlotSize, nSlots,
                             nStart + static_cast<std::int64_t>(i), slot.data())) {
            DiagPrintf("ExportSessionRecords: slot %llu cannot be read\n",
                       static_cast<unsigned long long>(i));
            m_bFailed = true;
            // Ends the walk but not the function, so the pending record and the files are still
            // completed.
            break;
        }
        VisitSlot(slot);
    }
    // The last chain may lack its closing slot. It is finished before the files are closed, while
    // its rows can still be written.
    if (m_bVscPending) {
        FinishVscSession();
    }
    for (SKindFile& kind : m_aFiles) {
        // Close also reports earlier write failures, so its result decides whether the export
        // counts as complete.
        if (kind.bOpen && !kind.file.Close()) {
            m_bFailed = true;
        }
    }
    return !m_bFailed;
}

bool ExportSessionRecords(STrendExportContext& ctx, const std::string& strPath)
{
    // One exporter serves one run: the opened files, record numbers and label key are kept in it
    // and not reset.
    CSessionRecordsExport exporter(ctx);
    return exporter.Run(strPath);
}
