#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "instrument/Instrument.h"
#include "link/SerialConnection.h"
#include "link/TavikSession.h"

// The one concrete instrument; it serves all four families. What differs between them (display
// name, serial baud rates, protocol details, profiles, files) is decided by comparing the family
// codename m_strModel where it matters. It owns its session and is given the window's serial
// connection and one network connection (TCP or TLS), which it does not own. At construction it
// creates the working-folder tree under the current folder W and the maps between the
// instrument's profile-file names and the local ones.
class CTavikInstrument : public CInstrument
{
public:
    // An empty instrument without connections, family, folders or maps.
    CTavikInstrument();
    // An instrument of the family strCodename ("Tavik", "Norrim", "Morlan" or "Quillet").
    CTavikInstrument(CSerialConnection* pSerialConnection, CConnection* pNetConnection,
                     const std::string& strCodename, COwnerWindow* pMainWnd);
    ~CTavikInstrument() override = default;

    // Value types.
    int GetTypeIndex(const std::string& strName) override;
    // Converts strText in place from display text to the raw text of the control's type.
    void DisplayToRaw(const CParamControl* pControl, std::string& strText);
    std::string RawToDisplay(const std::string& strRaw, int nType);
    void FormatValue(std::string& strOut, float fValue, int nType) override;

    // Families and settings.
    bool IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax) override;
    // Profile types in use whose first profile is a regular one (not named "instrument",
    // "vitalsignscheck" or "cchd" in any case).
    int CountRegularProfileTypes() override;
    // A serial baud rate the family does not list becomes the family's last one.
    void ValidateBaudRate() override;
    // "TCP" makes the network connection current, "Serial" the serial one; the session is
    // attached again in every case.
    void SetConnectionType(const std::string& strType) override;
    void SetTimeZone(const std::string& strZone) override;
    void DeleteAllProfiles() override;

    // Instrument operations (worker thread). Each opens the current connection, sends the
    // serial mode commands when they apply, has the session do the protocol work and closes
    // the connection again; a failed connect shows the session's authentication (status 7) or
    // time-out (status 6) box and leaves nothing open.
    int OnRead() override;
    int OnWrite() override;
    int OnRemove(const std::string& strFileName) override;
    // Downloads the instrument's trend archives into strFolder and, when bProcess, processes
    // them; the second form processes one archive from disk without connecting.
    int OnGetTrendData(const std::string& strFolder, bool bProcess) override;
    int OnGetTrendData(const std::string& strArchivePath) override;
    // The configuration senders. Network and VPN: folders sent, 99 no file found, -1 a send
    // failed, 0 no connection. SSL and ZRS: the file balance, 0 no file found, -1 a send
    // failed, 99 no connection. Scoring and policy: non-zero success, 0 failure.
    int PrepareForRadioConfig() override;
    int PrepareForVPNConfig() override;
    int PrepareForSSLConfig(bool bClient) override;
    int PrepareForZRSSSLConfig(bool bClient) override;
    int PrepareForScoring() override;
    int PrepareForPolicyFile() override;
    // "GWVNQ" and "JBQZ", raw and each followed by m_nModeCommandPauseMs, when the open link is
    // the serial one at 57600 baud; nothing otherwise.
    void SendSerialModeCommands();

    // The pause after each serial mode command, and after the profile send of a write. Tests
    // shorten them.
    unsigned m_nModeCommandPauseMs = 250;
    unsigned m_nWriteSettleMs = 100;

    // Enters the twelve pairs of instrument and local profile-file names into both maps.
    void BuildProfileFileMaps();

    // The workspace: the head, format 9 and the profile types in use. A load reads the whole
    // file first; a short or corrupt file, or an older format, changes nothing.
    void Serialize(CArchive& ar) override;

    // Editing rules (window thread); the caller has copied the grid values into the profile.
    // High and low limits do not cross: the partner moves one choice beyond the new value.
    std::string AdjustPairedLimit(CProfileType* pType, CProfile* pProfile, float fValue,
                                  std::uint32_t dwId, std::uint32_t dwKey) override;
    // The caution bands below the high and above the low limit overlap.
    bool CautionRangesOverlap(CProfileType* pType, CProfile* pProfile, float fValue,
                              std::uint32_t dwId, std::uint32_t dwKey) override;
    // The five bins of the edited edge's histogram stay in order and without gaps.
    void AdjustHistogramBins(CProfileType* pType, CProfile* pProfile,
                             CParamControl* pEdited) override;
    // The alarm-control record follows its limits, and the limits follow their record.
    void UpdateAlarmControl(CProfileType* pType, CProfile* pProfile, std::uint32_t dwId,
                            std::uint32_t dwKey, const std::string& strValue) override;
    // One step of a histogram's scale up or down, and a number in the histogram's text form.
    float StepHistogramValueUp(const std::string& strName, float fValue);
    float StepHistogramValueDown(const std::string& strName, float fValue);
    void FormatHistogramValue(const std::string& strName, std::string& strText);

    // --- Profile files (worker thread) ---

    // Loads every received "*.prf" of the input folder into the profile types: the profiles
    // held before are deleted; the files are loaded in name order, the instrument's spot-check
    // copy and "defaultprofile.prf" last. For Norrim three NIBP settings of the adult profile
    // are first copied into the instrument profile's files.
    void LoadInstrumentProfiles();
    // Parses one file of the input folder. False when it cannot be opened, no profile type owns
    // it or its version is not 2 or 3 (and always for "defaultprofile.prf", whose modes it
    // reads); true when it was read or is the instrument's copy of a profile not received.
    bool LoadProfileFile(const std::string& strFileName);
    // Reads the version of the input folder's "defaultprofile.prf" and, for format 3, keeps the
    // parts of its power-on and system-mode lines for the writer. False when it cannot be
    // opened (the kept version and parts then stay as they were).
    bool ReadDefaultProfileModes();
    // The profile type in use that owns the file name (searched from the last type), or null.
    CProfileType* FindProfileTypeForFile(const std::string& strFileName);
    // The power-on slot 1 to 12 of a profile file ("User Defined" read as "Custom"), else 0.
    int GetProfileSlot(const std::string& strTypeName, const std::string& strFileName);
    // The value rounded to a multiple of the step, as an integer text.
    std::string RoundValueToStep(const std::string& strValue, float fStep);
    // Deletes every file of the folder that matches strPattern ("*.prf": every profile file).
    // False when one could not be deleted; the name of the first such file then goes to
    // *pstrKept.
    bool DeleteProfileFiles(const std::string& strFolder, std::string* pstrKept = nullptr,
                            const std::string& strPattern = "*.prf");
    // Writes every profile as files of the instrument's format (m_strProfileVersion) into the
    // output folder, with "defaultprofile.prf" for the power-on profile and the system mode.
    // 1 when written; 0 when the instrument cannot take them (after telling the user), the
    // version is not 2 or 3, or a file cannot be created or written. The capacity is asked of
    // the session, which must be connected.
    int WriteProfileFiles();
    // Whether a control with this key belongs in a format-3 file of this name (Norrim splits
    // its settings between its own files and the "RemoteTavik" ones).
    bool IsKeyAllowed(const std::string& strFileName, const std::string& strKey);
    // Copies the line of the setting dwId from the first file of the source type that holds it
    // into the files of the selected types that lack it (strSelector: type names, "ALL",
    // "REMOTE", "LOCAL" or a pattern text). True when a source line was found.
    bool CopySettingToProfiles(std::uint32_t dwId, const std::string& strSourceType,
                               const std::string& strSelector, const std::string& strFolder);

    std::string m_strProfileVersion; // "2" or "3": version of the last profile file read
    std::string m_strModel;          // the family codename given to the constructor
    CTavikSession m_session;
    CSerialConnection* m_pSerialConnection = nullptr; // the window's; not owned
    std::string m_strInDir;  // W/InDir: profile files received from the instrument
    std::string m_strOutDir; // W/OutDir: profile files written for the instrument
    // The kept parts of the power-on and system-mode lines of "defaultprofile.prf".
    std::string m_strPowerOnKey;
    std::string m_strPowerOnId;
    std::string m_strPowerOnName;
    std::string m_strPowerOnTail;
    std::string m_strSystemModeKey;
    std::string m_strSystemModeId;
    std::string m_strSystemModeName;
    std::string m_strSystemModeTail;
    std::string m_strSystemModeValue;
    bool m_bSystemModeFound = false; // "defaultprofile.prf" held a system-mode line
    std::map<std::string, std::string> m_mapRemoteToLocal; // instrument's name -> local name

private:
    void CreateWorkingFolders();
    // Connects the current connection for an operation; on failure shows the box the status
    // asks for, closes whatever the attempt left and returns false.
    bool ConnectForOperation();
    void DisconnectAfterOperation();
    // The SSL and ZRS senders: configuration type nType, folders below strBase (and below
    // strSecondBoard for the Norrim radio board, when not empty).
    int SendCertificateSet(int nType, const std::string& strBase, const std::string& strCertName,
                           const std::string& strKeyName, const std::string& strSecondBoard);
    // The number of entries in the working folder's subfolder strRelative.
    int CountConfigFiles(const std::string& strRelative);
    // Sends file kind nKind and adds the session's counter to *pnBalance; the send's result.
    bool SendKind(int nKind, int* pnBalance);
    // Sets the configuration type, clears the accepted flag, connects, sends the mode commands
    // and clears the session's counter; false when the connect failed.
    bool BeginConfigSend(int nType);
    // Sends each (folder below W, kind) whose folder has entries, counting the sends in
    // *pnSent; stops at the first failed send and returns false then.
    bool SendFolders(const std::vector<std::pair<std::string, int>>& vecSteps, int* pnSent,
                     int* pnBalance);
    void SendStatusLine(const std::string& strLine);
    void ResetProgress();
};
