#include "app/InPlaceList.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>

#include "app/DropDownStyle.h"
#include "app/EditListCtrl.h"
#include "app/QtText.h"
#include "platform/Text1252.h"

CInPlaceList::CInPlaceList()
{
    setEditable(false);
    CDropDownStyle::Apply(this);
    view()->installEventFilter(this);
    hide();
}

bool CInPlaceList::Show(bool bVScroll, const QRect& rect, int nCellHeight, CEditListCtrl* pGrid,
                        int /*nId*/, int nRow, int nCol, const std::vector<std::string>& listItems,
                        const std::string& strText)
{
    if (!pGrid || nCellHeight <= 0)
        return false;
    BeginEdit(pGrid, nRow, nCol, strText);
    m_listItems = listItems;
    m_rectDrop = rect;
    setGeometry(rect.left(), rect.top(), rect.width(), nCellHeight);
    clear();
    for (const std::string& strItem : m_listItems)
        addItem(ToQString(strItem));
    // A rect 100 high with cells of 20 leaves 100 / 20 - 1 = 4 visible choices, as one cell height
    // goes to the selection field.
    setMaxVisibleItems(qMax(1, rect.height() / nCellHeight - 1));
    view()->setVerticalScrollBarPolicy(bVScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Adding to an empty combo box selects the first item; without this reset an untouched edit
    // would return that item instead of the initial text.
    setCurrentIndex(-1);
    OpenEdit();
    return true;
}

int CInPlaceList::SelectString(const std::string& strText)
{
    if (strText.empty())
        return -1;
    int nFound = -1;
    for (std::size_t i = 0; i < m_listItems.size() && nFound < 0; ++i) {
        if (EqualsNoCase(m_listItems[i], strText))
            nFound = static_cast<int>(i);
    }
    // Prefixes are tried after the whole list was searched for an equal item: with "10" and "1" in
    // the list, "1" finds index 1, not 0.
    for (std::size_t i = 0; i < m_listItems.size() && nFound < 0; ++i) {
        const std::string& strItem = m_listItems[i];
        if (strItem.size() >= strText.size() &&
            EqualsNoCase(strItem.substr(0, strText.size()), strText))
            nFound = static_cast<int>(i);
    }
    if (nFound >= 0)
        setCurrentIndex(nFound);
    return nFound;
}

void CInPlaceList::hidePopup()
{
    QComboBox::hidePopup();
    // The closed drop-down gives the focus back to the grid, which ends the edit; later, so
    // that a choice clicked in the list is selected first.
    if (m_bEditing)
        QTimer::singleShot(0, this, [this] {
            // A loss of focus may have ended the edit before the timer fires.
            if (m_bEditing)
                CommitEdit();
        });
}

bool CInPlaceList::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The flag is set and the key passed on, so that when the drop-down closes, hidePopup ends the
    // edit with the initial text.
    if (pWatched == view() && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape)
        m_bEsc = true;
    return QComboBox::eventFilter(pWatched, pEvent);
}

void CInPlaceList::keyPressEvent(QKeyEvent* pEvent)
{
    // Space is no key of a drop-down in the grids: it opens nothing.
    if (pEvent->key() == Qt::Key_Space)
        return;
    if (!EndEditByKey(pEvent))
        QComboBox::keyPressEvent(pEvent);
}

void CInPlaceList::focusOutEvent(QFocusEvent* pEvent)
{
    QComboBox::focusOutEvent(pEvent);
    // The focus moves into the list's own drop-down part while it is open; the edit ends when
    // that part closes.
    if (pEvent->reason() == Qt::PopupFocusReason || view()->isVisible())
        return;
    EndEdit();
}

std::string CInPlaceList::EditedText() const
{
    if (!m_bEsc && currentIndex() >= 0)
        return FromQString(currentText());
    return m_strInitText;
}
