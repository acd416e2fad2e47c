/*
 * Serialises numbers, raw bytes and text by appending to one growing vector, so the order of calls
 * is the byte layout.
 */
#include "platform/LeWriter.h"

#include <cstring>

void CLeWriter::Raw(std::uint64_t v, int nBytes)
{
    // Low byte first on any host: 0x1234 with nBytes 2 appends 34, then 12 (hex).
    for (int i = 0; i < nBytes; ++i) {
        m_vecBytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

void CLeWriter::F32(float v)
{
    // Copying the bits avoids a pointer cast that would break the aliasing rules.
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof(u));
    U32(u);
}

void CLeWriter::F64(double v)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(u));
    U64(u);
}

void CLeWriter::Bytes(const std::vector<unsigned char>& vec)
{
    m_vecBytes.insert(m_vecBytes.end(), vec.begin(), vec.end());
}

void CLeWriter::Text(const std::string& str)
{
    m_vecBytes.insert(m_vecBytes.end(), str.begin(), str.end());
}

void CLeWriter::FixedText(const std::string& str, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i) {
        m_vecBytes.push_back(i < str.size() ? static_cast<unsigned char>(str[i]) : 0);
    }
}
