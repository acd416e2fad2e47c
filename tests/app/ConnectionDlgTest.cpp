/*
 * Checks the Connection dialog from two sides. Most tests trigger the main window's Setup
 * Connection command and let a modal driver act on the dialog while it runs, then look at the
 * window, the fake instruments and the saved settings. The others fill a dialog by hand through
 * InitDirect and read its lists without running it. In both cases the dialog works on the window's
 * own serial, TCP and TLS connections, so what it or its Config dialogs change shows up there.
 * Table-driven cases cover the mix of families, connection types and certificate files.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DialogTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/ConnectionDlg.h"
#include "app/IpAddressCtrl.h"
#include "app/NetworkConfigDlg.h"
#include "app/QtText.h"
#include "app/SerialConfigDlg.h"
#include "link/TavikSession.h"

namespace {

// m_fixture is declared before m_dlg, so the window is built after it and destroyed before it.
// Keep that order, because the window uses the surroundings the fixture sets up.
class ConnectionDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.OnInitDialog()); }

    // Options > Setup Connection, with fnAct acting on the Connection dialog.
    void SetupConnection(const std::function<void(CConnectionDlg*)>& fnAct)
    {
        // The driver must exist before the command is triggered: the checks below expect the
        // dialog to have opened, been acted on and closed by the time trigger() returns. fnAct has
        // to end with OK or Cancel, or LeftOpen() reports it.
        auto pDriver = CModalDialogDriver::When<CConnectionDlg>(fnAct);
        m_dlg.GetMenuAction(CZoktDlg::ID_SETUP_CONNECTION)->trigger();
        EXPECT_TRUE(pDriver->Ran());
        EXPECT_FALSE(pDriver->LeftOpen());
    }

    // A dialog over the window's connections and the given instruments, initialised but not run.
    void InitDirect(CConnectionDlg& dlg, CInstrument* pCurrent,
                    const std::array<CInstrument*, kFamilyCount>& apInstruments)
    {
        // These fields are the dialog's inputs, and OnInitDialog builds the lists from them, so it
        // has to come last. The connections are the window's own objects and not copies, and they
        // must outlive the dialog.
        dlg.m_pMainDlg = &m_dlg;
        dlg.m_pInstrument = pCurrent;
        // The array position is the family index. A null entry stands for a family that is not
        // configured and must be passed on as null, not skipped, or the families after it would
        // move down.
        for (int i = 0; i < kFamilyCount; ++i)
            dlg.m_apInstruments[i] = apInstruments[static_cast<std::size_t>(i)];
        dlg.m_pSerialConnection = &m_dlg.m_serialConnection;
        dlg.m_pTcpConnection = &m_dlg.m_tcpConnection;
        dlg.m_pSslConnection = &m_dlg.m_sslConnection;
        dlg.OnInitDialog();
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};

} // namespace

TEST_F(ConnectionDlgTest, ListsTheConfiguredFamiliesAndPreselectsTheCurrentChoice)
{
    CFakeInstrument* apFakes[kFamilyCount] = {m_dlg.Fake(0), m_dlg.Fake(1), m_dlg.Fake(2),
                                              m_dlg.Fake(3)};
    // Inputs first, then what the dialog should show for them. The name goes into the failure
    // messages, because one loop runs through all the cases.
    struct Case
    {
        const char* name;
        std::array<CInstrument*, kFamilyCount> apInstruments;
        // Index into apFakes of the current instrument, and also the family SelectedFamily()
        // should return. The same slot of apInstruments must not be null, or the current family
        // would not be in the list.
        int nCurrent;
        const char* pszType;
        std::vector<std::string> vecNames;
        std::vector<int> vecFamilies;
        std::string strInstrument;
        std::string strConnection;
    };
    const std::vector<std::string> vecAll = {"Talvex 7", "Norrim", "Kiv 97", "Kiv 67"};
    // The type is matched without regard to case, so "tcp" selects "TCP". A type that is not in
    // the list, such as "USB", leaves the connection list without a selection, which reads back as
    // an empty text.
    const Case kCases[] = {
        {"all four",
         {apFakes[0], apFakes[1], apFakes[2], apFakes[3]},
         0,
         "Serial",
         vecAll,
         {0, 1, 2, 3},
         "Talvex 7",
         "Serial"},
        {"Kiv 97 on TCP",
         {apFakes[0], apFakes[1], apFakes[2], apFakes[3]},
         2,
         "TCP",
         vecAll,
         {0, 1, 2, 3},
         "Kiv 97",
         "TCP"},
        {"the type in other case",
         {apFakes[0], apFakes[1], apFakes[2], apFakes[3]},
         3,
         "tcp",
         vecAll,
         {0, 1, 2, 3},
         "Kiv 67",
         "TCP"},
        {"an unknown type",
         {apFakes[0], apFakes[1], apFakes[2], apFakes[3]},
         1,
         "USB",
         vecAll,
         {0, 1, 2, 3},
         "Norrim",
         ""},
        // Only the families the configuration defines, each with its family index.
        {"two families",
         {nullptr, apFakes[1], nullptr, apFakes[3]},
         3,
         "Serial",
         {"Norrim", "Kiv 67"},
         {1, 3},
         "Kiv 67",
         "Serial"},
        {"one family",
         {nullptr, nullptr, apFakes[2], nullptr},
         2,
         "TCP",
         {"Kiv 97"},
         {2},
         "Kiv 97",
         "TCP"},
    };
    for (const Case& c : kCases) {
        CInstrument* pCurrent = apFakes[c.nCurrent];
        // Must be set before InitDirect, since the preselected connection type comes from the
        // current instrument.
        pCurrent->m_strConnectionType = c.pszType;
        CConnectionDlg dlg;
        InitDirect(dlg, pCurrent, c.apInstruments);
        EXPECT_EQ(ComboEntries(dlg.m_comboInstrument), c.vecNames) << c.name;
        std::vector<int> vecFamilies;
        // The item data carries the family index, which differs from the row as soon as a family
        // is missing. With two families, "Kiv 67" is in row 1 but its data is 3, and
        // SelectedFamily() must give 3.
        for (int i = 0; i < dlg.m_comboInstrument->count(); ++i)
            vecFamilies.push_back(dlg.m_comboInstrument->itemData(i).toInt());
        EXPECT_EQ(vecFamilies, c.vecFamilies) << c.name;
        EXPECT_EQ(FromQString(dlg.m_comboInstrument->currentText()), c.strInstrument) << c.name;
        EXPECT_EQ(dlg.SelectedFamily(), c.nCurrent) << c.name;
        // Both types are offered whatever the instrument's present type is, even for "USB".
        EXPECT_EQ(ComboEntries(dlg.m_comboConnection), (std::vector<std::string>{"Serial", "TCP"}))
            << c.name;
        EXPECT_EQ(FromQString(dlg.m_comboConnection->currentText()), c.strConnection) << c.name;
        // The fakes are shared by the cases, so this one must not stay behind with a type such as
        // "USB".
        pCurrent->m_strConnectionType = "Serial";
    }
}

TEST_F(ConnectionDlgTest, OkMakesTheChoiceCurrentWithItsNetworkConnection)
{
    // Which of the two PEM files exist when OK is pressed. KEY_ONLY is there to show that one file
    // of the pair is not enough.
    enum ECredentials
    {
        NONE,
        BOTH,
        KEY_ONLY,
        BOTH_OTHER_CASE,
    };
    struct Case
    {
        const char* name;
        bool bIsSSL;
        const char* pszFamily; // display name chosen
        const char* pszType;
        ECredentials eFiles;
        // Follows from the TLS flag and the family, not from the chosen type: "Kiv 97" on Serial
        // still gets the TLS connection as its network connection, while "Talvex 7" gets plain TCP
        // even with TLS on.
        bool bTls;  // the chosen instrument gets the TLS connection
        // True just for TCP over TLS with a file missing. The box is a notice and not a refusal:
        // in those cases bTls is true as well, so the choice is still applied.
        bool bWarn; // the authentication box
    };
    const Case kCases[] = {
        {"TLS, files missing", true, "Kiv 97", "TCP", NONE, true, true},
        {"TLS, files present", true, "Kiv 97", "TCP", BOTH, true, false},
        {"TLS, the certificate missing", true, "Norrim", "TCP", KEY_ONLY, true, true},
        {"TLS, file names in other case", true, "Kiv 67", "TCP", BOTH_OTHER_CASE, true, false},
        {"TLS, serial chosen", true, "Kiv 97", "Serial", NONE, true, false},
        {"TLS chosen, Talvex 7", true, "Talvex 7", "TCP", NONE, false, false},
        {"plain TCP", false, "Kiv 97", "TCP", NONE, false, false},
    };
    // Every case gets its own fixture and window, since it writes files, changes the current
    // instrument and closes the window at the end. These locals are used instead of the members of
    // the test class.
    for (const Case& c : kCases) {
        CWindowFixture fixture;
        CTestZoktDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << c.name;
        dlg.m_bIsSSL = c.bIsSSL;
        // BOTH writes the key here and the certificate below, and KEY_ONLY stops after the key.
        // NONE writes neither.
        if (c.eFiles == BOTH || c.eFiles == KEY_ONLY)
            fixture.m_work.WriteFile("ZOKT_Auth/client_key.pem", "key");
        if (c.eFiles == BOTH)
            fixture.m_work.WriteFile("ZOKT_Auth/client_cert.pem", "certificate");
        // Folder and file names both differ in case from the usual ones. No warning is expected,
        // so the files have to be found by a comparison that ignores case, also on a file system
        // that tells the cases apart.
        if (c.eFiles == BOTH_OTHER_CASE) {
            fixture.m_work.WriteFile("zokt_auth/Client_Key.PEM", "key");
            fixture.m_work.WriteFile("zokt_auth/CLIENT_CERT.pem", "certificate");
        }
        // The function runs while trigger() is executing, so capturing the loop's locals by
        // reference is fine. The instrument and type are chosen before OK, which reads both lists.
        auto pDriver = CModalDialogDriver::When<CConnectionDlg>([&](CConnectionDlg* pConnection) {
            ChooseEntry(pConnection->m_comboInstrument, c.pszFamily);
            ChooseEntry(pConnection->m_comboConnection, c.pszType);
            ClickButton(pConnection, CTemplateDialog::IDOK);
        });
        dlg.GetMenuAction(CZoktDlg::ID_SETUP_CONNECTION)->trigger();
        EXPECT_TRUE(pDriver->Ran()) << c.name;
        EXPECT_FALSE(pDriver->LeftOpen()) << c.name;

        ASSERT_NE(dlg.m_pInstrument, nullptr) << c.name;
        EXPECT_EQ(dlg.m_pInstrument->m_strDisplayName, c.pszFamily) << c.name;
        EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), c.pszFamily) << c.name;
        // The window's instruments are fakes here, so the cast is valid, and it gives access to
        // the recorded calls.
        auto* pFake = static_cast<CFakeInstrument*>(dlg.m_pInstrument);
        // Just the last call is checked, because making another family current may cause calls
        // before it. SetConnectionType has to come after those.
        EXPECT_EQ(pFake->m_vecCalls.back(), std::string("SetConnectionType ") + c.pszType)
            << c.name;
        EXPECT_EQ(pFake->m_strConnectionType, c.pszType) << c.name;
        // The casts bring both branches to one base pointer type, which the conditional operator
        // needs.
        CConnection* pExpected = c.bTls ? static_cast<CConnection*>(&dlg.m_sslConnection)
                                        : static_cast<CConnection*>(&dlg.m_tcpConnection);
        EXPECT_EQ(pFake->m_pNetConnection, pExpected) << c.name;
        if (c.bWarn) {
            ASSERT_EQ(dlg.m_vecBoxes.size(), 1u) << c.name;
            EXPECT_EQ(dlg.m_vecBoxes[0].strText, kszAuthenticationBox) << c.name;
            EXPECT_EQ(dlg.m_vecBoxes[0].eIcon, MB_ICON_STOP) << c.name;
            EXPECT_EQ(dlg.m_vecBoxes[0].eButtons, MB_BUTTONS_OK) << c.name;
        } else {
            EXPECT_TRUE(dlg.m_vecBoxes.empty()) << c.name;
        }
        // Closing stores the choice.
        dlg.OnCancel();
        // Read after OnCancel(), because closing is what writes the settings. The search does not
        // care where in the file the entry stands.
        std::string strSaved = fixture.SettingsText();
        EXPECT_NE(strSaved.find(std::string("Connection=") + c.pszType), std::string::npos)
            << c.name << "\n"
            << strSaved;
    }
}

TEST_F(ConnectionDlgTest, OkOnTheCurrentFamilyOnlySetsItsConnection)
{
    // The instrument list is left alone, so family 0, current since start-up, stays selected and
    // just the type changes.
    SetupConnection([](CConnectionDlg* pConnection) {
        ChooseEntry(pConnection->m_comboConnection, "TCP");
        ClickButton(pConnection, CTemplateDialog::IDOK);
    });
    EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(0));
    // The instrument stays current: it is not selected again.
    EXPECT_EQ(m_dlg.Fake(0)->m_vecCalls, std::vector<std::string>{"SetConnectionType TCP"});
    EXPECT_EQ(m_dlg.Fake(0)->m_pNetConnection, &m_dlg.m_tcpConnection);
}

TEST_F(ConnectionDlgTest, CancelChangesNothing)
{
    // With TLS on, an OK for "Kiv 97" on TCP would hand over the TLS connection and, with no files
    // present, show the authentication box. That makes the checks below able to notice if Cancel
    // applied anything.
    m_dlg.m_bIsSSL = true;
    SetupConnection([](CConnectionDlg* pConnection) {
        ChooseEntry(pConnection->m_comboInstrument, "Kiv 97");
        ChooseEntry(pConnection->m_comboConnection, "TCP");
        ClickButton(pConnection, CTemplateDialog::IDCANCEL);
    });
    EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(0));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Talvex 7");
    // All families are looked at, not just the one picked in the dialog, since a cancelled choice
    // must not reach any of them.
    for (int i = 0; i < kFamilyCount; ++i) {
        EXPECT_TRUE(m_dlg.Fake(i)->m_vecCalls.empty()) << i;
        EXPECT_EQ(m_dlg.Fake(i)->m_pNetConnection, &m_dlg.m_tcpConnection) << i;
    }
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

TEST_F(ConnectionDlgTest, ConfigOpensTheDialogOfTheChosenTypeForTheChosenFamily)
{
    // Serial for Norrim while Talvex 7 is current: Norrim's rates, and the rate set at once.
    m_dlg.m_serialConnection.m_nBaudRate = 57600;
    SetupConnection([this](CConnectionDlg* pConnection) {
        ChooseEntry(pConnection->m_comboInstrument, "Norrim");
        ChooseEntry(pConnection->m_comboConnection, "Serial");
        // The Serial dialog opens on top of the Connection dialog, so its driver is made inside
        // the outer one's function and before the click on Config, which runs the dialog.
        auto pSerial = CModalDialogDriver::When<CSerialConfigDlg>([this](CSerialConfigDlg* pDlg) {
            EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Serial Configuration"));
            EXPECT_EQ(pDlg->m_pInstrument, m_dlg.Fake(1));
            EXPECT_EQ(pDlg->m_pSerialConnection, &m_dlg.m_serialConnection);
            // The present rate of 57600 is not one of Norrim's, so the list falls back to 921600.
            // After OK that rate is in the connection, although nobody picked it.
            EXPECT_EQ(ComboEntries(pDlg->m_comboBaud),
                      (std::vector<std::string>{"460800", "921600"}));
            EXPECT_EQ(pDlg->m_comboBaud->currentText(), QStringLiteral("921600"));
            pDlg->m_comboPort->setEditText(QStringLiteral("COM4"));
            ClickButton(pDlg, CTemplateDialog::IDOK);
        });
        ClickButton(pConnection, CConnectionDlg::IDC_CONFIG);
        EXPECT_TRUE(pSerial->Ran());
        EXPECT_FALSE(pSerial->LeftOpen());
        ClickButton(pConnection, CTemplateDialog::IDCANCEL);
    });
    // The Serial dialog's OK holds although the Connection dialog was cancelled.
    EXPECT_EQ(m_dlg.m_serialConnection.m_nPort, 4);
    EXPECT_EQ(m_dlg.m_serialConnection.DevicePath(), "/dev/ttyS3");
    EXPECT_EQ(m_dlg.m_serialConnection.m_nBaudRate, 921600);
    EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(0));

    // TCP for Kiv 67: the SSL choice is offered; unchecking it clears the flag at once, and
    // the instrument keeps its TLS connection until the Connection dialog's OK.
    m_dlg.m_bIsSSL = true;
    // The fakes start out on plain TCP. Giving this one the TLS connection first makes the last
    // check of this step tell "left alone" from "changed to TCP".
    m_dlg.Fake(3)->SetNetworkConnection(&m_dlg.m_sslConnection);
    SetupConnection([this](CConnectionDlg* pConnection) {
        ChooseEntry(pConnection->m_comboInstrument, "Kiv 67");
        ChooseEntry(pConnection->m_comboConnection, "TCP");
        auto pNetwork =
            CModalDialogDriver::When<CNetworkConfigDlg>([this](CNetworkConfigDlg* pDlg) {
                EXPECT_EQ(pDlg->m_pInstrument, m_dlg.Fake(3));
                EXPECT_TRUE(pDlg->m_checkSsl->isEnabled());
                EXPECT_TRUE(pDlg->m_checkSsl->isChecked());
                pDlg->m_checkSsl->setChecked(false);
                pDlg->m_ipAddress->SetAddress(10, 20, 30, 40);
                ClickButton(pDlg, CTemplateDialog::IDOK);
            });
        ClickButton(pConnection, CConnectionDlg::IDC_CONFIG);
        EXPECT_TRUE(pNetwork->Ran());
        // Checked while the Connection dialog is still open, so the change must have come from the
        // Network dialog's OK and not from anything the outer dialog does on closing.
        EXPECT_FALSE(m_dlg.m_bIsSSL);
        ClickButton(pConnection, CTemplateDialog::IDCANCEL);
    });
    EXPECT_FALSE(m_dlg.m_bIsSSL);
    // The address is written to both connections, so it stays the same when TLS is switched on or
    // off later.
    EXPECT_EQ(m_dlg.m_tcpConnection.m_strAddress, "10.20.30.40");
    EXPECT_EQ(m_dlg.m_sslConnection.m_strAddress, "10.20.30.40");
    EXPECT_EQ(m_dlg.Fake(3)->m_pNetConnection, &m_dlg.m_sslConnection);

    // TCP for Talvex 7 while TLS is on: the box is disabled and the flag stays on for the
    // families that have TLS.
    m_dlg.m_bIsSSL = true;
    SetupConnection([this](CConnectionDlg* pConnection) {
        // No instrument is chosen: the two dialogs before were cancelled, so "Talvex 7" is still
        // current and preselected.
        ChooseEntry(pConnection->m_comboConnection, "TCP");
        auto pNetwork = CModalDialogDriver::When<CNetworkConfigDlg>([](CNetworkConfigDlg* pDlg) {
            // Disabled and unchecked does not mean the user turned TLS off. OK must not copy this
            // unchecked state into the flag.
            EXPECT_FALSE(pDlg->m_checkSsl->isEnabled());
            EXPECT_FALSE(pDlg->m_checkSsl->isChecked());
            ClickButton(pDlg, CTemplateDialog::IDOK);
        });
        ClickButton(pConnection, CConnectionDlg::IDC_CONFIG);
        EXPECT_TRUE(pNetwork->Ran());
        EXPECT_TRUE(m_dlg.m_bIsSSL);
        ClickButton(pConnection, CTemplateDialog::IDOK);
    });
    EXPECT_TRUE(m_dlg.m_bIsSSL);
    // Closing the window writes the settings, where the flag must still be on after both dialogs
    // ended with OK.
    m_dlg.OnCancel();
    EXPECT_NE(m_fixture.SettingsText().find("IsSSL=TRUE"), std::string::npos)
        << m_fixture.SettingsText();
}

TEST_F(ConnectionDlgTest, RendersTheDialog)
{
    CConnectionDlg dlg;
    // All families are present and a middle one is current, so the picture shows filled lists with
    // a selection.
    InitDirect(dlg, m_dlg.Fake(2), {m_dlg.Fake(0), m_dlg.Fake(1), m_dlg.Fake(2), m_dlg.Fake(3)});
    CDialogUnits units(CDialogUnits::DialogFont());
    // 229 by 94 are dialog units. They are turned into pixels with the dialog font, so the check
    // holds for whatever font size the machine gives.
    EXPECT_EQ(dlg.size(), QSize(units.X(229), units.Y(94)));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Connection"));
    EXPECT_TRUE(SaveDialogPicture(dlg, "Connection"));
}
