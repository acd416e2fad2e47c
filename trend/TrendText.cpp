/*
 * Cleans text for CSV cells and appends numbers to the caller's string through std::to_chars,
 * which ignores the locale; each appender adds behind what the string already holds.
 */
#include "trend/TrendText.h"

#include <charconv>

std::string CsvSafeText(std::string str)
{
    // One byte replaces one byte, so the length stays and "\r\n" becomes two blanks.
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
    // The longest 64-bit value, with its sign, has 20 characters, so this conversion cannot run
    // out of room.
    char sz[24];
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof sz, nValue);
    str.append(sz, result.ptr);
}

void AppendPadded(std::string& str, int nValue, int nWidth)
{
    char sz[16];
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof sz, nValue);
    const int nDigits = static_cast<int>(result.ptr - sz);
    // 7 at width 2 gives "07"; 2024 at width 2 is not cut.
    if (nValue >= 0 && nDigits < nWidth) {
        str.append(static_cast<std::size_t>(nWidth - nDigits), '0');
    }
    str.append(sz, result.ptr);
}

void AppendFixed(std::string& str, double dValue, int nDecimals)
{
    char sz[64];
    const std::to_chars_result result =
        std::to_chars(sz, sz + sizeof sz, dValue, std::chars_format::fixed, nDecimals);
    // The conversion fails when the text needs more than 64 bytes, as 1e70 would.
    if (result.ec == std::errc()) {
        str.append(sz, result.ptr);
    } else {
        str += "--";
    }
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
