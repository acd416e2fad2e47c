/*
 * Checks a dotted address in one pass, each turn of the outer loop reading one part and then the
 * dot after it.
 */
#include "platform/IpAddress.h"

bool IsValidIpAddress(const std::string& strText)
{
    int nParts = 0;
    std::size_t nPos = 0;
    while (true) {
        // One part: one to three digits, so its value never overflows.
        int nValue = 0;
        std::size_t nDigits = 0;
        while (nPos < strText.size() && strText[nPos] >= '0' && strText[nPos] <= '9') {
            if (++nDigits > 3)
                return false;
            nValue = nValue * 10 + (strText[nPos] - '0');
            ++nPos;
        }
        if (nDigits == 0 || nValue > 255)
            return false;
        ++nParts;
        if (nPos == strText.size())
            return nParts == 4;
        if (strText[nPos] != '.' || nParts == 4)
            return false;
        // After a last dot, as in "1.2.3.", the next turn finds no digits and refuses the text.
        ++nPos;
    }
}
