#include "app/MenuBarStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

CMenuBarStyle::CMenuBarStyle(QMenuBar* pMenuBar) : m_pMenuBar(pMenuBar)
{
    setParent(pMenuBar);
}

void CMenuBarStyle::Install(QMenuBar* pMenuBar)
{
    auto* pStyle = new CMenuBarStyle(pMenuBar);
    pMenuBar->setStyle(pStyle);
    // F10 is looked for in every widget of the window, whichever of them has the focus.
    qApp->installEventFilter(pStyle);
}

int CMenuBarStyle::styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                             QStyleHintReturn* pReturn) const
{
    if (eHint == QStyle::SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(eHint, pOption, pWidget, pReturn);
}

bool CMenuBarStyle::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::KeyPress || !pWatched->isWidgetType())
        return QProxyStyle::eventFilter(pWatched, pEvent);
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    if (pKey->key() != Qt::Key_F10 || (pKey->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QProxyStyle::eventFilter(pWatched, pEvent);
    // Open menus are windows of their own: F10 there, or in another window, is not ours.
    if (static_cast<QWidget*>(pWatched)->window() != m_pMenuBar->window() ||
        !m_pMenuBar->isVisible() || !m_pMenuBar->isEnabled())
        return QProxyStyle::eventFilter(pWatched, pEvent);
    if (!pKey->isAutoRepeat())
        ToggleNavigation();
    return true;
}

void CMenuBarStyle::ToggleNavigation()
{
    // The menu bar's own handling of a lone Alt: it arms on the Alt key's shortcut check in its
    // window and acts on the Alt key's release. A key event of the Alt key reads as carrying
    // the Alt modifier when it is made without it.
    QWidget* pWindow = m_pMenuBar->window();
    QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(pWindow, &altDown);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(pWindow, &altUp);
}
