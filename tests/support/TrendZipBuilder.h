#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ZipWriter.h"
#include "trend/TrendInfo.h"

// The files of one trend archive as a zip, built by test code: a header laid out for its version,
// the name map, and any other file by name (folders by a '/' in the name). Written as a zip for the
// driver or as an extracted folder for the readers and exporters.
class CTrendZipBuilder
{
public:
    // The header file's bytes of info.wVersion in that version's layout (only the version for
    // one without a layout).
    static std::string HeaderBytes(const TrendInfo& info);

    CTrendZipBuilder& Header(const TrendInfo& info, const std::string& strName = "TrendInfo.dat");
    CTrendZipBuilder& InfotypeMap(const std::string& strText);
    CTrendZipBuilder& File(const std::string& strName, const std::string& strBytes);

    CZipWriter Zip() const;
    // A zip of files as a CTestTrendArchive lays them out: the files alone, no folder entries.
    static CZipWriter ZipOfFiles(const std::map<std::string, std::vector<unsigned char>>& files);
    void WriteZip(const std::string& strPath) const;
    void WriteFolder(const std::string& strFolder) const;

    std::map<std::string, std::string> m_mapFiles;
};
