/*
 * Runs the menu commands that save and load a workspace, and checks the file, the profiles, the
 * status line, the message boxes and the process's current folder afterwards. The fixture opens a
 * window with the program's own instruments. FillFamily gives a family profiles unlike the
 * defaults, Save and Load queue a path as the file chooser's answer before they trigger the
 * command, and Snapshot turns an instrument into text, so that states before and after can be
 * compared. The chooser usually leaves a foreign folder current, from which the commands must
 * return to the instrument's work folder. Loads that are refused must leave profiles and current
 * instrument as they were.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AppTestSupport.h"
#include "DialogTestSupport.h"
#include "ModalDialogDriver.h"
#include "RealInstrumentDlg.h"
#include "app/AddProfileDlg.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/QtText.h"
#include "instrument/Archive.h"
#include "instrument/InstrumentFamily.h"
#include "platform/Files.h"
#include "support/UnwritableFolder.h"

namespace {
// Shown when a file is damaged or of another format. A readable head that names an unknown family
// gets only a status text and no box.
const char kNotCompatible[] = "This workspace is not compatible with this version of ZOKT. "
                              "Please create a new workspace.";

// Everything a workspace holds of one instrument, as text to compare.
std::vector<std::string> Snapshot(const CInstrument& instrument)
{
    // Types and profiles go in by their order in the instrument, so a load that only swapped two
    // profiles would also show as a difference.
    std::vector<std::string> vec;
    for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
        const CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
        vec.push_back("type " + type.m_strName);
        for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
            const CProfile& p = *pProfile;
            vec.push_back("profile " + p.m_strName + " " + p.m_strFileName + " " +
                          std::to_string(p.m_bPowerOn));
            // Values and keys are compared as stored. The bar after each one keeps empty strings
            // countable: two empty values give "||", one gives "|".
            for (const auto* pList : {&p.m_aValues, &p.m_aKeys, &p.m_aSysValues, &p.m_aSysKeys}) {
                std::string strJoined;
                for (const std::string& str : *pList)
                    strJoined += str + "|";
                vec.push_back(strJoined);
            }
        }
    }
    return vec;
}

// One entry for each family, at the family's index. A family that the configuration lacks has a
// null instrument and gives an empty entry, so the indices still match.
std::vector<std::vector<std::string>> SnapshotAll(const CZoktDlg& dlg)
{
    std::vector<std::vector<std::string>> vec;
    for (const std::unique_ptr<CInstrument>& pInstrument : dlg.m_apInstruments)
        vec.push_back(pInstrument ? Snapshot(*pInstrument) : std::vector<std::string>());
    return vec;
}

// A value other than the control's default that the control can hold.
std::string OtherValue(const CParamControl& control)
{
    // Searches the choices from the last to the first. With the choices "Off" and "On" and the
    // default "On", it skips "On" and returns "Off".
    for (auto it = control.m_listChoices.rbegin(); it != control.m_listChoices.rend(); ++it) {
        if (*it != control.m_strDefault)
            return *it;
    }
    // Reached when no choice differs from the default, as with a control that has no choices. The
    // default "1" gives "2"; another default gives "1".
    return control.m_strDefault == "1" ? "2" : "1";
}

std::vector<unsigned char> Bytes(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    ReadFileBytes(strPath, vec);
    return vec;
}

// Only the first five items of a workspace file, in file order, with no profiles after them. That
// is enough for loads that must stop at the family's name.
std::vector<unsigned char> HeadOnly(const std::string& strFamily, std::uint32_t dwFormat)
{
    CArchive ar;
    ar.WriteDword(2);
    ar.WriteString(strFamily);
    ar.WriteDword(0);
    ar.WriteDword(1);
    ar.WriteDword(dwFormat);
    return ar.Data();
}

// Each test gets its own window, configuration and folders, so the profiles one test adds never
// reach another.
class WorkspaceCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running on a window that did not
        // start.
        ASSERT_TRUE(m_dlg.OnInitDialog());
        // The file dialogs may leave another folder current; every command comes back.
        m_dlg.m_strChooserFolder = m_elsewhere.Path();
    }

    // Goes through the menu's action, as a click does. Qt ignores trigger() on a disabled action,
    // so a command left disabled shows up as a missing status or box.
    void Trigger(int nCommand) { m_dlg.GetMenuAction(nCommand)->trigger(); }

    std::string Status() const { return m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS); }

    // Gives every type of the family a profile with values other than the defaults (User
    // Defined two), one of them the power-on profile.
    void FillFamily(int nFamily)
    {
        // Makes the family current and leaves it so; the callers save it right afterwards.
        ASSERT_TRUE(m_dlg.SelectInstrument(nFamily));
        CInstrument& instrument = *m_dlg.m_pInstrument;
        // Holds the driver of the add dialog. It is declared outside the loops so that the driver
        // stays alive while OnAddProfile runs, until the next one replaces it.
        auto pDriver = std::shared_ptr<CModalDialogDriver>();
        for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
            auto* pTypes = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
            pTypes->setCurrentIndex(nType);
            m_dlg.OnSelchangeProfileType();
            CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
            // Two profiles let a test remove one and still find the power-on mark on the other.
            for (int n = 0; n < (type.m_strName == "User Defined" ? 2 : 1); ++n) {
                // The driver must be in place before OnAddProfile, which returns only after the
                // dialog has closed. The number n is copied, giving the names "Bed 1" and "Bed 2".
                pDriver = CModalDialogDriver::When<CAddProfileDlg>([n](CAddProfileDlg* pDialog) {
                    pDialog->NameEdit()->setText(QStringLiteral("Bed %1").arg(n + 1));
                    QTest::keyClick(pDialog->NameEdit(), Qt::Key_Return);
                });
                m_dlg.OnAddProfile();
            }
            for (std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
                // Starts at 1: the first control's value stays as adding the profile left it.
                for (std::size_t k = 1; k < type.m_pControls.size(); ++k)
                    pProfile->m_aValues[k] = OtherValue(*type.m_pControls[k]);
                // The values run 0, 1, 2, 0 and so on, so that neighbours differ and a shift by
                // one place would be noticed.
                for (std::size_t k = 0; k < type.m_pSysVars.size(); ++k)
                    pProfile->m_aSysValues[k] = std::to_string(k % 3);
            }
        }
        // Type 1 is User Defined, the one with two profiles; its second, "Bed 2", becomes the
        // power-on profile.
        instrument.m_aProfileTypes[1].m_listProfiles[1]->m_bPowerOn = 1;
        // The profiles were changed behind the window's back, so the window has to take them up
        // again.
        m_dlg.RefreshProfiles();
    }

    // Saves the current instrument to strPath through File > Save Workspace.
    void Save(const std::string& strPath)
    {
        // The answer must be queued before the command runs, because the command asks for it at
        // once. An empty string stands for Cancel.
        m_dlg.m_queChosen.push_back(strPath);
        Trigger(CZoktDlg::ID_SAVE_WORKSPACE);
    }

    // Saves a Norrim workspace of profiles unlike the defaults as "norrim.wks": its bytes,
    // and the same bytes marked as of the format before the one written.
    void SaveNorrimWorkspace(std::vector<unsigned char>& vecWhole,
                             std::vector<unsigned char>& vecOlder)
    {
        // Family 1 is Norrim. It stays the current instrument, so tests that need another one
        // select it afterwards.
        FillFamily(1);
        Save(m_fixture.m_work / "norrim.wks");
        vecWhole = Bytes(m_fixture.m_work / "norrim.wks");
        ASSERT_GT(vecWhole.size(), 100u);
        vecOlder = vecWhole;
        // Item 5, the format, follows the version, the family "Norrim" and two numbers.
        std::size_t nFormat = 4 + 1 + 6 + 4 + 4;
        // The offset is 19: four bytes of version, one length byte, the six letters of "Norrim"
        // and two numbers of four bytes. The format's lowest byte comes first, so changing that
        // byte from 9 to 8 changes the whole number. The check stops the test if the layout ever
        // moves.
        ASSERT_EQ(vecOlder[nFormat], 9);
        vecOlder[nFormat] = 8;
    }

    // The counterpart of Save. The load chooses the instrument by the family named in the file and
    // not by the one current now.
    void Load(const std::string& strPath)
    {
        m_dlg.m_queChosen.push_back(strPath);
        Trigger(CZoktDlg::ID_LOAD_WORKSPACE);
    }

    // What must hold after a command, whether it worked, failed or was refused: the folder is the
    // current instrument's own again, and the controls, the first menu and the close command can
    // be used.
    void ExpectHomeAndEnabled(const std::string& strWhere)
    {
        EXPECT_EQ(GetCurrentFolder(), m_dlg.m_pInstrument->m_strWorkFolder) << strWhere;
        for (int nId : {CZoktDlg::IDC_READ, CZoktDlg::IDC_PROFILE_TYPE})
            EXPECT_TRUE(m_dlg.GetDlgItem(nId)->isEnabled()) << strWhere << " " << nId;
        EXPECT_TRUE(m_dlg.GetSubMenu(0)->menuAction()->isEnabled()) << strWhere;
        EXPECT_TRUE(m_dlg.IsCloseCommandEnabled()) << strWhere;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // configuration and the folders exist before the window and outlast it.
    CWindowFixture m_fixture;
    CTempFolder m_elsewhere;
    CRealInstrumentDlg m_dlg;
};
} // namespace

// A round trip for each family: fill, save, damage the profiles in memory, switch away, load and
// compare.
TEST_F(WorkspaceCommandsTest, SaveThenLoadRestoresEveryValueOfEveryFamily)
{
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        FillFamily(nFamily);
        std::string strWhere = g_aszFamilyCodenames[nFamily];
        std::string strPath = m_fixture.m_work / (strWhere + ".wks");
        Save(strPath);
        EXPECT_EQ(Status(), "Workspace saved.") << strWhere;
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << strWhere;
        ExpectHomeAndEnabled(strWhere);
        ASSERT_TRUE(FileExists(strPath)) << strWhere;
        // The state the file has to bring back, taken before the profiles are damaged.
        std::vector<std::string> vecSaved = Snapshot(*m_dlg.m_pInstrument);

        // Another family current, and this one's profiles changed: the load brings both back.
        CProfileType& user = m_dlg.m_pInstrument->m_aProfileTypes[1];
        // Three kinds of damage: a changed value, a lost power-on mark and a missing profile. The
        // removal comes last because it shifts the indices of the profiles after it.
        user.m_listProfiles[0]->m_aValues.back() = "changed";
        user.m_listProfiles[1]->m_bPowerOn = 0;
        user.RemoveProfile(user.m_listProfiles[0].get());
        // Selects the next family; the last one wraps round to family 0. The load then has to
        // switch back by itself.
        ASSERT_TRUE(m_dlg.SelectInstrument((nFamily + 1) % kFamilyCount));
        // Forgets the save's chooser, so that the checks at the end of the round see the load's
        // alone.
        m_dlg.m_vecChoosers.clear();
        m_dlg.m_vecOpenChoosers.clear();
        Load(strPath);
        EXPECT_EQ(Status(), "Workspace loaded") << strWhere;
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << strWhere;
        // The load fills the instrument that the window already has and makes it current; the
        // pointer in the family's slot stays in use.
        ASSERT_EQ(m_dlg.m_pInstrument, m_dlg.m_apInstruments[nFamily].get()) << strWhere;
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT),
                  m_dlg.m_pInstrument->m_strDisplayName);
        EXPECT_EQ(Snapshot(*m_dlg.m_pInstrument), vecSaved) << strWhere;
        ExpectHomeAndEnabled(strWhere);
        // The display shows the loaded profiles.
        auto* pProfiles = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE));
        EXPECT_GT(pProfiles->count(), 0) << strWhere;

        EXPECT_EQ(m_dlg.m_vecChoosers, std::vector<std::string>{"wks|*.wks (*.wks)|*.wks"});
        EXPECT_EQ(m_dlg.m_vecOpenChoosers, std::vector<bool>{true});
    }
}

// No key ends the edit before the save. The command itself has to commit the open cell, or the
// file would hold the old value.
TEST_F(WorkspaceCommandsTest, SaveTakesTheValueOfAnEditStillOpen)
{
    FillFamily(0);
    ASSERT_TRUE(ShowActive(&m_dlg));
    // Talvex 7's instrument profile has a number typed into its cell: Brightness.
    CProfileType& type = m_dlg.m_pInstrument->m_aProfileTypes[0];
    ASSERT_EQ(type.m_strName, "Instrument");
    auto* pTypes = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
    pTypes->setCurrentIndex(0);
    m_dlg.OnSelchangeProfileType();
    int nPos = 0;
    // Finds the control by its info type, since its place in the list comes from the
    // configuration. Without a match nPos ends at m_nControls, which the next check catches.
    while (nPos < type.m_nControls &&
           type.m_pControls[static_cast<std::size_t>(nPos)]->m_strInfoType !=
               "INFOTYPE_INST_BRIGHTNESS")
        ++nPos;
    ASSERT_LT(nPos, type.m_nControls);
    // The control's tab has to be current before its row is looked up, because the grid shows the
    // rows of one tab.
    std::string strTab = m_dlg.TabLabelOf(*type.m_pControls[static_cast<std::size_t>(nPos)]);
    for (int i = 0; i < m_dlg.TabBar()->count(); ++i) {
        if (FromQString(m_dlg.TabBar()->tabText(i)) == strTab)
            m_dlg.TabBar()->setCurrentIndex(i);
    }
    int nRow = m_dlg.RowOfControl(&type, nPos);
    ASSERT_GE(nRow, 0);
    ClickCell(m_dlg.ParamGrid(), nRow, 1);
    CInPlaceEdit* pEdit = CInPlaceEdit::Current();
    ASSERT_TRUE(pEdit && pEdit->IsEditing());
    QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pEdit, "42");
    Save(m_fixture.m_work / "open-edit.wks");
    ASSERT_EQ(Status(), "Workspace saved.");
    // Good only until the load below, which replaces the profile objects. After it the profile is
    // fetched anew through the type, which stays.
    CProfile& profile = *type.m_listProfiles[0];
    EXPECT_EQ(profile.m_aValues[static_cast<std::size_t>(nPos)], "42");

    // Memory now says "7", so a "42" found after the load can only come from the file.
    profile.m_aValues[static_cast<std::size_t>(nPos)] = "7";
    Load(m_fixture.m_work / "open-edit.wks");
    // The load built the profiles anew.
    ASSERT_EQ(type.m_listProfiles.size(), 1u);
    EXPECT_EQ(type.m_listProfiles[0]->m_aValues[static_cast<std::size_t>(nPos)], "42");
}

// Cancel is no failure: no box, no new status, no file and no changed profile. The folder still
// has to be restored, since the chooser had already moved it.
TEST_F(WorkspaceCommandsTest, CancelledChoosersChangeNothingButComeHome)
{
    FillFamily(2);
    auto before = SnapshotAll(m_dlg);
    // A known text from before, to show that a cancelled command does not write to the status
    // line.
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Read successful.");
    for (int nCommand : {CZoktDlg::ID_SAVE_WORKSPACE, CZoktDlg::ID_LOAD_WORKSPACE}) {
        m_dlg.m_queChosen.push_back("");
        Trigger(nCommand);
        EXPECT_EQ(Status(), "Read successful.") << nCommand;
        EXPECT_EQ(SnapshotAll(m_dlg), before) << nCommand;
        EXPECT_EQ(GetCurrentFolder(), m_dlg.m_pInstrument->m_strWorkFolder) << nCommand;
    }
    EXPECT_EQ(m_dlg.m_vecChoosers, std::vector<std::string>(2, "wks|*.wks (*.wks)|*.wks"));
    // The save came first and asked with a save dialog; the load asked with an open dialog.
    EXPECT_EQ(m_dlg.m_vecOpenChoosers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
    EXPECT_TRUE(ListFolder(m_fixture.m_work.Path(), "*.wks").empty());
}

// Two kinds of refusal are told apart. A damaged file or another format gives the box and "Unable
// to load workspace"; a head that reads well but names no known family gives only a status text.
TEST_F(WorkspaceCommandsTest, UnusableFilesChangeNoProfileAndGiveTheControlsBack)
{
    // A Norrim workspace while Talvex 7 is current.
    std::vector<unsigned char> vecWhole;
    std::vector<unsigned char> vecOlder;
    // A fatal failure inside a helper only leaves the helper. The macro ends this test too, so
    // that no case works with empty bytes.
    ASSERT_NO_FATAL_FAILURE(SaveNorrimWorkspace(vecWhole, vecOlder));
    std::string strGarbage = "this is no workspace at all";

    struct Case
    {
        const char* name;
        std::vector<unsigned char> vecBytes;
        std::vector<std::string> vecBoxes;
        const char* pszStatus;
        int nCurrentAfter; // family index current afterwards
    };
    // Half the file still has a whole head and breaks off among the profiles. Seven bytes end
    // inside the family's name: four of version, one of length and "No". The family must match in
    // case as well, so "norrim" is as unknown as "Zorgon".
    const Case kCases[] = {
        {"truncated",
         std::vector<unsigned char>(vecWhole.begin(), vecWhole.begin() + vecWhole.size() / 2),
         {kNotCompatible},
         "Unable to load workspace",
         0},
        {"cut inside its head",
         std::vector<unsigned char>(vecWhole.begin(), vecWhole.begin() + 7),
         {kNotCompatible},
         "Unable to load workspace",
         0},
        {"garbage",
         std::vector<unsigned char>(strGarbage.begin(), strGarbage.end()),
         {kNotCompatible},
         "Unable to load workspace",
         0},
        {"empty", {}, {kNotCompatible}, "Unable to load workspace", 0},
        {"older format", vecOlder, {kNotCompatible}, "Unable to load workspace", 0},
        {"foreign family", HeadOnly("Zorgon", 9), {}, "Err: Unknown Workspace", 0},
        {"family in other case", HeadOnly("norrim", 9), {}, "Err: Unknown Workspace", 0},
    };
    for (const Case& c : kCases) {
        // Saving the Norrim workspace left Norrim current. Each case starts from family 0, so that
        // a wrong switch to Norrim would be seen.
        ASSERT_TRUE(m_dlg.SelectInstrument(0));
        m_dlg.m_vecBoxes.clear();
        auto before = SnapshotAll(m_dlg);
        std::string strPath = m_fixture.m_work / "bad.wks";
        ASSERT_TRUE(WriteFileBytes(strPath, c.vecBytes));
        Load(strPath);
        std::vector<std::string> vecBoxes;
        for (const CTestZoktDlg::SBox& box : m_dlg.m_vecBoxes) {
            vecBoxes.push_back(box.strText);
            EXPECT_EQ(box.eIcon, MB_ICON_EXCLAMATION) << c.name;
        }
        EXPECT_EQ(vecBoxes, c.vecBoxes) << c.name;
        EXPECT_EQ(Status(), c.pszStatus) << c.name;
        // Covers every instrument and not just the current one: a broken Norrim file must not
        // leave half of its profiles in Norrim either.
        EXPECT_EQ(SnapshotAll(m_dlg), before) << c.name;
        EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.m_apInstruments[c.nCurrentAfter].get()) << c.name;
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT),
                  m_dlg.m_pInstrument->m_strDisplayName)
            << c.name;
        ExpectHomeAndEnabled(c.name);
    }

    // A file that cannot be read.
    m_dlg.m_vecBoxes.clear();
    // A file that cannot be opened is reported by its path and with a status of its own, unlike
    // one whose contents are unusable.
    std::string strMissing = m_fixture.m_work / "missing.wks";
    Load(strMissing);
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, "Could not open " + strMissing + ".");
    EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_EXCLAMATION);
    EXPECT_EQ(Status(), "Failed load.");
    ExpectHomeAndEnabled("missing");

    // A pipe is no file to open: nothing waits for a writer. Should the load wait after all,
    // a writer that comes and goes at once ends the wait with an empty read.
    m_dlg.m_vecBoxes.clear();
    std::string strPipe = m_fixture.m_work / "pipe.wks";
    ASSERT_EQ(::mkfifo(strPipe.c_str(), 0644), 0);
    std::atomic<bool> bDone{false};
    // Opening a pipe for writing without blocking fails as long as nobody reads it. The thread
    // therefore gets a descriptor only if the load has opened the pipe, and closing it gives that
    // reader an end of file. Otherwise it tries again every 20 ms.
    std::thread writer([&] {
        while (!bDone) {
            int fd = ::open(strPipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Load(strPipe);
    // Must be set before the join, or the writer would go on trying for ever. The join comes
    // before the next fatal check, because leaving the test with a running thread would end the
    // whole process.
    bDone = true;
    writer.join();
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, "Could not open " + strPipe + ".");
    EXPECT_EQ(Status(), "Failed load.");
    ExpectHomeAndEnabled("pipe");
}

// The bad file belongs to a family that is not current. Switching to it before the file is known
// to be whole would alter the instrument shown, the list of types and the baud rate, even if the
// window switched back later.
TEST_F(WorkspaceCommandsTest, ARefusedWorkspaceOfAnotherFamilyLeavesTheCurrentInstrumentAsItWas)
{
    // A whole Norrim workspace, and the same cut short and marked as of an older format.
    std::vector<unsigned char> vecWhole;
    std::vector<unsigned char> vecOlder;
    ASSERT_NO_FATAL_FAILURE(SaveNorrimWorkspace(vecWhole, vecOlder));
    struct SCase
    {
        const char* pszName;
        std::vector<unsigned char> vecBytes;
    };
    const SCase aCases[] = {
        {"cut short",
         std::vector<unsigned char>(vecWhole.begin(), vecWhole.begin() + vecWhole.size() / 2)},
        {"older format", vecOlder},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Talvex 7 on its serial link at 57600 baud, a rate Norrim does not have.
        ASSERT_TRUE(m_dlg.SelectInstrument(0));
        // The rate gives a passing switch away: Norrim would have to replace 57600 with a rate of
        // its own.
        m_dlg.m_serialConnection.m_nBaudRate = 57600;
        auto* pTypes = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
        // The entries of the type box before the load. A refused load must not leave it filled
        // with the other family's types.
        std::vector<std::string> vecTypes;
        for (int i = 0; i < pTypes->count(); ++i)
            vecTypes.push_back(FromQString(pTypes->itemText(i)));
        std::string strPath = m_fixture.m_work / "refused.wks";
        ASSERT_TRUE(WriteFileBytes(strPath, c.vecBytes));
        Load(strPath);
        EXPECT_EQ(Status(), "Unable to load workspace");
        EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.m_apInstruments[0].get());
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Talvex 7");
        EXPECT_EQ(m_dlg.m_serialConnection.m_nBaudRate, 57600);
        std::vector<std::string> vecTypesAfter;
        for (int i = 0; i < pTypes->count(); ++i)
            vecTypesAfter.push_back(FromQString(pTypes->itemText(i)));
        EXPECT_EQ(vecTypesAfter, vecTypes);
    }

    // The whole file makes its family current, once it is merged.
    ASSERT_TRUE(m_dlg.SelectInstrument(0));
    // The file from the start of the test is still there untouched, which shows that the refusals
    // above came from the changed bytes.
    Load(m_fixture.m_work / "norrim.wks");
    EXPECT_EQ(Status(), "Workspace loaded");
    EXPECT_EQ(m_dlg.m_pInstrument, m_dlg.m_apInstruments[1].get());
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_INSTRUMENT), "Norrim");
}

// The program knows the family's name, but this configuration gives it no instrument. The load
// must answer as for a foreign family and not use the null pointer.
TEST_F(WorkspaceCommandsTest, AFamilyTheConfigurationLacksChangesNothing)
{
    // The only entry belongs to Tavik, so the other families get no instrument.
    m_fixture.WriteConfig("Version 3\n"
                          "Tavik,User Defined=Custom%d.prf,PWR,Label,TypeSTRING,STRING,Custom,"
                          "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n");
    // The fixture's window read its configuration in SetUp, so the new one needs a window of its
    // own. That window also has to be given the chooser's folder again.
    CRealInstrumentDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.m_apInstruments[3], nullptr);
    std::string strPath = m_fixture.m_work / "quillet.wks";
    ASSERT_TRUE(WriteFileBytes(strPath, HeadOnly("Quillet", 9)));
    dlg.m_queChosen.push_back(strPath);
    dlg.m_strChooserFolder = m_elsewhere.Path();
    dlg.GetMenuAction(CZoktDlg::ID_LOAD_WORKSPACE)->trigger();
    EXPECT_EQ(dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Err: Unknown Workspace");
    EXPECT_TRUE(dlg.m_vecBoxes.empty());
    EXPECT_EQ(dlg.m_pInstrument, dlg.m_apInstruments[0].get());
    EXPECT_EQ(GetCurrentFolder(), dlg.m_pInstrument->m_strWorkFolder);
    EXPECT_TRUE(dlg.GetDlgItem(CZoktDlg::IDC_READ)->isEnabled());
}

namespace {
// Writes stop after a few bytes, for the whole process, while the object lives.
class CFileSizeLimit
{
public:
    CFileSizeLimit()
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the save can report. It has to be ignored before the
        // limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Lowers the soft limit to 64 bytes and keeps the hard one, since an ordinary user may
        // raise the soft limit again only up to the hard one.
        struct rlimit limit = {64, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The old handler comes back only after the old limit, in the reverse order of the
        // constructor, so the signal cannot strike in between.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limit and the handler found at the start, put back by the destructor.
    struct rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

// Tries two faults at different stages: one before anything can be written and one in the middle
// of the data. In both cases yesterday's workspace must still be there whole.
TEST_F(WorkspaceCommandsTest, AFailedSaveKeepsTheOldFileByteForByte)
{
    FillFamily(0);
    ASSERT_TRUE(CreateFolder(m_fixture.m_work / "ws"));
    const std::string strPath = m_fixture.m_work / "ws/kept.wks";
    for (const char* pszFault : {"folder cannot be written", "a write fails half-way"}) {
        // Writes 26 bytes, well below the 64 that the size limit allows; a real workspace is
        // longer than 100 and so hits it.
        m_fixture.m_work.WriteFile("ws/kept.wks", "the workspace of yesterday");
        std::vector<unsigned char> vecOld = Bytes(strPath);
        m_dlg.m_vecBoxes.clear();
        if (std::string(pszFault) == "a write fails half-way") {
            // Lives just for the save. The limit holds for the whole process, so it must be gone
            // before the checks and their output write anything.
            CFileSizeLimit limit;
            Save(strPath);
        } else {
            CUnwritableFolder unwritable(m_fixture.m_work / "ws");
            // Some users, such as root, may write in spite of the folder's permissions. The case
            // then proves nothing and is passed over with a note.
            if (!unwritable.Holds()) {
                std::cerr << "not checked: this user writes into any folder\n";
                continue;
            }
            Save(strPath);
        }
        ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u) << pszFault;
        EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, "Could not create " + strPath + ".");
        EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_EXCLAMATION);
        EXPECT_EQ(Status(), "Failed save.") << pszFault;
        EXPECT_EQ(Bytes(strPath), vecOld) << pszFault;
        // The old file must be the only one in the folder: no partly written file may stay beside
        // it.
        std::vector<std::string> vecLeft;
        for (const SFileEntry& entry : ListFolder(m_fixture.m_work / "ws"))
            vecLeft.push_back(entry.strName);
        EXPECT_EQ(vecLeft, std::vector<std::string>{"kept.wks"}) << pszFault;
        EXPECT_EQ(GetCurrentFolder(), m_dlg.m_pInstrument->m_strWorkFolder) << pszFault;
        EXPECT_TRUE(m_dlg.GetDlgItem(CZoktDlg::IDC_WRITE)->isEnabled()) << pszFault;
    }

    // Once the file can be written again, the same file is replaced.
    m_dlg.m_vecBoxes.clear();
    Save(strPath);
    EXPECT_EQ(Status(), "Workspace saved.");
    EXPECT_GT(Bytes(strPath).size(), 100u);
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());
}

// Uses the window's own file dialog instead of the queue, since the suffix and the question before
// overwriting come from that dialog.
TEST_F(WorkspaceCommandsTest, TheSaveDialogTakesANewNameWithTheSuffixAndAsksBeforeOverwriting)
{
    FillFamily(3);
    m_dlg.m_bRealChooser = true;
    // Empty, so the chooser override changes no folder and the dialog alone decides where it
    // looks.
    m_dlg.m_strChooserFolder.clear();
    // Set up before the command, which does not return until the dialog has closed. The function
    // runs meanwhile, in the dialog's own event loop.
    auto pDriver = CModalDialogDriver::When<QFileDialog>([this](QFileDialog* pDialog) {
        EXPECT_EQ(pDialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(pDialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(pDialog->defaultSuffix(), QStringLiteral("wks"));
        EXPECT_FALSE(pDialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(pDialog->nameFilters(), QStringList{QStringLiteral("*.wks (*.wks)")});
        pDialog->setDirectory(QString::fromStdString(m_fixture.m_work.Path()));
        // Typed without a suffix. The dialog's default suffix makes it "fresh.wks", the name
        // looked for below.
        ASSERT_TRUE(EnterFileName(pDialog, QStringLiteral("fresh")));
        // QFileDialog declares accept() protected, while QDialog has it public. The cast only
        // makes the call possible; being virtual, it still runs the file dialog's version.
        static_cast<QDialog*>(pDialog)->accept(); // as its Save button does
    });
    Trigger(CZoktDlg::ID_SAVE_WORKSPACE);
    // Without this, a dialog that never opened would skip all the checks inside the function
    // unnoticed.
    EXPECT_TRUE(pDriver->Ran());
    EXPECT_EQ(Status(), "Workspace saved.");
    EXPECT_TRUE(FileExists(m_fixture.m_work / "fresh.wks"));
    EXPECT_EQ(GetCurrentFolder(), m_dlg.m_pInstrument->m_strWorkFolder);

    // The file is there now: the dialog asks, and No keeps the file and the dialog open.
    const std::string strFresh = m_fixture.m_work / "fresh.wks";
    m_fixture.m_work.WriteFile("fresh.wks", "kept as it is");
    // Clears the "Workspace saved." of the first save, so that the check at the end can tell that
    // nothing was saved again.
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "");
    std::string strAsked;
    bool bStayedOpen = false;
    pDriver = CModalDialogDriver::When<QFileDialog>([&](QFileDialog* pDialog) {
        pDialog->setDirectory(QString::fromStdString(m_fixture.m_work.Path()));
        ASSERT_TRUE(EnterFileName(pDialog, QStringLiteral("fresh.wks")));
        // The driver for the question must be waiting before accept(), which opens the question
        // and returns only once it is answered.
        auto pAsk = CModalDialogDriver::When<QMessageBox>([&](QMessageBox* pBox) {
            strAsked = pBox->text().toStdString();
            pBox->button(QMessageBox::No)->click();
        });
        static_cast<QDialog*>(pDialog)->accept();
        // Read straight after the No and before reject(), which then closes the dialog so that the
        // command can return.
        bStayedOpen = pDialog->isVisible();
        pDialog->reject();
    });
    Trigger(CZoktDlg::ID_SAVE_WORKSPACE);
    EXPECT_NE(strAsked.find("fresh.wks"), std::string::npos) << strAsked;
    EXPECT_TRUE(bStayedOpen);
    EXPECT_EQ(Status(), "");
    std::vector<unsigned char> vecKept = Bytes(strFresh);
    EXPECT_EQ(std::string(vecKept.begin(), vecKept.end()), "kept as it is");
    EXPECT_EQ(GetCurrentFolder(), m_dlg.m_pInstrument->m_strWorkFolder);
}

// The path on disk is UTF-8, but a box shows Windows-1252 text. A letter that it lacks costs only
// its place in the message, not the rest of the path.
TEST_F(WorkspaceCommandsTest, BoxesShowTheLettersOfThePathTheyName)
{
    struct Case
    {
        int nCommand;
        const char* pszPath; // in the working folder, as the file system names it (UTF-8)
        const char* pszBox;  // the box as the user reads it, the working folder left out
    };
    // "\u0141" and "\u017A" have no Windows-1252 character: they show as '?'.
    const Case kCases[] = {
        {CZoktDlg::ID_LOAD_WORKSPACE, "Trends M\u00E4rz/missing.wks",
         "Could not open %1/Trends M\u00E4rz/missing.wks."},
        {CZoktDlg::ID_SAVE_WORKSPACE, "\u0141\u00F3d\u017A/none/ward.wks",
         "Could not create %1/?\u00F3d?/none/ward.wks."},
    };
    // Only the folder for the load exists, so that the file alone is missing there. The save fails
    // because its folders are absent.
    ASSERT_TRUE(CreateFolder(m_fixture.m_work / "Trends M\u00E4rz"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszPath);
        m_dlg.m_vecBoxes.clear();
        m_dlg.m_queChosen.push_back(m_fixture.m_work / c.pszPath);
        Trigger(c.nCommand);
        // The working folder differs from run to run, so it is put in for %1 before comparing.
        ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
        // Compared as UTF-8, so that a difference reads as text.
        EXPECT_EQ(ToQString(m_dlg.m_vecBoxes[0].strText).toStdString(),
                  QString::fromUtf8(c.pszBox)
                      .arg(QString::fromStdString(m_fixture.m_work.Path()))
                      .toStdString());
        ExpectHomeAndEnabled(c.pszPath);
    }
}

// Each folder is used twice, with a queued path and with the real dialog, because the name reaches
// the command by a different way in each.
TEST_F(WorkspaceCommandsTest, SaveAndLoadReachFoldersNamedWithLettersBeyondAscii)
{
    FillFamily(0);
    // As the file system names them (UTF-8): letters Windows-1252 holds, letters it lacks, and
    // a sign it keeps at another place than Unicode does.
    const char* const apszFolders[] = {"Trends März", "müller", "Ωμέγα", "€ Kasse"};
    for (const char* pszFolder : apszFolders) {
        const std::string strFolder = m_fixture.m_work / pszFolder;
        ASSERT_TRUE(CreateFolder(strFolder)) << pszFolder;
        for (bool bRealChooser : {false, true}) {
            std::string strWhere = std::string(pszFolder) + (bRealChooser ? ", real dialog" : "");
            const std::string strPath = strFolder + (bRealChooser ? "/real.wks" : "/queued.wks");
            m_dlg.m_vecBoxes.clear();
            m_dlg.m_bRealChooser = bRealChooser;
            // The queue's answer, or the file picked in the window's own dialog.
            auto Run = [&](int nCommand) {
                // The queued path goes to the command as the bytes of the file system; the dialog
                // works with Qt strings.
                if (!bRealChooser) {
                    m_dlg.m_queChosen.push_back(strPath);
                    Trigger(nCommand);
                    return;
                }
                auto pDriver = CModalDialogDriver::When<QFileDialog>([&](QFileDialog* pDialog) {
                    // Turns the path's bytes into a Qt string with the file system's encoding, as
                    // the dialog would show the name.
                    ASSERT_TRUE(
                        EnterFileName(pDialog, QFile::decodeName(QByteArray(strPath.c_str()))));
                    static_cast<QDialog*>(pDialog)->accept();
                });
                Trigger(nCommand);
                // Reported here, or a save that never asked would show only as a wrong status.
                EXPECT_TRUE(pDriver->Ran()) << strWhere;
            };
            Run(CZoktDlg::ID_SAVE_WORKSPACE);
            EXPECT_EQ(Status(), "Workspace saved.") << strWhere;
            EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << strWhere;
            ASSERT_TRUE(FileExists(strPath)) << strWhere;
            std::vector<std::string> vecSaved = Snapshot(*m_dlg.m_pInstrument);

            CProfile& profile = *m_dlg.m_pInstrument->m_aProfileTypes[1].m_listProfiles[0];
            // Spoils one value, so that a load which did nothing could not pass the comparison.
            profile.m_aValues.back() = "changed";
            Run(CZoktDlg::ID_LOAD_WORKSPACE);
            EXPECT_EQ(Status(), "Workspace loaded") << strWhere;
            EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << strWhere;
            EXPECT_EQ(Snapshot(*m_dlg.m_pInstrument), vecSaved) << strWhere;
            ExpectHomeAndEnabled(strWhere);
        }
        // The folder must hold exactly the two files under their plain names, with no leftover
        // from saving.
        std::vector<std::string> vecFiles;
        for (const SFileEntry& entry : ListFolder(strFolder))
            vecFiles.push_back(entry.strName);
        // Sorted, so that the comparison does not depend on the order in which the folder is
        // listed.
        std::sort(vecFiles.begin(), vecFiles.end());
        EXPECT_EQ(vecFiles, (std::vector<std::string>{"queued.wks", "real.wks"})) << pszFolder;
    }
}
