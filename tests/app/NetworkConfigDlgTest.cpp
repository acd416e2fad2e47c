/*
 * Checks how the network dialog turns a stored address and a TLS flag into controls, and what it
 * writes back on OK, Cancel and Enter. Most cases build an SNetworkRig, which points the dialog at
 * an instrument, two connections and a flag of its own and initialises it; the test then works the
 * controls and compares the rig's objects. Address parsing is checked apart, through a static
 * function that needs no window.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/IpAddressCtrl.h"
#include "app/NetworkConfigDlg.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"

namespace {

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
        // The dialog works through these pointers, so all four are set before OnInitDialog fills
        // the controls from them.
        dlg.m_pInstrument = &instrument;
        dlg.m_pTcpConnection = &tcp;
        dlg.m_pSslConnection = &ssl;
        dlg.m_pbIsSSL = &bFlag;
        dlg.OnInitDialog();
    }

    // Members are destroyed in reverse order: dlg stays last so that it goes while the objects it
    // points to still exist.
    CFakeInstrument instrument;
    CTcpConnection tcp;
    CSslConnection ssl;
    bool bFlag;
    CNetworkConfigDlg dlg;
};

} // namespace

TEST(NetworkConfigDlgTest, ReadsTheStoredAddressAsDottedNumbers)
{
    struct Case
    {
        const char* address;
        std::array<int, 4> anFields;
    };
    // 300 is 256 + 44, so 44 remains. -1 has all low bits set and gives 255. 99999999999 is
    // 0x174876E7FF, which ends in FF, and the largest int ends in FF too, so 255 is right whether
    // the number is cut or clamped. A blank is accepted before a number but not between a number
    // and its dot.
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
    // Widgets can be created only once a QApplication exists, so this comes before the first rig.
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
    // The second Tavik row is the telling one: the flag is on, yet the box is disabled and
    // unchecked, and the flag must still be on afterwards.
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
    // Fields are capped where ParseAddress cuts: 999 becomes 255 here, while its low 8 bits would
    // give 231. In both Tavik rows bCheck is the opposite of the flag.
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
        SNetworkRig rig(c.family, c.bIsSSL, "1.2.3.4");
        rig.dlg.show();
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
    // Both edits differ from what the rig holds, so the checks below fail if anything but OK
    // writes them back.
    rig.dlg.m_checkSsl->setChecked(false);
    rig.dlg.m_ipAddress->Field(0)->setText(QStringLiteral("99"));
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
    // focusWidget() returns null unless a window of the program is active, and the key clicks
    // below need a widget to go to.
    ASSERT_TRUE(ShowActive(&rig.dlg));
    rig.dlg.m_ipAddress->ClearAddress();
    rig.dlg.m_ipAddress->Field(0)->setFocus();
    // A third digit or a dot after digits moves on; a value above 255 becomes 255 when its
    // field is left.
    QTest::keyClicks(QApplication::focusWidget(), "192");
    // The focus widget is asked for anew because typing moves it: "192" fills field 0 and moves
    // on, "300" does the same in field 1 and turns into 255 on leaving, and the dot after "7"
    // leaves field 2.
    QTest::keyClicks(QApplication::focusWidget(), "300");
    QTest::keyClicks(QApplication::focusWidget(), "7.");
    QTest::keyClicks(QApplication::focusWidget(), "42");
    EXPECT_EQ(Shown(rig.dlg.m_ipAddress), "192.255.7.42");
    // Over the fields shown: the dot after a third digit does not skip the next field.
    rig.dlg.m_ipAddress->SetAddress(0, 0, 0, 0);
    rig.dlg.m_ipAddress->Field(0)->setFocus();
    rig.dlg.m_ipAddress->Field(0)->selectAll();
    // Sent one key at a time, since focus can change after each. The 7 of "127" already moves to
    // field 1, so the first dot arrives there before any digit was typed and must leave the focus
    // where it is.
    for (char c : std::string("127.0.0.1"))
        QTest::keyClick(QApplication::focusWidget(), c);
    EXPECT_EQ(Shown(rig.dlg.m_ipAddress), "127.0.0.1");
    // The key goes to an address field, not to the button, so this also covers the way from the
    // field to the dialog's OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rig.dlg.result(), QDialog::Accepted) << "Enter presses OK";
    EXPECT_EQ(rig.tcp.m_strAddress, "127.0.0.1");
}
