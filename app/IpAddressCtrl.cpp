/*
 * Builds one address entry from four line edits and three dot labels inside a frame. Typed digits
 * arrive through textEdited, which moves the focus on, and leaving a field raises editingFinished,
 * which clamps it. The fields' other events pass through eventFilter first: TakeFocusEvent sees
 * each one, then '.' and Backspace are handled. Apart from the child widgets, the only state kept
 * between events is m_pClickedField.
 */
#include "app/IpAddressCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CIpAddressCtrl::CIpAddressCtrl(QWidget* pParent) : QFrame(pParent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // The pattern limits digits, not the range, so 999 can be typed until ClampField runs. It also
    // accepts blank text, without which QLineEdit would hold back editingFinished for an empty
    // field.
    auto* pValidator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        auto* pField = new QLineEdit(this);
        pField->setFrame(false);
        pField->setAlignment(Qt::AlignCenter);
        pField->setValidator(pValidator);
        pField->setMaxLength(3);
        pField->installEventFilter(this);
        // textEdited is raised by the user's edits and not by setText, so SetAddress can fill in
        // "192" without moving the focus.
        connect(pField, &QLineEdit::textEdited, this, [this, i](const QString& strText) {
            if (strText.size() == 3 && i < 3)
                FocusField(i + 1);
        });
        connect(pField, &QLineEdit::editingFinished, this, [this, i] { ClampField(i); });
        m_apFields[static_cast<std::size_t>(i)] = pField;
    }
    for (QWidget*& pDot : m_apDots) {
        auto* pLabel = new QLabel(QStringLiteral("."), this);
        pLabel->setAlignment(Qt::AlignCenter);
        pDot = pLabel;
    }
    setFocusProxy(m_apFields[0]);
}

void CIpAddressCtrl::SetAddress(int nField0, int nField1, int nField2, int nField3)
{
    const int anValues[4] = {nField0, nField1, nField2, nField3};
    // Wraps to the low 8 bits instead of clamping: 256 shows as 0 and -1 as 255.
    for (int i = 0; i < 4; ++i)
        Field(i)->setText(QString::number(anValues[i] & 0xFF));
}

int CIpAddressCtrl::GetAddress(int& nField0, int& nField1, int& nField2, int& nField3) const
{
    nField0 = FieldValue(0);
    nField1 = FieldValue(1);
    nField2 = FieldValue(2);
    nField3 = FieldValue(3);
    int nFilled = 0;
    for (QLineEdit* pField : m_apFields) {
        if (!pField->text().isEmpty())
            ++nFilled;
    }
    return nFilled;
}

void CIpAddressCtrl::ClearAddress()
{
    for (QLineEdit* pField : m_apFields)
        pField->clear();
}

int CIpAddressCtrl::FieldValue(int nIndex) const
{
    // Blank text converts to 0. The limit is repeated here because a field still being edited has
    // not been through ClampField.
    const int nValue = Field(nIndex)->text().toInt();
    return nValue > 255 ? 255 : nValue;
}

void CIpAddressCtrl::ClampField(int nIndex)
{
    QLineEdit* pField = Field(nIndex);
    if (!pField->text().isEmpty() && pField->text().toInt() > 255)
        pField->setText(QStringLiteral("255"));
}

void CIpAddressCtrl::FocusField(int nIndex)
{
    QLineEdit* pField = Field(nIndex);
    pField->setFocus(Qt::TabFocusReason);
    pField->selectAll();
}

bool CIpAddressCtrl::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (TakeFocusEvent(pWatched, pEvent))
        return true;
    if (pEvent->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        for (int i = 0; i < 4; ++i) {
            if (pWatched != Field(i))
                continue;
            if (pKey->key() == Qt::Key_Period) {
                // A field just entered (its text all selected) or empty keeps the focus, so a
                // dot typed after a third digit moved on does not skip a field.
                QLineEdit* pField = Field(i);
                // After "192" the focus is already in the next field, so the '.' is swallowed
                // there; after "10" nothing is selected and it moves on.
                const bool bEntered =
                    pField->text().isEmpty() || pField->selectedText() == pField->text();
                if (i < 3 && !bEntered)
                    FocusField(i + 1);
                return true;
            }
            if (pKey->key() == Qt::Key_Backspace && i > 0 && Field(i)->text().isEmpty()) {
                FocusField(i - 1);
                // Drops the selection FocusField made, so the next Backspace deletes one digit and
                // not the whole field.
                Field(i - 1)->end(false);
                return true;
            }
        }
    }
    return QFrame::eventFilter(pWatched, pEvent);
}

bool CIpAddressCtrl::TakeFocusEvent(QObject* pWatched, QEvent* pEvent)
{
    // Only the four fields are watched.
    auto* pField = qobject_cast<QLineEdit*>(pWatched);
    if (!pField)
        return false;
    switch (pEvent->type()) {
    case QEvent::FocusIn: {
        // A field entered in any way has its text selected, so that typing replaces it. The
        // click that brought the focus must not place the caret afterwards.
        const Qt::FocusReason eReason = static_cast<QFocusEvent*>(pEvent)->reason();
        if (eReason != Qt::PopupFocusReason)
            pField->selectAll();
        // Qt gives the focus before it delivers the press, so the press finds this set and is
        // swallowed. A later click in the same field finds null and places the caret.
        m_pClickedField = eReason == Qt::MouseFocusReason ? pField : nullptr;
        return false;
    }
    case QEvent::FocusOut:
        m_pClickedField = nullptr;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        return pField == m_pClickedField;
    case QEvent::MouseButtonRelease:
        if (pField != m_pClickedField)
            return false;
        m_pClickedField = nullptr;
        return true;
    default:
        return false;
    }
}

void CIpAddressCtrl::resizeEvent(QResizeEvent* pEvent)
{
    QFrame::resizeEvent(pEvent);
    const QRect rect = contentsRect();
    const int nDot = qMax(4, rect.width() / 20);
    // Integer division leaves spare pixels at the right: width 200 gives dots of 10 and fields of
    // 42, 198 in all.
    const int nField = (rect.width() - 3 * nDot) / 4;
    int nX = rect.left();
    for (int i = 0; i < 4; ++i) {
        Field(i)->setGeometry(nX, rect.top(), nField, rect.height());
        nX += nField;
        if (i < 3) {
            m_apDots[static_cast<std::size_t>(i)]->setGeometry(nX, rect.top(), nDot, rect.height());
            nX += nDot;
        }
    }
}
