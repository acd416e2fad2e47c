#include "trend/OutputFile.h"

bool COutputFile::Create(const std::string& strPath)
{
    Close();
    m_pFile = std::fopen(strPath.c_str(), "wb");
    m_bFailed = m_pFile == nullptr;
    return m_pFile != nullptr;
}

bool COutputFile::Write(const std::string& str)
{
    if (m_pFile == nullptr ||
        (!str.empty() && std::fwrite(str.data(), 1, str.size(), m_pFile) != str.size())) {
        m_bFailed = true;
    }
    return !m_bFailed;
}

bool COutputFile::Flush()
{
    if (m_pFile == nullptr || std::fflush(m_pFile) != 0) {
        m_bFailed = true;
    }
    return !m_bFailed;
}

bool COutputFile::Close()
{
    if (m_pFile != nullptr) {
        if (std::fclose(m_pFile) != 0) {
            m_bFailed = true;
        }
        m_pFile = nullptr;
    }
    return !m_bFailed;
}
