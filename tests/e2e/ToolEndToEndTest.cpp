// The tool end to end: the window in a real X server, driven only through its controls,
// against the simulated instrument over TCP and over TLS.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "ModalDialogDriver.h"
#include "WindowDriver.h"
#include "XvfbServer.h"
#include "app/ConnectionDlg.h"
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
            ChooseWithMouse(pDlg->m_comboInstrument, pszFamily);
            ChooseWithMouse(pDlg->m_comboConnection, "TCP");
            auto pNetwork =
                CModalDialogDriver::When<CNetworkConfigDlg>([&](CNetworkConfigDlg* pNet) {
                    QLineEdit* pFirst = pNet->m_ipAddress->Field(0);
                    ClickWidget(pFirst);
                    pFirst->selectAll();
                    TypeKeys("127.0.0.1");
                    if (pNet->m_checkSsl->isChecked() != bTls)
                        ClickWidget(pNet->m_checkSsl);
                    ClickWidget(pNet->GetDlgItem(CTemplateDialog::IDOK));
                });
            ClickWidget(pDlg->GetDlgItem(CConnectionDlg::IDC_CONFIG));
            EXPECT_TRUE(pNetwork->Ran());
            ClickWidget(pDlg->GetDlgItem(CTemplateDialog::IDOK));
        });
        ClickMenuItem(dlg, "Options", "Setup Connection");
        EXPECT_TRUE(pConnection->Ran());
        EXPECT_FALSE(pConnection->LeftOpen());
    }

    static CXvfbServer* s_pServer;
    static QApplication* s_pApp;

    CTempFolder m_tmp;
    std::unique_ptr<nettest::CCurrentFolderGuard> m_pCwd;
};

CXvfbServer* ToolEndToEndTest::s_pServer = nullptr;
QApplication* ToolEndToEndTest::s_pApp = nullptr;

} // namespace

TEST_F(ToolEndToEndTest, ChoosesTheInstrumentAndItsAddress)
{
    CZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CBoxWatcher boxes;
    ConnectOverNetwork(dlg, "Kiv 97", false);
    ASSERT_NE(dlg.m_pInstrument, nullptr);
    EXPECT_EQ(dlg.m_pInstrument->m_strFamily, "Morlan");
    EXPECT_EQ(dlg.m_pInstrument->m_strConnectionType, "TCP");
    EXPECT_EQ(dlg.m_tcpConnection.m_strAddress, "127.0.0.1");
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Kiv 97");
    EXPECT_TRUE(boxes.Texts().empty());
    dlg.OnCancel();
}
