/*
 * Cuts a byte stream into frames and noise, and builds frames for the other direction. Feed
 * appends to a buffer with a parallel list of arrival times, and Next removes at most one piece
 * per call from the front. Pieces leave the buffer through Take, which erases the same count from
 * both lists so that each byte keeps its own time.
 */
#include "sim/SimFrameReader.h"

namespace {

constexpr unsigned char kStart = 0xC3;
constexpr unsigned char kEnd = 0xC6;

// Length of the frame that starts at i: 0 while undecided (too few bytes), -1 when the start
// byte cannot begin a frame.
long FrameLengthAt(const std::vector<unsigned char>& vec, std::size_t i, std::size_t& nHeader,
                   std::size_t& nPayload)
{
    if (i + 1 >= vec.size()) {
        return 0;
    }
    if (vec[i + 1] == 0xFF) {
        if (i + 3 >= vec.size()) {
            return 0;
        }
        nHeader = 4;
        nPayload = static_cast<std::size_t>(vec[i + 2]) * 256 + vec[i + 3];
    } else {
        nHeader = 2;
        nPayload = vec[i + 1];
    }
    // The 2 stands for the checksum and end bytes. For C3 02 55 01 56 C6 the total is 2 + 2 + 2 =
    // 6, and byte 5 must be the end byte.
    std::size_t nTotal = nHeader + nPayload + 2;
    if (i + nTotal > vec.size()) {
        return 0;
    }
    return vec[i + nTotal - 1] == kEnd ? static_cast<long>(nTotal) : -1;
}

} // namespace

void CSimFrameReader::Feed(const unsigned char* pBytes, std::size_t nLength, std::uint64_t nTimeMs)
{
    m_vecBuffer.insert(m_vecBuffer.end(), pBytes, pBytes + nLength);
    m_vecTimes.insert(m_vecTimes.end(), nLength, nTimeMs);
    m_nLastFeedMs = nTimeMs;
}

void CSimFrameReader::Take(std::size_t nCount, SPiece& piece)
{
    piece.vecBytes.assign(m_vecBuffer.begin(), m_vecBuffer.begin() + static_cast<long>(nCount));
    // The piece is dated by its last byte, so a frame that came in several reads carries the time
    // it became complete.
    piece.nTimeMs = nCount > 0 ? m_vecTimes[nCount - 1] : 0;
    m_vecBuffer.erase(m_vecBuffer.begin(), m_vecBuffer.begin() + static_cast<long>(nCount));
    m_vecTimes.erase(m_vecTimes.begin(), m_vecTimes.begin() + static_cast<long>(nCount));
}

bool CSimFrameReader::Next(SPiece& piece)
{
    std::size_t i = 0;
    while (i < m_vecBuffer.size()) {
        if (m_vecBuffer[i] != kStart) {
            ++i;
            continue;
        }
        std::size_t nHeader = 0;
        std::size_t nPayload = 0;
        long nTotal = FrameLengthAt(m_vecBuffer, i, nHeader, nPayload);
        // Only the start byte is given up, not the announced length, so a real frame that begins
        // inside the false one is still found.
        if (nTotal < 0) {
            ++i;
            continue;
        }
        if (i > 0) {
            break; // noise first; the frame follows at the next call
        }
        // An undecided start byte at the front holds back everything behind it until more bytes
        // come or SkipFirstByte removes it.
        if (nTotal == 0) {
            return false;
        }
        piece = SPiece();
        piece.bFrame = true;
        piece.bLongForm = nHeader == 4;
        piece.vecPayload.assign(m_vecBuffer.begin() + static_cast<long>(nHeader),
                                m_vecBuffer.begin() + static_cast<long>(nHeader + nPayload));
        unsigned nSum = 0;
        for (unsigned char b : piece.vecPayload) {
            nSum += b;
        }
        // A wrong checksum does not turn the frame into noise: it is handed out whole with the
        // flag false. The sum must be compared before Take erases the bytes.
        piece.bChecksumOk = (nSum & 0xFF) == m_vecBuffer[nHeader + nPayload];
        Take(static_cast<std::size_t>(nTotal), piece);
        return true;
    }
    if (i == 0) {
        return false;
    }
    // Bytes 0 .. i-1 cannot begin a frame.
    piece = SPiece();
    Take(i, piece);
    return true;
}

bool CSimFrameReader::SkipFirstByte(SPiece& piece)
{
    if (m_vecBuffer.empty()) {
        return false;
    }
    piece = SPiece();
    Take(1, piece);
    return true;
}

bool CSimFrameReader::TakeRest(SPiece& piece)
{
    if (m_vecBuffer.empty()) {
        return false;
    }
    piece = SPiece();
    Take(m_vecBuffer.size(), piece);
    return true;
}

std::vector<unsigned char> SimBuildFrame(const std::vector<unsigned char>& vecPayload)
{
    std::vector<unsigned char> vecFrame;
    vecFrame.push_back(kStart);
    // A length byte of 0xFF marks the long form, so a payload of 255 bytes must already use it: FF
    // 00 FF.
    if (vecPayload.size() <= 254) {
        vecFrame.push_back(static_cast<unsigned char>(vecPayload.size()));
    } else {
        vecFrame.push_back(0xFF);
        vecFrame.push_back(static_cast<unsigned char>((vecPayload.size() >> 8) & 0xFF));
        vecFrame.push_back(static_cast<unsigned char>(vecPayload.size() & 0xFF));
    }
    unsigned nSum = 0;
    for (unsigned char b : vecPayload) {
        vecFrame.push_back(b);
        nSum += b;
    }
    vecFrame.push_back(static_cast<unsigned char>(nSum & 0xFF));
    vecFrame.push_back(kEnd);
    return vecFrame;
}
