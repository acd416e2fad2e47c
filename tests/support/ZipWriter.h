#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLeWriter;

// Builds zip files for the tests byte by byte (stored entries), including the kinds an
// archive from outside may hold: folders, symbolic links, names with "../", entries encrypted
// with the traditional zip password scheme.
class CZipWriter
{
public:
    void AddFile(const std::string& strName, const std::string& strData);
    // The name ends in '/'; the mode is the one unzip restores on the folder.
    void AddFolder(const std::string& strName, std::uint32_t dwMode = 040755);
    void AddSymlink(const std::string& strName, const std::string& strTarget);
    void AddEncrypted(const std::string& strName, const std::string& strData,
                      const std::string& strPassword);

    std::vector<unsigned char> Bytes() const;
    // Writes the zip; throws when the file cannot be written.
    void Write(const std::string& strPath) const;
    // Offset in Bytes() of the first stored data byte of entry i (to damage it).
    std::size_t DataOffset(std::size_t i) const;

    static std::uint32_t Crc32(const std::string& strData);

private:
    struct SEntry
    {
        std::string strName;
        std::string strStored; // the bytes as stored (encrypted ones with their header)
        std::uint32_t dwCrc = 0;
        std::uint32_t dwSize = 0;
        std::uint32_t dwMode = 0100644;
        bool bEncrypted = false;
    };
    static void WriteCommonFields(CLeWriter& w, const SEntry& e);

    std::vector<SEntry> m_vecEntries;
};
