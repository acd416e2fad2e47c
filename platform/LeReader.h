#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bounds-checked reader of little-endian numbers from untrusted bytes (trend archives,
// workspace files). Every read checks what is left first; a read that does not fit returns
// false, leaves the value 0 and does not move the position.
class CLeReader
{
public:
    CLeReader(const unsigned char* pData, std::size_t nSize);
    explicit CLeReader(const std::vector<unsigned char>& vecData);

    std::size_t Size() const { return m_nSize; }
    std::size_t Position() const { return m_nPos; }
    std::size_t Remaining() const { return m_nSize - m_nPos; }
    // The read position has reached the end of the bytes.
    bool AtEnd() const { return m_nPos >= m_nSize; }

    bool Seek(std::size_t nPos);
    bool Skip(std::size_t nCount);

    bool ReadU8(std::uint8_t& v);
    bool ReadU16(std::uint16_t& v);
    bool ReadU32(std::uint32_t& v);
    bool ReadU64(std::uint64_t& v);
    bool ReadI8(std::int8_t& v);
    bool ReadI16(std::int16_t& v);
    bool ReadI32(std::int32_t& v);
    bool ReadI64(std::int64_t& v);
    bool ReadFloat(float& v);
    bool ReadDouble(double& v);
    bool ReadBytes(std::size_t nCount, std::vector<unsigned char>& vec);
    bool ReadString(std::size_t nCount, std::string& str);

    // Reads at an absolute offset without moving the position.
    bool U8At(std::size_t nOffset, std::uint8_t& v) const;
    bool U16At(std::size_t nOffset, std::uint16_t& v) const;
    bool U32At(std::size_t nOffset, std::uint32_t& v) const;

private:
    bool Fits(std::size_t nOffset, std::size_t nCount) const;
    std::uint64_t Raw(std::size_t nOffset, std::size_t nCount) const;

    const unsigned char* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};
