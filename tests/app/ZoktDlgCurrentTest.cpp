/*
 * Checks how the dialog keeps its lists, selections and enabled controls in step with the profile
 * data when a profile is removed or another instrument is selected. The fixture writes the
 * configuration and initializes the dialog; NorrimUserDefined then builds a filled, selected
 * profile type by calling the same selection handlers the dialog has. The tests call
 * RemoveProfileLocally or SelectInstrument directly and compare the combo boxes with the profile
 * list, the file map, the keys and the global profile count.
 */
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "instrument/CustomProfileCount.h"
#include "instrument/ProfileFileName.h"

namespace {
// Talvex 7 and Norrim only. The Norrim User Defined type keeps one control in the local files
// and one in the remote ones, as the instrument stores its Prismo settings.
const char kConfig[] =
    "Version 3\n"
    "Tavik,Instrument=Instrument1.prf,PWR,Language,TypeUINT8,ENUM,English,2,English=0,Dansk=1,"
    "INFOTYPE_LANGUAGE,C0100900,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Profile Label,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Norrim,Instrument=Instrument1.prf,PWR,Language,TypeUINT8,ENUM,English,2,English=0,Dansk=1,"
    "INFOTYPE_LANGUAGE,C0100900,SKARN_KEY_SYS,10106000\n"
    "Norrim,User Defined=Custom%d.prf,PWR,Profile Label,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Norrim,User Defined=Custom%d.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_VOLUME,C0100200,SKARN_KEY_SYS,10106000\n"
    "Norrim,User Defined=RemoteTavikCustom%d.prf,PWR,Prismo Volume,TypeUINT8,ENUM,5,3,1=1,5=5,"
    "10=10,INFOTYPE_PRISMO_VOLUME,C0B00200,SKARN_KEY_TAVIK_PRISMO,10106000\n";

// The cast is unchecked, so nId has to be the id of a combo box.
QComboBox* Box(const CZoktDlg& dlg, int nId)
{
    return static_cast<QComboBox*>(dlg.GetDlgItem(nId));
}

// Returns the texts in display order, so one comparison covers content, order and count.
std::vector<std::string> Items(const QComboBox* pBox)
{
    std::vector<std::string> vecItems;
    for (int i = 0; i < pBox->count(); ++i)
        vecItems.push_back(pBox->itemText(i).toStdString());
    return vecItems;
}

class ZoktDlgCurrentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // OnInitDialog needs the configuration in place, so it is written first. A failed ASSERT
        // here keeps the test body from running on a half-initialized dialog.
        m_fixture.WriteConfig(kConfig);
        ASSERT_TRUE(m_dlg.OnInitDialog());
    }

    // Shows Norrim's User Defined type with the named profiles, numbered 1, 2, ... as the
    // instrument names them, every key set, and selects profile nSelect.
    CProfileType& NorrimUserDefined(const std::vector<std::string>& vecNames, int nSelect)
    {
        // The ASSERT macros return without a value, so a function that returns a reference has to
        // make do with EXPECT.
        EXPECT_TRUE(m_dlg.SelectInstrument(1));
        CProfileType& type = m_dlg.m_pInstrument->m_aProfileTypes[1];
        EXPECT_EQ(type.m_strName, "User Defined");
        for (const std::string& strName : vecNames) {
            CProfile* pProfile = AddDefaultProfile(type, strName);
            // The file name has to be assigned before the keys are filled, because the number in
            // it goes into each control's pattern. For Custom2.prf, n is 2 and the three keys
            // become Custom2.prf, Custom2.prf and RemoteTavikCustom2.prf.
            type.AssignProfileFileName(pProfile, 8, &m_dlg);
            int n = ProfileNumber(pProfile->m_strFileName);
            for (std::size_t k = 0; k < type.m_pControls.size(); ++k)
                pProfile->SetKey(false, static_cast<int>(k),
                                 FillFilePattern(type.m_pControls[k]->m_strFilePattern, n));
        }
        // The type is chosen before the profile, since nSelect is a position in that type's list.
        // It counts from 0 while the file numbers count from 1, so nSelect 2 selects Custom3.prf.
        Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)->setCurrentIndex(1);
        m_dlg.OnSelchangeProfileType();
        Box(m_dlg, CZoktDlg::IDC_PROFILE)->setCurrentIndex(nSelect);
        m_dlg.OnSelchangeProfile();
        return type;
    }

    // Declared before the dialog, so it is constructed first and destroyed last.
    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};
} // namespace

TEST_F(ZoktDlgCurrentTest, RemovingAProfileRenumbersTheRestAndShowsTheOneBefore)
{
    struct SCase
    {
        int nRemove;
        std::vector<std::string> vecLeft;
        int nShown;
    };
    // The index shown afterwards is the removed one less one, but not below 0: removing index 2
    // shows index 1, while removing index 0 shows the profile that moved up into its place.
    const SCase aCases[] = {
        {0, {"Bed 2", "Bed 3"}, 0},
        {1, {"Bed 1", "Bed 3"}, 0},
        {2, {"Bed 1", "Bed 2"}, 1},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.nRemove);
        CProfileType& type = NorrimUserDefined({"Bed 1", "Bed 2", "Bed 3"}, c.nRemove);
        m_dlg.RemoveProfileLocally();

        EXPECT_EQ(Items(Box(m_dlg, CZoktDlg::IDC_PROFILE)), c.vecLeft);
        EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), c.nShown);
        EXPECT_EQ(type.m_nCurProfile, c.nShown);
        EXPECT_EQ(m_dlg.GetCurrentProfile(&type), type.m_listProfiles[c.nShown].get());
        // Fatal, because the loop below indexes both remaining profiles.
        ASSERT_EQ(type.m_listProfiles.size(), 2u);
        EXPECT_EQ(type.m_nProfiles, 2);
        EXPECT_EQ(g_nCustomProfileCount, 2);
        EXPECT_TRUE(m_dlg.GetDlgItem(CZoktDlg::IDC_WRITE)->isEnabled());
        // Name, file map and keys agree, local and remote files alike.
        EXPECT_EQ(type.m_mapFileToProfile.size(), 2u);
        // n is the number in the file name, n - 1 the list position. After Bed 1 is removed, Bed 2
        // is at position 0 and must have moved from Custom2.prf to Custom1.prf, in its keys too.
        for (int n = 1; n <= 2; ++n) {
            const CProfile& profile = *type.m_listProfiles[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(profile.m_strName, c.vecLeft[static_cast<std::size_t>(n - 1)]);
            EXPECT_EQ(profile.m_strFileName, "Custom" + std::to_string(n) + ".prf");
            EXPECT_EQ(type.m_mapFileToProfile[profile.m_strFileName], &profile);
            EXPECT_EQ(profile.m_aKeys,
                      (std::vector<std::string>{"Custom" + std::to_string(n) + ".prf",
                                                "Custom" + std::to_string(n) + ".prf",
                                                "RemoteTavikCustom" + std::to_string(n) + ".prf"}));
        }
        // The next profile added gets the name no profile carries.
        CProfile* pNew = type.AddProfile("Bed 4");
        type.AssignProfileFileName(pNew, 8, &m_dlg);
        // Renumbering leaves 1 and 2 in use whichever profile was removed, so 3 is free again.
        EXPECT_EQ(pNew->m_strFileName, "Custom3.prf");
        // The cases share one dialog. Profiles left over here would be added to the next case's
        // three and break its counts and file numbers.
        type.RemoveAllProfiles();
    }
}

TEST_F(ZoktDlgCurrentTest, RemovingKeepsKeysThatNoFileHolds)
{
    CProfileType& type = NorrimUserDefined({"Bed 1", "Bed 2", "Bed 3"}, 0);
    // A profile read from files that lacked the Prismo file.
    type.m_listProfiles[2]->m_aKeys[2].clear();
    m_dlg.RemoveProfileLocally();
    // The third profile is now at position 1. Its two filled keys go from Custom3.prf to
    // Custom2.prf, while the empty one must stay empty instead of becoming RemoteTavikCustom2.prf.
    EXPECT_EQ(type.m_listProfiles[1]->m_aKeys,
              (std::vector<std::string>{"Custom2.prf", "Custom2.prf", ""}));
}

TEST_F(ZoktDlgCurrentTest, RemovingTheLastProfileLeavesNothingToWrite)
{
    CProfileType& type = NorrimUserDefined({"Bed 1"}, 0);
    m_dlg.RemoveProfileLocally();
    EXPECT_TRUE(type.m_listProfiles.empty());
    EXPECT_TRUE(type.m_mapFileToProfile.empty());
    EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->count(), 0);
    EXPECT_EQ(m_dlg.GetCurrentProfile(&type), nullptr);
    EXPECT_EQ(g_nCustomProfileCount, 0);
    // Write stays enabled as long as a profile is left, as the test above checks; it goes off only
    // with the last one.
    EXPECT_FALSE(m_dlg.GetDlgItem(CZoktDlg::IDC_WRITE)->isEnabled());
    EXPECT_FALSE(m_dlg.GetDlgItem(CZoktDlg::IDC_REMOVE_PROFILE)->isEnabled());
}

TEST_F(ZoktDlgCurrentTest, SelectingAFamilyShowsItsInstrumentAndItsRememberedType)
{
    // Makes sure that selecting index 1 below is a real change of instrument.
    ASSERT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(0));
    // Set while the other instrument is still shown, so the type box can only get index 1 from
    // what the instrument remembers.
    m_dlg.Fake(1)->m_nCurProfileType = 1;
    ASSERT_TRUE(m_dlg.SelectInstrument(1));
    EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(1));
    // The whole call list is compared, so a second validation or any other recorded call fails the
    // test.
    EXPECT_EQ(m_dlg.Fake(1)->m_vecCalls, (std::vector<std::string>{"ValidateBaudRate"}));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Norrim");
    EXPECT_EQ(Items(Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)),
              (std::vector<std::string>{"Instrument", "User Defined"}));
    EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)->currentIndex(), 1);
    EXPECT_EQ(m_dlg.GetCurrentProfileType(), &m_dlg.Fake(1)->m_aProfileTypes[1]);
}

TEST_F(ZoktDlgCurrentTest, AFamilyTheConfigurationLacksChangesNothing)
{
    ASSERT_TRUE(m_dlg.SelectInstrument(1));
    // The configuration has lines for two instruments, at indices 0 and 1. Indices above them and
    // a negative one must all be refused, each leaving the earlier selection in place.
    for (int nIndex : {2, 3, -1, 4}) {
        EXPECT_FALSE(m_dlg.SelectInstrument(nIndex)) << nIndex;
        EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(1)) << nIndex;
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Norrim");
        EXPECT_EQ(Items(Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)),
                  (std::vector<std::string>{"Instrument", "User Defined"}));
    }
    // The one call comes from the successful selection at the start; the refused ones must add
    // none.
    EXPECT_EQ(m_dlg.Fake(1)->m_vecCalls.size(), 1u);
}

TEST_F(ZoktDlgCurrentTest, ARemoveEndingWithNothingCurrentGivesTheControlsBack)
{
    // The end of a Remove finds no profile current: the operation's controls are still off.
    ASSERT_EQ(m_dlg.GetCurrentProfile(m_dlg.GetCurrentProfileType()), nullptr);
    // Puts the controls in the state a running operation leaves them in. Without this step the
    // checks below could pass on controls that were never off.
    m_dlg.DisableControls();
    m_dlg.RemoveProfileLocally();
    for (int nId : {CZoktDlg::IDC_READ, CZoktDlg::IDC_PROFILE_TYPE, CZoktDlg::IDC_ADD_PROFILE})
        EXPECT_TRUE(m_dlg.GetDlgItem(nId)->isEnabled()) << nId;
    // A submenu's enabled state is read from its menuAction, the entry that opens it.
    for (int nMenu = 0; nMenu < 3; ++nMenu)
        EXPECT_TRUE(m_dlg.GetSubMenu(nMenu)->menuAction()->isEnabled()) << nMenu;
    EXPECT_TRUE(m_dlg.IsCloseCommandEnabled());
    // Nothing is shown, so nothing can be removed or written.
    for (int nId : {CZoktDlg::IDC_PROFILE, CZoktDlg::IDC_REMOVE_PROFILE, CZoktDlg::IDC_WRITE})
        EXPECT_FALSE(m_dlg.GetDlgItem(nId)->isEnabled()) << nId;
}
