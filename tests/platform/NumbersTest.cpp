/*
 * Checks the number parsing and text formatting helpers against fixed tables and against the C
 * library's own strtod. Parsers are judged on two results, the value and the index where reading
 * stopped, since text after a number is allowed and merely ends it. One test switches the
 * process-wide C locale to one with a decimal comma and puts "C" back before it ends, so that
 * later tests in the same process are not affected.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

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
    // Both columns read the same text, so a row can stop at different places: "-17xyz" is -17 in
    // decimal, while in hex 0x17 is negated modulo 2^32 to 0xFFFFFFE9. Values out of range
    // saturate instead of wrapping: "1FFFFFFFF" needs 33 bits and gives 0xFFFFFFFF, and the minus
    // of "-99999999999" does not negate the saturated hex value.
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
    // The end index counts skipped blanks too: two blanks and two digits give 4. Without any digit
    // it is 0.
    std::size_t nEnd = 0;
    EXPECT_EQ(StrToL("  12;", 10, &nEnd), 12);
    EXPECT_EQ(nEnd, 4u);
    EXPECT_EQ(StrToL("x", 10, &nEnd), 0);
    EXPECT_EQ(nEnd, 0u);
    EXPECT_EQ(StrToUL("010", 10), 10u); // decimal, never octal
}

// Decimal text reads as the C library's strtod reads it, to the last bit and the last
// character; only what strtod takes beyond decimal text is no number.
TEST(Numbers, DecimalTextReadsAsStrtodReadsIt)
{
    // The reference parse gets a "C" locale object of its own, so its decimal point does not
    // depend on the locale the process has set.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    for (const char* psz : {"0",
                            "-0",
                            "+7",
                            "42",
                            "  12.5",
                            "\t-3.25;",
                            "\n\v\f\r 8",
                            "1e5",
                            "1E+05",
                            "2.5e-3",
                            "-1.005",
                            "0.29",
                            "0.1",
                            "0.30000000000000004",
                            "3.14159265358979323846",
                            "100.",
                            ".001",
                            "-0.000",
                            "7e0",
                            "1.5E3x",
                            "5.e2",
                            "00012",
                            "12abc",
                            "1,5",
                            "99999999999",
                            "1234567890123456789012345",
                            "-2147483648.5",
                            "4294967295",
                            "1e308",
                            "1e999",
                            "-1e999",
                            "4.9e-324",
                            "1e-400",
                            "12345678901234567890.123456789e-10",
                            "1.2.3",
                            "--1",
                            "+-1",
                            "- 1",
                            "",
                            "  ",
                            "abc",
                            ",5",
                            "e5",
                            ".e5",
                            "1e5e5"}) {
        char* pEnd = nullptr;
        const double dOld = strtod_l(psz, &pEnd, c);
        // 99 is longer than any text here, so an end index that was never written shows up as a
        // mismatch.
        std::size_t nEnd = 99;
        const double dNew = AtoF(psz, &nEnd);
        // Compared by bytes because == takes -0.0 and 0.0 as equal, which would hide a lost sign
        // in "-0" or "-0.000".
        EXPECT_EQ(std::memcmp(&dNew, &dOld, sizeof dNew), 0) << psz << ": " << dNew << " " << dOld;
        EXPECT_EQ(nEnd, static_cast<std::size_t>(pEnd - psz)) << psz;
        EXPECT_EQ(AtoF(std::string(psz)), dOld) << psz;
    }
    freelocale(c);

    // strtod also takes infinity, NaN and hexadecimal numbers; here they are no number, or
    // the number ends before them.
    struct Case
    {
        const char* in;
        double d;
        std::size_t nEnd;
    };
    // An incomplete exponent is given back: "1e" is 1 and ends at 1. In "  0x.8" the number is the
    // zero alone, so the end is 3, after two blanks and one digit.
    const Case kCases[] = {
        {"inf", 0.0, 0},    {"Infinity", 0.0, 0}, {"-INF", 0.0, 0},     {"nan", 0.0, 0},
        {"NaN(1)", 0.0, 0}, {"Infant", 0.0, 0},   {"0x1A", 0.0, 1},     {"-0X1p3", -0.0, 2},
        {"  0x.8", 0.0, 3}, {"1e", 1.0, 1},       {"1E+", 1.0, 1},      {"2e-x", 2.0, 1},
        {".5", 0.5, 2},     {"-.5e-1", -0.05, 6}, {"  -2.5x", -2.5, 6}, {".", 0.0, 0},
        {"+", 0.0, 0},      {"1e5", 100000.0, 3},
    };
    for (const Case& k : kCases) {
        std::size_t nEnd = 99;
        EXPECT_EQ(AtoF(k.in, &nEnd), k.d) << k.in;
        EXPECT_EQ(nEnd, k.nEnd) << k.in;
    }
    EXPECT_EQ(AtoF(nullptr), 0.0);
}

// Out-of-range values clamp to the int limits and NaN gives 0, cases where a plain cast is
// undefined; the fraction is cut toward zero, so -2.9 gives -2.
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
    // French serves as well, since it also writes a decimal comma. A failed setlocale changes
    // nothing, so the next name can simply be tried.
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
    // LOCPATH has to be set by now, as setlocale looks there for the compiled locale.
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// A German locale must not turn the decimal point into a comma, either way.
TEST(Numbers, IgnoresTheUserLocale)
{
    // Declared in the test so that a compiled locale stays on disk while it is in use.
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
    EXPECT_DOUBLE_EQ(AtoF("-.5e-1"), -0.05);
    std::size_t nEnd = 0;
    // The comma ends the number even where the locale has it as decimal sign: value 1, end 1.
    EXPECT_DOUBLE_EQ(AtoF("1,5", &nEnd), 1.0);
    EXPECT_EQ(nEnd, 1u);
    // Restored ahead of the skip below, which returns from the test at once.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    if (!bSet) {
        GTEST_SKIP() << "no German or French locale and no locale sources; checked in the C "
                        "locale only";
    }
}

TEST(Numbers, FormatsLongText)
{
    // The result is 2002 characters long and must come back uncut.
    const std::string strLong(2000, 'a');
    EXPECT_EQ(Format("<%s>", strLong.c_str()), "<" + strLong + ">");
}

} // namespace
