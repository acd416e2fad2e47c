#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <string>

#include "app/EditListCtrl.h"

// What the grid's in-place editors share, whatever control they are (TWidget): one instance of
// each editor (TEditor) serves both grids, from first use until DeleteInstance; an edit is laid
// over one cell of one grid, and when it ends the editor closes before the grid is told of the
// ended edit with the text TEditor::EditedText gives.
template <class TWidget, class TEditor> class CInPlaceEditor : public TWidget
{
public:
    static TEditor* GetInstance()
    {
        if (!s_pInstance)
            s_pInstance = new TEditor;
        return s_pInstance;
    }

    // The shared instance if it exists, without creating it.
    static TEditor* Current() { return s_pInstance; }

    // Ends an open edit (committing it) and destroys the shared instance.
    static void DeleteInstance()
    {
        QPointer<TEditor> pEditor = s_pInstance;
        s_pInstance = nullptr;
        if (!pEditor)
            return;
        pEditor->CommitEdit();
        if (pEditor) {
            pEditor->hide();
            pEditor->deleteLater();
        }
    }

    bool IsEditing() const { return m_bEditing; }
    CEditListCtrl* Grid() const { return m_pGrid; }

    // Ends the edit as a focus loss does.
    void CommitEdit()
    {
        if (!m_bEditing)
            return;
        if (this->hasFocus() && m_pGrid)
            m_pGrid->setFocus(Qt::OtherFocusReason);
        EndEdit();
    }

    int m_nRow = -1;
    int m_nCol = -1;
    bool m_bEsc = false;
    std::string m_strInitText;

protected:
    CInPlaceEditor() : TWidget(nullptr) { this->setProperty("inPlaceEditor", true); }

    // Takes over the cell (nRow, nCol) of pGrid, committing an edit that is still open, and puts
    // the control into the grid's viewport in the grid's font.
    void BeginEdit(CEditListCtrl* pGrid, int nRow, int nCol, const std::string& strText)
    {
        if (m_bEditing)
            CommitEdit();
        m_nRow = nRow;
        m_nCol = nCol;
        m_strInitText = strText;
        m_bEsc = false;
        m_pGrid = pGrid;
        if (this->parentWidget() != pGrid->viewport())
            this->setParent(pGrid->viewport());
        this->setFont(pGrid->font());
    }

    // Shows the prepared control with the focus: the edit is open.
    void OpenEdit()
    {
        m_bEditing = true;
        this->show();
        this->raise();
        this->setFocus(Qt::OtherFocusReason);
    }

    // Enter commits, Esc restores the text from the start of the edit; true if the key ended it.
    bool EndEditByKey(QKeyEvent* pEvent)
    {
        switch (pEvent->key()) {
        case Qt::Key_Escape:
            m_bEsc = true;
            CommitEdit();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CommitEdit();
            return true;
        default:
            return false;
        }
    }

    void EndEdit()
    {
        if (!m_bEditing)
            return;
        m_bEditing = false;
        std::string strText = static_cast<TEditor*>(this)->EditedText();
        QPointer<CEditListCtrl> pGrid = m_pGrid;
        // The editor is closed before the grid hears of the edit, so the grid's owner may refill
        // or rebuild the grids in its handler.
        this->clearFocus();
        this->hide();
        if (pGrid)
            pGrid->OnEndLabelEdit(m_nRow, m_nCol, strText);
    }

    QPointer<CEditListCtrl> m_pGrid;
    bool m_bEditing = false;

private:
    inline static QPointer<TEditor> s_pInstance;
};
