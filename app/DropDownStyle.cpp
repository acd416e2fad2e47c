#include "app/DropDownStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QStyleFactory>

CDropDownStyle::CDropDownStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{}

void CDropDownStyle::Apply(QComboBox* pCombo)
{
    static QPointer<CDropDownStyle> s_pStyle;
    if (!s_pStyle) {
        s_pStyle = new CDropDownStyle;
        // It goes with the application, after the boxes that use it.
        s_pStyle->setParent(qApp);
    }
    pCombo->setStyle(s_pStyle);
    // A list made under the desktop style has its scroll bar switched off for good.
    pCombo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int CDropDownStyle::styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                              QStyleHintReturn* pReturn) const
{
    if (eHint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(eHint, pOption, pWidget, pReturn);
}
