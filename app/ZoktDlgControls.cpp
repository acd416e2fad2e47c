// Which controls and menus are available for the profile shown.
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

#include "app/EditListCtrl.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "platform/Text1252.h"

// Sets the buttons, boxes, grids and menus from the current type and profile. RemoveProfileLocally
// and SelectInstrument call it after changing either one, so it has to cope with there being no
// profile at all.
void CZoktDlg::UpdateControls()
{
    // The operation's own last steps give the controls back; nothing else may during it.
    if (m_bOperationRunning)
        return;
    CProfileType* pType = GetCurrentProfileType();
    CProfile* pProfile = GetCurrentProfile(pType);
    if (pProfile && pType->m_nProfiles >= 1) {
        std::string strLower = ToLower1252(pType->m_strName);
        // For a special name this block is skipped, so both controls keep the state they already
        // had.
        if (!IsSpecialProfileName(pType->m_strName)) {
            m_pPowerOn->setEnabled(true);
            // Applying to all needs a second regular type to apply to: a count of 1 leaves the
            // button gray, 2 enables it.
            m_pApplyAll->setEnabled(m_pInstrument->CountRegularProfileTypes() > 1);
        }
        m_pPowerOn->setChecked(pProfile->m_bPowerOn == 1);
        for (QWidget* pControl :
             std::initializer_list<QWidget*>{m_pProfileBox, m_pProfileTypeBox, m_pParamGrid,
                                             m_pScheduleGrid, m_pRemoveProfile, m_pDefaults})
            pControl->setEnabled(true);
        // Compared in lower case, so "Adult" and "ADULT" both match "adult" and can be neither
        // renamed nor removed.
        bool bRenamable = !IsOneOf(strLower, {"adult", "neonatal", "custom", "instrument",
                                              "pediatric", "vitalsignscheck", "cchd"});
        m_pRename->setEnabled(bRenamable);
        // Has to come after the loop above, which has just enabled this button for every name.
        m_pRemoveProfile->setEnabled(bRenamable);
        m_pWrite->setEnabled(true);
    } else {
        // The type box is not in this list, so the user can still move to a type that has a
        // profile.
        for (QWidget* pControl : std::initializer_list<QWidget*>{
                 m_pPowerOn, m_pProfileBox, m_pParamGrid, m_pScheduleGrid, m_pRemoveProfile,
                 m_pDefaults, m_pRename, m_pWrite, m_pApplyAll})
            pControl->setEnabled(false);
    }
    EnableCloseCommand(true);
    int nMax = 0;
    // Depends on the type and its profile count, not on a current profile, so a type with none can
    // still be given one.
    bool bAllowed = pType && m_pInstrument &&
                    m_pInstrument->IsProfileAllowed(pType->m_strName, pType->m_nProfiles, &nMax);
    m_pAddProfile->setEnabled(bAllowed);
    m_pAddProfile->setText(pType && pType->m_strName == "User Defined"
                               ? QStringLiteral("Add Profile")
                               : QStringLiteral("Edit Profile"));
    m_pRead->setEnabled(true);
    m_pProfileTypeBox->setEnabled(true);
    m_pTabs->setEnabled(true);
    for (QMenu* pMenu : m_vecMenus)
        pMenu->menuAction()->setEnabled(true);
}

// Leaves the two grids, the tabs and the apply-all button as they are.
void CZoktDlg::SetOperationControls(bool bEnable)
{
    for (QWidget* pControl : std::initializer_list<QWidget*>{
             m_pAddProfile, m_pRead, m_pRemoveProfile, m_pDefaults, m_pPowerOn, m_pRename, m_pWrite,
             m_pProfileBox, m_pProfileTypeBox})
        pControl->setEnabled(bEnable);
    EnableCloseCommand(bEnable);
    for (QMenu* pMenu : m_vecMenus)
        pMenu->menuAction()->setEnabled(bEnable);
}

void CZoktDlg::DisableControls()
{
    SetOperationControls(false);
}

void CZoktDlg::EnableControls()
{
    // Enables without looking at the profile; the finer rules, such as names that cannot be
    // renamed, are applied only by UpdateControls.
    SetOperationControls(true);
    for (QMenu* pMenu : m_vecMenus) {
        // QMenu::actions counts separators too, so adding or moving an entry changes which one the
        // position test below skips.
        QList<QAction*> listActions = pMenu->actions();
        for (int i = 0; i < listActions.size(); ++i) {
            // Position 6 is Options > Post Process Trend, grayed for the whole run.
            if (i != 6)
                listActions[i]->setEnabled(true);
        }
    }
}

void CZoktDlg::SaveControlStates()
{
    for (int i = 0; i < kSavedControls; ++i) {
        QWidget* pControl = GetDlgItem(kSavedControlIds[i]);
        // A control that is not found is recorded as 0, the same as a disabled one.
        m_anSavedStates[static_cast<std::size_t>(i)] = pControl && pControl->isEnabled() ? 1 : 0;
    }
}

// Puts back the last record of SaveControlStates. Entry i belongs to kSavedControlIds[i] in both
// methods, so they must walk the same table in the same order.
void CZoktDlg::RestoreControlStates()
{
    if (m_bOperationRunning)
        return;
    for (int i = 0; i < kSavedControls; ++i) {
        // The parameter grid gets its state from the profile shown, not from the record.
        if (kSavedControlIds[i] == IDC_PARAM_LIST)
            continue;
        if (QWidget* pControl = GetDlgItem(kSavedControlIds[i]))
            pControl->setEnabled(m_anSavedStates[static_cast<std::size_t>(i)] != 0);
    }
}
