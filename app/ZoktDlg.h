#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The main window: the profile-type and profile boxes, the module tabs with the parameter and
// NIBP schedule grids, the profile buttons, Read and Write, the status box and the status log.
// The program lives inside it. It is also the owner window of the core: status lines, progress,
// message boxes and choosers from any thread are shown on the window's thread, the caller
// waiting until they are done (posted status lines excepted).
class CZoktDlg : public QDialog, public COwnerWindow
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

    void OnCancel();
    void OnExit();
    void OnAbout();
    void OnCommand(int nCommand);

    int m_nMaxLogExtent = 0;
    int m_nMaxCharWidth = 0;

protected:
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
    void CreateControls();
    void CreateMenus();
    template <class T> T* AddControl(int nId, T* pControl, int nX, int nY, int nWidth, int nHeight);
    // Runs fn on the window's thread and waits for it.
    void RunOnGuiThread(const std::function<void()>& fn);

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
    bool m_bEndedDuringInit = false;
};
