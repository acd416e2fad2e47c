#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "instrument/ConfigFileOwner.h"
#include "instrument/InstrumentFamily.h"
#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"
#include "platform/OwnerWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTabBar;
class CDialogUnits;
class CEditListCtrl;
class CLogListBox;
class CInstrument;
class CParamControl;
class CProfile;
class CProfileType;

// The main window: the profile-type and profile boxes, the module tabs with the parameter and
// NIBP schedule grids, the profile buttons, Read and Write, the status box and the status log.
// The program lives inside it. It is also the owner window of the core: status lines, progress,
// message boxes and choosers from any thread are shown on the window's thread, the caller
// waiting until they are done (posted status lines excepted). It owns the three connections
// and the instrument of each family named by the configuration file.
class CZoktDlg : public QDialog, public COwnerWindow, public CConfigFileOwner
{
    Q_OBJECT

public:
    // Control ids.
    enum
    {
        IDC_PROFILE_TYPE = 1000,
        IDC_PROFILE_TYPE_LABEL = 1001,
        IDC_PROFILE_LABEL = 1002,
        IDC_PROFILE = 1003,
        IDC_INSTRUMENT_LABEL = 1004,
        IDC_STATUS_LABEL = 1005,
        IDC_INSTRUMENT = 1006,
        IDC_STATUS = 1007,
        IDC_PARAMETERS_GROUP = 1008,
        IDC_PARAM_LIST = 1009,
        IDC_DETAILS_GROUP = 1010,
        IDC_ADD_PROFILE = 1011,
        IDC_REMOVE_PROFILE = 1012,
        IDC_DEFAULTS = 1013,
        IDC_READ = 1014,
        IDC_WRITE = 1015,
        IDC_POWER_ON = 1016,
        IDC_POWER_ON_LABEL = 1017,
        IDC_SCHEDULE_LIST = 1018,
        IDC_RENAME = 1020,
        IDC_LOG = 1021,
        IDC_PROGRESS = 1032,
        IDC_TABS = 1042,
        IDC_APPLY_ALL = 1049,
    };
    // Menu commands.
    enum
    {
        ID_LOAD_WORKSPACE = 32771,
        ID_EXIT = 32773,
        ID_SETUP_CONNECTION = 32774,
        ID_ABOUT = 32775,
        ID_DOWNLOAD_TREND = 32776,
        ID_SEND_TCPIP_CONFIG = 32777,
        ID_POST_PROCESS_TREND = 32779,
        ID_SEND_SSL_CONFIG = 32780,
        ID_SEND_ZRS_SSL_CONFIG = 32781,
        ID_ADVANCED = 32786,
        ID_HIDDEN_OPERATION = 32787,
        ID_SEND_SCORING_TEMPLATE = 32788,
        ID_SEND_POLICY_FILE = 32789,
        ID_SEND_VPN_CONFIG = 32790,
        ID_SAVE_WORKSPACE = 57603,
    };

    // Operation codes of m_nOperation.
    enum
    {
        OP_REMOVE_PROFILE = 0,
        OP_READ = 1,
        OP_WRITE = 2,
        OP_DOWNLOAD_TREND = 3,
        OP_SEND_TCPIP_CONFIG = 4,
        OP_SEND_VPN_CONFIG = 5,
        OP_SEND_SSL_CONFIG = 6,
        OP_SEND_ZRS_SSL_CONFIG = 7,
        OP_POST_PROCESS_TREND = 8,
        OP_HIDDEN = 9,
        OP_SEND_SCORING_TEMPLATE = 10,
        OP_SEND_POLICY_FILE = 11,
    };

    explicit CZoktDlg(QWidget* pParent = nullptr);
    ~CZoktDlg() override;

    // Runs the window: start-up, then the modal loop unless start-up ended it. The file name
    // of the command line is accepted and not used.
    int DoModal(const std::string& strFileName = std::string());
    // Start-up; false when it ended the dialog (the configuration could not be loaded).
    bool OnInitDialog();
    bool EndedDuringInit() const { return m_bEndedDuringInit; }

    // Controls by id, and the text of edit controls (Windows-1252).
    QWidget* GetDlgItem(int nId) const;
    void SetDlgItemText(int nId, const std::string& strText);
    std::string GetDlgItemText(int nId) const;
    QAction* GetMenuAction(int nCommand) const;
    QMenu* GetSubMenu(int nPosition) const;
    QMenuBar* GetMenuBar() const { return m_pMenuBar; }
    CEditListCtrl* ParamGrid() const { return m_pParamGrid; }
    CEditListCtrl* ScheduleGrid() const { return m_pScheduleGrid; }
    CLogListBox* LogList() const { return m_pLog; }
    QTabBar* TabBar() const { return m_pTabs; }

    // The window's close command (close box, File > Exit); off while an operation runs.
    void EnableCloseCommand(bool bEnable) { m_bCloseEnabled = bEnable; }
    bool IsCloseCommandEnabled() const { return m_bCloseEnabled; }

    // Status log.
    int OnStatusMessage(const std::string& strLine);
    int GetMaxCharWidth() const;
    void OnProgress(int nPos, int nMax);

    // The owner window of the core.
    void SendStatus(const std::string& strLine) override;
    void PostStatus(const std::string& strLine) override;
    void SetProgressRange(int nMax) override;
    void SetProgressPos(int nPos) override;
    int MessageBox(const std::string& strText, const std::string& strCaption, EMessageIcon eIcon,
                   EMessageButtons eButtons) override;
    bool BrowseForFolder(const std::string& strTitle, std::string& strFolder) override;
    bool ChooseFile(bool bOpen, const std::string& strDefaultExt, const std::string& strFilter,
                    std::string& strPath) override;

    // Ends any in-place edit of the grids with its text, before the grids change under it.
    void CommitOpenEdits();

    // The configuration file's three services.
    CInstrument* GetInstrument(const std::string& strCodename) override;
    std::string GetTabName(const std::string& strKey) override;
    void StripControlChars(std::string& strLine) override;

    // Settings, read at start and written on close.
    void ReadSslSetting();
    void LoadSettings();
    // False when the settings could not be stored.
    bool SaveSettings();

    // Profile display: boxes, tabs and grids.
    void InitLists();
    void ShowProfileType(CProfileType* pType);
    void FillParameterList(CProfileType* pType, const std::string& strTab);
    void LayoutTwoLists();
    void LayoutOneList();
    void OnSelchangeTab();
    void RefreshProfiles();
    void OnSelchangeProfileType();
    void OnSelchangeProfile();
    CProfileType* GetCurrentProfileType() const;
    CProfile* GetCurrentProfile(CProfileType* pType) const;
    // The control shown in parameter-grid row *pnRow of the current tab, *pnPos its position
    // counted from the start of the walk (the profile-label control of a regular type is not
    // walked); null when no control is that row. Schedule entries have no parameter-grid
    // rows: FindScheduleControl maps the schedule grid. The row of a control is RowOfControl.
    CParamControl* FindControlForRow(int* pnPos, int* pnRow, CProfileType* pType);
    // The control of parameter-grid row nRow of the current tab, *pnListPos (when given) its
    // position in the type's control list; null when no control is that row.
    CParamControl* ControlAtRow(CProfileType* pType, int nRow, int* pnListPos);
    // The parameter-grid row of the control at list position nListPos; -1 when the current tab
    // does not show it.
    int RowOfControl(CProfileType* pType, int nListPos);
    // The control shown in schedule-grid row nRow of the current tab; *pnPos (when given) its
    // position in the control list.
    CParamControl* FindScheduleControl(int nRow, CProfileType* pType, int* pnPos = nullptr);
    void CollectListValues();
    void SyncPrismoFeatureKeys(CProfileType* pType, CProfile* pProfile);
    void ConvertLimitsBeforeWrite(CProfileType* pType, CProfile* pProfile);
    void ConvertLimitsAfterRead(CProfileType* pType, CProfile* pProfile);
    // Every profile of the instrument as its files and workspaces carry it: limits converted
    // for writing, Prismo feature keys in step with their values.
    void PrepareProfilesForWrite(CInstrument& instrument);
    // The label of the tab whose rows the grids show.
    std::string GetCurrentTabLabel() const { return m_strShownTab; }
    // The type and the profile whose values the grids show; GetShownProfile is null when
    // pType is not the type shown or no profile is (a type without profiles shows its
    // defaults). Ended edits and collections go into these.
    CProfileType* GetShownProfileType() const { return m_pShownType; }
    CProfile* GetShownProfile(const CProfileType* pType) const;
    // The module tab of a control: "Histograms" for a histogram control, else its key's tab.
    std::string TabLabelOf(const CParamControl& control);
    void UpdateControls();

    // Control states around an operation. DisableControls turns off the operation buttons,
    // both profile boxes, the close command and the top-level menus; EnableControls turns them
    // on again, with every popup item but the one at position 6 (Post Process Trend stays
    // grayed). SaveControlStates records the enabled state of the ten controls of
    // kSavedControlIds; RestoreControlStates gives them back, the parameter grid excepted.
    void DisableControls();
    void EnableControls();
    void SaveControlStates();
    void RestoreControlStates();

    // Operations. Each command sets m_nOperation and starts it. StartOperation runs the
    // operation's first steps on the window's thread (refusals, choosers, conversions), the
    // instrument call on a worker thread, and the last steps (result text, control states,
    // display) on the window's thread again when the worker has posted its end.
    void OnRead();
    void OnWrite();
    void OnRemoveProfile();
    void OnDownloadTrend();
    void OnPostProcessTrend();
    void OnSendTcpIpConfig();
    void OnSendVpnConfig();
    void OnSendSslConfig();
    void OnSendZrsSslConfig();
    void OnSendScoringTemplate();
    void OnHiddenOperation();
    void OnSendPolicyFile();
    void StartOperation();
    // From an operation's start until its last steps begin: the operation controls, the
    // grids, the tabs and Apply Settings to All Profiles are off, and closing is refused.
    bool IsOperationRunning() const { return m_bOperationRunning; }

    // Removes the current profile from its type in memory, renumbers the type's remaining
    // profiles (file names, file map and keys) and shows the profile before it.
    void RemoveProfileLocally();
    // Makes the instrument of a family index (0 Tavik, 1 Norrim, 2 Morlan, 3 Quillet) current
    // and shows it; false, with nothing changed, when the configuration names no such family.
    bool SelectInstrument(int nIndex);

    // The grids' questions and reports.
    void OnGetListChoices(int nRow, std::vector<std::string>& listChoices);
    void OnGetGridChoices(int nRow, int nCol, std::vector<std::string>& listChoices);
    void OnListItemChanged(int nCtrlId, int nRow, int nCol, const std::string& strText);

    // Profile management.
    void OnAddProfile();
    void OnRenameProfile();
    void OnPowerOnCheck();
    void OnDefaults();
    void OnApplyToAllProfiles();

    // Workspace files.
    void OnLoadWorkspace();
    void OnSaveWorkspace();

    void OnCancel();
    void OnExit();
    // Help > About ZOKT, Options > Setup Connection and Advanced: the dialogs.
    void OnAbout();
    void OnSetupConnection();
    void OnAdvanced();
    void OnCommand(int nCommand);

    // The controls whose states SaveControlStates records, in the order of m_anSavedStates.
    static constexpr int kSavedControlIds[] = {
        IDC_PROFILE_TYPE, IDC_PARAM_LIST, IDC_PROFILE, IDC_ADD_PROFILE, IDC_REMOVE_PROFILE,
        IDC_DEFAULTS,     IDC_POWER_ON,   IDC_RENAME,  IDC_WRITE,       IDC_READ};
    static constexpr int kSavedControls = static_cast<int>(std::size(kSavedControlIds));
    // Recorded enabled states; all enabled until the first record, so a restore before any
    // record leaves the controls usable.
    std::array<int, kSavedControls> m_anSavedStates{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    int m_nOperation = OP_READ;
    // The Send SSL Configuration dialog's answer: client or server certificates; both false
    // when it was cancelled.
    bool m_bSslClient = false;
    bool m_bSslServer = false;

    int m_nMaxLogExtent = 0;
    int m_nMaxCharWidth = 0;
    bool m_bIsSSL = false;
    int m_nParamNameWidth = 0;
    int m_nParamValueWidth = 0;
    int m_nScheduleNameWidth = 0;
    int m_nScheduleMinuteWidth = 0;
    bool m_bFollowLinked = true;
    std::string m_strConfigFile = "ZOKT.cfg";

    // The connections live as long as the window; the instruments use them.
    CSerialConnection m_serialConnection;
    CTcpConnection m_tcpConnection;
    CSslConnection m_sslConnection;
    // The current instrument, one of m_apInstruments; null until the configuration is read.
    CInstrument* m_pInstrument = nullptr;
    std::unique_ptr<CInstrument> m_apInstruments[kFamilyCount];

signals:
    // An operation has ended: its last steps are done (also when a refusal or a cancelled
    // chooser ended it before the instrument was called).
    void OperationEnded(int nOperation);

protected:
    // A new instrument of a family; tests hand out their own.
    virtual std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename,
                                                          CConnection* pNetConnection);
    // What the user sees; tests replace these to answer without a person.
    virtual int ShowMessageBox(const QString& strText, const QString& strCaption,
                               EMessageIcon eIcon, EMessageButtons eButtons);
    virtual bool ShowFolderBrowser(const QString& strTitle, QString& strFolder);
    virtual bool ShowFileChooser(bool bOpen, const QString& strDefaultExt, const QString& strFilter,
                                 QString& strPath);

    void reject() override;
    void closeEvent(QCloseEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // What one operation works with, taken on the window's thread before the worker starts.
    struct SOperationRun
    {
        int nCode = 0;
        CInstrument* pInstrument = nullptr;
        std::string strFileName;   // remove: the profile's file name
        std::string strRemoteName; // remove on a Norrim: the instrument's name of that file
        bool bTwoStepRemove = false;
        std::string strPath; // trend: the download folder or the archive to process
        bool bClient = false;
        int nResult = 0;
    };
    // Asks the Send SSL Configuration dialog (the ZRS one when bZrs) for client or server
    // certificates, then starts the operation.
    void SendSslConfig(int nOperation, bool bZrs);
    // The first steps; false when the operation ended in them (refused or cancelled).
    bool PrepareOperation(SOperationRun& run);
    // The worker's part: the instrument call alone. Its result goes to EndOperation.
    static int DoOperation(const SOperationRun& run);
    void EndOperation(const SOperationRun& run);
    // Clears the status box, records the control states when asked, and turns the controls
    // off for the operation: the operation controls, and the grids, the tabs and Apply All,
    // whose states are kept to be given back by ReleaseControls.
    void HoldControls(bool bSaveStates);
    void ReleaseControls();
    // The current folder becomes the current instrument's working folder again.
    void ReturnToWorkFolder();
    // Ends an operation that ended before its instrument call: the control states by
    // UpdateControls, the working folder, the end signal.
    void EndOperationEarly(int nCode);

    void CreateControls();
    // The nine operation buttons and boxes, the close command and the top-level menus.
    void SetOperationControls(bool bEnable);
    // The number of profiles the profile types in use hold between them.
    int CountProfilesInUse() const;
    // The profile box lists the type's profile names in order, with no entry selected.
    void FillProfileBox(const CProfileType& type);
    // g_nCustomProfileCount follows the profile count of the current instrument's second type.
    void UpdateCustomProfileCount();
    void CreateMenus();
    void ConnectProfileCommands();
    // Merges a workspace into the instrument of the family it names and only then makes that
    // instrument current; a refused file leaves the current one. The status box and the
    // boxes tell how it went.
    void LoadWorkspaceBytes(const std::vector<unsigned char>& vecBytes);
    template <class T> T* AddControl(int nId, T* pControl, int nX, int nY, int nWidth, int nHeight);
    // Runs fn on the window's thread and waits for it.
    void RunOnGuiThread(const std::function<void()>& fn);

    // Cell edits. A control's stored value is the current profile's value at its list position;
    // SetControlValue sets it and, when the current tab shows the control, its cell.
    std::string StoredValue(CProfileType* pType, int nPos);
    void SetControlValue(CProfileType* pType, int nPos, const std::string& strValue);
    // The checks and rules of one edited value of the parameter grid, for the control at list
    // position nPos (also when the current tab does not show it).
    void OnParamItemChanged(CProfileType* pType, int nPos, const std::string& strText);
    void OnScheduleItemChanged(int nRow, int nCol);
    void NormaliseScheduleRow(int nRow, int nCol);
    bool UsbProtocolTaken(CProfileType* pType, const CParamControl& edited,
                          const std::string& strText);
    void ApplyHemxUnit(CProfileType* pType, const std::string& strUnit);
    void CheckValueRange(CProfileType* pType, int nPos, const std::string& strText);
    void ApplyEnumRules(CProfileType* pType, int nPos, const std::string& strText);
    void AdjustHistogram(CProfileType* pType, int nPos);

    std::unique_ptr<CDialogUnits> m_pUnits;
    QWidget* m_pClient = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    std::vector<QMenu*> m_vecMenus;
    std::map<int, QAction*> m_mapActions;
    std::map<int, QWidget*> m_mapControls;

    QComboBox* m_pProfileTypeBox = nullptr;
    CEditListCtrl* m_pParamGrid = nullptr;
    CEditListCtrl* m_pScheduleGrid = nullptr;
    QComboBox* m_pProfileBox = nullptr;
    QLineEdit* m_pInstrumentName = nullptr;
    QLineEdit* m_pStatusBox = nullptr;
    QPushButton* m_pAddProfile = nullptr;
    QPushButton* m_pRemoveProfile = nullptr;
    QPushButton* m_pDefaults = nullptr;
    QPushButton* m_pApplyAll = nullptr;
    QCheckBox* m_pPowerOn = nullptr;
    QPushButton* m_pRename = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pRead = nullptr;
    CLogListBox* m_pLog = nullptr;
    QTabBar* m_pTabs = nullptr;
    QProgressBar* m_pProgress = nullptr;

    bool m_bCloseEnabled = true;
    bool m_bOperationRunning = false;
    // The worker of the operation that runs; joined when its end has arrived.
    std::thread m_workerThread;
    bool m_bDestroying = false;
    // States of the controls an operation turns off beyond DisableControls.
    std::vector<std::pair<QWidget*, bool>> m_vecHeldStates;
    bool m_bEndedDuringInit = false;
    std::string m_strShownTab;
    // The type and the profile index the grids were filled for. An edit ends into them, also
    // when a box has selected another type or profile by the time it ends.
    CProfileType* m_pShownType = nullptr;
    int m_nShownProfile = -1;
};
