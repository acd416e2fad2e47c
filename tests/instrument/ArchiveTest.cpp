/*
 * Checks CArchive against literal bytes, so that a change of the stored format fails here. A
 * default-built archive stores, and its Data() goes to a second one built from those bytes, which
 * must read in the order written. Wide texts and corrupt lengths are hand-built bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instrument/Archive.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Head(const Bytes& vec, std::size_t n)
{
    return Bytes(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(Archive, TextPrefixesAreTheClassLibrarysForms)
{
    struct Case
    {
        std::size_t nLength;
        Bytes prefix;
    };
    // The lengths lie on both sides of each change of form: one byte up to 254, FF and 16 bits up
    // to 0xFFFD, FF FF FF and 32 bits above. 0xFFFE needs the long form, since FF FE FF marks a
    // wide text. 70000 is 0x00011170, low byte first 70 11 01 00.
    const Case kCases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : kCases) {
        std::string str(c.nLength, 'x');
        for (std::size_t i = 0; i < str.size(); ++i) {
            str[i] = static_cast<char>('a' + i % 26);
        }
        CArchive store;
        store.WriteString(str);
        // The dword behind the text shows that the reader consumed exactly the text; for length 3
        // the stream is 1 + 3 + 4 = 8 bytes.
        store.WriteDword(0x01020304);
        const Bytes& vec = store.Data();
        ASSERT_EQ(vec.size(), c.prefix.size() + c.nLength + 4) << c.nLength;
        EXPECT_EQ(Head(vec, c.prefix.size()), c.prefix) << c.nLength;

        CArchive load(vec);
        std::string strRead;
        std::uint32_t dw = 0;
        EXPECT_TRUE(load.ReadString(strRead)) << c.nLength;
        EXPECT_TRUE(load.ReadDword(dw)) << c.nLength;
        EXPECT_EQ(strRead, str) << c.nLength;
        EXPECT_EQ(dw, 0x01020304u);
        EXPECT_FALSE(load.HasReadError());
    }
}

TEST(Archive, DwordsAreLittleEndian)
{
    CArchive store;
    // The 9 shows the byte order, which 0xFFFFFFFF cannot.
    store.WriteDword(9);
    store.WriteDword(0xFFFFFFFFu);
    EXPECT_EQ(store.Data(), (Bytes{9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Archive, ReadsWideTextsAsWindows1252)
{
    struct Case
    {
        const char* pszName;
        Bytes in;
        std::string strOut;
    };
    // After the FF FE FF mark the length counts 16-bit units, not bytes: 2C 01 is 0x012C, 300
    // units in 600 bytes.
    Bytes long16 = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
    for (int i = 0; i < 300; ++i) {
        long16.push_back('w');
        long16.push_back(0);
    }
    Bytes long32 = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00};
    for (int i = 0; i < 70000; ++i) {
        long32.push_back('z');
        long32.push_back(0);
    }
    // AC 20 is U+20AC, the euro, which becomes the single byte 0x80; U+4E2D is not in Windows-1252
    // and becomes a question mark.
    const Case kCases[] = {
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"ascii and euro", {0xFF, 0xFE, 0xFF, 0x03, 'S', 0, 0xE9, 0, 0xAC, 0x20}, "S\xE9\x80"},
        {"outside 1252", {0xFF, 0xFE, 0xFF, 0x02, 0x2D, 0x4E, 'a', 0}, "?a"},
        {"16-bit length", long16, std::string(300, 'w')},
        {"32-bit length", long32, std::string(70000, 'z')},
    };
    for (const Case& c : kCases) {
        CArchive load(c.in);
        std::string str;
        EXPECT_TRUE(load.ReadString(str)) << c.pszName;
        EXPECT_EQ(str, c.strOut) << c.pszName;
        EXPECT_FALSE(load.HasReadError()) << c.pszName;
    }
}

TEST(Archive, ShortOrCorruptBytesAreOneStickyReadError)
{
    CArchive store;
    store.WriteDword(2);
    store.WriteString(std::string(300, 'q'));
    store.WriteString("Tavik");
    const Bytes& vec = store.Data();
    // Every cut of the stream fails at some read, and no read after it succeeds.
    for (std::size_t n = 0; n < vec.size(); ++n) {
        CArchive load(Head(vec, n));
        std::uint32_t dw = 0;
        std::string str1;
        std::string str2;
        // The whole stream is 4 + 303 + 6 = 313 bytes, so the cuts run from 0 to 312.
        const bool bOk = load.ReadDword(dw) && load.ReadString(str1) && load.ReadString(str2);
        EXPECT_FALSE(bOk) << n;
        EXPECT_TRUE(load.HasReadError()) << n;
        EXPECT_FALSE(load.ReadDword(dw)) << n;
        // From a cut of 4 bytes on, dw held 2 before, so 0 shows that a failed read clears it.
        EXPECT_EQ(dw, 0u);
    }

    struct Case
    {
        const char* pszName;
        Bytes in;
    };
    // Huge lengths must fail without overflowing on the way: 0x7FFFFFFF wide units are 0xFFFFFFFE
    // bytes, more than a signed 32-bit count holds. The cut prefix has one of the two bytes of its
    // 16-bit length.
    const Case kCases[] = {
        {"length past the end", {0x05, 'a', 'b'}},
        {"16-bit length past the end", {0xFF, 0x10, 0x00, 'a'}},
        {"32-bit length past the end", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a'}},
        {"64-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"huge 64-bit length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF}},
        {"wide length past the end", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}},
        {"huge wide length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"cut prefix", {0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        CArchive load(c.in);
        // Filled beforehand, so that an empty text proves the failed read cleared it.
        std::string str = "old";
        EXPECT_FALSE(load.ReadString(str)) << c.pszName;
        EXPECT_TRUE(str.empty()) << c.pszName;
        EXPECT_TRUE(load.HasReadError()) << c.pszName;
    }
}

TEST(Archive, AStoringArchiveDoesNotRead)
{
    CArchive store;
    store.WriteDword(1);
    std::uint32_t dw = 0;
    EXPECT_TRUE(store.IsStoring());
    // A dword has been stored, yet the read is refused and sets the same error flag as short
    // input.
    EXPECT_FALSE(store.ReadDword(dw));
    EXPECT_TRUE(store.HasReadError());
}

} // namespace
