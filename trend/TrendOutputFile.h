#pragma once

#include <cstdio>
#include <string>

// A trend output file written as raw bytes (lines end in a line feed alone). Every failure of
// a create, write, flush or close is kept, so the caller can tell at the end whether the file
// holds everything that was written to it.
class CTrendOutputFile
{
public:
    CTrendOutputFile() = default;
    ~CTrendOutputFile();
    CTrendOutputFile(const CTrendOutputFile&) = delete;
    CTrendOutputFile& operator=(const CTrendOutputFile&) = delete;

    // Creates the file anew (an existing one is replaced); false when it cannot be created.
    bool Create(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }
    // Writes the text and flushes it to the file; false once anything has failed.
    bool WriteFlushed(const std::string& strText);
    // Closes the file; false when it, or anything before, failed.
    bool Close();
    bool Failed() const { return m_bFailed; }

private:
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};
