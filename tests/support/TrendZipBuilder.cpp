/*
 * Collects named byte strings in one map and writes them out as a zip or as a folder tree. Header
 * and InfotypeMap only choose a name and bytes and pass them to File, which stores them. Zip and
 * WriteFolder leave the map unchanged, so one builder can serve for both forms.
 */
#include "support/TrendZipBuilder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "platform/LeWriter.h"

std::string CTrendZipBuilder::HeaderBytes(const TrendInfo& info)
{
    CLeWriter w;
    w.U16(info.wVersion);
    if (info.wVersion == 4099 || info.wVersion == 4100) {
        // This layout takes 33 bytes: 2 for the version, two single bytes, seven 32-bit values and
        // the channel count.
        w.U8(info.bySampleInterval);
        w.U8(0);
        w.U32(info.dwWritePos);
        w.U32(info.dwEndTime);
        w.U32(0);
        w.U32(0);
        w.U32(info.dwRingCount);
        w.U32(info.iTotalCnt);
        w.U32(0);
        w.U8(info.byChannelCount);
    } else if (info.wVersion >= 4101 && info.wVersion <= 4105) {
        w.U32(info.dwWritePos);
        w.U32(info.dwSampleCounter);
        w.U32(info.dwEndTime);
        w.U32(0);
        w.U32(0);
        w.U32(info.dwRingCount);
        w.U32(info.iTotalCnt);
        w.U8(info.byChannelCount);
        // 4101 alone ends in four more bytes: its header is 35 bytes long, that of 4102 to 4105 is
        // 31.
        if (info.wVersion == 4101) {
            w.U32(0);
        }
    }
    return std::string(w.Data().begin(), w.Data().end());
}

CTrendZipBuilder& CTrendZipBuilder::Header(const TrendInfo& info, const std::string& strName)
{
    return File(strName, HeaderBytes(info));
}

CTrendZipBuilder& CTrendZipBuilder::InfotypeMap(const std::string& strText)
{
    return File("InfotypeMap.dat", strText);
}

CTrendZipBuilder& CTrendZipBuilder::File(const std::string& strName, const std::string& strBytes)
{
    // A name given twice keeps the bytes of the last call.
    m_mapFiles[strName] = strBytes;
    return *this;
}

CZipWriter CTrendZipBuilder::Zip() const
{
    CZipWriter zip;
    std::set<std::string> setFolders;
    for (const auto& file : m_mapFiles) {
        // Each '/' ends one folder name: "a/b/c.dat" gives "a/" and then "a/b/", parent before
        // child. The set keeps a folder shared by several files from being added twice.
        for (std::size_t n = file.first.find('/'); n != std::string::npos;
             n = file.first.find('/', n + 1)) {
            const std::string strFolder = file.first.substr(0, n + 1);
            if (setFolders.insert(strFolder).second) {
                zip.AddFolder(strFolder);
            }
        }
        zip.AddFile(file.first, file.second);
    }
    return zip;
}

CZipWriter
CTrendZipBuilder::ZipOfFiles(const std::map<std::string, std::vector<unsigned char>>& files)
{
    CZipWriter zip;
    for (const auto& file : files) {
        zip.AddFile(file.first, std::string(file.second.begin(), file.second.end()));
    }
    return zip;
}

void CTrendZipBuilder::WriteZip(const std::string& strPath) const
{
    Zip().Write(strPath);
}

void CTrendZipBuilder::WriteFolder(const std::string& strFolder) const
{
    for (const auto& file : m_mapFiles) {
        const std::filesystem::path path = std::filesystem::path(strFolder) / file.first;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(file.second.data(), static_cast<std::streamsize>(file.second.size()));
        // A stream that could not be opened ends up here too, as its write fails.
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
}
