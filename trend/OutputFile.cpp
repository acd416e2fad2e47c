/*
 * Wraps one descriptor with a failure flag that Create sets afresh and that Write and Close can
 * only raise.
 */
#include "trend/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool COutputFile::Create(const std::string& strPath)
{
    Close();
    m_fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_bFailed = m_fd < 0;
    return m_fd >= 0;
}

bool COutputFile::Write(const char* pData, std::size_t nSize)
{
    if (m_fd < 0) {
        m_bFailed = true;
    }
    while (!m_bFailed && nSize > 0) {
        const ssize_t n = ::write(m_fd, pData, nSize);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_bFailed = true;
            break;
        }
        // The system may take only part of the bytes; the loop goes on with the rest.
        pData += n;
        nSize -= static_cast<std::size_t>(n);
    }
    return !m_bFailed;
}

bool COutputFile::Close()
{
    if (m_fd >= 0) {
        if (::close(m_fd) != 0) {
            m_bFailed = true;
        }
        // Dropped even when close fails, so the number, perhaps reused by then, is not closed
        // twice.
        m_fd = -1;
    }
    return !m_bFailed;
}
