// Ended edits of the parameter and schedule grids, made with the grids' own editors in the real
// window over a configuration with the controls the rules concern (tests/data/cell-edit.cfg),
// with the real instrument's editing rules.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/LogListBox.h"
#include "app/QtText.h"
#include "instrument/ControlLookup.h"
#include "instrument/ProfileFileText.h"
#include "instrument/TavikInstrument.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "sim/SimHarness.h"

namespace {

// The real instrument, with the rule calls the window makes recorded.
class CRecordingTavik : public CTavikInstrument
{
public:
    using CTavikInstrument::CTavikInstrument;

    // The call is noted before the real rule runs, so the list keeps the order in which the rules
    // were entered, even when one leads to another. %g writes 95.0 as "95", the form the expected
    // texts use.
    std::string AdjustPairedLimit(CProfileType* pType, CProfile* pProfile, float fValue,
                                  std::uint32_t dwId, std::uint32_t dwKey) override
    {
        m_vecCalls.push_back(Format("AdjustPairedLimit %08X %g", dwId, double(fValue)));
        return CTavikInstrument::AdjustPairedLimit(pType, pProfile, fValue, dwId, dwKey);
    }
    // The value is noted as text, so a choice such as "Stat" appears as it was picked. The key is
    // passed on but not recorded.
    void UpdateAlarmControl(CProfileType* pType, CProfile* pProfile, std::uint32_t dwId,
                            std::uint32_t dwKey, const std::string& strValue) override
    {
        m_vecCalls.push_back(Format("UpdateAlarmControl %08X %s", dwId, strValue.c_str()));
        CTavikInstrument::UpdateAlarmControl(pType, pProfile, dwId, dwKey, strValue);
    }

    std::vector<std::string> m_vecCalls;
};

// Puts real instruments with recording into the test window. Instrument() casts without a check,
// which holds because CreateInstrument below makes this one class. The inherited Fake() must not
// be used here, since its cast would name an unrelated class.
class CCellEditDlg : public CTestZoktDlg
{
public:
    CRecordingTavik* Instrument() const { return static_cast<CRecordingTavik*>(m_pInstrument); }
    // The texts of the boxes shown, each the program's plain box: no icon, an OK button.
    std::vector<std::string> BoxTexts() const
    {
        // Besides collecting the texts, this checks the icon, buttons and caption of the boxes. A
        // wrong one fails the test but its text is still returned, so the comparison at the caller
        // also shows which box it was.
        std::vector<std::string> vec;
        for (const SBox& box : m_vecBoxes) {
            EXPECT_EQ(box.eIcon, MB_ICON_NONE) << box.strText;
            EXPECT_EQ(box.eButtons, MB_BUTTONS_OK) << box.strText;
            EXPECT_EQ(box.strCaption, "ZOKT") << box.strText;
            vec.push_back(box.strText);
        }
        return vec;
    }

protected:
    std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename,
                                                  CConnection* pNetConnection) override
    {
        return std::make_unique<CRecordingTavik>(&m_serialConnection, pNetConnection, strCodename,
                                                 this);
    }
};

const char kUsbClash[] = "The same USB Protocol cannot be assigned to both USB ports.";
const char kBadAddress[] = "Invalid parameter value entry! Please enter a valid IP address.";
const char kCautionOverlap[] =
    "Caution ranges overlap, cautions for this parameter will be disabled on Norrim";
const char kNoDuration[] = "Please configure duration before interval.";

// Minutes of the interval go into the high 16 bits, minutes of the duration into the low 16:
// Packed(5, 60) is 5 * 65536 + 60 = 327740. A duration of 65536 or more would spill into the
// interval.
std::uint32_t Packed(unsigned nInterval, unsigned nDuration)
{
    return (nInterval << 16) | nDuration;
}

class CellEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration has to be in the working folder before the dialog is initialised. A
        // failed assertion in SetUp keeps googletest from running the test body, so no test works
        // on a half-built window.
        ASSERT_TRUE(m_fixture.WriteDataConfig("cell-edit.cfg"));
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(ShowActive(&m_dlg));
        ShowFamily(0);
    }

    void TearDown() override
    {
        // The two cell editors are reached through static functions and belong to no test object.
        // They are removed here, while the window and its grids still exist, so that the next test
        // starts without an editor from this one.
        CInPlaceList::DeleteInstance();
        CInPlaceEdit::DeleteInstance();
        QCoreApplication::processEvents();
    }

    // The family's first type, with one profile of defaults named strProfile.
    void ShowFamily(int nFamily, const std::string& strProfile = "Ward")
    {
        // m_pInstrument merely points into m_apInstruments, which keeps the ownership. InitLists
        // follows the switch so that the window's lists belong to the new family before ShowType
        // picks from the type box.
        m_dlg.m_pInstrument = m_dlg.m_apInstruments[nFamily].get();
        ASSERT_NE(m_dlg.m_pInstrument, nullptr);
        m_dlg.InitLists();
        ShowType(0, strProfile);
    }

    void ShowType(int nType, const std::string& strProfile = "Ward")
    {
        CProfileType& type = m_dlg.m_pInstrument->m_aProfileTypes[nType];
        // A type that already has a profile keeps it, and strProfile is then ignored. A test that
        // wants another name must empty the type first, as the caution test does.
        if (type.m_listProfiles.empty()) {
            CProfile* pProfile = AddDefaultProfile(type, strProfile);
            pProfile->m_strFileName =
                type.m_strName == "User Defined" ? "Custom1.prf" : type.m_strName + "1.prf";
        }
        auto* pTypeBox = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
        pTypeBox->setCurrentIndex(nType);
        // Called directly, so the handler runs even when the box already stood at nType and
        // setCurrentIndex changed nothing.
        m_dlg.OnSelchangeProfileType();
        // What the preparation itself caused is dropped, so a test sees just the boxes and rule
        // calls of its own edits.
        m_dlg.m_vecBoxes.clear();
        Instrument().m_vecCalls.clear();
    }

    CRecordingTavik& Instrument() { return *m_dlg.Instrument(); }
    CProfileType& Type() { return *m_dlg.GetCurrentProfileType(); }
    CProfile& Profile() { return *m_dlg.GetCurrentProfile(&Type()); }

    void SelectTab(const std::string& strLabel)
    {
        QTabBar* pTabs = m_dlg.TabBar();
        for (int i = 0; i < pTabs->count(); ++i) {
            if (pTabs->tabText(i).toStdString() == strLabel)
                pTabs->setCurrentIndex(i);
        }
        // An unknown label leaves the tab as it was and is caught here. The assertion returns from
        // this helper alone; the test that called it goes on with the failure recorded.
        ASSERT_EQ(m_dlg.GetCurrentTabLabel(), strLabel);
    }

    // The stored value of a control, by InfoType name.
    std::string& Value(const std::string& strInfoType)
    {
        int n = -1;
        for (std::size_t i = 0; i < Type().m_pControls.size(); ++i) {
            if (Type().m_pControls[i]->m_strInfoType == strInfoType)
                n = static_cast<int>(i);
        }
        // The result is a reference into the profile, through which SetValues writes. An unknown
        // name fails the test and falls back to the first value, so that there is still something
        // to refer to.
        EXPECT_GE(n, 0) << strInfoType;
        return Profile().m_aValues.at(static_cast<std::size_t>(n < 0 ? 0 : n));
    }
    // System variables are kept apart from the controls, in a list with its own indices. Unlike
    // Value this returns a copy, so it serves for checking and cannot change the profile.
    std::string SysValue(const std::string& strInfoType)
    {
        for (std::size_t i = 0; i < Type().m_pSysVars.size(); ++i) {
            if (Type().m_pSysVars[i]->m_strInfoType == strInfoType)
                return Profile().m_aSysValues.at(i);
        }
        ADD_FAILURE() << strInfoType;
        return std::string();
    }

    // Stores values and shows them, as a read would.
    void SetValues(const std::vector<std::pair<std::string, std::string>>& vecValues)
    {
        // Written straight into the profile, past the editing rules, so a test can start from
        // combinations the rules would not leave behind, such as the same protocol on both USB
        // ports.
        for (const auto& [strName, strValue] : vecValues)
            Value(strName) = strValue;
        // The label is read before the refresh and chosen again after it, so the test stays on its
        // tab whatever the refresh shows. With an empty list the function just redraws the window
        // from the stored values.
        std::string strTab = m_dlg.GetCurrentTabLabel();
        m_dlg.RefreshProfiles();
        SelectTab(strTab);
        m_dlg.m_vecBoxes.clear();
        Instrument().m_vecCalls.clear();
    }

    int Row(const std::string& strLabel)
    {
        for (int i = 0; i < m_dlg.ParamGrid()->GetItemCount(); ++i) {
            if (m_dlg.ParamGrid()->GetItemText(i, 0) == strLabel)
                return i;
        }
        // The search covers the rows of the tab shown. A missing label fails the test, yet row 0
        // is returned so that callers need no check of their own.
        ADD_FAILURE() << "no row " << strLabel;
        return 0;
    }
    std::string Cell(const std::string& strLabel)
    {
        return m_dlg.ParamGrid()->GetItemText(Row(strLabel), 1);
    }
    std::vector<std::string> Cells()
    {
        std::vector<std::string> vec;
        for (int i = 0; i < m_dlg.ParamGrid()->GetItemCount(); ++i)
            vec.push_back(m_dlg.ParamGrid()->GetItemText(i, 1));
        return vec;
    }

    // Picks a choice in the drop-down of a cell and commits it with Enter.
    void Choose(CEditListCtrl* pGrid, int nRow, int nCol, const std::string& strChoice)
    {
        ClickCell(pGrid, nRow, nCol);
        CInPlaceList* pList = CInPlaceList::Current();
        ASSERT_TRUE(pList && pList->IsEditing()) << "no drop-down at " << nRow << "," << nCol;
        // SelectString gives a negative number when the list lacks the choice, so a choice the
        // cell does not offer fails here instead of committing the old one with Enter.
        ASSERT_GE(pList->SelectString(strChoice), 0) << strChoice;
        QTest::keyClick(pList, Qt::Key_Return);
        ASSERT_FALSE(pList->IsEditing());
    }
    void Choose(const std::string& strLabel, const std::string& strChoice)
    {
        Choose(m_dlg.ParamGrid(), Row(strLabel), 1, strChoice);
    }

    // Types a text over the cell's text and commits it with Enter.
    void TypeText(const std::string& strLabel, const std::string& strText)
    {
        ClickCell(m_dlg.ParamGrid(), Row(strLabel), 1);
        CInPlaceEdit* pEdit = CInPlaceEdit::Current();
        ASSERT_TRUE(pEdit && pEdit->IsEditing()) << strLabel;
        // The editor opens with its text selected, so one Backspace empties it. Without this an
        // empty strText would commit the old value unchanged.
        QTest::keyClick(pEdit, Qt::Key_Backspace);
        QTest::keyClicks(pEdit, QString::fromStdString(strText));
        // Checked before Enter, because the rules that run on the commit may replace the text.
        ASSERT_EQ(pEdit->text().toStdString(), strText) << "the editor refused a character";
        QTest::keyClick(pEdit, Qt::Key_Return);
    }

    bool LogHas(const std::string& strLine) const
    {
        for (int i = 0; i < m_dlg.LogList()->GetCount(); ++i) {
            if (m_dlg.LogList()->GetText(i) == strLine)
                return true;
        }
        return false;
    }

    // The order of these two members matters. The fixture is built first, giving the window its
    // application object, working folder and settings folder, and is destroyed last, after the
    // window has gone.
    CWindowFixture m_fixture;
    CCellEditDlg m_dlg;
};

// In the first case the row 1:00 / 1:00 gets 2 interval hours, so 120 minutes stand against a
// duration of 60 and are cut to 59, one below it. In the second, 10 minutes against 5 would be cut
// to 4, which is under the shortest interval, so 5 is stored.
TEST_F(CellEditTest, ScheduleEntriesAreNormalisedAndKeepTheirOrder)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::uint32_t> vecBefore;              // the five packed entries
        // These texts are put into the grid by code, without an edit, so no rule sees them until
        // the edit that follows collects the row. That brings in values such as 3 minutes or 25
        // hours.
        std::vector<std::pair<int, std::string>> vecCells; // cells of the edited row set first
        int nRow;
        // Columns 1 and 2 are the hours and minutes of the interval, 3 and 4 those of the
        // duration.
        int nCol;
        const char* pszChoice;
        std::vector<std::uint32_t> vecAfter;
        // One past the last row that holds an entry: 0 for an empty schedule, 2 when rows 0 and 1
        // are set.
        int nLastGridRow;
        // Whether the log tells that a duration is needed first. Among these cases that happens
        // when an interval is chosen on a row without duration, not when one is cleared or a
        // duration is edited.
        bool bStatusLine;
    };
    // A valid filler row, 10 minutes within 20. Where it disappears in a case, a rule about
    // another row has removed it.
    const std::uint32_t kSet = Packed(10, 20);
    const std::uint32_t kDay = Packed(60, 1440); // interval 1:00, duration 24:00
    const std::uint32_t kShort = Packed(5, 60);  // interval 0:05, duration 1:00
    // clang-format off
    const Case kCases[] = {
        {"interval above duration",
         {Packed(60, 60), 0, 0, 0, 0}, {}, 0, 1, "2", {Packed(59, 60), 0, 0, 0, 0}, 1, false},
        // One below the duration is 4 minutes, shorter than an interval may be.
        {"interval above a short duration becomes the shortest",
         {Packed(0, 5), 0, 0, 0, 0}, {}, 0, 2, "10", {Packed(5, 5), 0, 0, 0, 0}, 1, false},
        {"interval without duration clears it and every row below",
         {0, kSet, kSet, kSet, kSet}, {}, 0, 2, "30", {0, 0, 0, 0, 0}, 0, true},
        {"a duration edit clears it silently",
         {Packed(30, 0), 0, 0, 0, 0}, {}, 0, 3, "Off", {0, 0, 0, 0, 0}, 0, false},
        {"an interval cleared on a row without duration is not told",
         {Packed(30, 0), kSet, 0, 0, 0}, {}, 0, 2, "Off", {0, 0, 0, 0, 0}, 0, false},
        {"a duration of 3 minutes is none",
         {Packed(10, 3), 0, 0, 0, 0}, {{4, "3"}}, 0, 3, "Off", {0, 0, 0, 0, 0}, 0, false},
        {"25 hours are a day",
         {Packed(60, 0), 0, 0, 0, 0}, {{3, "25"}}, 0, 4, "Off", {kDay, 0, 0, 0, 0}, 1, false},
        {"24:30 is a day",
         {Packed(60, 60), 0, 0, 0, 0}, {{4, "30"}}, 0, 3, "24", {kDay, 0, 0, 0, 0}, 1, false},
        // Read as 24:30 the interval would lie above the day's duration and be cut to 23:59.
        {"an interval of 24:30 is a day as well", {Packed(60, 1440), 0, 0, 0, 0}, {{2, "30"}},
         0, 1, "24", {Packed(1440, 1440), 0, 0, 0, 0}, 1, false},
        {"a duration without interval gets 5 minutes",
         {0, 0, 0, 0, 0}, {}, 0, 3, "1", {kShort, 0, 0, 0, 0}, 1, false},
        {"an interval of 3 minutes becomes 5",
         {0, 0, 0, 0, 0}, {{2, "3"}}, 0, 3, "1", {kShort, 0, 0, 0, 0}, 1, false},
        {"a set row opens the next",
         {kSet, 0, 0, 0, 0}, {}, 1, 3, "1", {kSet, kShort, 0, 0, 0}, 2, false},
        // After an empty row the edited row and every row after it are emptied.
        {"a row after an empty one",
         {kSet, 0, kSet, kSet, kSet}, {}, 2, 1, "1", {kSet, 0, 0, 0, 0}, 1, false},
        {"the fifth row after an empty one is emptied", {kSet, kSet, kSet, 0, kSet},
         {}, 4, 1, "2", {kSet, kSet, kSet, 0, 0}, 3, false},
    };
    // clang-format on
    SelectTab("NiBP-Temp");
    CEditListCtrl* pGrid = m_dlg.ScheduleGrid();
    ASSERT_TRUE(pGrid->isVisible());
    ASSERT_EQ(pGrid->GetItemCount(), 5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // Cleared per case, or the line logged by an earlier case would be found again in the
        // later ones.
        m_dlg.LogList()->OnClear();
        std::vector<std::pair<std::string, std::string>> vecValues;
        for (int i = 0; i < 5; ++i)
            vecValues.emplace_back("INFOTYPE_NIBP_SCHEDULE_ENTRY_" + std::to_string(i + 1),
                                   std::to_string(c.vecBefore[i]));
        SetValues(vecValues);
        for (const auto& [nCol, strText] : c.vecCells)
            pGrid->SetItemText(c.nRow, nCol, strText);
        Choose(pGrid, c.nRow, c.nCol, c.pszChoice);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Value(vecValues[i].first), std::to_string(c.vecAfter[i])) << "row " << i;
            // The grid shows the stored entries again.
            unsigned nInterval = c.vecAfter[i] >> 16;
            // Just the interval's minutes column is compared: 59 shows "59", while 60 and 1440
            // leave no remainder and show "Off".
            EXPECT_EQ(pGrid->GetItemText(i, 2),
                      nInterval % 60 ? std::to_string(nInterval % 60) : std::string("Off"));
        }
        EXPECT_EQ(pGrid->m_nLastGridRow, c.nLastGridRow);
        EXPECT_EQ(LogHas(kNoDuration), c.bStatusLine);
        EXPECT_TRUE(Instrument().m_vecCalls.empty()) << "schedule edits call no rule";
        EXPECT_EQ(m_dlg.GetCurrentTabLabel(), "NiBP-Temp");
    }
}

TEST_F(CellEditTest, AnEntryAfterAnEmptyOneEmptiesEveryRowToTheLast)
{
    struct Case
    {
        int nEmpty; // the empty row; the row after it is edited
        int nCol;
        const char* pszChoice;
    };
    // An interval above its duration, and a duration that would open the row on its own: after
    // the gap neither is kept, and no row behind the gap keeps its entry.
    const Case kCases[] = {
        {0, 1, "2"}, {1, 3, "1"}, {2, 1, "2"}, {3, 1, "2"}, {3, 3, "1"},
    };
    // In each entry the interval is half the duration, so the rows are valid by themselves and
    // nothing but the gap can empty them. The differing numbers show a row that was moved instead
    // of cleared.
    const std::uint32_t kEntries[5] = {Packed(10, 20), Packed(15, 30), Packed(20, 40),
                                       Packed(25, 50), Packed(30, 60)};
    SelectTab("NiBP-Temp");
    CEditListCtrl* pGrid = m_dlg.ScheduleGrid();
    for (const Case& c : kCases) {
        SCOPED_TRACE("empty row " + std::to_string(c.nEmpty) + ", column " +
                     std::to_string(c.nCol));
        std::vector<std::pair<std::string, std::string>> vecValues;
        for (int i = 0; i < 5; ++i)
            vecValues.emplace_back("INFOTYPE_NIBP_SCHEDULE_ENTRY_" + std::to_string(i + 1),
                                   std::to_string(i == c.nEmpty ? 0 : kEntries[i]));
        SetValues(vecValues);
        ASSERT_EQ(pGrid->m_nLastGridRow, 5) << "the rows behind the gap are open to edits";
        Choose(pGrid, c.nEmpty + 1, c.nCol, c.pszChoice);
        for (int i = 0; i < 5; ++i) {
            // Rows before the gap keep their entries; the gap and what follows become 0. With the
            // gap at row 1 just the 10/20 of row 0 is left, although the edit was made in row 2.
            std::uint32_t nExpected = i < c.nEmpty ? kEntries[i] : 0;
            EXPECT_EQ(Value(vecValues[i].first), std::to_string(nExpected)) << "row " << i;
            // The grid shows the stored entries again: duration minutes, "Off" for none.
            unsigned nMinutes = (nExpected & 0xFFFFu) % 60;
            // The 60 minutes of the last row would read "Off" as well, but that row lies behind
            // the gap in all these cases and is expected to be empty anyway.
            EXPECT_EQ(pGrid->GetItemText(i, 4),
                      nMinutes ? std::to_string(nMinutes) : std::string("Off"))
                << "row " << i;
        }
        EXPECT_EQ(pGrid->m_nLastGridRow, c.nEmpty) << "the empty row ends the schedule";
    }
}

TEST_F(CellEditTest, ChoicesAreThoseOfTheCellsControl)
{
    SelectTab("NiBP-Temp");
    // The list starts with an entry so that an empty list afterwards proves it was cleared. With
    // an empty start, a call that did nothing would pass too.
    std::vector<std::string> listChoices = {"stale"};
    // Asked while the focus is elsewhere, a grid gets no choices.
    m_dlg.TabBar()->setFocus();
    m_dlg.OnGetListChoices(Row("NIBP Systolic Low"), listChoices);
    EXPECT_TRUE(listChoices.empty());
    m_dlg.OnGetGridChoices(0, 1, listChoices);
    EXPECT_TRUE(listChoices.empty());

    const CParamControl& low = *m_dlg.ControlAtRow(&Type(), Row("NIBP Systolic Low"), nullptr);
    ASSERT_EQ(low.m_strLabel, "NIBP Systolic Low");
    ClickCell(m_dlg.ParamGrid(), Row("NIBP Systolic Low"), 1);
    ASSERT_TRUE(CInPlaceList::Current() && CInPlaceList::Current()->IsEditing());
    EXPECT_EQ(CInPlaceList::Current()->m_listItems, low.m_listChoices);
    // Escape ends the edit without a commit, so no rule runs and the next click opens a fresh
    // drop-down.
    QTest::keyClick(CInPlaceList::Current(), Qt::Key_Escape);

    // Schedule cells: hours in the hour columns, minutes in the minute columns.
    const CParamControl& entry = *m_dlg.FindScheduleControl(0, &Type());
    ASSERT_EQ(entry.m_listHours.size(), 25u);
    ASSERT_EQ(entry.m_listMinutes.size(), 56u);
    // Odd columns are hours and even ones minutes, for the interval and the duration alike; the
    // remainder of nCol picks the expected list.
    for (int nCol = 1; nCol <= 4; ++nCol) {
        ClickCell(m_dlg.ScheduleGrid(), 0, nCol);
        ASSERT_TRUE(CInPlaceList::Current() && CInPlaceList::Current()->IsEditing()) << nCol;
        EXPECT_EQ(CInPlaceList::Current()->m_listItems,
                  nCol % 2 ? entry.m_listHours : entry.m_listMinutes)
            << nCol;
        QTest::keyClick(CInPlaceList::Current(), Qt::Key_Escape);
    }
}

TEST_F(CellEditTest, UsbProtocolsOfTheTwoPortsDiffer)
{
    struct Case
    {
        const char* pszPort1;
        const char* pszPort2;
        const char* pszChoice;
        const char* pszStored;
        bool bRefused;
    };
    const Case kCases[] = {
        {"None", "Printer", "Printer", "None", true},
        {"Barcode", "Printer", "Printer", "Barcode", true},
        {"None", "Printer", "Barcode", "Barcode", false},
        {"Printer", "None", "None", "None", false},
        {"Printer", "Printer", "Barcode", "Barcode", false},
        // The port's own protocol chosen again (or its drop-down cancelled) is no clash.
        {"Printer", "None", "Printer", "Printer", false},
    };
    SelectTab("System");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszPort1) + " / " + c.pszPort2 + " -> " + c.pszChoice);
        // Port 1 is the one edited; port 2 supplies the protocol it may clash with. In "None /
        // Printer -> Printer" the choice is refused and "None" stays, while "Printer / Printer ->
        // Barcode" starts from a clash and the edit resolves it.
        SetValues({{"INFOTYPE_INST_USB_PORT1_PROTOCOL", c.pszPort1},
                   {"INFOTYPE_INST_USB_PORT2_PROTOCOL", c.pszPort2}});
        Choose("USB Port 1 Protocol", c.pszChoice);
        EXPECT_EQ(Cell("USB Port 1 Protocol"), c.pszStored);
        EXPECT_EQ(Value("INFOTYPE_INST_USB_PORT1_PROTOCOL"), c.pszStored);
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.bRefused ? std::vector<std::string>{kUsbClash} : std::vector<std::string>{});
        // A refused choice ends the handling: the instrument hears nothing of it.
        EXPECT_EQ(Instrument().m_vecCalls.empty(), c.bRefused);
        // Expected to be true after refused and accepted choices alike, so that a refusal does not
        // change how the next edit is handled.
        EXPECT_TRUE(m_dlg.m_bFollowLinked);
    }
}

TEST_F(CellEditTest, HemxUnitGramsPerLitreFixesThePrecision)
{
    ShowType(1); // Adult: unit and precision on one tab
    SelectTab("System");
    CParamControl* pPrecision =
        Type()
            .m_pControls[FindControlByName(Type().m_pControls, "INFOTYPE_INST_HEMX_PRECISION",
                                           0x10106000)]
            .get();
    // Stored first so that the 1.0 after the unit's edit is a visible change and not the value the
    // profile already had.
    SetValues({{"INFOTYPE_INST_HEMX_PRECISION", "0.5"}});
    Choose("HEMX Unit", "g/L");
    EXPECT_EQ(Cell("HEMX Precision"), "1.0");
    EXPECT_EQ(Value("INFOTYPE_INST_HEMX_PRECISION"), "1.0");
    // The precision's drop-down offers the one choice; the control keeps its own.
    EXPECT_EQ(pPrecision->m_listChoices, (std::vector<std::string>{"0.1", "0.5", "1.0"}));
    ClickCell(m_dlg.ParamGrid(), Row("HEMX Precision"), 1);
    ASSERT_TRUE(CInPlaceList::Current() && CInPlaceList::Current()->IsEditing());
    EXPECT_EQ(CInPlaceList::Current()->m_listItems, std::vector<std::string>{"1.0"});
    QTest::keyClick(CInPlaceList::Current(), Qt::Key_Escape);

    Choose("HEMX Unit", "mmol/L");
    EXPECT_EQ(Cell("HEMX Precision"), "1.0") << "the precision shown stays";
    // Leaving g/L gives the other choices back but does not restore the earlier 0.5. That 0.1 can
    // now be picked shows the full list is offered again.
    Choose("HEMX Precision", "0.1");
    EXPECT_EQ(Value("INFOTYPE_INST_HEMX_PRECISION"), "0.1");
    EXPECT_EQ(Value("INFOTYPE_INST_HEMX_UNIT"), "mmol/L");
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

TEST_F(CellEditTest, HemxPrecisionChoicesFollowTheUnitOfTheProfileShown)
{
    struct Case
    {
        const char* pszName;
        const char* pszWardUnit;  // as read
        const char* pszNightUnit; // as read
        const char* pszChosen;    // chosen in Ward, nullptr for none
        std::vector<std::string> vecWard;
        std::vector<std::string> vecNight;
    };
    const std::vector<std::string> kAll = {"0.1", "0.5", "1.0"};
    const std::vector<std::string> kWhole = {"1.0"};
    const Case kCases[] = {
        {"g/L chosen in one profile", "g/dL", "g/dL", "g/L", kWhole, kAll},
        {"g/L read in one profile", "g/L", "mmol/L", nullptr, kWhole, kAll},
        {"another unit chosen beside g/L read", "g/L", "g/L", "mmol/L", kAll, kWhole},
    };
    ShowType(1); // Adult: unit and precision on one tab
    // The pointer is taken before the second profile is added and compared later. It stays valid
    // because the type's list holds pointers to profiles, not the profiles themselves.
    CProfile* pWard = &Profile();
    CProfile* pNight = AddDefaultProfile(Type(), "Night");
    pNight->m_strFileName = "Adult2.prf";
    // Values lie in the order of the type's controls, so this one index finds the unit in both
    // profiles.
    const std::size_t nUnit = static_cast<std::size_t>(
        FindControlByName(Type().m_pControls, "INFOTYPE_INST_HEMX_UNIT", 0x10106000));
    auto* pProfileBox = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE));
    // Picks a profile in the profile box by its keys, as a user does.
    auto chooseProfile = [&](const char* pszName) {
        int nTarget = pProfileBox->findText(QString::fromLatin1(pszName));
        ASSERT_GE(nTarget, 0) << pszName;
        // Each key moves the box by one entry and goes through its own key handling, as
        // setCurrentIndex would not. With two profiles one press at most is needed.
        while (pProfileBox->currentIndex() != nTarget)
            QTest::keyClick(pProfileBox,
                            pProfileBox->currentIndex() < nTarget ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(&Profile(), nTarget == 0 ? pWard : pNight);
        SelectTab("System");
    };
    // Reads what the precision cell offers by opening it. The items are copied before Escape ends
    // the edit. EXPECT is used because googletest's ASSERT macros need a function that returns
    // void, and this one returns the list.
    auto offered = [&] {
        ClickCell(m_dlg.ParamGrid(), Row("HEMX Precision"), 1);
        CInPlaceList* pList = CInPlaceList::Current();
        EXPECT_TRUE(pList && pList->IsEditing());
        if (!pList)
            return std::vector<std::string>{};
        std::vector<std::string> vecItems = pList->m_listItems;
        QTest::keyClick(pList, Qt::Key_Escape);
        return vecItems;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // Both units are stored past the rules before the window shows them, so the choices must
        // come from the value of the profile shown and not from an edit made earlier.
        pWard->m_aValues[nUnit] = c.pszWardUnit;
        pNight->m_aValues[nUnit] = c.pszNightUnit;
        chooseProfile("Ward");
        SetValues({});
        ASSERT_EQ(pProfileBox->count(), 2);
        if (c.pszChosen)
            Choose("HEMX Unit", c.pszChosen);
        EXPECT_EQ(offered(), c.vecWard) << "Ward";
        chooseProfile("Night");
        EXPECT_EQ(offered(), c.vecNight) << "Night";
        // Going back to Ward shows that the list made for Night was not left behind. In the first
        // case the cell must offer "1.0" alone, then the three choices, then "1.0" alone again.
        chooseProfile("Ward");
        EXPECT_EQ(offered(), c.vecWard) << "Ward again";
    }
}

TEST_F(CellEditTest, RuleTargetOnAnotherTabGetsItsValueAndNoCell)
{
    // User Defined: the unit is on System, the precision on Pevra 7.
    SelectTab("System");
    // The copy taken here gets just the edited row replaced later. If the rule wrote its "1.0"
    // into a row of this tab, the two lists would differ.
    std::vector<std::string> vecBefore = Cells();
    Choose("HEMX Unit", "g/L");
    std::vector<std::string> vecAfter = Cells();
    vecBefore[static_cast<std::size_t>(Row("HEMX Unit"))] = "g/L";
    EXPECT_EQ(vecAfter, vecBefore) << "only the edited row of the tab changes";
    EXPECT_EQ(Value("INFOTYPE_VD_HEMX_PRECISION"), "1.0");
    // Every System control keeps what its row shows.
    for (int nRow = 0; nRow < m_dlg.ParamGrid()->GetItemCount(); ++nRow) {
        // nPos is the control's place in the type's whole list, not its row on the tab.
        // ControlAtRow and RowOfControl must undo each other, or an edit would store its text
        // under another control.
        int nPos = -1;
        ASSERT_NE(m_dlg.ControlAtRow(&Type(), nRow, &nPos), nullptr);
        EXPECT_EQ(Profile().m_aValues[static_cast<std::size_t>(nPos)], vecAfter[nRow]) << nRow;
        EXPECT_EQ(m_dlg.RowOfControl(&Type(), nPos), nRow);
    }
    int nPrecision = FindControlByName(Type().m_pControls, "INFOTYPE_VD_HEMX_PRECISION", 0x301000);
    // A control on another tab has no row and gives -1. Code that shows a rule's result must test
    // for that before it touches the grid; the value is stored all the same.
    EXPECT_EQ(m_dlg.RowOfControl(&Type(), nPrecision), -1);

    SelectTab("Pevra 7");
    EXPECT_EQ(Cell("HEMX Precision"), "1.0");
    EXPECT_EQ(m_dlg.RowOfControl(&Type(), nPrecision), Row("HEMX Precision"));
}

// A number outside the range is moved to the nearer bound without a box and written with two
// decimals for the float: 0.1 becomes "0.20" and 12 becomes "9.70". A text that is no number, such
// as "1.2.3", gives the default and a box. A valid number keeps its typed form, as ".5" does. The
// message rounds 0.2 and 9.7 to 0 and 10.
TEST_F(CellEditTest, ValuesOutsideTheirRangeOrNoNumbersAreReplaced)
{
    struct Case
    {
        const char* pszLabel;
        const char* pszTyped;
        const char* pszShown;
        const char* pszBox;
    };
    // Display Timeout: TypeFLOAT 0.2 to 9.7, default 5.0; Brightness: TypeUINT8 10 to 100,
    // default 80. The bounds of the message are printed without decimals.
    const char* const kTimeoutRange =
        "Invalid parameter value entry! Range must be between 0 and 10.";
    const char* const kBrightnessRange =
        "Invalid parameter value entry! Range must be between 10 and 100.";
    const Case kCases[] = {
        {"Display Timeout", "", "5.0", kTimeoutRange},
        {"Display Timeout", "1.2.3", "5.0", kTimeoutRange},
        {"Display Timeout", ".", "5.0", kTimeoutRange},
        {"Display Timeout", "0.1", "0.20", nullptr},
        {"Display Timeout", "12", "9.70", nullptr},
        {"Display Timeout", "3.5", "3.5", nullptr},
        {"Display Timeout", ".5", ".5", nullptr},
        {"Display Timeout", "0.2", "0.2", nullptr},
        {"Brightness", "5", "10", nullptr},
        {"Brightness", "250", "100", nullptr},
        {"Brightness", "100", "100", nullptr},
        {"Brightness", "", "80", kBrightnessRange},
        {"Brightness", "50..", "80", kBrightnessRange},
    };
    SelectTab("System");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszLabel) + " '" + c.pszTyped + "'");
        // Neither 4.0 nor 60 is a bound or a default, so a replaced value cannot be mistaken for
        // one that was left alone.
        SetValues({{"INFOTYPE_INST_DISPLAY_TIMEOUT", "4.0"}, {"INFOTYPE_INST_BRIGHTNESS", "60"}});
        TypeText(c.pszLabel, c.pszTyped);
        EXPECT_EQ(Cell(c.pszLabel), c.pszShown);
        // One side is made a std::string on purpose: comparing two char pointers would compare
        // addresses, not text.
        EXPECT_EQ(Value(c.pszLabel == std::string("Brightness") ? "INFOTYPE_INST_BRIGHTNESS"
                                                                : "INFOTYPE_INST_DISPLAY_TIMEOUT"),
                  c.pszShown);
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.pszBox ? std::vector<std::string>{c.pszBox} : std::vector<std::string>{});
    }
}

TEST_F(CellEditTest, AddressesAreCheckedAndOtherTextsAreNot)
{
    struct Case
    {
        const char* pszLabel;
        const char* pszTyped;
        bool bValid;
    };
    // Valid are four parts of one to three digits up to 255, leading zeros included. "0255" fails
    // by its length. 4294967297 is 2^32 + 1, which would wrap to 1 in 32-bit arithmetic and so
    // pass a check made after the conversion.
    const Case kCases[] = {
        {"Vigilo Address", "192.168.1.1", true},
        {"Vigilo Address", "010.0.0.255", true},
        {"Vigilo Address", "", false},
        {"Vigilo Address", "192.168.1", false},
        {"Vigilo Address", "1.2.3.4.5", false},
        {"Vigilo Address", "1..2.3", false},
        {"Vigilo Address", "1.2.3.256", false},
        {"Vigilo Address", "1.2.3.0255", false},
        {"ZRS Server Address", "172.16.0.9", true},
        {"ZRS Server Address", ".1.2.3", false},
        {"ZRS Server Address", "4294967297.1.1.1", false},
    };
    SelectTab("System");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszLabel) + " '" + c.pszTyped + "'");
        SetValues({{"INFOTYPE_INST_VIGILO_SERVER", "10.1.1.1"},
                   {"INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS", "10.2.2.2"}});
        TypeText(c.pszLabel, c.pszTyped);
        std::string strDefault =
            c.pszLabel == std::string("Vigilo Address") ? "10.0.0.1" : "0.0.0.0";
        EXPECT_EQ(Cell(c.pszLabel), c.bValid ? std::string(c.pszTyped) : strDefault);
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.bValid ? std::vector<std::string>{} : std::vector<std::string>{kBadAddress});
    }
    // Another text control takes any text, the empty one too.
    m_dlg.m_vecBoxes.clear();
    TypeText("Device Name", "");
    EXPECT_EQ(Value("INFOTYPE_INST_DEVICE_NAME"), "");
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

TEST_F(CellEditTest, LimitsFollowTheirPartnersAndThirdLimit)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> vecBefore;
        const char* pszLabel;
        const char* pszChoice;
        // Every cell of the SpO2 and NIBP limits afterwards: high, low, third.
        std::vector<std::string> vecAfter;
    };
    // In the fifth case 85 is chosen as high limit, with the low limit at 90 and the third at 88.
    // The high limit is first raised to 89, one above the third; the low limit of 90 then no
    // longer lies below it and moves to 88. The other order would give a different low limit.
    const Case kCases[] = {
        {"a high limit onto the low one moves the low one below it",
         {{"INFOTYPE_VD_SPO2_LIMIT_LOW", "90"}},
         "SpO2 High Limit",
         "85",
         {"85", "84", "Off"}},
        {"a high limit above the low one moves nothing",
         {{"INFOTYPE_VD_SPO2_LIMIT_LOW", "85"}},
         "SpO2 High Limit",
         "86",
         {"86", "85", "Off"}},
        {"the high limit stays above the third limit",
         {{"INFOTYPE_VD_SPO2_LIMIT_LOW", "80"}, {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "85"}},
         "SpO2 High Limit",
         "84",
         {"86", "80", "85"}},
        {"a high limit onto the third limit moves above it",
         {{"INFOTYPE_VD_SPO2_LIMIT_LOW", "80"}, {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "85"}},
         "SpO2 High Limit",
         "85",
         {"86", "80", "85"}},
        {"the third limit's step, then the pair's",
         {{"INFOTYPE_VD_SPO2_LIMIT_LOW", "90"}, {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "88"}},
         "SpO2 High Limit",
         "85",
         {"89", "88", "88"}},
        {"Off applies no limit rule",
         {{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "95"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW", "90"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "99"}},
         "SpO2 High Limit",
         "Off",
         {"Off", "90", "99"}},
        {"a low limit onto the high one moves the high one above it",
         {{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "92"}},
         "SpO2 Low Limit",
         "95",
         {"96", "95", "Off"}},
        {"a low limit below the high one moves nothing",
         {{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "86"}},
         "SpO2 Low Limit",
         "85",
         {"86", "85", "Off"}},
    };
    SelectTab("Pevra 7");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // The first call resets all three limits and the second adds what the case needs, so
        // nothing carries over from the case before.
        SetValues({{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "Off"},
                   {"INFOTYPE_VD_SPO2_LIMIT_LOW", "90"},
                   {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "Off"}});
        SetValues(c.vecBefore);
        Choose(c.pszLabel, c.pszChoice);
        std::vector<std::string> vecCells = {Cell("SpO2 High Limit"), Cell("SpO2 Low Limit"),
                                             Cell("SpO2 Desat Limit")};
        EXPECT_EQ(vecCells, c.vecAfter);
        // The grid and the profile are checked separately, since a rule that moves a partner has
        // to change both the cell and the stored value.
        std::vector<std::string> vecStored = {Value("INFOTYPE_VD_SPO2_LIMIT_HIGH"),
                                              Value("INFOTYPE_VD_SPO2_LIMIT_LOW"),
                                              Value("INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT")};
        EXPECT_EQ(vecStored, c.vecAfter);
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << "no caution box on a Talvex 7";
    }

    // A label that is no number reads as 0: "Stat" moves no partner, a number does.
    SelectTab("NiBP-Temp");
    SetValues({{"INFOTYPE_PARAM_NIBP_SYSTOLIC_LIMIT_LOW", "120"}});
    Choose("NIBP Systolic High", "Stat");
    EXPECT_EQ(Cell("NIBP Systolic Low"), "120");
    // AdjustPairedLimit is missing from the list because "Stat" gives no limit to compare with;
    // the alarm rule still hears of the choice.
    EXPECT_EQ(Instrument().m_vecCalls,
              std::vector<std::string>{"UpdateAlarmControl C0700908 Stat"});
    Choose("NIBP Systolic High", "110");
    // On this tab the partner does not end one below the new limit: a high limit of 110 takes the
    // low one from 120 to 100.
    EXPECT_EQ(Cell("NIBP Systolic Low"), "100");
    EXPECT_EQ(Value("INFOTYPE_PARAM_NIBP_SYSTOLIC_LIMIT_LOW"), "100");
}

TEST_F(CellEditTest, LinkedLimitIsRevalidatedExactlyOnce)
{
    SelectTab("Pevra 7");
    SetValues({{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "92"},
               {"INFOTYPE_VD_SPO2_LIMIT_LOW", "90"},
               {"INFOTYPE_VD_SPO2_LIMIT_LOW_DESAT", "97"}});
    // The low limit moves the high one above it; the third limit, revalidated once, moves
    // the low limit up to it; the chain stops there.
    Choose("SpO2 Low Limit", "95");
    // The calls are nested: the third limit is handled to its end before the low limit's own alarm
    // update. That last call still carries 95, the value chosen, though the stored low limit has
    // become 97 in between.
    EXPECT_EQ(Instrument().m_vecCalls,
              (std::vector<std::string>{
                  "AdjustPairedLimit C0B0010C 95", "AdjustPairedLimit C0B00110 97",
                  "UpdateAlarmControl C0B00110 97", "UpdateAlarmControl C0B0010C 95"}));
    // 96 is one above the 95 that was chosen. The later move of the low limit to 97 does not bring
    // the high limit along, since following goes one link and no further.
    EXPECT_EQ(Cell("SpO2 High Limit"), "96");
    EXPECT_EQ(Cell("SpO2 Low Limit"), "97");
    EXPECT_EQ(Value("INFOTYPE_VD_SPO2_LIMIT_LOW"), "97");
    EXPECT_TRUE(m_dlg.m_bFollowLinked);

    // The third limit's edit revalidates the low limit once, with its stored value.
    Instrument().m_vecCalls.clear();
    // The chosen 60 lies below the low limit of 97, so the second check moves nothing; the calls
    // show that it is made all the same, and once.
    Choose("SpO2 Desat Limit", "60");
    EXPECT_EQ(Instrument().m_vecCalls,
              (std::vector<std::string>{
                  "AdjustPairedLimit C0B00110 60", "AdjustPairedLimit C0B0010C 97",
                  "UpdateAlarmControl C0B0010C 97", "UpdateAlarmControl C0B00110 60"}));

    // The high limit has no linked limit: nothing is revalidated after it.
    Instrument().m_vecCalls.clear();
    Choose("SpO2 High Limit", "99");
    EXPECT_EQ(Instrument().m_vecCalls,
              (std::vector<std::string>{"AdjustPairedLimit C0B00108 99",
                                        "UpdateAlarmControl C0B00108 99"}));
    EXPECT_TRUE(m_dlg.m_bFollowLinked);

    // Another control revalidates nothing.
    Instrument().m_vecCalls.clear();
    Choose("SpO2 Caution High", "2");
    EXPECT_EQ(Instrument().m_vecCalls, (std::vector<std::string>{"AdjustPairedLimit C0B00124 2",
                                                                 "UpdateAlarmControl C0B00124 2"}));
    EXPECT_TRUE(m_dlg.m_bFollowLinked);

    // The alarm record follows the limits.
    Choose("SpO2 High Limit", "Off");
    // The record is a sum of flags, 1 for the high limit and 2 for the low one. With the high
    // limit Off the low one is left, hence 2.
    EXPECT_EQ(SysValue("INFOTYPE_VD_SPO2_LIMIT_CONTROL"), "2");
}

TEST_F(CellEditTest, HistogramEditKeepsTheViewAndTheRow)
{
    SelectTab("Histograms");
    CEditListCtrl* pGrid = m_dlg.ParamGrid();
    ASSERT_EQ(pGrid->GetItemCount(), 30);
    QCoreApplication::processEvents(); // the scroll range follows the layout
    ASSERT_GT(pGrid->verticalScrollBar()->maximum(), 0) << "the histogram rows must scroll";
    // Moves the view away from the top first. At row 0 a grid that jumped back to its start after
    // the edit would look no different.
    pGrid->scrollTo(pGrid->model()->index(4, 0), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(pGrid->rowAt(0), 4);
    int nRow = Row("SpO2 Bin 3 High");
    // The click goes to a point in the viewport, so the row must be visible already; scrolling it
    // into view would spoil the check of the view's position.
    ASSERT_TRUE(pGrid->viewport()->rect().contains(CellCenter(pGrid, nRow, 1)));

    Choose("SpO2 Bin 3 High", "85");
    EXPECT_EQ(pGrid->rowAt(0), 4) << "the view keeps its scroll position";
    // Qt keeps the current row and the selection apart, so both are checked; a refreshed grid
    // could restore one and lose the other.
    EXPECT_EQ(pGrid->currentRow(), nRow);
    EXPECT_TRUE(pGrid->selectionModel()->isRowSelected(nRow, QModelIndex()));
    EXPECT_EQ(Cell("SpO2 Bin 3 High"), "85");
    // Neighbouring bins join without a gap: an upper edge of 85 puts the next bin's lower edge at
    // 86, in the cell and in the profile.
    EXPECT_EQ(Cell("SpO2 Bin 4 Low"), "86");
    EXPECT_EQ(Value("INFOTYPE_SPO2_HISTOGRAM_BIN4_LOW"), "86");
    EXPECT_EQ(Cell("PR Bin 1 High"), "59") << "another histogram stays";
    EXPECT_EQ(m_dlg.GetCurrentTabLabel(), "Histograms");
}

TEST_F(CellEditTest, CautionOverlapIsToldOnNorrimOnly)
{
    struct Case
    {
        int nFamily;
        const char* pszProfile;
        const char* pszCautionLow;
        bool bBox;
    };
    // High limit Off stands for 100; with the low limit at 95 the two bands of 3 and 2
    // reach each other, of 3 and 1 do not.
    const Case kCases[] = {
        {1, "Ward", "2", true},
        {1, "Ward", "1", false},
        {1, "VitalSignsCheck", "2", false},
        {0, "Ward", "2", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.nFamily) + " " + c.pszProfile + " " + c.pszCautionLow);
        m_dlg.m_pInstrument = m_dlg.m_apInstruments[c.nFamily].get();
        // ShowType adds a profile to an empty type only. Without this the "Ward" of the first case
        // would stay, and the case for "VitalSignsCheck" would run under the wrong name.
        m_dlg.m_pInstrument->m_aProfileTypes[0].RemoveAllProfiles();
        ShowFamily(c.nFamily, c.pszProfile);
        SelectTab("Pevra 7");
        SetValues({{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "Off"},
                   {"INFOTYPE_VD_SPO2_LIMIT_LOW", "95"},
                   {"INFOTYPE_VD_SPO2_CAUTION_HIGH", "3"}});
        Choose("SpO2 Caution Low", c.pszCautionLow);
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.bBox ? std::vector<std::string>{kCautionOverlap} : std::vector<std::string>{});
        // The box is a notice and no refusal: the chosen caution is stored whether or not it
        // appeared.
        EXPECT_EQ(Value("INFOTYPE_VD_SPO2_CAUTION_LOW"), c.pszCautionLow);
    }
}

// The values of Custom1.prf as the instrument's writer writes the profiles now, by InfoType
// name. The writer asks a simulated instrument for its capacity.
std::map<std::string, std::string> WriteUserProfile(CCellEditDlg& dlg)
{
    std::map<std::string, std::string> mapWritten;
    CRecordingTavik& instrument = *dlg.Instrument();
    // The simulator lives as long as this function, so the connection is closed below before it
    // goes. The written file stays on disk and is read after that.
    CSimHarness harness(ESimLink::Tcp);
    harness.Sim().Config() = SSimConfig::ForFamily("Tavik");
    EXPECT_TRUE(harness.Start());
    dlg.m_tcpConnection.m_strAddress = "127.0.0.1";
    // Asked after Start, when the simulator is up and its port is settled.
    dlg.m_tcpConnection.m_nPort = harness.Port();
    instrument.SetConnectionType("TCP");
    instrument.m_session.m_nAnswerLimitMs = 3000;
    instrument.m_strProfileVersion = "3";
    EXPECT_TRUE(dlg.m_tcpConnection.Connect());
    // One file is expected, as this test has given a profile to the first type alone.
    EXPECT_EQ(instrument.WriteProfileFiles(), 1);
    dlg.m_tcpConnection.Disconnect();

    std::vector<std::string> vecLines;
    EXPECT_TRUE(ReadProfileFileLines(JoinPath(instrument.m_strOutDir, "Custom1.prf"), vecLines));
    for (const std::string& strLine : vecLines) {
        if (IsProfileComment(strLine))
            continue;
        SProfileLine line = SplitProfileLine(strLine, 3);
        // Lines are kept by name without their order, so two written files can be compared setting
        // by setting.
        mapWritten[line.strName] = line.strValue;
    }
    return mapWritten;
}

TEST_F(CellEditTest, WrittenProfileHoldsWhatTheRulesProduced)
{
    // The same writer runs before and after the edits. Comparing its two outputs leaves the effect
    // of the edits and spares the test a full list of settings.
    std::map<std::string, std::string> mapBefore = WriteUserProfile(m_dlg);
    ASSERT_EQ(mapBefore["INFOTYPE_VD_SPO2_LIMIT_LOW"], "90");

    SelectTab("Pevra 7");
    Choose("SpO2 High Limit", "85"); // the low limit 90 moves to 84
    // The 84 set by the rule one step earlier is replaced here and so does not reach the file,
    // which gets 0 for "Off".
    Choose("SpO2 Low Limit", "Off"); // the alarm record keeps the high flag only
    SelectTab("System");
    TypeText("Brightness", "250");
    Choose("HEMX Unit", "g/L"); // the precision on Pevra 7 becomes 1.0
    SelectTab("NiBP-Temp");
    Choose(m_dlg.ScheduleGrid(), 0, 3, "1"); // duration 1:00 gets an interval of 5 minutes
    SelectTab("Histograms");
    Choose("SpO2 Bin 3 High", "85"); // the lower edge of bin 4 follows
    std::map<std::string, std::string> mapAfter = WriteUserProfile(m_dlg);

    // Exactly these settings changed, to these values; the schedule entries the grid collected
    // are numbers now where the defaults were "Off".
    std::map<std::string, std::string> mapChanged;
    for (const auto& [strName, strValue] : mapAfter) {
        // The subscript adds an empty value for a name the first file lacked, so a new setting
        // with a value counts as changed. A setting that was lost would not show up in this loop;
        // the comparison of the sizes below finds it.
        if (mapBefore[strName] != strValue)
            mapChanged[strName] = strValue;
    }
    // The file holds numbers where the cells show labels: the precision "1.0" is written as 10,
    // the unit g/L as 1. The first schedule entry is 5 * 65536 + 60 = 327740.
    const std::map<std::string, std::string> kExpected = {
        {"INFOTYPE_VD_SPO2_LIMIT_HIGH", "85"},
        {"INFOTYPE_VD_SPO2_LIMIT_LOW", "0"},
        {"INFOTYPE_VD_SPO2_LIMIT_CONTROL", "1"},
        {"INFOTYPE_VD_HEMX_PRECISION", "10"},
        {"INFOTYPE_INST_HEMX_UNIT", "1"},
        {"INFOTYPE_INST_BRIGHTNESS", "100"},
        {"INFOTYPE_NIBP_SCHEDULE_ENTRY_1", std::to_string(Packed(5, 60))},
        {"INFOTYPE_NIBP_SCHEDULE_ENTRY_2", "0"},
        {"INFOTYPE_NIBP_SCHEDULE_ENTRY_3", "0"},
        {"INFOTYPE_NIBP_SCHEDULE_ENTRY_4", "0"},
        {"INFOTYPE_NIBP_SCHEDULE_ENTRY_5", "0"},
        {"INFOTYPE_SPO2_HISTOGRAM_BIN3_HIGH", "85"},
        {"INFOTYPE_SPO2_HISTOGRAM_BIN4_LOW", "86"},
    };
    EXPECT_EQ(mapChanged, kExpected);
    EXPECT_EQ(mapAfter.size(), mapBefore.size());
    EXPECT_EQ(mapAfter["INFOTYPE_INST_PROFILE_LABEL"], "Ward");
}

// Opens the value cell of the row with a click, types the keys, pastes the text through the
// clipboard and commits with Enter; the characters the editor refused, each with the beep.
int EditCell(CEditListCtrl* pGrid, int nRow, const QString& strTyped, const QString& strPasted)
{
    ClickCell(pGrid, nRow, 1);
    CInPlaceEdit* pEdit = CInPlaceEdit::Current();
    EXPECT_TRUE(pEdit && pEdit->IsEditing()) << "no editor in row " << nRow;
    // -1 matches no expected count, since those start at 0, and the return keeps the code below
    // from using a null editor.
    if (!pEdit || !pEdit->IsEditing())
        return -1;
    // The spy has to be attached before the first key, or refusals of the typed text would go
    // uncounted.
    QSignalSpy refused(pEdit, &CInPlaceEdit::CharacterRefused);
    TypeKeys(pEdit, strTyped);
    if (!strPasted.isEmpty()) {
        QApplication::clipboard()->setText(strPasted);
        // Pasted by key, so the text takes the editor's own way for pasted input instead of being
        // set from outside.
        QTest::keyClick(pEdit, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClick(pEdit, Qt::Key_Return);
    EXPECT_FALSE(pEdit->IsEditing());
    return static_cast<int>(refused.count());
}

TEST_F(CellEditTest, TextCellsTakeTextAndNumberCellsNumbers)
{
    struct Case
    {
        const char* pszLabel;
        const char* pszInfoType;
        QString strTyped;
        QString strPasted;
        QString strStored;
        int nRefused;
        const char* pszBox;
    };
    const char* const kName = "INFOTYPE_INST_DEVICE_NAME";
    const char* const kBrightness = "INFOTYPE_INST_BRIGHTNESS";
    // The comma would end the value's field in the profile file; a letter 1252 does not hold
    // would reach the instrument as '?'.
    const Case kCases[] = {
        {"Device Name", kName, "Bed 9 Nord", "", "Bed 9 Nord", 0, nullptr},
        {"Device Name", kName, "Bed 9, Nord", "", "Bed 9 Nord", 1, nullptr},
        {"Device Name", kName, "Zi", QStringLiteral("mmer 3, S\u00FCd"),
         QStringLiteral("Zimmer 3 S\u00FCd"), 1, nullptr},
        {"Device Name", kName, QStringLiteral("\u0141\u00F3\u017Cko 4"), "",
         QStringLiteral("\u00F3ko 4"), 2, nullptr},
        {"Device Name", kName, QStringLiteral("\u20AC 5 \u00D8~"), "",
         QStringLiteral("\u20AC 5 \u00D8~"), 0, nullptr},
        // An address cell takes text too; the address check refuses what is no address.
        {"Vigilo Address", "INFOTYPE_INST_VIGILO_SERVER", "10.0.0.x", "", "10.0.0.1", 0,
         kBadAddress},
        {"Brightness", kBrightness, "1 2a", "", "12", 2, nullptr},
        {"Brightness", kBrightness, "", "7x 0", "70", 1, nullptr},
    };
    SelectTab("System");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszLabel) + " '" + c.strTyped.toStdString() + "' '" +
                     c.strPasted.toStdString() + "'");
        SetValues({{kName, "Bed"}, {kBrightness, "80"}});
        EXPECT_EQ(EditCell(m_dlg.ParamGrid(), Row(c.pszLabel), c.strTyped, c.strPasted),
                  c.nRefused);
        // The expected texts are QStrings and are converted first, because the grid and the
        // profile hold the core's single-byte text.
        EXPECT_EQ(Cell(c.pszLabel), FromQString(c.strStored));
        EXPECT_EQ(Value(c.pszInfoType), FromQString(c.strStored));
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.pszBox ? std::vector<std::string>{c.pszBox} : std::vector<std::string>{});
    }
}

// "-9" is moved to the bound and written as "-5.00"; "2-" and "-" are no numbers and bring the
// default 0.0 with a box. Brightness has no negative range, so its editor refuses the minus and 50
// is stored.
TEST_F(CellEditTest, SignedNumbersKeepTheirSign)
{
    struct Case
    {
        const char* pszLabel;
        const char* pszBefore;
        const char* pszTyped; // null: the cell is opened and left as it is
        const char* pszStored;
        int nRefused;
        bool bBox;
    };
    // Temperature Offset: TypeFIXED32_10 -5.0 to 5.0, default 0.0; Brightness: 10 to 100.
    const Case kCases[] = {
        {"Temperature Offset", "-1.5", nullptr, "-1.5", 0, false},
        {"Temperature Offset", "+2.0", nullptr, "+2.0", 0, false},
        {"Temperature Offset", "1.0", "-2.5", "-2.5", 0, false},
        {"Temperature Offset", "1.0", "-9", "-5.00", 0, false},
        {"Temperature Offset", "1.0", "2-", "0.0", 0, true},
        {"Temperature Offset", "1.0", "-", "0.0", 0, true},
        {"Brightness", "+50", nullptr, "+50", 0, false},
        {"Brightness", "60", "-50", "50", 1, false},
    };
    const char* const kRange = "Invalid parameter value entry! Range must be between -5 and 5.";
    SelectTab("System");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszLabel) + " " + c.pszBefore + " '" +
                     (c.pszTyped ? c.pszTyped : "(none)") + "'");
        std::string strInfoType = c.pszLabel == std::string("Brightness")
                                      ? "INFOTYPE_INST_BRIGHTNESS"
                                      : "INFOTYPE_INST_TEMP_OFFSET";
        SetValues({{strInfoType, c.pszBefore}});
        // A null pointer becomes an empty text, for which EditCell sends no keys: the cell is
        // opened and committed as it is. "+2.0" must then keep its plus, as a value in range is
        // not rewritten.
        QString strTyped = c.pszTyped ? QString::fromLatin1(c.pszTyped) : QString();
        // Typing replaces the selected text; without keys the text stays as it was.
        EXPECT_EQ(EditCell(m_dlg.ParamGrid(), Row(c.pszLabel), strTyped, QString()), c.nRefused);
        EXPECT_EQ(Cell(c.pszLabel), c.pszStored);
        EXPECT_EQ(Value(strInfoType), c.pszStored);
        EXPECT_EQ(m_dlg.BoxTexts(),
                  c.bBox ? std::vector<std::string>{kRange} : std::vector<std::string>{});
    }
}

TEST_F(CellEditTest, SpaceInTheWindowsDropDownOpensNothing)
{
    SelectTab("Pevra 7");
    SetValues({{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "95"}});
    ClickCell(m_dlg.ParamGrid(), Row("SpO2 High Limit"), 1);
    CInPlaceList* pList = CInPlaceList::Current();
    ASSERT_TRUE(pList && pList->IsEditing());
    // A QComboBox without a text field opens its list on Space by default. Here the key must have
    // no such effect: the edit goes on and the choice stays at 95.
    QTest::keyClick(pList, Qt::Key_Space);
    EXPECT_FALSE(pList->view()->isVisible()) << "Space opened the list";
    EXPECT_TRUE(pList->IsEditing());
    EXPECT_EQ(pList->currentText(), QStringLiteral("95"));
    // Enter still commits after the ignored key; the unchanged 95 passes the rules without a box.
    QTest::keyClick(pList, Qt::Key_Return);
    EXPECT_FALSE(pList->IsEditing());
    EXPECT_EQ(Cell("SpO2 High Limit"), "95");
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

} // namespace
