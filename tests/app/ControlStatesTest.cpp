/*
 * Checks how the main window locks its controls for an operation and unlocks them afterwards. Two
 * pairs of calls are covered: SaveControlStates with RestoreControlStates, which bring back a
 * recorded state, and DisableControls with EnableControls, which switch a fixed set of controls,
 * the Close command and the menus. The tests set states directly on the widgets, make the calls
 * and read the states back.
 */
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {
// The controls DisableControls and EnableControls are expected to switch. The parameter grid and
// Apply Settings to All Profiles are left out on purpose.
const int kNineOperationControls[] = {
    CZoktDlg::IDC_ADD_PROFILE, CZoktDlg::IDC_READ,     CZoktDlg::IDC_REMOVE_PROFILE,
    CZoktDlg::IDC_DEFAULTS,    CZoktDlg::IDC_POWER_ON, CZoktDlg::IDC_RENAME,
    CZoktDlg::IDC_WRITE,       CZoktDlg::IDC_PROFILE,  CZoktDlg::IDC_PROFILE_TYPE};

class ControlStatesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.OnInitDialog()); }

    bool Enabled(int nId) const { return m_dlg.GetDlgItem(nId)->isEnabled(); }
    void SetAll(bool bEnable)
    {
        for (int nId : CZoktDlg::kSavedControlIds)
            m_dlg.GetDlgItem(nId)->setEnabled(bEnable);
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};
} // namespace

TEST_F(ControlStatesTest, RestoreBeforeAnyRecordEnablesAllButTheParameterGrid)
{
    // Everything is off beforehand, so a control found enabled was enabled by the restore. The
    // grid is expected to stay off because the restore does not touch it.
    SetAll(false);
    m_dlg.RestoreControlStates();
    for (int nId : CZoktDlg::kSavedControlIds)
        EXPECT_EQ(Enabled(nId), nId != CZoktDlg::IDC_PARAM_LIST) << nId;
}

TEST_F(ControlStatesTest, EachRecordedControlGetsItsStateBackExceptTheParameterGrid)
{
    for (int nOff : CZoktDlg::kSavedControlIds) {
        SetAll(true);
        m_dlg.GetDlgItem(nOff)->setEnabled(false);
        m_dlg.SaveControlStates();
        // Turns the recorded control on again, so that finding it off afterwards can come only
        // from the record.
        SetAll(true);
        m_dlg.RestoreControlStates();
        for (int nId : CZoktDlg::kSavedControlIds) {
            // With IDC_READ recorded off, just IDC_READ must be off after the restore. With the
            // grid recorded off, everything is on, since the grid keeps the state SetAll gave it.
            bool bExpected = nId != nOff || nOff == CZoktDlg::IDC_PARAM_LIST;
            EXPECT_EQ(Enabled(nId), bExpected) << "recorded off: " << nOff << ", control " << nId;
        }
    }
    // The grid keeps whatever state it has at the restore.
    m_dlg.GetDlgItem(CZoktDlg::IDC_PARAM_LIST)->setEnabled(false);
    m_dlg.RestoreControlStates();
    EXPECT_FALSE(Enabled(CZoktDlg::IDC_PARAM_LIST));
}

TEST_F(ControlStatesTest, DisableAndEnableCoverButtonsBoxesCloseAndMenus)
{
    // Options > Post Process Trend is grayed at start-up; a grayed File item is not.
    QAction* pPostProcess = m_dlg.GetMenuAction(CZoktDlg::ID_POST_PROCESS_TREND);
    // Position 6 is what the menu loop at the end of this test relies on. Moving the item in the
    // menu means changing both places.
    ASSERT_EQ(m_dlg.GetSubMenu(1)->actions().indexOf(pPostProcess), 6);
    EXPECT_FALSE(pPostProcess->isEnabled());
    m_dlg.GetMenuAction(CZoktDlg::ID_SAVE_WORKSPACE)->setEnabled(false);
    // Switched on first, so that the check after DisableControls can tell whether it was touched.
    m_dlg.GetDlgItem(CZoktDlg::IDC_APPLY_ALL)->setEnabled(true);

    m_dlg.DisableControls();
    for (int nId : kNineOperationControls)
        EXPECT_FALSE(Enabled(nId)) << nId;
    EXPECT_FALSE(m_dlg.IsCloseCommandEnabled());
    for (int nMenu = 0; nMenu < 3; ++nMenu)
        EXPECT_FALSE(m_dlg.GetSubMenu(nMenu)->menuAction()->isEnabled()) << nMenu;
    // Grids and Apply Settings to All Profiles are the operation's to lock, not these calls'.
    EXPECT_TRUE(Enabled(CZoktDlg::IDC_APPLY_ALL));

    m_dlg.EnableControls();
    for (int nId : kNineOperationControls)
        EXPECT_TRUE(Enabled(nId)) << nId;
    EXPECT_TRUE(m_dlg.IsCloseCommandEnabled());
    for (int nMenu = 0; nMenu < 3; ++nMenu) {
        QMenu* pMenu = m_dlg.GetSubMenu(nMenu);
        EXPECT_TRUE(pMenu->menuAction()->isEnabled()) << nMenu;
        QList<QAction*> listActions = pMenu->actions();
        // EnableControls also enables single items, so Save Workspace, grayed above, must be back.
        // The item at position 6 is expected gray in any of the three menus long enough to have
        // one.
        for (int i = 0; i < listActions.size(); ++i)
            EXPECT_EQ(listActions[i]->isEnabled(), i != 6) << listActions[i]->text().toStdString();
    }
}
