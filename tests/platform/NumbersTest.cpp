#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Numbers.h"
#include "platform/Process.h"
#include "support/TempFolder.h"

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

// Sets a German locale: an installed one, or else one compiled from the system's locale
// sources into the folder (found through LOCPATH), so the check does not depend on what the
// machine happens to have generated.
bool SetGermanLocale(const CTempFolder& folder)
{
    for (const char* psz : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, psz) != nullptr) {
            return true;
        }
    }
    const SProcessResult result =
        RunProcess("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", folder / "de_DE.UTF-8"});
    if (!result.bStarted || result.nExitStatus != 0) {
        return false;
    }
    ::setenv("LOCPATH", folder.Path().c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// A German locale must not turn the decimal point into a comma, either way.
TEST(Numbers, IgnoresTheUserLocale)
{
    CTempFolder folder;
    const bool bSet = SetGermanLocale(folder);
    if (bSet) {
        // The locale really is in force for the C library.
        char szCheck[16];
        std::snprintf(szCheck, sizeof(szCheck), "%.1f", 0.5);
        EXPECT_STREQ(szCheck, "0,5");
    }
    EXPECT_EQ(Format("%.2f|%d|%s", 0.5, -3, "x"), "0.50|-3|x");
    EXPECT_DOUBLE_EQ(AtoF("2.75"), 2.75);
    std::size_t nEnd = 0;
    EXPECT_DOUBLE_EQ(AtoF("1,5", &nEnd), 1.0);
    EXPECT_EQ(nEnd, 1u);
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    if (!bSet) {
        GTEST_SKIP() << "no German or French locale and no locale sources; checked in the C "
                        "locale only";
    }
}

TEST(Numbers, FormatsLongText)
{
    const std::string strLong(2000, 'a');
    EXPECT_EQ(Format("<%s>", strLong.c_str()), "<" + strLong + ">");
}

} // namespace
