/*
 * Stores and loads a plain sequence of 32-bit numbers and length-prefixed texts. The constructor
 * fixes the direction: without bytes the archive collects output in m_writer, with bytes it reads
 * them through m_reader. Nothing in the stream says what comes next, so values must be read in the
 * order they were written. The first failed read sets m_bReadError and makes all later reads fail
 * too, so a caller can read a whole structure and check once at the end.
 */
#include "instrument/Archive.h"

#include <utility>

#include "platform/Text1252.h"

CArchive::CArchive() : m_bStoring(true), m_reader(nullptr, 0) {}

// The reader is set up from the member, as the parameter has already been moved from. Members
// initialise in declaration order, so m_vecBytes must be declared before m_reader.
CArchive::CArchive(std::vector<unsigned char> vecBytes)
    : m_bStoring(false), m_vecBytes(std::move(vecBytes)), m_reader(m_vecBytes)
{}

void CArchive::WriteDword(std::uint32_t dw)
{
    m_writer.U32(dw);
}

// Uses the shortest prefix that fits: 254 bytes take one byte, 255 take 0xFF and 16 bits. The
// 16-bit form stops at 0xFFFD because 0xFFFE is the wide tag, so a text of 65534 bytes already
// needs the 32-bit form.
void CArchive::WriteString(const std::string& str)
{
    const std::uint64_t nLength = str.size();
    if (nLength < 0xFF) {
        m_writer.U8(static_cast<std::uint8_t>(nLength));
    } else if (nLength < 0xFFFE) {
        m_writer.U8(0xFF);
        m_writer.U16(static_cast<std::uint16_t>(nLength));
    } else if (nLength < 0xFFFFFFFFu) {
        m_writer.U8(0xFF);
        m_writer.U16(0xFFFF);
        m_writer.U32(static_cast<std::uint32_t>(nLength));
    } else {
        m_writer.U8(0xFF);
        m_writer.U16(0xFFFF);
        m_writer.U32(0xFFFFFFFFu);
        m_writer.U64(nLength);
    }
    m_writer.Text(str);
}

bool CArchive::Fail()
{
    m_bReadError = true;
    return false;
}

bool CArchive::ReadDword(std::uint32_t& dw)
{
    dw = 0;
    if (m_bStoring || m_bReadError) {
        return Fail();
    }
    return m_reader.ReadU32(dw) || Fail();
}

// The length prefix: one byte, or 0xFF and 16 bits, or 0xFF 0xFFFF and 32 bits (0xFFFFFFFF
// announcing 64 bits); the 16-bit value 0xFFFE tags a wide text whose own prefix follows.
bool CArchive::ReadLength(std::uint64_t& nLength, bool& bWide)
{
    nLength = 0;
    bWide = false;
    std::uint8_t b = 0;
    if (!m_reader.ReadU8(b)) {
        return false;
    }
    if (b < 0xFF) {
        nLength = b;
        return true;
    }
    std::uint16_t w = 0;
    if (!m_reader.ReadU16(w)) {
        return false;
    }
    // After the tag the prefix starts over with one byte. If that is 0xFF, the new 16-bit value
    // goes through the same tests below, where a second 0xFFFE counts as a plain length of 65534.
    if (w == 0xFFFE) {
        bWide = true;
        if (!m_reader.ReadU8(b)) {
            return false;
        }
        if (b < 0xFF) {
            nLength = b;
            return true;
        }
        if (!m_reader.ReadU16(w)) {
            return false;
        }
    }
    if (w < 0xFFFF) {
        nLength = w;
        return true;
    }
    std::uint32_t dw = 0;
    if (!m_reader.ReadU32(dw)) {
        return false;
    }
    if (dw < 0xFFFFFFFFu) {
        nLength = dw;
        return true;
    }
    return m_reader.ReadU64(nLength);
}

bool CArchive::ReadString(std::string& str)
{
    str.clear();
    if (m_bStoring || m_bReadError) {
        return Fail();
    }
    std::uint64_t nLength = 0;
    bool bWide = false;
    if (!ReadLength(nLength, bWide)) {
        return Fail();
    }
    // The announced length is compared with the bytes left before any memory is reserved, so a few
    // bytes claiming a huge text fail at once.
    const std::uint64_t nLeft = m_reader.Remaining();
    if (!bWide) {
        if (nLength > nLeft) {
            return Fail();
        }
        return m_reader.ReadString(static_cast<std::size_t>(nLength), str) || Fail();
    }
    // Each wide character takes two bytes. Halving what is left avoids doubling nLength, which
    // could overflow 64 bits: with 7 bytes left, 3 characters pass and 4 fail.
    if (nLength > nLeft / 2) {
        return Fail();
    }
    std::u16string strWide;
    strWide.reserve(static_cast<std::size_t>(nLength));
    for (std::uint64_t i = 0; i < nLength; ++i) {
        std::uint16_t u = 0;
        if (!m_reader.ReadU16(u)) {
            return Fail();
        }
        strWide += static_cast<char16_t>(u);
    }
    str = Utf16ToCp1252(strWide);
    return true;
}
