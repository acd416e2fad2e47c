/*
 * Drives an editable grid with real mouse clicks and key strokes and checks which in-place editor
 * a cell opens, what text it accepts and what the grid's owner is told. The fixture plays the
 * owner: it supplies the choices through two callbacks and records each ListItemChanged signal. A
 * typical test clicks a cell, fetches the open editor, sends it keys and then compares both the
 * recorded edit and the cell's text. The editors are reached through the static Current functions
 * of their classes, so tests end or delete them before opening the next.
 */
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/QtText.h"

namespace {
// One ListItemChanged signal as the fixture received it. bEditorClosed is sampled while the signal
// is being delivered, so true means that the editor had closed before the owner heard of the edit.
struct SEdit
{
    int nId;
    int nRow;
    int nCol;
    std::string strText;
    bool bEditorClosed;
};

// A grid of three columns in a window, set up as the main window sets up its grids, with
// the choices and ended edits recorded.
class EditListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        EnsureApplication();
        m_pHost = std::make_unique<QWidget>();
        m_pHost->resize(400, 300);
        auto* pLayout = new QVBoxLayout(m_pHost.get());
        m_pGrid = new CEditListCtrl(1009);
        // The layout makes the grid a child of the host, which therefore owns and deletes it;
        // m_pGrid must not be used once m_pHost is reset.
        pLayout->addWidget(m_pGrid);
        // The widths add up to 330 pixels. Tests that click or probe by x coordinate depend on
        // these numbers.
        m_pGrid->InsertColumn(0, "Parameter Name", 150);
        m_pGrid->InsertColumn(1, "Value", 120);
        m_pGrid->InsertColumn(2, "More", 60);
        m_pGrid->SetReadOnlyColumn(0, true);
        m_pGrid->SetValidChars("0123456789.");
        m_pGrid->SetListVScroll(true);
        // Each row stands for one kind of cell: 0 and 2 take their choices from a list, 1 is a
        // plain text edit, and 3 and 4 are schedule rows with choices by cell.
        const char* aRows[][2] = {
            {"Alarm", "On"}, {"Limit", "12"}, {"Mode", ""}, {"Sched 1", "1"}, {"Sched 2", "2"}};
        for (int i = 0; i < 5; ++i) {
            m_pGrid->InsertItem(i, aRows[i][0]);
            m_pGrid->SetItemText(i, 1, aRows[i][1]);
        }
        m_pGrid->SetListRow(0, true);
        m_pGrid->SetListRow(2, true);
        m_pGrid->SetGridListRow(3, true);
        m_pGrid->SetGridListRow(4, true);
        // Row 3 is the last schedule row that may be edited, so row 4 exists to show that a row
        // marked as a schedule row can still be closed to editing.
        m_pGrid->m_nLastGridRow = 3;
        // The choices are read from m_listChoices at the time of the call, so a test sets them
        // before it clicks the cell. The recorded rows show how often the grid asked and for which
        // row.
        m_pGrid->m_fnGetChoices = [this](int nRow, std::vector<std::string>& list) {
            m_vecChoiceRows.push_back(nRow);
            list = m_listChoices;
        };
        m_pGrid->m_fnGetGridChoices = [this](int nRow, int nCol, std::vector<std::string>& list) {
            m_vecGridChoiceCells.emplace_back(nRow, nCol);
            list = {"0", "1", "2"};
        };
        // This connection is made before any that a test adds, and Qt calls the slots of a signal
        // in the order of connection. An edit is therefore recorded before a test's own handler
        // changes the grid.
        QObject::connect(m_pGrid, &CEditListCtrl::ListItemChanged, m_pGrid,
                         [this](int nId, int nRow, int nCol, const std::string& strText) {
                             bool bClosed = !AnyEditorOpen();
                             m_vecEdits.push_back({nId, nRow, nCol, strText, bClosed});
                         });
        ASSERT_TRUE(ShowActive(m_pHost.get()));
    }

    void TearDown() override
    {
        // The host goes here and not in the fixture's destructor: members are destroyed in reverse
        // order, so the vectors would be gone before the grid, and a signal sent late would write
        // into them.
        m_pHost.reset();
        QCoreApplication::processEvents();
    }

    // Both checks are needed: there may be no instance at all, or one that is not editing at the
    // moment.
    static bool AnyEditorOpen()
    {
        CInPlaceEdit* pEdit = CInPlaceEdit::Current();
        CInPlaceList* pList = CInPlaceList::Current();
        return (pEdit && pEdit->IsEditing()) || (pList && pList->IsEditing());
    }

    // The leading colons call the free function; without them the name would find this member
    // itself.
    QPoint CellCenter(int nRow, int nCol) const { return ::CellCenter(m_pGrid, nRow, nCol); }

    void Click(int nRow, int nCol, Qt::KeyboardModifiers eMods = Qt::NoModifier)
    {
        ClickCell(m_pGrid, nRow, nCol, eMods);
        QCoreApplication::processEvents();
    }

    // Null unless an edit is in progress. The pointer is fetched anew after each step that can end
    // the edit, since the instance may have been deleted or have gone idle.
    CInPlaceEdit* OpenEdit() const
    {
        CInPlaceEdit* pEdit = CInPlaceEdit::Current();
        return pEdit && pEdit->IsEditing() ? pEdit : nullptr;
    }

    CInPlaceList* OpenList() const
    {
        CInPlaceList* pList = CInPlaceList::Current();
        return pList && pList->IsEditing() ? pList : nullptr;
    }

    std::unique_ptr<QWidget> m_pHost;
    CEditListCtrl* m_pGrid = nullptr;
    std::vector<std::string> m_listChoices{"On", "Off", "Only"};
    std::vector<int> m_vecChoiceRows;
    std::vector<std::pair<int, int>> m_vecGridChoiceCells;
    std::vector<SEdit> m_vecEdits;
};
} // namespace

TEST_F(EditListCtrlTest, ClicksOutsideCellsReadOnlyColumnAndModifiersOpenNothing)
{
    // A known current row is set first, so that a click which wrongly moved the selection would
    // show.
    m_pGrid->setCurrentCell(1, 0);
    // Below the last row and right of the last column: no editor and no change of selection.
    QRect lastRow = m_pGrid->visualRect(m_pGrid->model()->index(4, 0));
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(10, lastRow.bottom() + 20));
    // The columns end at x 330, so 360 lies in the empty part of the viewport, at the height of an
    // existing row.
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(360, CellCenter(3, 0).y()));
    EXPECT_EQ(m_pGrid->currentRow(), 1);
    EXPECT_FALSE(AnyEditorOpen());

    Click(2, 0);
    EXPECT_FALSE(AnyEditorOpen()) << "column 0 is read-only";
    // Read-only stops the editor, not the selection: the click still makes row 2 current.
    EXPECT_EQ(m_pGrid->currentRow(), 2);

    Click(4, 1, Qt::ShiftModifier);
    EXPECT_FALSE(AnyEditorOpen());
    Click(1, 1, Qt::ControlModifier);
    EXPECT_FALSE(AnyEditorOpen());
    // No edit was reported either, which rules out an editor that opened and closed again between
    // the checks.
    EXPECT_TRUE(m_vecEdits.empty());
}

TEST_F(EditListCtrlTest, BoundaryPixelBelongsToTheLowerColumn)
{
    int nRow = -1;
    int nCol = -1;
    int nY = CellCenter(1, 0).y();
    // The first column is 150 pixels wide, so counting from 0 its pixels would be 0 to 149; the
    // grid's hit test gives it pixel 150 too, and column 1 starts at 151. The right edge follows
    // the same rule: 150 + 120 + 60 = 330 still hits a cell and 331 does not.
    ASSERT_TRUE(m_pGrid->HitTestCell(QPoint(150, nY), nRow, nCol));
    EXPECT_EQ(nCol, 0);
    ASSERT_TRUE(m_pGrid->HitTestCell(QPoint(151, nY), nRow, nCol));
    EXPECT_EQ(nCol, 1);
    EXPECT_EQ(nRow, 1);
    EXPECT_TRUE(m_pGrid->HitTestCell(QPoint(330, nY), nRow, nCol));
    EXPECT_FALSE(m_pGrid->HitTestCell(QPoint(331, nY), nRow, nCol));
}

TEST_F(EditListCtrlTest, EditCommitsWithEnterAndRestoresWithEsc)
{
    Click(1, 1);
    CInPlaceEdit* pEdit = OpenEdit();
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->text(), QStringLiteral("12"));
    // The whole text is selected when the edit opens, so the first key replaces it: typing 3.5
    // gives "3.5" and not "123.5".
    EXPECT_EQ(pEdit->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(pEdit, "3.5");
    QTest::keyClick(pEdit, Qt::Key_Return);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].nId, 1009);
    EXPECT_EQ(m_vecEdits[0].nRow, 1);
    EXPECT_EQ(m_vecEdits[0].nCol, 1);
    EXPECT_EQ(m_vecEdits[0].strText, "3.5");
    EXPECT_TRUE(m_vecEdits[0].bEditorClosed);
    EXPECT_EQ(m_pGrid->GetItemText(1, 1), "3.5");
    EXPECT_EQ(OpenEdit(), nullptr);

    Click(1, 1);
    pEdit = OpenEdit();
    ASSERT_NE(pEdit, nullptr);
    QTest::keyClicks(pEdit, "99");
    QTest::keyClick(pEdit, Qt::Key_Escape);
    // An edit ended with Esc sends the signal as well, so an owner cannot take the signal itself
    // as proof of a change.
    ASSERT_EQ(m_vecEdits.size(), 2u);
    EXPECT_EQ(m_vecEdits[1].strText, "3.5") << "Esc still reports, with the initial text";
    EXPECT_EQ(m_pGrid->GetItemText(1, 1), "3.5");
}

TEST_F(EditListCtrlTest, FilterRefusesLettersAndSpacesTypedOrPasted)
{
    Click(1, 1);
    CInPlaceEdit* pEdit = OpenEdit();
    ASSERT_NE(pEdit, nullptr);
    // End drops the initial selection, so what follows is appended. Of "a 4" only the 4 passes the
    // filter, and "12" becomes "124".
    QTest::keyClick(pEdit, Qt::Key_End);
    QTest::keyClicks(pEdit, "a 4");
    EXPECT_EQ(pEdit->text(), QStringLiteral("124"));
    QTest::keyClick(pEdit, Qt::Key_Backspace);
    EXPECT_EQ(pEdit->text(), QStringLiteral("12"));
    // The filter drops single characters and not the whole paste: "7x.5 " loses the x and the
    // blank, and "7.5" is appended to "12".
    QApplication::clipboard()->setText(QStringLiteral("7x.5 "));
    QTest::keyClick(pEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pEdit->text(), QStringLiteral("127.5")) << "pasted text is filtered as well";
    // The menu's Paste and the mouse's go the same way, and the text that was there stays.
    pEdit->setCursorPosition(0);
    QApplication::clipboard()->setText(QStringLiteral("a9"));
    pEdit->paste();
    EXPECT_EQ(pEdit->text(), QStringLiteral("9127.5"));
    QTest::keyClick(pEdit, Qt::Key_Enter);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "9127.5");

    // The filter applies to new characters only. None of the letters of "Off" is among the grid's
    // valid characters, yet the text stays and a typed 5 is added to it.
    m_pGrid->SetItemText(1, 1, "Off");
    Click(1, 1);
    ASSERT_NE(OpenEdit(), nullptr);
    QTest::keyClick(OpenEdit(), Qt::Key_End);
    QTest::keyClicks(OpenEdit(), "5");
    EXPECT_EQ(OpenEdit()->text(), QStringLiteral("Off5"));
    QTest::keyClick(OpenEdit(), Qt::Key_Escape);
}

TEST_F(EditListCtrlTest, ClickElsewhereCommitsBeforeTheNextEditOpens)
{
    Click(1, 1);
    ASSERT_NE(OpenEdit(), nullptr);
    QTest::keyClicks(OpenEdit(), "8");
    // The cell clicked is in the read-only column, so no second editor opens and what remains to
    // be seen is the commit of the first.
    Click(4, 0);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "8");
    EXPECT_EQ(m_pGrid->GetItemText(1, 1), "8");
    EXPECT_FALSE(AnyEditorOpen());
}

TEST_F(EditListCtrlTest, OwnerMayRefillTheGridInItsHandler)
{
    // The handler empties the grid and deletes the editor while the grid is still sending the
    // signal, so the grid must not rely on the edited row or the editor after that.
    QObject::connect(m_pGrid, &CEditListCtrl::ListItemChanged, m_pGrid, [this] {
        m_pGrid->DeleteAllItems();
        m_pGrid->InsertItem(0, "Refilled");
        CInPlaceEdit::DeleteInstance();
    });
    Click(1, 1);
    ASSERT_NE(OpenEdit(), nullptr);
    QTest::keyClick(OpenEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pGrid->GetItemCount(), 1);
    EXPECT_EQ(m_pGrid->GetItemText(0, 0), "Refilled");
    // One record only: deleting the instance inside the handler does not report the same edit a
    // second time.
    ASSERT_EQ(m_vecEdits.size(), 1u);
}

TEST_F(EditListCtrlTest, DropDownAsksTheOwnerAndPreselects)
{
    Click(0, 1);
    CInPlaceList* pList = OpenList();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(m_vecChoiceRows, std::vector<int>{0});
    ASSERT_EQ(pList->count(), 3);
    EXPECT_EQ(pList->itemText(2), QStringLiteral("Only"));
    // "On" equals the first choice exactly; the exact match wins over "Only".
    EXPECT_EQ(pList->currentIndex(), 0);
    // A closed in-place list is as high as its cell, while DropRect covers more: two cell heights
    // beyond the number of choices, here 3 + 2 = 5.
    int nCell = m_pGrid->rowHeight(0);
    EXPECT_EQ(pList->DropRect().height(), nCell * 5) << "3 choices: 5 cell heights in all";
    EXPECT_EQ(pList->height(), nCell);
    // Down selects the next choice; Enter commits it.
    QTest::keyClick(pList, Qt::Key_Down);
    QTest::keyClick(pList, Qt::Key_Return);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "Off");
    EXPECT_TRUE(m_vecEdits[0].bEditorClosed);
    EXPECT_EQ(m_pGrid->GetItemText(0, 1), "Off");
}

TEST_F(EditListCtrlTest, PreselectPrefersExactMatchOverPrefix)
{
    struct SCase
    {
        std::vector<std::string> listChoices;
        std::string strCell;
        int nExpected;
    };
    // Upper and lower case count as equal. "ON" picks "on" at index 1 although "Only" comes
    // earlier and also begins with it; with no equal entry, "on" falls back to the prefix match
    // "Only" at 0. A text that matches nothing leaves no selection, index -1.
    const SCase aCases[] = {
        {{"Only", "on", "Off"}, "ON", 1},
        {{"Only", "Off"}, "on", 0},
        {{"Off", "Only"}, "x", -1},
        {{"Off", "Only"}, "", -1},
    };
    for (const SCase& c : aCases) {
        // The choices and the cell text have to be in place before the click, because the list is
        // filled and preselected when it opens.
        m_listChoices = c.listChoices;
        m_pGrid->SetItemText(0, 1, c.strCell);
        Click(0, 1);
        CInPlaceList* pList = OpenList();
        ASSERT_NE(pList, nullptr) << c.strCell;
        EXPECT_EQ(pList->currentIndex(), c.nExpected) << c.strCell;
        // Esc ends this edit and leaves the cell as it was, so the next case opens a list of its
        // own.
        QTest::keyClick(pList, Qt::Key_Escape);
    }
}

TEST_F(EditListCtrlTest, DropDownWithoutSelectionOrCancelledKeepsTheInitialText)
{
    m_listChoices = {"Low", "High"};
    m_pGrid->SetItemText(0, 1, "Medium");
    Click(0, 1);
    ASSERT_NE(OpenList(), nullptr);
    EXPECT_EQ(OpenList()->currentIndex(), -1);
    // Enter without a selection commits the text the cell had: a value that is not among the
    // choices is neither blanked nor replaced by the first choice.
    QTest::keyClick(OpenList(), Qt::Key_Return);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "Medium");

    // Cancelling a drop-down over an empty cell leaves it empty.
    Click(2, 1);
    ASSERT_NE(OpenList(), nullptr);
    // Down makes a selection first, so that Esc has something to discard.
    QTest::keyClick(OpenList(), Qt::Key_Down);
    QTest::keyClick(OpenList(), Qt::Key_Escape);
    ASSERT_EQ(m_vecEdits.size(), 2u);
    EXPECT_EQ(m_vecEdits[1].nRow, 2);
    EXPECT_EQ(m_vecEdits[1].strText, "");
    EXPECT_EQ(m_pGrid->GetItemText(2, 1), "");
}

TEST_F(EditListCtrlTest, TwelveChoicesGiveTwelveCellHeights)
{
    m_listChoices.clear();
    for (int i = 0; i < 12; ++i)
        m_listChoices.push_back(std::to_string(i));
    Click(0, 1);
    ASSERT_NE(OpenList(), nullptr);
    // The height stops growing with long lists. Two cells beyond the choices, as for 3 choices,
    // would make 14 here, but the result is 12: one cell for the field and the 11 visible rows.
    EXPECT_EQ(OpenList()->DropRect().height(), m_pGrid->rowHeight(0) * 12);
    EXPECT_EQ(OpenList()->maxVisibleItems(), 11);
    QTest::keyClick(OpenList(), Qt::Key_Escape);
}

TEST_F(EditListCtrlTest, ScheduleRowsPastTheLastEditableOneOpenNothing)
{
    Click(3, 2);
    ASSERT_NE(OpenList(), nullptr);
    // Schedule rows ask the other callback, which receives the column as well as the row, since
    // each cell may have its own choices.
    ASSERT_EQ(m_vecGridChoiceCells.size(), 1u);
    EXPECT_EQ(m_vecGridChoiceCells[0], std::make_pair(3, 2));
    QTest::keyClick(OpenList(), Qt::Key_Escape);
    Click(4, 1);
    EXPECT_FALSE(AnyEditorOpen());
    // The count is unchanged, so the owner was not even asked for the choices of row 4.
    EXPECT_EQ(m_vecGridChoiceCells.size(), 1u);
    // Column 0 of a schedule row is read-only like every other row's.
    Click(3, 0);
    EXPECT_FALSE(AnyEditorOpen());
}

TEST_F(EditListCtrlTest, ScrollingCommitsTheOpenEdit)
{
    // Five rows fit into the window and could not scroll; with 40 there is a page to move.
    for (int i = 5; i < 40; ++i)
        m_pGrid->InsertItem(i, "Row " + std::to_string(i));
    Click(1, 1);
    ASSERT_NE(OpenEdit(), nullptr);
    QTest::keyClicks(OpenEdit(), "5");
    // The scroll bar is moved directly, because a mouse click on it could end the edit by itself.
    // The edit is checked without running the event loop, so the commit has to happen during the
    // scrolling.
    m_pGrid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "5");
    EXPECT_FALSE(AnyEditorOpen());
}

TEST_F(EditListCtrlTest, DeleteInstanceCommitsAnOpenEdit)
{
    Click(1, 1);
    ASSERT_NE(OpenEdit(), nullptr);
    QTest::keyClicks(OpenEdit(), "6");
    // The open edit is committed and not dropped, and only then is the instance gone.
    CInPlaceEdit::DeleteInstance();
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "6");
    EXPECT_EQ(CInPlaceEdit::Current(), nullptr);
    Click(1, 1);
    EXPECT_NE(OpenEdit(), nullptr) << "a new instance is made on the next edit";
}

TEST_F(EditListCtrlTest, ChoiceFromTheOpenListCommitsAndEscInItRestores)
{
    Click(0, 1);
    ASSERT_NE(OpenList(), nullptr);
    // The popup is a window of its own that takes the keyboard from the field. That must not count
    // as leaving the cell, or the edit would end before a choice could be made.
    OpenList()->showPopup();
    QCoreApplication::processEvents();
    ASSERT_NE(OpenList(), nullptr) << "opening the drop-down part does not end the edit";
    QTest::keyClick(OpenList()->view(), Qt::Key_Down);
    QTest::keyClick(OpenList()->view(), Qt::Key_Return);
    // The closed drop-down ends the edit from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_vecEdits.empty(); }));
    ASSERT_EQ(m_vecEdits.size(), 1u);
    EXPECT_EQ(m_vecEdits[0].strText, "Off");
    EXPECT_EQ(OpenList(), nullptr);

    Click(0, 1);
    ASSERT_NE(OpenList(), nullptr);
    OpenList()->showPopup();
    QCoreApplication::processEvents();
    // The cell now holds "Off" from the first half, so Down moves to "Only", and Esc has to drop
    // that again.
    QTest::keyClick(OpenList()->view(), Qt::Key_Down);
    QTest::keyClick(OpenList()->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_vecEdits.size() > 1; }));
    ASSERT_EQ(m_vecEdits.size(), 2u);
    EXPECT_EQ(m_vecEdits[1].strText, "Off") << "Esc in the open list keeps the initial text";
    EXPECT_EQ(m_pGrid->GetItemText(0, 1), "Off");
}

TEST_F(EditListCtrlTest, RowCharactersDecideWhatTypedAndPastedTextKeeps)
{
    struct Case
    {
        const char* pszName;
        const char* pszRowChars; // null, in the first case only: the grid's characters
        QString strTyped;
        QString strPasted;
        QString strKept;
        int nRefused;
    };
    const Case kCases[] = {
        {"the grid's characters", nullptr, "a-1 2", "", "12", 3},
        {"the row's own characters instead", "ab -", "a-b 1", "", "a-b ", 1},
        {"pasted text as typed text", "ab", "", "abc", "ab", 1},
        {"no '?' for a character 1252 cannot hold", "x?", QStringLiteral("x\u0142x"), "", "xx", 1},
        {"nor for one pasted", "x?", "", QStringLiteral("x\u0142?"), "x?", 1},
        {"every character 1252 holds", "", QStringLiteral("Z\u00FCrich \u20AC"), "",
         QStringLiteral("Z\u00FCrich \u20AC"), 0},
        {"but none it does not", "", QStringLiteral("a\u0142\U0001F600z"), "", "az", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // Characters set for a row stay set from case to case, and nothing here returns the row to
        // the grid's own; the case that relies on those must therefore run first.
        if (c.pszRowChars)
            m_pGrid->SetRowValidChars(1, c.pszRowChars);
        // The cell is emptied so that the text at the end comes from this case's keys and paste
        // alone.
        m_pGrid->SetItemText(1, 1, "");
        Click(1, 1);
        CInPlaceEdit* pEdit = OpenEdit();
        ASSERT_NE(pEdit, nullptr);
        // The spy needs the open editor, so it is made after the click, and a new one for each
        // case starts its count at 0.
        QSignalSpy refused(pEdit, &CInPlaceEdit::CharacterRefused);
        TypeKeys(pEdit, c.strTyped);
        if (!c.strPasted.isEmpty()) {
            QApplication::clipboard()->setText(c.strPasted);
            QTest::keyClick(pEdit, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(pEdit->text().toStdString(), c.strKept.toStdString());
        EXPECT_EQ(refused.count(), c.nRefused);
        QTest::keyClick(pEdit, Qt::Key_Return);
        EXPECT_EQ(m_pGrid->GetItemText(1, 1), FromQString(c.strKept));
    }
}

TEST_F(EditListCtrlTest, SpaceOpensNoDropDownAndIsACharacterOfTheEditsRow)
{
    Click(0, 1);
    CInPlaceList* pList = OpenList();
    ASSERT_NE(pList, nullptr);
    // A plain QComboBox opens its list on Space, so this behaviour has to be suppressed by the
    // in-place list.
    QTest::keyClick(pList, Qt::Key_Space);
    EXPECT_FALSE(pList->view()->isVisible()) << "Space opened the list";
    ASSERT_NE(OpenList(), nullptr);
    EXPECT_EQ(pList->currentIndex(), 0);
    // Nor does it choose in the open list.
    pList->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([pList] { return pList->view()->isVisible(); }));
    // Down moves only the highlight in the open list; the current index stays 0 until an entry is
    // chosen, which is how a choice made by Space would show.
    QTest::keyClick(pList->view(), Qt::Key_Down);
    QTest::keyClick(pList->view(), Qt::Key_Space);
    EXPECT_TRUE(pList->view()->isVisible()) << "Space closed the list";
    EXPECT_EQ(pList->currentIndex(), 0);
    EXPECT_TRUE(m_vecEdits.empty());
    QTest::keyClick(pList->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_vecEdits.empty(); }));
    ASSERT_EQ(m_vecEdits.size(), 1u);
    // The highlighted "Off" is dropped and the initial text reported.
    EXPECT_EQ(m_vecEdits[0].strText, "On");

    // A row that takes text takes a blank; a number row refuses it with the beep.
    struct Case
    {
        const char* pszRowChars;
        const char* pszKept;
        int nRefused;
    };
    // The two sets differ in whether they contain a blank. With it "1 2" is kept whole; without it
    // the blank is refused once and "12" remains.
    const Case kCases[] = {{"0123456789. abc", "1 2", 0}, {"0123456789.", "12", 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszRowChars);
        m_pGrid->SetRowValidChars(1, c.pszRowChars);
        m_pGrid->SetItemText(1, 1, "");
        Click(1, 1);
        ASSERT_NE(OpenEdit(), nullptr);
        QSignalSpy refused(OpenEdit(), &CInPlaceEdit::CharacterRefused);
        QTest::keyClick(OpenEdit(), '1');
        QTest::keyClick(OpenEdit(), Qt::Key_Space);
        QTest::keyClick(OpenEdit(), '2');
        EXPECT_EQ(OpenEdit()->text().toStdString(), c.pszKept);
        EXPECT_EQ(refused.count(), c.nRefused);
        QTest::keyClick(OpenEdit(), Qt::Key_Return);
    }
}
