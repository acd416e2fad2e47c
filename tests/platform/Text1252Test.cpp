#include <gtest/gtest.h>

#include "platform/Text1252.h"

namespace {

TEST(Text1252, EveryByteRoundTrips)
{
    std::string strAll;
    for (int i = 0; i < 256; ++i) {
        strAll += static_cast<char>(i);
    }
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(strAll)), strAll);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(strAll)), strAll);
}

TEST(Text1252, KnownCharacters)
{
    EXPECT_EQ(Cp1252ToUtf16("\x80"), u"\u20AC");
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(Utf16ToCp1252(u"\u2122x\u4E2D"), "\x99x?");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xFF"), "\x80?");
}

TEST(Text1252, PathTextKeepsTheLettersOfAPathTheFileSystemNames)
{
    struct Case
    {
        const char* pszPath; // UTF-8, as the file system names it
        const char* pszText; // Windows-1252
    };
    const Case kCases[] = {
        {"/home/j\u00FCrgen/InDir", "/home/j\xFCrgen/InDir"},
        {"/srv/\u20AC Kasse", "/srv/\x80 Kasse"},
        // Letters 1252 lacks, and a byte that is no UTF-8, show as '?'.
        {"/home/\u0141\u00F3d\u017A", "/home/?\xF3"
                                      "d?"},
        {"/home/j\xFCrgen", "/home/j?rgen"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(PathText(c.pszPath), c.pszText) << c.pszPath;
}

TEST(Text1252, CaseInsensitiveOrder)
{
    EXPECT_TRUE(EqualsNoCase("Key", "kEY"));
    EXPECT_TRUE(EqualsNoCase("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    // Compared by upper case: '_' sorts after the letters, as Windows lists it.
    EXPECT_GT(CompareNoCase("a_", "ab"), 0);
    // Accented capitals lower-case too; the multiplication sign is no letter.
    EXPECT_EQ(ToLower1252(std::string("SpotCheck \xC9\xD7\xDE")), "spotcheck \xE9\xD7\xFE");
}

TEST(Text1252, PrintableCharacters)
{
    struct Case
    {
        char c;
        bool bPrintable;
    };
    const Case kCases[] = {
        {' ', true},     {'A', true},     {',', true},     {'~', true},     {'\x80', true},
        {'\x9F', true},  {'\xA0', true},  {'\xFF', true},  {'\0', false},   {'\t', false},
        {'\x1F', false}, {'\x7F', false}, {'\x81', false}, {'\x8D', false}, {'\x8F', false},
        {'\x90', false}, {'\x9D', false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsPrintable1252(c.c), c.bPrintable) << int(static_cast<unsigned char>(c.c));
    }
    int nPrintable = 0;
    for (int i = 0; i < 256; ++i) {
        nPrintable += IsPrintable1252(static_cast<char>(i)) ? 1 : 0;
    }
    // All but the 32 C0 controls, DEL and the five undefined bytes.
    EXPECT_EQ(nPrintable, 256 - 32 - 1 - 5);
}

} // namespace
