// The current instrument, and the local removal of the current profile.
#include <QComboBox>
#include <QPushButton>

#include "app/QtText.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "instrument/ProfileFileName.h"

namespace {
// Gives a profile of the type the number n: its file name, its file-map entry and every key it
// holds, each key by its control's own pattern (the remote files' patterns too), so the files
// written for the profile carry all of its controls. The caller has taken the profile's old
// name out of the file map.
void RenumberProfile(CProfileType& type, CProfile& profile, int n)
{
    profile.m_strFileName = type.ProfileFileName(n);
    type.m_mapFileToProfile[profile.m_strFileName] = &profile;
    auto renumberKeys = [n](const std::vector<std::unique_ptr<CParamControl>>& list,
                            std::vector<std::string>& aKeys) {
        for (std::size_t k = 0; k < list.size() && k < aKeys.size(); ++k) {
            // A key left empty marks a value no file of the profile holds; it stays so.
            if (!aKeys[k].empty())
                aKeys[k] = FillFilePattern(list[k]->m_strFilePattern, n);
        }
    };
    renumberKeys(type.m_pControls, profile.m_aKeys);
    renumberKeys(type.m_pSysVars, profile.m_aSysKeys);
}
} // namespace

void CZoktDlg::RemoveProfileLocally()
{
    CommitOpenEdits();
    CProfileType* pType = GetCurrentProfileType();
    CProfile* pProfile = GetCurrentProfile(pType);
    if (!pType || !pProfile) {
        // Nothing to remove; the controls a Remove turned off come back all the same.
        UpdateControls();
        return;
    }
    int nSelect = m_pProfileBox->currentIndex() - 1;
    pType->RemoveProfile(pProfile);

    FillProfileBox(*pType);
    // Every renamed profile leaves its old name first, so no two share a map entry.
    for (const std::unique_ptr<CProfile>& pLeft : pType->m_listProfiles) {
        auto it = pType->m_mapFileToProfile.find(pLeft->m_strFileName);
        if (it != pType->m_mapFileToProfile.end() && it->second == pLeft.get())
            pType->m_mapFileToProfile.erase(it);
    }
    int nNumber = 1;
    for (const std::unique_ptr<CProfile>& pLeft : pType->m_listProfiles)
        RenumberProfile(*pType, *pLeft, nNumber++);

    m_pProfileBox->setCurrentIndex(nSelect < 0 ? 0 : nSelect);
    // The profile shown is the type's current one: later edits and commands act on it.
    pType->m_nCurProfile = std::max(0, m_pProfileBox->currentIndex());
    ShowProfileType(pType);
    UpdateCustomProfileCount();
    UpdateControls();
    if (CountProfilesInUse() > 0)
        m_pWrite->setEnabled(true);
}

bool CZoktDlg::SelectInstrument(int nIndex)
{
    if (nIndex < 0 || nIndex >= kFamilyCount || !m_apInstruments[nIndex])
        return false;
    CommitOpenEdits();
    m_pInstrument = m_apInstruments[nIndex].get();
    m_pInstrument->ValidateBaudRate();
    m_pProfileTypeBox->clear();
    for (const std::string& strName : m_pInstrument->m_listProfileTypeNames)
        m_pProfileTypeBox->addItem(ToQString(strName));
    m_pProfileTypeBox->setCurrentIndex(m_pInstrument->m_nCurProfileType < m_pProfileTypeBox->count()
                                           ? m_pInstrument->m_nCurProfileType
                                           : -1);
    ShowProfileType(GetCurrentProfileType());
    UpdateControls();
    RefreshProfiles();
    return true;
}
