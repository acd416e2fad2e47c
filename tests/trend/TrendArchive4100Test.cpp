#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder4100.h"
#include "trend/TrendArchive4100.h"
#include "trend/TrendArchiveInfo.h"

namespace {

// A 4100 archive keeps its parameters in one list, in channel order, whichever channel they
// belong to; a channel type the map does not name adds none and has no time or event file.
TEST(TrendArchive4100, ReadInfoChannelsListsTheParametersInChannelOrder)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4100;
    a.strMap = "81000100 X_PARAM_HR\n81000200 X_PARAM_SPO2\n81000300 X_PARAM_PI\n"
               "81000400 X_PARAM_CO2\n81000500 X_PARAM_RR\n";
    STestChannel4100 gas;
    gas.dwId = 0x80400E00;
    gas.strChannelFile = "InfoChGASVO.dat";
    gas.vecParams = {{0x81000100, 2, {}, "HR.dat"},
                     {0x81000200, 12, {}, "SPO2.dat"},
                     {0x81000300, 11, {}, "PI.dat"}};
    STestChannel4100 unnamed;
    unnamed.dwId = 0x80401100;
    unnamed.strChannelFile = "InfoChNONE.dat";
    unnamed.vecParams = {{0x81000500, 2, {}, "RR.dat"}};
    STestChannel4100 sys;
    sys.dwId = 0x80400D00;
    sys.strChannelFile = "InfoChSYS.dat";
    sys.vecParams = {{0x81000400, 14, {}, "CO2.dat"}, {0x81000500, 4, {}, "RR.dat"}};
    a.vecChannels = {gas, unnamed, sys};
    CTempFolder temp;
    const std::string strFolder = temp / "Trend_A";
    ASSERT_TRUE(a.WriteTo(strFolder));
    CTrendArchiveInfo info;
    info.ReadInfotypeMap4100(strFolder);

    std::vector<TrendChannel4100> vecChannels;
    std::vector<TrendParam4100> vecParams;
    std::string strError;
    ASSERT_TRUE(ReadInfoChannels(strFolder, 3, info.m_mapParam, vecChannels, vecParams, strError))
        << strError;
    ASSERT_EQ(vecChannels.size(), 3u);
    EXPECT_EQ(vecChannels[0].byParamCount, 4);
    EXPECT_EQ(vecChannels[0].strIndexPath, JoinPath(strFolder, "TimeGASVO.dat"));
    EXPECT_EQ(vecChannels[0].strEventsPath, JoinPath(strFolder, "EventGASVO.dat"));
    EXPECT_EQ(vecChannels[1].byParamCount, 2);
    EXPECT_EQ(vecChannels[1].strIndexPath, "");
    EXPECT_EQ(vecChannels[1].strEventsPath, "");
    EXPECT_EQ(vecChannels[2].strIndexPath, JoinPath(strFolder, "TimeSYS.dat"));
    for (const TrendChannel4100& channel : vecChannels) {
        EXPECT_TRUE(channel.vecParams.empty());
    }

    struct Expected
    {
        const char* pszName;
        const char* pszFile;
        std::uint32_t dwValueType;
    };
    const Expected kParams[] = {
        {"HR", "HR.dat", 2},    {"SPO2", "SPO2.dat", 12}, {"PI", "PI.dat", 11},
        {"CO2", "CO2.dat", 14}, {"RR", "RR.dat", 4},
    };
    ASSERT_EQ(vecParams.size(), std::size(kParams));
    for (std::size_t i = 0; i < vecParams.size(); ++i) {
        EXPECT_EQ(vecParams[i].szName, kParams[i].pszName) << i;
        EXPECT_EQ(vecParams[i].strPath, JoinPath(strFolder, kParams[i].pszFile)) << i;
        EXPECT_EQ(vecParams[i].dwValueType, kParams[i].dwValueType) << i;
    }
}

// A 4101 channel holds its own parameters; an entry count of 1 gives none.
TEST(TrendArchive4100, ReadChannels4101GivesEveryChannelItsOwnParameters)
{
    CTestTrendArchive4100 a;
    a.wVersion = 4101;
    a.strMap = "81000100 X_HR\n81000200 X_PI\n";
    STestChannel4100 first;
    first.dwId = 0x1000;
    first.vecParams = {{0x81000100, 5}, {0x81000200, 6}};
    STestChannel4100 empty;
    empty.dwId = 0x2000;
    a.vecChannels = {first, empty};
    CTempFolder temp;
    const std::string strFolder = temp / "Trend_B";
    ASSERT_TRUE(a.WriteTo(strFolder));
    CTrendArchiveInfo info;
    info.ReadInfotypeMap(strFolder);

    std::vector<TrendChannel4101> vecChannels;
    std::string strError;
    ASSERT_TRUE(ReadChannels4101(strFolder, 2, info.m_mapParam, vecChannels, strError)) << strError;
    ASSERT_EQ(vecChannels.size(), 2u);
    ASSERT_EQ(vecChannels[0].vecParams.size(), 2u);
    const std::vector<TrendParam4101>& vecFirst = vecChannels[0].vecParams;
    EXPECT_EQ(vecFirst[0].szName, "HR");
    EXPECT_EQ(vecFirst[0].strPath, JoinPath(strFolder, "00001000/81000100.dat"));
    EXPECT_EQ(vecFirst[1].szName, "PI");
    EXPECT_EQ(vecFirst[1].dwValueType, 6u);
    EXPECT_EQ(vecChannels[0].strIndexPath, JoinPath(strFolder, "00001000/C0400001.dat"));
    EXPECT_EQ(vecChannels[1].byParamCount, 1);
    EXPECT_TRUE(vecChannels[1].vecParams.empty());
}

} // namespace
