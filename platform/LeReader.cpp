/*
 * Reads little-endian numbers, byte runs and strings from a block of memory. The sequential
 * readers take their bytes at m_nPos and advance it only on success, while the At methods read at
 * a given offset and leave the position alone. Both check the range with Fits before touching the
 * data. The block is not copied, so it must outlive the reader.
 */
#include "platform/LeReader.h"

#include <cstring>

// A null pointer gets size 0, so a read of one byte or more fails in Fits before the pointer is
// used.
CLeReader::CLeReader(const unsigned char* pData, std::size_t nSize)
    : m_pData(pData), m_nSize(pData != nullptr ? nSize : 0)
{}

CLeReader::CLeReader(const std::vector<unsigned char>& vecData)
    : CLeReader(vecData.data(), vecData.size())
{}

bool CLeReader::Fits(std::size_t nOffset, std::size_t nCount) const
{
    // Subtracting avoids the overflow that nOffset + nCount could have. With 10 bytes, offset 8
    // and count 4 compare 4 with 2 and fail.
    return nOffset <= m_nSize && nCount <= m_nSize - nOffset;
}

std::uint64_t CLeReader::Raw(std::size_t nOffset, std::size_t nCount) const
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        // The first byte is the lowest: 34 12 gives 0x34 | 0x1200 = 0x1234. The cast comes before
        // the shift because an int is too narrow for shifts up to 56.
        v |= static_cast<std::uint64_t>(m_pData[nOffset + i]) << (8 * i);
    }
    return v;
}

bool CLeReader::Seek(std::size_t nPos)
{
    if (nPos > m_nSize) {
        return false;
    }
    m_nPos = nPos;
    return true;
}

bool CLeReader::Skip(std::size_t nCount)
{
    if (!Fits(m_nPos, nCount)) {
        return false;
    }
    m_nPos += nCount;
    return true;
}

// Defines one reader per integer type. A failed read leaves v at 0, not at its old value. For
// signed types the cast keeps the bit pattern: FF FF read by ReadI16 gives -1.
#define ZOKT_LE_READ(Name, Type, Bytes)                                                            \
    bool CLeReader::Name(Type& v)                                                                  \
    {                                                                                              \
        v = 0;                                                                                     \
        if (!Fits(m_nPos, Bytes)) {                                                                \
            return false;                                                                          \
        }                                                                                          \
        v = static_cast<Type>(Raw(m_nPos, Bytes));                                                 \
        m_nPos += Bytes;                                                                           \
        return true;                                                                               \
    }

ZOKT_LE_READ(ReadU8, std::uint8_t, 1)
ZOKT_LE_READ(ReadU16, std::uint16_t, 2)
ZOKT_LE_READ(ReadU32, std::uint32_t, 4)
ZOKT_LE_READ(ReadU64, std::uint64_t, 8)
ZOKT_LE_READ(ReadI8, std::int8_t, 1)
ZOKT_LE_READ(ReadI16, std::int16_t, 2)
ZOKT_LE_READ(ReadI32, std::int32_t, 4)
ZOKT_LE_READ(ReadI64, std::int64_t, 8)

#undef ZOKT_LE_READ

bool CLeReader::ReadFloat(float& v)
{
    std::uint32_t u = 0;
    v = 0.0f;
    if (!ReadU32(u)) {
        return false;
    }
    // Copies the bit pattern; a cast would turn the integer's numeric value into a float instead.
    std::memcpy(&v, &u, sizeof(v));
    return true;
}

bool CLeReader::ReadDouble(double& v)
{
    std::uint64_t u = 0;
    v = 0.0;
    if (!ReadU64(u)) {
        return false;
    }
    std::memcpy(&v, &u, sizeof(v));
    return true;
}

bool CLeReader::ReadBytes(std::size_t nCount, std::vector<unsigned char>& vec)
{
    vec.clear();
    if (!Fits(m_nPos, nCount)) {
        return false;
    }
    vec.assign(m_pData + m_nPos, m_pData + m_nPos + nCount);
    m_nPos += nCount;
    return true;
}

bool CLeReader::ReadString(std::size_t nCount, std::string& str)
{
    str.clear();
    if (!Fits(m_nPos, nCount)) {
        return false;
    }
    // The count alone sets the length, so zero bytes are kept and do not end the string.
    str.assign(reinterpret_cast<const char*>(m_pData + m_nPos), nCount);
    m_nPos += nCount;
    return true;
}

bool CLeReader::U8At(std::size_t nOffset, std::uint8_t& v) const
{
    v = 0;
    if (!Fits(nOffset, 1)) {
        return false;
    }
    v = static_cast<std::uint8_t>(Raw(nOffset, 1));
    return true;
}

bool CLeReader::U16At(std::size_t nOffset, std::uint16_t& v) const
{
    v = 0;
    if (!Fits(nOffset, 2)) {
        return false;
    }
    v = static_cast<std::uint16_t>(Raw(nOffset, 2));
    return true;
}

bool CLeReader::U32At(std::size_t nOffset, std::uint32_t& v) const
{
    v = 0;
    // All four bytes must lie inside: in a block of 10 bytes, offset 6 is the last that works.
    if (!Fits(nOffset, 4)) {
        return false;
    }
    v = static_cast<std::uint32_t>(Raw(nOffset, 4));
    return true;
}
