/*
 * Starts the main window from different settings and configuration texts and checks which
 * instrument, connections and values result. Most tests prepare the files, run OnInitDialog, and
 * call OnCancel when they need the settings written, since nothing is saved while the window runs.
 * Round trips build a second dialog from what the first one saved. Further tests cover key
 * handling, the command line, the window flags and where a message box appears.
 */
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/AppSettings.h"
#include "app/EditListCtrl.h"
#include "app/ZoktApp.h"
#include "platform/CommStatus.h"

namespace {
// Holds no dialog, because many tests must write their files before one is built, and some need
// two in turn.
class ZoktDlgStartupTest : public ::testing::Test
{
protected:
    CWindowFixture m_fixture;
};

// With no current instrument it yields an empty string, so a test fails on the comparison instead
// of dereferencing null.
std::string FamilyOf(const CZoktDlg& dlg)
{
    return dlg.m_pInstrument ? dlg.m_pInstrument->m_strFamily : "";
}
} // namespace

TEST_F(ZoktDlgStartupTest, FirstRunWithoutSettingsShowsTheFirstFamily)
{
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.m_vecBoxes.empty());
    EXPECT_EQ(FamilyOf(dlg), "Tavik");
    for (int i = 0; i < kFamilyCount; ++i)
        EXPECT_NE(dlg.Fake(i), nullptr) << g_aszFamilyCodenames[i];
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Talvex 7");
    EXPECT_EQ(dlg.m_pInstrument->m_strConnectionType, "Serial");
    EXPECT_EQ(dlg.m_pInstrument->m_strTimeZone, "GMT");
    // Defaults are already in the instrument, so an empty settings file must not cause any setter
    // call.
    EXPECT_TRUE(dlg.Fake(0)->m_vecCalls.empty()) << "no setting is applied";
    EXPECT_EQ(dlg.m_serialConnection.m_nPort, 1);
    EXPECT_EQ(dlg.m_serialConnection.m_nBaudRate, 9600);
    EXPECT_EQ(dlg.m_tcpConnection.m_strAddress, "0.0.0.0");
    // Tavik always uses plain TCP; the TLS families too while TLS is off.
    EXPECT_EQ(dlg.Fake(0)->m_pNetConnection, &dlg.m_tcpConnection);
    EXPECT_EQ(dlg.Fake(1)->m_pNetConnection, &dlg.m_tcpConnection);
    auto* pTypes = static_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
    // Fatal, since the type box has to match the current instrument's own list of names.
    ASSERT_EQ(pTypes->count(), static_cast<int>(dlg.m_pInstrument->m_listProfileTypeNames.size()));
    EXPECT_EQ(pTypes->currentIndex(), 0);
    EXPECT_GT(dlg.TabBar()->count(), 0);
    EXPECT_FALSE(dlg.GetMenuAction(CZoktDlg::ID_POST_PROCESS_TREND)->isEnabled());
    EXPECT_TRUE(dlg.GetMenuAction(CZoktDlg::ID_SEND_TCPIP_CONFIG)->isEnabled());
    EXPECT_EQ(m_fixture.SettingsText(), "") << "nothing is written during a run";

    // Closing writes all seven values.
    dlg.OnCancel();
    std::string strSaved = m_fixture.SettingsText();
    for (const char* pszLine :
         {"Instrument=Tavik", "Connection=Serial", "ComPort=COM1", "BaudRate=9600",
          "IPAddress=0.0.0.0", "IsSSL=FALSE", "ZoktTimeZone=GMT"})
        EXPECT_NE(strSaved.find(pszLine), std::string::npos) << pszLine << "\n" << strSaved;
    EXPECT_NE(strSaved.find("[Config]"), std::string::npos);
}

TEST_F(ZoktDlgStartupTest, SettingsAreAppliedInOrderAndRoundTrip)
{
    // IsSSL matters for more than itself: it decides which network connection the TLS families are
    // given.
    m_fixture.WriteSettings("[Config]\nIsSSL=TRUE\nInstrument=Morlan\nConnection=TCP\n"
                            "ZoktTimeZone=Europe/Berlin\nComPort=COM12\nBaudRate=921600\n"
                            "IPAddress=10.1.2.3\n");
    {
        // This scope destroys the first dialog before the saved text is checked and read by
        // another.
        CTestZoktDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_TRUE(dlg.m_bIsSSL);
        ASSERT_EQ(FamilyOf(dlg), "Morlan");
        EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Kiv 97");
        EXPECT_EQ(dlg.Fake(2)->m_vecCalls,
                  (std::vector<std::string>{"SetConnectionType TCP", "SetTimeZone Europe/Berlin"}));
        // Connection type and time zone go to the current family only.
        EXPECT_TRUE(dlg.Fake(0)->m_vecCalls.empty());
        EXPECT_EQ(dlg.m_serialConnection.m_nPort, 12);
        // COM ports count from 1 and ttyS devices from 0, so COM12 becomes /dev/ttyS11.
        EXPECT_EQ(dlg.m_serialConnection.DevicePath(), "/dev/ttyS11");
        EXPECT_EQ(dlg.m_serialConnection.m_nBaudRate, 921600);
        // One stored address is copied to both the plain and the TLS connection.
        EXPECT_EQ(dlg.m_tcpConnection.m_strAddress, "10.1.2.3");
        EXPECT_EQ(dlg.m_sslConnection.m_strAddress, "10.1.2.3");
        // With TLS on, the TLS families get the TLS connection; Tavik never does.
        EXPECT_EQ(dlg.Fake(0)->m_pNetConnection, &dlg.m_tcpConnection);
        EXPECT_EQ(dlg.Fake(2)->m_pNetConnection, &dlg.m_sslConnection);
        dlg.m_sslConnection.m_strAddress = "10.9.9.9";
        dlg.m_tcpConnection.m_strAddress = "10.8.8.8";
        dlg.OnCancel();
    }
    std::string strSaved = m_fixture.SettingsText();
    EXPECT_NE(strSaved.find("IPAddress=10.9.9.9"), std::string::npos) << strSaved;
    // The newline in the search text keeps a longer number such as COM120 from matching.
    EXPECT_NE(strSaved.find("ComPort=COM12\n"), std::string::npos) << strSaved;
    // The stored port is read back as it was.
    CTestZoktDlg again;
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(FamilyOf(again), "Morlan");
    EXPECT_EQ(again.m_serialConnection.DevicePath(), "/dev/ttyS11");
    EXPECT_EQ(again.m_sslConnection.m_strAddress, "10.9.9.9");
    EXPECT_EQ(again.m_pInstrument->m_strTimeZone, "Europe/Berlin");
}

TEST_F(ZoktDlgStartupTest, APortWithoutDeviceIsSavedByItsNumber)
{
    struct SCase
    {
        const char* pszStored;
        const char* pszSaved;
    };
    // COM without digits is read as port 0 and written back as COM0, while a full device path is
    // kept as it stands.
    const SCase aCases[] = {
        {"COM", "COM0"},
        {"COM3", "COM3"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
    };
    for (const SCase& c : aCases) {
        m_fixture.WriteSettings(std::string("[Config]\nComPort=") + c.pszStored + "\n");
        {
            CTestZoktDlg dlg;
            ASSERT_TRUE(dlg.OnInitDialog());
            dlg.OnCancel();
        }
        std::string strSaved = m_fixture.SettingsText();
        EXPECT_NE(strSaved.find(std::string("ComPort=") + c.pszSaved + "\n"), std::string::npos)
            << c.pszStored << "\n"
            << strSaved;
    }
}

TEST_F(ZoktDlgStartupTest, ADevicePathComesBackFromTheSettingsByteForByte)
{
    // A device's name is the file system's bytes: UTF-8 where udev keeps a maker's name, or
    // bytes that are no UTF-8 at all, some of them without a letter in Windows-1252.
    const char* const apszDevices[] = {"/dev/serial/by-id/usb-M\xC3\xBCller_GmbH-if00",
                                       "/dev/ttyUSB\xFC", "/dev/tty\x80\x81\x8D\x9D"};
    for (const char* pszDevice : apszDevices) {
        {
            CTestZoktDlg dlg;
            ASSERT_TRUE(dlg.OnInitDialog());
            // Set directly on the connection, so the first dialog does the writing and the second
            // the reading; the bytes have to survive both ways.
            dlg.m_serialConnection.m_strDevice = pszDevice;
            dlg.OnCancel();
        }
        CTestZoktDlg again;
        ASSERT_TRUE(again.OnInitDialog());
        // Any step that replaced bytes it could not decode would break this equality.
        EXPECT_EQ(again.m_serialConnection.DevicePath(), pszDevice);
    }
}

TEST_F(ZoktDlgStartupTest, SettingValuesAreReadAsTheyAlwaysWere)
{
    struct SCase
    {
        const char* pszSettings;
        bool bSsl;
        int nPort;
        const char* pszFamily;
    };
    // Only the exact word TRUE turns TLS on. The port comes from the digits, so MOC7 gives 7, COM
    // and COMX give 0, and a missing entry leaves 1. Family names are case-sensitive, and an
    // unknown one such as norrim falls back to Tavik.
    const SCase aCases[] = {
        {"IsSSL=true\nComPort=COM\n", false, 0, "Tavik"},
        {"IsSSL=True\nComPort=COMX\n", false, 0, "Tavik"},
        {"IsSSL=TRUE\nComPort=MOC7\n", true, 7, "Tavik"},
        {"Instrument=Nowhere\nComPort=COM3\n", false, 3, "Tavik"},
        {"Instrument=norrim\nBaudRate=0\n", false, 1, "Tavik"},
        {"Instrument=Quillet\n", false, 1, "Quillet"},
    };
    for (const SCase& c : aCases) {
        m_fixture.WriteSettings(std::string("[Config]\n") + c.pszSettings);
        CTestZoktDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << c.pszSettings;
        EXPECT_EQ(dlg.m_bIsSSL, c.bSsl) << c.pszSettings;
        EXPECT_EQ(dlg.m_serialConnection.m_nPort, c.nPort) << c.pszSettings;
        // Expected in every case: most store no rate, and a stored 0 does not replace the default.
        EXPECT_EQ(dlg.m_serialConnection.m_nBaudRate, 9600) << c.pszSettings;
        EXPECT_EQ(FamilyOf(dlg), c.pszFamily) << c.pszSettings;
    }
}

TEST_F(ZoktDlgStartupTest, BrokenConfigurationEndsTheWindowAndSavesNothing)
{
    struct SCase
    {
        const char* pszConfig; // null: no file
        const char* pszBox;
    };
    // The version keyword is case-sensitive, so "version 3" counts as no version at all, while
    // "Version 0" is recognised but refused.
    const SCase aCases[] = {
        {nullptr, "ZOKT.exe cannot find the configuration file: ZOKT.cfg"},
        {"version 3\n", "ZOKT.cfg is missing the version number."},
        {"Version 0\nTavik,Adult=Adult1.prf,X,L,TypeUINT8,STRING,a,I,1,K,10106000\n",
         "ZOKT.cfg has an incorrect version number."},
    };
    // A known text has to be there beforehand, otherwise an unwanted save could not be told from
    // an untouched file.
    m_fixture.WriteSettings("[Config]\nInstrument=Norrim\n");
    const std::string strBefore = m_fixture.SettingsText();
    for (const SCase& c : aCases) {
        // A null entry stands for a missing file, so the configuration must be deleted rather than
        // merely left unwritten.
        if (c.pszConfig)
            m_fixture.WriteConfig(c.pszConfig);
        else
            std::remove("ZOKT.cfg");
        CTestZoktDlg dlg;
        EXPECT_FALSE(dlg.OnInitDialog());
        EXPECT_TRUE(dlg.EndedDuringInit());
        // Initialisation has already ended the dialog, so DoModal must return at once; entering
        // its loop would hang the test.
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected) << "the modal loop does not start";
        // Fatal, because the lines below read the first box. Later boxes are not looked at.
        ASSERT_FALSE(dlg.m_vecBoxes.empty());
        EXPECT_EQ(dlg.m_vecBoxes[0].strText, c.pszBox);
        EXPECT_EQ(dlg.m_vecBoxes[0].eIcon, MB_ICON_NONE);
        EXPECT_EQ(dlg.m_vecBoxes[0].strCaption, "ZOKT");
        EXPECT_EQ(m_fixture.SettingsText(), strBefore);
    }
}

TEST_F(ZoktDlgStartupTest, ConfigurationWithoutTavikMakesTheFirstNamedFamilyCurrent)
{
    m_fixture.WriteConfig("Version 3\n"
                          "Quillet,Adult=Adult1.prf,PWR,Alarm,TypeUINT8,ENUM,On,2,On=1,Off=0,"
                          "INFOTYPE_A,C0100000,SKARN_KEY_A,10106000\n"
                          "Norrim,Adult=Adult1.prf,PWR,Alarm,TypeUINT8,ENUM,On,2,On=1,Off=0,"
                          "INFOTYPE_A,C0100000,SKARN_KEY_A,10106000\n");
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    // Quillet comes first in the file, yet Norrim becomes current: the fixed family order decides,
    // not the order of the lines.
    EXPECT_EQ(FamilyOf(dlg), "Norrim");
    // A family that the configuration does not name gets no instrument, so its slot stays null.
    EXPECT_EQ(dlg.Fake(0), nullptr);
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Norrim");
}

TEST_F(ZoktDlgStartupTest, GetInstrumentAndServicesOfTheLoader)
{
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.GetInstrument("Norrim"), dlg.Fake(1));
    // Lookup needs the exact codename; other spellings and the empty string give null.
    EXPECT_EQ(dlg.GetInstrument("norrim"), nullptr);
    EXPECT_EQ(dlg.GetInstrument(""), nullptr);
    // The 0x prefix is optional, and 301010zz still finds its tab although its last two characters
    // are not hex digits. Keys that match nothing, like the short and the empty one, give an empty
    // name.
    EXPECT_EQ(dlg.GetTabName("0x10204000"), "NiBP-Temp");
    EXPECT_EQ(dlg.GetTabName("10101010"), "Prismo");
    EXPECT_EQ(dlg.GetTabName("301010zz"), "Pevra 7");
    EXPECT_EQ(dlg.GetTabName("1234"), "");
    EXPECT_EQ(dlg.GetTabName(""), "");
    std::string strLine = "Tavik,Adult\b=x\nrest";
    // The line is cut at the first control character, not filtered: deleting just those characters
    // would leave "Tavik,Adult=xrest".
    dlg.StripControlChars(strLine);
    EXPECT_EQ(strLine, "Tavik,Adult");
}

TEST_F(ZoktDlgStartupTest, EnterEscAndSpaceDoNothingOutsideTheEditors)
{
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    // Key events and focus need a window that is shown and active.
    ASSERT_TRUE(ShowActive(&dlg));
    auto* pRead = static_cast<QPushButton*>(dlg.GetDlgItem(CZoktDlg::IDC_READ));
    int nClicks = 0;
    QObject::connect(pRead, &QPushButton::clicked, [&] { ++nClicks; });
    // In a plain Qt dialog Space clicks the focused button and Escape rejects the dialog, so the
    // button gets the focus here to make a click possible if the keys were let through.
    pRead->setFocus();
    QTest::keyClick(pRead, Qt::Key_Space);
    QTest::keyClick(pRead, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(dlg.ParamGrid(), Qt::Key_Enter);
    // Delivers anything still queued before the clicks are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(nClicks, 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_fixture.SettingsText(), "");
    // The close command ends the window and writes the settings, unless it is switched off.
    dlg.EnableCloseCommand(false);
    // With the command switched off, close() must be refused and the window stay visible.
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    dlg.EnableCloseCommand(true);
    // Leaves by the menu instead of close(); this way out has to save the settings too.
    dlg.GetMenuAction(CZoktDlg::ID_EXIT)->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_NE(m_fixture.SettingsText().find("Instrument=Tavik"), std::string::npos);
}

TEST(ZoktAppTest, CommandLineFileNameIsTheFirstArgumentThatIsNoOption)
{
    EXPECT_EQ(CZoktApp::ParseCommandLine({}), "");
    // The parser does not know that an option may take a value, so the word after -platform counts
    // as the file name.
    EXPECT_EQ(CZoktApp::ParseCommandLine({"-platform", "x.wks"}), "x.wks");
    EXPECT_EQ(CZoktApp::ParseCommandLine({"/home/a.wks", "b"}), "/home/a.wks");
    // The exit code is taken from this global, which is set back below so that later tests do not
    // inherit the timeout.
    g_nCommStatus = COMM_TIMEOUT;
    CZoktApp app;
    EXPECT_EQ(app.ExitInstance(), COMM_TIMEOUT);
    g_nCommStatus = COMM_SUCCESS;
}

namespace {
// The window as the program builds it, with its own instruments; only the boxes are answered.
class CPlainZoktDlg : public CZoktDlg
{
public:
    std::vector<std::string> m_vecBoxes;

protected:
    // Records the text and answers OK at once, as a real modal box would wait for a user.
    int ShowMessageBox(const QString& strText, const QString&, EMessageIcon,
                       EMessageButtons) override
    {
        m_vecBoxes.push_back(strText.toStdString());
        return ID_OK;
    }
};
} // namespace

TEST_F(ZoktDlgStartupTest, TheProgramsInstrumentsUseTheWindowsConnections)
{
    m_fixture.WriteSettings("[Config]\nIsSSL=TRUE\nInstrument=Norrim\nConnection=TCP\n");
    CPlainZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.m_vecBoxes.empty());
    ASSERT_NE(dlg.m_pInstrument, nullptr);
    EXPECT_EQ(dlg.m_pInstrument->m_strFamily, "Norrim");
    EXPECT_EQ(dlg.m_pInstrument->m_strDisplayName, "Norrim");
    // TCP together with TLS gives Norrim the TLS connection.
    EXPECT_EQ(dlg.m_pInstrument->m_pConnection, &dlg.m_sslConnection);
    EXPECT_EQ(dlg.m_pInstrument->m_pMainWnd, &dlg);
    CInstrument* pTavik = dlg.GetInstrument("Tavik");
    ASSERT_NE(pTavik, nullptr);
    // Connection=TCP reaches only the current instrument, so Tavik stays on the serial port, and
    // its network choice is plain TCP even with TLS on.
    EXPECT_EQ(pTavik->m_pConnection, &dlg.m_serialConnection);
    EXPECT_EQ(pTavik->m_pNetConnection, &dlg.m_tcpConnection);
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Norrim");
    EXPECT_GT(dlg.TabBar()->count(), 1);
}

TEST_F(ZoktDlgStartupTest, TheWindowIsAnApplicationWindowWithTheDialogsButtons)
{
    CTestZoktDlg dlg;
    Qt::WindowFlags eFlags = dlg.windowFlags();
    // The mask leaves just the window type. Qt::Dialog contains the Qt::Window bit as well, so
    // only equality tells the two apart.
    EXPECT_EQ(eFlags & Qt::WindowType_Mask, Qt::Window);
    for (Qt::WindowType eHint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                 Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(eFlags.testFlag(eHint)) << eHint;
    EXPECT_FALSE(eFlags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(ZoktDlgStartupTest, ABoxBeforeTheWindowIsShownIsCentredOnTheScreen)
{
    // The window's own boxes, not the test's answers.
    CZoktDlg dlg;
    // Puts the hidden window in the corner, so that a box centred on it would land well away from
    // the middle of the screen.
    dlg.move(0, 0);
    QRect rectBox;
    // The position is read while the box is open; accept() then lets MessageBox return.
    auto pDriver = CModalDialogDriver::When<QMessageBox>([&](QMessageBox* pBox) {
        rectBox = pBox->frameGeometry();
        pBox->accept();
    });
    dlg.MessageBox("Cannot open ZOKT.cfg", "", MB_ICON_NONE, MB_BUTTONS_OK);
    // Fatal, since without the driver the rectangle was never filled in.
    ASSERT_TRUE(pDriver->Ran());
    QRect rectScreen = QGuiApplication::primaryScreen()->availableGeometry();
    // Horizontal and vertical offsets are added and may total 4 pixels: 2 and 2 pass, 3 and 2 do
    // not. This leaves room for rounding when sizes are halved.
    EXPECT_LE((rectBox.center() - rectScreen.center()).manhattanLength(), 4)
        << rectBox.center().x() << "," << rectBox.center().y();
}
