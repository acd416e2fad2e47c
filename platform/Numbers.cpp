#include "platform/Numbers.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale()
{
    // Created on first use and kept until the process ends; initialising a local static is
    // thread-safe.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // Above the highest base, 36, so the digit loop also stops at the terminator.
    return 99;
}

// Reads blanks, a sign, an optional base prefix and digits. Returns the magnitude saturated to
// 2^64-1 (bOverflow set when it did not fit), the sign, and the characters read (0 when no
// digit was found, as strtol reports it).
std::uint64_t ParseMagnitude(const char* psz, int nBase, bool& bNegative, bool& bOverflow,
                             std::size_t& nEnd)
{
    bNegative = false;
    bOverflow = false;
    nEnd = 0;
    if (psz == nullptr) {
        return 0;
    }
    std::size_t i = 0;
    while (IsBlank(psz[i])) {
        ++i;
    }
    if (psz[i] == '+' || psz[i] == '-') {
        bNegative = psz[i] == '-';
        ++i;
    }
    // The prefix counts only when a hex digit follows: "0x1F" gives 31, but "0xg" gives 0 with one
    // character read.
    if ((nBase == 0 || nBase == 16) && psz[i] == '0' && (psz[i + 1] == 'x' || psz[i + 1] == 'X') &&
        DigitValue(psz[i + 2]) < 16) {
        i += 2;
        nBase = 16;
    } else if (nBase == 0) {
        nBase = psz[i] == '0' ? 8 : 10;
    }
    if (nBase < 2 || nBase > 36) {
        return 0;
    }
    std::uint64_t uValue = 0;
    std::size_t nDigits = 0;
    while (DigitValue(psz[i]) < nBase) {
        const std::uint64_t uDigit = static_cast<std::uint64_t>(DigitValue(psz[i]));
        // Tests before multiplying, so the product cannot wrap. In base 10 with uValue
        // 1844674407370955161, digit 5 still fits and gives exactly 2^64-1, while digit 6
        // overflows. Later digits are still counted, so nEnd covers the whole number.
        if (uValue > (UINT64_MAX - uDigit) / static_cast<std::uint64_t>(nBase)) {
            bOverflow = true;
            uValue = UINT64_MAX;
        } else if (!bOverflow) {
            uValue = uValue * static_cast<std::uint64_t>(nBase) + uDigit;
        }
        ++i;
        ++nDigits;
    }
    if (nDigits > 0) {
        nEnd = i;
    }
    return uValue;
}

// The length of the decimal number at the start of psz: blanks, an optional sign, digits with
// at most one point among or around them (at least one digit), and an exponent of 'e' or 'E',
// an optional sign and at least one digit. An exponent without digits is not part of the
// number. 0 when there is no digit before the exponent.
std::size_t DecimalLength(const char* psz)
{
    if (psz == nullptr) {
        return 0;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (IsBlank(psz[i])) {
        ++i;
    }
    if (psz[i] == '+' || psz[i] == '-') {
        ++i;
    }
    std::size_t nDigits = 0;
    for (; isDigit(psz[i]); ++i) {
        ++nDigits;
    }
    if (psz[i] == '.') {
        ++i;
        for (; isDigit(psz[i]); ++i) {
            ++nDigits;
        }
    }
    if (nDigits == 0) {
        return 0;
    }
    if (psz[i] == 'e' || psz[i] == 'E') {
        std::size_t j = i + 1;
        if (psz[j] == '+' || psz[j] == '-') {
            ++j;
        }
        if (isDigit(psz[j])) {
            while (isDigit(psz[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

std::int32_t SaturatedSigned(std::uint64_t uMagnitude, bool bNegative)
{
    if (bNegative) {
        // The magnitude 2147483648 has no positive int32 form, so it must become INT_MIN here
        // rather than be cast and negated.
        return uMagnitude >= static_cast<std::uint64_t>(INT_MAX) + 1
                   ? INT_MIN
                   : -static_cast<std::int32_t>(uMagnitude);
    }
    return uMagnitude > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX
                                                            : static_cast<std::int32_t>(uMagnitude);
}

} // namespace

int AtoI(const char* psz)
{
    return StrToL(psz, 10, nullptr);
}

int AtoI(const std::string& str)
{
    return AtoI(str.c_str());
}

double AtoF(const char* psz, std::size_t* pnEnd)
{
    const std::size_t nEnd = DecimalLength(psz);
    if (pnEnd != nullptr) {
        *pnEnd = nEnd;
    }
    if (nEnd == 0) {
        return 0.0;
    }
    // Only the decimal number itself goes to strtod, so that it rounds exactly as before but
    // never sees what follows it (an 'x' after "0", letters of "inf" or "nan").
    const std::string strNumber(psz, nEnd);
    return strtod_l(strNumber.c_str(), nullptr, CLocale());
}

double AtoF(const std::string& str, std::size_t* pnEnd)
{
    return AtoF(str.c_str(), pnEnd);
}

std::uint32_t StrToUL(const char* psz, int nBase, std::size_t* pnEnd)
{
    bool bNegative = false;
    bool bOverflow = false;
    std::size_t nEnd = 0;
    const std::uint64_t uMagnitude = ParseMagnitude(psz, nBase, bNegative, bOverflow, nEnd);
    if (pnEnd != nullptr) {
        *pnEnd = nEnd;
    }
    // Saturation comes before the sign: "-1" becomes 0xFFFFFFFF by negation, and "-4294967296"
    // becomes the same value because its magnitude does not fit.
    if (bOverflow || uMagnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    const std::uint32_t u = static_cast<std::uint32_t>(uMagnitude);
    return bNegative ? static_cast<std::uint32_t>(0u - u) : u;
}

std::uint32_t StrToUL(const std::string& str, int nBase, std::size_t* pnEnd)
{
    return StrToUL(str.c_str(), nBase, pnEnd);
}

std::int32_t StrToL(const char* psz, int nBase, std::size_t* pnEnd)
{
    bool bNegative = false;
    bool bOverflow = false;
    std::size_t nEnd = 0;
    const std::uint64_t uMagnitude = ParseMagnitude(psz, nBase, bNegative, bOverflow, nEnd);
    if (pnEnd != nullptr) {
        *pnEnd = nEnd;
    }
    return SaturatedSigned(uMagnitude, bNegative);
}

std::int32_t StrToL(const std::string& str, int nBase, std::size_t* pnEnd)
{
    return StrToL(str.c_str(), nBase, pnEnd);
}

int DoubleToInt(double d)
{
    if (std::isnan(d)) {
        return 0;
    }
    // The limits are handled first because casting an out-of-range double to int is undefined. In
    // between, the cast truncates toward zero: -2.9 gives -2.
    if (d >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (d <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(d);
}

std::string FormatV(const char* pszFormat, va_list args)
{
    // uselocale changes the calling thread only, and stays in force for both formatting passes
    // below.
    const locale_t previous = uselocale(CLocale());
    va_list copy;
    // The first pass uses up its argument list, so it gets a copy and args stays fresh for a
    // second pass.
    va_copy(copy, args);
    char szBuffer[512];
    const int nLength = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, copy);
    va_end(copy);
    std::string strResult;
    if (nLength >= 0 && static_cast<std::size_t>(nLength) < sizeof(szBuffer)) {
        strResult.assign(szBuffer, static_cast<std::size_t>(nLength));
    } else if (nLength >= 0) {
        // Text of 512 characters or more is formatted again at its exact length; the extra byte
        // holds vsnprintf's terminator and is then cut off.
        strResult.resize(static_cast<std::size_t>(nLength) + 1);
        std::vsnprintf(&strResult[0], strResult.size(), pszFormat, args);
        strResult.resize(static_cast<std::size_t>(nLength));
    }
    uselocale(previous);
    return strResult;
}

std::string Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string strResult = FormatV(pszFormat, args);
    va_end(args);
    return strResult;
}
