#include "app/InPlaceEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/EditListCtrl.h"
#include "app/QtText.h"

QPointer<CInPlaceEdit> CInPlaceEdit::s_pInstance;

CInPlaceEdit::CInPlaceEdit() : QLineEdit(nullptr)
{
    setFrame(false);
    setAcceptDrops(false);
    setProperty("inPlaceEditor", true);
    connect(this, &QLineEdit::textEdited, this, &CInPlaceEdit::FilterEditedText);
    hide();
}

CInPlaceEdit* CInPlaceEdit::GetInstance()
{
    if (!s_pInstance)
        s_pInstance = new CInPlaceEdit;
    return s_pInstance;
}

CInPlaceEdit* CInPlaceEdit::Current()
{
    return s_pInstance;
}

void CInPlaceEdit::DeleteInstance()
{
    QPointer<CInPlaceEdit> pEdit = s_pInstance;
    s_pInstance = nullptr;
    if (!pEdit)
        return;
    pEdit->CommitEdit();
    if (pEdit) {
        pEdit->hide();
        pEdit->deleteLater();
    }
}

bool CInPlaceEdit::Show(const QRect& rect, CEditListCtrl* pGrid, int /*nId*/, int nRow, int nCol,
                        const std::string& strValidChars, const std::string& strText)
{
    if (!pGrid)
        return false;
    if (m_bEditing)
        CommitEdit();
    m_nRow = nRow;
    m_nCol = nCol;
    m_strValidChars = strValidChars;
    m_strInitText = strText;
    m_bEsc = false;
    m_pGrid = pGrid;
    if (parentWidget() != pGrid->viewport())
        setParent(pGrid->viewport());
    setFont(pGrid->font());
    setGeometry(rect);
    setText(ToQString(strText));
    m_strShownText = text();
    selectAll();
    m_bEditing = true;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool CInPlaceEdit::IsValidChar(QChar ch) const
{
    if (m_strValidChars.empty())
        return true;
    std::string str = FromQString(QString(ch));
    return str.size() == 1 && m_strValidChars.find(str[0]) != std::string::npos;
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
    while (nSuffix < strOld.size() - nPrefix && nSuffix < strNew.size() - nPrefix &&
           strOld[strOld.size() - 1 - nSuffix] == strNew[strNew.size() - 1 - nSuffix])
        ++nSuffix;
    QString strInserted = strNew.mid(nPrefix, strNew.size() - nPrefix - nSuffix);
    QString strKept;
    for (QChar ch : strInserted) {
        if (IsValidChar(ch))
            strKept += ch;
    }
    if (strKept.size() != strInserted.size()) {
        QApplication::beep();
        QString strFiltered = strNew.left(nPrefix) + strKept + strNew.right(nSuffix);
        setText(strFiltered);
        setCursorPosition(static_cast<int>(nPrefix + strKept.size()));
    }
    m_strShownText = text();
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Escape:
        m_bEsc = true;
        CommitEdit();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CommitEdit();
        return;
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
    for (QChar ch : strText) {
        if (!IsValidChar(ch)) {
            QApplication::beep();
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
    EndEdit();
}

void CInPlaceEdit::CommitEdit()
{
    if (!m_bEditing)
        return;
    if (hasFocus() && m_pGrid)
        m_pGrid->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

void CInPlaceEdit::EndEdit()
{
    if (!m_bEditing)
        return;
    m_bEditing = false;
    std::string strText = m_bEsc ? m_strInitText : FromQString(text());
    QPointer<CEditListCtrl> pGrid = m_pGrid;
    // The editor is closed before the grid hears of the edit, so the grid's owner may refill
    // or rebuild the grids in its handler.
    clearFocus();
    hide();
    if (pGrid)
        pGrid->OnEndLabelEdit(m_nRow, m_nCol, strText);
}
