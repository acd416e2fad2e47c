#include "WindowDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/EditListCtrl.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"

namespace windriver {

bool WaitUntil(const std::function<bool()>& fnDone, int nLimitMs)
{
    return QTest::qWaitFor(fnDone, nLimitMs);
}

void ClickWidget(QWidget* pWidget)
{
    ASSERT_NE(pWidget, nullptr);
    ASSERT_TRUE(pWidget->isVisible());
    QTest::mouseClick(pWidget, Qt::LeftButton, Qt::NoModifier, pWidget->rect().center());
}

void TypeSpecialKey(Qt::Key eKey)
{
    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_NE(pFocus, nullptr) << eKey;
    QTest::keyClick(pFocus, eKey);
}

QPoint CellCenter(const CEditListCtrl* pGrid, int nRow, int nCol)
{
    // A row scrolled out of view gives a point outside the viewport, so scroll to it before
    // clicking.
    return pGrid->visualRect(pGrid->model()->index(nRow, nCol)).center();
}

void TypeKeys(const std::string& strText)
{
    for (char c : strText) {
        // A key can move the focus, so a pointer kept from the previous character could name the
        // wrong widget.
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr) << strText;
        QTest::keyClick(pFocus, c);
    }
}

void ClickMenuItem(CZoktDlg& dlg, const char* pszMenu, const char* pszItem)
{
    QMenuBar* pBar = dlg.GetMenuBar();
    QMenu* pMenu = nullptr;
    for (QAction* pAction : pBar->actions()) {
        if (pAction->text() == QString::fromLatin1(pszMenu))
            pMenu = pAction->menu();
    }
    ASSERT_NE(pMenu, nullptr) << pszMenu;
    QTest::mouseClick(pBar, Qt::LeftButton, Qt::NoModifier,
                      pBar->actionGeometry(pMenu->menuAction()).center());
    ASSERT_TRUE(WaitUntil([pMenu] { return pMenu->isVisible(); })) << pszMenu;
    QAction* pItem = nullptr;
    // Searched after the menu has opened, so that changes made to its items on opening count.
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == QString::fromLatin1(pszItem))
            pItem = pAction;
    }
    ASSERT_NE(pItem, nullptr) << pszItem;
    ASSERT_TRUE(pItem->isEnabled()) << pszItem;
    QTest::mouseClick(pMenu, Qt::LeftButton, Qt::NoModifier, pMenu->actionGeometry(pItem).center());
}

void ChooseWithMouse(QComboBox* pCombo, const char* pszText)
{
    ASSERT_NE(pCombo, nullptr);
    const int nIndex = pCombo->findText(QString::fromLatin1(pszText));
    QStringList listEntries;
    for (int i = 0; i < pCombo->count(); ++i)
        listEntries << pCombo->itemText(i);
    ASSERT_GE(nIndex, 0) << pszText << " is not among " << listEntries.join(", ").toStdString();
    ClickWidget(pCombo);
    QAbstractItemView* pView = pCombo->view();
    ASSERT_TRUE(WaitUntil([pView] { return pView->isVisible(); })) << pszText;
    const QModelIndex index = pView->model()->index(nIndex, 0);
    pView->scrollTo(index);
    // An open list takes no click within a double-click time of opening (the click that
    // opened it must not also choose) unless the pointer has moved away from where that click
    // was made; so the pointer goes over the list's corner farthest from it first, as a hand
    // moving to the entry would, instead of waiting for that time.
    QWidget* pViewport = pView->viewport();
    const QPoint opened = pCombo->mapToGlobal(pCombo->rect().center());
    const QRect inner = pViewport->rect().adjusted(2, 2, -2, -2);
    QPoint farthest = inner.topLeft();
    for (const QPoint& corner :
         {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        if ((pViewport->mapToGlobal(corner) - opened).manhattanLength() >
            (pViewport->mapToGlobal(farthest) - opened).manhattanLength())
            farthest = corner;
    }
    // The moves go to the list's window as the window system's own events, handled before
    // the click; moving the X pointer would have them arrive some time later.
    QWindow* pWindow = pViewport->window()->windowHandle();
    ASSERT_NE(pWindow, nullptr) << pszText;
    auto MoveTo = [pWindow, pViewport](const QPoint& point) {
        QTest::mouseMove(pWindow, pWindow->mapFromGlobal(pViewport->mapToGlobal(point)));
    };
    MoveTo(farthest);
    const QPoint point = pView->visualRect(index).center();
    MoveTo(point);
    QTest::mouseClick(pViewport, Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(WaitUntil([pView] { return !pView->isVisible(); })) << pszText;
    EXPECT_EQ(pCombo->currentIndex(), nIndex) << pszText;
}

CBoxWatcher::CBoxWatcher()
{
    m_timer.setInterval(20);
    // The timer is a member and goes with the watcher, so the captured this stays valid at each
    // tick.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox || !pBox->isVisible())
            return;
        m_vecTexts.push_back(FromQString(pBox->text()));
        // Without a set default the first button serves, and a box with no buttons is rejected;
        // left open, a modal box would hold up the test.
        QAbstractButton* pButton = pBox->defaultButton();
        if (!pButton && !pBox->buttons().isEmpty())
            pButton = pBox->buttons().front();
        if (pButton)
            pButton->click();
        else
            pBox->reject();
    });
    m_timer.start();
}

} // namespace windriver
