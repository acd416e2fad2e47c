#pragma once

#include <QLineEdit>
#include <string>

#include "app/InPlaceEditor.h"

// The one-line editor laid over a grid cell. One instance serves both grids; it exists from
// first use until DeleteInstance. An edit ends whenever the editor loses the focus: Enter
// commits, Esc restores the cell's text from the start of the edit, and in both cases the grid
// is told of the ended edit. Typed and pasted characters outside the valid set, and every
// character Windows-1252 cannot hold, are refused with the warning beep.
class CInPlaceEdit : public CInPlaceEditor<QLineEdit, CInPlaceEdit>
{
    Q_OBJECT

public:
    // Opens the editor over rect (grid viewport coordinates) with strText selected.
    bool Show(const QRect& rect, CEditListCtrl* pGrid, int nId, int nRow, int nCol,
              const std::string& strValidChars, const std::string& strText);

    std::string m_strValidChars;

signals:
    // A typed or pasted character was refused; the warning beep sounded.
    void CharacterRefused();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    friend class CInPlaceEditor<QLineEdit, CInPlaceEdit>;

    CInPlaceEdit();
    // The text typed so far, or the initial text after Esc.
    std::string EditedText() const;
    bool IsValidChar(QChar ch) const;
    void RefuseCharacter();
    void FilterEditedText(const QString& strNew);

    QString m_strShownText;
};
