/*
 * Checks how the profile window turns an instrument's controls into tabs, grid rows and combo box
 * entries, and how edited cells travel back into the stored profile values. Tests run either on
 * the small configuration below or, when none is written, on the shipped one, and call
 * OnInitDialog before touching the instrument. Profiles are added straight to a type and show up
 * after RefreshProfiles or a type selection. Text returns to m_aValues when a test calls
 * CollectListValues or when an in-place edit ends. A separate test drives the limit conversions
 * and the Prismo synchronisation on a type built by hand.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "instrument/CustomProfileCount.h"

namespace {
// A small Talvex 7 configuration: a User Defined type with the profile label, two System
// controls, a module-key control, an NiBP-Temp tab with an ENUM, a VALUE and three schedule
// entries, and an Instrument type.
const char kConfig[] =
    "Version 3\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Profile Label,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_VOLUME,C0100200,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Brightness,TypeUINT8,VALUE,50,1,100,"
    "INFOTYPE_BRIGHT,C0100300,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Module Volume,TypeUINT8,VALUE,7,1,100,"
    "INFOTYPE_VD_VOLUME,C0B00200,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,NIBP Mode,TypeUINT8,ENUM,Manual,2,Manual=0,Auto=1,"
    "INFOTYPE_NIBP_MODE,C0700210,SKARN_KEY_NIBP,10204000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Temp High,TypeFLOAT,VALUE,39.0,30,45,"
    "INFOTYPE_TEMP_HIGH,C0800100,SKARN_KEY_TEMP,10205000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,NIBP Schedule 1,TypeUINT32,NIBP,Off,2,Off=0,1-1440:1,"
    "INFOTYPE_NIBP_SCHEDULE_ENTRY_1,C0700A10,SKARN_KEY_NIBP,10204000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,NIBP Schedule 2,TypeUINT32,NIBP,Off,2,Off=0,1-1440:1,"
    "INFOTYPE_NIBP_SCHEDULE_ENTRY_2,C0700A14,SKARN_KEY_NIBP,10204000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,NIBP Schedule 3,TypeUINT32,NIBP,Off,2,Off=0,1-1440:1,"
    "INFOTYPE_NIBP_SCHEDULE_ENTRY_3,C0700A18,SKARN_KEY_NIBP,10204000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Bin 1,TypeUINT8,ENUM,1,2,1=1,2=2,"
    "INFOTYPE_HISTOGRAM_BIN_1,C0900100,SKARN_KEY_SYS,10106000\n"
    "Tavik,Instrument=Instrument1.prf,PWR,Language,TypeUINT8,ENUM,English,2,English=0,Dansk=1,"
    "INFOTYPE_LANGUAGE,C0100900,SKARN_KEY_SYS,10106000\n"
    "Tavik,Instrument=Instrument1.prf,PWR,Clock,TypeUINT8,ENUM,24h,2,12h=0,24h=1,"
    "INFOTYPE_CLOCK,C0100A00,SKARN_KEY_SYS,10106000\n"
    "Norrim,User Defined=Custom%d.prf,PWR,Profile Label,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Norrim,User Defined=Custom%d.prf,PWR,NIBP Mode,TypeUINT8,ENUM,Manual,2,Manual=0,Auto=1,"
    "INFOTYPE_NIBP_MODE,C0700210,SKARN_KEY_NIBP,10204000\n";

// Reads the labels from left to right, so a comparison with a literal list checks the order of the
// tabs as well as their names.
std::vector<std::string> TabLabels(const CZoktDlg& dlg)
{
    std::vector<std::string> vecLabels;
    for (int i = 0; i < dlg.TabBar()->count(); ++i)
        vecLabels.push_back(dlg.TabBar()->tabText(i).toStdString());
    return vecLabels;
}

// Takes one column from top to bottom. An empty grid gives an empty vector, so comparing with a
// list also checks the number of rows.
std::vector<std::string> Column(const CEditListCtrl* pGrid, int nCol)
{
    std::vector<std::string> vecTexts;
    for (int i = 0; i < pGrid->GetItemCount(); ++i)
        vecTexts.push_back(pGrid->GetItemText(i, nCol));
    return vecTexts;
}

// The static_cast does no check at run time: the control behind this id has to be a QComboBox. The
// same holds for ProfileBox.
QComboBox* TypeBox(const CZoktDlg& dlg)
{
    return static_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
}

QComboBox* ProfileBox(const CZoktDlg& dlg)
{
    return static_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE));
}

// Changes the index in code and then calls the selection handler directly, because QComboBox emits
// its activated signal for choices made by the user and not for setCurrentIndex. The handler
// therefore also runs when nIndex is already the current index.
void SelectType(CZoktDlg& dlg, int nIndex)
{
    TypeBox(dlg)->setCurrentIndex(nIndex);
    dlg.OnSelchangeProfileType();
}

// Needs no handler call, unlike SelectType: QTabBar emits currentChanged for a change made in
// code, and the window reacts to that. A label that is not found leaves the tab as it was and
// fails the assertion. That assertion returns from this helper only; the calling test goes on.
void SelectTab(CZoktDlg& dlg, const std::string& strLabel)
{
    for (int i = 0; i < dlg.TabBar()->count(); ++i) {
        if (dlg.TabBar()->tabText(i).toStdString() == strLabel)
            dlg.TabBar()->setCurrentIndex(i);
    }
    ASSERT_EQ(dlg.GetCurrentTabLabel(), strLabel);
}

// Runs the window on kConfig. In its Tavik User Defined type the values follow the order of the
// lines: 0 label, 1 Volume, 2 Brightness, 3 Module Volume, 4 NIBP Mode, 5 Temp High, 6 to 8 the
// schedules, 9 Bin 1. The tests index m_aValues with these numbers, so inserting a line in kConfig
// shifts them.
class ProfileDisplayTest : public ::testing::Test
{
protected:
    // Runs after both members are constructed but before the test body, so the configuration is in
    // place when the test calls OnInitDialog.
    void SetUp() override { m_fixture.WriteConfig(kConfig); }

    // Goes through m_pInstrument, so the result depends on the instrument chosen at the time of
    // the call. The tests use it after OnInitDialog and before switching the instrument.
    CProfileType& UserDefined() { return m_dlg.m_pInstrument->m_aProfileTypes[0]; }

    // Declared before the dialog, so it is constructed first and destroyed last; the dialog lives
    // entirely within the fixture's lifetime.
    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};
} // namespace

// Writes no configuration, so the expected rows come from the loaded types themselves: for each
// tab, the count kept in m_mapTabRows is compared with what the grids hold.
TEST(ProfileDisplayShippedTest, EveryTabOfEveryTypeShowsTheRowsItsControlsCount)
{
    CWindowFixture fixture;
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    int nTwoGridTabs = 0;
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        ASSERT_NE(dlg.Fake(nFamily), nullptr);
        dlg.m_pInstrument = dlg.Fake(nFamily);
        // Assigning m_pInstrument changes no widget by itself. InitLists has to follow, or the
        // boxes and tabs checked below would still belong to the previous instrument.
        dlg.InitLists();
        const CInstrument& instrument = *dlg.m_pInstrument;
        ASSERT_GT(instrument.m_nProfileTypes, 0);
        ASSERT_EQ(TypeBox(dlg)->count(), instrument.m_nProfileTypes);
        EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), instrument.m_strDisplayName);
        for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
            SelectType(dlg, nType);
            CProfileType& type = dlg.m_pInstrument->m_aProfileTypes[nType];
            std::string strWhere = instrument.m_strFamily + "/" + type.m_strName;
            EXPECT_EQ(TypeBox(dlg)->currentText().toStdString(), type.m_strName);
            std::vector<std::string> vecTabs = TabLabels(dlg);
            ASSERT_FALSE(vecTabs.empty()) << strWhere;
            // In these three types the first control is an ordinary parameter with its own row. In
            // the others it is the profile label, which is shown by no grid.
            bool bSpecial = type.m_strName == "Instrument" || type.m_strName == "CCHD" ||
                            type.m_strName == "VitalSignsCheck";
            for (std::size_t nTab = 0; nTab < vecTabs.size(); ++nTab) {
                const std::string& strTab = vecTabs[nTab];
                // Labels must be unique within a type, because they serve as the key of the row
                // counts and as the way to identify the current tab.
                EXPECT_EQ(std::count(vecTabs.begin(), vecTabs.end(), strTab), 1) << strWhere;
                dlg.TabBar()->setCurrentIndex(static_cast<int>(nTab));
                ASSERT_EQ(dlg.GetCurrentTabLabel(), strTab);
                int nExpected = type.m_mapTabRows[strTab];
                // The label control is counted for its tab although it has no row. If that tab's
                // count is 6, the grids must hold 5 rows; the other tabs of the type keep their
                // full count.
                if (!bSpecial && dlg.TabLabelOf(*type.m_pControls[0]) == strTab)
                    --nExpected; // the profile label has no row
                // Adding both grids covers tabs with one grid and with two. It also catches rows
                // left in the schedule grid from the tab shown before, as they would raise the
                // sum.
                int nRows = dlg.ParamGrid()->GetItemCount() + dlg.ScheduleGrid()->GetItemCount();
                EXPECT_EQ(nRows, nExpected) << strWhere << " tab " << strTab;
                // Each parameter row is the control the row mapping names, with its default.
                for (int nRow = 0; nRow < dlg.ParamGrid()->GetItemCount(); ++nRow) {
                    // Both numbers are handed over by address, so each row starts with a fresh
                    // position and a copy of the row number. Passing nRow itself would let the
                    // lookup change the loop counter.
                    int nPos = 0;
                    int nFind = nRow;
                    CParamControl* pControl = dlg.FindControlForRow(&nPos, &nFind, &type);
                    ASSERT_NE(pControl, nullptr) << strWhere << " " << strTab << " " << nRow;
                    EXPECT_EQ(dlg.ParamGrid()->GetItemText(nRow, 0), pControl->m_strLabel);
                    EXPECT_EQ(dlg.ParamGrid()->GetItemText(nRow, 1), pControl->m_strDefault);
                    EXPECT_EQ(dlg.ParamGrid()->IsListRow(nRow), pControl->m_nKind == KIND_ENUM);
                }
                for (int nRow = 0; nRow < dlg.ScheduleGrid()->GetItemCount(); ++nRow) {
                    CParamControl* pControl = dlg.FindScheduleControl(nRow, &type);
                    ASSERT_NE(pControl, nullptr) << strWhere << " schedule " << nRow;
                    EXPECT_EQ(dlg.ScheduleGrid()->GetItemText(nRow, 0), pControl->m_strLabel);
                }
                // Two grids on NiBP-Temp, except on a Norrim and in the Instrument and
                // VitalSignsCheck types; one grid everywhere else.
                bool bTwoGrids = strTab == "NiBP-Temp" && instrument.m_strFamily != "Norrim" &&
                                 type.m_strName != "Instrument" &&
                                 type.m_strName != "VitalSignsCheck";
                // The dialog is not shown in this test, so isVisible would be false for both
                // grids. isVisibleTo tells whether the grid would appear once the dialog does.
                EXPECT_EQ(dlg.ScheduleGrid()->isVisibleTo(&dlg), bTwoGrids)
                    << strWhere << " tab " << strTab;
                if (bTwoGrids) {
                    EXPECT_EQ(dlg.ScheduleGrid()->GetItemCount(), 5) << strWhere;
                    ++nTwoGridTabs;
                }
            }
        }
    }
    // The shipped file shows the schedule grid where the window can show it.
    EXPECT_GT(nTwoGridTabs, 0);
}

// Follows one window through tab, type and instrument changes. The height of the single grid on
// the first tab is the reference for the split layout and for the return to one grid.
TEST_F(ProfileDisplayTest, TabsGridsAndLayoutOfTheTypes)
{
    ASSERT_TRUE(m_dlg.OnInitDialog());
    EXPECT_EQ(TypeBox(m_dlg)->count(), 2);
    EXPECT_FALSE(ProfileBox(m_dlg)->isEnabled()) << "no profile yet";
    // Tabs in the order of their first control; histogram controls on their own tab.
    EXPECT_EQ(TabLabels(m_dlg), (std::vector<std::string>{"System", "NiBP-Temp", "Histograms"}));
    // The System tab shows two rows, although four controls of the type have the system key and no
    // histogram name: the profile label and the module control get none.
    EXPECT_EQ(Column(m_dlg.ParamGrid(), 0), (std::vector<std::string>{"Volume", "Brightness"}));
    EXPECT_EQ(Column(m_dlg.ParamGrid(), 1), (std::vector<std::string>{"5", "50"}));
    EXPECT_TRUE(m_dlg.ParamGrid()->IsListRow(0));
    EXPECT_FALSE(m_dlg.ParamGrid()->IsListRow(1));
    EXPECT_FALSE(m_dlg.ScheduleGrid()->isVisibleTo(&m_dlg));
    int nOneHeight = m_dlg.ParamGrid()->height();

    SelectTab(m_dlg, "NiBP-Temp");
    EXPECT_EQ(Column(m_dlg.ParamGrid(), 0), (std::vector<std::string>{"NIBP Mode", "Temp High"}));
    EXPECT_EQ(Column(m_dlg.ScheduleGrid(), 0),
              (std::vector<std::string>{"NIBP Schedule 1", "NIBP Schedule 2", "NIBP Schedule 3"}));
    EXPECT_EQ(Column(m_dlg.ScheduleGrid(), 3), (std::vector<std::string>{"Off", "Off", "Off"}));
    EXPECT_TRUE(m_dlg.ScheduleGrid()->isVisibleTo(&m_dlg));
    EXPECT_TRUE(m_dlg.ScheduleGrid()->IsGridListRow(2));
    // Integer division decides the pixels. A height of 301 gives a third of 100, so the parameter
    // grid gets 200, the schedule grid 100, and one pixel stays unused.
    int nThird = nOneHeight / 3;
    EXPECT_EQ(m_dlg.ParamGrid()->height(), 2 * nThird);
    EXPECT_EQ(m_dlg.ScheduleGrid()->height(), nThird);
    EXPECT_EQ(m_dlg.ScheduleGrid()->y(), m_dlg.ParamGrid()->y() + 2 * nThird);
    // Column widths from the grid's width.
    int nHalf = (m_dlg.ParamGrid()->width() + 1) / 2;
    // The width is rounded up before halving. A grid 400 wide gives (400 + 1) / 2 = 200, so the
    // columns are 197 and 176 wide.
    EXPECT_EQ(m_dlg.ParamGrid()->GetColumnWidth(0), nHalf - 3);
    EXPECT_EQ(m_dlg.ParamGrid()->GetColumnWidth(1), nHalf - 24);
    // The label column takes a third of the grid, and the entry columns are sized from a third of
    // that. For a width of 400 this gives 133 for column 0, 2 * 44 - 10 = 78 for column 1 and 44
    // for column 4.
    int nThirdWidth = (m_dlg.ScheduleGrid()->width() + 1) / 3;
    EXPECT_EQ(m_dlg.ScheduleGrid()->GetColumnWidth(0), nThirdWidth);
    EXPECT_EQ(m_dlg.ScheduleGrid()->GetColumnWidth(1), 2 * (nThirdWidth / 3) - 10);
    EXPECT_EQ(m_dlg.ScheduleGrid()->GetColumnWidth(4), nThirdWidth / 3);

    SelectTab(m_dlg, "System");
    EXPECT_FALSE(m_dlg.ScheduleGrid()->isVisibleTo(&m_dlg));
    EXPECT_EQ(m_dlg.ParamGrid()->height(), nOneHeight) << "the total height stays";

    // The Instrument type: every control has a row; the tab index survives when it can.
    SelectType(m_dlg, 1);
    EXPECT_EQ(TabLabels(m_dlg), (std::vector<std::string>{"System"}));
    EXPECT_EQ(Column(m_dlg.ParamGrid(), 0), (std::vector<std::string>{"Language", "Clock"}));

    // Norrim never uses the schedule grid, even on NiBP-Temp.
    m_dlg.m_pInstrument = m_dlg.Fake(1);
    m_dlg.InitLists();
    SelectTab(m_dlg, "NiBP-Temp");
    EXPECT_FALSE(m_dlg.ScheduleGrid()->isVisibleTo(&m_dlg));
}

// A schedule value packs two times in minutes: the interval in the upper 16 bits and the duration
// in the lower 16. The grid splits them into interval hours, interval minutes, duration hours and
// duration minutes in columns 1 to 4.
TEST_F(ProfileDisplayTest, ProfileValuesScheduleEntriesAndRenames)
{
    ASSERT_TRUE(m_dlg.OnInitDialog());
    // The returned pointers are used after more profiles are added, so a profile must keep its
    // address while its type's list grows.
    CProfile* pFirst = AddDefaultProfile(UserDefined(), "First");
    CProfile* pSecond = AddDefaultProfile(UserDefined(), "Second");
    pSecond->m_aValues[2] = "77";
    pSecond->m_aValues[6] = std::to_string(90 << 16);        // 1:30 interval, no duration
    pSecond->m_aValues[7] = std::to_string((60 << 16) | 20); // 1:00, 0:20
    pSecond->m_aValues[8] = "0";
    // Set before RefreshProfiles, which has to take the selection from the type. Otherwise the box
    // would not show the second profile.
    UserDefined().m_nCurProfile = 1;
    CProfile* pInstrument = AddDefaultProfile(m_dlg.m_pInstrument->m_aProfileTypes[1], "Empty");
    m_dlg.RefreshProfiles();
    EXPECT_EQ(ProfileBox(m_dlg)->count(), 2);
    EXPECT_EQ(ProfileBox(m_dlg)->currentText(), QStringLiteral("Second"));
    EXPECT_TRUE(ProfileBox(m_dlg)->isEnabled());
    // The first type has two profiles and the second has one, so the value 1 shows which type was
    // counted.
    EXPECT_EQ(g_nCustomProfileCount.load(), 1) << "the second type's profile count";
    EXPECT_EQ(Column(m_dlg.ParamGrid(), 1), (std::vector<std::string>{"5", "77"}));

    SelectTab(m_dlg, "NiBP-Temp");
    CEditListCtrl* pSchedule = m_dlg.ScheduleGrid();
    // The first entry is 90 minutes, shown as 1 and 30. The second is 60 minutes, shown as 1 and
    // Off, because a part that is zero appears as Off and not as 0. A stored 0 shows Off in all
    // four columns.
    EXPECT_EQ(Column(pSchedule, 1), (std::vector<std::string>{"1", "1", "Off"}));
    EXPECT_EQ(Column(pSchedule, 2), (std::vector<std::string>{"30", "Off", "Off"}));
    EXPECT_EQ(Column(pSchedule, 3), (std::vector<std::string>{"Off", "Off", "Off"}));
    EXPECT_EQ(Column(pSchedule, 4), (std::vector<std::string>{"Off", "20", "Off"}));
    // Rows 0 and 1 are in use, so this is the first row still Off. It falls back to 0 below, for a
    // profile with no schedule at all.
    EXPECT_EQ(pSchedule->m_nLastGridRow, 2);

    // Collecting the schedule row 1 h 30 min / 0 h 20 min stores (90 << 16) | 20.
    pSchedule->SetItemText(0, 3, "0");
    pSchedule->SetItemText(0, 4, "20");
    // Columns 1 and 2 still hold 1 and 30 from the display, so the interval is 60 + 30 = 90
    // minutes. 90 * 65536 + 20 gives 5898260.
    m_dlg.CollectListValues();
    EXPECT_EQ(pSecond->m_aValues[6], "5898260");
    EXPECT_EQ(pSecond->m_aValues[0], "Second") << "the label control carries the name";
    // Collection writes into the current profile alone; the other profile of the same type keeps
    // its default.
    EXPECT_EQ(pFirst->m_aValues[6], "Off");

    // Another profile of the type: its own values.
    ProfileBox(m_dlg)->setCurrentIndex(0);
    m_dlg.OnSelchangeProfile();
    EXPECT_EQ(UserDefined().m_nCurProfile, 0);
    EXPECT_EQ(Column(pSchedule, 1), (std::vector<std::string>{"Off", "Off", "Off"}));
    EXPECT_EQ(pSchedule->m_nLastGridRow, 0);

    // An Instrument profile named "Empty" takes the type's name when the type is shown.
    SelectType(m_dlg, 1);
    EXPECT_EQ(pInstrument->m_strName, "Instrument");
    EXPECT_EQ(ProfileBox(m_dlg)->itemText(0), QStringLiteral("Instrument"));
    EXPECT_FALSE(m_dlg.GetDlgItem(CZoktDlg::IDC_POWER_ON)->isEnabled());
    EXPECT_EQ(static_cast<QPushButton*>(m_dlg.GetDlgItem(CZoktDlg::IDC_ADD_PROFILE))->text(),
              QStringLiteral("Edit Profile"));
    SelectType(m_dlg, 0);
    EXPECT_EQ(static_cast<QPushButton*>(m_dlg.GetDlgItem(CZoktDlg::IDC_ADD_PROFILE))->text(),
              QStringLiteral("Add Profile"));
}

// In a User Defined type, row 1 belongs to value 2 because the label occupies value 0. An
// Instrument type has no such offset. If the offset were chosen by the profile's name, the 64
// typed here would land in value 1, the volume.
TEST_F(ProfileDisplayTest, EditsAreCollectedByTheTypeWhateverTheProfileIsCalled)
{
    ASSERT_TRUE(m_dlg.OnInitDialog());
    // A User Defined profile named like a special type must not shift its values.
    CProfile* pProfile = AddDefaultProfile(UserDefined(), "Instrument");
    m_dlg.RefreshProfiles();
    // The clicks and key presses below go to real editors, which need a shown and active window to
    // hold the focus.
    ASSERT_TRUE(ShowActive(&m_dlg));
    CEditListCtrl* pGrid = m_dlg.ParamGrid();
    ClickCell(pGrid, 1, 1);
    CInPlaceEdit* pEdit = CInPlaceEdit::Current();
    ASSERT_TRUE(pEdit && pEdit->IsEditing());
    // Typing must replace the 50 that the editor opens with, since the stored result is expected
    // to be 64 alone. Return then ends the edit, which collects the value without a call from the
    // test.
    QTest::keyClicks(pEdit, "64");
    QTest::keyClick(pEdit, Qt::Key_Return);
    EXPECT_EQ(pProfile->m_aValues[2], "64");
    EXPECT_EQ(pProfile->m_aValues[1], "5");
    EXPECT_EQ(pProfile->m_aValues[0], "Instrument");
    EXPECT_EQ(pProfile->m_aValues[3], "7") << "the module-key value is untouched";

    // The drop-down of an ENUM row offers the control's choices.
    ClickCell(pGrid, 0, 1);
    CInPlaceList* pList = CInPlaceList::Current();
    ASSERT_TRUE(pList && pList->IsEditing());
    ASSERT_EQ(pList->count(), 3);
    EXPECT_EQ(pList->currentText(), QStringLiteral("5"));
    // The list opens on 5, the second of 1, 5 and 10, so one step down reaches 10.
    QTest::keyClick(pList, Qt::Key_Down);
    QTest::keyClick(pList, Qt::Key_Return);
    EXPECT_EQ(pProfile->m_aValues[1], "10");
}

// Both tabs have a row 1: Brightness, value 2, on the old one and Temp High, value 5, on the new
// one. The edit has to be stored before the grid is refilled for the new tab, or 33 would
// overwrite the temperature limit.
TEST_F(ProfileDisplayTest, AnEditOpenAtATabChangeIsStoredForItsOwnTab)
{
    ASSERT_TRUE(m_dlg.OnInitDialog());
    CProfile* pProfile = AddDefaultProfile(UserDefined(), "Mine");
    m_dlg.RefreshProfiles();
    ASSERT_TRUE(ShowActive(&m_dlg));
    CEditListCtrl* pGrid = m_dlg.ParamGrid();
    ClickCell(pGrid, 1, 1);
    ASSERT_TRUE(CInPlaceEdit::Current() && CInPlaceEdit::Current()->IsEditing());
    QTest::keyClicks(CInPlaceEdit::Current(), "33");
    // The tab bar takes no focus; the edit still ends, on its own tab's control.
    SelectTab(m_dlg, "NiBP-Temp");
    EXPECT_EQ(pProfile->m_aValues[2], "33");
    EXPECT_EQ(pProfile->m_aValues[5], "39.0") << "Temp High, row 1 of the new tab, unchanged";
    EXPECT_EQ(Column(pGrid, 1), (std::vector<std::string>{"Manual", "39.0"}));
}

// Emits aboutToShow by hand, which runs the connected handlers without opening a menu on the
// screen.
TEST_F(ProfileDisplayTest, OpeningAMenuEndsAnOpenEditFirst)
{
    ASSERT_TRUE(m_dlg.OnInitDialog());
    CProfile* pProfile = AddDefaultProfile(UserDefined(), "Mine");
    m_dlg.RefreshProfiles();
    ASSERT_TRUE(ShowActive(&m_dlg));
    CEditListCtrl* pGrid = m_dlg.ParamGrid();
    ClickCell(pGrid, 1, 1);
    ASSERT_TRUE(CInPlaceEdit::Current() && CInPlaceEdit::Current()->IsEditing());
    QTest::keyClicks(CInPlaceEdit::Current(), "12");
    // A menu takes no focus, so the edit ends when the menu is about to open.
    emit m_dlg.GetSubMenu(0)->aboutToShow();
    // The editor is still asked for its state after the edit has ended, so ending an edit must not
    // delete the object at once.
    EXPECT_FALSE(CInPlaceEdit::Current()->IsEditing());
    EXPECT_EQ(pProfile->m_aValues[2], "12");
}

// The type is assembled here and belongs to no instrument; the dialog only supplies the conversion
// methods. Values pair with controls by index, so the order of the add calls decides what each
// number below refers to.
TEST(ProfileConversionTest, TwinsAndPrismoPartners)
{
    CWindowFixture fixture;
    fixture.WriteConfig(kConfig);
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CProfileType type;
    // Appends to one of the two lists and raises the matching counter, because the type keeps its
    // counts apart from the vectors and both must agree.
    auto add = [&type](const char* pszInfoType, const char* pszLabel, const char* pszFeature,
                       const char* pszId, bool bSysVar) {
        auto pControl = std::make_unique<CParamControl>();
        pControl->m_strInfoType = pszInfoType;
        pControl->m_strLabel = pszLabel;
        pControl->m_strFeatureKey = pszFeature;
        pControl->m_strInfoTypeId = pszId;
        auto& list = bSysVar ? type.m_pSysVars : type.m_pControls;
        list.push_back(std::move(pControl));
        (bSysVar ? type.m_nSysVars : type.m_nControls)++;
    };
    // These two share label and feature key and differ in information type and id; they form the
    // shown control and its module twin.
    add("INFOTYPE_GAS_LIMIT", "Gas", "SKARN_KEY_VEYRA_GASVO", "1", false);
    add("INFOTYPE_VD_GAS_LIMIT", "Gas", "SKARN_KEY_VEYRA_GASVO", "2", false);
    // These two have the same id under different feature keys, which makes them Prismo partners.
    // The second is the last control of the list, the edge case checked at the end.
    add("INFOTYPE_SPO2_HIGH", "SpO2", "SKARN_KEY_TAVIK_PRISMO", "C0B1", false);
    add("INFOTYPE_SPO2_HIGH_OFF", "SpO2", "SKARN_OFF_KEY_DRAVON_PRISMO", "C0B1", false);
    // The labels a and b differ although the first two are twins, so a match among the system
    // variables cannot rest on the label. The third has no VD counterpart and must keep its value.
    add("INFOTYPE_CO2_INSP_MMHG_LIMIT_CONTROL", "a", "SKARN_KEY_VEYRA_EEG", "5", true);
    add("INFOTYPE_VD_CO2_INSP_MMHG_LIMIT_CONTROL", "b", "SKARN_KEY_VEYRA_EEG", "6", true);
    add("INFOTYPE_N2O_INSP_MMHG_LIMIT_CONTROL", "c", "SKARN_KEY_VEYRA_EEG", "7", true);
    CProfile* pProfile = type.AddProfile("P");
    // Replaces whatever AddProfile filled in. The sizes must stay at four controls and three
    // system variables to match the lists above.
    pProfile->m_aValues = {"shown", "module", "95", "old"};
    pProfile->m_aSysValues = {"s1", "m1", "n1"};

    dlg.ConvertLimitsAfterRead(&type, pProfile);
    EXPECT_EQ(pProfile->m_aValues[0], "module") << "the gas control takes its module twin";
    EXPECT_EQ(pProfile->m_aSysValues[0], "m1");
    EXPECT_EQ(pProfile->m_aSysValues[2], "n1") << "N2O has no module twin";

    pProfile->m_aValues[0] = "edited";
    pProfile->m_aSysValues[0] = "e1";
    // The opposite direction to the read: the shown value overwrites the module twin. Editing the
    // shown values first makes the two directions distinguishable.
    dlg.ConvertLimitsBeforeWrite(&type, pProfile);
    EXPECT_EQ(pProfile->m_aValues[1], "edited") << "the module form takes the shown value back";
    EXPECT_EQ(pProfile->m_aSysValues[1], "e1");

    // The partner of a Prismo control is synchronised even as the list's last element.
    dlg.SyncPrismoFeatureKeys(&type, pProfile);
    // The partner takes 95 from control 2 in place of its own "old".
    EXPECT_EQ(pProfile->m_aValues[3], "95");
}

// Writes a different text into each parameter row, collects, and compares the whole value vector.
// A value stored one place off, or a change to a control of another tab, therefore fails the test.
TEST(ProfileDisplayShippedTest, CollectingPutsEveryShownRowBackIntoItsOwnControl)
{
    CWindowFixture fixture;
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        dlg.m_pInstrument = dlg.Fake(nFamily);
        dlg.InitLists();
        for (int nType = 0; nType < dlg.m_pInstrument->m_nProfileTypes; ++nType) {
            CProfileType& type = dlg.m_pInstrument->m_aProfileTypes[nType];
            CProfile* pProfile = AddDefaultProfile(type, "Collected");
            SelectType(dlg, nType);
            ASSERT_EQ(dlg.GetCurrentProfile(&type), pProfile);
            std::string strWhere = dlg.m_pInstrument->m_strFamily + "/" + type.m_strName;
            for (int nTab = 0; nTab < dlg.TabBar()->count(); ++nTab) {
                dlg.TabBar()->setCurrentIndex(nTab);
                // Copied afresh for each tab, so the marks collected from earlier tabs are part of
                // the expectation and must survive this tab's collection.
                std::vector<std::string> vecBefore = pProfile->m_aValues;
                std::vector<std::string> vecExpected = vecBefore;
                if (type.m_strName != "Instrument" && type.m_strName != "CCHD" &&
                    type.m_strName != "VitalSignsCheck")
                    vecExpected[0] = "Collected";
                for (int nRow = 0; nRow < dlg.ParamGrid()->GetItemCount(); ++nRow) {
                    // The mark names tab and row, for example m2.0 for the first row of the third
                    // tab, so a failure shows where a misplaced value came from.
                    std::string strMark = "m" + std::to_string(nTab) + "." + std::to_string(nRow);
                    dlg.ParamGrid()->SetItemText(nRow, 1, strMark);
                    int nPos = 0;
                    int nFind = nRow;
                    ASSERT_NE(dlg.FindControlForRow(&nPos, &nFind, &type), nullptr);
                    // Element 0 holds "Collected" just for the types with a label control. In
                    // those, rows write from index 1 upwards, and in the special types a mark
                    // starts with m and a digit, so the test stays right while the vector is being
                    // filled.
                    bool bSpecial = vecExpected[0] != "Collected";
                    // The position found for a parameter row leaves out the label control, so
                    // position 0 means value 1 in ordinary types and value 0 in the special ones.
                    vecExpected[static_cast<std::size_t>(nPos) + (bSpecial ? 0 : 1)] = strMark;
                }
                for (int nRow = 0; nRow < dlg.ScheduleGrid()->GetItemCount(); ++nRow) {
                    int nPos = 0;
                    // For schedule rows the position is already the index into the values; no
                    // offset is added for the label.
                    ASSERT_NE(dlg.FindScheduleControl(nRow, &type, &nPos), nullptr);
                    for (int nCol = 1; nCol <= 4; ++nCol)
                        dlg.ScheduleGrid()->SetItemText(nRow, nCol, std::to_string(nRow + 1));
                    // All four columns hold nRow + 1, so interval and duration are both nRow + 1
                    // hours and as many minutes. Row 1 gives 2 * 61 = 122 minutes, stored as (122
                    // << 16) | 122 = 7995514.
                    int nMinutes = (nRow + 1) * 61;
                    vecExpected[static_cast<std::size_t>(nPos)] =
                        std::to_string((nMinutes << 16) | nMinutes);
                }
                dlg.CollectListValues();
                EXPECT_EQ(pProfile->m_aValues, vecExpected)
                    << strWhere << " tab " << dlg.GetCurrentTabLabel();
            }
        }
    }
}

namespace {
// Turns the mouse wheel one notch over a widget, towards the next entry.
void TurnWheelDown(QWidget* pWidget)
{
    QPointF ptLocal = QRectF(pWidget->rect()).center();
    // An angle delta of 120 is one notch of an ordinary wheel in Qt, and the negative sign turns
    // it towards the user, which moves a combo box to the next entry.
    QWheelEvent wheel(ptLocal, pWidget->mapToGlobal(ptLocal), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered synchronously, so the box has changed and its handlers have run when this returns;
    // the event may therefore live on the stack.
    QApplication::sendEvent(pWidget, &wheel);
}
} // namespace

// Leaves an editor open and changes the profile or type box underneath it. The edit must end while
// its own profile is still the current one; ending later, it would be written into the newly
// chosen profile.
TEST_F(ProfileDisplayTest, AnEditOpenWhileABoxChangesLandsInTheProfileItWasBegunIn)
{
    enum EBox
    {
        PROFILE_BOX,
        TYPE_BOX
    };
    struct SCase
    {
        const char* pszName;
        EBox eBox;
        bool bWheel; // else the Down key
        int nRow;    // System tab: row 0 Volume (drop-down), row 1 Brightness (typed)
        const char* pszEdit;
    };
    const SCase aCases[] = {
        {"wheel on the profile box, typed", PROFILE_BOX, true, 1, "77"},
        {"wheel on the profile box, drop-down", PROFILE_BOX, true, 0, "10"},
        {"key on the profile box, typed", PROFILE_BOX, false, 1, "77"},
        {"key on the profile box, drop-down", PROFILE_BOX, false, 0, "10"},
        {"wheel on the type box, typed", TYPE_BOX, true, 1, "77"},
        {"wheel on the type box, drop-down", TYPE_BOX, true, 0, "10"},
        {"key on the type box, typed", TYPE_BOX, false, 1, "77"},
        {"key on the type box, drop-down", TYPE_BOX, false, 0, "10"},
    };
    ASSERT_TRUE(m_dlg.OnInitDialog());
    ASSERT_TRUE(ShowActive(&m_dlg));
    CProfileType& user = UserDefined();
    CProfileType& instrument = m_dlg.m_pInstrument->m_aProfileTypes[1];
    ASSERT_EQ(instrument.m_strName, "Instrument");
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Each case starts from fresh profiles, since the case before left edited values and a
        // different choice in a box. Pointers from that case must not be used after this.
        user.RemoveAllProfiles();
        instrument.RemoveAllProfiles();
        CProfile* pAlpha = AddDefaultProfile(user, "Alpha");
        CProfile* pBeta = AddDefaultProfile(user, "Beta");
        CProfile* pInstrument = AddDefaultProfile(instrument, "Instrument");
        // Both this and the type selection below put the boxes back to index 0, so a single step
        // down has an entry to move to.
        user.m_nCurProfile = 0;
        SelectType(m_dlg, 0);
        // A copy taken before the edit. Alpha and Beta start with equal defaults, so it serves as
        // the expectation for both.
        const std::vector<std::string> vecDefaults = pAlpha->m_aValues;

        CEditListCtrl* pGrid = m_dlg.ParamGrid();
        ClickCell(pGrid, c.nRow, 1);
        if (c.nRow == 1) {
            CInPlaceEdit* pEdit = CInPlaceEdit::Current();
            ASSERT_TRUE(pEdit && pEdit->IsEditing());
            // Selects the whole text first, so the typed 77 replaces the 50 whatever the editor
            // had selected.
            QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(pEdit, c.pszEdit);
        } else {
            CInPlaceList* pList = CInPlaceList::Current();
            ASSERT_TRUE(pList && pList->IsEditing());
            // Chooses the entry without pressing Return, so the new text exists only in the open
            // list until the box change ends the edit.
            ASSERT_GE(pList->SelectString(c.pszEdit), 0);
        }
        // The box takes the wheel, or the key, while the editor keeps the focus.
        QComboBox* pBox = c.eBox == PROFILE_BOX ? ProfileBox(m_dlg) : TypeBox(m_dlg);
        if (c.bWheel)
            TurnWheelDown(pBox);
        else
            QTest::keyClick(pBox, Qt::Key_Down);
        // Without this step the edit would have had no reason to end, and the checks below would
        // say nothing about the change of box.
        ASSERT_EQ(pBox->currentIndex(), 1) << "the box did not change";

        // The collection also puts the profile's name into its label value.
        std::vector<std::string> vecEdited = vecDefaults;
        vecEdited[0] = "Alpha";
        // Row 0 is value 1 and row 1 is value 2, since the label occupies value 0.
        vecEdited[static_cast<std::size_t>(c.nRow + 1)] = c.pszEdit;
        EXPECT_EQ(pAlpha->m_aValues, vecEdited);
        // Beta must match in full, its label value included, which shows that no collection ran on
        // it during the change.
        EXPECT_EQ(pBeta->m_aValues, vecDefaults);
        EXPECT_EQ(pInstrument->m_aValues, (std::vector<std::string>{"English", "24h"}));
        // The new choice is what the window shows now.
        if (c.eBox == PROFILE_BOX) {
            EXPECT_EQ(user.m_nCurProfile, 1);
            EXPECT_EQ(m_dlg.GetCurrentProfile(&user), pBeta);
            EXPECT_EQ(Column(pGrid, 1), (std::vector<std::string>{"5", "50"}));
        } else {
            EXPECT_EQ(m_dlg.GetCurrentProfileType(), &instrument);
            EXPECT_EQ(m_dlg.GetCurrentProfile(&instrument), pInstrument);
            EXPECT_EQ(Column(pGrid, 1), (std::vector<std::string>{"English", "24h"}));
        }
    }

    // A schedule entry's end redisplays the type; the profile the wheel chose stays chosen.
    user.RemoveAllProfiles();
    CProfile* pAlpha = AddDefaultProfile(user, "Alpha");
    CProfile* pBeta = AddDefaultProfile(user, "Beta");
    user.m_nCurProfile = 0;
    SelectType(m_dlg, 0);
    SelectTab(m_dlg, "NiBP-Temp");
    // Column 3 holds the hours of the duration, and the interval columns are left at Off.
    ClickCell(m_dlg.ScheduleGrid(), 0, 3);
    CInPlaceList* pList = CInPlaceList::Current();
    ASSERT_TRUE(pList && pList->IsEditing());
    ASSERT_GE(pList->SelectString("1"), 0);
    TurnWheelDown(ProfileBox(m_dlg));
    // Duration 1:00 without an interval gets the shortest interval, 5 minutes.
    EXPECT_EQ(pAlpha->m_aValues[6], std::to_string((5 << 16) | 60));
    EXPECT_EQ(pBeta->m_aValues[6], "Off");
    // Box, stored index and current profile must agree. A redisplay that put back the old
    // selection would leave Alpha current after the wheel had chosen Beta.
    EXPECT_EQ(ProfileBox(m_dlg)->currentIndex(), 1);
    EXPECT_EQ(user.m_nCurProfile, 1);
    EXPECT_EQ(m_dlg.GetCurrentProfile(&user), pBeta);
}
