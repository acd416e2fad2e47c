/*
 * Turns numbers and text into payload bytes and back, holding no state between calls.
 */
#include "sim/SimBytes.h"

#include <algorithm>

bool SimReadBe32(const std::vector<unsigned char>& vec, std::size_t nIndex, std::uint32_t& nValue)
{
    if (nIndex + 4 > vec.size()) {
        // nValue keeps its old value here, so the result must be tested first.
        return false;
    }
    // Each cast precedes its shift because a byte promotes to signed int, where shifting by 24 can
    // reach the sign bit.
    nValue = (static_cast<std::uint32_t>(vec[nIndex]) << 24) |
             (static_cast<std::uint32_t>(vec[nIndex + 1]) << 16) |
             (static_cast<std::uint32_t>(vec[nIndex + 2]) << 8) | vec[nIndex + 3];
    return true;
}

void SimPushBe32(std::vector<unsigned char>& vec, std::uint32_t nValue)
{
    // 0x00000102 is appended as 00 00 01 02; nShift must be signed to end the loop at -8.
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        vec.push_back(static_cast<unsigned char>((nValue >> nShift) & 0xFF));
    }
}

std::vector<unsigned char> SimHeadAndData(const std::vector<unsigned char>& vecHead,
                                          const std::vector<unsigned char>& vecData)
{
    std::vector<unsigned char> vec(vecHead.size() + vecData.size());
    std::copy(vecHead.begin(), vecHead.end(), vec.begin());
    std::copy(vecData.begin(), vecData.end(), vec.begin() + static_cast<long>(vecHead.size()));
    return vec;
}

std::string SimTextAt(const std::vector<unsigned char>& vec, std::size_t nIndex, std::size_t& nNext)
{
    std::string strText;
    std::size_t i = nIndex;
    while (i < vec.size() && vec[i] != 0) {
        strText.push_back(static_cast<char>(vec[i]));
        ++i;
    }
    // From index 0, 41 42 00 43 gives "AB" and nNext 3; a start past the end gives empty text and
    // leaves nNext at nIndex.
    nNext = i < vec.size() ? i + 1 : i;
    return strText;
}
