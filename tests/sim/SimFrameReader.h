#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The instrument's own frame reader: collects the bytes of a link and cuts them into IAP
// frames (0xC3, LEN or 0xFF + 16-bit LEN, payload, sum, 0xC6). Bytes outside frames (the raw
// serial mode commands, noise) come out as pieces of their own, so that the log shows them.
// A start byte whose announced end is not 0xC6 is taken as noise and the search goes on at the
// next byte; an incomplete frame waits for more bytes.
class CSimFrameReader
{
public:
    struct SPiece
    {
        std::vector<unsigned char> vecBytes;
        bool bFrame = false;      // false: bytes outside any frame
        bool bChecksumOk = false; // frames only
        bool bLongForm = false;   // frames only
        // The payload (frames only).
        std::vector<unsigned char> vecPayload;
        // When the piece's last byte arrived (the time given to Feed).
        std::uint64_t nTimeMs = 0;
    };

    // Adds bytes received at nTimeMs.
    void Feed(const unsigned char* pBytes, std::size_t nLength, std::uint64_t nTimeMs);
    // When bytes were fed last.
    std::uint64_t LastFeedMs() const { return m_nLastFeedMs; }
    // The next whole piece, if any: false when what is left may still grow into a frame.
    bool Next(SPiece& piece);
    // Whether bytes are held that do not yet form a piece.
    bool HasPartial() const { return !m_vecBuffer.empty(); }
    // Gives out the first held byte as noise: used when a start byte has waited too long for
    // the rest of its frame, so that it cannot hold back the frames behind it for ever.
    bool SkipFirstByte(SPiece& piece);
    // The bytes still held; at the end of a session they are given out as noise.
    bool TakeRest(SPiece& piece);
    void Reset()
    {
        m_vecBuffer.clear();
        m_vecTimes.clear();
    }

private:
    // Hands out the first nCount bytes as a piece (bytes and time).
    void Take(std::size_t nCount, SPiece& piece);

    std::vector<unsigned char> m_vecBuffer;
    std::vector<std::uint64_t> m_vecTimes; // arrival time of each byte in m_vecBuffer
    std::uint64_t m_nLastFeedMs = 0;
};

// A frame around the payload as the instrument sends it: short form up to 254 bytes, long
// form above.
std::vector<unsigned char> SimBuildFrame(const std::vector<unsigned char>& vecPayload);
