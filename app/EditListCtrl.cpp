/*
 * Turns a mouse press into an in-place edit of a table cell and writes the result back. A left
 * press is resolved to a cell, the cell's row and column sets decide between the shared drop-down
 * list, the shared line editor and nothing, and the editor is laid over the cell. When the edit
 * ends, the editor calls OnEndLabelEdit, which stores the text and emits the signal. Both editors
 * are shared with other grids, so code that ends one first checks that it is open over this grid.
 */
#include "app/EditListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/QtText.h"

namespace {
// Black text on every row; schedule rows past the last editable one on a grey ground.
class CGridRowDelegate : public QStyledItemDelegate
{
public:
    explicit CGridRowDelegate(CEditListCtrl* pGrid) : QStyledItemDelegate(pGrid), m_pGrid(pGrid) {}

    // The ground is filled before the base class paints, so the text lands on top of it. With
    // m_nLastGridRow at 5, row 5 keeps its normal ground and schedule row 6 turns grey. A selected
    // row skips both changes and keeps the style's selection colours.
    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        int nRow = index.row();
        bool bSelected = opt.state & QStyle::State_Selected;
        if (m_pGrid->IsGridListRow(nRow) && nRow > m_pGrid->m_nLastGridRow && !bSelected)
            pPainter->fillRect(opt.rect, QColor(232, 232, 232));
        if (!bSelected)
            opt.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(pPainter, opt, index);
    }

private:
    CEditListCtrl* m_pGrid;
};
} // namespace

CEditListCtrl::CEditListCtrl(int nCtrlId, QWidget* pParent)
    : QTableWidget(pParent), m_nCtrlId(nCtrlId)
{
    // Qt's own item editors stay off; mousePressEvent is what opens an editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FitRowsToFont();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The view does not take ownership of a delegate; the grid deletes this one because it is its
    // parent.
    setItemDelegate(new CGridRowDelegate(this));
    // A scroll bar takes no focus on its own: giving it to the grid ends an open edit, with
    // its text, before the cells move.
    auto focusFirst = [this] {
        // Taking the focus makes an open line editor end its edit by itself. The call after it
        // covers an editor that is still open, and does nothing when the edit has already ended.
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
        CommitOpenEdit();
    };
    // The action signal comes before the scroll bar's value changes, so the editor closes while
    // its cell is still in place.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, focusFirst);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, focusFirst);
}

void CEditListCtrl::FitRowsToFont()
{
    // The style's minimum row height can exceed what a small font needs, so it is lowered first. A
    // font 16 pixels high then gives rows of 17.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 1);
}

void CEditListCtrl::changeEvent(QEvent* pEvent)
{
    QTableWidget::changeEvent(pEvent);
    // The grid takes the window's font when it is placed in it, after construction.
    if (pEvent->type() == QEvent::FontChange)
        FitRowsToFont();
}

CEditListCtrl::~CEditListCtrl()
{
    // The owner is going away: editors close without reporting to it.
    blockSignals(true);
    // DeleteInstance commits an open edit, which still calls OnEndLabelEdit here; only the signal
    // is blocked. An editor last used by another grid is left alone.
    if (CInPlaceList::Current() && CInPlaceList::Current()->Grid() == this)
        CInPlaceList::DeleteInstance();
    if (CInPlaceEdit::Current() && CInPlaceEdit::Current()->Grid() == this)
        CInPlaceEdit::DeleteInstance();
}

namespace {
void SetMember(std::set<int>& setValues, int nValue, bool bOn)
{
    if (bOn)
        setValues.insert(nValue);
    else
        setValues.erase(nValue);
}
} // namespace

// The sets hold plain row and column numbers. Inserting rows does not shift them and
// DeleteAllItems does not clear them, so the owner has to set them again when a row changes its
// meaning.
void CEditListCtrl::SetListRow(int nRow, bool bOn)
{
    SetMember(m_listListRows, nRow, bOn);
}

void CEditListCtrl::SetGridListRow(int nRow, bool bOn)
{
    SetMember(m_listGridListRows, nRow, bOn);
}

void CEditListCtrl::SetReadOnlyColumn(int nCol, bool bOn)
{
    SetMember(m_listReadOnlyColumns, nCol, bOn);
}

bool CEditListCtrl::IsListRow(int nRow) const
{
    return m_listListRows.count(nRow) != 0;
}

bool CEditListCtrl::IsGridListRow(int nRow) const
{
    return m_listGridListRows.count(nRow) != 0;
}

bool CEditListCtrl::IsReadOnlyColumn(int nCol) const
{
    return m_listReadOnlyColumns.count(nCol) != 0;
}

void CEditListCtrl::SetValidChars(const std::string& strValidChars)
{
    m_strValidChars = strValidChars;
}

void CEditListCtrl::SetRowValidChars(int nRow, const std::string& strValidChars)
{
    m_mapRowValidChars[nRow] = strValidChars;
}

const std::string& CEditListCtrl::ValidCharsOf(int nRow) const
{
    auto it = m_mapRowValidChars.find(nRow);
    // An entry holding an empty string still replaces the grid's characters and so lets every
    // character in; only a row without an entry falls back. The result refers to the grid's own
    // string, not to a copy.
    return it == m_mapRowValidChars.end() ? m_strValidChars : it->second;
}

void CEditListCtrl::SetListVScroll(bool bOn)
{
    m_bListVScroll = bOn;
}

int CEditListCtrl::InsertColumn(int nCol, const std::string& strHeading, int nWidth)
{
    // An index out of range is clamped, not refused: 99 in a grid of three columns appends at 3.
    // The caller gets the index really used.
    nCol = qBound(0, nCol, columnCount());
    insertColumn(nCol);
    auto* pHeader = new QTableWidgetItem(ToQString(strHeading));
    pHeader->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(nCol, pHeader);
    setColumnWidth(nCol, nWidth);
    return nCol;
}

int CEditListCtrl::InsertItem(int nRow, const std::string& strText)
{
    nRow = qBound(0, nRow, rowCount());
    insertRow(nRow);
    // Needs a column to exist already; in a grid without columns the row is added but its text is
    // dropped.
    SetItemText(nRow, 0, strText);
    return nRow;
}

void CEditListCtrl::SetItemText(int nRow, int nCol, const std::string& strText)
{
    if (nRow < 0 || nRow >= rowCount() || nCol < 0 || nCol >= columnCount())
        return;
    QTableWidgetItem* pItem = item(nRow, nCol);
    // New rows have no items, so a cell gets one at its first write. Its flags leave out editing
    // by Qt.
    if (!pItem) {
        pItem = new QTableWidgetItem;
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(nRow, nCol, pItem);
    }
    pItem->setText(ToQString(strText));
}

std::string CEditListCtrl::GetItemText(int nRow, int nCol) const
{
    const QTableWidgetItem* pItem = item(nRow, nCol);
    return pItem ? FromQString(pItem->text()) : std::string();
}

void CEditListCtrl::DeleteAllItems()
{
    // Must come before the rows go: the edit's cell has to exist for its text to be stored and
    // reported.
    CommitOpenEdit();
    setRowCount(0);
    scrollToTop();
}

void CEditListCtrl::SetColumnWidth(int nCol, int nWidth)
{
    setColumnWidth(nCol, nWidth);
}

bool CEditListCtrl::HitTestCell(const QPoint& pt, int& nRow, int& nCol) const
{
    nRow = rowAt(pt.y());
    if (nRow < 0)
        return false;
    // Columns are measured from the scrolled left edge. Scrolled by 30 with widths 100 and 80,
    // column 0 spans -30 to 70, so x = 70 still gives column 0 and 71 gives column 1.
    int nLeft = -horizontalOffset();
    for (int nIndex = 0; nIndex < columnCount(); ++nIndex) {
        int nWidth = columnWidth(nIndex);
        if (nLeft <= pt.x() && pt.x() <= nLeft + nWidth) {
            nCol = nIndex;
            return true;
        }
        nLeft += nWidth;
    }
    return false;
}

QRect CEditListCtrl::GetCellRect(int nRow, int nCol)
{
    QModelIndex index = model()->index(nRow, nCol);
    // Scrolling comes first because the rectangle depends on the scroll position.
    scrollTo(index, QAbstractItemView::EnsureVisible);
    return visualRect(index);
}

CInPlaceList* CEditListCtrl::ShowInPlaceList(int nRow, int nCol,
                                             const std::vector<std::string>& listChoices,
                                             const std::string& strText)
{
    if (nRow < 0 || nRow >= rowCount())
        return nullptr;
    if (nCol < 0 || nCol >= columnCount() || columnWidth(nCol) < 10)
        return nullptr;
    QRect rect = GetCellRect(nRow, nCol);
    int nHeight = rect.height();
    int nChoices = static_cast<int>(listChoices.size());
    // The height covers the field, the choices and one spare row, with the part below the field
    // capped at 11 rows. For rows of 17 pixels, 3 choices give 17 + 17 * 4 = 85, and 10 or more
    // give 17 + 17 * 11 = 204.
    rect.setHeight(nHeight + nHeight * (nChoices < 10 ? nChoices + 1 : 11));
    CInPlaceList* pList = CInPlaceList::GetInstance();
    if (!pList ||
        !pList->Show(m_bListVScroll, rect, nHeight, this, 0, nRow, nCol, listChoices, strText))
        return nullptr;
    return pList;
}

CInPlaceEdit* CEditListCtrl::ShowInPlaceEdit(int nRow, int nCol, const std::string& strText)
{
    // The cell must exist; mousePressEvent passes only cells it has just checked.
    QRect rect = GetCellRect(nRow, nCol);
    CInPlaceEdit* pEdit = CInPlaceEdit::GetInstance();
    if (!pEdit || !pEdit->Show(rect, this, 0, nRow, nCol, ValidCharsOf(nRow), strText))
        return nullptr;
    return pEdit;
}

void CEditListCtrl::OnEndLabelEdit(int nRow, int nCol, const std::string& strText)
{
    // A grid refilled while the editor was open has no such cell any more; the edit is dropped.
    if (nRow < 0 || nRow >= rowCount() || nCol < 0 || nCol >= columnCount())
        return;
    // The cell is written before the signal, so a handler that reads the grid finds the new text.
    // Nothing follows the signal, as the handler may refill the grid.
    SetItemText(nRow, nCol, strText);
    emit ListItemChanged(m_nCtrlId, nRow, nCol, strText);
}

void CEditListCtrl::CommitOpenEdit()
{
    CInPlaceList* pList = CInPlaceList::Current();
    if (pList && pList->IsEditing() && pList->Grid() == this)
        pList->CommitEdit();
    // Fetched only after the list has committed, since the owner's handler runs during that commit
    // and may change the editors.
    CInPlaceEdit* pEdit = CInPlaceEdit::Current();
    if (pEdit && pEdit->IsEditing() && pEdit->Grid() == this)
        pEdit->CommitEdit();
}

void CEditListCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(pEvent);
        return;
    }
    int nRow = -1;
    int nCol = -1;
    QPoint pt = pEvent->position().toPoint();
    // A click on no cell is dropped entirely, selection included.
    if (!HitTestCell(pt, nRow, nCol))
        return;
    QTableWidget::mousePressEvent(pEvent);
    // A press with Shift or Ctrl only selects.
    if (pEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // The owner may have refilled the grid while an earlier edit ended.
    if (nRow >= rowCount() || currentRow() != nRow || !m_bEditLabels)
        return;
    std::string strText = GetItemText(nRow, nCol);
    // Only column 1 of a drop-down row opens the list; its other cells go on to the tests below.
    // Both list cases come before the read-only test, so a read-only column does not stop a
    // drop-down.
    if (IsListRow(nRow) && nCol == 1) {
        std::vector<std::string> listChoices;
        if (m_fnGetChoices)
            m_fnGetChoices(nRow, listChoices);
        if (CInPlaceList* pList = ShowInPlaceList(nRow, nCol, listChoices, strText))
            pList->SelectString(strText);
        return;
    }
    if (IsGridListRow(nRow) && nCol >= 1 && nCol <= 4) {
        // Covers columns 1 to 4 only; column 0 of a greyed row still depends on the read-only
        // test.
        if (nRow > m_nLastGridRow)
            return;
        std::vector<std::string> listChoices;
        if (m_fnGetGridChoices)
            m_fnGetGridChoices(nRow, nCol, listChoices);
        if (CInPlaceList* pList = ShowInPlaceList(nRow, nCol, listChoices, strText))
            pList->SelectString(strText);
        return;
    }
    if (!IsReadOnlyColumn(nCol))
        ShowInPlaceEdit(nRow, nCol, strText);
}
