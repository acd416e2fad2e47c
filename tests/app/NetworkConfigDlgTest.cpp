/*
 * Checks how the network dialog reads a stored address, shows it in four fields and writes the
 * result to a TCP connection, an SSL connection and a shared flag. SNetworkRig owns these objects
 * and wires them into the dialog, so a test compares the rig's members after OK or Cancel. Tests
 * that depend on the initial focus go through RunWithFocus, which runs the dialog in its own loop
 * and acts from inside it; the others show it directly or only build it. Keys go to the widget
 * that has the focus, so the dialog's own moves between fields decide where the text lands.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/IpAddressCtrl.h"
#include "app/NetworkConfigDlg.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"

namespace {

// An upper bound, not a pause: qWaitFor returns as soon as the focus is there. The driver stops
// its own time limit before it calls the action, so that limit does not end this wait.
const int kFocusWaitMs = 10000;

// Joins the field texts as they stand, without turning them into numbers: a blank field leaves
// nothing between its dots, so blank, 168, blank, 4 gives ".168..4".
std::string Shown(const CIpAddressCtrl* pControl)
{
    std::string strShown;
    for (int i = 0; i < 4; ++i)
        strShown += (i ? "." : "") + pControl->Field(i)->text().toStdString();
    return strShown;
}

// A dialog over one instrument and two connections of its own.
struct SNetworkRig
{
    explicit SNetworkRig(const char* pszFamily, bool bIsSSL, const std::string& strAddress)
        : instrument(pszFamily, nullptr), bFlag(bIsSSL)
    {
        tcp.m_strAddress = strAddress;
        ssl.m_strAddress = strAddress;
        // The dialog works through these pointers, so they are set before OnInitDialog fills the
        // controls from them. The tests then see what OK writes directly in the rig's members.
        dlg.m_pInstrument = &instrument;
        dlg.m_pTcpConnection = &tcp;
        dlg.m_pSslConnection = &ssl;
        dlg.m_pbIsSSL = &bFlag;
        dlg.OnInitDialog();
    }

    // The dialog is declared last and therefore destroyed first, while the objects it points to
    // still exist.
    CFakeInstrument instrument;
    CTcpConnection tcp;
    CSslConnection ssl;
    bool bFlag;
    CNetworkConfigDlg dlg;
};

// Runs the dialog as Config does and hands it to fnAct once it is active with the focus in its
// first field; false when it never got there.
bool RunWithFocus(SNetworkRig& rig, const std::function<void(CNetworkConfigDlg*)>& fnAct)
{
    bool bFocused = false;
    auto pDriver = CModalDialogDriver::When<CNetworkConfigDlg>([&](CNetworkConfigDlg* pDlg) {
        QLineEdit* pFirst = pDlg->m_ipAddress->Field(0);
        bFocused = QTest::qWaitForWindowActive(pDlg) &&
                   QTest::qWaitFor([pFirst] { return pFirst->hasFocus(); }, kFocusWaitMs);
        // Without the focus the action is skipped and the dialog stays open; the driver then
        // rejects it, ShowDialog returns and the result is false.
        if (bFocused)
            fnAct(pDlg);
    });
    // Returns only when the dialog is closed, so the driver has to be waiting before this call.
    // Its action runs inside the call, while the locals it captured by reference are alive.
    rig.dlg.ShowDialog(&rig.instrument, &rig.tcp, &rig.ssl, &rig.bFlag);
    return pDriver->Ran() && bFocused;
}

// Types each character into the widget that has the focus when it is typed.
void TypeKeys(const std::string& strKeys)
{
    // The focus is looked up anew for every character, because a third digit or a dot may have
    // moved it to the next field.
    for (char c : strKeys)
        QTest::keyClick(QApplication::focusWidget(), c);
}

} // namespace

TEST(NetworkConfigDlgTest, ReadsTheStoredAddressAsDottedNumbers)
{
    struct Case
    {
        const char* address;
        std::array<int, 4> anFields;
    };
    // 300 is 256 + 44 and so gives 44; -1 has all bits set and gives 255. The low byte of
    // 99999999999 is 255 too, the same as that of the largest int, so this case holds whether the
    // number wraps or is limited.
    const Case kCases[] = {
        {"10.1.2.3", {10, 1, 2, 3}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.255.255.255", {255, 255, 255, 255}},
        // Each number keeps its low 8 bits.
        {"300.1.2.3", {44, 1, 2, 3}},
        {"-1.0.0.1", {255, 0, 0, 1}},
        {"99999999999.0.0.1", {255, 0, 0, 1}},
        // Blanks before a number are read over; text after the fourth is not looked at.
        {" 10. 1.2.3", {10, 1, 2, 3}},
        {"10.1.2.3junk", {10, 1, 2, 3}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        // Not four dot-separated numbers: 0.0.0.0.
        {"10 .1.2.3", {0, 0, 0, 0}},
        {"10.1.2", {0, 0, 0, 0}},
        {"10..2.3", {0, 0, 0, 0}},
        {"instrument.local", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CNetworkConfigDlg::ParseAddress(c.address), c.anFields) << c.address;
}

TEST(NetworkConfigDlgTest, OffersTheSslChoiceOnlyToTheTlsFamilies)
{
    EnsureApplication();
    struct Case
    {
        const char* family;
        bool bIsSSL;
        std::string strAddress;
        bool bEnabled;
        bool bChecked;
        std::string strShown;
    };
    // The second case has the flag on for a family without the choice: the box is disabled and
    // unchecked while the flag stays true. The last one shows that text which is no address
    // appears as 0.0.0.0.
    const Case kCases[] = {
        {"Tavik", false, "10.1.2.3", false, false, "10.1.2.3"},
        {"Tavik", true, "10.1.2.3", false, false, "10.1.2.3"},
        {"Norrim", false, "192.168.0.20", true, false, "192.168.0.20"},
        {"Norrim", true, "192.168.0.20", true, true, "192.168.0.20"},
        {"Morlan", true, "0.0.0.0", true, true, "0.0.0.0"},
        {"Quillet", true, "not an address", true, true, "0.0.0.0"},
    };
    for (const Case& c : kCases) {
        SNetworkRig rig(c.family, c.bIsSSL, c.strAddress);
        std::string strName = std::string(c.family) + (c.bIsSSL ? " TLS" : " TCP");
        EXPECT_EQ(rig.dlg.windowTitle(), QStringLiteral("Network Configuration"));
        EXPECT_EQ(rig.dlg.m_checkSsl->text(), QStringLiteral("SSL")) << strName;
        EXPECT_EQ(rig.dlg.m_checkSsl->isEnabled(), c.bEnabled) << strName;
        EXPECT_EQ(rig.dlg.m_checkSsl->isChecked(), c.bChecked) << strName;
        EXPECT_EQ(Shown(rig.dlg.m_ipAddress), c.strShown) << strName;
        // Opening the dialog changes nothing, also not the flag of a family without TLS.
        EXPECT_EQ(rig.bFlag, c.bIsSSL) << strName;
    }
}

TEST(NetworkConfigDlgTest, OkWritesTheAddressIntoBothConnectionsAndTheOfferedChoice)
{
    EnsureApplication();
    struct Case
    {
        const char* name;
        const char* family;
        bool bIsSSL;
        bool bCheck; // set where the box is enabled
        std::array<const char*, 4> aszFields;
        bool bFlagAfter;
        std::string strAddress;
    };
    // In "no TLS, flag kept off" bCheck is true but is not applied, as the box is disabled. A
    // typed 999 is limited to 255, unlike a stored number, which keeps its low 8 bits and would
    // give 231.
    const Case kCases[] = {
        {"TLS on", "Morlan", false, true, {"10", "0", "0", "7"}, true, "10.0.0.7"},
        {"TLS off", "Norrim", true, false, {"172", "16", "5", "1"}, false, "172.16.5.1"},
        // The box is disabled: the flag the other families use stays as it was.
        {"no TLS, flag kept on", "Tavik", true, false, {"10", "0", "0", "8"}, true, "10.0.0.8"},
        {"no TLS, flag kept off", "Tavik", false, true, {"10", "0", "0", "9"}, false, "10.0.0.9"},
        {"blank fields read as 0",
         "Quillet",
         false,
         false,
         {"", "168", "", "4"},
         false,
         "0.168.0.4"},
        {"a field above 255", "Quillet", false, false, {"999", "1", "2", "3"}, false, "255.1.2.3"},
    };
    for (const Case& c : kCases) {
        // The starting address differs from every expected one, so a connection that OK did not
        // write shows up.
        SNetworkRig rig(c.family, c.bIsSSL, "1.2.3.4");
        rig.dlg.show();
        // setChecked works on a disabled box as well, so the test must ask first to stay within
        // what a user can do.
        if (rig.dlg.m_checkSsl->isEnabled())
            rig.dlg.m_checkSsl->setChecked(c.bCheck);
        for (int i = 0; i < 4; ++i)
            rig.dlg.m_ipAddress->Field(i)->setText(QString::fromLatin1(c.aszFields[i]));
        rig.dlg.OnOK();
        EXPECT_EQ(rig.dlg.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(rig.bFlag, c.bFlagAfter) << c.name;
        EXPECT_EQ(rig.tcp.m_strAddress, c.strAddress) << c.name;
        EXPECT_EQ(rig.ssl.m_strAddress, c.strAddress) << c.name;
    }
}

TEST(NetworkConfigDlgTest, CancelChangesNothing)
{
    EnsureApplication();
    SNetworkRig rig("Norrim", true, "10.1.2.3");
    rig.dlg.show();
    rig.dlg.m_checkSsl->setChecked(false);
    rig.dlg.m_ipAddress->Field(0)->setText(QStringLiteral("99"));
    // QDialog turns Escape into reject(). Rejected is also the result of a dialog that was never
    // finished, so the visibility check is what shows that it closed.
    QTest::keyClick(&rig.dlg, Qt::Key_Escape);
    EXPECT_FALSE(rig.dlg.isVisible());
    EXPECT_EQ(rig.dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(rig.bFlag);
    EXPECT_EQ(rig.tcp.m_strAddress, "10.1.2.3");
    EXPECT_EQ(rig.ssl.m_strAddress, "10.1.2.3");
}

TEST(NetworkConfigDlgTest, TypingMovesThroughTheFields)
{
    EnsureApplication();
    SNetworkRig rig("Morlan", false, "0.0.0.0");
    ASSERT_TRUE(ShowActive(&rig.dlg));
    // Starts from empty fields, so that the digits typed below are counted from the first one.
    rig.dlg.m_ipAddress->ClearAddress();
    rig.dlg.m_ipAddress->Field(0)->setFocus();
    // A third digit or a dot after digits moves on; a value above 255 becomes 255 when its
    // field is left.
    QTest::keyClicks(QApplication::focusWidget(), "192");
    // The focus is looked up once per keyClicks call, so each call holds the keys of one field
    // only. Here the third digit leaves the field and 300 becomes 255.
    QTest::keyClicks(QApplication::focusWidget(), "300");
    QTest::keyClicks(QApplication::focusWidget(), "7.");
    QTest::keyClicks(QApplication::focusWidget(), "42");
    EXPECT_EQ(Shown(rig.dlg.m_ipAddress), "192.255.7.42");
    // Over the fields shown: the dot after a third digit does not skip the next field.
    rig.dlg.m_ipAddress->SetAddress(0, 0, 0, 0);
    rig.dlg.m_ipAddress->Field(0)->setFocus();
    rig.dlg.m_ipAddress->Field(0)->selectAll();
    // "127" moves on by its third digit, so the dot after it arrives in the second field, where
    // nothing has been typed yet. It must not move on again, or the first 0 would land in the
    // third field.
    for (char c : std::string("127.0.0.1"))
        QTest::keyClick(QApplication::focusWidget(), c);
    EXPECT_EQ(Shown(rig.dlg.m_ipAddress), "127.0.0.1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rig.dlg.result(), QDialog::Accepted) << "Enter presses OK";
    EXPECT_EQ(rig.tcp.m_strAddress, "127.0.0.1");
}

TEST(NetworkConfigDlgTest, AnAddressTypedRightAfterOpeningReplacesTheOneShown)
{
    EnsureApplication();
    struct Case
    {
        const char* stored;
        const char* typed;
        const char* address;
    };
    // The third case types short numbers over longer ones, where digits left from the old address
    // would show.
    const Case kCases[] = {
        {"0.0.0.0", "127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "192.168.0.20", "192.168.0.20"},
        {"192.168.100.200", "10.1.2.3", "10.1.2.3"},
        {"172.16.5.1", "8.8.4.4", "8.8.4.4"},
    };
    for (const Case& c : kCases) {
        SNetworkRig rig("Norrim", false, c.stored);
        ASSERT_TRUE(RunWithFocus(rig, [&c](CNetworkConfigDlg* pDlg) {
            TypeKeys(c.typed);
            EXPECT_EQ(Shown(pDlg->m_ipAddress), c.address) << c.stored;
            // Enter has to close the dialog within the action: one left open is rejected by the
            // driver, and the Accepted check below would fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        })) << c.stored;
        EXPECT_EQ(rig.dlg.result(), QDialog::Accepted) << c.stored;
        EXPECT_EQ(rig.tcp.m_strAddress, c.address) << c.stored;
        EXPECT_EQ(rig.ssl.m_strAddress, c.address) << c.stored;
    }
}

TEST(NetworkConfigDlgTest, AFieldEnteredByClickTabOrTheMoveOnIsTypedOver)
{
    EnsureApplication();
    enum EEnter
    {
        Click,
        Tab,
        Backtab,
        Typing, // the field the keys before moved on to
    };
    struct Step
    {
        const char* name;
        EEnter eEnter;
        int nField; // the field clicked
        const char* typed;
        const char* shown;
    };
    // The steps run in one dialog and build on each other. After the click on the first field "1"
    // replaces 10; then "92" completes 192 and moves on, and "5" replaces 20 in the second field.
    // The dot of ".3" leaves that field, and "3" replaces 8 in the third.
    const Step kSteps[] = {
        {"a click", Click, 2, "7", "10.20.7.40"},
        {"Tab", Tab, 0, "9", "10.20.7.9"},
        {"Shift+Tab", Backtab, 0, "8", "10.20.8.9"},
        {"a click on the first field", Click, 0, "1", "1.20.8.9"},
        {"three digits move on", Typing, 0, "925", "192.5.8.9"},
        {"a dot moves on", Typing, 0, ".3", "192.5.3.9"},
    };
    SNetworkRig rig("Tavik", false, "10.20.30.40");
    ASSERT_TRUE(RunWithFocus(rig, [&kSteps](CNetworkConfigDlg* pDlg) {
        for (const Step& step : kSteps) {
            if (step.eEnter == Click) {
                QLineEdit* pField = pDlg->m_ipAddress->Field(step.nField);
                QTest::mouseClick(pField, Qt::LeftButton, Qt::NoModifier, pField->rect().center());
                ASSERT_TRUE(pField->hasFocus()) << step.name;
            } else if (step.eEnter == Tab || step.eEnter == Backtab) {
                QTest::keyClick(QApplication::focusWidget(),
                                step.eEnter == Tab ? Qt::Key_Tab : Qt::Key_Backtab);
            }
            TypeKeys(step.typed);
            EXPECT_EQ(Shown(pDlg->m_ipAddress), step.shown) << step.name;
        }
        // A click into the field being typed in places the caret: the text stays.
        QLineEdit* pThird = pDlg->m_ipAddress->Field(2);
        // One pixel from the left edge puts the caret before the 3, so typing 1 gives 13. Had the
        // click selected the text, the field would show 1.
        QTest::mouseClick(pThird, Qt::LeftButton, Qt::NoModifier, QPoint(1, pThird->height() / 2));
        TypeKeys("1");
        EXPECT_EQ(Shown(pDlg->m_ipAddress), "192.5.13.9");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }));
    EXPECT_EQ(rig.tcp.m_strAddress, "192.5.13.9");
}
