#include "instrument/ProfileType.h"

#include <algorithm>

#include "instrument/PlainMessage.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

CProfileType::~CProfileType()
{
    RemoveAllProfiles();
}

namespace {

// Removes the profile's file-name entry when it names this profile.
void EraseFileEntry(std::map<std::string, CProfile*>& mapFileToProfile, const CProfile* pProfile)
{
    const auto it = mapFileToProfile.find(pProfile->m_strFileName);
    // The pointer is compared as well, so an entry under the same name that belongs to another
    // profile survives.
    if (it != mapFileToProfile.end() && it->second == pProfile) {
        mapFileToProfile.erase(it);
    }
}

} // namespace

void CProfileType::RemoveAllProfiles()
{
    while (!m_listProfiles.empty()) {
        EraseFileEntry(m_mapFileToProfile, m_listProfiles.front().get());
        m_listProfiles.erase(m_listProfiles.begin());
    }
    m_nProfiles = 0;
}

void CProfileType::RemoveProfile(CProfile* pProfile)
{
    // Compares addresses only, so a pointer that is not in the list is never dereferenced.
    const auto it = std::find_if(
        m_listProfiles.begin(), m_listProfiles.end(),
        [pProfile](const std::unique_ptr<CProfile>& p) { return p.get() == pProfile; });
    if (it == m_listProfiles.end()) {
        return;
    }
    // Must come before the erase below, which deletes the profile whose file name is read here.
    EraseFileEntry(m_mapFileToProfile, pProfile);
    m_listProfiles.erase(it);
    m_nProfiles = static_cast<int>(m_listProfiles.size());
}

void CProfileType::AssignProfileFileName(CProfile* pProfile, int nMax, COwnerWindow* pWnd)
{
    for (int n = 1; n <= nMax; ++n) {
        const std::string strCandidate = ProfileFileName(n);
        // Takes the lowest free number, so gaps are reused: with 1 and 3 taken, the profile gets
        // 2.
        if (m_mapFileToProfile.find(strCandidate) == m_mapFileToProfile.end()) {
            m_mapFileToProfile[strCandidate] = pProfile;
            pProfile->m_strFileName = strCandidate;
            return;
        }
    }
    ShowPlainMessage(pWnd, "Can't assign system name to profile.");
}

std::string CProfileType::ProfileFileName(int nNumber) const
{
    if (m_strName == "User Defined") {
        return Format("Custom%d.prf", nNumber);
    }
    if (m_strName == "VitalSignsCheck") {
        return Format("SpotCheck%d.prf", nNumber);
    }
    return Format("%s%d.prf", m_strName.c_str(), nNumber);
}

CProfile* CProfileType::AddProfile(const std::string& strName)
{
    // The profile's arrays are sized from the present counts, so the type's controls must be
    // complete before this call. The returned pointer stays valid when the list grows, because
    // each profile is allocated separately.
    m_listProfiles.push_back(std::make_unique<CProfile>(strName, m_nControls, m_nSysVars));
    ++m_nProfiles;
    return m_listProfiles.back().get();
}

bool IsSpecialProfileName(const std::string& strName)
{
    return IsOneOf(ToLower1252(strName), {"instrument", "cchd", "vitalsignscheck"});
}
