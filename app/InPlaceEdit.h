#pragma once

#include <QLineEdit>
#include <QPointer>
#include <string>

class CEditListCtrl;

// The one-line editor laid over a grid cell. One instance serves both grids; it exists from
// first use until DeleteInstance. An edit ends whenever the editor loses the focus: Enter
// commits, Esc restores the cell's text from the start of the edit, and in both cases the grid
// is told of the ended edit. Typed and pasted characters outside the valid set are refused
// with the warning beep.
class CInPlaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    static CInPlaceEdit* GetInstance();
    // Ends an open edit (committing it) and destroys the shared instance.
    static void DeleteInstance();
    // The shared instance if it exists, without creating it.
    static CInPlaceEdit* Current();

    // Opens the editor over rect (grid viewport coordinates) with strText selected.
    bool Show(const QRect& rect, CEditListCtrl* pGrid, int nId, int nRow, int nCol,
              const std::string& strValidChars, const std::string& strText);
    bool IsEditing() const { return m_bEditing; }
    CEditListCtrl* Grid() const { return m_pGrid; }
    // Ends the edit as a focus loss does (the text typed so far, or the initial text after Esc).
    void CommitEdit();

    int m_nRow = -1;
    int m_nCol = -1;
    bool m_bEsc = false;
    std::string m_strValidChars;
    std::string m_strInitText;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    CInPlaceEdit();
    bool IsValidChar(QChar ch) const;
    void FilterEditedText(const QString& strNew);
    void EndEdit();

    QPointer<CEditListCtrl> m_pGrid;
    bool m_bEditing = false;
    QString m_strShownText;
    static QPointer<CInPlaceEdit> s_pInstance;
};
