/*
 * Runs the window's long operations (read, write, remove, trend download and post-processing, and
 * the configuration senders) against a fake instrument and checks what the user would see and what
 * the instrument was asked to do. In the usual path a test queues the answers and results, starts
 * an operation inside RunToEnd, waits for OperationEnded, and then compares the status text,
 * message boxes, control states and recorded calls. Answers and results have to be in place before
 * the start, because the operation uses them as it runs. Tests that must look at the window in the
 * middle of an operation hold the worker at a COperationGate and open it later.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/SendSslConfigDlg.h"
#include "platform/Files.h"

namespace {
// Upper limit in milliseconds for a single wait, used both for the end signal and for the worker's
// arrival at a gate. It makes a stuck operation a failed test after 20 seconds instead of an
// endless one.
const int kEndWaitMs = 20000;

// Runs fn, which starts an operation, and waits until the window reports its end.
::testing::AssertionResult RunToEnd(CZoktDlg& dlg, const std::function<void()>& fn)
{
    // The spy has to be connected before fn runs, since an operation may already have ended when
    // fn returns. QSignalSpy::wait only notices a new emission, so the count is looked at first;
    // waiting for a signal that has already come would run into the time limit.
    QSignalSpy spy(&dlg, &CZoktDlg::OperationEnded);
    fn();
    if (spy.count() == 0 && !spy.wait(kEndWaitMs))
        return ::testing::AssertionFailure() << "the operation did not end";
    return ::testing::AssertionSuccess();
}

// SSL_OK_UNTOUCHED presses OK without touching the radio buttons, so it tests the choice the
// dialog opens with, which the tests expect to be the client.
enum ESslAnswer
{
    SSL_OK_UNTOUCHED,
    SSL_OK_SERVER,
    SSL_CANCEL,
};

// Answers the next Send SSL Configuration dialog by its buttons, as a user would, and keeps
// its caption.
std::shared_ptr<CModalDialogDriver> AnswerSslDialog(ESslAnswer eAnswer,
                                                    std::string* pstrCaption = nullptr)
{
    // The lambda keeps the caption pointer and writes through it when the dialog appears, so the
    // caller's string must live until then.
    return CModalDialogDriver::When<CSendSslConfigDlg>(
        [eAnswer, pstrCaption](CSendSslConfigDlg* pDlg) {
            if (pstrCaption)
                *pstrCaption = pDlg->windowTitle().toStdString();
            // Only the server answer clicks a radio button. The other two leave the dialog's own
            // preset alone.
            if (eAnswer == SSL_OK_SERVER)
                QTest::mouseClick(pDlg->m_radioServer, Qt::LeftButton);
            // Buttons are found by their controlId property, 1 for OK and 2 for Cancel, so the
            // test does not depend on their captions. The loop returns at the first match because
            // the click answers the dialog and nothing more may be pressed.
            for (QPushButton* pButton : pDlg->findChildren<QPushButton*>()) {
                if (pButton->property("controlId").toInt() == (eAnswer == SSL_CANCEL ? 2 : 1)) {
                    QTest::mouseClick(pButton, Qt::LeftButton);
                    return;
                }
            }
        });
}

// The cast is not checked, so nId must belong to a combo box.
QComboBox* Box(const CZoktDlg& dlg, int nId)
{
    return static_cast<QComboBox*>(dlg.GetDlgItem(nId));
}

// QWidget::isEnabled is also false when a parent widget is disabled, so this tells whether the
// user can really use the control, not just whether its own flag is set.
bool Enabled(const CZoktDlg& dlg, int nId)
{
    return dlg.GetDlgItem(nId)->isEnabled();
}

// Controls that start an operation or choose what it works on. They must be on before a run, off
// during it and on again after it.
const int kOperationControls[] = {CZoktDlg::IDC_ADD_PROFILE,    CZoktDlg::IDC_READ,
                                  CZoktDlg::IDC_REMOVE_PROFILE, CZoktDlg::IDC_DEFAULTS,
                                  CZoktDlg::IDC_POWER_ON,       CZoktDlg::IDC_WRITE,
                                  CZoktDlg::IDC_PROFILE,        CZoktDlg::IDC_PROFILE_TYPE};
// Controls that edit the profiles, held to the same rule as the list above. Apply All is among
// them, which is why the fixture prepares a second type that has a profile.
const int kEditingControls[] = {CZoktDlg::IDC_PARAM_LIST, CZoktDlg::IDC_SCHEDULE_LIST,
                                CZoktDlg::IDC_TABS, CZoktDlg::IDC_APPLY_ALL};

// Starts each test with an initialized window, instrument 2 selected and a User Defined profile
// shown. Tests that need another instrument select it themselves and then call
// ShowUserDefinedProfile again if they need the profile there.
class OperationsTest : public ::testing::Test
{
protected:
    // A fatal failure here, including one raised inside ShowUserDefinedProfile, makes GoogleTest
    // skip the test body, so the tests may rely on this state without checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(m_dlg.SelectInstrument(2)) << "Kiv 97";
        ShowUserDefinedProfile();
    }

    // Looks up the current instrument at each call, so after SelectInstrument it gives the new
    // one; a reference taken earlier still means the old one. The cast relies on CTestZoktDlg
    // holding fake instruments.
    CFakeInstrument& Fake() { return *static_cast<CFakeInstrument*>(m_dlg.m_pInstrument); }

    // Shows the User Defined type of the current instrument with one profile "Bed 1"
    // (Custom1.prf) and a second type with a profile, so that Apply All may be on.
    void ShowUserDefinedProfile()
    {
        CInstrument& instrument = *m_dlg.m_pInstrument;
        int nType = instrument.FindProfileTypeIndex("User Defined");
        ASSERT_GE(nType, 0);
        CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
        // Adding only to an empty list lets the table tests call this before each case. A profile
        // removed by the last case is put back, and one that was kept is not doubled, so the
        // profile count stays at one.
        if (type.m_listProfiles.empty()) {
            CProfile* pProfile = AddDefaultProfile(type, "Bed 1");
            // The remove tests rely on the name given here being Custom1.prf, since it becomes
            // part of the recorded call.
            type.AssignProfileFileName(pProfile, 8, &m_dlg);
        }
        CProfileType& adult = instrument.m_aProfileTypes[static_cast<std::size_t>(
            instrument.FindProfileTypeIndex("Adult"))];
        if (adult.m_listProfiles.empty())
            AddDefaultProfile(adult, "Adult");
        // Setting an index that is already current emits no change signal in Qt, so the handler is
        // called directly to make the window show the profiles as they are now.
        Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)->setCurrentIndex(nType);
        m_dlg.OnSelchangeProfileType();
    }

    // Goes through the real buttons and menu actions where it can. A disabled button ignores the
    // click and a disabled action ignores trigger(), so a command that is wrongly off starts
    // nothing and RunToEnd reports that no end came.
    void Trigger(int nCommand)
    {
        switch (nCommand) {
        case CZoktDlg::IDC_READ:
        case CZoktDlg::IDC_WRITE:
        case CZoktDlg::IDC_REMOVE_PROFILE:
            QTest::mouseClick(static_cast<QPushButton*>(m_dlg.GetDlgItem(nCommand)),
                              Qt::LeftButton);
            break;
        case CZoktDlg::ID_POST_PROCESS_TREND:
            // Grayed in the menu for the whole run; the handler works when called.
            m_dlg.OnPostProcessTrend();
            break;
        default:
            m_dlg.GetMenuAction(nCommand)->trigger();
            break;
        }
    }

    // The order of these two members matters: the fixture is built before the window and destroyed
    // after it, so its surroundings are there for the window's whole life.
    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};
} // namespace

// Checks how the number returned by the instrument becomes the status text. For most commands it
// is a plain zero or nonzero test, which is why OnWrite returning 7 still counts as successful;
// the configuration senders use value ranges instead.
TEST_F(OperationsTest, ResultTextsByCodeAndReturnedValue)
{
    struct SCase
    {
        int nCommand;
        const char* pszOperation;
        int nResult;
        const char* pszText;
    };
    const SCase aCases[] = {
        {CZoktDlg::IDC_READ, "OnRead", 1, "Read successful."},
        {CZoktDlg::IDC_READ, "OnRead", 0, "Read failed."},
        {CZoktDlg::IDC_WRITE, "OnWrite", 7, "Write successful."},
        {CZoktDlg::IDC_WRITE, "OnWrite", 0, "Write failed."},
        {CZoktDlg::IDC_REMOVE_PROFILE, "OnRemove", 1, "Remove successful."},
        {CZoktDlg::IDC_REMOVE_PROFILE, "OnRemove", 0, "Remove failed."},
        {CZoktDlg::ID_DOWNLOAD_TREND, "OnGetTrendData", 1, "Trend download successful."},
        {CZoktDlg::ID_DOWNLOAD_TREND, "OnGetTrendData", 0, "Trend download failed."},
        {CZoktDlg::ID_POST_PROCESS_TREND, "PostProcess", 1, "Post process successful."},
        {CZoktDlg::ID_POST_PROCESS_TREND, "PostProcess", 0, "Post process failed."},
        {CZoktDlg::ID_SEND_SCORING_TEMPLATE, "PrepareForScoring", 1, "Write successful."},
        {CZoktDlg::ID_SEND_SCORING_TEMPLATE, "PrepareForScoring", 0, "Write failed."},
        {CZoktDlg::ID_SEND_POLICY_FILE, "PrepareForPolicyFile", 1, "Send policy file successful."},
        {CZoktDlg::ID_SEND_POLICY_FILE, "PrepareForPolicyFile", 0, "Send policy file failed."},
    };
    // The network and VPN senders, then the SSL and ZRS senders, by value range.
    const int aValues[] = {-1, 0, 1, 98, 99, 100};
    // Both text tables run parallel to aValues. For example 99 is at index 4, which gives "No
    // config files." for the network and VPN senders but "Write failed." for the SSL ones, while 0
    // at index 1 gives the same two texts the other way round.
    const char* apszNetwork[] = {"Write failed.",     "Write failed.",    "Write successful.",
                                 "Write successful.", "No config files.", ""};
    const char* apszSsl[] = {"Write failed.",     "No config files.", "Write successful.",
                             "Write successful.", "Write failed.",    "No config files."};
    std::vector<SCase> vecCases(std::begin(aCases), std::end(aCases));
    // Four senders with six values each add 24 cases to the 14 fixed ones.
    for (std::size_t i = 0; i < std::size(aValues); ++i) {
        vecCases.push_back(
            {CZoktDlg::ID_SEND_TCPIP_CONFIG, "PrepareForRadioConfig", aValues[i], apszNetwork[i]});
        vecCases.push_back(
            {CZoktDlg::ID_SEND_VPN_CONFIG, "PrepareForVPNConfig", aValues[i], apszNetwork[i]});
        vecCases.push_back(
            {CZoktDlg::ID_SEND_SSL_CONFIG, "PrepareForSSLConfig", aValues[i], apszSsl[i]});
        vecCases.push_back(
            {CZoktDlg::ID_SEND_ZRS_SSL_CONFIG, "PrepareForZRSSSLConfig", aValues[i], apszSsl[i]});
    }
    for (const SCase& c : vecCases) {
        SCOPED_TRACE(std::string(c.pszOperation) + " returning " + std::to_string(c.nResult));
        // A successful remove in the case before has emptied the type, so the profile is put back
        // first.
        ShowUserDefinedProfile();
        // The old text makes an empty result meaningful: for a network sender returning 100 the
        // expected status is "", which passes only if the operation really cleared the line.
        m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
        Fake().m_mapResults.clear();
        Fake().m_mapResults[c.pszOperation] = c.nResult;
        Fake().m_vecOperations.clear();
        // Both queues are assigned anew, not appended to, so an answer that one case did not use
        // cannot reach the next. The chosen path serves the trend commands, and ID_NO answers the
        // question after a failed remove.
        m_dlg.m_queChosen = {m_fixture.m_work / "Chosen"};
        m_dlg.m_queAnswers = {ID_NO};
        std::shared_ptr<CModalDialogDriver> pDriver;
        // Only the two SSL commands open a dialog. The driver is held in a variable outside the if
        // so that it lives until the operation has ended.
        if (c.nCommand == CZoktDlg::ID_SEND_SSL_CONFIG ||
            c.nCommand == CZoktDlg::ID_SEND_ZRS_SSL_CONFIG)
            pDriver = AnswerSslDialog(SSL_OK_UNTOUCHED);
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(c.nCommand); }));
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), c.pszText);
        ASSERT_EQ(Fake().m_vecOperations.size(), 1u);
        // A prefix test, because the fake records the arguments after the name, as in "OnRemove
        // Custom1.prf".
        EXPECT_EQ(Fake().m_vecOperations[0].rfind(c.pszOperation, 0), 0u);
        EXPECT_FALSE(m_dlg.IsOperationRunning());
        EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
    }
}

// Holds a read at the gate to look at the window while the worker is busy, then lets it finish and
// checks that everything is given back.
TEST_F(OperationsTest, ControlsAreOffAndClosingIsRefusedWhileTheWorkerRuns)
{
    // The window must be shown, since refusing to close is judged below by whether it is still
    // visible.
    ASSERT_TRUE(ShowActive(&m_dlg));
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
    // The controls are checked before the start as well; otherwise finding them off later would
    // not prove that the operation switched them off.
    for (int nId : kOperationControls)
        ASSERT_TRUE(Enabled(m_dlg, nId)) << nId;
    for (int nId : kEditingControls)
        ASSERT_TRUE(Enabled(m_dlg, nId)) << nId;
    COperationGate gate;
    Fake().m_pGate = &gate;
    // RunToEnd cannot be used here, because it returns only after the end. The spy is set up by
    // hand so that the test can go on while the read is held.
    QSignalSpy spy(&m_dlg, &CZoktDlg::OperationEnded);
    QTest::mouseClick(static_cast<QPushButton*>(m_dlg.GetDlgItem(CZoktDlg::IDC_READ)),
                      Qt::LeftButton);
    // Once the worker has arrived it stays inside the instrument call, so all checks up to
    // gate.Open() are made during the operation and do not depend on timing.
    ASSERT_TRUE(gate.WaitArrived(kEndWaitMs));

    EXPECT_TRUE(m_dlg.IsOperationRunning());
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "");
    for (int nId : kOperationControls)
        EXPECT_FALSE(Enabled(m_dlg, nId)) << nId;
    for (int nId : kEditingControls)
        EXPECT_FALSE(Enabled(m_dlg, nId)) << nId;
    for (int nMenu = 0; nMenu < 3; ++nMenu)
        EXPECT_FALSE(m_dlg.GetSubMenu(nMenu)->menuAction()->isEnabled()) << nMenu;
    // What a cell-edit handler calls cannot give the controls back.
    m_dlg.UpdateControls();
    m_dlg.RestoreControlStates();
    m_dlg.RefreshProfiles();
    EXPECT_FALSE(Enabled(m_dlg, CZoktDlg::IDC_READ));
    EXPECT_FALSE(Enabled(m_dlg, CZoktDlg::IDC_WRITE));
    EXPECT_FALSE(Enabled(m_dlg, CZoktDlg::IDC_TABS));
    // The close box, Esc and File > Exit are refused.
    EXPECT_FALSE(m_dlg.close());
    QTest::keyClick(&m_dlg, Qt::Key_Escape);
    m_dlg.GetMenuAction(CZoktDlg::ID_EXIT)->trigger();
    m_dlg.OnCancel();
    EXPECT_TRUE(m_dlg.isVisible());
    // The code was taken at the start.
    m_dlg.m_nOperation = CZoktDlg::OP_WRITE;
    // Still no end after all the attempts to close, so none of them cut the operation short.
    EXPECT_EQ(spy.count(), 0);

    gate.Open();
    ASSERT_TRUE(spy.count() > 0 || spy.wait(kEndWaitMs));
    // The signal carries the operation's code as its first argument. It is still OP_READ although
    // m_nOperation was set to OP_WRITE during the run, and the status text below follows the same
    // code.
    EXPECT_EQ(spy.front().front().toInt(), CZoktDlg::OP_READ);
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Read successful.");
    EXPECT_FALSE(m_dlg.IsOperationRunning());
    for (int nId : kOperationControls)
        EXPECT_TRUE(Enabled(m_dlg, nId)) << nId;
    for (int nId : kEditingControls)
        EXPECT_TRUE(Enabled(m_dlg, nId)) << nId;
    EXPECT_TRUE(m_dlg.IsCloseCommandEnabled());
    EXPECT_TRUE(m_dlg.isVisible());
    // The same call that was refused during the run now succeeds, which shows that the running
    // worker was the reason for the refusal.
    EXPECT_TRUE(m_dlg.close());
}

TEST_F(OperationsTest, ApplyAllKeepsItsStateThroughAnOperation)
{
    // The Instrument type keeps the state Apply All had: an operation gives it back.
    CInstrument& instrument = *m_dlg.m_pInstrument;
    int nType = instrument.FindProfileTypeIndex("Instrument");
    ASSERT_GE(nType, 0);
    AddDefaultProfile(instrument.m_aProfileTypes[static_cast<std::size_t>(nType)], "Instrument");
    Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)->setCurrentIndex(nType);
    m_dlg.OnSelchangeProfileType();
    // Both states are needed. Switching everything on at the end would pass for true but fail for
    // false, and leaving Apply All off would do the reverse.
    for (bool bEnabled : {false, true}) {
        m_dlg.GetDlgItem(CZoktDlg::IDC_APPLY_ALL)->setEnabled(bEnabled);
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(CZoktDlg::ID_SEND_TCPIP_CONFIG); }));
        EXPECT_EQ(Enabled(m_dlg, CZoktDlg::IDC_APPLY_ALL), bEnabled);
        EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_TABS));
    }
}

// A refused command must still report its end, but it may not touch the status, the instrument or
// the current folder.
TEST_F(OperationsTest, VpnAndPolicyRefuseOtherFamiliesBeforeAnythingChanges)
{
    struct SCase
    {
        int nFamily;
        int nCommand;
        const char* pszBox;
    };
    const char* pszVpn = "VPN configuration files can only be sent to Kiv-97 instrument.";
    const char* pszPolicy = "Sending policy file is not avaliable for the selected device.";
    // VPN files are refused for families 0, 1 and 3, and the policy file for 0 and 3. Nothing is
    // claimed here about a policy file for family 1.
    const SCase aCases[] = {
        {0, CZoktDlg::ID_SEND_VPN_CONFIG, pszVpn},
        {1, CZoktDlg::ID_SEND_VPN_CONFIG, pszVpn},
        {3, CZoktDlg::ID_SEND_VPN_CONFIG, pszVpn},
        {0, CZoktDlg::ID_SEND_POLICY_FILE, pszPolicy},
        {3, CZoktDlg::ID_SEND_POLICY_FILE, pszPolicy},
    };
    CTempFolder elsewhere;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.nFamily);
        ASSERT_TRUE(m_dlg.SelectInstrument(c.nFamily));
        m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
        m_dlg.m_vecBoxes.clear();
        // Moving to another folder first makes a change visible: an operation that runs its course
        // returns to the work folder, whereas a refusal must leave the process where it was.
        SetCurrentFolder(elsewhere.Path());
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(c.nCommand); }));
        ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
        EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, c.pszBox);
        EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_STOP);
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Previous result.");
        EXPECT_TRUE(m_dlg.Fake(c.nFamily)->m_vecOperations.empty());
        EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
        EXPECT_TRUE(m_dlg.IsCloseCommandEnabled());
        EXPECT_EQ(GetCurrentFolder(), elsewhere.Path());
    }
    // The current folder belongs to the whole process, so it is moved back before the temporary
    // folder goes out of scope.
    SetCurrentFolder(m_fixture.m_work.Path());
}

TEST_F(OperationsTest, TheHiddenCommandDoesNothing)
{
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
    m_dlg.OnCommand(CZoktDlg::ID_HIDDEN_OPERATION);
    // The recorded code proves that the command did reach the window, so the unchanged status and
    // the empty call list below mean that it was handled and did nothing.
    EXPECT_EQ(m_dlg.m_nOperation, CZoktDlg::OP_HIDDEN);
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "Previous result.");
    EXPECT_TRUE(Fake().m_vecOperations.empty());
    EXPECT_FALSE(m_dlg.IsOperationRunning());
    EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
}

TEST_F(OperationsTest, PermanentTypesAreRefusedWithoutAskingTheInstrument)
{
    CInstrument& instrument = *m_dlg.m_pInstrument;
    Box(m_dlg, CZoktDlg::IDC_PROFILE_TYPE)
        ->setCurrentIndex(instrument.FindProfileTypeIndex("Adult"));
    m_dlg.OnSelchangeProfileType();
    m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
    ASSERT_TRUE(RunToEnd(m_dlg, [&] { m_dlg.OnRemoveProfile(); }));
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText,
              "Adult profile type is permanent and cannot be removed from instrument");
    EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_EXCLAMATION);
    // Here the status line is cleared, unlike the refusals by instrument family, which keep the
    // earlier text.
    EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "");
    EXPECT_TRUE(Fake().m_vecOperations.empty());
    EXPECT_EQ(m_dlg.GetCurrentProfile(m_dlg.GetCurrentProfileType())->m_strName, "Adult");
    EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
}

// Tries the remove on each type of a configuration made for this test. The names are compared with
// case, so "adult" is a type of its own and can be removed while "Adult" cannot.
TEST(OperationsRemoveTest, ExactlyTheSixPermanentTypeNamesAreRefused)
{
    struct SCase
    {
        const char* pszType;
        bool bPermanent;
    };
    const SCase aCases[] = {
        {"Instrument", true},       {"Adult", true},     {"Pediatric", true},
        {"Neonatal", true},         {"SpotCheck", true}, {"CCHD", true},
        {"VitalSignsCheck", false}, {"Custom", false},   {"adult", false},
    };
    std::string strConfig = "Version 3\n";
    // Writes one configuration line for each case, such as "Tavik,Adult=Adult1.prf,PWR,...", so
    // each type in the table exists with a single parameter.
    for (const SCase& c : aCases)
        strConfig += std::string("Tavik,") + c.pszType + "=" + c.pszType +
                     "1.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,INFOTYPE_VOLUME,"
                     "C0100200,SKARN_KEY_SYS,10106000\n";
    CWindowFixture fixture;
    fixture.WriteConfig(strConfig);
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CInstrument& instrument = *dlg.m_pInstrument;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszType);
        int nType = instrument.FindProfileTypeIndex(c.pszType);
        ASSERT_GE(nType, 0);
        CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
        // The file name is set by hand to match the configuration line, because the call expected
        // below is built from it, as in "OnRemove Custom1.prf".
        AddDefaultProfile(type, c.pszType)->m_strFileName = std::string(c.pszType) + "1.prf";
        Box(dlg, CZoktDlg::IDC_PROFILE_TYPE)->setCurrentIndex(nType);
        dlg.OnSelchangeProfileType();
        // Instrument 0 is the current one after OnInitDialog. Its calls and the boxes are emptied
        // for each case, so the checks see only what this type caused.
        dlg.Fake(0)->m_vecOperations.clear();
        dlg.m_vecBoxes.clear();
        ASSERT_TRUE(RunToEnd(dlg, [&] { dlg.OnRemoveProfile(); }));
        if (c.bPermanent) {
            ASSERT_EQ(dlg.m_vecBoxes.size(), 1u);
            EXPECT_EQ(dlg.m_vecBoxes[0].strText,
                      std::string(c.pszType) +
                          " profile type is permanent and cannot be removed from instrument");
            EXPECT_TRUE(dlg.Fake(0)->m_vecOperations.empty());
            EXPECT_EQ(type.m_listProfiles.size(), 1u);
        } else {
            EXPECT_TRUE(dlg.m_vecBoxes.empty());
            EXPECT_EQ(dlg.Fake(0)->m_vecOperations,
                      std::vector<std::string>{"OnRemove " + std::string(c.pszType) + "1.prf"});
            EXPECT_TRUE(type.m_listProfiles.empty());
        }
    }
}

// For instrument 1 a remove takes two calls, first the local name and then the remote one. A
// failure of either asks the user whether the profile should still be removed locally.
TEST_F(OperationsTest, NorrimRemovesTheLocalThenTheRemoteFileAndAsksOnFailure)
{
    struct SCase
    {
        std::map<std::string, int> mapResults;
        int nAnswer;
        std::vector<std::string> vecCalls;
        bool bBox;
        bool bRemoved;
        const char* pszStatus;
    };
    // Results are keyed here by the whole recorded call rather than by the operation's name, so
    // one of the two calls can fail while the other succeeds. A call without an entry counts as
    // successful.
    const std::string strLocal = "OnRemove Custom1.prf";
    const std::string strRemote = "OnRemove RemoteTavikCustom1.prf";
    // In the third case the local call fails, so the remote one is not tried; the user answers
    // Yes, the profile leaves the list, and the status still reads "Remove failed." In the fourth
    // the local call works, the remote one fails, and No keeps the profile.
    const SCase aCases[] = {
        {{}, ID_NO, {strLocal, strRemote}, false, true, "Remove successful."},
        {{{strLocal, 0}}, ID_NO, {strLocal}, true, false, "Remove failed."},
        {{{strLocal, 0}}, ID_YES, {strLocal}, true, true, "Remove failed."},
        {{{strRemote, 0}}, ID_NO, {strLocal, strRemote}, true, false, "Remove failed."},
    };
    ASSERT_TRUE(m_dlg.SelectInstrument(1));
    Fake().m_mapLocalToRemote["Custom1.prf"] = "RemoteTavikCustom1.prf";
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.vecCalls.size() * 10 + static_cast<std::size_t>(c.nAnswer));
        // Needed because the first and third cases take the profile out of the list.
        ShowUserDefinedProfile();
        Fake().m_mapResults = c.mapResults;
        Fake().m_vecOperations.clear();
        m_dlg.m_vecBoxes.clear();
        // In the first case no box comes up and this answer stays unused; the assignment in the
        // next case discards it.
        m_dlg.m_queAnswers = {c.nAnswer};
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(CZoktDlg::IDC_REMOVE_PROFILE); }));
        EXPECT_EQ(Fake().m_vecOperations, c.vecCalls);
        EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), c.pszStatus);
        ASSERT_EQ(m_dlg.m_vecBoxes.size(), c.bBox ? 1u : 0u);
        if (c.bBox) {
            EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, "Could not remove profile from the instrument."
                                                   "  Do you still want to remove locally?");
            EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_NONE);
            EXPECT_EQ(m_dlg.m_vecBoxes[0].eButtons, MB_BUTTONS_YESNO);
        }
        // The type holds just this one profile, so the box counts 0 after a removal and 1 when it
        // was kept.
        EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->count(), c.bRemoved ? 0 : 1);
    }
}

// Follows the choice made in the dialog to the argument the sender receives, "client" or "server".
TEST_F(OperationsTest, SslDialogAnswersReachTheSender)
{
    struct SCase
    {
        int nCommand;
        ESslAnswer eAnswer;
        const char* pszCaption;
        std::vector<std::string> vecCalls;
    };
    const SCase aCases[] = {
        {CZoktDlg::ID_SEND_SSL_CONFIG,
         SSL_OK_UNTOUCHED,
         "Send SSL Configuration",
         {"PrepareForSSLConfig client"}},
        {CZoktDlg::ID_SEND_SSL_CONFIG,
         SSL_OK_SERVER,
         "Send SSL Configuration",
         {"PrepareForSSLConfig server"}},
        {CZoktDlg::ID_SEND_ZRS_SSL_CONFIG,
         SSL_OK_SERVER,
         "Send ZRS SSL Configuration",
         {"PrepareForZRSSSLConfig server"}},
        // Cancelled: the operation still starts, clears the status and sends nothing.
        {CZoktDlg::ID_SEND_SSL_CONFIG, SSL_CANCEL, "Send SSL Configuration", {}},
        {CZoktDlg::ID_SEND_ZRS_SSL_CONFIG, SSL_CANCEL, "Send ZRS SSL Configuration", {}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszCaption);
        Fake().m_vecOperations.clear();
        m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
        std::string strCaption;
        // The driver has to be waiting before the command is triggered, because the dialog is
        // modal and the test cannot act on it from the lines after the call.
        auto pDriver = AnswerSslDialog(c.eAnswer, &strCaption);
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(c.nCommand); }));
        // Ran() rules out a pass without any dialog, which matters most for the cancelled cases,
        // where no instrument call would show that something happened.
        EXPECT_TRUE(pDriver->Ran());
        EXPECT_FALSE(pDriver->LeftOpen());
        EXPECT_EQ(strCaption, c.pszCaption);
        EXPECT_EQ(Fake().m_vecOperations, c.vecCalls);
        // Cancel leaves both flags false. OK without a click sets only the client flag, and the
        // server answer sets only the server flag.
        EXPECT_EQ(m_dlg.m_bSslClient, c.eAnswer == SSL_OK_UNTOUCHED);
        EXPECT_EQ(m_dlg.m_bSslServer, c.eAnswer == SSL_OK_SERVER);
        if (c.eAnswer == SSL_CANCEL) {
            EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "");
        }
        EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
    }
}

TEST_F(OperationsTest, TrendChoosersStartWhereTheyShouldAndEveryEndReturnsToTheWorkFolder)
{
    CTempFolder elsewhere;
    // Copied before the loop, because choosing a folder changes the instrument's trend folder and
    // the expected texts need the original one.
    std::string strTrend = Fake().m_strTrendFolder;
    std::string strChosen = m_fixture.m_work / "Chosen";
    struct SCase
    {
        int nCommand;
        std::string strAnswer;
        std::string strChooser;
        std::vector<std::string> vecCalls;
    };
    // The order of the cases matters. The first is cancelled with an empty answer, so the second
    // is still offered the original folder; the second chooses strChosen, which the third must
    // then be offered.
    const SCase aCases[] = {
        {CZoktDlg::ID_DOWNLOAD_TREND,
         "",
         "Please select directory to download Trend to:||" + strTrend,
         {}},
        {CZoktDlg::ID_DOWNLOAD_TREND,
         strChosen,
         "Please select directory to download Trend to:||" + strTrend,
         {"OnGetTrendData " + strChosen + " process"}},
        // The folder chosen last is offered next.
        {CZoktDlg::ID_DOWNLOAD_TREND,
         "",
         "Please select directory to download Trend to:||" + strChosen,
         {}},
        {CZoktDlg::ID_POST_PROCESS_TREND, "", "zip|*.zip|*.zip", {}},
        {CZoktDlg::ID_POST_PROCESS_TREND,
         strChosen + "/a.zip",
         "zip|*.zip|*.zip",
         {"PostProcess " + strChosen + "/a.zip"}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.strChooser + " answered " + c.strAnswer);
        Fake().m_vecOperations.clear();
        m_dlg.m_vecChoosers.clear();
        m_dlg.m_queChosen = {c.strAnswer};
        m_dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Previous result.");
        // Starting away from the work folder tells two things apart: the instrument call still
        // runs in this folder, and the end of the operation moves to the work folder, even when
        // the chooser was cancelled.
        SetCurrentFolder(elsewhere.Path());
        ASSERT_TRUE(RunToEnd(m_dlg, [&] { Trigger(c.nCommand); }));
        EXPECT_EQ(m_dlg.m_vecChoosers, std::vector<std::string>{c.strChooser});
        EXPECT_EQ(Fake().m_vecOperations, c.vecCalls);
        if (c.vecCalls.empty()) {
            EXPECT_EQ(m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS), "");
        } else {
            EXPECT_EQ(Fake().m_strFolderAtCall, elsewhere.Path());
        }
        EXPECT_EQ(GetCurrentFolder(), m_fixture.m_work.Path());
        EXPECT_TRUE(Enabled(m_dlg, CZoktDlg::IDC_READ));
        // The menu entry stays off after a run too, although post-processing was started through
        // its handler.
        EXPECT_FALSE(m_dlg.GetMenuAction(CZoktDlg::ID_POST_PROCESS_TREND)->isEnabled());
    }
    EXPECT_EQ(Fake().m_strTrendFolder, strChosen);
}

namespace {
// One Talvex 7 User Defined type whose EtCO2 limit comes twice: as shown and as the module
// key the instrument keeps.
const char kTwinConfig[] =
    "Version 3\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Profile Name,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100400,,306000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,EtCO2 High,TypeUINT8,VALUE,50,5,150,"
    "INFOTYPE_GASVO_CO2_HIGH,C1F03B34,SKARN_KEY_VEYRA_GASVO,10203000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,EtCO2 High,TypeUINT8,VALUE,50,5,150,"
    "INFOTYPE_VD_GASVO_CO2_HIGH,C0B03B34,SKARN_KEY_VEYRA_GASVO,10203000\n";
} // namespace

// Checks both directions of the conversion between the two EtCO2 entries: before a write the shown
// value is copied to the module key, and after a read the module key is copied to the shown value.
TEST(OperationsConversionTest, WriteSendsTheShownValueAndReadShowsTheModuleKey)
{
    CWindowFixture fixture;
    fixture.WriteConfig(kTwinConfig);
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CProfileType& type = dlg.m_pInstrument->m_aProfileTypes[0];
    ASSERT_EQ(type.m_pControls.size(), 3u);
    CProfile* pProfile = AddDefaultProfile(type, "Bed 1");
    dlg.RefreshProfiles();
    // The values follow the order of the configuration lines: 0 is the profile name, 1 the shown
    // limit and 2 the module key.
    std::vector<std::string>& vecValues = pProfile->m_aValues;

    // The two start out different, so that finding 60 in both afterwards proves a copy and its
    // direction.
    vecValues[1] = "60";
    vecValues[2] = "70";
    ASSERT_TRUE(RunToEnd(dlg, [&] { dlg.OnWrite(); }));
    EXPECT_EQ(vecValues[2], "60") << "the module key takes the shown value before a write";

    struct SCase
    {
        bool bModuleKeyFound;
        int nResult;
        const char* pszShown;
    };
    // The copy after a read needs both a module key that was found and a successful result. Only
    // the first case has both and shows 80; the other two keep 60.
    const SCase aCases[] = {{true, 1, "80"}, {false, 1, "60"}, {true, 0, "60"}};
    for (const SCase& c : aCases) {
        // Both values are set again for each case, because the first one overwrites the shown
        // value with 80.
        vecValues[1] = "60";
        vecValues[2] = "80";
        pProfile->m_bModuleKeyFound = c.bModuleKeyFound;
        dlg.Fake(0)->m_mapResults["OnRead"] = c.nResult;
        ASSERT_TRUE(RunToEnd(dlg, [&] { dlg.OnRead(); }));
        EXPECT_EQ(vecValues[1], c.pszShown) << c.bModuleKeyFound << " " << c.nResult;
    }
}

TEST(OperationsConversionTest, EveryProfileOfEveryTypeIsConvertedNotOnlyTheOneShown)
{
    // The twin pair in a second type too; the first type's first profile is the one shown.
    const std::string strConfig =
        std::string(kTwinConfig) +
        "Tavik,Adult=Adult1.prf,PWR,Profile Name,TypeSTRING,STRING,Adult,"
        "INFOTYPE_INST_PROFILE_LABEL,C0100400,,306000\n"
        "Tavik,Adult=Adult1.prf,PWR,EtCO2 High,TypeUINT8,VALUE,50,5,150,"
        "INFOTYPE_GASVO_CO2_HIGH,C1F03B34,SKARN_KEY_VEYRA_GASVO,10203000\n"
        "Tavik,Adult=Adult1.prf,PWR,EtCO2 High,TypeUINT8,VALUE,50,5,150,"
        "INFOTYPE_VD_GASVO_CO2_HIGH,C0B03B34,SKARN_KEY_VEYRA_GASVO,10203000\n";
    CWindowFixture fixture;
    fixture.WriteConfig(strConfig);
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.m_pInstrument->m_aProfileTypes[1].m_strName, "Adult");
    // A second profile in the shown type and one in another type catch a conversion that stops at
    // the current profile or at the current type.
    std::vector<CProfile*> vecProfiles = {
        AddDefaultProfile(dlg.m_pInstrument->m_aProfileTypes[0], "Bed 1"),
        AddDefaultProfile(dlg.m_pInstrument->m_aProfileTypes[0], "Bed 2"),
        AddDefaultProfile(dlg.m_pInstrument->m_aProfileTypes[1], "Adult")};
    dlg.RefreshProfiles();
    // Makes sure that just the first profile is on display, so the other two test what the user
    // does not see.
    ASSERT_EQ(dlg.GetCurrentProfile(dlg.GetCurrentProfileType()), vecProfiles[0]);

    for (CProfile* pProfile : vecProfiles) {
        pProfile->m_aValues[1] = "60";
        pProfile->m_aValues[2] = "70";
    }
    ASSERT_TRUE(RunToEnd(dlg, [&] { dlg.OnWrite(); }));
    for (std::size_t i = 0; i < vecProfiles.size(); ++i)
        EXPECT_EQ(vecProfiles[i]->m_aValues[2], "60") << "write, profile " << i;

    // The write has made each pair equal, so they are set apart again, and the module key is
    // marked as found, without which a read copies nothing.
    for (CProfile* pProfile : vecProfiles) {
        pProfile->m_aValues[1] = "60";
        pProfile->m_aValues[2] = "80";
        pProfile->m_bModuleKeyFound = true;
    }
    ASSERT_TRUE(RunToEnd(dlg, [&] { dlg.OnRead(); }));
    for (std::size_t i = 0; i < vecProfiles.size(); ++i)
        EXPECT_EQ(vecProfiles[i]->m_aValues[1], "80") << "read, profile " << i;
}

// Destroys the window while its worker is held in the instrument call. The destructor must not
// return until the worker is done, because the instrument it uses is destroyed too.
TEST(OperationsLifetimeTest, TheWindowGoesOnlyAfterItsWorker)
{
    CWindowFixture fixture;
    auto pDlg = std::make_unique<CTestZoktDlg>();
    ASSERT_TRUE(pDlg->OnInitDialog());
    COperationGate gate;
    CFakeInstrument* pFake = pDlg->Fake(0);
    pFake->m_pGate = &gate;
    pDlg->OnRead();
    ASSERT_TRUE(gate.WaitArrived(kEndWaitMs));
    std::atomic<bool> bWindowGone{false};
    std::atomic<bool> bGoneBeforeOpen{false};
    // The gate is opened from another thread because this one is inside the destructor. If reset()
    // returned without waiting, bWindowGone would already be true when the 100 ms are over, and
    // bGoneBeforeOpen would record it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bGoneBeforeOpen = bWindowGone.load();
        gate.Open();
    });
    // The instrument the worker is using goes with the window.
    pDlg.reset();
    bWindowGone = true;
    // The thread uses local variables by reference, so it has to finish before they go out of
    // scope and before its finding is read.
    opener.join();
    EXPECT_FALSE(bGoneBeforeOpen);
}

// Lets a failed remove end while the window is being destroyed and checks that the question that
// normally follows is not asked.
TEST(OperationsLifetimeTest, AnEndArrivingWhileTheWindowGoesShowsNothing)
{
    CWindowFixture fixture;
    auto pDlg = std::make_unique<CTestZoktDlg>();
    ASSERT_TRUE(pDlg->OnInitDialog());
    ASSERT_TRUE(pDlg->SelectInstrument(2));
    CInstrument& instrument = *pDlg->m_pInstrument;
    CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(
        instrument.FindProfileTypeIndex("User Defined"))];
    type.AssignProfileFileName(AddDefaultProfile(type, "Bed 1"), 8, pDlg.get());
    Box(*pDlg, CZoktDlg::IDC_PROFILE_TYPE)
        ->setCurrentIndex(instrument.FindProfileTypeIndex("User Defined"));
    pDlg->OnSelchangeProfileType();
    // A failed remove would ask whether to remove locally; the window's own box is gone with
    // the test window, so a box would be a real one, which this timer answers and counts.
    COperationGate gate;
    CFakeInstrument* pFake = pDlg->Fake(2);
    pFake->m_pGate = &gate;
    // Only a failure leads to the question, so the result is forced to 0 for exactly this call.
    pFake->m_mapResults["OnRemove Custom1.prf"] = 0;
    pDlg->OnRemoveProfile();
    ASSERT_TRUE(gate.WaitArrived(kEndWaitMs));
    int nBoxes = 0;
    QTimer watcher;
    // Closing the box as well as counting it keeps a wrongly shown one from blocking the test,
    // which can then fail on the count.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            ++nBoxes;
            pModal->close();
        }
    });
    watcher.start(20);
    // Both timers belong to this thread and fire only while it handles events, so this also relies
    // on the destructor handling events as it waits for the worker. The test above opens its gate
    // from a second thread and does not need that.
    QTimer::singleShot(100, [&] { gate.Open(); });
    pDlg.reset();
    EXPECT_EQ(nBoxes, 0);
}
