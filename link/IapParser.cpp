/*
 * Cuts frames out of a byte stream that may arrive in arbitrary pieces. ExtractFrame appends the
 * input to m_vecBuffer, looks for a start byte whose announced length lands on an end byte,
 * removes that stretch and passes it through ValidateFrame. The static helpers work on a frame
 * alone and share GetPayloadLength for locating the payload and checksum.
 */
#include "link/IapParser.h"

#include "link/IapFrame.h"
#include "platform/Diag.h"

std::vector<unsigned char> CIapParser::ExtractFrame(std::vector<unsigned char> vecNew)
{
    m_vecBuffer.insert(m_vecBuffer.end(), vecNew.begin(), vecNew.end());

    const std::size_t nSize = m_vecBuffer.size();
    std::size_t i = 0;
    while (i < nSize) {
        if (m_vecBuffer[i] != kIapStart) {
            ++i;
            continue;
        }
        if (i + 1 >= nSize) {
            break; // incomplete: the length byte has not arrived
        }
        std::size_t nLength = m_vecBuffer[i + 1];
        std::size_t nLenBytes = 1;
        if (nLength == kIapLongForm) {
            if (i + 3 >= nSize) {
                break;
            }
            DiagWrite("Max Len");
            nLength = static_cast<std::size_t>(m_vecBuffer[i + 2]) * 256 + m_vecBuffer[i + 3];
            nLenBytes = 3;
        }
        // Index of the end byte. The five-byte keep-alive at i = 0 gives 0 + 1 + 1 + 2 = 4; a
        // long-form payload of 300 bytes gives 300 + 3 + 2 = 305.
        const std::size_t nEnd = i + nLength + nLenBytes + 2;
        if (nEnd >= nSize) {
            break; // incomplete: wait for the announced end position
        }
        if (m_vecBuffer[nEnd] == kIapEnd) {
            std::vector<unsigned char> vecFrame(
                m_vecBuffer.begin() + static_cast<std::ptrdiff_t>(i),
                m_vecBuffer.begin() + static_cast<std::ptrdiff_t>(nEnd) + 1);
            // Whatever follows the frame may be the next frame: keep it.
            m_vecBuffer.erase(m_vecBuffer.begin(),
                              m_vecBuffer.begin() + static_cast<std::ptrdiff_t>(nEnd) + 1);
            // An empty result can therefore also mean a complete frame with a wrong checksum,
            // which has already left the buffer.
            return ValidateFrame(vecFrame);
        }
        // No end byte where the length puts it, so this 0xC3 was no start. The search moves on by
        // one byte only, because a real frame may begin inside the supposed one.
        ++i;
    }
    // After a break, i is the start byte of an incomplete frame, so only the bytes before it are
    // dropped.
    if (i >= nSize) {
        m_vecBuffer.clear(); // no byte of it can begin a frame
    } else {
        m_vecBuffer.erase(m_vecBuffer.begin(),
                          m_vecBuffer.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return std::vector<unsigned char>();
}

void CIapParser::Reset()
{
    m_vecBuffer.clear();
}

std::vector<unsigned char> CIapParser::CopyRange(const std::vector<unsigned char>& vec,
                                                 std::size_t nFirst, std::size_t nLast)
{
    if (vec.empty()) {
        return std::vector<unsigned char>();
    }
    // Because 0 stands for the last byte, the range (0, 0) copies the whole vector, not one byte.
    if (nLast == 0 || nLast >= vec.size()) {
        nLast = vec.size() - 1;
    }
    // An nFirst past the end also lands here, since nLast is at most the last index by now.
    if (nFirst > nLast) {
        return std::vector<unsigned char>();
    }
    return std::vector<unsigned char>(vec.begin() + static_cast<std::ptrdiff_t>(nFirst),
                                      vec.begin() + static_cast<std::ptrdiff_t>(nLast) + 1);
}

std::uint16_t CIapParser::GetPayloadLength(const std::vector<unsigned char>& vecFrame,
                                           int& nLenBytes)
{
    nLenBytes = 1;
    if (vecFrame.size() < 2) {
        return 0;
    }
    if (vecFrame[1] == kIapLongForm) {
        nLenBytes = 3;
        // Too short for its own length bytes: the 0 returned with nLenBytes 3 makes
        // IsChecksumValid look at index 4, outside the frame, and fail.
        if (vecFrame.size() < 4) {
            return 0;
        }
        return static_cast<std::uint16_t>(vecFrame[2] * 256 + vecFrame[3]);
    }
    return vecFrame[1];
}

bool CIapParser::IsChecksumValid(const std::vector<unsigned char>& vecFrame)
{
    int nLenBytes = 1;
    const std::size_t nLength = GetPayloadLength(vecFrame, nLenBytes);
    // The checksum follows the start byte, length bytes and payload: for the keep-alive, 1 + 1 + 1
    // = 3.
    const std::size_t nSumIndex = nLength + static_cast<std::size_t>(nLenBytes) + 1;
    if (nSumIndex >= vecFrame.size()) {
        return false;
    }
    return vecFrame[nSumIndex] == IapChecksum(vecFrame.data() + nLenBytes + 1, nLength);
}

std::vector<unsigned char> CIapParser::ValidateFrame(const std::vector<unsigned char>& vecFrame)
{
    if (IsChecksumValid(vecFrame)) {
        return vecFrame;
    }
    DiagWrite("Bad IAP Message: CSUM check Failed\n");
    return std::vector<unsigned char>();
}
