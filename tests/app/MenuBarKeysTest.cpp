/*
 * Checks keyboard access to the main window's menu bar: entering it with F10 or a lone Alt, moving
 * with the arrows, running a command and leaving again. The fixture shows the window with the
 * focus on one button, and the tests tell three states apart: a highlighted title, an open popup,
 * and a menu bar that has let go. Keys are sent to whichever widget would receive them from a
 * user, so each step depends on the state the previous one left.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/AboutDlg.h"

namespace {

// An upper limit only: the waits return as soon as their condition holds, so the full time passes
// only on a failure.
const int kWaitMs = 10000;

class MenuBarKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(ShowActive(&m_dlg));
        m_pRead = static_cast<QPushButton*>(m_dlg.GetDlgItem(CZoktDlg::IDC_READ));
        // A widget can have the keyboard focus only in the active window, so this follows
        // ShowActive. The button is the known place to which the focus must return when the menus
        // let go.
        m_pRead->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_pRead->hasFocus(); }, kWaitMs));
    }

    QMenuBar* Bar() const { return m_dlg.GetMenuBar(); }
    // The menu bar reports its highlighted title as an action, so a popup is compared by its menu
    // action and not by the menu itself.
    QAction* Popup(int nPosition) const { return m_dlg.GetSubMenu(nPosition)->menuAction(); }

    // The menu bar is in its keyboard navigation with that popup highlighted and none open.
    bool Highlighted(int nPosition) const
    {
        return Bar()->hasFocus() && Bar()->activeAction() == Popup(nPosition) &&
               !QApplication::activePopupWidget();
    }
    // The menu bar has let go: nothing highlighted, the focus back where it was.
    bool LetGo() const
    {
        return !Bar()->activeAction() && !QApplication::activePopupWidget() && m_pRead->hasFocus();
    }
    // The popup at that position is open with that item active.
    bool Open(int nPosition, int nCommand) const
    {
        QMenu* pMenu = m_dlg.GetSubMenu(nPosition);
        return QApplication::activePopupWidget() == pMenu && pMenu->isVisible() &&
               pMenu->activeAction() == m_dlg.GetMenuAction(nCommand);
    }

    void Key(Qt::Key eKey, Qt::KeyboardModifiers eMods = Qt::NoModifier)
    {
        // An open popup takes the keyboard while focusWidget may still name the widget beneath it,
        // so the popup is asked for first.
        QWidget* pTarget = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                             : QApplication::focusWidget();
        QTest::keyClick(pTarget, eKey, eMods);
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
    QPushButton* m_pRead = nullptr;
};

// A lone Alt: pressed and released with nothing between.
void LoneAlt(QWidget* pTarget)
{
    // Two separate events are sent, so that the release directly follows the press; any key
    // between them would make Alt a modifier.
    QTest::keyPress(pTarget, Qt::Key_Alt);
    QTest::keyRelease(pTarget, Qt::Key_Alt);
}

} // namespace

TEST_F(MenuBarKeysTest, F10OrALoneAltHighlightsTheFirstMenuAndTheArrowsEnterAndEscNavigate)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> fnEnter;
    };
    const Case kCases[] = {
        {"F10", [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_F10); }},
        {"a lone Alt", LoneAlt},
    };
    for (const Case& c : kCases) {
        c.fnEnter(QApplication::focusWidget());
        ASSERT_TRUE(QTest::qWaitFor([this] { return Highlighted(0); }, kWaitMs)) << c.name;
        // The arrows move along the bar; Down opens the highlighted popup at its first item.
        Key(Qt::Key_Right);
        EXPECT_TRUE(Highlighted(1)) << c.name;
        Key(Qt::Key_Left);
        // The first Left goes from title 1 to 0, the second wraps from 0 to 2, the last. The two
        // Rights further down lead back the same way, from 2 over 0 to 1.
        Key(Qt::Key_Left);
        EXPECT_TRUE(Highlighted(2)) << c.name << ": Left from the first wraps to the last";
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        Key(Qt::Key_Down);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return Open(1, CZoktDlg::ID_SETUP_CONNECTION); }, kWaitMs))
            << c.name;
        // The popup opened with its first item active, so one Down reaches the second.
        Key(Qt::Key_Down);
        EXPECT_TRUE(Open(1, CZoktDlg::ID_SEND_TCPIP_CONFIG)) << c.name;
        // Esc closes the popup and keeps its title highlighted; a second Esc lets go.
        Key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Highlighted(1); }, kWaitMs)) << c.name;
        Key(Qt::Key_Escape);
        EXPECT_TRUE(LetGo()) << c.name;
        EXPECT_TRUE(m_dlg.isVisible()) << c.name << ": Esc in the menus does not close the window";
        // The same key again leaves the navigation.
        c.fnEnter(QApplication::focusWidget());
        ASSERT_TRUE(QTest::qWaitFor([this] { return Highlighted(0); }, kWaitMs)) << c.name;
        // By now the focus is on the menu bar and no longer on the button, so the focus widget is
        // looked up again.
        c.fnEnter(QApplication::focusWidget());
        EXPECT_TRUE(LetGo()) << c.name;
    }
}

TEST_F(MenuBarKeysTest, EnterOpensTheHighlightedMenuAndRunsItsCommand)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Highlighted(0); }, kWaitMs));
    // Left from the first title wraps to the last, at position 2, whose first item is the About
    // command.
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Open(2, CZoktDlg::ID_ABOUT); }, kWaitMs));
    // The driver is set up before the Return that runs the command, because a modal dialog can
    // hold that call until something closes it.
    auto pAbout = CModalDialogDriver::When<CAboutDlg>([](CAboutDlg* pDlg) { pDlg->accept(); });
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&pAbout] { return pAbout->Ran(); }, kWaitMs));
    EXPECT_FALSE(pAbout->LeftOpen());
    EXPECT_TRUE(m_dlg.isVisible());
}

TEST_F(MenuBarKeysTest, AltWithAnotherKeyOrOtherFunctionKeysLeaveTheMenusAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> fnKeys;
    };
    const Case kCases[] = {
        {"Alt+X", [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_X, Qt::AltModifier); }},
        {"Alt+F", [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_F, Qt::AltModifier); }},
        {"Alt with Ctrl",
         [](QWidget* pTarget) {
             // Ctrl goes down while Alt is held, so the release of Alt no longer ends a lone Alt.
             QTest::keyPress(pTarget, Qt::Key_Alt);
             QTest::keyClick(pTarget, Qt::Key_Control, Qt::AltModifier);
             QTest::keyRelease(pTarget, Qt::Key_Alt);
         }},
        {"Shift+F10",
         [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_F10, Qt::ShiftModifier); }},
        {"Ctrl+F10",
         [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_F10, Qt::ControlModifier); }},
        {"F9", [](QWidget* pTarget) { QTest::keyClick(pTarget, Qt::Key_F9); }},
    };
    for (const Case& c : kCases) {
        c.fnKeys(QApplication::focusWidget());
        // Effects that arrive through the event loop are let in first, so a menu that opens late
        // is noticed too.
        QCoreApplication::processEvents();
        EXPECT_TRUE(LetGo()) << c.name;
        // A menu a case opened is closed, so that the next case starts as this one did.
        while (QWidget* pPopup = QApplication::activePopupWidget())
            pPopup->close();
        // The next case sends its keys to the focus widget, and LetGo requires the focus to be on
        // this button.
        m_pRead->setFocus();
    }
}
