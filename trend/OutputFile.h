#pragma once

#include <cstddef>
#include <string>

// An output file written as bytes (no newline translation) straight to the system, without a
// buffer of its own: a trend export hands over every row as it is made, so a buffer would only
// copy each row once more before the flush that follows at once. Every failure of a create,
// write or close is kept, so that a full disk is never reported as success.
class COutputFile
{
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile() { Close(); }

    // Creates the file, or empties an existing one.
    bool Create(const std::string& strPath);
    // Hands the bytes to the system whole (they are in the file for every reader after it).
    bool Write(const char* pData, std::size_t nSize);
    bool Write(const std::string& str) { return Write(str.data(), str.size()); }
    // Nothing waits in the program: true when every call since Create succeeded.
    bool Flush() const { return m_fd >= 0 && !m_bFailed; }
    // True when every call since Create succeeded.
    bool Close();

private:
    int m_fd = -1;
    bool m_bFailed = false;
};
