/*
 * Pins how the header and the id map of an archive are parsed into CTrendArchiveInfo. Headers are
 * built byte by byte with CLeWriter, since the version in the first two bytes selects the layout
 * and the length that is demanded. Parsing writes into the object's existing state: fields a
 * layout does not carry and earlier map entries stay until Clear, and several tests reuse one
 * object to show it. The ring and time arithmetic on TrendInfo and the hex reading of ids are
 * checked apart from any file.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/LeWriter.h"
#include "support/TempFolder.h"
#include "trend/TrendArchiveInfo.h"

namespace {

std::string Text(const std::vector<unsigned char>& vec)
{
    return std::string(vec.begin(), vec.end());
}

// The full layout takes 35 bytes: 2 for the version, seven 32-bit values, one byte for the
// channels and a last 32-bit value. The caller shortens it for the versions that end earlier.
std::vector<unsigned char> Header4101(std::uint16_t wVersion)
{
    CLeWriter w;
    w.U16(wVersion);
    w.U32(1000);       // write position
    w.U32(5000);       // sample counter
    w.U32(1700000000); // end time
    w.U32(0);
    w.U32(0);
    w.U32(900); // ring count
    w.U32(800); // total
    w.U8(3);    // channels
    w.U32(0);
    return w.Data();
}

TEST(TrendArchiveInfo, ReadsEveryLayoutAndRefusesShortFiles)
{
    CLeWriter w4100;
    w4100.U16(4100);
    w4100.U8(5); // interval
    w4100.U8(0);
    w4100.U32(17); // write position
    w4100.U32(1600000000);
    w4100.U32(0);
    w4100.U32(0);
    w4100.U32(172800);
    w4100.U32(99);
    w4100.U32(0);
    w4100.U8(2);
    CTrendArchiveInfo info;
    info.m_stTrendInfo.dwSampleCounter = 77; // a 4100 header does not carry it
    ASSERT_TRUE(info.ParseTrendInfo(w4100.Data()));
    const TrendInfo& h = info.m_stTrendInfo;
    EXPECT_EQ(h.wVersion, 4100);
    EXPECT_EQ(h.bySampleInterval, 5);
    EXPECT_EQ(h.dwWritePos, 17u);
    EXPECT_EQ(h.dwEndTime, 1600000000u);
    EXPECT_EQ(h.dwRingCount, 172800u);
    EXPECT_EQ(h.iTotalCnt, 99u);
    EXPECT_EQ(h.byChannelCount, 2);
    EXPECT_EQ(h.dwSampleCounter, 77u);
    // The end time belongs to the last sample, so 99 samples span 98 intervals of 5 s and the
    // first lies 490 s earlier.
    EXPECT_EQ(h.FirstSampleTime4100(), 1600000000 - 98 * 5);

    for (std::uint16_t wVersion : {4101, 4102, 4105}) {
        std::vector<unsigned char> vec = Header4101(wVersion);
        if (wVersion != 4101) {
            // These versions end with the channel count: 35 bytes less the last 32-bit value are
            // 31.
            vec.resize(31);
        }
        CTrendArchiveInfo other;
        ASSERT_TRUE(other.ParseTrendInfo(vec)) << wVersion;
        const TrendInfo& t = other.m_stTrendInfo;
        EXPECT_EQ(t.dwWritePos, 1000u);
        EXPECT_EQ(t.dwSampleCounter, 5000u);
        EXPECT_EQ(t.dwEndTime, 1700000000u);
        EXPECT_EQ(t.dwRingCount, 900u);
        EXPECT_EQ(t.iTotalCnt, 800u);
        EXPECT_EQ(t.byChannelCount, 3);
        // 5000 samples counted less the 800 kept give 4200 as the index of the first one kept.
        EXPECT_EQ(t.FirstSampleIndex(), 4200);
        // Samples lie 2 s apart here, so 800 of them reach back 799 steps, or 1598 s, from the end
        // time.
        EXPECT_EQ(t.FirstSampleTime(), 1700000000 - 1600 + 2);
        // The write position 1000 less the 900 rows in the ring.
        EXPECT_EQ(t.OldestRingRow(), 100);
        // One byte short of the layout is refused.
        vec.pop_back();
        EXPECT_FALSE(other.ParseTrendInfo(vec)) << wVersion;
    }

    // 4099 uses the 4100 layout; an unknown version reads only the version.
    std::vector<unsigned char> v4099 = w4100.Data();
    // The version is stored low byte first, so these two bytes change it and leave the rest of the
    // layout as it was.
    v4099[0] = 4099 & 0xFF;
    v4099[1] = 4099 >> 8;
    EXPECT_TRUE(info.ParseTrendInfo(v4099));
    EXPECT_EQ(info.m_stTrendInfo.wVersion, 4099);
    // 0x100A is 4106. Two bytes are enough because no further field is read, and the total of 99
    // from the parse before remains.
    EXPECT_TRUE(info.ParseTrendInfo({0x0A, 0x10}));
    EXPECT_EQ(info.m_stTrendInfo.wVersion, 4106);
    EXPECT_EQ(info.m_stTrendInfo.iTotalCnt, 99u);
    EXPECT_FALSE(info.ParseTrendInfo({0x04}));
    EXPECT_FALSE(info.ParseTrendInfo({}));
}

TEST(TrendArchiveInfo, HeaderFileNamesAndClear)
{
    CTempFolder temp;
    CTrendArchiveInfo info;
    EXPECT_FALSE(info.ReadTrendInfo(temp.Path()));

    temp.WriteFile("InfoTrend.dat", Text(Header4101(4101)));
    ASSERT_TRUE(info.ReadTrendInfo(temp.Path()));
    EXPECT_EQ(info.m_stTrendInfo.wVersion, 4101);

    // With both present, "TrendInfo.dat" is read; it is short here, so the archive fails.
    std::vector<unsigned char> vecShort = Header4101(4103);
    vecShort.resize(20);
    temp.WriteFile("TrendInfo.dat", Text(vecShort));
    // A short "TrendInfo.dat" is not replaced by the whole "InfoTrend.dat" next to it: the choice
    // is made by presence, not by content.
    EXPECT_FALSE(info.ReadTrendInfo(temp.Path()));

    info.m_mapParam[1] = "x";
    info.m_mapEvent["0x1"] = "y";
    info.Clear();
    EXPECT_EQ(info.m_stTrendInfo.wVersion, 0);
    EXPECT_TRUE(info.m_mapParam.empty());
    EXPECT_TRUE(info.m_mapEvent.empty());
}

TEST(TrendArchiveInfo, RingRowIsNeverNegative)
{
    TrendInfo h;
    h.dwWritePos = 0;
    h.dwRingCount = 0xFFFFFFFF;
    // The plain difference 0 - 0xFFFFFFFF is far below zero; the row must still fall inside the
    // ring, because it is used as a position there.
    EXPECT_GE(h.OldestRingRow(), 0);
    EXPECT_LT(h.OldestRingRow(), kTrendRingRows);
    h.dwWritePos = 10;
    h.dwRingCount = 172800;
    // 10 - 172800 is -172790, which folds back to row 10: in a full ring the oldest row is the one
    // written next.
    EXPECT_EQ(h.OldestRingRow(), 10);
}

TEST(TrendArchiveInfo, IdTokens)
{
    // Ids are hex digits without a prefix. Reading stops at the first character that is no hex
    // digit, so "12G4" gives 0x12 and "0x8160D200" only its leading 0. A value too large for 32
    // bits stays at 0xFFFFFFFF instead of wrapping, and a sign gives 0.
    const struct
    {
        const char* pszToken;
        std::uint32_t dwValue;
    } kCases[] = {
        {"8160D200", 0x8160D200},
        {"8160d200", 0x8160D200},
        {"0x8160D200", 0},
        {"12G4", 0x12},
        {"G12", 0},
        {"FFFFFFFFF", 0xFFFFFFFF},
        {"123456789ABCDEF", 0xFFFFFFFF},
        {"-5", 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CTrendArchiveInfo::IdValue(c.pszToken), c.dwValue) << c.pszToken;
    }
}

TEST(TrendArchiveInfo, MapOfVersions4101To4105)
{
    const std::string strLong(2000, 'L');
    // Each group of entries shows one rule. After SKARN or SKARN_OFF one more word is skipped and
    // the rest is a channel type. EVENT, PARAM and TREND count as keywords only in second place,
    // so "A_B_PARAM_C" is the parameter "B_PARAM_C". Without a keyword, the first word is dropped
    // and the rest names a parameter. Tabs and carriage returns separate like spaces, and an id at
    // the end without a name adds nothing.
    std::istringstream in("10 SKARN_X_A_B\n"
                          "11 SKARN_OFF_X_A_B\n"
                          "12 SKARN\n"
                          "13 SKARN_OFF\n"
                          "8160D200 P_EVENT_WHATEVER\n"
                          "8160d200 P_EVENT_LOWER\n"
                          "20 P_EVENT_ALARM_HIGH\n"
                          "21 P_PARAM_HR\n"
                          "22 P_TREND_SPO2\n"
                          "23 A_B_C_D\n"
                          "24 A_B\n"
                          "25 A_B_PARAM_C\n"
                          "26 Single\n"
                          "27 __A__B__C\n"
                          "28 P_PARAM\n"
                          "0x29 30 X_DROPPED\n"
                          "0 31 X_ZERO\n"
                          "\t32\tX_" +
                          strLong +
                          "\r\n"
                          "33");
    CTrendArchiveInfo info;
    info.m_mapParam[99] = "kept"; // earlier entries stay within one archive's reading
    info.ParseInfotypeMap(in);
    EXPECT_EQ(info.ChannelType(0x10), "A_B");
    EXPECT_EQ(info.ChannelType(0x11), "A_B");
    bool bFound = true;
    info.ChannelType(0x12, &bFound);
    EXPECT_FALSE(bFound);
    info.ChannelType(0x13, &bFound);
    EXPECT_FALSE(bFound);
    // This id has a fixed name that replaces the one in the file. The match is on the id's
    // spelling: the lower-case form of the same number below keeps its own name.
    EXPECT_EQ(info.EventName("0x8160D200"), "SPO2_LOW_NQX");
    EXPECT_EQ(info.EventName("0x8160d200"), "LOWER");
    EXPECT_EQ(info.EventName("0x20"), "ALARM_HIGH");
    EXPECT_EQ(info.ParamName(0x21), "HR");
    EXPECT_EQ(info.TrendName("0x22"), "SPO2");
    EXPECT_EQ(info.ParamName(0x23), "B_C_D");
    EXPECT_EQ(info.ParamName(0x24), "B");
    EXPECT_EQ(info.ParamName(0x25), "B_PARAM_C");
    info.ParamName(0x26, &bFound);
    EXPECT_FALSE(bFound);
    EXPECT_EQ(info.ParamName(0x27), "B__C");
    info.ParamName(0x28, &bFound);
    // An empty name still counts as found, which is why callers need the flag and cannot test the
    // text.
    EXPECT_TRUE(bFound);
    EXPECT_EQ(info.ParamName(0x28), "");
    // "0x29" has the value 0 and is dropped; "30" is the id of the next name.
    EXPECT_EQ(info.ParamName(0x30), "DROPPED");
    EXPECT_EQ(info.ParamName(0x31), "ZERO");
    EXPECT_EQ(info.ParamName(0x32), strLong);
    EXPECT_EQ(info.ParamName(99), "kept");
    info.ParamName(0x33, &bFound);
    EXPECT_FALSE(bFound);
}

TEST(TrendArchiveInfo, MapOfVersion4100)
{
    CTempFolder temp;
    // Here a keyword may stand in any word after the first, and what follows PARAM becomes a file
    // name with ".dat" added, while event names stay bare. An id of 0 is accepted, unlike in the
    // later map format.
    temp.WriteFile("InfotypeMap.dat", "0 X_PARAM_EEGCH1\n"
                                      "5 X_Y_PARAM_HR_1\n"
                                      "6 X_EVENT_APNEA_ALARM\n"
                                      "7 PARAM_FIRST\n"
                                      "8 X_PARAM\n"
                                      "80400B00 X_Z\n");
    CTrendArchiveInfo info;
    info.ReadInfotypeMap4100(temp.Path());
    EXPECT_EQ(info.ParamName(0), "EEGCH1.dat"); // the file may override a preset
    // The file's line for this id has no keyword, so the preset stays.
    EXPECT_EQ(info.ParamName(0x80400B00), "InfoChOPTICAL.dat");
    EXPECT_EQ(info.ParamName(0x80400F00), "InfoChEEG.dat");
    EXPECT_EQ(info.ParamName(5), "HR_1.dat");
    EXPECT_EQ(info.EventName("0x6"), "APNEA_ALARM");
    bool bFound = true;
    info.ParamName(7, &bFound); // the first word is never a keyword
    EXPECT_FALSE(bFound);
    info.ParamName(8, &bFound); // nothing after "PARAM": no file name
    EXPECT_FALSE(bFound);

    // A missing map file keeps the presets only.
    CTempFolder empty;
    CTrendArchiveInfo bare;
    bare.ReadInfotypeMap4100(empty.Path());
    EXPECT_EQ(bare.m_mapParam.size(), 6u);
    bare.ReadInfotypeMap(empty.Path());
    // Reading a missing map in the later format neither adds entries nor clears the six presets.
    EXPECT_EQ(bare.m_mapParam.size(), 6u);
}

} // namespace
