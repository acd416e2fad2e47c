#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "app/InPlaceEditor.h"

// The drop-down list laid over a grid cell: its selection field covers the cell and its list
// opens below. One instance serves both grids. An edit ends when the list loses the focus or
// its drop-down part closes; Enter commits the selected choice, Esc the cell's text from the
// start of the edit, and so does an edit that ends with nothing selected. Space does nothing.
class CInPlaceList : public CInPlaceEditor<QComboBox, CInPlaceList>
{
    Q_OBJECT

public:
    // Opens the list. rect is the cell extended downwards by the room for the list: its
    // top cell-height is the selection field, the rest the number of visible choices.
    bool Show(bool bVScroll, const QRect& rect, int nCellHeight, CEditListCtrl* pGrid, int nId,
              int nRow, int nCol, const std::vector<std::string>& listItems,
              const std::string& strText);
    // Selects the choice that equals strText (case-insensitive), else the first that begins
    // with it; returns its index or -1 (nothing selected).
    int SelectString(const std::string& strText);
    // The whole rectangle of the control, field and list.
    QRect DropRect() const { return m_rectDrop; }

    std::vector<std::string> m_listItems;

    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    friend class CInPlaceEditor<QComboBox, CInPlaceList>;

    CInPlaceList();
    // The selected choice, or the initial text after Esc or with nothing selected.
    std::string EditedText() const;

    QRect m_rectDrop;
};
