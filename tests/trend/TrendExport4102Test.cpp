#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "trend/LabelKey.h"
#include "trend/TimeZones.h"
#include "trend/TrendExport.h"

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

const char kArchive[] = "Trend_A01";

struct SExport
{
    bool bOk = false;
    std::string strOut;
    std::vector<std::string> vecCsv; // the first CSV file, then the continuations
    std::vector<std::string> vecStatus;
    std::vector<std::string> vecBoxes;
    bool bSessionRecords = false;
    std::string strZone;
};

std::string ReadText(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    if (!ReadFileBytes(strPath, vec)) {
        return "<missing>";
    }
    return std::string(vec.begin(), vec.end());
}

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
    result.bSessionRecords = ctx.bSessionRecords;
    const std::string strBase =
        JoinPath(ctx.strTrendDir, ctx.strArchiveName) + (ctx.bPostProcess ? "_PP" : "");
    result.strOut = ReadText(strBase + ".out");
    result.vecCsv.push_back(ReadText(strBase + ".csv"));
    for (int n = 1; FileExists(strBase + "_" + std::to_string(n) + ".csv"); ++n) {
        result.vecCsv.push_back(ReadText(strBase + "_" + std::to_string(n) + ".csv"));
    }
    result.vecStatus = wnd.StatusLines();
    result.vecBoxes = wnd.BoxTexts();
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

} // namespace
