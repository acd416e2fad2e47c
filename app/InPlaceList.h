#pragma once

#include <QComboBox>
#include <QPointer>
#include <string>
#include <vector>

class CEditListCtrl;

// The drop-down list laid over a grid cell: its selection field covers the cell and its list
// opens below. One instance serves both grids. An edit ends when the list loses the focus or
// its drop-down part closes; Enter commits the selected choice, Esc the cell's text from the
// start of the edit, and so does an edit that ends with nothing selected.
class CInPlaceList : public QComboBox
{
    Q_OBJECT

public:
    static CInPlaceList* GetInstance();
    // Ends an open edit (committing it) and destroys the shared instance.
    static void DeleteInstance();
    static CInPlaceList* Current();

    // Opens the list. rect is the cell extended downwards by the room for the list: its
    // top cell-height is the selection field, the rest the number of visible choices.
    bool Show(bool bVScroll, const QRect& rect, int nCellHeight, CEditListCtrl* pGrid, int nId,
              int nRow, int nCol, const std::vector<std::string>& listItems,
              const std::string& strText);
    // Selects the choice that equals strText (case-insensitive), else the first that begins
    // with it; returns its index or -1 (nothing selected).
    int SelectString(const std::string& strText);
    bool IsEditing() const { return m_bEditing; }
    CEditListCtrl* Grid() const { return m_pGrid; }
    void CommitEdit();
    // The whole rectangle of the control, field and list.
    QRect DropRect() const { return m_rectDrop; }

    int m_nRow = -1;
    int m_nCol = -1;
    bool m_bEsc = false;
    std::string m_strInitText;
    std::vector<std::string> m_listItems;

    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CInPlaceList();
    void EndEdit();

    QPointer<CEditListCtrl> m_pGrid;
    bool m_bEditing = false;
    QRect m_rectDrop;
    static QPointer<CInPlaceList> s_pInstance;
};
