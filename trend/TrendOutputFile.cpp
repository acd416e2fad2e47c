/*
 * Wraps one stdio file and keeps a failure flag that, once set, makes every later result false
 * until Create starts over.
 */
#include "trend/TrendOutputFile.h"

CTrendOutputFile::~CTrendOutputFile()
{
    Close();
}

bool CTrendOutputFile::Create(const std::string& strPath)
{
    Close();
    m_pFile = std::fopen(strPath.c_str(), "wb");
    m_bFailed = m_pFile == nullptr;
    return !m_bFailed;
}

bool CTrendOutputFile::WriteFlushed(const std::string& strText)
{
    if (m_pFile == nullptr ||
        std::fwrite(strText.data(), 1, strText.size(), m_pFile) != strText.size() ||
        std::fflush(m_pFile) != 0) {
        m_bFailed = true;
    }
    return !m_bFailed;
}

bool CTrendOutputFile::Close()
{
    if (m_pFile != nullptr) {
        // fclose may still have buffered data to write, so its failure counts as a failed write.
        if (std::fclose(m_pFile) != 0) {
            m_bFailed = true;
        }
        m_pFile = nullptr;
    }
    return !m_bFailed;
}
