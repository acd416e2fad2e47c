#pragma once

#include <QFrame>
#include <array>

class QLineEdit;

// The IP address control: four fields of 0 to 255 separated by dots. A field takes up to three
// digits; a third digit, or '.' after digits typed into the field, moves on to the next field,
// and a value above 255 becomes 255 when the field is left. A blank field reads as 0. A field
// that takes the focus (opening, Tab, a click, the move on) has its text selected.
class CIpAddressCtrl : public QFrame
{
    Q_OBJECT

public:
    explicit CIpAddressCtrl(QWidget* pParent = nullptr);

    void SetAddress(int nField0, int nField1, int nField2, int nField3);
    // The four field values; returns how many fields are not blank.
    int GetAddress(int& nField0, int& nField1, int& nField2, int& nField3) const;
    void ClearAddress();

    QLineEdit* Field(int nIndex) const { return m_apFields[static_cast<std::size_t>(nIndex)]; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    int FieldValue(int nIndex) const;
    void ClampField(int nIndex);
    void FocusField(int nIndex);
    // Selects a field's text as it takes the focus and swallows the click that gave it; true
    // when the event is taken.
    bool TakeFocusEvent(QObject* pWatched, QEvent* pEvent);

    std::array<QLineEdit*, 4> m_apFields{};
    std::array<QWidget*, 3> m_apDots{};
    // The field a mouse press just gave the focus, until that button is released.
    QLineEdit* m_pClickedField = nullptr;
};
