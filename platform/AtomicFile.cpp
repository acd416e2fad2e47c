#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Numbers.h"

namespace {
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& strPath)
{
    const std::size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? "." : (nSlash == 0 ? "/" : strPath.substr(0, nSlash));
}

// The file a chain of links ends at (also a name not there yet): the file that is replaced,
// so that the links keep pointing to it. Empty when the chain does not end.
std::string FollowLinks(std::string strPath)
{
    for (int nHop = 0; nHop < 40; ++nHop) {
        struct stat st;
        if (::lstat(strPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return strPath;
        }
        char szLink[PATH_MAX];
        const ssize_t n = ::readlink(strPath.c_str(), szLink, sizeof(szLink) - 1);
        if (n <= 0) {
            return std::string();
        }
        const std::string strLink(szLink, static_cast<std::size_t>(n));
        strPath = strLink.front() == '/' ? strLink : JoinPath(FolderOf(strPath), strLink);
    }
    return std::string();
}

// Makes the rename itself last: the folder's entry is written out as well. File systems that
// cannot sync a folder have nothing more to write, so a failure here is no failed save.
void SyncFolder(const std::string& strFolder)
{
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

CAtomicFile::~CAtomicFile()
{
    Abandon();
}

bool CAtomicFile::Create(const std::string& strPath)
{
    Abandon();
    const std::string strTarget = FollowLinks(ResolvePathNoCase(strPath));
    if (strTarget.empty() || strTarget.back() == '/') {
        return false;
    }
    // Only a regular file is replaced, and only one its user may write: a rename would put a
    // plain file in the place of a folder, a device or a pipe, and would get past a read-only
    // file, which opening it for writing does not.
    struct stat stTarget;
    const bool bExists = ::stat(strTarget.c_str(), &stTarget) == 0;
    if (bExists && S_ISREG(stTarget.st_mode)) {
        const int fdProbe = ::open(strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fdProbe < 0) {
            return false;
        }
        ::close(fdProbe);
    } else if (bExists) {
        return false;
    }
    // The new file lies beside the target, so the rename stays within one file system and
    // replaces the target in one step. Its name does not grow with the target's.
    const std::string strFolder = FolderOf(strTarget);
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
        if (bExists && ::fchmod(fd, stTarget.st_mode & 07777) != 0) {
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
    SyncFolder(FolderOf(m_strTarget));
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
