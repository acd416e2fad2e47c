/*
 * Pins the conversions between the text a user sees, the raw integer text and float values,
 * together with the lookup from type name to type index. Most checks run from tables of input,
 * type index and expected text. The type index selects the scale and the number of decimals, so
 * one input can give different results under different types. Unusable input has a fixed result
 * too: text that is no number converts to zero, and an unknown name gives -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "instrument/ValueTypes.h"

namespace {

TEST(ValueTypes, NamesAndIndices)
{
    EXPECT_EQ(ValueTypeIndex("TypeERROR"), 0);
    EXPECT_EQ(ValueTypeIndex("TypeFLOAT"), 1);
    EXPECT_EQ(ValueTypeIndex("TypeSTRING"), 10);
    EXPECT_EQ(ValueTypeIndex("TypeFIXED32_1000"), 16);
    // Walks the whole name table, so a name that is duplicated or out of position fails here even
    // if the four spot checks above still pass.
    for (int i = 0; i < kValueTypeCount; ++i) {
        EXPECT_EQ(ValueTypeIndex(g_astrValueTypeNames[static_cast<std::size_t>(i)]), i);
    }
    // The match is exact: case, a leading or trailing blank and a missing scale suffix each turn a
    // known name into -1.
    for (const char* psz : {"typefloat", "Serial", "", "TypeFLOAT ", " TypeFLOAT", "TypeFIXED32"}) {
        EXPECT_EQ(ValueTypeIndex(psz), -1) << psz;
    }
}

TEST(ValueTypes, DisplayToRawPerType)
{
    struct Case
    {
        const char* in;
        int nType;
        const char* out;
    };
    // Truncation alone is not enough: 0.29 * 100 is 28.999999999999996 in double precision and
    // would become 28. The correction must stay tiny, because 0.2899999 scales to 28.99999 and has
    // to remain 28. Results are capped to the signed 32-bit range, for the unsigned types as well.
    const Case kCases[] = {
        // Fixed point: scaled in double precision, truncated toward zero.
        {"12.345", TYPE_UFIXED32_100, "1234"},
        {"-0.05", TYPE_FIXED32_10, "0"},
        // A decimal text scales to its own integer, not to the one below the binary product.
        {"0.29", TYPE_UFIXED32_100, "29"},
        {"0.57", TYPE_UFIXED32_100, "57"},
        {"-0.29", TYPE_FIXED32_100, "-29"},
        {"1.005", TYPE_UFIXED32_1000, "1005"},
        {"1.0049", TYPE_UFIXED32_1000, "1004"},
        {"0.2899999", TYPE_UFIXED32_100, "28"},
        {"2000000.0009", TYPE_FIXED32_1000, "2000000000"},
        {"2.3", TYPE_UFIXED32_10, "23"},
        {"-1.5", TYPE_FIXED32_10, "-15"},
        {"-2.75", TYPE_FIXED32_100, "-275"},
        {"-0.001", TYPE_FIXED32_1000, "-1"},
        {"abc", TYPE_UFIXED32_1000, "0"},
        {"  7.5xyz", TYPE_UFIXED32_10, "75"},
        {"", TYPE_FIXED32_100, "0"},
        // Saturation instead of overflow; "nan", "inf" and hexadecimal text are no number: 0.
        {"1e12", TYPE_UFIXED32_100, "2147483647"},
        {"-1e12", TYPE_FIXED32_1000, "-2147483648"},
        {"nan", TYPE_FIXED32_10, "0"},
        {"inf", TYPE_UFIXED32_10, "0"},
        {"Infant", TYPE_FIXED32_100, "0"},
        {"0x1A", TYPE_UFIXED32_10, "0"},
        {"1e", TYPE_UFIXED32_1000, "1000"},
        // Every other type: read as an integer.
        {"7.9", TYPE_UINT32, "7"},
        {"-7.9", TYPE_INT8, "-7"},
        {"42", TYPE_INT32, "42"},
        {"abc", TYPE_BOOL, "0"},
        {"3.7", TYPE_FLOAT, "3"},
        {"99999999999", TYPE_UINT32, "2147483647"},
        {"-99999999999", TYPE_INT32, "-2147483648"},
        {"12", -1, "12"},
        {"12", TYPE_ERROR, "12"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(DisplayToRawText(c.in, c.nType), c.out) << c.in << " type " << c.nType;
    }
}

TEST(ValueTypes, RawToDisplayPerType)
{
    struct Case
    {
        const char* in;
        int nType;
        const char* out;
    };
    // Fixed-point text has two decimals whatever the scale, so 12345 thousandths shows as 12.35
    // and loses a digit. Fixed-point input may reach 4294967295, while the integer types stop at
    // 2147483647.
    const Case kCases[] = {
        {"1234", TYPE_UFIXED32_100, "12.34"},
        {"5", TYPE_UFIXED32_10, "0.50"},
        {"-15", TYPE_FIXED32_10, "-1.50"},
        {"12345", TYPE_FIXED32_1000, "12.35"},
        {"-1", TYPE_FIXED32_1000, "-0.00"},
        {"4294967295", TYPE_UFIXED32_10, "429496729.50"},
        {"1e30", TYPE_UFIXED32_10, "429496729.50"},
        {"nan", TYPE_FIXED32_100, "0.00"},
        {"inf", TYPE_UFIXED32_10, "0.00"},
        {"0x1A", TYPE_FIXED32_10, "0.00"},
        {"", TYPE_UFIXED32_1000, "0.00"},
        {"42", TYPE_INT32, "42"},
        {"", TYPE_INT32, "0"},
        {"-8", TYPE_INT8, "-8"},
        {"7.9", TYPE_UINT16, "7"},
        {"12.5", TYPE_FLOAT, "12"},
        {"99999999999", TYPE_UINT32, "2147483647"},
        {"abc", -1, "0"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(RawToDisplayText(c.in, c.nType), c.out) << c.in << " type " << c.nType;
    }
}

TEST(ValueTypes, RoundTripOfFixedPointValues)
{
    // What the grid shows survives a write and a read for every fixed-point type.
    struct Case
    {
        int nType;
        const char* display;
    };
    // Each value fits both its scale and the two shown decimals. With a scale of 10, 37.50 becomes
    // 375 and returns as 37.50, whereas 37.55 would also become 375 and not survive.
    const Case kCases[] = {
        {TYPE_UFIXED32_10, "37.50"},  {TYPE_FIXED32_10, "-2.50"},   {TYPE_UFIXED32_100, "0.25"},
        {TYPE_FIXED32_100, "-12.34"}, {TYPE_UFIXED32_1000, "1.25"}, {TYPE_FIXED32_1000, "-0.50"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(RawToDisplayText(DisplayToRawText(c.display, c.nType), c.nType), c.display)
            << c.display;
    }
}

TEST(ValueTypes, FormatValue)
{
    EXPECT_EQ(FormatValueText(3.0f, TYPE_FLOAT), "3.00");
    EXPECT_EQ(FormatValueText(3.0f, TYPE_INT16), "3");
    EXPECT_EQ(FormatValueText(2.5f, TYPE_FIXED32_100), "2.50");
    EXPECT_EQ(FormatValueText(0.125f, TYPE_UFIXED32_1000), "0.12");
    // Formatting rounds to nearest, unlike DisplayToRawText, which cuts 7.9 to 7.
    EXPECT_EQ(FormatValueText(97.6f, TYPE_UINT8), "98");
    EXPECT_EQ(FormatValueText(5.0f, -1), "5");
    EXPECT_EQ(FormatValueText(5.0f, TYPE_ERROR), "5");
    EXPECT_EQ(FormatValueText(std::numeric_limits<float>::quiet_NaN(), TYPE_FLOAT), "0.00");
    EXPECT_EQ(FormatValueText(-1.5f, TYPE_FIXED32_10), "-1.50");
}

TEST(ValueTypes, SaturateToFloat)
{
    // Converting a double beyond float's range is undefined in C++, so the limit has to be applied
    // before the cast.
    EXPECT_EQ(SaturateToFloat(1e300), std::numeric_limits<float>::max());
    EXPECT_EQ(SaturateToFloat(-1e300), -std::numeric_limits<float>::max());
    EXPECT_EQ(SaturateToFloat(std::nan("")), 0.0f);
    EXPECT_EQ(SaturateToFloat(2.5), 2.5f);
}

} // namespace
