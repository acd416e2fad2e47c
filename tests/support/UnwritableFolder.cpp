/*
 * Takes the write permission away in the constructor, tries the result with a probe file and
 * undoes the changes in the destructor. The old modes and the flag for the changed identity carry
 * what has to be undone.
 */
#include "support/UnwritableFolder.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file-system identity a root thread takes: the user "nobody".
const uid_t kNobody = 65534;

bool ModeOf(const std::string& strPath, unsigned& nMode)
{
    struct stat st;
    if (::stat(strPath.c_str(), &st) != 0)
        return false;
    nMode = st.st_mode & 07777;
    return true;
}
} // namespace

CUnwritableFolder::CUnwritableFolder(const std::string& strFolder)
{
    unsigned nMode = 0;
    if (!ModeOf(strFolder, nMode))
        return;
    m_vecOldModes.push_back({strFolder, nMode});
    ::chmod(strFolder.c_str(), 0555);
    if (::geteuid() == 0) {
        // The other user must still reach the folder through the ones above it.
        for (std::size_t nSlash = strFolder.rfind('/'); nSlash != std::string::npos && nSlash > 0;
             nSlash = strFolder.rfind('/', nSlash - 1)) {
            std::string strAbove = strFolder.substr(0, nSlash);
            // Folders that others can already search stay as they are; a 0700 one becomes 0705.
            if (ModeOf(strAbove, nMode) && (nMode & 0001) == 0) {
                m_vecOldModes.push_back({strAbove, nMode});
                ::chmod(strAbove.c_str(), nMode | 0005);
            }
        }
        ::setfsuid(kNobody);
        // setfsuid reports no error, only the previous identity. The invalid id -1 changes
        // nothing, so this call just reads the current one.
        m_bFsUidChanged = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody;
    }
    std::string strProbe = strFolder + "/.probe";
    int fd = ::open(strProbe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    m_bHolds = fd < 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(strProbe.c_str());
    }
}

CUnwritableFolder::~CUnwritableFolder()
{
    // Root's identity must come back first: the other user may not change the modes of folders it
    // does not own.
    if (m_bFsUidChanged)
        ::setfsuid(0);
    for (const SMode& mode : m_vecOldModes)
        ::chmod(mode.strPath.c_str(), mode.nMode);
}
