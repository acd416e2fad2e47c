/*
 * Filters what the user enters into a grid cell, in two stages. Key presses are checked before
 * they reach the text, and every user edit is compared afterwards with the last accepted text,
 * which catches pasted characters. Losing the focus ends the edit through the base class, which
 * asks EditedText for the result.
 */
#include "app/InPlaceEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/EditListCtrl.h"
#include "app/QtText.h"

CInPlaceEdit::CInPlaceEdit()
{
    setFrame(false);
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, &CInPlaceEdit::FilterEditedText);
    hide();
}

bool CInPlaceEdit::Show(const QRect& rect, CEditListCtrl* pGrid, int /*nId*/, int nRow, int nCol,
                        const std::string& strValidChars, const std::string& strText)
{
    if (!pGrid)
        return false;
    // Comes first: it may commit an earlier edit, and it moves the editor into the grid's
    // viewport, which the rectangle's coordinates refer to.
    BeginEdit(pGrid, nRow, nCol, strText);
    m_strValidChars = strValidChars;
    setGeometry(rect);
    setText(ToQString(strText));
    // The starting text is taken unfiltered as the base for the next comparison.
    m_strShownText = text();
    selectAll();
    OpenEdit();
    return true;
}

bool CInPlaceEdit::IsValidChar(QChar ch) const
{
    // A character 1252 cannot hold would reach the cell as another one.
    const QString strChar(ch);
    std::string str = FromQString(strChar);
    if (str.size() != 1 || ToQString(str) != strChar)
        return false;
    return m_strValidChars.empty() || m_strValidChars.find(str[0]) != std::string::npos;
}

void CInPlaceEdit::RefuseCharacter()
{
    QApplication::beep();
    emit CharacterRefused();
}

void CInPlaceEdit::FilterEditedText(const QString& strNew)
{
    // What the edit inserted is what lies between the text's unchanged start and end; it passes
    // the same filter as a typed character, whichever way it came (paste, menu, mouse).
    const QString strOld = m_strShownText;
    qsizetype nPrefix = 0;
    while (nPrefix < strOld.size() && nPrefix < strNew.size() && strOld[nPrefix] == strNew[nPrefix])
        ++nPrefix;
    qsizetype nSuffix = 0;
    // The suffix may not overlap the prefix. Typing a 1 after "11" gives prefix 2 and suffix 0, so
    // one inserted character is found.
    while (nSuffix < strOld.size() - nPrefix && nSuffix < strNew.size() - nPrefix &&
           strOld[strOld.size() - 1 - nSuffix] == strNew[strNew.size() - 1 - nSuffix])
        ++nSuffix;
    QString strInserted = strNew.mid(nPrefix, strNew.size() - nPrefix - nSuffix);
    QString strKept;
    for (QChar ch : strInserted) {
        if (IsValidChar(ch))
            strKept += ch;
    }
    // With digits valid, pasting "a5" after the 1 of "120" gives "1a520": prefix 1, suffix 2, kept
    // "5", result "1520" with the cursor at 2. setText does not emit textEdited, so this does not
    // call itself again.
    if (strKept.size() != strInserted.size()) {
        RefuseCharacter();
        QString strFiltered = strNew.left(nPrefix) + strKept + strNew.right(nSuffix);
        setText(strFiltered);
        setCursorPosition(static_cast<int>(nPrefix + strKept.size()));
    }
    m_strShownText = text();
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (EndEditByKey(pEvent))
        return;
    switch (pEvent->key()) {
    // These keys and the clipboard shortcuts can carry control characters as text, which the check
    // below would refuse.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        QLineEdit::keyPressEvent(pEvent);
        return;
    default:
        break;
    }
    if (pEvent->matches(QKeySequence::Paste) || pEvent->matches(QKeySequence::Copy) ||
        pEvent->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(pEvent);
        return;
    }
    const QString strText = pEvent->text();
    // Keys without text, such as the arrows, pass straight through the loop.
    for (QChar ch : strText) {
        if (!IsValidChar(ch)) {
            RefuseCharacter();
            return;
        }
    }
    QLineEdit::keyPressEvent(pEvent);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusOutEvent(pEvent);
    // A context menu of its own does not end the edit.
    if (pEvent->reason() == Qt::PopupFocusReason)
        return;
    // Hiding the editor can bring a second focus loss; EndEdit ignores it because the edit is
    // already marked as ended.
    EndEdit();
}

std::string CInPlaceEdit::EditedText() const
{
    return m_bEsc ? m_strInitText : FromQString(text());
}
