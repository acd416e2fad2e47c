// The operations: the commands that start them, their steps on the window's thread around the
// worker that calls the instrument, and their result texts.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "app/EditListCtrl.h"
#include "app/OperationResultText.h"
#include "app/QtText.h"
#include "app/SendSslConfigDlg.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

namespace {
// Profile types whose profiles the instrument keeps for good.
bool IsPermanentType(const std::string& strName)
{
    // PrepareOperation asks this before a removal reaches the worker, so a profile of these six
    // types is refused with a message and its files stay as they are.
    return IsOneOf(strName, {"Instrument", "Adult", "Pediatric", "Neonatal", "SpotCheck", "CCHD"});
}
} // namespace

void CZoktDlg::OnRead()
{
    // The code has to be set first, because StartOperation copies it into the run. The other
    // commands below follow the same order.
    m_nOperation = OP_READ;
    StartOperation();
}

void CZoktDlg::OnWrite()
{
    m_nOperation = OP_WRITE;
    StartOperation();
}

void CZoktDlg::OnRemoveProfile()
{
    m_nOperation = OP_REMOVE_PROFILE;
    StartOperation();
}

void CZoktDlg::OnDownloadTrend()
{
    m_nOperation = OP_DOWNLOAD_TREND;
    StartOperation();
}

void CZoktDlg::OnPostProcessTrend()
{
    m_nOperation = OP_POST_PROCESS_TREND;
    StartOperation();
}

void CZoktDlg::OnSendTcpIpConfig()
{
    m_nOperation = OP_SEND_TCPIP_CONFIG;
    StartOperation();
}

void CZoktDlg::OnSendVpnConfig()
{
    m_nOperation = OP_SEND_VPN_CONFIG;
    StartOperation();
}

void CZoktDlg::OnSendSslConfig()
{
    SendSslConfig(OP_SEND_SSL_CONFIG, false);
}

void CZoktDlg::OnSendZrsSslConfig()
{
    SendSslConfig(OP_SEND_ZRS_SSL_CONFIG, true);
}

void CZoktDlg::SendSslConfig(int nOperation, bool bZrs)
{
    m_nOperation = nOperation;
    CSendSslConfigDlg dlg(this);
    dlg.ShowDialog(this, &m_bSslClient, &m_bSslServer, bZrs);
    // The operation starts also after a cancel, which cleared both choices.
    StartOperation();
}

void CZoktDlg::OnSendScoringTemplate()
{
    m_nOperation = OP_SEND_SCORING_TEMPLATE;
    StartOperation();
}

void CZoktDlg::OnHiddenOperation()
{
    // No case of PrepareOperation handles this code, so it reaches the default branch, which only
    // emits OperationEnded. No worker is started.
    m_nOperation = OP_HIDDEN;
    StartOperation();
}

void CZoktDlg::OnSendPolicyFile()
{
    m_nOperation = OP_SEND_POLICY_FILE;
    StartOperation();
}

// Runs on the window's thread. The command and the instrument are copied into a run,
// PrepareOperation adds what the worker needs, DoOperation makes the call on the worker, and
// EndOperation finishes back on the window's thread.
void CZoktDlg::StartOperation()
{
    // A command given during a run is dropped here without a signal. The test also protects the
    // thread member: assigning to a std::thread that is still joinable ends the program.
    if (m_bOperationRunning || !m_pInstrument)
        return;
    // The run is a copy because a dropped second command has already overwritten m_nOperation; the
    // running one must keep its own code and instrument.
    SOperationRun run;
    run.nCode = m_nOperation;
    run.pInstrument = m_pInstrument;
    // A value still being edited belongs to the profile the operation reads or writes.
    CommitOpenEdits();
    // On false, PrepareOperation has already released what it held and emitted OperationEnded, so
    // nothing is left to do.
    if (!PrepareOperation(run))
        return;
    // The lambda owns its copy of the run and is mutable so that it can store the result there.
    // That copy is passed on by value, and the queued call makes EndOperation run in the window's
    // event loop, where widgets may be touched.
    m_workerThread = std::thread([this, run]() mutable {
        run.nResult = DoOperation(run);
        QMetaObject::invokeMethod(
            this, [this, run] { EndOperation(run); }, Qt::QueuedConnection);
    });
}

// Returns true only when the worker should start. A refusal before HoldControls just emits the
// signal; after HoldControls the controls must be released as well, or the window would stay
// locked.
bool CZoktDlg::PrepareOperation(SOperationRun& run)
{
    CInstrument& instrument = *run.pInstrument;
    switch (run.nCode) {
    case OP_REMOVE_PROFILE: {
        CProfileType* pType = GetCurrentProfileType();
        // GetCurrentProfile returns null for a null type, so this one test covers both pointers.
        CProfile* pProfile = GetCurrentProfile(pType);
        if (!pProfile) {
            // Nothing shown, nothing to remove.
            emit OperationEnded(run.nCode);
            return false;
        }
        HoldControls(false);
        if (IsPermanentType(pType->m_strName)) {
            MessageBox(pType->m_strName +
                           " profile type is permanent and cannot be removed from instrument",
                       "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
            ReleaseControls();
            UpdateControls();
            emit OperationEnded(run.nCode);
            return false;
        }
        // The names are fixed now, on the window's thread, so the worker need not look at the
        // selection. For the Norrim family a second removal follows under the remote name; without
        // a map entry that name keeps its initial value.
        run.strFileName = pProfile->m_strFileName;
        run.bTwoStepRemove = instrument.m_strFamily == "Norrim";
        auto it = instrument.m_mapLocalToRemote.find(run.strFileName);
        if (it != instrument.m_mapLocalToRemote.end())
            run.strRemoteName = it->second;
        return true;
    }
    case OP_READ:
        // True saves the control states. EndOperation restores them after a failed read, and after
        // a write in either case.
        HoldControls(true);
        return true;
    case OP_WRITE:
        HoldControls(true);
        // The values must be converted before the worker starts, since OnWrite works on these same
        // profiles.
        PrepareProfilesForWrite(instrument);
        return true;
    case OP_DOWNLOAD_TREND: {
        HoldControls(false);
        QString strFolder = ToQPath(instrument.m_strTrendFolder);
        if (!ShowFolderBrowser(QStringLiteral("Please select directory to download Trend to:"),
                               strFolder)) {
            EndOperationEarly(run.nCode);
            return false;
        }
        // The chosen folder stays with the instrument, so the next download offers it to the
        // browser as the starting value.
        instrument.m_strTrendFolder = FromQPath(strFolder);
        run.strPath = instrument.m_strTrendFolder;
        return true;
    }
    case OP_SEND_VPN_CONFIG:
        if (instrument.m_strFamily != "Morlan") {
            MessageBox("VPN configuration files can only be sent to Kiv-97 instrument.", "",
                       MB_ICON_STOP, MB_BUTTONS_OK);
            emit OperationEnded(run.nCode);
            return false;
        }
        HoldControls(false);
        return true;
    case OP_SEND_SSL_CONFIG:
    case OP_SEND_ZRS_SSL_CONFIG:
        HoldControls(false);
        if (!m_bSslClient && !m_bSslServer) {
            EndOperationEarly(run.nCode);
            return false;
        }
        // A run makes one call. The client flag alone decides its argument: server only gives
        // false, client only or both give true.
        run.bClient = m_bSslClient;
        return true;
    case OP_POST_PROCESS_TREND: {
        HoldControls(false);
        QString strPath = QStringLiteral("*.zip");
        if (!ShowFileChooser(true, QStringLiteral("zip"), QStringLiteral("*.zip"), strPath)) {
            EndOperationEarly(run.nCode);
            return false;
        }
        run.strPath = FromQPath(strPath);
        return true;
    }
    case OP_SEND_POLICY_FILE:
        if (instrument.m_strFamily != "Norrim" && instrument.m_strFamily != "Morlan") {
            MessageBox("Sending policy file is not avaliable for the selected device.", "",
                       MB_ICON_STOP, MB_BUTTONS_OK);
            emit OperationEnded(run.nCode);
            return false;
        }
        HoldControls(false);
        return true;
    case OP_SEND_TCPIP_CONFIG:
    case OP_SEND_SCORING_TEMPLATE:
        HoldControls(false);
        return true;
    default:
        // Code 9 and unknown codes change nothing.
        emit OperationEnded(run.nCode);
        return false;
    }
}

// Runs on the worker thread and must not touch widgets; it uses only the run and the instrument.
// Zero counts as failure in EndOperation, anything else as success.
int CZoktDlg::DoOperation(const SOperationRun& run)
{
    CInstrument& instrument = *run.pInstrument;
    switch (run.nCode) {
    case OP_REMOVE_PROFILE:
        // The instrument's own copy goes only after the local file went.
        if (instrument.OnRemove(run.strFileName) == 0)
            return 0;
        // For a family without the second step, removing the local file is the whole job, hence
        // the 1.
        return run.bTwoStepRemove ? instrument.OnRemove(run.strRemoteName) : 1;
    case OP_READ:
        return instrument.OnRead();
    case OP_WRITE:
        return instrument.OnWrite();
    case OP_DOWNLOAD_TREND:
        return instrument.OnGetTrendData(run.strPath, true);
    case OP_SEND_TCPIP_CONFIG:
        return instrument.PrepareForRadioConfig();
    case OP_SEND_VPN_CONFIG:
        return instrument.PrepareForVPNConfig();
    case OP_SEND_SSL_CONFIG:
        return instrument.PrepareForSSLConfig(run.bClient);
    case OP_SEND_ZRS_SSL_CONFIG:
        return instrument.PrepareForZRSSSLConfig(run.bClient);
    case OP_POST_PROCESS_TREND:
        return instrument.OnGetTrendData(run.strPath);
    case OP_SEND_SCORING_TEMPLATE:
        return instrument.PrepareForScoring();
    case OP_SEND_POLICY_FILE:
        return instrument.PrepareForPolicyFile();
    default:
        return 0;
    }
}

void CZoktDlg::EndOperation(const SOperationRun& run)
{
    // Posting this call was the worker's last act, so the wait is short. The join must come before
    // the next StartOperation can assign a new thread.
    if (m_workerThread.joinable())
        m_workerThread.join();
    // Tested after the join and before the first widget is used.
    if (m_bDestroying)
        return;
    // This comes first because it clears the running flag. While the flag is set,
    // OnSelchangeProfileType, reached through RefreshProfiles, does not enable Write.
    ReleaseControls();
    SetDlgItemText(IDC_STATUS, OperationResultText(run.nCode, run.nResult));
    switch (run.nCode) {
    case OP_REMOVE_PROFILE: {
        // When the instrument kept its copy, the user decides whether the local one goes.
        const bool bRemove =
            run.nResult != 0 ||
            MessageBox("Could not remove profile from the instrument.  Do you still want to remove "
                       "locally?",
                       "", MB_ICON_NONE, MB_BUTTONS_YESNO) == ID_YES;
        if (bRemove)
            RemoveProfileLocally();
        else
            UpdateControls();
        break;
    }
    case OP_READ:
        if (run.nResult != 0) {
            // The limits are converted before RefreshProfiles below, so that the grids show the
            // converted values. Profiles in which no module key was found keep what was read.
            for (CProfileType& type : run.pInstrument->m_aProfileTypes) {
                for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
                    if (pProfile->m_bModuleKeyFound)
                        ConvertLimitsAfterRead(&type, pProfile.get());
                }
            }
        }
        EnableControls();
        if (run.nResult == 0)
            RestoreControlStates();
        RefreshProfiles();
        break;
    case OP_WRITE:
        EnableControls();
        RestoreControlStates();
        RefreshProfiles();
        break;
    default:
        UpdateControls();
        break;
    }
    ReturnToWorkFolder();
    emit OperationEnded(run.nCode);
}

// For a run that ends after HoldControls but before a worker exists, such as a cancelled folder
// choice. It does the same closing steps as EndOperation, without a join or a result text.
void CZoktDlg::EndOperationEarly(int nCode)
{
    ReleaseControls();
    UpdateControls();
    ReturnToWorkFolder();
    emit OperationEnded(nCode);
}

void CZoktDlg::HoldControls(bool bSaveStates)
{
    SetDlgItemText(IDC_STATUS, "");
    // Must precede DisableControls, or the saved states would all be those of the locked window.
    if (bSaveStates)
        SaveControlStates();
    DisableControls();
    // The worker replaces or rewrites the profiles these controls edit.
    m_vecHeldStates.clear();
    for (QWidget* pControl :
         std::initializer_list<QWidget*>{m_pParamGrid, m_pScheduleGrid, m_pTabs, m_pApplyAll}) {
        // The state is noted before the control is disabled, so ReleaseControls can leave a
        // control disabled that was already so.
        m_vecHeldStates.emplace_back(pControl, pControl->isEnabled());
        pControl->setEnabled(false);
    }
    m_bOperationRunning = true;
}

void CZoktDlg::ReleaseControls()
{
    m_bOperationRunning = false;
    for (const std::pair<QWidget*, bool>& held : m_vecHeldStates)
        held.first->setEnabled(held.second);
    m_vecHeldStates.clear();
}

void CZoktDlg::ReturnToWorkFolder()
{
    if (m_pInstrument)
        SetCurrentFolder(m_pInstrument->m_strWorkFolder);
}
