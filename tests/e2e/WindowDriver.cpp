/*
 * Drives widgets with synthetic Qt mouse and key events and waits on their visible state. Menus
 * and drop-down lists take two clicks, one to open the popup and one inside it, with WaitUntil
 * between them. A failed ASSERT leaves just the helper, so the caller runs on with the failure
 * recorded. CBoxWatcher works alongside from a timer, which needs a running event loop, such as
 * that of WaitUntil or of a modal dialog.
 */
#include "WindowDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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
    // opened it must not also choose); on a loaded machine that time may end late, and the
    // click is made again, as a user would.
    bool bClosed = false;
    // With a double-click interval of 400 ms a try waits 500 ms, then up to 3000 ms for the list
    // to close: about 17.5 s for five tries.
    for (int nTry = 0; nTry < 5 && !bClosed; ++nTry) {
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QPoint point = pView->visualRect(index).center();
        QTest::mouseMove(pView->viewport(), point);
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        bClosed = WaitUntil([pView] { return !pView->isVisible(); }, 3000);
    }
    ASSERT_TRUE(bClosed) << pszText;
    // A list can also close without a choice, so the index is checked too.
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
