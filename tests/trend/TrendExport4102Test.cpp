#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "support/TrendExportResult.h"
#include "trend/LabelKey.h"
#include "trend/TimeZones.h"
#include "trend/TrendExport.h"

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

const char kArchive[] = "Trend_A01";
constexpr std::int64_t kEventRingRecordsForTest = 60000;

using SExport = STrendExportResult;

// Exports the archive's files from a fresh folder; fnSetup may change the context.
SExport RunExport(const Files& files,
                  const std::function<void(STrendExportContext&)>& fnSetup = nullptr,
                  const std::string& strZone = "GMT", const CTimeZoneRegistry* pRegistry = nullptr)
{
    CTempFolder temp;
    const std::string strFolder = temp / kArchive;
    EXPECT_TRUE(CTestTrendArchive::Write(strFolder, files));
    CTrendArchiveInfo info;
    EXPECT_TRUE(info.ReadTrendInfo(strFolder));
    info.ReadInfotypeMap(strFolder);
    CRecordingOwnerWindow wnd;
    CInstrumentTime time(pRegistry, &wnd);
    time.m_strTimeZone = strZone;
    STrendExportContext ctx;
    ctx.pWnd = &wnd;
    ctx.strTrendDir = temp.Path();
    ctx.strExtractFolder = strFolder;
    ctx.strArchiveName = kArchive;
    ctx.strModel = "Tavik";
    ctx.pInfo = &info;
    ctx.pTime = &time;
    if (fnSetup) {
        fnSetup(ctx);
    }
    SExport result;
    result.bOk = ExportTrend4102(ctx);
    CollectTrendExport(ctx, wnd, result);
    result.strZone = time.m_strTimeZone;
    return result;
}

// Two channels, four parameters of four value types, two sessions with a gap of two samples
// and one alarm: the small archive whose output is worked out by hand below.
CTestTrendArchive SmallArchive(std::uint16_t wVersion)
{
    CTestTrendArchive a;
    a.wVersion = wVersion;
    a.dwSampleCounter = 1007;   // first sample index 1000
    a.dwFirstTime = 1700000000; // 2023-11-14 22:13:20 UTC
    a.strMap = "1000 SKARN_X_MOD_REGOX_L1\n2000 SKARN_OFF_X_SYS\n"
               "81000100 X_HR\n81000200 X_SPO2\n81000300 X_TEMP\n81000400 X_OXCX\n"
               "8160D100 X_EVENT_ALARM_HIGH\n";
    STestTrendChannel regox;
    regox.dwChannelId = 0x1000;
    regox.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {60, 61, 0xFFFFFFFF, 63, 64}});
    regox.vecParams.push_back({0x81000200, 0xFFFFFFFF, 18, {9850, 9900, 10000, 0xFFFF, 9700}});
    regox.vecInfos = {{0x8160D100, 2}};
    regox.vecEvents.push_back({0, 2 * 1001, 3, 3, 140, 0});
    STestTrendChannel sys;
    sys.dwChannelId = 0x2000;
    sys.dwTrendId = 7; // its parameter list has a 12-byte header
    sys.vecParams.push_back({0x81000300, 0x8000, 21, {3650, 0xFF88, 3700, 3710, 3720}});
    sys.vecParams.push_back({0x81000400, 0xFFFFFFFF, 11, {755, 760, 0, 999, 1}});
    a.vecChannels = {regox, sys};
    a.vecSessions = {{3, 2}, {2, 0}};
    return a;
}

class TrendExportShortSessions : public ::testing::TestWithParam<std::uint16_t>
{};

TEST_P(TrendExportShortSessions, WritesTheHandWorkedRows)
{
    const SExport r = RunExport(SmallArchive(GetParam()).Files());
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 1u);
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),HR_L1,SPO2_L1,TEMP,OXCX,Events\n"
                           "11/14/2023,22:13:20,60,98.50,36.50,75,\n"
                           "11/14/2023,22:13:22,61,99.00,-1.20,76,ALARM_HIGH_L1: 140:AUD:VIS; \n"
                           "11/14/2023,22:13:24,--,100.00,37.00,0,\n"
                           "Time Gap Present!\n"
                           "11/14/2023,22:13:30,63,--,37.10,99,\n"
                           "11/14/2023,22:13:32,64,97.00,37.20,0,\n");
    EXPECT_EQ(r.strOut, "Talvex7-2012\n"
                        "11/14/2023,22:13:20,HR_L1=60,SPO2_L1=98.50,TEMP=36.50,OXCX=75,\n"
                        "11/14/2023,22:13:22,HR_L1=61,SPO2_L1=99.00,TEMP=-1.20,OXCX=76,"
                        "Evt=ALARM_HIGH_L1: 140:AUD:VIS; \n"
                        "11/14/2023,22:13:24,HR_L1=--,SPO2_L1=100.00,TEMP=37.00,OXCX=0,\n"
                        "Time Gap Present!\n"
                        "11/14/2023,22:13:30,HR_L1=63,SPO2_L1=--,TEMP=37.10,OXCX=99,\n"
                        "11/14/2023,22:13:32,HR_L1=64,SPO2_L1=97.00,TEMP=37.20,OXCX=0,\n");
    EXPECT_TRUE(r.vecStatus.empty());
    EXPECT_FALSE(r.bSessionRecords);
}

INSTANTIATE_TEST_SUITE_P(Versions, TrendExportShortSessions, ::testing::Values(4102, 4103));

std::vector<unsigned char> Scrambled(const std::string& strSerial, const std::string& strText)
{
    LabelKey key;
    EXPECT_TRUE(MakeLabelKey(strSerial, key));
    std::vector<unsigned char> vec(80, 0);
    for (std::size_t i = 0; i <= strText.size() && i < 80; ++i) {
        const unsigned char by = i < strText.size() ? strText[i] : 0;
        vec[i] = key[i % 16] ^ by;
    }
    return vec;
}

// Labelled sessions: the trend mode and two labels of each session, de-scrambled with the key of
// the instrument's serial number.
CTestTrendArchive LabelledArchive(std::uint16_t wVersion)
{
    CTestTrendArchive a;
    a.wVersion = wVersion;
    a.dwSampleCounter = 50000;
    a.dwFirstTime = 1709247596; // 2024-02-29 22:59:56 UTC
    a.strMap = "81000100 X_HR\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0xABCDEF01;
    channel.vecParams.push_back({0x81000100, 0xFFFFFFFF, 4, {70, 71, 72, 73}});
    a.vecChannels = {channel};
    STestTrendSession first{2, 1, 2, Scrambled("SN00012345", "Bed 1, West\nWing, A"), {}};
    // The stored session label de-scrambles to an empty text.
    first.vecSession = Scrambled("SN00012345", "");
    STestTrendSession second{2, 0, 7, Scrambled("SN00012345", "Bed 2"),
                             Scrambled("SN00012345", "Night\rshift")};
    a.vecSessions = {first, second};
    return a;
}

class TrendExportLabelledSessions : public ::testing::TestWithParam<std::uint16_t>
{};

TEST_P(TrendExportLabelledSessions, WritesModesAndLabels)
{
    const SExport r = RunExport(
        LabelledArchive(GetParam()).Files(),
        [](STrendExportContext& ctx) {
            ctx.strSerial = "SN00012345";
            ctx.bSerialKnown = true;
            ctx.strModel = "Morlan";
        },
        "Etc/GMT-2");
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 1u);
    // Two hours east of UTC, across the end of a leap-year February.
    EXPECT_EQ(r.vecCsv[0], "Date,Time (Etc/GMT-2),Trend Mode,Vigilo Label,Session Label,HR,Events\n"
                           "03/01/2024,00:59:56,Session Record,Bed 1; West Wing; A,--,70,\n"
                           "03/01/2024,00:59:58,Session Record,Bed 1; West Wing; A,--,71,\n"
                           "Time Gap Present!\n"
                           "03/01/2024,01:00:02,--,Bed 2,Night shift,72,\n"
                           "03/01/2024,01:00:04,--,Bed 2,Night shift,73,\n");
    EXPECT_EQ(r.strOut, "Kiv97\n"
                        "03/01/2024,00:59:56,Trend Mode=Session Record,"
                        "Vigilo Label=Bed 1; West Wing; A,Session Label=--,HR=70,\n"
                        "03/01/2024,00:59:58,Trend Mode=Session Record,"
                        "Vigilo Label=Bed 1; West Wing; A,Session Label=--,HR=71,\n"
                        "Time Gap Present!\n"
                        "03/01/2024,01:00:02,Trend Mode=--,"
                        "Vigilo Label=Bed 2,Session Label=Night shift,HR=72,\n"
                        "03/01/2024,01:00:04,Trend Mode=--,"
                        "Vigilo Label=Bed 2,Session Label=Night shift,HR=73,\n");

    // Without a known serial number both labels are "--".
    const SExport unknown = RunExport(LabelledArchive(GetParam()).Files());
    ASSERT_TRUE(unknown.bOk);
    EXPECT_NE(unknown.vecCsv[0].find("02/29/2024,22:59:56,Session Record,--,--,70,\n"),
              std::string::npos);
    EXPECT_NE(unknown.vecCsv[0].find("02/29/2024,23:00:04,--,--,--,73,\n"), std::string::npos);
    EXPECT_EQ(unknown.strOut.substr(0, 13), "Talvex7-2012\n");
}

INSTANTIATE_TEST_SUITE_P(Versions, TrendExportLabelledSessions, ::testing::Values(4104, 4105));

TEST(TrendExport4102, ModelNamesZoneAndOutputNames)
{
    const struct
    {
        const char* pszModel;
        const char* pszLine;
    } kModels[] = {{"Tavik", "Talvex7-2012\n"},
                   {"Morlan", "Kiv97\n"},
                   {"Quillet", "Kiv67\n"},
                   {"Norrim", "Norrim\n"},
                   {"", "Norrim\n"}};
    CTestTrendArchive a = SmallArchive(4102);
    a.vecChannels.clear();
    a.vecSessions = {{1, 0}};
    for (const auto& m : kModels) {
        const SExport r = RunExport(a.Files(), [&](STrendExportContext& ctx) {
            ctx.strModel = m.pszModel;
            ctx.bPostProcess = true;
        });
        ASSERT_TRUE(r.bOk) << m.pszModel;
        EXPECT_EQ(r.strOut.substr(0, r.strOut.find('\n') + 1), m.pszLine);
        EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),Events\n11/14/2023,22:13:20,\n");
    }

    // A zone whose Windows key is missing resolves as "GMT" before the header is written.
    class CNoKeys : public CTimeZoneRegistry
    {
    public:
        bool KeyExists(const std::string&) const override { return false; }
        long QueryTzi(const std::string&, STimeZoneInformation&) const override
        {
            return kErrorFileNotFound;
        }
    } noKeys;
    const SExport r = RunExport(a.Files(), nullptr, "America/Chicago", &noKeys);
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.strZone, "GMT");
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),Events\n11/14/2023,22:13:20,\n");
}

// Names from the archive's map and the zone name from the instrument go into the header
// CSV-safe, so that the header keeps its columns over the rows.
TEST(TrendExport4102, HeaderNamesAreMadeCsvSafe)
{
    CTestTrendArchive a;
    a.wVersion = 4103;
    a.strMap = "1000 SKARN_X_MOD\n81000100 X_H,R\n81000200 X_SPO2\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0x1000;
    channel.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {60}});
    channel.vecParams.push_back({0x81000200, 0xFFFFFFFF, 2, {98}});
    a.vecChannels = {channel};
    a.vecSessions = {{1, 0}};
    const SExport r = RunExport(a.Files(), nullptr, "Ward,7");
    ASSERT_TRUE(r.bOk);
    ASSERT_EQ(r.vecCsv.size(), 1u);
    EXPECT_EQ(r.vecCsv[0], "Date,Time (Ward;7),H;R,SPO2,Events\n11/14/2023,22:13:20,60,98,\n");
}

TEST(TrendExport4102, ARowTimeThatCannotBeConvertedFallsBackToUtc)
{
    // A rule whose transition dates are out of range cannot convert any time.
    class CBadRule : public CTimeZoneRegistry
    {
    public:
        bool KeyExists(const std::string&) const override { return true; }
        long QueryTzi(const std::string& strKey, STimeZoneInformation& tzi) const override
        {
            GetBuiltinTimeZoneRegistry().QueryTzi(strKey, tzi);
            tzi.DaylightDate.wDay = 7;
            return kErrorSuccess;
        }
    } badRule;
    const SExport r =
        RunExport(SmallArchive(4102).Files(), nullptr, "America/Los_Angeles", &badRule);
    ASSERT_TRUE(r.bOk);
    const std::string& strCsv = r.vecCsv[0];
    EXPECT_NE(strCsv.find("Time (America/Los_Angeles)"), std::string::npos);
    EXPECT_NE(strCsv.find("\n11/14/2023,22:13:20,60,"), std::string::npos);
    EXPECT_NE(strCsv.find("Time Gap Present!\n11/14/2023,22:13:30,63,"), std::string::npos);
}

// Two channels without parameters whose events cover every naming rule, across two sessions,
// the gap between them and the gap after the last one. First sample index 1000; rows 0 to 3
// are samples 1000 to 1003, samples 1004 to 1006 are a gap, rows 4 to 6 are samples 1007 to
// 1009, samples 1010 and 1011 a gap at the end.
CTestTrendArchive EventArchive()
{
    CTestTrendArchive a;
    a.dwSampleCounter = 1012;
    a.strMap = "8160D100 X_EVENT_ALARM\n8160CC00 X_EVENT_APNEA\n81630600 X_EVENT_HB_UNIT\n"
               "81639C00 X_EVENT_RISK\n81AAAA00 X_EVENT_NOTE\n81CCCC00 X_EVENT_CH\n"
               "81DDDD00 X_EVENT_FX\n81EEEE00 X_EVENT_FL\n81123400 X_EVENT_BEVT\n";
    a.vecSessions = {{4, 3}, {3, 2}};
    STestTrendChannel c;
    c.dwChannelId = 0x3000;
    c.nStoredParamCount = 0; // no parameters
    c.vecInfos = {{0x8160D100, 2},  {0x8160CC00, 3},  {0x81630B00, 0}, {0x81630600, 0},
                  {0x81639C00, 0},  {0x81AAAA00, 10}, {0x81BBBB00, 2}, {0x81CCCC00, 8},
                  {0x81DDDD00, 15}, {0x81EEEE00, 1}};
    c.strPayload = std::string("first,line\nX") + '\0' + "ab";
    const auto T = [](std::uint32_t nSample) { return 2 * nSample; };
    c.vecEvents = {
        {0, T(990), 2, 0, 5, 0},           // e0: before the first sample
        {0, T(1002) + 1, 2, 0, 6, 1},      // e1: its earlier record e0: in force from row 0
        {1, T(1001), 2, 0, 30, 0},         // e2: shown once whatever its kind
        {2, T(1003), 3, 3, 3, 0},          // e3: manual event 3, no flags
        {2, T(1009), 3, 0, 500, 0},        // e4: manual number past the table: its key
        {7, T(1005), 3, 0, 'x', 0},        // e5: in the gap: the first row after it
        {3, T(1007), 3, 0, 1, 0},          // e6: unit 1
        {0, T(1008), 1, 0, 0, 0},          // e7: ends ALARM
        {4, T(1008), 3, 0, 0xFE05, 0},     // e8: risk 5, score E
        {5, T(1009), 3, 2, 13, 0},         // e9: payload text wrapping at the end of the file
        {6, T(1009), 3, 3, 1, 0},          // e10: no name: the key alone
        {8, T(1010), 2, 0, 1, 0},          // e11: in the gap after the last session: not shown
        {9, T(1006), 2, 0, 0xFFFFFFF9, 0}, // e12: in the gap, lasting
        {3, T(1012), 3, 0, 0, 0},          // e13: past the last sample
        {11, T(1000), 3, 0, 0, 0},         // e14: its description cannot be read
        {0, T(1004), 2, 0, 9, 0},          // e15: ALARM again: replaces e1, moves to the end
    };
    STestTrendChannel second;
    second.dwChannelId = 0x3001;
    second.nStoredParamCount = 0;
    second.vecInfos = {{0x81123400, 0}};
    second.vecEvents = {{0, T(1000), 3, 0, 0, 0}};
    a.vecChannels = {c, second};
    return a;
}

TEST(TrendExport4102, EventsInForceAcrossSessionsAndGaps)
{
    const SExport r = RunExport(EventArchive().Files());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.vecCsv[0],
              "Date,Time (GMT),Events\n"
              "11/14/2023,22:13:20,ALARM: 6; BEVT; \n"
              "11/14/2023,22:13:22,ALARM: 6; APNEA: 30 seconds; \n"
              "11/14/2023,22:13:24,ALARM: 6; \n"
              "11/14/2023,22:13:26,ALARM: 6; EVENT_MANUAL_OR_ROUTINE_INTUBATED; \n"
              "Time Gap Present!\n"
              "11/14/2023,22:13:34,CH: x; HB_UNIT: mmol/L; FL: -7.00; ALARM: 9; \n"
              "11/14/2023,22:13:36,FL: -7.00; RISK: Risk=5 Score=E; \n"
              "11/14/2023,22:13:38,FL: -7.00; 0x81630B00; NOTE: abfirst;line X:VIS; 0x81BBBB00; \n"
              "Time Gap Present!\n");
    EXPECT_NE(r.strOut.find("\n11/14/2023,22:13:20,Evt=ALARM: 6; Evt=BEVT; \n"), std::string::npos);
}

TEST(TrendExport4102, TheEventRingStartsAtItsOldestRecord)
{
    // 60005 events written: the oldest is record 5, the newest record 4.
    CTestTrendArchive a;
    a.dwSampleCounter = 1001;
    a.strMap = "81000100 X_EVENT_OLD\n81000200 X_EVENT_NEW\n81000300 X_EVENT_MID\n";
    a.vecSessions = {{1, 0}};
    STestTrendChannel c;
    c.dwChannelId = 9;
    c.nStoredParamCount = 0;
    c.vecInfos = {{0x81000100, 0}, {0x81000200, 0}, {0x81000300, 0}};
    c.vecEvents.assign(kEventRingRecordsForTest, STestTrendEvent{2, 0, 3, 0, 0, 0});
    c.vecEvents[5] = {0, 2000, 3, 0, 0, 0};
    c.vecEvents[30000] = {2, 2000, 3, 0, 0, 0};
    c.vecEvents[4] = {1, 2000, 3, 0, 0, 0};
    c.nEventCount = kEventRingRecordsForTest + 5;
    a.vecChannels = {c};
    SExport r = RunExport(a.Files());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),Events\n11/14/2023,22:13:20,OLD; MID; NEW; \n");

    // Ten events written: records 0 to 9 in file order, whatever else the file holds.
    a.vecChannels[0].nEventCount = 10;
    r = RunExport(a.Files());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.vecCsv[0], "Date,Time (GMT),Events\n11/14/2023,22:13:20,NEW; OLD; \n");
}

// One parameter of one channel and the given sessions; the value of each row is its row index.
CTestTrendArchive CountingArchive(const std::vector<STestTrendSession>& vecSessions)
{
    CTestTrendArchive a;
    a.dwSampleCounter = 300000;
    a.dwFirstTime = 1704067200; // 2024-01-01 00:00:00 UTC
    a.strMap = "81000100 X_N\n";
    a.vecSessions = vecSessions;
    STestTrendChannel channel;
    channel.dwChannelId = 1;
    STestTrendParam param{0x81000100, 0xFFFFFFFF, 2, {}};
    for (std::uint32_t i = 0; i < a.Rows(); ++i) {
        param.vecSamples.push_back(i);
    }
    channel.vecParams = {param};
    a.vecChannels = {channel};
    return a;
}

std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> vec;
    std::size_t nStart = 0;
    while (nStart < str.size()) {
        const std::size_t nEnd = str.find('\n', nStart);
        vec.push_back(str.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vec;
}

std::string ValueOf(const std::string& strLine)
{
    // "MM/DD/YYYY,hh:mm:ss,value,"
    return strLine.size() > 20 ? strLine.substr(20, strLine.size() - 21) : strLine;
}

TEST(TrendExport4102, ContinuesTheCsvAfter65534DataLines)
{
    const std::string kHeader = "Date,Time (GMT),N,Events";
    struct Case
    {
        const char* pszName;
        std::vector<STestTrendSession> vecSessions;
        // Per file: data lines, first and last data line value ("gap" for the gap line).
        std::vector<std::tuple<std::size_t, std::string, std::string>> vecFiles;
    };
    const Case kCases[] = {
        {"65533 rows", {{65533, 0}}, {{65533, "0", "65532"}}},
        {"exactly 65534 rows: the continuation holds only its header",
         {{65534, 0}},
         {{65534, "0", "65533"}, {0, "", ""}}},
        {"65535 rows", {{65535, 0}}, {{65534, "0", "65533"}, {1, "65534", "65534"}}},
        {"a split right after a gap line",
         {{65533, 1}, {2, 0}},
         {{65534, "0", "gap"}, {2, "65533", "65534"}}},
        {"a gap line right after a split",
         {{65534, 3}, {1, 0}},
         {{65534, "0", "65533"}, {2, "gap", "65534"}}},
    };
    for (const Case& c : kCases) {
        const SExport r = RunExport(CountingArchive(c.vecSessions).Files());
        ASSERT_TRUE(r.bOk) << c.pszName;
        ASSERT_EQ(r.vecCsv.size(), c.vecFiles.size()) << c.pszName;
        std::size_t nOutLines = 1;
        for (std::size_t f = 0; f < c.vecFiles.size(); ++f) {
            const std::vector<std::string> vecLines = Lines(r.vecCsv[f]);
            ASSERT_EQ(vecLines.size(), std::get<0>(c.vecFiles[f]) + 1) << c.pszName << " " << f;
            EXPECT_EQ(vecLines[0], kHeader);
            nOutLines += vecLines.size() - 1;
            if (vecLines.size() == 1) {
                continue;
            }
            const auto Text = [](const std::string& strLine) {
                return strLine == "Time Gap Present!" ? std::string("gap") : ValueOf(strLine);
            };
            EXPECT_EQ(Text(vecLines[1]), std::get<1>(c.vecFiles[f])) << c.pszName << " " << f;
            EXPECT_EQ(Text(vecLines.back()), std::get<2>(c.vecFiles[f])) << c.pszName << " " << f;
        }
        // The ".out" file is never split.
        EXPECT_EQ(Lines(r.strOut).size(), nOutLines) << c.pszName;
    }
}

// Two listed archives with one name before the first '.' are saved as B and B_2; the first
// one's third CSV file is named B_2.csv, as the second one's first CSV. The second export of
// the run must not empty the first one's file (its zip is gone by then): it fails, and keeps
// its own zip.
TEST(TrendExport4102, NeverEmptiesAFileAnEarlierArchiveOfTheRunWrote)
{
    CTempFolder temp;
    std::set<std::string> setRunOutputs;
    const auto fnExport = [&](const std::string& strName, const CTestTrendArchive& archive) {
        const std::string strFolder = temp / ("extracted_" + strName);
        EXPECT_TRUE(CTestTrendArchive::Write(strFolder, archive.Files()));
        CTrendArchiveInfo info;
        EXPECT_TRUE(info.ReadTrendInfo(strFolder));
        info.ReadInfotypeMap(strFolder);
        CInstrumentTime time;
        time.m_strTimeZone = "GMT";
        STrendExportContext ctx;
        ctx.strTrendDir = temp.Path();
        ctx.strExtractFolder = strFolder;
        ctx.strArchiveName = strName;
        ctx.pInfo = &info;
        ctx.pTime = &time;
        ctx.pRunOutputs = &setRunOutputs;
        return ExportTrend4102(ctx);
    };
    ASSERT_TRUE(fnExport("B", CountingArchive({{2 * 65534 + 1, 0}})));
    const std::string strThird = ReadTextFile(temp / "B_2.csv");
    ASSERT_EQ(Lines(strThird).size(), 2u); // the header and the last row
    EXPECT_FALSE(fnExport("B_2", CountingArchive({{3, 0}})));
    EXPECT_EQ(ReadTextFile(temp / "B_2.csv"), strThird);
    // An archive of another name is not held back.
    EXPECT_TRUE(fnExport("C", CountingArchive({{3, 0}})));
}

} // namespace

namespace {

// One channel with a parameter-list header, two parameters, one event and a gap; the base of
// the malformed-archive cases.
CTestTrendArchive BaseArchive()
{
    CTestTrendArchive a;
    a.dwSampleCounter = 1004;
    a.strMap = "81000100 X_HR\n81000200 X_SP\n8160D100 X_EVENT_EV\n";
    a.vecSessions = {{2, 1}, {1, 0}};
    STestTrendChannel c;
    c.dwChannelId = 0x10;
    c.dwTrendId = 1;
    c.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {1, 2, 3}});
    c.vecParams.push_back({0x81000200, 0xFFFFFFFF, 4, {10, 20, 30}});
    c.vecInfos = {{0x8160D100, 0}};
    c.vecEvents = {{0, 2002, 3, 0, 0, 0}};
    a.vecChannels = {c};
    return a;
}

const char kBaseCsv[] = "Date,Time (GMT),HR,SP,Events\n"
                        "11/14/2023,22:13:20,1,10,\n"
                        "11/14/2023,22:13:22,2,20,EV; \n"
                        "Time Gap Present!\n"
                        "11/14/2023,22:13:26,3,30,\n";

void Cut(Files& files, const std::string& strName, std::size_t nSize)
{
    files[strName].resize(nSize);
}

TEST(TrendExport4102, MalformedArchivesFailCleanlyOrShowDashes)
{
    const std::string kHr = "00000010/81000100.dat";
    const std::string kSp = "00000010/81000200.dat";
    const std::string kParams = "00000010/Parameters.dat";
    const std::string kEvents = "00000010/Events.dat";
    using FnArchive = std::function<void(CTestTrendArchive&)>;
    using FnFiles = std::function<void(Files&)>;
    struct Case
    {
        const char* pszName;
        FnArchive fnArchive;
        FnFiles fnFiles;
        bool bOk;
        std::string strCsv;
        bool bParsingFailed;
    };
    const Case kCases[] = {
        {"the base archive", nullptr, nullptr, true, kBaseCsv, false},
        // Files and entries that cannot be read: the export fails.
        {"Sessions.dat missing", nullptr, [](Files& f) { f.erase("Sessions.dat"); }, false, "",
         false},
        {"Channels.dat missing", nullptr, [](Files& f) { f.erase("Channels.dat"); }, false, "",
         false},
        {"Channels.dat one byte short", nullptr, [](Files& f) { Cut(f, "Channels.dat", 17); },
         false, "", false},
        {"more channels counted than Channels.dat holds",
         [](CTestTrendArchive& a) { a.nChannelCount = 200; }, nullptr, false, "", false},
        {"Parameters.dat missing", nullptr, [&](Files& f) { f.erase(kParams); }, false, "", false},
        {"Parameters.dat one byte short", nullptr, [&](Files& f) { Cut(f, kParams, 35); }, false,
         "", false},
        {"a parameter count far past Parameters.dat",
         [](CTestTrendArchive& a) { a.vecChannels[0].nStoredParamCount = 255; }, nullptr, false, "",
         false},
        {"Sessions.dat is a folder", nullptr,
         [](Files& f) {
             f.erase("Sessions.dat");
             f["Sessions.dat/x"] = {};
         },
         false, "", false},
        // Counts that do not add up, or would repeat the ring: "Trend Parsing failed.".
        {"sessions count one sample more than the header",
         [](CTestTrendArchive& a) { a.nTotalCount = 3; }, nullptr, false, "", true},
        {"huge session counts",
         [](CTestTrendArchive& a) {
             a.vecSessions = {{0xFFFFFFFF, 0xFFFFFFFF}};
             a.nTotalCount = 0xFFFFFFFE; // the 32-bit sum
         },
         nullptr, false, "", true},
        {"a negative on count as a signed number",
         [](CTestTrendArchive& a) {
             a.vecSessions = {{0x80000000, 0}};
             a.nTotalCount = 0x80000000;
         },
         nullptr, false, "", true},
        {"more rows than the sample ring",
         [](CTestTrendArchive& a) {
             a.vecSessions = {{172800, 0}, {1, 0}};
         },
         nullptr, false, "", true},
        // Odd but readable: the export goes on.
        {"a partial session record after the last", nullptr,
         [](Files& f) { f["Sessions.dat"].resize(f["Sessions.dat"].size() + 5, 0xEE); }, true,
         kBaseCsv, false},
        {"no sessions and no samples",
         [](CTestTrendArchive& a) {
             a.vecSessions.clear();
             a.nTotalCount = 0;
         },
         nullptr, true, "Date,Time (GMT),HR,SP,Events\n", false},
        {"no channels", [](CTestTrendArchive& a) { a.nChannelCount = 0; }, nullptr, true,
         "Date,Time (GMT),Events\n11/14/2023,22:13:20,\n11/14/2023,22:13:22,\n"
         "Time Gap Present!\n11/14/2023,22:13:26,\n",
         false},
        {"a sample file missing: its column is left out", nullptr, [&](Files& f) { f.erase(kHr); },
         true,
         "Date,Time (GMT),SP,Events\n11/14/2023,22:13:20,10,\n11/14/2023,22:13:22,20,EV; \n"
         "Time Gap Present!\n11/14/2023,22:13:26,30,\n",
         false},
        {"an empty sample file", nullptr, [&](Files& f) { Cut(f, kHr, 0); }, true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,--,10,\n"
         "11/14/2023,22:13:22,--,20,EV; \nTime Gap Present!\n11/14/2023,22:13:26,--,30,\n",
         false},
        {"a sample file shorter than its rows starts over", nullptr,
         [&](Files& f) { Cut(f, kSp, 4); }, true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,1,10,\n"
         "11/14/2023,22:13:22,2,20,EV; \nTime Gap Present!\n11/14/2023,22:13:26,3,10,\n",
         false},
        {"a partial sample is unreadable", nullptr, [&](Files& f) { Cut(f, kHr, 5); }, true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,1,10,\n"
         "11/14/2023,22:13:22,--,20,EV; \nTime Gap Present!\n11/14/2023,22:13:26,1,30,\n",
         false},
        {"a value type without a width",
         [](CTestTrendArchive& a) { a.vecChannels[0].vecParams[0].dwValueType = 9; }, nullptr, true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,--,10,\n"
         "11/14/2023,22:13:22,--,20,EV; \nTime Gap Present!\n11/14/2023,22:13:26,--,30,\n",
         false},
        {"an oldest ring row past a short sample file",
         [](CTestTrendArchive& a) {
             a.dwWritePos = 1;
             a.dwRingCount = 5;
         },
         nullptr, true, kBaseCsv, false},
        {"an event record cut short is skipped", nullptr, [&](Files& f) { Cut(f, kEvents, 15); },
         true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,1,10,\n"
         "11/14/2023,22:13:22,2,20,\nTime Gap Present!\n11/14/2023,22:13:26,3,30,\n",
         false},
        {"no event files", [](CTestTrendArchive& a) { a.vecChannels[0].bEventFiles = false; },
         nullptr, true,
         "Date,Time (GMT),HR,SP,Events\n11/14/2023,22:13:20,1,10,\n"
         "11/14/2023,22:13:22,2,20,\nTime Gap Present!\n11/14/2023,22:13:26,3,30,\n",
         false},
        {"a huge event count over a short ring",
         [](CTestTrendArchive& a) { a.vecChannels[0].nEventCount = 0xFFFFFFFF; }, nullptr, true,
         // The walk starts at slot 47295 (0xFFFFFFFF mod 60000) and wraps to the one record.
         kBaseCsv, false},
    };
    for (const Case& c : kCases) {
        CTestTrendArchive a = BaseArchive();
        if (c.fnArchive) {
            c.fnArchive(a);
        }
        Files files = a.Files();
        if (c.fnFiles) {
            c.fnFiles(files);
        }
        const SExport r = RunExport(files);
        EXPECT_EQ(r.bOk, c.bOk) << c.pszName;
        EXPECT_EQ(r.vecCsv.size(), 1u) << c.pszName;
        EXPECT_EQ(r.vecCsv[0], c.strCsv) << c.pszName;
        EXPECT_EQ(r.strOut.substr(0, 13), "Talvex7-2012\n") << c.pszName;
        const bool bParsingFailed =
            r.vecStatus == std::vector<std::string>{"Trend Parsing failed."};
        EXPECT_EQ(bParsingFailed, c.bParsingFailed) << c.pszName;
        EXPECT_TRUE(c.bParsingFailed || r.vecStatus.empty()) << c.pszName;
    }
}

TEST(TrendExport4102, CountsComeFromTheFiles)
{
    // Thirty channels, one parameter each with a long name, one with a single stored entry.
    CTestTrendArchive a;
    a.dwSampleCounter = 5000;
    a.vecSessions = {{1, 0}};
    const std::string strLong(70, 'L');
    std::string strExpected = "Date,Time (GMT),";
    std::string strRow = "11/14/2023,22:13:20,";
    for (std::uint32_t i = 0; i < 30; ++i) {
        const std::uint32_t dwId = 0x82000000 + i;
        a.strMap += CTestTrendArchive::Hex8(dwId) + " X_" + strLong + std::to_string(i) + "\n";
        STestTrendChannel c;
        c.dwChannelId = 0x100 + i;
        c.vecParams.push_back({dwId, 0xFFFFFFFF, 6, {i}});
        if (i == 7) {
            c.nStoredParamCount = 1; // 1 means one entry
        }
        a.vecChannels.push_back(c);
        strExpected += strLong + std::to_string(i) + ",";
        strRow += std::to_string(i) + ",";
    }
    const SExport r = RunExport(a.Files());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.vecCsv[0], strExpected + "Events\n" + strRow + "\n");
}

TEST(TrendExport4102, TheBoxNamesTheFolderWithItsLetters)
{
    // The folder as the file system names it (UTF-8); the box is 1252 text with its letters.
    const SExport r = RunExport(BaseArchive().Files(), [](STrendExportContext& ctx) {
        ctx.strTrendDir = JoinPath(ctx.strTrendDir, "M\u00E4rz");
    });
    EXPECT_FALSE(r.bOk);
    ASSERT_EQ(r.vecBoxes.size(), 1u);
    EXPECT_NE(r.vecBoxes[0].find("/M\xE4rz/Trend_A01.out."), std::string::npos) << r.vecBoxes[0];
}

TEST(TrendExport4102, WriteFailuresFailTheExport)
{
    // The ".out" file cannot be created: the box names it.
    const SExport r = RunExport(BaseArchive().Files(), [](STrendExportContext& ctx) {
        ctx.strTrendDir = JoinPath(ctx.strTrendDir, "missing");
    });
    EXPECT_FALSE(r.bOk);
    ASSERT_EQ(r.vecBoxes.size(), 1u);
    EXPECT_EQ(r.vecBoxes[0].rfind("Could not create ", 0), 0u);
    EXPECT_NE(r.vecBoxes[0].find("missing/Trend_A01.out."), std::string::npos);

    // Rows that cannot be written (a full device behind the CSV name) fail the export.
    if (!PathExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const SExport full = RunExport(BaseArchive().Files(), [](STrendExportContext& ctx) {
        const std::string strCsv = JoinPath(ctx.strTrendDir, ctx.strArchiveName + ".csv");
        ASSERT_EQ(::symlink("/dev/full", strCsv.c_str()), 0);
    });
    EXPECT_FALSE(full.bOk);
    EXPECT_TRUE(full.vecBoxes.empty());
}

TEST(TrendExport4102, FindsTheSessionRecordsAndStepsTheCalendar)
{
    struct Case
    {
        std::uint32_t dwFirstTime;
        const char* pszSecondRow;
    };
    const Case kCases[] = {
        {1709164798, "02/29/2024,00:00:00"}, // 2024-02-28 23:59:58
        {1677628798, "03/01/2023,00:00:00"}, // 2023-02-28 23:59:58
        {1704067198, "01/01/2024,00:00:00"}, // 2023-12-31 23:59:58
        {1711929598, "04/01/2024,00:00:00"}, // 2024-03-31 23:59:58
        {4107542398, "03/01/2100,00:00:00"}, // 2100-02-28 23:59:58: not a leap year
    };
    for (const Case& c : kCases) {
        CTestTrendArchive a;
        a.dwFirstTime = c.dwFirstTime;
        a.vecSessions = {{2, 0}};
        Files files = a.Files();
        files["SessionRecords.dat"] = {0};
        const SExport r = RunExport(files);
        ASSERT_TRUE(r.bOk);
        EXPECT_TRUE(r.bSessionRecords);
        const std::vector<std::string> vecLines = Lines(r.vecCsv[0]);
        ASSERT_EQ(vecLines.size(), 3u);
        EXPECT_EQ(vecLines[2], std::string(c.pszSecondRow) + ",") << c.dwFirstTime;
    }
}

} // namespace
