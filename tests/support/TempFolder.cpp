/*
 * Makes a uniquely named folder on construction and removes its whole tree on destruction; the
 * path fixed in the constructor is the base for the names joined or written in between.
 */
#include "support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

CTempFolder::CTempFolder()
{
    const char* pszBase = std::getenv("TMPDIR");
    std::string strTemplate = std::string(pszBase != nullptr ? pszBase : "/tmp") + "/zokt-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer.
    if (::mkdtemp(&strTemplate[0]) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_strPath = strTemplate;
}

CTempFolder::~CTempFolder()
{
    // The error code overload reports file system failures without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

std::string CTempFolder::operator/(const std::string& strName) const
{
    return m_strPath + "/" + strName;
}

std::string CTempFolder::WriteFile(const std::string& strName, const std::string& strContent) const
{
    const std::filesystem::path path = std::filesystem::path(m_strPath) / strName;
    std::filesystem::create_directories(path.parent_path());
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::fwrite(strContent.data(), 1, strContent.size(), pFile);
    std::fclose(pFile);
    return path.string();
}
