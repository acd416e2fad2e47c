#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LeReader.h"
#include "platform/LeWriter.h"

// The byte stream of a workspace file, in the class library's archive form: numbers are 4-byte
// little-endian DWORDs, texts are 8-bit (Windows-1252) with a length prefix and no terminator.
// The prefix is one byte below 255; 0xFF and a 16-bit length below 0xFFFE; else 0xFF 0xFF 0xFF
// and a 32-bit length. A loading archive also takes the wide form (0xFF 0xFE 0xFF, then a
// prefix as above counting 16-bit units, then UTF-16LE text), converted to Windows-1252; it is
// never written.
//
// A storing archive collects the bytes. A loading archive reads untrusted bytes: every length is
// checked against what is left, and the first read that does not fit marks the archive failed;
// every later read fails as well, so a short or corrupt file is one read error.
class CArchive
{
public:
    // A storing archive.
    CArchive();
    // A loading archive over a file's bytes.
    explicit CArchive(std::vector<unsigned char> vecBytes);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_bStoring; }
    bool IsLoading() const { return !m_bStoring; }

    void WriteDword(std::uint32_t dw);
    void WriteString(const std::string& str);
    // The bytes stored so far.
    const std::vector<unsigned char>& Data() const { return m_writer.Data(); }

    // False (with dw 0 or str empty) once the bytes run out or a length does not fit.
    bool ReadDword(std::uint32_t& dw);
    bool ReadString(std::string& str);
    // A read failed: the file is short or corrupt.
    bool HasReadError() const { return m_bReadError; }
    // Marks the archive failed (a reader found the content itself unusable).
    void SetReadError() { m_bReadError = true; }
    std::size_t Position() const { return m_reader.Position(); }

private:
    bool ReadLength(std::uint64_t& nLength, bool& bWide);
    bool Fail();

    bool m_bStoring;
    bool m_bReadError = false;
    CLeWriter m_writer;
    std::vector<unsigned char> m_vecBytes;
    CLeReader m_reader;
};
