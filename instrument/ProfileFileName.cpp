/*
 * Converts between profile numbers and file names: one function reads the number from a name, the
 * other writes it into a pattern.
 */
#include "instrument/ProfileFileName.h"

int ProfileNumber(const std::string& strFileName)
{
    const std::string::size_type nDot = strFileName.find('.');
    if (nDot == std::string::npos || nDot == 0) {
        return 0;
    }
    const char c = strFileName[nDot - 1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string FillFilePattern(const std::string& strPattern, long long nNumber)
{
    std::string strResult;
    strResult.reserve(strPattern.size() + 4);
    bool bFilled = false;
    for (std::string::size_type i = 0; i < strPattern.size(); ++i) {
        const char c = strPattern[i];
        // The NUL stands in for a missing next character, so a '%' at the very end is copied as it
        // is.
        const char cNext = i + 1 < strPattern.size() ? strPattern[i + 1] : '\0';
        // Tested before "%d" so that an escaped sign wins: "%%d" gives the text "%d", not a
        // number.
        if (c == '%' && cNext == '%') {
            strResult += '%';
            ++i;
        } else if (c == '%' && cNext == 'd' && !bFilled) {
            strResult += std::to_string(nNumber);
            bFilled = true;
            ++i;
        } else {
            strResult += c;
        }
    }
    return strResult;
}
