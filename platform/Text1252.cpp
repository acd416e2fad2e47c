#include "platform/Text1252.h"

#include <cstdint>

namespace {

// Code points of 0x80..0x9F; the undefined bytes keep their own value.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToCodePoint(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F) {
        return kHigh[b - 0x80];
    }
    return static_cast<char16_t>(b);
}

// Leaves b untouched when it returns false. The range 0x80..0x9F has to go through the table:
// U+0081 is found there and returns as byte 0x81, while U+0080 has no entry and is refused.
bool CodePointToByte(std::uint32_t cp, unsigned char& b)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        b = static_cast<unsigned char>(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) {
            b = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Three bytes are enough because the callers pass a char16_t from the table or the byte itself.
// The euro sign 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string Cp1252ToUtf16(const std::string& str)
{
    std::u16string out;
    out.reserve(str.size());
    for (char c : str) {
        out += ByteToCodePoint(static_cast<unsigned char>(c));
    }
    return out;
}

std::string Utf16ToCp1252(const std::u16string& str, char cReplacement)
{
    std::string out;
    out.reserve(str.size());
    for (std::size_t i = 0; i < str.size(); ++i) {
        std::uint32_t cp = str[i];
        // Without this step a pair would yield two replacements. A lone surrogate falls through
        // and gets one replacement from the failed lookup below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < str.size() && str[i + 1] >= 0xDC00 &&
            str[i + 1] <= 0xDFFF) {
            ++i; // a surrogate pair is one character outside 1252
            out += cReplacement;
            continue;
        }
        unsigned char b = 0;
        out += CodePointToByte(cp, b) ? static_cast<char>(b) : cReplacement;
    }
    return out;
}

std::string Cp1252ToUtf8(const std::string& str)
{
    std::string out;
    out.reserve(str.size());
    for (char c : str) {
        AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& str, char cReplacement)
{
    std::string out;
    out.reserve(str.size());
    std::size_t i = 0;
    while (i < str.size()) {
        const unsigned char b0 = static_cast<unsigned char>(str[i]);
        std::uint32_t cp = 0;
        std::size_t nLength = 0;
        if (b0 < 0x80) {
            cp = b0;
            nLength = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            nLength = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            nLength = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            nLength = 4;
        }
        // nLength is still 0 for a stray continuation byte or a lead byte from 0xF8 up; a sequence
        // cut off by the end of the text is refused before its bytes are read.
        bool bValid = nLength > 0 && i + nLength <= str.size();
        for (std::size_t k = 1; bValid && k < nLength; ++k) {
            const unsigned char b = static_cast<unsigned char>(str[i + k]);
            bValid = (b & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!bValid) {
            out += cReplacement;
            // Skips a single byte, so a valid character right after the bad one is kept: C3 41
            // gives the replacement and then 'A'.
            ++i;
            continue;
        }
        unsigned char b = 0;
        out += CodePointToByte(cp, b) ? static_cast<char>(b) : cReplacement;
        i += nLength;
    }
    return out;
}

bool IsPrintable1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
        return false;
    }
    // The undefined bytes stand for the C1 controls of their value.
    return b < 0x80 || b > 0x9F || ByteToCodePoint(b) > 0x9F;
}

std::string PathText(const std::string& strPath)
{
    return Utf8ToCp1252(strPath);
}

char ToUpper1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') {
        return static_cast<char>(b - 32);
    }
    // 0xF7 is the division sign and has no case. 0xFF is left to the switch, since subtracting 32
    // would give 0xDF, the sharp s, instead of 0x9F.
    if (b >= 0xE0 && b != 0xF7 && b != 0xFF) {
        return static_cast<char>(b - 32);
    }
    switch (b) {
    case 0x9A:
        return static_cast<char>(0x8A); // š
    case 0x9C:
        return static_cast<char>(0x8C); // œ
    case 0x9E:
        return static_cast<char>(0x8E); // ž
    case 0xFF:
        return static_cast<char>(0x9F); // ÿ
    default:
        return c;
    }
}

char ToLower1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') {
        return static_cast<char>(b + 32);
    }
    // 0xD7 is the multiplication sign; 0xDF, the sharp s, lies outside the range because 1252 has
    // no upper case for it.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) {
        return static_cast<char>(b + 32);
    }
    switch (b) {
    case 0x8A:
        return static_cast<char>(0x9A);
    case 0x8C:
        return static_cast<char>(0x9C);
    case 0x8E:
        return static_cast<char>(0x9E);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

// Bytes compare as unsigned, so accented letters sort after ASCII. Upper case matters for the
// order: '_' (0x5F) comes after 'B' (0x42) but would come before 'b'. When one text begins the
// other, the shorter is first.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(ToUpper1252(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToUpper1252(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string ToLower1252(const std::string& str)
{
    std::string strLower = str;
    for (char& c : strLower) {
        c = ToLower1252(c);
    }
    return strLower;
}

// substr cuts at the end of the text, so a part longer than the text compares unequal.
bool StartsWith(std::string_view str, std::string_view strPart)
{
    return str.substr(0, strPart.size()) == strPart;
}

bool EndsWith(std::string_view str, std::string_view strPart)
{
    // The size test must come first: the subtraction would wrap for a longer part and substr would
    // throw.
    return str.size() >= strPart.size() && str.substr(str.size() - strPart.size()) == strPart;
}

bool Contains(std::string_view str, std::string_view strPart)
{
    return str.find(strPart) != std::string_view::npos;
}

bool IsOneOf(std::string_view str, std::initializer_list<const char*> listNames)
{
    for (const char* pszName : listNames) {
        if (str == pszName) {
            return true;
        }
    }
    return false;
}
