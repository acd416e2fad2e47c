#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "trend/LabelKey.h"
#include "trend/ManualEventNames.h"
#include "trend/TrendText.h"

namespace {

std::string Hex(const LabelKey& key)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string str;
    for (unsigned char by : key) {
        str += kDigits[by >> 4];
        str += kDigits[by & 15];
    }
    return str;
}

TEST(LabelKey, IsTheMd5OfTheFirstTenSerialCharacters)
{
    struct Case
    {
        const char* pszSerial;
        const char* pszDigest;
    };
    const Case kCases[] = {
        {"1234567890", "e807f1fcf82d132f9bb018ca6738a19f"},
        // Fifteen characters: only the first ten count.
        {"123456789012345", "e807f1fcf82d132f9bb018ca6738a19f"},
        // Eight characters: two zero bytes make up the ten.
        {"12345678", "7b2e5cd950c743222d3c05f110a8b482"},
    };
    for (const Case& c : kCases) {
        LabelKey key;
        ASSERT_TRUE(MakeLabelKey(c.pszSerial, key)) << c.pszSerial;
        EXPECT_EQ(Hex(key), c.pszDigest) << c.pszSerial;
    }
}

TEST(LabelKey, DescramblesUpToTheFirstZeroByte)
{
    LabelKey key;
    ASSERT_TRUE(MakeLabelKey("1234567890", key));
    const std::string strLabel = "Bed 4, ICU";
    unsigned char abyStored[kLabelSize];
    for (std::size_t i = 0; i < kLabelSize; ++i) {
        const unsigned char by = i < strLabel.size() ? strLabel[i] : 0;
        // Bytes behind the end are garbage on purpose: they must not show.
        abyStored[i] = i <= strLabel.size() ? key[i % 16] ^ by : 0x5A;
    }
    const LabelBytes label = DescrambleLabel(key, abyStored);
    EXPECT_EQ(LabelText(label), strLabel);
    for (std::size_t i = strLabel.size(); i < kLabelSize; ++i) {
        EXPECT_EQ(label[i], 0) << i;
    }

    // A first byte equal to the first key byte: an empty label.
    abyStored[0] = key[0];
    EXPECT_EQ(LabelText(DescrambleLabel(key, abyStored)), "");

    // A label that never reaches a zero byte is 80 characters long.
    for (std::size_t i = 0; i < kLabelSize; ++i) {
        abyStored[i] = key[i % 16] ^ 'x';
    }
    EXPECT_EQ(LabelText(DescrambleLabel(key, abyStored)), std::string(80, 'x'));
}

TEST(LabelKey, DescramblesAKnownStoredLabel)
{
    // "Mother A\nBaby,1" stored by an instrument with the serial number SN00012345; the bytes
    // behind the stored zero byte are left as the slot held them.
    const unsigned char abyHead[] = {0x33, 0x63, 0xE3, 0x0E, 0xA4, 0xD8, 0x46, 0x4A,
                                     0x0B, 0x57, 0xED, 0x0E, 0xD3, 0x82, 0x30, 0x1F};
    unsigned char abyStored[kLabelSize];
    std::fill(std::begin(abyStored), std::end(abyStored), 0xA5);
    std::copy(std::begin(abyHead), std::end(abyHead), abyStored);
    LabelKey key;
    ASSERT_TRUE(MakeLabelKey("SN00012345", key));
    EXPECT_EQ(Hex(key), "7e0c9766c1aa660b01158c6caaae011f");
    EXPECT_EQ(LabelText(DescrambleLabel(key, abyStored)), "Mother A\nBaby,1");
}

TEST(TrendText, CommasAndLineEndsCannotBreakACsvRow)
{
    EXPECT_EQ(CsvSafeText("a,b\nc,d\re"), "a;b c;d e");
    EXPECT_EQ(CsvSafeText(""), "");
}

TEST(ManualEventNames, TablesInTheInstrumentsNumbering)
{
    EXPECT_STREQ(ManualEventName(0), "EVENT_MANUAL_UNKNOWN");
    EXPECT_STREQ(ManualEventName(100), "EVENT_MANUAL_VASCULAR_INTERVENTIONAL_BALLON_INFLATED");
    EXPECT_STREQ(ManualEventName(101), "EVENT_MANUAL_VASCULAR_INTERVENTIONAL_BALLOON_DEFLATED");
    EXPECT_STREQ(ManualEventName(159), "EVENT_MANUAL_NICU_INTERVENTIONAL_WHOLE_BODY_COOLING");
    EXPECT_STREQ(ManualEventName(160), "EVENT_MANUAL_VASCULAR_ROUTINE_INDUCTION");
    EXPECT_STREQ(ManualEventName(180), "EVENT_MANUAL_VASCULAR_INTERVENTIONAL_DECREASE_FIO2");
    EXPECT_EQ(ManualEventName(181), nullptr);
    EXPECT_EQ(ManualEventName(0xFFFFFFFF), nullptr);
    for (std::uint32_t n = 1; n < kManualEventNameCount; ++n) {
        EXPECT_EQ(std::string(ManualEventName(n)).rfind("EVENT_MANUAL_", 0), 0u) << n;
    }
    EXPECT_STREQ(HemxUnitName(0), "g/dL");
    EXPECT_STREQ(HemxUnitName(1), "mmol/L");
    EXPECT_STREQ(HemxUnitName(2), "g/L");
    EXPECT_EQ(HemxUnitName(3), nullptr);
}

} // namespace
