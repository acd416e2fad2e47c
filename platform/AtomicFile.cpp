#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Numbers.h"

CAtomicFile::~CAtomicFile()
{
    Abandon();
}

bool CAtomicFile::Create(const std::string& strPath)
{
    Abandon();
    const std::string strTarget = ResolvePathNoCase(strPath);
    if (strTarget.empty() || strTarget.back() == '/') {
        return false;
    }
    // The new file lies beside the target, so the rename stays within one file system and
    // replaces the target in one step. Its name does not grow with the target's.
    const std::size_t nSlash = strTarget.rfind('/');
    const std::string strFolder =
        nSlash == std::string::npos ? "." : (nSlash == 0 ? "/" : strTarget.substr(0, nSlash));
    static std::atomic<unsigned> s_nCounter{0};
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::string strTemp =
            JoinPath(strFolder, Format(".zokt-%ld-%u.tmp", static_cast<long>(::getpid()),
                                       s_nCounter.fetch_add(1)));
        const int fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return false;
        }
        m_fd = fd;
        m_strTemp = strTemp;
        m_strTarget = strTarget;
        struct stat st;
        if (::stat(strTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::fchmod(fd, st.st_mode & 07777) != 0) {
            Abandon();
            return false;
        }
        return true;
    }
    return false;
}

bool CAtomicFile::Write(const std::vector<unsigned char>& vecBytes)
{
    if (m_fd < 0) {
        return false;
    }
    std::size_t nDone = 0;
    while (nDone < vecBytes.size()) {
        const ssize_t n = ::write(m_fd, vecBytes.data() + nDone, vecBytes.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Abandon();
            return false;
        }
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0) {
        return false;
    }
    const bool bSynced = ::fsync(m_fd) == 0;
    const bool bClosed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!bSynced || !bClosed || ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        Abandon();
        return false;
    }
    m_strTemp.clear();
    m_strTarget.clear();
    return true;
}

void CAtomicFile::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
    m_strTarget.clear();
}
