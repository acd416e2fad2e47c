// The workspace record of one profile type.
#include "instrument/Archive.h"
#include "instrument/ProfileType.h"
#include "instrument/WorkspaceType.h"

// The record is read into a temporary and merged only when Read succeeds, so a failed read leaves
// this profile type as it was.
void CProfileType::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CWorkspaceType::Write(ar, *this);
        return;
    }
    CWorkspaceType stored;
    if (stored.Read(ar)) {
        stored.MergeInto(*this);
    }
}

bool CProfileType::KnowsFileName(const std::string& strFileName) const
{
    return m_mapFileToType.find(strFileName) != m_mapFileToType.end();
}
