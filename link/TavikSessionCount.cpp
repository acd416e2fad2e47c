// Counting the entries of a folder, for the configuration senders and the upload's progress.
#include "link/TavikSession.h"
#include "platform/Files.h"

int CTavikSession::CountFiles(const std::string& strFolder, const std::string& strPattern) const
{
    // An empty name is no folder: it must never become a search of the file system's root.
    if (strFolder.empty()) {
        return 0;
    }
    return static_cast<int>(ListFolder(strFolder, "*" + strPattern).size());
}
