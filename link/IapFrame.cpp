/*
 * Assembles frames in one pass from start byte to end byte, choosing the length form by payload
 * size.
 */
#include "link/IapFrame.h"

// Length 1, the payload 0x11, then its sum, which for a single byte is the byte itself.
const std::vector<unsigned char> kIapKeepAlive = {0xC3, 0x01, 0x11, 0x11, 0xC6};

unsigned char IapChecksum(const unsigned char* pPayload, std::size_t nLength)
{
    unsigned int nSum = 0;
    for (std::size_t i = 0; i < nLength; ++i) {
        nSum += pPayload[i];
    }
    // For example, 0xF0 + 0x20 = 0x110 leaves 0x10.
    return static_cast<unsigned char>(nSum & 0xFF);
}

void PutIapNumber32(unsigned char* pTo, std::uint32_t nValue)
{
    pTo[0] = static_cast<unsigned char>(nValue >> 24);
    pTo[1] = static_cast<unsigned char>(nValue >> 16);
    pTo[2] = static_cast<unsigned char>(nValue >> 8);
    pTo[3] = static_cast<unsigned char>(nValue);
}

std::vector<unsigned char> BuildIapFrame(const std::vector<unsigned char>& vecPayload)
{
    std::vector<unsigned char> vecFrame;
    // Six is the long form's overhead: start, three length bytes, checksum and end. The short form
    // needs four.
    vecFrame.reserve(vecPayload.size() + 6);
    vecFrame.push_back(kIapStart);
    if (vecPayload.size() <= kIapMaxShortPayload) {
        vecFrame.push_back(static_cast<unsigned char>(vecPayload.size()));
    } else {
        // A payload of 300 bytes (0x012C) gets the length bytes FF 01 2C.
        vecFrame.push_back(kIapLongForm);
        vecFrame.push_back(static_cast<unsigned char>((vecPayload.size() >> 8) & 0xFF));
        vecFrame.push_back(static_cast<unsigned char>(vecPayload.size() & 0xFF));
    }
    vecFrame.insert(vecFrame.end(), vecPayload.begin(), vecPayload.end());
    vecFrame.push_back(IapChecksum(vecPayload.data(), vecPayload.size()));
    vecFrame.push_back(kIapEnd);
    return vecFrame;
}
