// The operations run from the window's controls against the simulated instrument, with the
// shipped configuration and the program's own instruments and connections.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/LogListBox.h"
#include "app/SendSslConfigDlg.h"
#include "app/ZoktApp.h"
#include "instrument/TavikInstrument.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "sim/SimTcpTransport.h"
#include "support/NetTestHelpers.h"
#include "support/TrendArchiveBuilder.h"
#include "support/TrendZipBuilder.h"

namespace {
// The longest wait for an operation or a log line; a wait ends as soon as its condition holds. It
// is far above the 1500 ms answer limit, so an operation can report its own timeout first.
const int kEndWaitMs = 30000;

// Takes the bytes over one for one, without decoding, so that a stored file can be searched as
// text.
std::string Text(const std::vector<unsigned char>& vec)
{
    return std::string(vec.begin(), vec.end());
}

// The profile files of a stored instrument, tests/data/profiles/<name>.
SimFileList StoredProfiles(const std::string& strName)
{
    SimFileList vecFiles;
    std::string strFolder = std::string(ZOKT_TEST_DATA_DIR) + "/profiles/" + strName;
    // The folder is needed only to read the bytes. The list keeps the bare file name, which is the
    // name the simulated instrument holds the profile under.
    for (const SFileEntry& entry : ListFolder(strFolder, "*.prf")) {
        std::vector<unsigned char> vecBytes;
        ReadFileBytes(JoinPath(strFolder, entry.strName), vecBytes);
        vecFiles.emplace_back(entry.strName, vecBytes);
    }
    return vecFiles;
}

// Lets queued calls, layouts and repaints run until fn holds or nMs have passed.
bool ProcessUntil(const std::function<bool()>& fn, int nMs)
{
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling any event. The limit is looked at between rounds of events; a handler that takes
    // long can run past it.
    QElapsedTimer timer;
    timer.start();
    while (!fn()) {
        if (timer.elapsed() > nMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void SavePicture(QWidget& window, const std::string& strName)
{
    // Handling one event can post others, such as a repaint after a new layout, so several rounds
    // run before the picture is taken.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // grab() renders the widget into the pixmap itself, so other windows on the screen do not get
    // into the picture.
    QPixmap picture = window.grab();
    ASSERT_FALSE(picture.isNull());
    std::string strPath = std::string(ZOKT_BINARY_DIR) + "/window-" + strName + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(strPath))) << strPath;
}

// The main window with the program's instruments, their waits shortened for the test.
class CSimZoktDlg : public CTestZoktDlg
{
public:
    // Read while the instrument is being created, so a test that needs another limit sets it
    // before Start().
    unsigned m_nAnswerLimitMs = 1500;

protected:
    std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename,
                                                  CConnection* pNetConnection) override
    {
        // The base class creates the program's own instrument; only its waiting times are changed
        // afterwards, so the operations run the real code.
        std::unique_ptr<CInstrument> pInstrument =
            CZoktDlg::CreateInstrument(strCodename, pNetConnection);
        // The cast is not checked at run time: it relies on the configuration leading to a Tavik
        // instrument, the family that Start() asserts.
        auto* pTavik = static_cast<CTavikInstrument*>(pInstrument.get());
        pTavik->m_nModeCommandPauseMs = 5;
        pTavik->m_nWriteSettleMs = 1;
        pTavik->m_session.m_nAnswerLimitMs = m_nAnswerLimitMs;
        pTavik->m_session.m_progressSweep.SetStepMs(1);
        return pInstrument;
    }
};

// A test first adjusts m_config, and m_dlg where needed, then calls Start() and works the
// controls. Message boxes and folder choosers are answered from queues in m_dlg and recorded
// there, so none of them waits for a user.
class OperationsSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The status is global to the process, so it is reset before and after each test; a
        // timeout in one would otherwise be seen by the next.
        g_nCommStatus = COMM_SUCCESS;
        m_config = SSimConfig::ForFamily("Tavik");
        m_config.vecProfiles = StoredProfiles("Tavik-3");
    }

    void TearDown() override
    {
        // The in-place editors are shared instances, not members of the fixture. They are deleted
        // here while the window still exists, since m_dlg is destroyed only after TearDown.
        CInPlaceList::DeleteInstance();
        CInPlaceEdit::DeleteInstance();
        // Null when Start() was not reached or ended before it created the simulator.
        if (m_pSim)
            m_pSim->Stop();
        QCoreApplication::processEvents();
        g_nCommStatus = COMM_SUCCESS;
    }

    // Starts the simulated instrument with m_config and the window, which reaches it over TCP.
    void Start()
    {
        // The transport comes first: the simulator is built on it, and its port number is needed
        // for the connection below.
        ASSERT_TRUE(m_tcp.Open());
        m_pSim = std::make_unique<CInstrumentSim>(m_tcp);
        // The simulator gets its settings by assignment before it starts, so a fault or archive
        // has to be in m_config before Start() is called.
        m_pSim->Config() = m_config;
        ASSERT_TRUE(m_pSim->Start());
        ASSERT_TRUE(m_dlg.OnInitDialog());
        // Set once the window is initialised, so these values replace whatever it started with.
        // Only m_nPort leads to the simulator; the second port comes from RefusedPort().
        CTcpConnection& tcp = m_dlg.m_tcpConnection;
        tcp.m_strAddress = "127.0.0.1";
        tcp.m_nPort = m_tcp.Port();
        tcp.m_nSecondPort = nettest::RefusedPort();
        tcp.m_nConnectTimeoutMs = 1000;
        tcp.m_nKeepAliveMs = 60000;
        tcp.m_nPollSliceMs = 20;
        ASSERT_EQ(m_dlg.m_pInstrument->m_strFamily, "Tavik");
        m_dlg.m_pInstrument->SetConnectionType("TCP");
        ASSERT_TRUE(ShowActive(&m_dlg));
    }

    QPushButton* Button(int nId) const { return static_cast<QPushButton*>(m_dlg.GetDlgItem(nId)); }

    QComboBox* Box(int nId) const { return static_cast<QComboBox*>(m_dlg.GetDlgItem(nId)); }

    // Runs fn, which starts an operation by a control, and waits for its end.
    ::testing::AssertionResult RunToEnd(const std::function<void()>& fn)
    {
        // The spy exists before fn runs because an operation may end inside it. wait() notices
        // only signals that arrive while it waits, so the count is looked at first.
        QSignalSpy spy(&m_dlg, &CZoktDlg::OperationEnded);
        fn();
        if (spy.count() == 0 && !spy.wait(kEndWaitMs))
            return ::testing::AssertionFailure() << "the operation did not end";
        return ::testing::AssertionSuccess();
    }

    // A disabled button ignores the click; the operation then never starts and RunToEnd fails
    // after its full wait.
    void Click(int nId) { QTest::mouseClick(Button(nId), Qt::LeftButton); }

    // Chooses an entry of a box by its keys, as a user does.
    void ChooseInBox(int nId, const std::string& strEntry)
    {
        // Each key moves one entry, so the entries in between are selected on the way. When the
        // wanted entry is already current no key is sent and nothing changes. A missing entry ends
        // the function before the loop, which could not reach it.
        QComboBox* pBox = Box(nId);
        int nTarget = pBox->findText(QString::fromStdString(strEntry));
        ASSERT_GE(nTarget, 0) << strEntry;
        pBox->setFocus();
        while (pBox->currentIndex() != nTarget)
            QTest::keyClick(pBox, pBox->currentIndex() < nTarget ? Qt::Key_Down : Qt::Key_Up);
    }

    // Shows the tab and returns the parameter-grid row with the label, or -1.
    int RowOf(const std::string& strTab, const std::string& strLabel)
    {
        // The tab is clicked before the grid is read, because the grid shows the parameters of the
        // current tab. Column 0 holds the label and column 1 the value.
        QTabBar* pTabs = m_dlg.TabBar();
        for (int i = 0; i < pTabs->count(); ++i) {
            if (pTabs->tabText(i).toStdString() == strTab)
                QTest::mouseClick(pTabs, Qt::LeftButton, Qt::NoModifier,
                                  pTabs->tabRect(i).center());
        }
        CEditListCtrl* pGrid = m_dlg.ParamGrid();
        for (int nRow = 0; nRow < pGrid->GetItemCount(); ++nRow) {
            if (pGrid->GetItemText(nRow, 0) == strLabel)
                return nRow;
        }
        return -1;
    }

    std::vector<std::string> ProfileNames() const
    {
        // Keeps the order of the box, so a comparison also checks which profile comes first.
        std::vector<std::string> vecNames;
        for (int i = 0; i < Box(CZoktDlg::IDC_PROFILE)->count(); ++i)
            vecNames.push_back(Box(CZoktDlg::IDC_PROFILE)->itemText(i).toStdString());
        return vecNames;
    }

    std::string StoredFile(const std::string& strName) const
    {
        // An unknown name gives an empty string, in which a search for an expected line fails like
        // any other mismatch.
        for (const auto& file : m_pSim->ProfileFiles()) {
            if (file.first == strName)
                return Text(file.second);
        }
        return std::string();
    }

    // The log's lines as the user reads them.
    QStringList LogTexts() const
    {
        // Takes the item's text as a QString, the form on screen, so letters beyond ASCII can be
        // compared directly.
        QStringList listLines;
        for (int i = 0; i < m_dlg.LogList()->count(); ++i)
            listLines << m_dlg.LogList()->item(i)->text();
        return listLines;
    }

    // Members are destroyed from the last to the first: the window goes before the simulator, the
    // simulator before the transport it uses, and the fixture with the working folder goes last.
    CWindowFixture m_fixture;
    SSimConfig m_config;
    CSimTcpTransport m_tcp;
    std::unique_ptr<CInstrumentSim> m_pSim;
    CSimZoktDlg m_dlg;
};
} // namespace

TEST_F(OperationsSimTest, ReadShowsTheInstrumentsValuesAndAnEditIsWrittenBack)
{
    // The fourth request is answered late, so that the window can be seen at work.
    SSimFault late;
    // Three requests pass and the fourth waits 800 ms. That is below the 1500 ms answer limit, so
    // the read still succeeds.
    late.eFault = ESimFault::Delay;
    late.nSkip = 3;
    late.nDelayMs = 800;
    m_config.vecFaults = {late};
    Start();
    // RunToEnd would return only after the end, but this test has to look at the window midway, so
    // it keeps a spy of its own.
    QSignalSpy spy(&m_dlg, &CZoktDlg::OperationEnded);
    Click(CZoktDlg::IDC_READ);
    // Once the fourth request has arrived its answer is being held back, which gives the checks
    // and the picture below time to see the operation running.
    ASSERT_TRUE(ProcessUntil([&] { return m_pSim->Requests().size() >= 4; }, kEndWaitMs));
    EXPECT_TRUE(m_dlg.IsOperationRunning());
    EXPECT_FALSE(Button(CZoktDlg::IDC_READ)->isEnabled());
    SavePicture(m_dlg, "read-running");
    // SavePicture handles events, so the read may have ended already; the count is therefore
    // tested before waiting.
    ASSERT_TRUE(spy.count() > 0 || spy.wait(kEndWaitMs));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Read successful.");
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());

    // The instrument's profiles, named as it names them, with its values.
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "User Defined");
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Ward A", "Night"}));
    int nRow = RowOf("Pevra 7", "SpO2 High Limit");
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(m_dlg.ParamGrid()->GetItemText(nRow, 1), "95");
    SavePicture(m_dlg, "read-done");

    // One choice up in the drop-down, Enter, then Write.
    ClickCell(m_dlg.ParamGrid(), nRow, 1);
    // The click on the cell opens the shared drop-down editor. Down goes from 95 to 96, and Return
    // puts the choice into the grid, from where Write takes it.
    CInPlaceList* pList = CInPlaceList::Current();
    ASSERT_TRUE(pList && pList->IsEditing());
    QTest::keyClick(pList, Qt::Key_Down);
    QTest::keyClick(pList, Qt::Key_Return);
    EXPECT_EQ(m_dlg.ParamGrid()->GetItemText(nRow, 1), "96");
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_WRITE); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Write successful.");
    // The leading line break ties the key to the start of a line, and the comma after 96 keeps a
    // longer number from matching.
    EXPECT_NE(StoredFile("Custom1.prf").find("\nC0B00108,301000,6,96,"), std::string::npos)
        << StoredFile("Custom1.prf");
    // The operations must leave the process in the working folder they started in.
    EXPECT_EQ(GetCurrentFolder(), m_fixture.m_work.Path());
}

TEST_F(OperationsSimTest, RemoveAsksWhenTheInstrumentRefusesAndTheRestIsWrittenWhole)
{
    // A format-2 instrument: each value belongs to the file its key names.
    m_config.vecProfiles = StoredProfiles("Tavik-2");
    // Only the one command and subcommand is refused, so reading and writing work as usual. Two
    // refusals cover the No and the Yes below; the third removal is accepted.
    SSimFault refuse;
    refuse.eFault = ESimFault::Nak;
    refuse.nCmd = 0x70;
    refuse.nSub = 0x02;
    refuse.nCode = kSimCodeRefused;
    refuse.nTimes = 2;
    m_config.vecFaults = {refuse};
    Start();
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_READ); }));
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "User Defined");
    ASSERT_EQ(ProfileNames(), (std::vector<std::string>{"Ward A", "Night"}));
    const std::string strBox =
        "Could not remove profile from the instrument.  Do you still want to remove locally?";

    // Refused, and No: the profile stays.
    m_dlg.m_queAnswers = {ID_NO};
    // The box appears while the operation runs, so its answer was queued before the click.
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_REMOVE_PROFILE); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Remove failed.");
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, strBox);
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Ward A", "Night"}));

    // Refused, and Yes: "Ward A" goes here and "Night" becomes profile 1.
    m_dlg.m_queAnswers = {ID_YES};
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_REMOVE_PROFILE); }));
    // The profile is gone from the window, but the status still reports the instrument's refusal.
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Remove failed.");
    // The list keeps the box from the first attempt, hence two.
    EXPECT_EQ(m_dlg.m_vecBoxes.size(), 2u);
    EXPECT_EQ(ProfileNames(), std::vector<std::string>{"Night"});
    EXPECT_TRUE(m_pSim->RemovedProfiles().empty());

    // Written now, "Night" keeps every value it read: each is in the file it now has.
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "Adult");
    // Choosing the type already shown would send no key, so the way over "Adult" makes this a real
    // change of type.
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "User Defined");
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_WRITE); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Write successful.");
    // "Night" was second when it was read and is now the only profile, so it is looked for in the
    // first file. Both lines are compared with their line breaks, so the numbers at their ends
    // count too.
    std::string strWritten = StoredFile("Custom1.prf");
    for (const char* pszLine : {"\nINFOTYPE_INST_PROFILE_LABEL,10,Night,1,1\n",
                                "\nINFOTYPE_VD_SPO2_LIMIT_HIGH,6,0,1,1\n"})
        EXPECT_NE(strWritten.find(pszLine), std::string::npos) << pszLine << strWritten;

    // Accepted: the instrument removes its file, then the window's copy goes.
    m_dlg.m_vecBoxes.clear();
    // The two refusals are used up, so this request is carried out without a question.
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_REMOVE_PROFILE); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Remove successful.");
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
    EXPECT_EQ(m_pSim->RemovedProfiles(), std::vector<std::string>{"Custom1.prf"});
    EXPECT_TRUE(ProfileNames().empty());
}

TEST_F(OperationsSimTest, NetworkAndSslSendsReachTheInstrument)
{
    Start();
    // The file is placed in the working folder before the command runs, as that is where the send
    // looks for it.
    m_fixture.m_work.WriteFile("Configs/wifi.cfg", "ssid=ward\n");
    ASSERT_TRUE(RunToEnd([&] { m_dlg.GetMenuAction(CZoktDlg::ID_SEND_TCPIP_CONFIG)->trigger(); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Write successful.");
    ASSERT_EQ(m_pSim->Uploads().size(), 1u);
    EXPECT_NE(m_pSim->Uploads()[0].strName.find("wifi.cfg"), std::string::npos);

    m_fixture.m_work.WriteFile("SSL/Server/ServerCert/server.pem", "certificate\n");
    // The driver is set up before the command, because the dialog runs a loop of its own and the
    // code after trigger() would come too late to press its buttons.
    auto pDriver = CModalDialogDriver::When<CSendSslConfigDlg>([](CSendSslConfigDlg* pDlg) {
        QTest::mouseClick(pDlg->m_radioServer, Qt::LeftButton);
        for (QPushButton* pButton : pDlg->findChildren<QPushButton*>()) {
            if (pButton->text() == QStringLiteral("OK"))
                QTest::mouseClick(pButton, Qt::LeftButton);
        }
    });
    ASSERT_TRUE(RunToEnd([&] { m_dlg.GetMenuAction(CZoktDlg::ID_SEND_SSL_CONFIG)->trigger(); }));
    EXPECT_TRUE(pDriver->Ran());
    // The click on OK closed the dialog; the driver did not have to cancel it.
    EXPECT_FALSE(pDriver->LeftOpen());
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Write successful.");
    // Uploads add up over the test: the network file is the first, the certificate the second.
    ASSERT_EQ(m_pSim->Uploads().size(), 2u);
    // The server set, under the instrument's name for it.
    EXPECT_EQ(m_pSim->Uploads()[1].strName, "server_cert.pem");
}

// A trend archive of version 4103 with one channel of three heart-rate samples, zipped.
std::vector<unsigned char> HeartRateArchiveZip()
{
    CTestTrendArchive archive;
    archive.wVersion = 4103;
    // The map names the ids in hexadecimal; they must match the channel id 0x1000 and the
    // parameter id 0x81000100 set below.
    archive.strMap = "1000 SKARN_X_MOD\n81000100 X_HR\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0x1000;
    channel.vecParams = {STestTrendParam{0x81000100, 0xFFFFFFFF, 6, {60, 61, 62}}};
    archive.vecChannels = {channel};
    archive.vecSessions = {{3, 0}};
    return CTrendZipBuilder::ZipOfFiles(archive.Files()).Bytes();
}

TEST_F(OperationsSimTest, TrendIsDownloadedIntoTheChosenFolder)
{
    m_config.vecTrendArchives = {{"Ward.zip", HeartRateArchiveZip()}};
    Start();
    // A folder named beyond ASCII, as the file system holds the name (UTF-8).
    CTempFolder temp;
    const std::string strChosen = temp / "Trends März";
    ASSERT_TRUE(CreateFolder(strChosen));
    m_dlg.m_queChosen = {strChosen};
    // Remembered before the download, because the chosen folder takes its place in the instrument,
    // as the check further down shows.
    const std::string strOffered = m_dlg.m_pInstrument->m_strTrendFolder;
    ASSERT_TRUE(RunToEnd([&] { m_dlg.GetMenuAction(CZoktDlg::ID_DOWNLOAD_TREND)->trigger(); }));
    EXPECT_EQ(
        m_dlg.m_vecChoosers,
        std::vector<std::string>{"Please select directory to download Trend to:||" + strOffered});
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Trend download successful.");
    // One archive with one channel gives one CSV file.
    EXPECT_EQ(ListFolder(strChosen, "*.csv").size(), 1u);
    EXPECT_EQ(m_dlg.m_pInstrument->m_strTrendFolder, strChosen);
    EXPECT_EQ(GetCurrentFolder(), m_fixture.m_work.Path());
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

TEST_F(OperationsSimTest, ASilentInstrumentTimesOutAndTheProgramEndsWithItsCode)
{
    // Has to come before Start(), where the instrument is created with this limit.
    m_dlg.m_nAnswerLimitMs = 300;
    SSimFault silence;
    silence.eFault = ESimFault::Silence;
    silence.nTimes = -1;
    m_config.vecFaults = {silence};
    Start();
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_READ); }));
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Read failed.");
    ASSERT_FALSE(m_dlg.m_vecBoxes.empty());
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText.rfind("Timeout: Please check the", 0), 0u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_STOP);
    EXPECT_TRUE(Button(CZoktDlg::IDC_READ)->isEnabled());
    EXPECT_TRUE(m_dlg.close());
    EXPECT_FALSE(m_dlg.isVisible());
    // The application object is made after the failed read, so the code it returns must come from
    // state kept outside it.
    CZoktApp app;
    EXPECT_EQ(app.ExitInstance(), COMM_TIMEOUT);
}

TEST_F(OperationsSimTest, VpnAndPolicyRefusalsNeverReachTheInstrument)
{
    Start();
    // A known text is put in first, so the check at the end can tell that the refusals left the
    // status alone.
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Read successful.");
    // A refused command still reports its end, otherwise RunToEnd would fail here.
    for (int nCommand : {CZoktDlg::ID_SEND_VPN_CONFIG, CZoktDlg::ID_SEND_POLICY_FILE})
        ASSERT_TRUE(RunToEnd([&] { m_dlg.GetMenuAction(nCommand)->trigger(); }));
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 2u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText,
              "VPN configuration files can only be sent to Kiv-97 instrument.");
    EXPECT_EQ(m_dlg.m_vecBoxes[1].strText,
              "Sending policy file is not avaliable for the selected device.");
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Read successful.");
    EXPECT_EQ(m_pSim->ClientCount(), 0);
}

TEST_F(OperationsSimTest, TheWorkingFolderKeepsItsLettersInTheLog)
{
    // The file system names the folder in UTF-8. "Ł" has no Windows-1252 character: it shows
    // as '?', as the core's 8-bit text holds it.
    const std::string strWork = m_fixture.m_work / "j\u00FCrgen \u0141\u00F3d\u017A";
    // The new folder gets its own configuration and network file, because it becomes the working
    // folder before Start() and the window then runs from it.
    ASSERT_TRUE(CreateFolder(strWork));
    std::vector<unsigned char> vecConfig;
    ASSERT_TRUE(ReadFileBytes(m_fixture.m_work / "ZOKT.cfg", vecConfig));
    ASSERT_TRUE(WriteFileBytes(JoinPath(strWork, "ZOKT.cfg"), vecConfig));
    ASSERT_TRUE(CreateFolder(JoinPath(strWork, "Configs")));
    ASSERT_TRUE(WriteFileBytes(JoinPath(strWork, "Configs/wifi.cfg"), {'s', 's', 'i', 'd', '\n'}));
    ASSERT_TRUE(SetCurrentFolder(strWork));
    const QString strShown =
        QString::fromStdString(m_fixture.m_work.Path()) + QStringLiteral("/j\u00FCrgen ?\u00F3d?");
    Start();

    struct Case
    {
        const char* pszOperation;
        std::function<void()> fnStart;
        QString strLine;
    };
    const Case kCases[] = {
        {"Read", [&] { Click(CZoktDlg::IDC_READ); },
         QStringLiteral("Reading profiles to %1/InDir.").arg(strShown)},
        {"Write", [&] { Click(CZoktDlg::IDC_WRITE); },
         QStringLiteral("Temporary files written to %1/OutDir.").arg(strShown)},
        {"Send TCP/IP Config",
         [&] { m_dlg.GetMenuAction(CZoktDlg::ID_SEND_TCPIP_CONFIG)->trigger(); },
         QStringLiteral("Attempting to send config files from %1/Configs.").arg(strShown)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszOperation);
        // Emptied for each case, so a line that is found belongs to the operation just run.
        m_dlg.LogList()->OnClear();
        ASSERT_TRUE(RunToEnd(c.fnStart));
        // A posted line arrives after the operation's end.
        EXPECT_TRUE(ProcessUntil([&] { return LogTexts().contains(c.strLine); }, kEndWaitMs))
            << LogTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
    }
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Write successful.");
}

// The literal with the archive's name is split after \xE4 because a hexadecimal escape takes in
// every hex digit that follows: the "c" of "chte" would otherwise become part of the number.
TEST_F(OperationsSimTest, TheTrendFolderKeepsItsLettersAndTheInstrumentsNamesTheirs)
{
    // The archive's name comes from the instrument, in Windows-1252 ("\xE4" is "ä").
    m_config.vecTrendArchives = {{"N\xE4"
                                  "chte.zip",
                                  HeartRateArchiveZip()}};
    Start();
    CTempFolder temp;
    const std::string strChosen = temp / "Trends M\u00E4rz";
    ASSERT_TRUE(CreateFolder(strChosen));
    m_dlg.m_queChosen = {strChosen};
    ASSERT_TRUE(RunToEnd([&] { m_dlg.GetMenuAction(CZoktDlg::ID_DOWNLOAD_TREND)->trigger(); }));
    ASSERT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Trend download successful.");

    // The folder's lines, whole; the instrument's names inside the lines that begin with the
    // time (a downloaded archive is kept under its name with the time of the download).
    const QString strFolder = QString::fromStdString(strChosen);
    const QStringList listLines = LogTexts();
    const std::string strLog = listLines.join(QLatin1Char('\n')).toStdString();
    // contains() compares whole lines, so the leading blanks count. The lines with a time in them
    // cannot be foretold in full; they are searched by a part, which must occur exactly once.
    EXPECT_TRUE(listLines.contains(QStringLiteral("     %1....Please wait.").arg(strFolder)))
        << strLog;
    EXPECT_TRUE(listLines.contains(QStringLiteral("        %1").arg(strFolder))) << strLog;
    for (const QString& strPart : {QStringLiteral(" Downloading N\u00E4chte_"),
                                   QStringLiteral(" N\u00E4chte.zip file download finished!"),
                                   QStringLiteral(" Processing files contained in N\u00E4chte_")})
        EXPECT_EQ(listLines.filter(strPart).size(), 1) << strPart.toStdString() << "\n" << strLog;
}

TEST_F(OperationsSimTest, ASaveCancelledBeforeAnyProfileDoesNotHideTheProfilesReadLater)
{
    Start();
    QComboBox* pTypes = Box(CZoktDlg::IDC_PROFILE_TYPE);
    QComboBox* pProfiles = Box(CZoktDlg::IDC_PROFILE);
    // The case depends on this start: the type shown is the one the read fills later, and it has
    // no profile yet.
    ASSERT_EQ(pTypes->currentText(), QStringLiteral("Instrument"));
    ASSERT_EQ(pProfiles->count(), 0);
    // File > Save Workspace, cancelled in its chooser, while the type has no profile yet.
    m_dlg.GetMenuAction(CZoktDlg::ID_SAVE_WORKSPACE)->trigger();
    // No folder or file was queued for the chooser, which stands for a cancel; the count shows
    // that it was opened.
    ASSERT_EQ(m_dlg.m_vecChoosers.size(), 1u);
    ASSERT_TRUE(RunToEnd([&] { Click(CZoktDlg::IDC_READ); }));
    ASSERT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Read successful.");

    auto expectShown = [&](const char* pszWhen) {
        ASSERT_GT(pProfiles->count(), 0) << pszWhen;
        EXPECT_EQ(pProfiles->currentIndex(), 0) << pszWhen;
        CProfileType* pType = m_dlg.GetCurrentProfileType();
        // Compares the objects, not the names: the window's current profile must be the first one
        // of the type, in step with the box.
        EXPECT_EQ(m_dlg.GetCurrentProfile(pType), pType->m_listProfiles[0].get()) << pszWhen;
        for (int nId : {CZoktDlg::IDC_PROFILE, CZoktDlg::IDC_PARAM_LIST, CZoktDlg::IDC_DEFAULTS,
                        CZoktDlg::IDC_WRITE})
            EXPECT_TRUE(m_dlg.GetDlgItem(nId)->isEnabled()) << pszWhen << " " << nId;
    };
    expectShown("after the read");
    // Going to another type and back fills the profile box again, so the selection has to come out
    // right a second time.
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "User Defined");
    ChooseInBox(CZoktDlg::IDC_PROFILE_TYPE, "Instrument");
    expectShown("after another type and back");
}
