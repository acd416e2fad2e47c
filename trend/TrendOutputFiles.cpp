/*
 * Carries the lines of a trend export into a pair of text files and does the calendar arithmetic
 * for the row times. CreateOut has to come first, because it sets the base path and the run's set
 * of written paths that CreateCsv and the continuations rely on. WriteHeader must precede the
 * first line, since the header it stores is copied into each continuation. A public step that
 * fails returns false and leaves its reason in m_strError.
 */
#include "trend/TrendOutputFiles.h"

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"
#include "trend/TrendText.h"
#include "trend/WindowsTime.h"

namespace {

// Data lines (rows and gap lines) a CSV file holds below its header before the export goes on
// in the next continuation file.
constexpr int kCsvDataLines = 65534;

} // namespace

// Steps forward only: a negative interval would not be borrowed from the larger fields. Each carry
// is taken before its field is reduced. For example, 2023-12-31 23:59:58 plus 2 gives second 60,
// minute 60, hour 24 and day 32, which the loop turns into 2024-01-01 00:00:00.
void StepRowTime(SRowTime& t, int nInterval, LeapYearRule fnLeapYear)
{
    t.nSecond += nInterval;
    t.nMinute += t.nSecond / 60;
    t.nSecond %= 60;
    t.nHour += t.nMinute / 60;
    t.nMinute %= 60;
    t.nDay += t.nHour / 24;
    t.nHour %= 24;
    // The month length is looked up anew on each pass, so an interval spanning several months uses
    // the right length after a change of month or year.
    while (t.nDay > MonthDays(t.nMonth, fnLeapYear(t.nYear))) {
        t.nDay -= MonthDays(t.nMonth, fnLeapYear(t.nYear));
        ++t.nMonth;
        if (t.nMonth > 12) {
            t.nMonth = 1;
            ++t.nYear;
        }
    }
}

SRowTime RowTimeOf(CInstrumentTime* pTime, std::int64_t t)
{
    std::tm tm{};
    bool bOk = pTime != nullptr && pTime->ToInstrumentTime(t, &tm);
    if (!bOk) {
        SSystemTime st;
        bOk = UnixTimeToSystemTime(t, st);
        if (bOk) {
            SystemTimeToTm(st, &tm);
        }
    }
    SRowTime row;
    if (bOk) {
        // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024
        // and month 1.
        row.nYear = tm.tm_year + 1900;
        row.nMonth = tm.tm_mon + 1;
        row.nDay = tm.tm_mday;
        row.nHour = tm.tm_hour;
        row.nMinute = tm.tm_min;
        row.nSecond = tm.tm_sec;
    }
    return row;
}

bool CTrendOutputFiles::Fail(const std::string& strWhy)
{
    m_strError = strWhy;
    return false;
}

bool CTrendOutputFiles::CreateFile(COutputFile& file, const std::string& strPath)
{
    // Two archives of one run whose names differ by "_2" would meet at a continuation's name
    // ("B_2.csv" is the third CSV file of B and the first of B_2): the later archive must not
    // empty the earlier one's file, whose zip is gone by then.
    if (m_pRunOutputs != nullptr && m_pRunOutputs->count(strPath) != 0) {
        // Setting the reason here lets the callers tell this refusal from a plain create failure,
        // for which they supply their own text when m_strError is empty.
        m_strError = strPath + " was written by an earlier archive of this run";
        return false;
    }
    if (!file.Create(strPath)) {
        return false;
    }
    // Recorded only after the create succeeded, so a path that could not be created is not held
    // against a later archive.
    if (m_pRunOutputs != nullptr) {
        m_pRunOutputs->insert(strPath);
    }
    return true;
}

bool CTrendOutputFiles::CreateOut(const STrendExportContext& ctx, const std::string& strFirstLine)
{
    m_pRunOutputs = ctx.pRunOutputs;
    const std::string strSuffix = ctx.bPostProcess ? "_PP" : "";
    m_strBase = JoinPath(ctx.strTrendDir, ctx.strArchiveName + strSuffix);
    const std::string strOutPath = m_strBase + ".out";
    if (!CreateFile(m_fileOut, strOutPath)) {
        if (ctx.pWnd != nullptr) {
            ctx.pWnd->MessageBox(Format("Could not create %s.", PathText(strOutPath).c_str()), "",
                                 MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
        }
        return Fail(m_strError.empty() ? "the .out file cannot be created" : m_strError);
    }
    if (!m_fileOut.Write(strFirstLine + "\n") || !m_fileOut.Flush()) {
        return Fail("the .out file could not be written");
    }
    return true;
}

bool CTrendOutputFiles::CreateCsv()
{
    const std::string strCsvPath = m_strBase + ".csv";
    if (!CreateFile(m_fileCsv, strCsvPath)) {
        return Fail(m_strError.empty() ? "the CSV file cannot be created" : m_strError);
    }
    m_nCsvLines = 1;
    m_nContinuation = 0;
    return true;
}

bool CTrendOutputFiles::WriteHeader(const std::string& strHeader)
{
    m_strHeader = strHeader;
    if (!m_fileCsv.Write(m_strHeader) || !m_fileCsv.Flush()) {
        return Fail("the CSV file could not be written");
    }
    m_nCsvLines = 1;
    return true;
}

bool CTrendOutputFiles::WriteLine(const std::string& strCsv, const std::string& strOut)
{
    return WriteLine(strCsv.data(), strCsv.size(), strOut.data(), strOut.size());
}

bool CTrendOutputFiles::WriteLine(const char* pCsv, std::size_t nCsv, const char* pOut,
                                  std::size_t nOut)
{
    if (!m_fileCsv.Write(pCsv, nCsv) || !m_fileOut.Write(pOut, nOut) || !m_fileCsv.Flush() ||
        !m_fileOut.Flush()) {
        return Fail("a line could not be written");
    }
    ++m_nCsvLines;
    // The count includes the header, so it stands at 65535 after the 65534th data line and the
    // switch happens then, without waiting for another line. With base "B" the files are B.csv,
    // B_1.csv, B_2.csv.
    if (m_nCsvLines - 1 < kCsvDataLines) {
        return true;
    }
    ++m_nContinuation;
    if (!m_fileCsv.Close()) {
        return Fail("the CSV file could not be written");
    }
    const std::string strPath = m_strBase + Format("_%d.csv", m_nContinuation);
    if (!CreateFile(m_fileCsv, strPath)) {
        return Fail(m_strError.empty() ? "continuation " + strPath + " cannot be created"
                                       : m_strError);
    }
    m_nCsvLines = 1;
    if (!m_fileCsv.Write(m_strHeader) || !m_fileCsv.Flush()) {
        return Fail("the CSV file could not be written");
    }
    return true;
}

bool CTrendOutputFiles::WriteGapLine()
{
    static const std::string kGap = "Time Gap Present!\n";
    // Goes through WriteLine, so a gap line counts toward the limit like a row.
    return WriteLine(kGap, kGap);
}

bool CTrendOutputFiles::Close()
{
    // Both files are closed before either result is tested, so a failure of the first does not
    // skip the second.
    const bool bCsvClosed = m_fileCsv.Close();
    const bool bOutClosed = m_fileOut.Close();
    if (!(bCsvClosed && bOutClosed)) {
        return Fail("an output file could not be written");
    }
    return true;
}
