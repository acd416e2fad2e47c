#pragma once

#include <cstdint>
#include <vector>

// Turns the raw byte stream of one connection into whole, checksummed frames.
// Bytes that cannot start a frame are dropped; an incomplete frame waits for more input.
// Bytes behind a returned or rejected frame stay in the buffer, so a caller that drains the
// parser (calls again with no new bytes until it returns nothing) sees every frame in order.
class CIapParser
{
public:
    virtual ~CIapParser() = default;

    // Appends the new bytes and returns the first complete frame whose checksum matches
    // (start byte to end byte), or an empty vector.
    std::vector<unsigned char> ExtractFrame(std::vector<unsigned char> vecNew);
    void Reset();

    // Bytes from index nFirst to nLast inclusive; nLast 0 means the last byte; nFirst greater
    // than nLast gives an empty vector.
    static std::vector<unsigned char> CopyRange(const std::vector<unsigned char>& vec,
                                                std::size_t nFirst, std::size_t nLast);
    // LEN of a frame, with the number of length bytes (1 short form, 3 long form) in nLenBytes.
    static std::uint16_t GetPayloadLength(const std::vector<unsigned char>& vecFrame,
                                          int& nLenBytes);
    static bool IsChecksumValid(const std::vector<unsigned char>& vecFrame);
    // The frame when its checksum holds, else an empty vector (with a diagnostic line).
    static std::vector<unsigned char> ValidateFrame(const std::vector<unsigned char>& vecFrame);

    // Bytes kept for the next call.
    std::size_t BufferedBytes() const { return m_vecBuffer.size(); }

private:
    std::vector<unsigned char> m_vecBuffer;
};
