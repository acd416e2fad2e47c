/*
 * Pins two parts of CTrendEvents4102: the map from sample numbers to exported rows, and the text
 * written for an event. Row numbers count only the samples inside sessions, while sample numbers
 * also run through the gaps between them. Event texts depend on the code, the value type, the
 * flags and the channel, which supplies a name suffix and the payload file; names come from the
 * callback given to the constructor. Both tests are tables of cases, so a changed rule shows up as
 * one named failing row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/TempFolder.h"
#include "trend/TrendEvents4102.h"

namespace {

TEST(TrendEvents4102, RowsOfSamplesAcrossSessionsAndGaps)
{
    struct Case
    {
        const char* pszName;
        // Each session is a count of recorded samples followed by a count of missing ones.
        std::vector<TrendSession> vecSessions;
        std::vector<std::pair<std::int64_t, std::int64_t>> vecSampleRows;
    };
    // With {4, 3} and {3, 2}, samples 0 to 3 are rows 0 to 3 and samples 4 to 6 are the gap, which
    // points at the next row, 4. Samples 7 to 9 are rows 4 to 6. Samples 10 and 11 have no row
    // after them and give -1, as does a number before the first sample or past the last.
    const Case kCases[] = {
        {"two sessions with gaps",
         {{4, 3}, {3, 2}},
         {{-1, -1}, {0, 0}, {3, 3}, {4, 4}, {6, 4}, {7, 4}, {9, 6}, {10, -1}, {11, -1}, {12, -1}}},
        {"a session without rows", {{0, 5}, {2, 0}}, {{0, 0}, {4, 0}, {5, 0}, {6, 1}, {7, -1}}},
        {"a gap at the end", {{2, 0}, {0, 3}}, {{1, 1}, {2, -1}, {4, -1}}},
        {"no sessions", {}, {{0, -1}}},
    };
    for (const Case& c : kCases) {
        const CTrendEvents4102::CRowMap rowMap(c.vecSessions);
        for (const auto& sampleRow : c.vecSampleRows) {
            EXPECT_EQ(rowMap.RowOf(sampleRow.first), sampleRow.second)
                << c.pszName << ", sample " << sampleRow.first;
        }
        // The map walks on from the last sample asked for; asked backwards it starts over.
        for (auto it = c.vecSampleRows.rbegin(); it != c.vecSampleRows.rend(); ++it) {
            EXPECT_EQ(rowMap.RowOf(it->first), it->second)
                << c.pszName << ", sample " << it->first << " asked backwards";
        }
    }
}

TEST(TrendEvents4102, EventTextsByRule)
{
    CTempFolder temp;
    // The zero bytes are added as characters because a literal would end at them. The first text
    // starts at offset 0, the 200 letters at 6 and "xyz" at 207, the last three bytes of 210.
    std::string strPayload = std::string("a,b\nc") + '\0' + std::string(200, 'p') + '\0' + "xyz";
    const std::string strPath = temp.WriteFile("Payload.dat", strPayload);
    const std::map<std::string, std::string> mapNames = {
        {"0x81630600", "HB_UNIT"}, {"0x8160CC00", "APNEA"}, {"0x81639C00", "RISK"},
        {"0x81630B00", "MANUAL"},  {"0x81000001", "VAL"},
    };
    // An empty result means that the code has no name; the event then shows its code in hex,
    // without suffix, value or flags.
    CTrendEvents4102 events([&](const std::string& strKey) {
        const auto it = mapNames.find(strKey);
        return it != mapNames.end() ? it->second : std::string();
    });
    TrendChannel plain;
    ASSERT_TRUE(plain.filePayload.Open(strPath));
    // This channel's payload file is never opened, and its type adds "_R1" to the names.
    TrendChannel regox;
    regox.strChannelType = "MOD_REGOX_R1";

    struct Case
    {
        std::uint32_t dwCode;
        std::uint32_t dwValueType;
        std::uint32_t dwValue;
        // Bit 0 adds ":AUD" and bit 1 ":VIS", in this order.
        std::uint8_t byFlags;
        std::string strText;
        bool bRegox;
    };
    // Fixed codes come first, then the value type. In 0xFE05 the low byte is the risk, 5, and the
    // high byte the score, where 0xFE prints as E; 0xFF prints as "--" in either. Narrow types use
    // only the low bits: 0x1FFFF is 65535 as type 4 and -1 as type 5. Scaled types place the
    // decimal point: 25 gives 2.5 and 12345 gives 123.45. Payload texts stop at a zero byte or
    // after 128 characters, and ',' and line feeds are replaced so that a text cannot split a CSV
    // row.
    const Case kCases[] = {
        {0x81630B00, 0, 100, 3, "EVENT_MANUAL_VASCULAR_INTERVENTIONAL_BALLON_INFLATED", false},
        // Past the table: the next rules, here the value type of its name.
        {0x81630B00, 2, 181, 1, "MANUAL: 181:AUD", false},
        {0x81630600, 0, 2, 3, "HB_UNIT: g/L", false},
        {0x81630600, 0, 3, 2, "HB_UNIT:VIS", false},
        {0x81630600, 0, 0, 0, "HB_UNIT_R1: g/dL", true},
        {0x8160CC00, 0, 0xFFFFFFF6, 3, "APNEA: -10 seconds", false},
        {0x81639C00, 0, 0xFE05, 3, "RISK: Risk=5 Score=E", false},
        {0x81639C00, 0, 0x11FF, 0, "RISK: Risk=-- Score=17", false},
        {0x81639C00, 0, 0xFFFE, 0, "RISK: Risk=254 Score=--", false},
        {0x81BBBB00, 2, 1, 3, "0x81BBBB00", false},
        {0x81BBBB00, 2, 1, 3, "0x81BBBB00", true},
        {0x81000001, 1, 0xFFFFFFFE, 0, "VAL: -2.00", false},
        {0x81000001, 2, 0xFFFFFFFE, 1, "VAL: 4294967294:AUD", false},
        {0x81000001, 9, 7, 0, "VAL: 7", false},
        {0x81000001, 3, 0xFFFFFFFE, 2, "VAL: -2:VIS", false},
        {0x81000001, 4, 0x1FFFF, 0, "VAL: 65535", false},
        {0x81000001, 5, 0x1FFFF, 0, "VAL: -1", false},
        {0x81000001, 6, 0x1FF, 0, "VAL: 255", false},
        {0x81000001, 7, 0x1FF, 0, "VAL: -1", false},
        {0x81000001, 8, 'Q', 3, "VAL: Q:AUD:VIS", false},
        {0x81000001, 8, ',', 0, "VAL: ;", false},
        {0x81000001, 8, '\n', 0, "VAL:  ", false},
        {0x81000001, 8, 0, 1, "VAL: :AUD", false},
        {0x81000001, 10, 0, 2, "VAL: a;b c:VIS", false},
        {0x81000001, 10, 6, 0, "VAL: " + std::string(128, 'p'), false},
        // A text that reaches the end of the file goes on at its start.
        {0x81000001, 10, static_cast<std::uint32_t>(strPayload.size() - 3), 0, "VAL: xyza;b c",
         false},
        {0x81000001, 11, 0xFFFFFFF1, 0, "VAL: -1.5", false},
        {0x81000001, 14, 25, 0, "VAL: 2.5", false},
        {0x81000001, 17, 25, 0, "VAL: 2.5", false},
        {0x81000001, 20, 25, 0, "VAL: 2.5", false},
        {0x81000001, 12, 12345, 0, "VAL: 123.45", false},
        {0x81000001, 21, 5, 0, "VAL: 0.05", false},
        {0x81000001, 13, 0xFFFFFFFF, 0, "VAL: -0.001", false},
        {0x81000001, 22, 1500, 1, "VAL: 1.500:AUD", false},
        {0x81000001, 0, 5, 3, "VAL:AUD:VIS", false},
        {0x81000001, 23, 5, 2, "VAL_R1:VIS", true},
    };
    for (const Case& c : kCases) {
        TrendEvent ev;
        ev.dwCode = c.dwCode;
        ev.dwValueType = c.dwValueType;
        ev.dwValue = c.dwValue;
        ev.byFlags = c.byFlags;
        EXPECT_EQ(events.EventText(c.bRegox ? regox : plain, ev), c.strText)
            << std::hex << c.dwCode << " type " << std::dec << c.dwValueType << " value "
            << c.dwValue;
    }
    // A channel whose payload file did not open gives an empty text.
    TrendEvent ev;
    ev.dwCode = 0x81000001;
    ev.dwValueType = 10;
    EXPECT_EQ(events.EventText(regox, ev), "VAL_R1: ");
}

} // namespace
