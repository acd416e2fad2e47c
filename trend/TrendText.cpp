#include "trend/TrendText.h"

#include <charconv>

std::string CsvSafeText(std::string str)
{
    for (char& c : str) {
        if (c == ',') {
            c = ';';
        } else if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return str;
}

void AppendInteger(std::string& str, std::int64_t nValue)
{
    char sz[24];
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof sz, nValue);
    str.append(sz, result.ptr);
}

void AppendPadded(std::string& str, int nValue, int nWidth)
{
    char sz[16];
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof sz, nValue);
    const int nDigits = static_cast<int>(result.ptr - sz);
    if (nValue >= 0 && nDigits < nWidth) {
        str.append(static_cast<std::size_t>(nWidth - nDigits), '0');
    }
    str.append(sz, result.ptr);
}

void AppendDecimal(std::string& str, std::int64_t nValue, int nDecimals)
{
    static const std::int64_t kScale[] = {1, 10, 100, 1000};
    if (nDecimals <= 0 || nDecimals > 3) {
        AppendInteger(str, nValue);
        return;
    }
    const std::int64_t nScale = kScale[nDecimals];
    if (nValue < 0) {
        str += '-';
    }
    // The magnitude without overflow: every value here comes from 32 bits.
    const std::uint64_t nMagnitude =
        nValue < 0 ? 0 - static_cast<std::uint64_t>(nValue) : static_cast<std::uint64_t>(nValue);
    AppendInteger(str, static_cast<std::int64_t>(nMagnitude / static_cast<std::uint64_t>(nScale)));
    str += '.';
    AppendPadded(str, static_cast<int>(nMagnitude % static_cast<std::uint64_t>(nScale)), nDecimals);
}

void AppendDateTimeText(std::string& str, int nMonth, int nDay, int nYear, int nHour, int nMinute,
                        int nSecond, char cBetween)
{
    AppendPadded(str, nMonth, 2);
    str += '/';
    AppendPadded(str, nDay, 2);
    str += '/';
    AppendPadded(str, nYear, 2);
    str += cBetween;
    AppendPadded(str, nHour, 2);
    str += ':';
    AppendPadded(str, nMinute, 2);
    str += ':';
    AppendPadded(str, nSecond, 2);
}
