#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace {

TEST(Numbers, IntegerParsing)
{
    struct Case
    {
        const char* in;
        int nAtoI;
        std::uint32_t uHex;
    };
    const Case kCases[] = {
        {"42", 42, 0x42},
        {"  -17xyz", -17, 0xFFFFFFFFu - 0x17 + 1},
        {"+8", 8, 8},
        {"", 0, 0},
        {"abc", 0, 0xABC},
        {"99999999999", 2147483647, 0xFFFFFFFFu},
        {"-99999999999", -2147483647 - 1, 0xFFFFFFFFu},
        {"0x1F", 0, 0x1F},
        {"FFFFFFFF", 0, 0xFFFFFFFFu},
        {"1FFFFFFFF", 1, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(AtoI(c.in), c.nAtoI) << c.in;
        EXPECT_EQ(StrToUL(c.in, 16), c.uHex) << c.in;
    }
    std::size_t nEnd = 0;
    EXPECT_EQ(StrToL("  12;", 10, &nEnd), 12);
    EXPECT_EQ(nEnd, 4u);
    EXPECT_EQ(StrToL("x", 10, &nEnd), 0);
    EXPECT_EQ(nEnd, 0u);
    EXPECT_EQ(StrToUL("010", 10), 10u); // decimal, never octal
}

TEST(Numbers, DoubleToIntSaturates)
{
    EXPECT_EQ(DoubleToInt(1e12), 2147483647);
    EXPECT_EQ(DoubleToInt(-1e12), -2147483647 - 1);
    EXPECT_EQ(DoubleToInt(std::nan("")), 0);
    EXPECT_EQ(DoubleToInt(-2.9), -2);
}

// A German locale must not turn the decimal point into a comma, either way.
TEST(Numbers, IgnoresTheUserLocale)
{
    const char* pszLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    bool bSet = false;
    for (const char* psz : pszLocales) {
        if (std::setlocale(LC_ALL, psz) != nullptr) {
            bSet = true;
            break;
        }
    }
    EXPECT_EQ(Format("%.2f|%d|%s", 0.5, -3, "x"), "0.50|-3|x");
    EXPECT_DOUBLE_EQ(AtoF("2.75"), 2.75);
    std::size_t nEnd = 0;
    EXPECT_DOUBLE_EQ(AtoF("1,5", &nEnd), 1.0);
    EXPECT_EQ(nEnd, 1u);
    std::setlocale(LC_ALL, "C");
    if (!bSet) {
        GTEST_SKIP() << "no German or French locale installed; checked in the C locale only";
    }
}

TEST(Numbers, FormatsLongText)
{
    const std::string strLong(2000, 'a');
    EXPECT_EQ(Format("<%s>", strLong.c_str()), "<" + strLong + ">");
}

} // namespace
