#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "trend/TrendRowText.h"
#include "trend/TrendText.h"

namespace {

std::string CsvOf(const CTrendRowText& row)
{
    return std::string(row.CsvData(), row.CsvSize());
}

std::string OutOf(const CTrendRowText& row)
{
    return std::string(row.OutData(), row.OutSize());
}

// The C library's text of a cell: "%lld", or "%.*f" of the quotient.
std::string PrintfText(std::int64_t nValue, int nDecimals)
{
    static const double kScale[] = {1, 10, 100, 1000};
    char sz[64];
    if (nDecimals == 0) {
        std::snprintf(sz, sizeof sz, "%lld", static_cast<long long>(nValue));
    } else {
        std::snprintf(sz, sizeof sz, "%.*f", nDecimals,
                      static_cast<double>(nValue) / kScale[nDecimals]);
    }
    return sz;
}

// One row of one cell per value, each written whole or scaled, against the C library's texts.
void ExpectCellsAsPrintf(const std::vector<std::int64_t>& vecValues, int nDecimals)
{
    CTrendRowText row;
    row.SetCellNames(std::vector<std::string>(vecValues.size(), "V"));
    row.Start(SRowTime());
    CTrendRowText::CCells cells = row.BeginCells();
    std::string strCsv = "01/01/1970,00:00:00,";
    std::string strOut = strCsv;
    for (std::int64_t n : vecValues) {
        if (nDecimals == 0) {
            cells.Integer(n);
        } else {
            cells.Scaled(n, nDecimals);
        }
        strCsv += PrintfText(n, nDecimals) + ",";
        strOut += "V=" + PrintfText(n, nDecimals) + ",";
    }
    row.EndCells(cells);
    EXPECT_EQ(CsvOf(row), strCsv) << nDecimals << " decimals";
    EXPECT_EQ(OutOf(row), strOut) << nDecimals << " decimals";
}

TEST(TrendRowText, NumberCellsAreThoseOfTheCLibrary)
{
    // Every length of number and both signs, and the ends of the 32-bit samples.
    std::vector<std::int64_t> vecValues = {
        0,     1,      9,         10,        99,         100,       999,        1000, 9999, 10000,
        99999, 100000, 123456789, 999999999, 1000000000, -1,        -9,         -10,  -99,  -999,
        -1000, -9999,  -10000,    -1234567,  INT32_MAX,  INT32_MIN, UINT32_MAX, 5,    50,   505};
    std::mt19937 rng(22);
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(rng());
        vecValues.push_back(i % 3 == 0 ? std::int64_t{static_cast<std::int32_t>(v)}
                                       : std::int64_t{v >> (i % 32)});
    }
    for (int nDecimals = 0; nDecimals <= 3; ++nDecimals) {
        ExpectCellsAsPrintf(vecValues, nDecimals);
    }
}

TEST(TrendRowText, RowsOfNamesTextsAndTimes)
{
    CTrendRowText row;
    const std::string strLong(40, 'L');
    row.SetCellNames({"HR", strLong, "SPO2"});
    struct Case
    {
        SRowTime t;
        const char* pszDateTime;
    };
    // The date is made again when the day changes; fields the calendar does not keep in range
    // are written as the C library writes them.
    const Case kCases[] = {
        {{2024, 2, 28, 23, 59, 58}, "02/28/2024,23:59:58,"},
        {{2024, 2, 29, 0, 0, 0}, "02/29/2024,00:00:00,"},
        {{2024, 2, 29, 0, 0, 2}, "02/29/2024,00:00:02,"},
        {{1970, 1, 1, 0, 0, 0}, "01/01/1970,00:00:00,"},
        {{99999, 12, 31, 7, 8, 9}, "12/31/99999,07:08:09,"},
        {{2023, 1, 1, 100, -1, 61}, "01/01/2023,100:-1:61,"},
    };
    for (const Case& c : kCases) {
        row.Start(c.t);
        row.Append("Continuous,", "Trend Mode=Continuous,");
        CTrendRowText::CCells cells = row.BeginCells();
        cells.Integer(72);
        cells.NoValue();
        cells.Scaled(-985, 1);
        // Past the last name nothing is written.
        cells.Integer(1);
        row.EndCells(cells);
        row.Append("ALARM: 3; ", "Evt=ALARM: 3; ");
        row.Finish();
        const std::string strDateTime = c.pszDateTime;
        EXPECT_EQ(CsvOf(row), strDateTime + "Continuous,72,--,-98.5,ALARM: 3; \n");
        EXPECT_EQ(OutOf(row), strDateTime + "Trend Mode=Continuous,HR=72," + strLong +
                                  "=--,SPO2=-98.5,Evt=ALARM: 3; \n");
    }
    // A text made elsewhere, as the 4100 exporter gives its large values.
    CTrendRowText other;
    other.SetCellNames({"T"});
    other.Start(SRowTime());
    CTrendRowText::CCells cells = other.BeginCells();
    cells.Text("-214748364.8");
    other.EndCells(cells);
    EXPECT_EQ(OutOf(other), "01/01/1970,00:00:00,T=-214748364.8,");
}

} // namespace
