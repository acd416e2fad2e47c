#pragma once

#include <QProxyStyle>

class QMenuBar;

// The menu bar's style: the application's, with the menu bar's keyboard navigation turned on.
// A lone Alt (pressed and released with no other key or click between) or F10 anywhere in the
// menu bar's window highlights the first menu; the arrows move along the bar and through an
// open menu, Enter or Down opens the menu highlighted, Esc closes it and then leaves, and the
// same key again leaves. Alt held with another key does not open the navigation.
class CMenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Gives pMenuBar this style; the style goes with the menu bar.
    static void Install(QMenuBar* pMenuBar);

    int styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    explicit CMenuBarStyle(QMenuBar* pMenuBar);
    // Enters or leaves the navigation as a lone Alt does.
    void ToggleNavigation();

    QMenuBar* m_pMenuBar;
};
