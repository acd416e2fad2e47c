#pragma once

#include <cstdio>
#include <string>

// An output file written as bytes (no newline translation); every failure of a create, write,
// flush or close is kept, so that a full disk is never reported as success.
class COutputFile
{
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile() { Close(); }

    // Creates the file, or empties an existing one.
    bool Create(const std::string& strPath);
    bool Write(const std::string& str);
    bool Flush();
    // True when every call since Create succeeded.
    bool Close();

private:
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};
