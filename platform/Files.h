#pragma once

#include <cstdint>
#include <string>
#include <vector>

// File and folder services. The instrument's folder tree and the paths the tool builds come
// from a case-insensitive file system: "key" and "Key" name the same folder. Every lookup here
// therefore resolves each path component case-insensitively, and listings come sorted
// case-insensitively, as the original file system returned them. Paths may use '\' or '/';
// both separate components. Removals are the exception: they take the path exactly as given,
// so that what goes is the file or folder the caller made, never one whose name differs from it
// only in case.

struct SFileEntry
{
    std::string strName; // the name only, no folder
    bool bFolder = false;
    bool bRegular = false; // a regular file (not a folder, link, device ...)
    bool bLink = false;    // a symbolic link (not followed)
    std::uint64_t nSize = 0;
};

// '\' becomes '/', repeated separators collapse to one ("./a//b" -> "./a/b").
std::string NormalizePath(const std::string& strPath);
// Joins with a single '/'.
std::string JoinPath(const std::string& strFolder, const std::string& strName);
// Joins a folder and the name of one of its entries as a listing gave it: with '/', and the
// name whole, for on disk a name may begin with a backslash that JoinPath takes for a separator.
std::string JoinEntryPath(const std::string& strFolder, const std::string& strName);
// The existing path whose components match strPath case-insensitively; components that do not
// exist are kept as given. An exact match is preferred over a case-insensitive one.
std::string ResolvePathNoCase(const std::string& strPath);

// '*' and '?' wildcards, case-insensitive, as the Windows file search matches them
// ("*.*" matches every name, also one without a dot).
bool WildcardMatch(const std::string& strPattern, const std::string& strName);

// The entries of a folder matching the pattern, without "." and "..", sorted
// case-insensitively. An empty or missing folder gives an empty list.
std::vector<SFileEntry> ListFolder(const std::string& strFolder,
                                   const std::string& strPattern = "*");
// The same of the folder at exactly this path, not resolved: for walking a tree as it lies on
// disk, where a name may hold a backslash that a lookup would take for a separator.
std::vector<SFileEntry> ListFolderExact(const std::string& strFolder,
                                        const std::string& strPattern = "*");

bool PathExists(const std::string& strPath);
bool FileExists(const std::string& strPath);
bool FolderExists(const std::string& strPath);
std::uint64_t FileSize(const std::string& strPath);
// Creates one folder (the parent must exist); true when it exists afterwards.
bool CreateFolder(const std::string& strPath);
// Deletes the file at exactly this path.
bool DeleteFileAt(const std::string& strPath);
// Deletes the folder at exactly this path and everything in it; links are removed, never
// followed.
bool RemoveFolderTree(const std::string& strPath);

// The process's current folder.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& strPath);

// Whole-file helpers for small files.
bool ReadFileBytes(const std::string& strPath, std::vector<unsigned char>& vecBytes);
bool WriteFileBytes(const std::string& strPath, const std::vector<unsigned char>& vecBytes);
