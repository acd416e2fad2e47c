#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "trend/OutputFile.h"
#include "trend/TrendExport.h"
#include "trend/TrendText.h"

// The date and time of a trend row, as the exporters step it from row to row.
struct SRowTime
{
    int nYear = 1970;
    int nMonth = 1; // 1..12
    int nDay = 1;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
};

// Whether a year is a leap year, by the calendar rule of an exporter.
using LeapYearRule = bool (*)(std::int64_t nYear);

// The row time nInterval seconds on, carried into minutes, hours, days, months and years; the
// month lengths by the leap rule.
void StepRowTime(SRowTime& t, int nInterval, LeapYearRule fnLeapYear);

// The row time of t: the instrument's local time through pTime; the UTC breakdown when pTime is
// null or the conversion fails; 1970-01-01 00:00:00 for a time the calendar cannot hold.
SRowTime RowTimeOf(CInstrumentTime* pTime, std::int64_t t);

// The CSV header cells "<name>," of every parameter whose data file is open, channel by
// channel, for the channel lists of every version. The names come from the archive's map: they
// are made CSV-safe, or a ',' in one would shift the header against the rows.
template <class Channels> void AppendParamNames(std::string& str, const Channels& vecChannels)
{
    for (const auto& channel : vecChannels) {
        for (const auto& param : channel.vecParams) {
            if (param.fileData.IsOpen()) {
                str += CsvSafeText(param.szName);
                str += ",";
            }
        }
    }
}

// The two outputs of one trend export: the ".out" file, never split, and the CSV file, which
// goes on in numbered continuation files so that none holds more than 65534 data lines below
// its header. Every line is written to both files and flushed at once; every write is checked.
class CTrendOutputFiles
{
public:
    // Creates "<output folder>/<archive>[_PP].out" and writes its first line. When it cannot
    // be created the user is shown "Could not create %s." (exclamation icon).
    bool CreateOut(const STrendExportContext& ctx, const std::string& strFirstLine);
    // Creates the first CSV file beside the ".out" file.
    bool CreateCsv();
    // Writes the CSV header; every continuation file begins with the same header.
    bool WriteHeader(const std::string& strHeader);
    // Writes one line (a row or a gap line, its line feed included) to the CSV file and the
    // ".out" file, flushes both, and after the 65534th data line of a CSV file goes on in the
    // next continuation file.
    bool WriteLine(const std::string& strCsv, const std::string& strOut);
    bool WriteLine(const char* pCsv, std::size_t nCsv, const char* pOut, std::size_t nOut);
    // Writes the line "Time Gap Present!" that follows a session behind which samples are
    // missing, to both files as WriteLine does.
    bool WriteGapLine();
    // Closes both files; true when everything written reached them.
    bool Close();
    // What failed, for the diagnostic line.
    const std::string& Error() const { return m_strError; }

private:
    bool Fail(const std::string& strWhy);
    // Creates one of the outputs, unless an earlier archive of the same run wrote that file.
    bool CreateFile(COutputFile& file, const std::string& strPath);

    std::set<std::string>* m_pRunOutputs = nullptr;
    std::string m_strBase;
    std::string m_strHeader;
    std::string m_strError;
    COutputFile m_fileOut;
    COutputFile m_fileCsv;
    int m_nCsvLines = 1;
    int m_nContinuation = 0;
};
