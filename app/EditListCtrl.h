#pragma once

#include <QTableWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CInPlaceEdit;
class CInPlaceList;

// A report grid whose cells are edited in place. A click on a cell of a drop-down row opens the
// shared drop-down list with the choices the owner supplies; a click on any other editable
// cell opens the shared one-line editor. The grid does not know what its rows mean: it asks its
// owner for choices through the two callbacks and reports every ended edit, committed or
// cancelled, with ListItemChanged once the cell holds the text and the editor has closed.
// Text is Windows-1252.
class CEditListCtrl : public QTableWidget
{
    Q_OBJECT

public:
    CEditListCtrl(int nCtrlId, QWidget* pParent = nullptr);
    ~CEditListCtrl() override;

    int GetCtrlId() const { return m_nCtrlId; }

    void SetListRow(int nRow, bool bOn);
    void SetGridListRow(int nRow, bool bOn);
    void SetReadOnlyColumn(int nCol, bool bOn);
    bool IsListRow(int nRow) const;
    bool IsGridListRow(int nRow) const;
    bool IsReadOnlyColumn(int nCol) const;
    void SetValidChars(const std::string& strValidChars);
    // Characters the in-place edit takes in the cells of one row, in place of the grid's valid
    // characters (empty: every character); the row keeps them until they are set again.
    void SetRowValidChars(int nRow, const std::string& strValidChars);
    // The characters the in-place edit takes in the row's cells.
    const std::string& ValidCharsOf(int nRow) const;
    void SetListVScroll(bool bOn);
    bool HasListVScroll() const { return m_bListVScroll; }
    // Label editing; without it no editor opens.
    void SetEditLabels(bool bOn) { m_bEditLabels = bOn; }

    // Last schedule row that may be edited; grid-list rows below it are grey and open nothing.
    int m_nLastGridRow = 0;

    // The list-view operations the owner uses.
    int InsertColumn(int nCol, const std::string& strHeading, int nWidth);
    int InsertItem(int nRow, const std::string& strText);
    void SetItemText(int nRow, int nCol, const std::string& strText);
    std::string GetItemText(int nRow, int nCol) const;
    // Ends an open edit of this grid, then deletes every row.
    void DeleteAllItems();
    int GetItemCount() const { return rowCount(); }
    void SetColumnWidth(int nCol, int nWidth);
    int GetColumnWidth(int nCol) const { return columnWidth(nCol); }

    // The cell under a viewport point; a point on the boundary of two columns belongs to the
    // lower one. False below the last row or right of the last column.
    bool HitTestCell(const QPoint& pt, int& nRow, int& nCol) const;
    // The cell's rectangle in viewport coordinates, scrolled horizontally into view first.
    QRect GetCellRect(int nRow, int nCol);
    CInPlaceList* ShowInPlaceList(int nRow, int nCol, const std::vector<std::string>& listChoices,
                                  const std::string& strText);
    CInPlaceEdit* ShowInPlaceEdit(int nRow, int nCol, const std::string& strText);
    // An editor's end of edit: writes the text into the cell and tells the owner.
    void OnEndLabelEdit(int nRow, int nCol, const std::string& strText);
    // Ends an editor that is open over this grid.
    void CommitOpenEdit();

    // Choices of a drop-down row's value cell (row) and of a schedule cell (row, column).
    std::function<void(int, std::vector<std::string>&)> m_fnGetChoices;
    std::function<void(int, int, std::vector<std::string>&)> m_fnGetGridChoices;

signals:
    void ListItemChanged(int nCtrlId, int nRow, int nCol, const std::string& strText);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    // Rows as a report list spaces them: the text height of the grid's own font and a pixel.
    void FitRowsToFont();

    int m_nCtrlId;
    std::set<int> m_listListRows;
    std::set<int> m_listGridListRows;
    std::set<int> m_listReadOnlyColumns;
    std::string m_strValidChars;
    std::map<int, std::string> m_mapRowValidChars;
    bool m_bListVScroll = false;
    bool m_bEditLabels = true;
};
