// The tool end to end: the window in a real X server, driven only through its controls,
// against the simulated instrument over TCP and over TLS.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "ModalDialogDriver.h"
#include "WindowDriver.h"
#include "XvfbServer.h"
#include "app/ConnectionDlg.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/IpAddressCtrl.h"
#include "app/NetworkConfigDlg.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimTcpTransport.h"
#include "sim/SimTlsTransport.h"
#include "support/NetTestHelpers.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"

using namespace windriver;

namespace {

// How long a window may take to be shown and become active; only a very loaded machine comes
// near it.
const int kWindowLimitMs = 30000;

class ToolEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new CXvfbServer;
        if (!s_pServer->Start())
            return;
        setenv("DISPLAY", s_pServer->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int s_nArgc = 1;
        static char s_szName[] = "tests_e2e";
        static char* s_apszArgv[] = {s_szName, nullptr};
        s_pApp = new QApplication(s_nArgc, s_apszArgv);
        std::setlocale(LC_NUMERIC, "C");
    }

    static void TearDownTestSuite()
    {
        delete s_pApp;
        s_pApp = nullptr;
        delete s_pServer;
        s_pServer = nullptr;
    }

    void SetUp() override
    {
        if (!s_pApp)
            GTEST_SKIP() << "No X server for the end-to-end test: " << s_pServer->Error();
        std::vector<unsigned char> vecConfig;
        ASSERT_TRUE(ReadFileBytes(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg", vecConfig));
        ASSERT_TRUE(CreateFolder(Work()));
        ASSERT_TRUE(WriteFileBytes(JoinPath(Work(), "ZOKT.cfg"), vecConfig));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_tmp / "settings"));
        m_pCwd = std::make_unique<nettest::CCurrentFolderGuard>(Work());
    }

    std::string Work() const { return m_tmp / "work"; }

    // Options > Setup Connection: the family and TCP, and in Config the simulator's address
    // and the SSL choice.
    static void ConnectOverNetwork(CZoktDlg& dlg, const char* pszFamily, bool bTls)
    {
        auto pConnection = CModalDialogDriver::When<CConnectionDlg>([&](CConnectionDlg* pDlg) {
            ASSERT_TRUE(Activate(*pDlg));
            ChooseWithMouse(pDlg->m_comboInstrument, pszFamily);
            ChooseWithMouse(pDlg->m_comboConnection, "TCP");
            auto pNetwork =
                CModalDialogDriver::When<CNetworkConfigDlg>([&](CNetworkConfigDlg* pNet) {
                    ASSERT_TRUE(Activate(*pNet));
                    QLineEdit* pFirst = pNet->m_ipAddress->Field(0);
                    ClickWidget(pFirst);
                    ASSERT_TRUE(WaitUntil([pFirst] { return pFirst->hasFocus(); }));
                    pFirst->selectAll();
                    TypeKeys("127.0.0.1");
                    if (pNet->m_checkSsl->isChecked() != bTls)
                        ClickWidget(pNet->m_checkSsl);
                    ClickWidget(pNet->GetDlgItem(CTemplateDialog::IDOK));
                });
            ClickWidget(pDlg->GetDlgItem(CConnectionDlg::IDC_CONFIG));
            EXPECT_TRUE(pNetwork->Ran());
            ASSERT_TRUE(Activate(*pDlg));
            ClickWidget(pDlg->GetDlgItem(CTemplateDialog::IDOK));
        });
        ClickMenuItem(dlg, "Options", "Setup Connection");
        EXPECT_TRUE(pConnection->Ran());
        EXPECT_FALSE(pConnection->LeftOpen());
        // A window manager gives the focus back to the window when the dialog closes.
        EXPECT_TRUE(Activate(dlg));
    }

    // Shows a window and makes it the active one, as a desktop's window manager does with a
    // new window or dialog and with the window under a dialog that closed (this server runs
    // none), so that the keyboard reaches it.
    static bool Activate(QWidget& window)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, kWindowLimitMs))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, kWindowLimitMs);
    }

    // Starts the window and makes it active, its TCP link at the simulator's port; the
    // simulator listens on a port of its own, the second port refuses.
    static bool StartOverTcp(CZoktDlg& dlg, const CSimTcpTransport& transport)
    {
        if (!dlg.OnInitDialog())
            return false;
        dlg.m_tcpConnection.m_nPort = transport.Port();
        dlg.m_tcpConnection.m_nSecondPort = nettest::RefusedPort();
        return Activate(dlg);
    }

    // Runs an operation button and waits for its result in the status box.
    static std::string RunOperation(CZoktDlg& dlg, int nButton)
    {
        dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "");
        ClickWidget(dlg.GetDlgItem(nButton));
        const bool bEnded = WaitUntil(
            [&dlg] {
                return !dlg.IsOperationRunning() &&
                       !dlg.GetDlgItemText(CZoktDlg::IDC_STATUS).empty();
            },
            60000);
        EXPECT_TRUE(bEnded) << "the operation did not end";
        return dlg.GetDlgItemText(CZoktDlg::IDC_STATUS);
    }

    // Shows the profile of that name of a profile type, on the module tab of that label.
    static void ShowProfile(CZoktDlg& dlg, const char* pszType, const char* pszProfile,
                            const char* pszTab)
    {
        ChooseWithMouse(qobject_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE)),
                        pszType);
        ChooseWithMouse(qobject_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE)),
                        pszProfile);
        QTabBar* pTabs = dlg.TabBar();
        int nTab = -1;
        for (int i = 0; i < pTabs->count(); ++i) {
            if (pTabs->tabText(i) == QString::fromLatin1(pszTab))
                nTab = i;
        }
        ASSERT_GE(nTab, 0) << pszTab;
        QTest::mouseClick(pTabs, Qt::LeftButton, Qt::NoModifier, pTabs->tabRect(nTab).center());
        ASSERT_TRUE(WaitUntil([&dlg, pszTab] { return dlg.GetCurrentTabLabel() == pszTab; }));
    }

    // The grid row of the parameter of that name, -1 when there is none.
    static int RowOf(const CEditListCtrl* pGrid, const char* pszParameter)
    {
        for (int i = 0; i < pGrid->rowCount(); ++i) {
            if (pGrid->GetItemText(i, 0) == pszParameter)
                return i;
        }
        return -1;
    }

    // The text of the last file of that name the instrument received whole; "" when none came.
    static std::string Uploaded(const CInstrumentSim& sim, const std::string& strName)
    {
        std::string strFile;
        for (const SSimUpload& upload : sim.Uploads()) {
            if (upload.strName == strName && upload.bComplete)
                strFile.assign(upload.vecBytes.begin(), upload.vecBytes.end());
        }
        return strFile;
    }

    // Opens the value cell of the parameter of that name, moves its choice one down and
    // commits it with Enter; the new value shown.
    static std::string StepLimitUp(CZoktDlg& dlg, const char* pszParameter)
    {
        CEditListCtrl* pGrid = dlg.ParamGrid();
        int nRow = RowOf(pGrid, pszParameter);
        EXPECT_GE(nRow, 0) << pszParameter;
        if (nRow < 0)
            return std::string();
        pGrid->scrollTo(pGrid->model()->index(nRow, 1));
        QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          CellCenter(pGrid, nRow, 1));
        const bool bOpen = WaitUntil(
            [] { return CInPlaceList::Current() && CInPlaceList::Current()->IsEditing(); });
        EXPECT_TRUE(bOpen) << "the choices of " << pszParameter << " did not open";
        if (!bOpen)
            return std::string();
        // The list opens with its choices shown; the keys go to them.
        CInPlaceList* pList = CInPlaceList::Current();
        QWidget* pKeys = pList->view()->isVisible() ? static_cast<QWidget*>(pList->view()) : pList;
        QTest::keyClick(pKeys, Qt::Key_Down);
        QTest::keyClick(pKeys, Qt::Key_Return);
        WaitUntil([] { return !CInPlaceList::Current()->IsEditing(); });
        return pGrid->GetItemText(nRow, 1);
    }

    // The value field of a line of a written profile file that begins with the InfoType id.
    static std::string ValueWritten(const std::string& strFile, const std::string& strId)
    {
        std::size_t nPos = strFile.find("\n" + strId + ",");
        if (nPos == std::string::npos)
            return "(no line)";
        std::string strLine = strFile.substr(nPos + 1, strFile.find('\n', nPos + 1) - nPos - 1);
        // id, key, type, value
        std::size_t nField = 0;
        for (int i = 0; i < 3 && nField != std::string::npos; ++i)
            nField = strLine.find(',', nField + (i ? 1 : 0));
        if (nField == std::string::npos)
            return "(short line)";
        return strLine.substr(nField + 1, strLine.find(',', nField + 1) - nField - 1);
    }

    // The simulator's store: the profiles of an instrument of the family.
    static SimFileList StoredProfiles(const std::string& strFolder)
    {
        SimFileList vecFiles;
        for (const SFileEntry& entry : ListFolder(strFolder, "*.prf")) {
            std::vector<unsigned char> vecBytes;
            ReadFileBytes(JoinPath(strFolder, entry.strName), vecBytes);
            vecFiles.emplace_back(entry.strName, vecBytes);
        }
        return vecFiles;
    }

    // A Kiv 97 with the profiles of tests/data/profiles/Morlan-3, Ward A among them.
    static bool StartKiv97(CInstrumentSim& sim)
    {
        sim.Config() = SSimConfig::ForFamily("Morlan");
        sim.Config().vecProfiles =
            StoredProfiles(std::string(ZOKT_TEST_DATA_DIR) + "/profiles/Morlan-3");
        return sim.Start();
    }

    // Read, one limit of the Ward A profile one step up, Write; the file the instrument
    // received holds the new value.
    // strPicture, when given, names the picture of the window after the Read in the build
    // folder.
    void ReadEditWrite(CZoktDlg& dlg, CInstrumentSim& sim, const std::string& strPicture = "")
    {
        EXPECT_EQ(RunOperation(dlg, CZoktDlg::IDC_READ), "Read successful.");
        ShowProfile(dlg, "User Defined", "Ward A", "Prismo");
        if (!strPicture.empty()) {
            const QPixmap picture = dlg.grab();
            EXPECT_TRUE(picture.save(
                QString::fromStdString(std::string(ZOKT_BINARY_DIR) + "/" + strPicture)));
        }
        const std::string strShown = StepLimitUp(dlg, "SpO2 High Limit");
        EXPECT_EQ(strShown, "96");
        EXPECT_EQ(RunOperation(dlg, CZoktDlg::IDC_WRITE), "Write successful.");
        const std::string strFile = Uploaded(sim, "Custom1.prf");
        ASSERT_FALSE(strFile.empty()) << "Custom1.prf was not sent";
        EXPECT_EQ(ValueWritten(strFile, "C0B00108"), "96") << strFile;
        EXPECT_EQ(ValueWritten(strFile, "C0B0010C"), "90") << "the low limit as read";
    }

    static CXvfbServer* s_pServer;
    static QApplication* s_pApp;

    CTempFolder m_tmp;
    std::unique_ptr<nettest::CCurrentFolderGuard> m_pCwd;
};

CXvfbServer* ToolEndToEndTest::s_pServer = nullptr;
QApplication* ToolEndToEndTest::s_pApp = nullptr;

} // namespace

// Over plain TCP: Kiv 97 at the simulator's address, Read, one limit up, Write.
TEST_F(ToolEndToEndTest, ReadEditWriteOverTcp)
{
    CSimTcpTransport transport;
    ASSERT_TRUE(transport.Open());
    CInstrumentSim sim(transport);
    ASSERT_TRUE(StartKiv97(sim));

    CZoktDlg dlg;
    ASSERT_TRUE(StartOverTcp(dlg, transport));
    CBoxWatcher boxes;

    ConnectOverNetwork(dlg, "Kiv 97", false);
    ASSERT_NE(dlg.m_pInstrument, nullptr);
    EXPECT_EQ(dlg.m_pInstrument->m_strFamily, "Morlan");
    EXPECT_EQ(dlg.m_pInstrument->m_strConnectionType, "TCP");
    EXPECT_EQ(dlg.m_pInstrument->m_pConnection, &dlg.m_tcpConnection);
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Kiv 97");
    EXPECT_EQ(dlg.m_tcpConnection.m_strAddress, "127.0.0.1");

    ReadEditWrite(dlg, sim, "e2e-window-after-read.png");
    sim.Stop();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_GE(sim.ClientCount(), 2);
    dlg.OnCancel();
}

// Over TLS: the client credentials in ZOKT_Auth, the SSL choice in the Network dialog, Kiv 97
// at the simulator's address; the instrument checks the client certificate.
TEST_F(ToolEndToEndTest, ReadEditWriteOverTls)
{
    ASSERT_TRUE(CreateFolder(m_tmp / "pki"));
    CTestCertificates certificates(m_tmp / "pki");
    ASSERT_TRUE(certificates.Ok());
    ASSERT_TRUE(certificates.InstallClientFiles(Work(), certificates.m_strCaCert));
    CSimTlsTransport transport;
    ASSERT_TRUE(transport.Open(certificates.m_strServerCert, certificates.m_strServerKey,
                               certificates.m_strCaCert))
        << transport.LastError();
    CInstrumentSim sim(transport);
    ASSERT_TRUE(StartKiv97(sim));

    CZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.m_sslConnection.m_nPort = transport.Port();
    ASSERT_TRUE(Activate(dlg));
    CBoxWatcher boxes;

    ConnectOverNetwork(dlg, "Kiv 97", true);
    EXPECT_TRUE(dlg.m_bIsSSL);
    ASSERT_NE(dlg.m_pInstrument, nullptr);
    EXPECT_EQ(dlg.m_pInstrument->m_strFamily, "Morlan");
    EXPECT_EQ(dlg.m_pInstrument->m_strConnectionType, "TCP");
    EXPECT_EQ(dlg.m_pInstrument->m_pConnection, &dlg.m_sslConnection);
    EXPECT_EQ(dlg.m_sslConnection.m_strAddress, "127.0.0.1");

    ReadEditWrite(dlg, sim);
    sim.Stop();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(transport.ClientCommonName(), "zokt-client");
    EXPECT_EQ(transport.HandshakeFailures(), 0);
    dlg.OnCancel();
}

// Over plain TCP to a Norrim: a device name typed with letters and blanks into its text cell,
// key by key, reaches the instrument as typed.
TEST_F(ToolEndToEndTest, DeviceNameOfLettersAndBlanksReachesTheInstrument)
{
    CSimTcpTransport transport;
    ASSERT_TRUE(transport.Open());
    CInstrumentSim sim(transport);
    sim.Config() = SSimConfig::ForFamily("Norrim");
    sim.Config().vecProfiles =
        StoredProfiles(std::string(ZOKT_TEST_DATA_DIR) + "/profiles/Norrim-3");
    ASSERT_TRUE(sim.Start());

    CZoktDlg dlg;
    ASSERT_TRUE(StartOverTcp(dlg, transport));
    CBoxWatcher boxes;
    ConnectOverNetwork(dlg, "Norrim", false);
    EXPECT_EQ(RunOperation(dlg, CZoktDlg::IDC_READ), "Read successful.");
    ShowProfile(dlg, "Instrument", "Instrument", "System");

    CEditListCtrl* pGrid = dlg.ParamGrid();
    int nRow = RowOf(pGrid, "Device Name");
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(pGrid->GetItemText(nRow, 1), "Bed 7") << "the name as read";
    QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellCenter(pGrid, nRow, 1));
    ASSERT_TRUE(WaitUntil([] {
        CInPlaceEdit* pEdit = CInPlaceEdit::Current();
        return pEdit && pEdit->IsEditing() && pEdit->hasFocus();
    }));
    // The editor opens with the name selected: the keys replace it.
    TypeKeys("Bed 9 Nord");
    TypeSpecialKey(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([] { return !CInPlaceEdit::Current()->IsEditing(); }));
    EXPECT_EQ(pGrid->GetItemText(nRow, 1), "Bed 9 Nord");

    EXPECT_EQ(RunOperation(dlg, CZoktDlg::IDC_WRITE), "Write successful.");
    const std::string strFile = Uploaded(sim, "Instrument1.prf");
    ASSERT_FALSE(strFile.empty()) << "Instrument1.prf was not sent";
    EXPECT_EQ(ValueWritten(strFile, "C0100300"), "Bed 9 Nord") << strFile;
    sim.Stop();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    dlg.OnCancel();
}

// The system's font and message-bus libraries that Qt's X11 platform loads keep caches for the
// life of the process; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus-1\n";
}
