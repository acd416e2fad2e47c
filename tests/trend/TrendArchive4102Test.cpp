/*
 * Pins how the channel list of a version 4102 archive becomes channel records, and how the suffix
 * of a displayed name follows from the channel type. The reading test fills a CTestTrendArchive,
 * writes it to a temporary folder and reads it back with ReadChannels, which takes the type and
 * parameter names from two id maps. The expected paths are built on that same folder, and the
 * sample widths are compared with the builder's own table, so builder and reader have to change
 * together.
 */
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "trend/TrendArchive4102.h"

namespace {

TEST(TrendArchive4102, ChannelSuffixes)
{
    EXPECT_EQ(ChannelSuffix("MOD_REGOX_L1", true), "_L1");
    EXPECT_EQ(ChannelSuffix("MOD_REGOX_R1", false), "_R1");
    EXPECT_EQ(ChannelSuffix("PUMP_DRAVON_X", true), "_PEVRA7");
    EXPECT_EQ(ChannelSuffix("PUMP_DRAVON_X", false), "");
    // With both words in the type, REGOX decides over DRAVON: the last word is the suffix although
    // the flag is true.
    EXPECT_EQ(ChannelSuffix("DRAVON_REGOX_Q2", true), "_Q2");
    // The words are matched in upper case only.
    EXPECT_EQ(ChannelSuffix("regox_l1", true), "");
    EXPECT_EQ(ChannelSuffix("", true), "");
}

TEST(TrendArchive4102, ReadsChannelsAndParameterLists)
{
    CTestTrendArchive a;
    STestTrendChannel first;
    first.dwChannelId = 0xABCDEF01;
    first.dwTrendId = 5;
    // 70000 does not fit into 16 bits; a count cut to that width would come back as 4464.
    first.nEventCount = 70000;
    first.nStoredParamCount = 1; // one entry
    first.vecParams.push_back({0x8100000A, 0x7F, 6, {}});
    STestTrendChannel second;
    second.dwChannelId = 2;
    second.nStoredParamCount = 3; // two entries
    second.vecParams.push_back({0x81000001, 0xFFFF, 20, {}});
    second.vecParams.push_back({0x81000002, 0, 99, {}});
    second.vecParams.push_back({0x81000003, 0, 2, {}}); // beyond the count: not read
    a.vecChannels = {first, second};
    CTempFolder temp;
    ASSERT_TRUE(a.WriteTo(temp.Path()));

    // Id 2 has no entry here, so the second channel gets an empty type and its parameters no
    // suffix.
    const TrendIdMap mapTypes = {{0xABCDEF01, "X_DRAVON"}, {3, "unused"}};
    const TrendIdMap mapParams = {{0x8100000A, "FLOW"}, {0x81000001, "TEMP"}};
    std::vector<TrendChannel> vecChannels;
    std::string strError;
    ASSERT_TRUE(ReadChannels(temp.Path(), 2, mapTypes, mapParams, vecChannels, strError))
        << strError;
    ASSERT_EQ(vecChannels.size(), 2u);
    const TrendChannel& c0 = vecChannels[0];
    EXPECT_EQ(c0.dwChannelId, 0xABCDEF01u);
    EXPECT_EQ(c0.dwTrendId, 5u);
    EXPECT_EQ(c0.dwEventCount, 70000u);
    EXPECT_EQ(c0.strChannelType, "X_DRAVON");
    // The channel's folder is its id in eight lower-case hex digits, zeros included.
    EXPECT_EQ(c0.strEventsPath, temp / "abcdef01/Events.dat");
    EXPECT_EQ(c0.strEventsInfoPath, temp / "abcdef01/EventsInfo.dat");
    EXPECT_EQ(c0.strPayloadPath, temp / "abcdef01/Payload.dat");
    ASSERT_EQ(c0.vecParams.size(), 1u);
    EXPECT_EQ(c0.byParamCount, 1);
    EXPECT_EQ(c0.vecParams[0].szName, "FLOW_PEVRA7");
    EXPECT_EQ(c0.vecParams[0].strPath, temp / "abcdef01/8100000a.dat");
    EXPECT_EQ(c0.vecParams[0].dwInvalidValue, 0x7Fu);
    EXPECT_EQ(c0.vecParams[0].dwValueType, 6u);
    const TrendChannel& c1 = vecChannels[1];
    EXPECT_EQ(c1.strChannelType, "");
    ASSERT_EQ(c1.vecParams.size(), 2u);
    EXPECT_EQ(c1.byParamCount, 2);
    EXPECT_EQ(c1.vecParams[0].szName, "TEMP");
    // A parameter without a name in the map: the suffix alone, here nothing.
    EXPECT_EQ(c1.vecParams[1].szName, "");
    EXPECT_EQ(c1.vecParams[1].strPath, temp / "00000002/81000002.dat");

    // The widths of the sample types.
    for (std::uint32_t t = 0; t < 30; ++t) {
        EXPECT_EQ(SampleWidth(t), CTestTrendArchive::Width(t)) << t;
    }
}

} // namespace
