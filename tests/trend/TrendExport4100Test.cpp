/*
 * Runs the exporters for versions 4100 and 4101 on archives built in memory and compares their
 * output with rows worked out by hand. A test describes an archive with CTestTrendArchive4100, may
 * damage the resulting file map, and hands it to RunExport, which writes the folder, reads the
 * header and id map, exports and collects the CSV files, the ".out" text, the status lines and the
 * message boxes. The header must be read first, because its version selects both the map reader
 * and the exporter. One test goes through the zip driver instead. Many cases run for both
 * versions, whose event and time rules differ slightly.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder4100.h"
#include "support/TrendExportResult.h"
#include "trend/TrendExport.h"

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

const char kArchive[] = "Trend_B01";

using SExport = STrendExportResult;

// Turns a text into the raw bytes that the file map holds, with no terminating zero.
std::vector<unsigned char> Bytes(const std::string& str)
{
    return std::vector<unsigned char>(str.begin(), str.end());
}

// Exports the archive's files from a fresh folder with the exporter of its version (read from
// its header); fnSetup may change the context, fnFolder the folder before the export.
SExport RunExport(const Files& files,
                  const std::function<void(STrendExportContext&)>& fnSetup = nullptr,
                  const std::function<void(const CTempFolder&)>& fnFolder = nullptr)
{
    CTempFolder temp;
    const std::string strFolder = temp / kArchive;
    EXPECT_TRUE(CTestTrendArchive::Write(strFolder, files));
    // Runs after the archive is written and before its header is read, so it can place files
    // beside the archive's folder or change those in it.
    if (fnFolder) {
        fnFolder(temp);
    }
    CTrendArchiveInfo info;
    EXPECT_TRUE(info.ReadTrendInfo(strFolder));
    // Only 4100 itself takes the older path; every other version goes to the reader and exporter
    // of 4101.
    const bool b4100 = info.m_stTrendInfo.wVersion == 4100;
    if (b4100) {
        info.ReadInfotypeMap4100(strFolder);
    } else {
        info.ReadInfotypeMap(strFolder);
    }
    // The window and the info object are locals that the context only points to, so nothing may
    // keep the context beyond this call.
    CRecordingOwnerWindow wnd;
    STrendExportContext ctx;
    ctx.pWnd = &wnd;
    // The output goes into the parent folder, next to the extracted archive and not inside it.
    ctx.strTrendDir = temp.Path();
    ctx.strExtractFolder = strFolder;
    ctx.strArchiveName = kArchive;
    ctx.strModel = "Tavik";
    ctx.pInfo = &info;
    // The callback runs after the defaults are set, so what it changes wins.
    if (fnSetup) {
        fnSetup(ctx);
    }
    SExport result;
    result.bOk = b4100 ? ExportTrend4100(ctx) : ExportTrend4101(ctx);
    // Collected for a failed export too: the tests of damaged archives check what was written
    // before the failure.
    CollectTrendExport(ctx, wnd, result);
    return result;
}

// Version 4100, 90 seconds between samples, two channel types, six parameters of six value
// types, two sessions with a gap of two samples; the rows cross into 29 February 2024.
CTestTrendArchive4100 SmallArchive4100()
{
    CTestTrendArchive4100 a;
    a.wVersion = 4100;
    a.bySampleInterval = 90;
    a.dwFirstTime = 1709164710; // 2024-02-28 23:58:30 UTC
    a.strMap = "81000100 X_PARAM_HR\n81000200 X_PARAM_SPO2\n81000300 X_PARAM_OXCX\n"
               "81000400 X_PARAM_TEMP\n81000500 X_PARAM_PI\n81000600 X_PARAM_RAW\n"
               "8160D100 X_EVENT_ALARM_HIGH\n8160CC00 X_EVENT_DURATION\n";
    STestChannel4100 optical;
    optical.dwId = 0x80400B00;
    optical.strChannelFile = "InfoChOPTICAL.dat";
    optical.vecParams.push_back({0x81000100, 2, {60, 61, 0xFFFFFFFF, 63, 64}, "HR.dat"});
    optical.vecParams.push_back({0x81000200, 12, {9850, 9900, 10000, 9725, 1}, "SPO2.dat"});
    optical.vecParams.push_back({0x81000300, 11, {195, 760, 0, 999, 0xFFFFFFFF}, "OXCX.dat"});
    // Each entry is the number of event records reached by that row. Row 1 takes up record 0,
    // which starts the alarm; row 2 adds nothing and the alarm stays; row 3 takes records 1 and 2,
    // which end the alarm and bring the duration event.
    optical.vecIndex = {0, 1, 1, 3, 3};
    optical.vecEvents = {{0x8160D100, 2, 3, 0}, {0x8160D100, 0, 0, 0}, {0x8160CC00, 2, 0, 30}};
    STestChannel4100 sys;
    sys.dwId = 0x80400D00;
    sys.strChannelFile = "InfoChSYS.dat";
    sys.vecParams.push_back({0x81000400, 14, {365, 0xFFFFFFF4, 370, 0xFFFFFFFF, 372}, "TEMP.dat"});
    sys.vecParams.push_back({0x81000500, 6, {5, 255, 7, 0, 9}, "PI.dat"});
    // Type 9 has no rule for samples, so the column shows "--" throughout and three values are
    // enough for five rows.
    sys.vecParams.push_back({0x81000600, 9, {1, 2, 3}, "RAW.dat"});
    sys.vecIndex = {0, 0, 1, 1, 1};
    sys.vecEvents = {{0x81AA0000, 3, 1, 0}};
    a.vecChannels = {optical, sys};
    // Three rows, two missing samples, two rows. Row 3 is therefore sample 5, 450 s after the
    // start, at 00:06:00.
    a.vecSessions = {{3, 2}, {2, 0}};
    return a;
}

// Version 4101: a channel with four parameters (one without a data file, one of a value type
// without a rule) and an index file named in lower case, a channel without "Parameters.dat",
// and a channel without an index file.
CTestTrendArchive4100 SmallArchive4101()
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    a.dwFirstTime = 1700000000; // 2023-11-14 22:13:20 UTC
    a.strMap = "81000100 X_HR\n81000200 X_PI\n81000300 X_GONE\n81000400 X_RAW\n81000500 X_RR\n"
               "81630B00 X_EVENT_MANUAL\n8161B200 X_EVENT_CO2\n8160D100 X_EVENT_ALARM\n";
    STestChannel4100 first;
    first.dwId = 0x1000;
    first.vecParams.push_back({0x81000100, 5, {70, 0xFFFF, 0xFFFE, 72}});
    first.vecParams.push_back({0x81000200, 6, {1, 255, 3, 4}});
    // The last value leaves out the data file; the parameter then has no column at all, unlike one
    // whose samples cannot be shown.
    first.vecParams.push_back({0x81000300, 2, {}, "", false});
    first.vecParams.push_back({0x81000400, 7, {1, 2}});
    first.strIndexFile = "c0400abc.DAT";
    // Row 1 takes records 0 and 1: CO2 starts, and kind 4 adds no event. Row 2 takes record 2,
    // which ends CO2, and row 3 takes record 3.
    first.vecIndex = {0, 2, 3, 4};
    first.vecEvents = {{0x8161B200, 2, 0, 123},
                       {0x8160D100, 4, 3, 0},
                       {0x8161B200, 1, 0, 0},
                       {0x81630B00, 3, 0, 100}};
    STestChannel4100 second;
    second.dwId = 0x2000;
    // Without its parameter list the channel adds no column, but its events are still exported.
    second.bParamFile = false;
    second.vecParams.push_back({0x81000100, 2, {1, 2, 3, 4}});
    second.vecIndex = {0, 0, 1, 2};
    second.vecEvents = {{0x81630B00, 3, 3, 200}, {0x81BB0000, 2, 2, 0}};
    STestChannel4100 third;
    third.dwId = 0x3000;
    // Without an index file nothing tells at which row an event belongs, so this channel's event
    // never appears although its samples do.
    third.bIndexFile = false;
    third.vecParams.push_back({0x81000500, 4, {12, 0xFFFF, 14, 15}});
    third.vecEvents = {{0x8160D100, 3, 0, 0}};
    a.vecChannels = {first, second, third};
    a.vecSessions = {{2, 3}, {2, 0}};
    return a;
}

TEST(TrendExport4100, WritesTheHandWorkedRowsOfAVersion4100Archive)
{
    const SExport r = RunExport(SmallArchive4100().Files());
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 1u);
    // Raw values become text by type and name: 9850 of type 12 is 98.50, 195 of type 11 is 19
    // because OXCX is written whole, and 0xFFFFFFF4 is -12, so -1.2. All ones in the sample's
    // width means no value: 0xFFFFFFFF for HR, 255 for PI. The duration event is shown in one row
    // only, although its kind is the one that keeps other events in force.
    EXPECT_EQ(r.vecCsv[0],
              "Date,Time (GMT),HR,SPO2,OXCX,TEMP,PI,RAW,Events\n"
              "02/28/2024,23:58:30,60,98.50,19,36.5,5,--,\n"
              "02/29/2024,00:00:00,61,99.00,76,-1.2,--,--,ALARM_HIGH:AUD:VIS; \n"
              "02/29/2024,00:01:30,--,100.00,0,37.0,7,--,ALARM_HIGH:AUD:VIS; 0x81AA0000:AUD; \n"
              "Time Gap Present!\n"
              "02/29/2024,00:06:00,63,97.25,99,--,0,--,DURATION: 30 seconds; \n"
              "02/29/2024,00:07:30,64,0.01,--,37.2,9,--,\n");
    // The same rows with each value after its column name and "Evt=" before each event. The first
    // line depends on the model and takes the place of the CSV header.
    EXPECT_EQ(r.strOut, "Talvex7-2012\n"
                        "02/28/2024,23:58:30,HR=60,SPO2=98.50,OXCX=19,TEMP=36.5,PI=5,RAW=--,\n"
                        "02/29/2024,00:00:00,HR=61,SPO2=99.00,OXCX=76,TEMP=-1.2,PI=--,RAW=--,"
                        "Evt=ALARM_HIGH:AUD:VIS; \n"
                        "02/29/2024,00:01:30,HR=--,SPO2=100.00,OXCX=0,TEMP=37.0,PI=7,RAW=--,"
                        "Evt=ALARM_HIGH:AUD:VIS; Evt=0x81AA0000:AUD; \n"
                        "Time Gap Present!\n"
                        "02/29/2024,00:06:00,HR=63,SPO2=97.25,OXCX=99,TEMP=--,PI=0,RAW=--,"
                        "Evt=DURATION: 30 seconds; \n"
                        "02/29/2024,00:07:30,HR=64,SPO2=0.01,OXCX=--,TEMP=37.2,PI=9,RAW=--,\n");
    EXPECT_TRUE(r.vecStatus.empty());
    EXPECT_TRUE(r.vecBoxes.empty());
    EXPECT_FALSE(r.bSessionRecords);
}

TEST(TrendExport4100, WritesTheHandWorkedRowsOfAVersion4101Archive)
{
    Files files = SmallArchive4101().Files();
    // One byte is enough: the flag and path checked below ask for the file's presence, not for
    // valid records.
    files["SessionRecords.dat"] = Bytes("x");
    const SExport r = RunExport(files, [](STrendExportContext& ctx) { ctx.strModel = "Morlan"; });
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 1u);
    // 0xFFFE of the signed 16-bit type is -2, while 0xFFFF is a missing value. MANUAL with value
    // 100 takes a text from the table and drops its flags; with 200, past the table, it falls back
    // to its name and flags.
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),HR,PI,RAW,RR,Events\n"
                           "11/14/2023,22:13:20,70,1,--,12,\n"
                           "11/14/2023,22:13:22,--,--,--,--,CO2: 12.30; \n"
                           "Time Gap Present!\n"
                           "11/14/2023,22:13:30,-2,3,--,14,MANUAL:AUD:VIS; \n"
                           "11/14/2023,22:13:32,72,4,--,15,"
                           "EVENT_MANUAL_VASCULAR_INTERVENTIONAL_BALLON_INFLATED; "
                           "0x81BB0000:VIS; \n");
    EXPECT_EQ(r.strOut, "Norrim\n"
                        "11/14/2023,22:13:20,HR=70,PI=1,RAW=--,RR=12,\n"
                        "11/14/2023,22:13:22,HR=--,PI=--,RAW=--,RR=--,Evt=CO2: 12.30; \n"
                        "Time Gap Present!\n"
                        "11/14/2023,22:13:30,HR=-2,PI=3,RAW=--,RR=14,Evt=MANUAL:AUD:VIS; \n"
                        "11/14/2023,22:13:32,HR=72,PI=4,RAW=--,RR=15,"
                        "Evt=EVENT_MANUAL_VASCULAR_INTERVENTIONAL_BALLON_INFLATED; "
                        "Evt=0x81BB0000:VIS; \n");
    EXPECT_TRUE(r.bSessionRecords);
    EXPECT_NE(r.strSessionRecordsPath.find("SessionRecords.dat"), std::string::npos);
}

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> vec;
    std::size_t nStart = 0;
    for (std::size_t n = str.find('\n'); n != std::string::npos; n = str.find('\n', nStart)) {
        vec.push_back(str.substr(nStart, n - nStart));
        nStart = n + 1;
    }
    return vec;
}

// Each row's time is stepped from the row before it, so an error in a carry would also show in the
// row after. The interval is stored in one byte, which makes 255 s, or 4 min 15 s, the largest
// step.
TEST(TrendExport4100, StepsTheRowTimeWithFullCarries)
{
    const struct
    {
        const char* name;
        std::uint32_t dwFirstTime;
        std::uint8_t byInterval;
        std::vector<std::string> vecRows;
    } kCases[] = {
        {"2 s over midnight and the year",
         1704067198,
         2,
         {"12/31/2023,23:59:58,", "01/01/2024,00:00:00,", "01/01/2024,00:00:02,"}},
        {"60 s carries once, as it always did",
         1704067199,
         60,
         {"12/31/2023,23:59:59,", "01/01/2024,00:00:59,", "01/01/2024,00:01:59,"}},
        {"61 s carries the minute whole",
         1704067199,
         61,
         {"12/31/2023,23:59:59,", "01/01/2024,00:01:00,", "01/01/2024,00:02:01,"}},
        {"150 s over 28 February of a common year",
         1677628680,
         150,
         {"02/28/2023,23:58:00,", "03/01/2023,00:00:30,", "03/01/2023,00:03:00,"}},
        {"255 s: 2100 is stepped as a leap year",
         4107542340u,
         255,
         {"02/28/2100,23:59:00,", "02/29/2100,00:03:15,", "02/29/2100,00:07:30,"}},
    };
    for (const auto& c : kCases) {
        // An archive without channels still writes one line for each row, with the date, the time
        // and an empty events column, which keeps the expected text down to the times.
        CTestTrendArchive4100 a;
        a.bySampleInterval = c.byInterval;
        a.dwFirstTime = c.dwFirstTime;
        a.vecSessions = {{3, 0}};
        const SExport r = RunExport(a.Files());
        ASSERT_TRUE(r.bOk) << c.name;
        std::string strExpected = "Date,Time (GMT),Events\n";
        for (const std::string& strRow : c.vecRows) {
            strExpected += strRow + "\n";
        }
        EXPECT_EQ(r.vecCsv[0], strExpected) << c.name;
    }
}

// The row after the last minute of every month of a common and a leap year, 255 s on, is the
// one the C library's UTC calendar gives (the two agree from 1901 to 2099).
TEST(TrendExport4100, StepsOverEveryMonthEnd)
{
    for (int nYear = 2023; nYear <= 2024; ++nYear) {
        for (int nMonth = 1; nMonth <= 12; ++nMonth) {
            std::tm tmNext = {};
            tmNext.tm_year = (nMonth == 12 ? nYear + 1 : nYear) - 1900;
            // The month counts from 1 in the loop and from 0 in tm_mon, so the same number already
            // means the month after; 12 becomes 0, January of the next year set above.
            tmNext.tm_mon = nMonth % 12;
            tmNext.tm_mday = 1;
            // For February 2024 this is 1 March less 60 s, 02/29 at 23:59:00; the next row must be
            // 03/01 at 00:03:15.
            const std::time_t tFirst = ::timegm(&tmNext) - 60; // 23:59:00 of the last day
            CTestTrendArchive4100 a;
            a.bySampleInterval = 255;
            a.dwFirstTime = static_cast<std::uint32_t>(tFirst);
            a.vecSessions = {{2, 0}};
            const SExport r = RunExport(a.Files());
            ASSERT_TRUE(r.bOk);
            std::string strExpected = "Date,Time (GMT),Events\n";
            for (const std::time_t t : {tFirst, tFirst + 255}) {
                std::tm tm = {};
                ::gmtime_r(&t, &tm);
                strExpected += Format("%02d/%02d/%04d,%02d:%02d:%02d,\n", tm.tm_mon + 1, tm.tm_mday,
                                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
            }
            EXPECT_EQ(r.vecCsv[0], strExpected) << nYear << "-" << nMonth;
        }
    }
}

// Types 11 to 13 are unsigned and 14 to 16 signed, each three with one, two and three decimals:
// 0xFFFFFC18 of type 16 is -1000, so -1.000. The value for "missing" depends on the width: 0xFFFF
// is missing in a 16-bit type, while 0xFFFE is still 65534 or -2. Some types that have an event
// text, such as 17 and 22, have no rule for samples and give "--".
TEST(TrendExport4100, WritesEveryValueTypeWithItsRule)
{
    const struct
    {
        std::uint32_t dwType;
        std::uint32_t dwRaw;
        const char* pszName;
        const char* pszText;
    } kCases[] = {
        {2, 4294967294u, "A", "4294967294"},
        {2, 0xFFFFFFFF, "A", "--"},
        {3, 0xFFFFFFFE, "A", "-2"},
        {3, 0xFFFFFFFF, "A", "--"},
        {4, 0xFFFE, "A", "65534"},
        {4, 0xFFFF, "A", "--"},
        {5, 0xFFFE, "A", "-2"},
        {5, 0xFFFF, "A", "--"},
        {6, 254, "A", "254"},
        {6, 255, "A", "--"},
        {11, 195, "OXCX", "19"},
        {11, 195, "A", "19.5"},
        {11, 4294967294u, "OXCX", "429496735"},
        // The factors are single-precision: large values show it.
        {11, 1000000005, "A", "100000002.0"},
        {12, 2236068005u, "A", "22360679.55"},
        {13, 1005, "A", "1.005"},
        {13, 4294967294u, "A", "4294967.498"},
        {14, 0xFFFFFFF4, "A", "-1.2"},
        {15, 0x80000000, "A", "-21474836.00"},
        {16, 0xFFFFFC18, "A", "-1.000"},
        {16, 0xFFFFFFFF, "A", "--"},
        // Both sides of the magnitude below which the scaled whole number is written for the
        // single-precision product: the texts agree.
        {11, 3999999, "A", "399999.9"},
        {11, 4000000, "A", "400000.0"},
        {11, 3999999, "OXCX", "399999"},
        {11, 4000005, "OXCX", "400000"},
        {12, 3999999, "A", "39999.99"},
        {12, 4000001, "A", "40000.01"},
        {13, 3999999, "A", "3999.999"},
        {13, 4000000, "A", "4000.000"},
        {14, 0xFFC2F701, "A", "-399999.9"},
        {15, 0xFFC2F700, "A", "-40000.00"},
        {16, 0xFFC2F701, "A", "-3999.999"},
        {16, 0xFFC2F6FF, "A", "-4000.001"},
        {0, 1, "A", "--"},
        {7, 1, "A", "--"},
        {10, 1, "A", "--"},
        {17, 1, "A", "--"},
        {22, 1, "A", "--"},
    };
    for (const std::uint16_t wVersion : {4100, 4101}) {
        for (const auto& c : kCases) {
            CTestTrendArchive4100 a;
            a.wVersion = wVersion;
            // Version 4100 finds a parameter only through the PARAM keyword and reads the file
            // named after it, so the data file below carries the same name.
            a.strMap = wVersion == 4100 ? std::string("81000100 X_PARAM_") + c.pszName + "\n"
                                        : std::string("81000100 X_") + c.pszName + "\n";
            STestChannel4100 channel;
            channel.dwId = 0x80400B00;
            channel.vecParams.push_back(
                {0x81000100, c.dwType, {c.dwRaw, 0}, std::string(c.pszName) + ".dat"});
            channel.vecIndex = {0, 0};
            a.vecChannels = {channel};
            a.vecSessions = {{1, 0}};
            const SExport r = RunExport(a.Files());
            ASSERT_TRUE(r.bOk) << wVersion << " type " << c.dwType;
            EXPECT_EQ(r.vecCsv[0], std::string("Date,Time (GMT),") + c.pszName +
                                       ",Events\n11/14/2023,22:13:20," + c.pszText + ",\n")
                << wVersion << " type " << c.dwType << " raw " << c.dwRaw;
        }
    }
}

// 400 samples in a full ring: rows 0 to 300 are read but not written. The first row of the
// export (in the second session: the first is empty) only sets where each channel's events
// start; the rows left out are processed, so an event begun in one of them and still in force
// is shown, while a momentary one is not.
TEST(TrendExport4100, AFullRingLeavesOutTheFirst301Rows)
{
    for (const std::uint16_t wVersion : {4100, 4101}) {
        CTestTrendArchive4100 a;
        a.wVersion = wVersion;
        // A ring count of 172800 marks the ring as full, which is what makes the exporter leave
        // rows out; the 400 samples only keep the test small.
        a.dwRingCount = 172800;
        a.dwWritePos = 172800; // the oldest sample lies in ring row 0
        a.strMap = wVersion == 4100 ? "81000100 X_PARAM_HR\n" : "81000100 X_HR\n";
        STestChannel4100 channel;
        channel.dwId = 0x80400B00;
        STestParam4100 hr{0x81000100, 2, {}, "HR.dat"};
        for (std::uint32_t i = 0; i < 400; ++i) {
            hr.vecSamples.push_back(i);
            // Index 5 on the first row sets the start, so records 0 to 4 are skipped. Row 100
            // reaches 7 and takes records 5 and 6; row 302 reaches 8 and takes record 7.
            channel.vecIndex.push_back(i < 100 ? 5 : (i <= 301 ? 7 : 8));
        }
        channel.vecParams = {hr};
        for (int i = 0; i < 5; ++i) {
            channel.vecEvents.push_back({0x81CC0000, 2, 0, 0}); // before the start: never read
        }
        channel.vecEvents.push_back({0x81AA0000, 2, 0, 0}); // row 100, still in force
        channel.vecEvents.push_back({0x81BB0000, 3, 0, 0}); // row 100, over at once
        channel.vecEvents.push_back({0x81DD0000, 3, 0, 0}); // row 302
        a.vecChannels = {channel};
        // The empty first session must not count as the first row, or the start of the events
        // would be set from nothing.
        a.vecSessions = {{0, 0}, {400, 0}};
        const SExport r = RunExport(a.Files());
        ASSERT_TRUE(r.bOk) << wVersion;
        const std::vector<std::string> vecLines = Lines(r.vecCsv[0]);
        // Rows 301 to 399 are 99 lines, and the header makes 100.
        ASSERT_EQ(vecLines.size(), 100u) << wVersion;
        EXPECT_EQ(vecLines[0], "Date,Time (GMT),HR,Events");
        // Row 301 lies 602 s after the start, at 22:23:22. Only the event of kind 2 from row 100
        // is still in force; the one of kind 3 was shown in a row that was left out.
        EXPECT_EQ(vecLines[1], "11/14/2023,22:23:22,301,0x81AA0000; ") << wVersion;
        EXPECT_EQ(vecLines[2], "11/14/2023,22:23:24,302,0x81AA0000; 0x81DD0000; ") << wVersion;
        EXPECT_EQ(vecLines[3], "11/14/2023,22:23:26,303,0x81AA0000; ") << wVersion;
        EXPECT_EQ(vecLines[99], "11/14/2023,22:26:38,399,0x81AA0000; ") << wVersion;
        EXPECT_EQ(r.strOut.find("0x81CC0000"), std::string::npos) << wVersion;
        EXPECT_EQ(r.strOut.find("0x81BB0000"), std::string::npos) << wVersion;
    }
}

// How records change the events in force: a second start of a code replaces the first at the
// tail; the five kept codes show their latest value, kept across channels (a channel shown
// before another has read its records still shows the older value in that row); a kind other
// than 2 and 3 ends an event in 4100 but only 0 and 1 do in 4101.
TEST(TrendExport4100, AppliesEventRecordsToTheEventsInForce)
{
    for (const std::uint16_t wVersion : {4100, 4101}) {
        CTestTrendArchive4100 a;
        a.wVersion = wVersion;
        a.strMap = "8161B200 X_EVENT_CO2\n8161AF00 X_EVENT_AF\n8161B000 X_EVENT_B0\n"
                   "8161B100 X_EVENT_B1\n";
        STestChannel4100 first;
        first.dwId = 0x80400B00;
        first.strChannelFile = "InfoChOPTICAL.dat";
        // Row 1 takes records 0 to 2, row 2 takes 3 to 6 and row 3 takes 7, the record whose kind
        // the two versions treat differently.
        first.vecIndex = {0, 3, 7, 8, 8};
        // The repeated start moves 0x81AA0000 behind 0x81BB0000 and gives it new flags. The values
        // of the kept codes are tenths written with two decimals: 100 gives 10.00, -5 gives -0.50
        // and 123456 gives 12345.60.
        first.vecEvents = {{0x81AA0000, 2, 0, 0},      {0x81BB0000, 2, 0, 0},
                           {0x81AA0000, 2, 3, 0},      {0x8161B200, 2, 0, 100},
                           {0x8161AF00, 2, 0, -5},     {0x8161B000, 3, 0, 7},
                           {0x8161B100, 2, 0, 123456}, {0x81BB0000, 5, 0, 0}};
        STestChannel4100 second;
        second.dwId = 0x80400D00;
        second.strChannelFile = "InfoChSYS.dat";
        // This channel reads its only record at row 3, after the first channel has been written
        // for that row. The first channel therefore shows 10.00 there and 25.00 from row 4 on.
        second.vecIndex = {0, 0, 0, 1, 1};
        second.vecEvents = {{0x8161B200, 2, 0, 250}};
        a.vecChannels = {first, second};
        a.vecSessions = {{5, 0}};
        const SExport r = RunExport(a.Files());
        ASSERT_TRUE(r.bOk) << wVersion;
        // Kind 5 ends the event in 4100, so it is gone from row 3 on; 4101 ignores that kind and
        // keeps it.
        const std::string strB = wVersion == 4100 ? "" : "0x81BB0000; ";
        EXPECT_EQ(r.vecCsv[0],
                  "Date,Time (GMT),Events\n"
                  "11/14/2023,22:13:20,\n"
                  "11/14/2023,22:13:22,0x81BB0000; 0x81AA0000:AUD:VIS; \n"
                  "11/14/2023,22:13:24,0x81BB0000; 0x81AA0000:AUD:VIS; CO2: 10.00; AF: -0.50; "
                  "B0: 0.70; B1: 12345.60; \n"
                  "11/14/2023,22:13:26," +
                      strB + "0x81AA0000:AUD:VIS; CO2: 10.00; AF: -0.50; B1: 12345.60; " +
                      "CO2: 25.00; \n" + "11/14/2023,22:13:28," + strB +
                      "0x81AA0000:AUD:VIS; CO2: 25.00; AF: -0.50; B1: 12345.60; CO2: 25.00; \n")
            << wVersion;
    }
}

TEST(TrendExport4100, ContinuesTheCsvAfterEvery65534Lines)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    // 65533 rows and a gap line fill the first file; the next rows go to continuation 1, at
    // the first sample after the gap, 2 x 65534 s after the first.
    a.vecSessions = {{65533, 1}, {2, 0}};
    const SExport r = RunExport(a.Files());
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 2u);
    const std::vector<std::string> vecFirst = Lines(r.vecCsv[0]);
    // The header is not part of the limit, so the full file has 65534 lines and one more.
    ASSERT_EQ(vecFirst.size(), 65535u);
    EXPECT_EQ(vecFirst.back(), "Time Gap Present!");
    // The continuation repeats the header. Its first row is 131068 s after the start: one day, 12
    // h, 24 min and 28 s.
    EXPECT_EQ(r.vecCsv[1], "Date,Time (GMT),Events\n"
                           "11/16/2023,10:37:48,\n"
                           "11/16/2023,10:37:50,\n");
    // The ".out" text is never split: one model line, 65535 rows and one gap line.
    EXPECT_EQ(Lines(r.strOut).size(), 1u + 65536u);
}

TEST(TrendExport4100, ReportsAnOutFileThatCannotBeCreated)
{
    const SExport r = RunExport(SmallArchive4100().Files(), [](STrendExportContext& ctx) {
        // The folder does not exist, so creating the first output file fails before any archive
        // data is exported.
        ctx.strTrendDir = JoinPath(ctx.strTrendDir, "missing");
    });
    EXPECT_FALSE(r.bOk);
    ASSERT_EQ(r.vecBoxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the phrase. The same form is used for the CSV starts further down.
    EXPECT_EQ(r.vecBoxes[0].rfind("Could not create ", 0), 0u);
    EXPECT_NE(r.vecBoxes[0].find("missing/Trend_B01.out."), std::string::npos);
}

TEST(TrendExport4100, PostProcessNamesAndAnEmptySessionList)
{
    CTestTrendArchive4100 a = SmallArchive4101();
    // No session means no rows, but the export still succeeds with its header lines.
    a.vecSessions.clear();
    const SExport r =
        RunExport(a.Files(), [](STrendExportContext& ctx) { ctx.bPostProcess = true; });
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.strOut, "Talvex7-2012\n");
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),HR,PI,RAW,RR,Events\n");
}

// Records that cannot be read add no event: a cut event record, an index file that ends.
TEST(TrendExport4100, UnreadableEventsAndIndicesAddNoEvent)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    STestChannel4100 channel;
    channel.dwId = 0x1000;
    // Row 1 asks for record 0, row 2 for record 1, row 3 for none and row 4 for record 2.
    channel.vecIndex = {0, 1, 2, 2, 3};
    channel.vecEvents = {{0x81AA0000, 3, 0, 0}, {0x81BB0000, 2, 0, 0}};
    a.vecChannels = {channel};
    a.vecSessions = {{5, 0}};
    Files files = a.Files();
    // The second record is cut short: the ring holds one whole record and a part.
    files["00001000/Events.dat"].resize(25 + 10);
    const SExport r = RunExport(files);
    ASSERT_TRUE(r.bOk);
    // Row 1 takes up record 0; row 2 reaches the cut record (nothing); row 4 goes on at
    // record 0 again.
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),Events\n"
                           "11/14/2023,22:13:20,\n"
                           "11/14/2023,22:13:22,0x81AA0000; \n"
                           "11/14/2023,22:13:24,\n"
                           "11/14/2023,22:13:26,\n"
                           "11/14/2023,22:13:28,0x81AA0000; \n");

    // Version 4100: the time file ends after two samples; the event in force stays shown.
    CTestTrendArchive4100 b;
    b.wVersion = 4100;
    STestChannel4100 optical;
    optical.dwId = 0x80400B00;
    // Two entries for four rows: rows 2 and 3 have no index to read, so the record that would end
    // the event is never reached.
    optical.vecIndex = {0, 1};
    optical.vecEvents = {{0x81BB0000, 2, 0, 0}, {0x81BB0000, 0, 0, 0}};
    b.vecChannels = {optical};
    b.vecSessions = {{4, 0}};
    const SExport r4100 = RunExport(b.Files());
    ASSERT_TRUE(r4100.bOk);
    EXPECT_EQ(r4100.vecCsv[0], "Date,Time (GMT),Events\n"
                               "11/14/2023,22:13:20,\n"
                               "11/14/2023,22:13:22,0x81BB0000; \n"
                               "11/14/2023,22:13:24,0x81BB0000; \n"
                               "11/14/2023,22:13:26,0x81BB0000; \n");
}

TEST(TrendExport4100, AnIndexStepPastTheRingReadsItsLastPassOnly)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    STestChannel4100 channel;
    channel.dwId = 0x1000;
    // 39999 records from record 0 of a ring of two: the last pass ends with record 0.
    channel.vecIndex = {0, 39999};
    channel.vecEvents = {{0x81AA0000, 2, 0, 0}, {0x81BB0000, 3, 0, 0}};
    a.vecChannels = {channel};
    a.vecSessions = {{2, 0}};
    const SExport r = RunExport(a.Files());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(Lines(r.vecCsv[0]).back(), "11/14/2023,22:13:22,0x81BB0000; 0x81AA0000; ");
}

// Malformed archives: each ends cleanly, failed or with its header.
TEST(TrendExport4100, MalformedArchives)
{
    using Edit = std::function<void(Files&)>;
    // The edits rely on the layouts. In "TrendInfo.dat" byte 2 is the interval and byte 32 the
    // channel count; in "InfoChannels.dat" the entry counts are bytes 8 and 17, nine apart.
    // Sessions take 8 bytes, so 12 leave one whole and a part, which is ignored. With interval 0
    // no time is taken off the end time, so the first row is at 00:07:30. A 16-bit data file cut
    // to 3 bytes keeps its first sample, and the second is "--".
    const struct
    {
        const char* name;
        std::uint16_t wVersion;
        // Changes the finished file map, so a case can drop a file, cut it or set single bytes
        // without the builder having to support it.
        Edit fnEdit;
        bool bOk;
        const char* pszCsvStart; // null: not checked
        const char* pszStatus;   // null: no status line
    } kCases[] = {
        {"4100 InfoChannels.dat missing", 4100, [](Files& f) { f.erase("InfoChannels.dat"); },
         false, "", nullptr},
        {"4100 InfoChannels.dat short", 4100, [](Files& f) { f["InfoChannels.dat"].resize(12); },
         false, "", nullptr},
        {"4100 channel file missing", 4100, [](Files& f) { f.erase("InfoChSYS.dat"); }, false, "",
         nullptr},
        {"4100 channel file short", 4100, [](Files& f) { f["InfoChSYS.dat"].resize(20); }, false,
         "", nullptr},
        {"4100 data file missing", 4100, [](Files& f) { f.erase("PI.dat"); }, false, "", nullptr},
        {"4100 data file empty", 4100, [](Files& f) { f["HR.dat"].clear(); }, true,
         "Date,Time (GMT),HR,SPO2,OXCX,TEMP,PI,RAW,Events\n02/28/2024,23:58:30,--,98.50,", nullptr},
        {"4100 time file missing", 4100, [](Files& f) { f.erase("TimeOPTICAL.dat"); }, false, "",
         nullptr},
        {"4100 event file missing", 4100, [](Files& f) { f.erase("EventSYS.dat"); }, false, "",
         nullptr},
        {"4100 time file empty", 4100, [](Files& f) { f["TimeOPTICAL.dat"].clear(); }, true,
         "Date,Time (GMT),", nullptr},
        {"4100 event file empty", 4100, [](Files& f) { f["EventOPTICAL.dat"].clear(); }, true,
         "Date,Time (GMT),", nullptr},
        {"4100 event file of one byte", 4100, [](Files& f) { f["EventOPTICAL.dat"].resize(1); },
         true, "Date,Time (GMT),", nullptr},
        {"4100 TimeStamp.dat missing", 4100, [](Files& f) { f.erase("TimeStamp.dat"); }, false, "",
         nullptr},
        {"4100 TimeStamp.dat with a part record", 4100,
         [](Files& f) { f["TimeStamp.dat"].resize(12); }, true,
         "Date,Time (GMT),HR,SPO2,OXCX,TEMP,PI,RAW,Events\n02/28/2024,23:58:30,60,", nullptr},
        {"4100 more channels than entries", 4100, [](Files& f) { f["TrendInfo.dat"][32] = 200; },
         false, "", nullptr},
        {"4100 no channels", 4100, [](Files& f) { f["TrendInfo.dat"][32] = 0; }, true,
         "Date,Time (GMT),Events\n02/28/2024,23:58:30,\n", nullptr},
        {"4100 entry count 0", 4100, [](Files& f) { f["InfoChannels.dat"][17] = 0; }, true,
         "Date,Time (GMT),HR,SPO2,OXCX,Events\n", nullptr},
        {"4100 entry count 255", 4100, [](Files& f) { f["InfoChannels.dat"][8] = 255; }, false, "",
         nullptr},
        {"4100 rows past the ring", 4100,
         [](Files& f) {
             // Two sessions of 100000 rows each ask for 200000, more than the 172800 that a full
             // ring holds. This is reported with a status line, unlike the missing files.
             CLeWriter w;
             w.U32(100000);
             w.U32(0);
             w.U32(100000);
             w.U32(0);
             f["TimeStamp.dat"] = w.Data();
         },
         false, "", "Trend Parsing failed."},
        {"4100 interval 0", 4100, [](Files& f) { f["TrendInfo.dat"][2] = 0; }, true,
         "Date,Time (GMT),HR,SPO2,OXCX,TEMP,PI,RAW,Events\n02/29/2024,00:07:30,60,", nullptr},
        {"4100 index values past the ring", 4100,
         [](Files& f) { f["TimeSYS.dat"] = std::vector<unsigned char>(20, 0xFE); }, true,
         "Date,Time (GMT),", nullptr},
        {"4100 event file garbage", 4100,
         [](Files& f) { f["EventOPTICAL.dat"] = std::vector<unsigned char>(100, 0xA5); }, true,
         "Date,Time (GMT),", nullptr},
        {"4101 Channels.dat missing", 4101, [](Files& f) { f.erase("Channels.dat"); }, false, "",
         nullptr},
        {"4101 Channels.dat short", 4101, [](Files& f) { f["Channels.dat"].resize(40); }, false, "",
         nullptr},
        {"4101 Parameters.dat short", 4101,
         [](Files& f) { f["00001000/Parameters.dat"].resize(20); }, false, "", nullptr},
        {"4101 Parameters.dat missing", 4101, [](Files& f) { f.erase("00001000/Parameters.dat"); },
         true, "Date,Time (GMT),RR,Events\n", nullptr},
        {"4101 data files missing", 4101,
         [](Files& f) {
             // One file goes from each of the two channels that have columns: HR and RR disappear
             // from the header and the others move up.
             f.erase("00001000/81000100.dat");
             f.erase("00003000/81000500.dat");
         },
         true, "Date,Time (GMT),PI,RAW,Events\n11/14/2023,22:13:20,1,--,\n", nullptr},
        {"4101 data file empty", 4101, [](Files& f) { f["00001000/81000100.dat"].clear(); }, true,
         "Date,Time (GMT),HR,PI,RAW,RR,Events\n11/14/2023,22:13:20,--,1,", nullptr},
        {"4101 data file of an odd size", 4101,
         [](Files& f) { f["00001000/81000100.dat"].resize(3); }, true,
         "Date,Time (GMT),HR,PI,RAW,RR,Events\n11/14/2023,22:13:20,70,1,--,12,\n"
         "11/14/2023,22:13:22,--,",
         nullptr},
        {"4101 no index file", 4101, [](Files& f) { f.erase("00001000/c0400abc.DAT"); }, true,
         "Date,Time (GMT),HR,PI,RAW,RR,Events\n11/14/2023,22:13:20,70,1,--,12,\n"
         "11/14/2023,22:13:22,--,--,--,--,\n",
         nullptr},
        {"4101 Events.dat missing", 4101, [](Files& f) { f.erase("00001000/Events.dat"); }, true,
         "Date,Time (GMT),HR,PI,RAW,RR,Events\n11/14/2023,22:13:20,70,1,--,12,\n"
         "11/14/2023,22:13:22,--,--,--,--,\n",
         nullptr},
        {"4101 Sessions.dat missing", 4101, [](Files& f) { f.erase("Sessions.dat"); }, false, "",
         nullptr},
        {"4101 index values all ones", 4101,
         [](Files& f) { f["00001000/c0400abc.DAT"] = std::vector<unsigned char>(16, 0xFF); }, true,
         "Date,Time (GMT),", nullptr},
        {"4101 huge on count", 4101,
         [](Files& f) {
             // A single session of 0xFFFFFFFF rows must be refused by its count, not tried row by
             // row.
             CLeWriter w;
             w.U32(0xFFFFFFFF);
             w.U32(0);
             f["Sessions.dat"] = w.Data();
         },
         false, "", "Trend Parsing failed."},
        {"4101 huge off count", 4101,
         [](Files& f) {
             // A huge gap does not fail, because missing samples take no rows. The expected text
             // stops after the gap line, so the time of the row behind it is left open.
             CLeWriter w;
             w.U32(1);
             w.U32(0xFFFFFFFF);
             w.U32(1);
             w.U32(0);
             f["Sessions.dat"] = w.Data();
         },
         true,
         "Date,Time (GMT),HR,PI,RAW,RR,Events\n11/14/2023,22:13:20,70,1,--,12,\n"
         "Time Gap Present!\n",
         nullptr},
    };
    for (const auto& c : kCases) {
        // Built anew for each case, so one edit cannot reach the next.
        Files files = c.wVersion == 4100 ? SmallArchive4100().Files() : SmallArchive4101().Files();
        c.fnEdit(files);
        const SExport r = RunExport(files);
        EXPECT_EQ(r.bOk, c.bOk) << c.name;
        if (c.pszCsvStart != nullptr) {
            // An empty start matches any text; such a case only asks that the result has a CSV
            // entry.
            EXPECT_EQ(r.vecCsv[0].rfind(c.pszCsvStart, 0), 0u) << c.name << "\n" << r.vecCsv[0];
        }
        if (c.pszStatus != nullptr) {
            EXPECT_EQ(r.vecStatus, std::vector<std::string>{c.pszStatus}) << c.name;
        } else {
            EXPECT_TRUE(r.vecStatus.empty()) << c.name;
        }
        // The model line is there even when the export fails, so it has to be written before the
        // channels are read.
        EXPECT_EQ(r.strOut.rfind("Talvex7-2012\n", 0), 0u) << c.name;
    }
}

// Names from "InfotypeMap.dat" are file names inside the extraction folder: one that leaves
// it is refused even when a file lies there.
TEST(TrendExport4100, RefusesMapNamesThatLeaveTheFolder)
{
    const struct
    {
        const char* name;
        const char* pszMapLine;
    } kCases[] = {
        {"channel file in a subfolder", "80400B00 X_PARAM_sub/InfoChOPTICAL\n"},
        {"channel file above the folder", "80400B00 X_PARAM_../InfoChOPTICAL\n"},
        {"data file with a backslash", "81000100 X_PARAM_..\\HR\n"},
        {"data file above the folder", "81000100 X_PARAM_../HR\n"},
        {"data file with dots only", "81000100 X_PARAM_..\n"},
    };
    for (const auto& c : kCases) {
        CTestTrendArchive4100 a = SmallArchive4100();
        // The added line repeats an id that the map already has, and the later line wins. Only
        // this one name differs from an archive that exports well.
        a.strMap += c.pszMapLine;
        Files files = a.Files();
        // The files the hostile names point at exist.
        files["sub/InfoChOPTICAL.dat"] = files["InfoChOPTICAL.dat"];
        const SExport r = RunExport(files, nullptr, [&files](const CTempFolder& temp) {
            // Placed beside the archive's folder, where "../" leads. With the files in place, a
            // failure can only come from the check of the name and not from a missing file.
            WriteFileBytes(temp / "InfoChOPTICAL.dat", files["InfoChOPTICAL.dat"]);
            WriteFileBytes(temp / "HR.dat", files["HR.dat"]);
            WriteFileBytes(temp / "..dat", files["HR.dat"]);
        });
        EXPECT_FALSE(r.bOk) << c.name;
        // Refusal comes before the CSV header is written.
        EXPECT_EQ(r.vecCsv[0], "") << c.name;
    }
}

// Through the driver with the real unzip: both versions are exported in UTC whatever the
// instrument's zone, and a successful archive is removed.
TEST(TrendExport4100, ProcessesArchivesOfBothVersionsInUtc)
{
    for (const std::uint16_t wVersion : {4100, 4101}) {
        CTestTrendArchive4100 a;
        a.wVersion = wVersion;
        // Version 4100 takes its step from the header, so the second row is 120 s on; 4101 ignores
        // this value and steps 2 s.
        a.bySampleInterval = 120;
        a.strMap = wVersion == 4100 ? "81000100 X_PARAM_HR\n" : "81000100 X_HR\n";
        STestChannel4100 channel;
        channel.dwId = 0x80400B00;
        channel.vecParams.push_back({0x81000100, 2, {60, 61}, "HR.dat"});
        channel.vecIndex = {0, 0};
        a.vecChannels = {channel};
        a.vecSessions = {{2, 0}};
        CTempFolder temp;
        const std::string strName = "Trend_11-14-2023_22-13-20";
        CRecordingOwnerWindow wnd;
        // The zone passed here is hours away from UTC, so a row written in local time could not
        // match the times below.
        ASSERT_TRUE(ProcessTrendZip(temp.Path(), strName, a.Files(), "America/Chicago", wnd))
            << wVersion;
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        const std::string strSecond = wVersion == 4100 ? "22:15:20" : "22:13:22";
        EXPECT_EQ(ReadTextFile(temp / (strName + ".csv")), "Date,Time (GMT),HR,Events\n"
                                                           "11/14/2023,22:13:20,60,\n"
                                                           "11/14/2023," +
                                                               strSecond + ",61,\n")
            << wVersion;
        // After success both the zip and the folder extracted from it are gone; only the exported
        // files stay.
        EXPECT_FALSE(PathExists(temp / (strName + ".zip")));
        EXPECT_FALSE(PathExists(temp / strName));
        const std::vector<std::string> vecStatus = wnd.StatusLines();
        ASSERT_FALSE(vecStatus.empty());
        EXPECT_NE(vecStatus.back().find("Processing successful!"), std::string::npos);
    }
}

// Counts come from the files: 30 channels, 60 parameters, names of 60 characters.
TEST(TrendExport4100, KeepsEveryChannelParameterAndNameWhole)
{
    const std::string strLong(60, 'N');
    for (const std::uint16_t wVersion : {4100, 4101}) {
        CTestTrendArchive4100 a;
        a.wVersion = wVersion;
        std::string strHeader = "Date,Time (GMT),";
        std::string strRow = "11/14/2023,22:13:20,";
        for (std::uint32_t c = 0; c < 30; ++c) {
            STestChannel4100 channel;
            channel.dwId = 0x80400B00 + c;
            channel.strChannelFile = "InfoChC" + std::to_string(c) + ".dat";
            // Only version 4100 finds a channel's file through the map, so only it needs an entry
            // for each channel.
            if (wVersion == 4100) {
                a.strMap += CTestTrendArchive::Hex8(channel.dwId) + " X_PARAM_InfoChC" +
                            std::to_string(c) + "\n";
            }
            for (std::uint32_t p = 0; p < 2; ++p) {
                // Ids, names and sample values all follow from the same running number, 2 * c + p,
                // so a swapped or lost column shows up in the header and in the row.
                const std::uint32_t dwId = 0x81000000 + 2 * c + p;
                const std::string strName = strLong + std::to_string(2 * c + p);
                a.strMap += CTestTrendArchive::Hex8(dwId) +
                            (wVersion == 4100 ? " X_PARAM_" : " X_") + strName + "\n";
                channel.vecParams.push_back({dwId, 2, {2 * c + p}, strName + ".dat"});
                strHeader += strName + ",";
                strRow += std::to_string(2 * c + p) + ",";
            }
            channel.vecIndex = {0};
            a.vecChannels.push_back(channel);
        }
        // One row is enough, since the test is about the width of the table.
        a.vecSessions = {{1, 0}};
        const SExport r = RunExport(a.Files());
        ASSERT_TRUE(r.bOk) << wVersion;
        EXPECT_EQ(r.vecCsv[0], strHeader + "Events\n" + strRow + "\n") << wVersion;
    }
}

// A ',' in a name from the archive's map would shift the header against the rows.
TEST(TrendExport4100, HeaderNamesAreMadeCsvSafe)
{
    for (const std::uint16_t wVersion : {4100, 4101}) {
        CTestTrendArchive4100 a;
        a.wVersion = wVersion;
        STestChannel4100 channel;
        channel.dwId = 0x80400B00;
        channel.strChannelFile = "InfoChC0.dat";
        if (wVersion == 4100) {
            // The id in lower case still finds the channel 0x80400B00: in this map the channel is
            // looked up by number, not by spelling.
            a.strMap += "80400b00 X_PARAM_InfoChC0\n";
        }
        a.strMap += wVersion == 4100 ? "81000001 X_PARAM_H,R\n" : "81000001 X_H,R\n";
        // The data file keeps the ',' in its name. Only the header text gets ';', so the
        // replacement must not be made on the name used to open the file.
        channel.vecParams.push_back({0x81000001, 2, {60}, "H,R.dat"});
        channel.vecIndex = {0};
        a.vecChannels = {channel};
        a.vecSessions = {{1, 0}};
        const SExport r = RunExport(a.Files());
        ASSERT_TRUE(r.bOk) << wVersion;
        EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),H;R,Events\n11/14/2023,22:13:20,60,\n") << wVersion;
    }
}

// Of the files that match "C040*.dat" in any letter case, the first the folder search gives
// is the index file.
TEST(TrendExport4100, UsesTheFirstIndexFileOfTheFolder)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    STestChannel4100 channel;
    channel.dwId = 0x1000;
    channel.strIndexFile = "c0400001.dat";
    // The event belongs to row 1 by this file alone.
    channel.vecIndex = {0, 1};
    channel.vecEvents = {{0x81AA0000, 3, 0, 0}};
    a.vecChannels = {channel};
    a.vecSessions = {{2, 0}};
    Files files = a.Files();
    // Eight zero bytes are two index values of 0, which would give no event, so using this file or
    // the next would leave the last row empty. The next does not match the pattern at all.
    files["00001000/C0400002.DAT"] = std::vector<unsigned char>(8, 0);
    files["00001000/X0400000.dat"] = std::vector<unsigned char>(8, 0);
    const SExport r = RunExport(files);
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(Lines(r.vecCsv[0]).back(), "11/14/2023,22:13:22,0x81AA0000; ");
}

} // namespace
