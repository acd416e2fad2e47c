#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends little-endian numbers and raw bytes to a byte vector (workspace files, and the
// archives the tests build).
class CLeWriter
{
public:
    void U8(std::uint8_t v) { m_vecBytes.push_back(v); }
    void U16(std::uint16_t v) { Raw(v, 2); }
    void U32(std::uint32_t v) { Raw(v, 4); }
    void U64(std::uint64_t v) { Raw(v, 8); }
    void I16(std::int16_t v) { Raw(static_cast<std::uint16_t>(v), 2); }
    void I32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
    void F32(float v);
    void F64(double v);
    void Bytes(const std::vector<unsigned char>& vec);
    void Text(const std::string& str);
    // Pads with zero bytes (or cuts) to exactly nCount bytes: fixed-size text fields.
    void FixedText(const std::string& str, std::size_t nCount);

    const std::vector<unsigned char>& Data() const { return m_vecBytes; }
    std::vector<unsigned char>& Data() { return m_vecBytes; }

private:
    void Raw(std::uint64_t v, int nBytes);

    std::vector<unsigned char> m_vecBytes;
};
