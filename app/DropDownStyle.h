#pragma once

#include <QProxyStyle>

class QComboBox;

// The look of every drop-down list of the window and its dialogs: the list opens below its
// field (above it only where the screen has no room below), at most as many rows high as the
// box's visible-item count (ten unless the box sets it), with a scroll bar for the rest. The
// desktop style would instead lay the whole list over the field, as tall as its choices and the
// screen allow.
class CDropDownStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Gives the box this style; one instance serves every box while the application lives.
    static void Apply(QComboBox* pCombo);

    int styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override;

private:
    CDropDownStyle();
};
