#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"

// The application object every window test needs; created once, on first use.
void EnsureApplication();

// Shows a widget and waits until it is the active window, so that focus changes are real.
bool ShowActive(QWidget* pWidget);

// A gate an operation waits at until the test opens it.
class COperationGate
{
public:
    // The operation's side: tells that it has arrived and waits until the gate is open.
    void Pass();
    // The test's side: waits until an operation stands at the gate; false on time-out.
    bool WaitArrived(int nTimeoutMs);
    void Open();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bArrived = false;
    bool m_bOpen = false;
};

// An instrument that records what the window asks of it and answers the profile rules of the
// families; it never talks to a device. Its operations record their call, wait at the gate
// when one is set, and return the result set for the call ("OnRemove Custom1.prf") or for the
// operation ("OnRemove"), else 1.
class CFakeInstrument : public CInstrument
{
public:
    explicit CFakeInstrument(const std::string& strCodename, CConnection* pNetConnection);

    int OnRead() override;
    int OnWrite() override;
    int OnRemove(const std::string& strFileName) override;
    int OnGetTrendData(const std::string& strFolder, bool bProcess) override;
    int OnGetTrendData(const std::string& strArchivePath) override;
    int PrepareForRadioConfig() override;
    int PrepareForVPNConfig() override;
    int PrepareForScoring() override;
    int PrepareForSSLConfig(bool bClient) override;
    int PrepareForZRSSSLConfig(bool bClient) override;
    int PrepareForPolicyFile() override;

    std::map<std::string, int> m_mapResults;
    COperationGate* m_pGate = nullptr;
    // The operations called, with their arguments, in order (written by the worker).
    std::vector<std::string> m_vecOperations;
    // The current folder when the last operation was called.
    std::string m_strFolderAtCall;

private:
    int Operation(const std::string& strName, const std::string& strArgs = std::string());

public:
    bool IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax) override;
    int GetTypeIndex(const std::string& strName) override;
    void SetConnectionType(const std::string& strType) override;
    void SetTimeZone(const std::string& strZone) override;
    int CountRegularProfileTypes() override;
    void ValidateBaudRate() override;

    std::vector<std::string> m_vecCalls;
};

// The main window with its boxes and choosers answered by the test and recorded.
class CTestZoktDlg : public CZoktDlg
{
public:
    // A box as the core's recording window keeps it: text, caption, icon, buttons.
    using SBox = CRecordingOwnerWindow::SBox;

    std::vector<SBox> m_vecBoxes;
    std::deque<int> m_queAnswers;
    // Answers of the folder and file choosers: a path as the file system's bytes, or "" to
    // cancel; an empty queue cancels. Each chooser is recorded as "<title or default
    // extension>|<filter>|<start>", its start as the file system's bytes.
    std::deque<std::string> m_queChosen;
    std::vector<std::string> m_vecChoosers;

    CFakeInstrument* Fake(int nFamily) const
    {
        return static_cast<CFakeInstrument*>(m_apInstruments[nFamily].get());
    }

protected:
    std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename,
                                                  CConnection* pNetConnection) override;
    int ShowMessageBox(const QString& strText, const QString& strCaption, EMessageIcon eIcon,
                       EMessageButtons eButtons) override;
    bool ShowFolderBrowser(const QString& strTitle, QString& strFolder) override;
    bool ShowFileChooser(bool bOpen, const QString& strDefaultExt, const QString& strFilter,
                         QString& strPath) override;
};

// A working folder with the shipped configuration (or the given text) and a settings folder of
// its own; the current folder is the working folder until the object goes.
class CWindowFixture
{
public:
    CWindowFixture();
    ~CWindowFixture();
    void WriteConfig(const std::string& strText);
    // The configuration file of that name in tests/data as "ZOKT.cfg"; false when it is missing.
    bool WriteDataConfig(const std::string& strDataFile);
    // The settings file's text, "" when there is none.
    std::string SettingsText() const;
    std::string SettingsPath() const;
    void WriteSettings(const std::string& strIniText);

    CTempFolder m_work;
    CTempFolder m_settings;

private:
    std::string m_strOldFolder;
};

// The centre of a grid cell in the grid's viewport, and a left click there.
QPoint CellCenter(const CEditListCtrl* pGrid, int nRow, int nCol);
void ClickCell(CEditListCtrl* pGrid, int nRow, int nCol,
               Qt::KeyboardModifiers eMods = Qt::NoModifier);

// Types the text key by key into the widget, as a keyboard of the text's language would: a
// character beyond ASCII comes as the text of a key the test's keyboard has no code for.
void TypeKeys(QWidget* pWidget, const QString& strText);

// Adds a profile with every value at its default, as the Add Profile command would.
CProfile* AddDefaultProfile(CProfileType& type, const std::string& strName);
