#pragma once

#include <string>
#include <vector>

// Makes a folder impossible to write into for the calling thread, while the object lives: the
// folder loses its write permission, and a thread running as root (which permissions do not
// stop) takes the file-system identity of an ordinary user, with search permission on the
// folders above it. Holds() tells whether the folder really refuses a new file; a test skips
// when it does not.
class CUnwritableFolder
{
public:
    explicit CUnwritableFolder(const std::string& strFolder);
    ~CUnwritableFolder();
    CUnwritableFolder(const CUnwritableFolder&) = delete;
    CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;

    bool Holds() const { return m_bHolds; }

private:
    struct SMode
    {
        std::string strPath;
        unsigned nMode;
    };

    std::vector<SMode> m_vecOldModes;
    bool m_bFsUidChanged = false;
    bool m_bHolds = false;
};
