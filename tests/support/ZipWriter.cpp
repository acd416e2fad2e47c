/*
 * Keeps a list of entries in memory and lays them out as a zip: first each entry's local header,
 * name and stored bytes, then the central directory, then the end record. The Add methods prepare
 * checksum, sizes, mode and any encryption, so Bytes only has to write them in order. DataOffset
 * works out positions from the same list and must match the layout that Bytes produces.
 */
#include "support/ZipWriter.h"

#include <cstdio>
#include <stdexcept>

#include "platform/LeWriter.h"

namespace {

// Feeds one byte into a CRC-32 bit by bit, without the inversion at the start and end. Crc32 adds
// that itself, while the cipher keys need the bare step.
std::uint32_t CrcByte(std::uint32_t dwCrc, unsigned char c)
{
    dwCrc ^= c;
    for (int i = 0; i < 8; ++i) {
        // The subtraction turns the lowest bit into a mask: 1 gives all ones and applies the
        // polynomial, 0 gives zero and leaves only the shift.
        dwCrc = (dwCrc >> 1) ^ (0xEDB88320u & (0u - (dwCrc & 1u)));
    }
    return dwCrc;
}

// The traditional zip encryption's three keys.
class CZipCrypto
{
public:
    explicit CZipCrypto(const std::string& strPassword)
    {
        for (char c : strPassword) {
            Update(static_cast<unsigned char>(c));
        }
    }
    unsigned char Encrypt(unsigned char c)
    {
        // The key byte comes from the state before this character; only then does the plain
        // character, not the encrypted one, move the keys on. A reader decrypts in step only with
        // this order.
        const std::uint32_t t = (m_k2 | 2) & 0xFFFF;
        const unsigned char k = static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xFF);
        Update(c);
        return c ^ k;
    }

private:
    void Update(unsigned char c)
    {
        // Each key takes in the new value of the one before it, so the order of these three lines
        // is part of the cipher.
        m_k0 = CrcByte(m_k0, c);
        m_k1 = (m_k1 + (m_k0 & 0xFF)) * 134775813u + 1;
        m_k2 = CrcByte(m_k2, static_cast<unsigned char>(m_k1 >> 24));
    }
    std::uint32_t m_k0 = 0x12345678;
    std::uint32_t m_k1 = 0x23456789;
    std::uint32_t m_k2 = 0x34567890;
};

// Hours sit from bit 11 up: 12 << 11 is 0x6000.
constexpr std::uint16_t kDosTime = 0x6000; // 12:00:00
// Years count from 1980 from bit 9 up and months from bit 5: 44 << 9 | 3 << 5 | 5 is 0x5865.
constexpr std::uint16_t kDosDate = 0x5865; // 2024-03-05

std::size_t LocalHeaderSize(const std::string& strName)
{
    // 4 bytes of signature and the 26 that WriteCommonFields writes. A change there must be made
    // here too, or DataOffset goes wrong.
    return 30 + strName.size();
}

} // namespace

std::uint32_t CZipWriter::Crc32(const std::string& strData)
{
    std::uint32_t dwCrc = 0xFFFFFFFF;
    for (char c : strData) {
        dwCrc = CrcByte(dwCrc, static_cast<unsigned char>(c));
    }
    return ~dwCrc;
}

void CZipWriter::AddFile(const std::string& strName, const std::string& strData)
{
    SEntry entry;
    entry.strName = strName;
    entry.strStored = strData;
    entry.dwCrc = Crc32(strData);
    entry.dwSize = static_cast<std::uint32_t>(strData.size());
    m_vecEntries.push_back(entry);
}

void CZipWriter::AddFolder(const std::string& strName, std::uint32_t dwMode)
{
    SEntry entry;
    entry.strName = strName;
    // The folder type bit is set here, so dwMode needs only the permission bits; other bits are
    // dropped.
    entry.dwMode = 040000 | (dwMode & 07777);
    m_vecEntries.push_back(entry);
}

void CZipWriter::AddSymlink(const std::string& strName, const std::string& strTarget)
{
    AddFile(strName, strTarget);
    // A link is stored as a file whose data is the target path; only this mode marks it as a link.
    m_vecEntries.back().dwMode = 0120777;
}

void CZipWriter::AddEncrypted(const std::string& strName, const std::string& strData,
                              const std::string& strPassword)
{
    SEntry entry;
    entry.strName = strName;
    entry.dwCrc = Crc32(strData);
    entry.dwSize = static_cast<std::uint32_t>(strData.size());
    entry.bEncrypted = true;
    CZipCrypto crypto(strPassword);
    // Eleven fixed bytes and the top byte of the checksum form the 12-byte encryption header. A
    // reader compares that last byte to detect a wrong password.
    std::string strHeader = "0123456789A";
    strHeader += static_cast<char>(entry.dwCrc >> 24);
    // Header and data go through one cipher run, as the keys for the data depend on the header
    // before it.
    for (char c : strHeader + strData) {
        entry.strStored += static_cast<char>(crypto.Encrypt(static_cast<unsigned char>(c)));
    }
    m_vecEntries.push_back(entry);
}

void CZipWriter::WriteCommonFields(CLeWriter& w, const SEntry& e)
{
    // From "version needed" to the extra field's length: the same in both headers.
    w.U16(e.bEncrypted ? 20 : 10);
    w.U16(e.bEncrypted ? 1 : 0);
    w.U16(0); // stored
    w.U16(kDosTime);
    w.U16(kDosDate);
    w.U32(e.dwCrc);
    // The stored size comes before the plain one; for an encrypted entry it is 12 larger.
    w.U32(static_cast<std::uint32_t>(e.strStored.size()));
    w.U32(e.dwSize);
    w.U16(static_cast<std::uint16_t>(e.strName.size()));
    w.U16(0);
}

std::vector<unsigned char> CZipWriter::Bytes() const
{
    CLeWriter w;
    std::vector<std::uint32_t> vecOffsets;
    for (const SEntry& e : m_vecEntries) {
        // Taken before the signature is written, since the central directory must point at the
        // start of the local header.
        vecOffsets.push_back(static_cast<std::uint32_t>(w.Data().size()));
        w.U32(0x04034B50);
        WriteCommonFields(w, e);
        w.Text(e.strName);
        w.Text(e.strStored);
    }
    const std::uint32_t dwCentral = static_cast<std::uint32_t>(w.Data().size());
    for (std::size_t i = 0; i < m_vecEntries.size(); ++i) {
        const SEntry& e = m_vecEntries[i];
        w.U32(0x02014B50);
        w.U16(0x0314); // made on Unix, so the mode below counts
        WriteCommonFields(w, e);
        w.U16(0);
        w.U16(0);
        w.U16(0);
        // The Unix mode fills the upper 16 bits and 0x10 is the DOS folder attribute: mode 040755
        // gives 0x41ED0010.
        w.U32(e.dwMode << 16 | (e.dwMode & 040000 ? 0x10 : 0));
        w.U32(vecOffsets[i]);
        w.Text(e.strName);
    }
    // Must be taken before the end record is written, which does not count as part of the
    // directory.
    const std::uint32_t dwCentralSize = static_cast<std::uint32_t>(w.Data().size()) - dwCentral;
    w.U32(0x06054B50);
    w.U16(0);
    w.U16(0);
    w.U16(static_cast<std::uint16_t>(m_vecEntries.size()));
    w.U16(static_cast<std::uint16_t>(m_vecEntries.size()));
    w.U32(dwCentralSize);
    w.U32(dwCentral);
    w.U16(0);
    return w.Data();
}

void CZipWriter::Write(const std::string& strPath) const
{
    const std::vector<unsigned char> vecBytes = Bytes();
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr) {
        throw std::runtime_error("cannot write " + strPath);
    }
    std::fwrite(vecBytes.data(), 1, vecBytes.size(), pFile);
    std::fclose(pFile);
}

// Adds up the full local parts of the entries before i, then the header of i itself: a first entry
// named "a.txt" has its data at 35. For an encrypted entry this is the first byte of its 12-byte
// encryption header. i must be the index of an existing entry.
std::size_t CZipWriter::DataOffset(std::size_t i) const
{
    std::size_t nOffset = 0;
    for (std::size_t j = 0; j < i; ++j) {
        nOffset += LocalHeaderSize(m_vecEntries[j].strName) + m_vecEntries[j].strStored.size();
    }
    return nOffset + LocalHeaderSize(m_vecEntries[i].strName);
}
