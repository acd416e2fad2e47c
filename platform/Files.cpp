/*
 * Finds, lists, reads, writes and removes files for callers whose paths may differ in case from
 * the names on disk or use backslashes. Most functions pass their path through ResolvePathNoCase,
 * which normalizes it and matches it component by component against the disk, and then make the
 * system call on the result. ListFolderExact, DeleteFileAt and RemoveFolderTree use the path as
 * given. Relative paths depend on the process's current folder, which SetCurrentFolder changes for
 * all threads.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text1252.h"

namespace {

// Splits on '/' and drops empty parts, so "/a//b/" gives "a" and "b"; the leading and trailing '/'
// are lost, and the caller has to restore them.
std::vector<std::string> SplitComponents(const std::string& strPath)
{
    std::vector<std::string> vecParts;
    std::string strPart;
    for (char c : strPath) {
        if (c == '/') {
            if (!strPart.empty()) {
                vecParts.push_back(strPart);
            }
            strPart.clear();
        } else {
            strPart += c;
        }
    }
    if (!strPart.empty()) {
        vecParts.push_back(strPart);
    }
    return vecParts;
}

bool LStat(const std::string& strPath, struct stat& st)
{
    return ::lstat(strPath.c_str(), &st) == 0;
}

bool MatchFrom(const std::string& p, std::size_t ip, const std::string& s, std::size_t is)
{
    // Iterative glob match with backtracking over the last '*'.
    std::size_t nStarP = std::string::npos;
    std::size_t nStarS = 0;
    while (is < s.size()) {
        if (ip < p.size() && (p[ip] == '?' || ToUpper1252(p[ip]) == ToUpper1252(s[is]))) {
            ++ip;
            ++is;
        } else if (ip < p.size() && p[ip] == '*') {
            nStarP = ip++;
            nStarS = is;
        } else if (nStarP != std::string::npos) {
            // Lets the last star take one more character and retries the rest. For "*ab" against
            // "aab", 'a' matches and 'b' fails at the second 'a'; the star then takes the first
            // 'a' and "ab" matches what is left.
            ip = nStarP + 1;
            is = ++nStarS;
        } else {
            return false;
        }
    }
    while (ip < p.size() && p[ip] == '*') {
        ++ip;
    }
    return ip == p.size();
}

} // namespace

std::string NormalizePath(const std::string& strPath)
{
    std::string strOut;
    strOut.reserve(strPath.size());
    for (char c : strPath) {
        const char cSep = c == '\\' ? '/' : c;
        // Looks at the output rather than the input, so a mixed run such as "\/" also collapses to
        // one '/'.
        if (cSep == '/' && !strOut.empty() && strOut.back() == '/') {
            continue;
        }
        strOut += cSep;
    }
    return strOut;
}

std::string JoinPath(const std::string& strFolder, const std::string& strName)
{
    if (strFolder.empty()) {
        return strName;
    }
    if (strName.empty()) {
        return strFolder;
    }
    const bool bFolderEnds = strFolder.back() == '/' || strFolder.back() == '\\';
    const bool bNameStarts = strName.front() == '/' || strName.front() == '\\';
    if (bFolderEnds && bNameStarts) {
        return strFolder + strName.substr(1);
    }
    if (bFolderEnds || bNameStarts) {
        return strFolder + strName;
    }
    return strFolder + "/" + strName;
}

std::string JoinEntryPath(const std::string& strFolder, const std::string& strName)
{
    if (strFolder.empty() || strFolder.back() == '/') {
        return strFolder + strName;
    }
    return strFolder + "/" + strName;
}

std::string ResolvePathNoCase(const std::string& strPath)
{
    const std::string strNormal = NormalizePath(strPath);
    if (strNormal.empty()) {
        return strNormal;
    }
    const bool bAbsolute = strNormal.front() == '/';
    const std::vector<std::string> vecParts = SplitComponents(strNormal);
    std::string strCurrent = bAbsolute ? "/" : "";
    bool bMissing = false;
    for (const std::string& strPart : vecParts) {
        const std::string strExact = strCurrent.empty() ? strPart : JoinPath(strCurrent, strPart);
        struct stat st;
        // The exact name wins, so the folder is listed only when that name is absent. Below a
        // missing component nothing can exist, so the rest is added as given; "." and ".." need no
        // lookup.
        if (bMissing || strPart == "." || strPart == ".." || LStat(strExact, st)) {
            strCurrent = strExact;
            continue;
        }
        const std::string strListed = strCurrent.empty() ? "." : strCurrent;
        std::string strFound;
        if (DIR* pDir = ::opendir(strListed.c_str())) {
            std::vector<std::string> vecMatches;
            while (dirent* pEntry = ::readdir(pDir)) {
                if (EqualsNoCase(pEntry->d_name, strPart)) {
                    vecMatches.push_back(pEntry->d_name);
                }
            }
            ::closedir(pDir);
            // readdir promises no order, so sorting makes the choice repeatable: with both "KEY"
            // and "Key" on disk, a request for "key" takes "KEY", as 'E' sorts before 'e'.
            std::sort(vecMatches.begin(), vecMatches.end());
            if (!vecMatches.empty()) {
                strFound = vecMatches.front();
            }
        }
        if (strFound.empty()) {
            bMissing = true;
            strFound = strPart;
        }
        strCurrent = strCurrent.empty() ? strFound : JoinPath(strCurrent, strFound);
    }
    // Splitting dropped a trailing '/', so it is put back; the root already ends in one.
    if (!strNormal.empty() && strNormal.back() == '/' && strCurrent.back() != '/') {
        strCurrent += '/';
    }
    return strCurrent;
}

bool WildcardMatch(const std::string& strPattern, const std::string& strName)
{
    if (MatchFrom(strPattern, 0, strName, 0)) {
        return true;
    }
    // "name.*" also matches "name" (a name without an extension), as on Windows.
    if (strPattern.size() >= 2 && strPattern.compare(strPattern.size() - 2, 2, ".*") == 0 &&
        strName.find('.') == std::string::npos) {
        // For "*.*" against "KEY" the first match fails for want of a dot, and the shortened
        // pattern "*" then succeeds.
        return MatchFrom(strPattern.substr(0, strPattern.size() - 2), 0, strName, 0);
    }
    return false;
}

std::vector<SFileEntry> ListFolder(const std::string& strFolder, const std::string& strPattern)
{
    return ListFolderExact(ResolvePathNoCase(strFolder), strPattern);
}

std::vector<SFileEntry> ListFolderExact(const std::string& strFolder, const std::string& strPattern)
{
    std::vector<SFileEntry> vecEntries;
    if (strFolder.empty()) {
        return vecEntries;
    }
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr) {
        return vecEntries;
    }
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == ".." || !WildcardMatch(strPattern, strName)) {
            continue;
        }
        SFileEntry entry;
        entry.strName = strName;
        struct stat st;
        // An entry that cannot be examined, perhaps because it has just vanished, is still listed,
        // with its flags false and its size 0.
        if (LStat(JoinEntryPath(strFolder, strName), st)) {
            entry.bFolder = S_ISDIR(st.st_mode);
            entry.bRegular = S_ISREG(st.st_mode);
            entry.bLink = S_ISLNK(st.st_mode);
            entry.nSize = static_cast<std::uint64_t>(st.st_size);
        }
        vecEntries.push_back(entry);
    }
    ::closedir(pDir);
    std::sort(vecEntries.begin(), vecEntries.end(), [](const SFileEntry& a, const SFileEntry& b) {
        const int nOrder = CompareNoCase(a.strName, b.strName);
        // Names equal but for case fall back to byte order, so the result does not depend on the
        // order readdir gave.
        return nOrder != 0 ? nOrder < 0 : a.strName < b.strName;
    });
    return vecEntries;
}

bool PathExists(const std::string& strPath)
{
    struct stat st;
    // stat follows links, so a dangling link counts as missing here, although the lookup by lstat
    // still finds its name.
    return !strPath.empty() && ::stat(ResolvePathNoCase(strPath).c_str(), &st) == 0;
}

bool FileExists(const std::string& strPath)
{
    struct stat st;
    return !strPath.empty() && ::stat(ResolvePathNoCase(strPath).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& strPath)
{
    struct stat st;
    return !strPath.empty() && ::stat(ResolvePathNoCase(strPath).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

std::uint64_t FileSize(const std::string& strPath)
{
    struct stat st;
    if (::stat(ResolvePathNoCase(strPath).c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

bool CreateFolder(const std::string& strPath)
{
    if (FolderExists(strPath)) {
        return true;
    }
    return ::mkdir(ResolvePathNoCase(strPath).c_str(), 0777) == 0;
}

bool DeleteFileAt(const std::string& strPath)
{
    return !strPath.empty() && ::unlink(strPath.c_str()) == 0;
}

bool RemoveFolderTree(const std::string& strPath)
{
    struct stat st;
    if (!LStat(strPath, st)) {
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlink(strPath.c_str()) == 0;
    }
    bool bOk = true;
    if (DIR* pDir = ::opendir(strPath.c_str())) {
        // The names are gathered and the folder is closed before anything is removed, so deletions
        // do not disturb readdir and a deep tree does not hold one open handle per level.
        std::vector<std::string> vecNames;
        while (dirent* pEntry = ::readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != "..") {
                vecNames.push_back(strName);
            }
        }
        ::closedir(pDir);
        for (const std::string& strName : vecNames) {
            // The recursive call stands before bOk, so one failure does not keep the remaining
            // entries from being removed.
            bOk = RemoveFolderTree(JoinEntryPath(strPath, strName)) && bOk;
        }
    }
    return ::rmdir(strPath.c_str()) == 0 && bOk;
}

std::string GetCurrentFolder()
{
    std::vector<char> vecBuffer(4096);
    // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and on; any other
    // error gives an empty string.
    while (::getcwd(vecBuffer.data(), vecBuffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::string();
        }
        vecBuffer.resize(vecBuffer.size() * 2);
    }
    return std::string(vecBuffer.data());
}

bool SetCurrentFolder(const std::string& strPath)
{
    return !strPath.empty() && ::chdir(ResolvePathNoCase(strPath).c_str()) == 0;
}

bool ReadFileBytes(const std::string& strPath, std::vector<unsigned char>& vecBytes)
{
    vecBytes.clear();
    std::FILE* pFile = std::fopen(ResolvePathNoCase(strPath).c_str(), "rb");
    if (pFile == nullptr) {
        return false;
    }
    unsigned char buffer[65536];
    std::size_t n = 0;
    // fread returns 0 both at the end and on an error; ferror below tells them apart. Bytes read
    // before an error stay in vecBytes though the result is false.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0) {
        vecBytes.insert(vecBytes.end(), buffer, buffer + n);
    }
    const bool bOk = std::ferror(pFile) == 0;
    std::fclose(pFile);
    return bOk;
}

bool WriteFileBytes(const std::string& strPath, const std::vector<unsigned char>& vecBytes)
{
    std::FILE* pFile = std::fopen(ResolvePathNoCase(strPath).c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    // An empty vector's data() may be null, so fwrite is skipped; opening with "wb" has already
    // created or emptied the file.
    const bool bWritten = vecBytes.empty() || std::fwrite(vecBytes.data(), 1, vecBytes.size(),
                                                          pFile) == vecBytes.size();
    // Buffered bytes may go out only in fclose, so its result counts too; it runs even after a
    // short write, to release the handle.
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed;
}
