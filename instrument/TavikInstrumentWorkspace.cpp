// The workspace of an instrument family: the profile types in use with their profiles and
// values. A load reads the whole file before it changes anything, so a short or corrupt file,
// or one of an older format, leaves the model as it was (the family included).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "instrument/Archive.h"
#include "instrument/StatusLine.h"
#include "instrument/TavikInstrument.h"
#include "instrument/WorkspaceType.h"

namespace {

constexpr std::uint32_t kFamilyRecordVersion = 1;
constexpr std::uint32_t kWorkspaceFormat = 9;
// One list of merge messages under its header, when the list has any.
void ReportList(COwnerWindow* pWnd, const char* pszHeader, const std::string& strType,
                const std::vector<std::string>& vecMessages)
{
    if (vecMessages.empty() || vecMessages.front().empty()) {
        return;
    }
    ReportStatusLine(pWnd, pszHeader + strType + " profile type:");
    for (const std::string& strMessage : vecMessages) {
        if (strMessage.empty()) {
            break;
        }
        ReportStatusLine(pWnd, strMessage);
    }
}

} // namespace

void CTavikInstrument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CInstrument::Serialize(ar);
        ar.WriteDword(kFamilyRecordVersion);
        ar.WriteDword(kWorkspaceFormat);
        const int nTypes = std::clamp(m_nProfileTypes, 0, kMaxProfileTypes);
        for (int i = 0; i < nTypes; ++i) {
            m_aProfileTypes[static_cast<std::size_t>(i)].Serialize(ar);
        }
        return;
    }

    const std::string strOldFamily = m_strFamily;
    CInstrument::Serialize(ar);
    std::uint32_t nTypes = 0;
    std::uint32_t dwVersion = 0; // not tested
    std::uint32_t dwFormat = 0;
    if (!ar.ReadDword(nTypes) || !ar.ReadDword(dwVersion) || !ar.ReadDword(dwFormat)) {
        m_strFamily = strOldFamily;
        m_bWorkspaceLoaded = false;
        return;
    }
    if (dwFormat < kWorkspaceFormat) {
        m_strFamily = strOldFamily;
        m_nWorkspaceFormat = static_cast<int>(dwFormat);
        m_bWorkspaceLoaded = false;
        return;
    }

    // An instrument holds ten profile types: further records are not read.
    const std::uint32_t nRead = std::min<std::uint32_t>(nTypes, kMaxProfileTypes);
    std::vector<CWorkspaceType> vecTypes(nRead);
    for (CWorkspaceType& stored : vecTypes) {
        if (!stored.Read(ar)) {
            m_strFamily = strOldFamily;
            m_bWorkspaceLoaded = false;
            return;
        }
    }

    m_nWorkspaceFormat = static_cast<int>(std::min<std::uint32_t>(dwFormat, 0x7FFFFFFF));
    m_bWorkspaceLoaded = true;
    DeleteAllProfiles();
    for (std::uint32_t i = 0; i < nRead; ++i) {
        CProfileType& type = m_aProfileTypes[i];
        vecTypes[i].MergeInto(type);
        ReportList(m_pMainWnd, "ZOKT Workspace- Unrecognized parameter types for ", type.m_strName,
                   type.m_astrUnrecognized);
        ReportList(m_pMainWnd, "ZOKT Workspace- Invalid parameter types for ", type.m_strName,
                   type.m_astrIdMismatch);
        ReportList(m_pMainWnd, "ZOKT Workspace - Defaulted parameter types for ", type.m_strName,
                   type.m_astrDefaulted);
    }
}
