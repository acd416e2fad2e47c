#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "instrument/ProfileType.h"
#include "link/Connection.h"
#include "platform/OwnerWindow.h"

class CArchive;

// The abstract instrument: the state every instrument family shares (family names, connection
// choice, working folders, time zone, the ten profile types with their profiles) and the
// operations through which the main window drives an instrument. The base operations that a
// family does not provide show "<Name>() needs implementation." in a plain box and return
// their listed result. Instrument operations run on the worker thread, one at a time; every
// other call comes from the window's thread while no operation runs.
class CInstrument
{
public:
    static constexpr int kMaxProfileTypes = 10;

    CInstrument() = default;
    virtual ~CInstrument() = default;
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    // The workspace head: stores the record version 2, the family and the number of profile
    // types in use; loading skips the version and reads the family. A family adds the rest.
    virtual void Serialize(CArchive& ar);

    // Instrument operations (worker thread). 0 is failure unless an operation says otherwise.
    virtual int OnWrite();
    virtual int OnRead();
    virtual int OnGetTrendData(const std::string& strFolder, bool bProcess);
    virtual int OnGetTrendData(const std::string& strArchivePath);
    virtual int PrepareForRadioConfig();
    virtual int PrepareForVPNConfig();
    virtual int PrepareForScoring();
    virtual int PrepareForSSLConfig(bool bClient);
    virtual int PrepareForZRSSSLConfig(bool bClient);
    virtual int PrepareForPolicyFile();
    // Whether one more profile of the type may be added to nCount; *pnMax receives the most
    // profiles the type may hold.
    virtual bool IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax);
    virtual int OnRemove(const std::string& strFileName);

    // Value types and editing rules (window thread).
    virtual int GetTypeIndex(const std::string& strName);
    virtual void FormatValue(std::string& strOut, float fValue, int nType);
    virtual void SetConnectionType(const std::string& strType);
    virtual void SetTimeZone(const std::string& strZone);
    virtual void UpdateAlarmControl(CProfileType* pType, CProfile* pProfile, std::uint32_t dwId,
                                    std::uint32_t dwKey, const std::string& strValue);
    // The InfoType name of the partner limit when it was moved, else "".
    virtual std::string AdjustPairedLimit(CProfileType* pType, CProfile* pProfile, float fValue,
                                          std::uint32_t dwId, std::uint32_t dwKey);
    virtual bool CautionRangesOverlap(CProfileType* pType, CProfile* pProfile, float fValue,
                                      std::uint32_t dwId, std::uint32_t dwKey);
    virtual void AdjustHistogramBins(CProfileType* pType, CProfile* pProfile,
                                     CParamControl* pEdited);
    virtual void DeleteAllProfiles();
    virtual void ValidateBaudRate();
    virtual void SetNetworkConnection(CConnection* pConnection);
    virtual int CountRegularProfileTypes();

    // Position of the first profile-type name equal to strName (exact), or -1.
    int FindProfileTypeIndex(const std::string& strName) const;

    std::string m_strFamily;         // "Tavik", "Norrim", "Morlan" or "Quillet"
    std::string m_strDisplayName;    // "Talvex 7", "Norrim", "Kiv 97", "Kiv 67"
    std::string m_strConnectionType; // "Serial" or "TCP"
    std::string m_strTrendFolder;    // W/Trend, first folder offered for a trend download
    std::string m_strAuthFolder;     // W/ZOKT_Auth, the TLS client credentials
    std::string m_strWorkFolder;     // W: the current folder when the instrument was created
    std::string m_strTimeZone;       // Olson name of the instrument's time zone
    std::vector<std::string> m_listProfileTypeNames;            // in configuration order
    std::array<CProfileType, kMaxProfileTypes> m_aProfileTypes; // type i has the i-th name
    std::vector<std::string> m_astrConnectionTypes;             // {"Serial", "TCP"}
    std::vector<std::string> m_astrBaudRates;                   // the family's serial baud rates
    int m_nProfileTypes = 0;                                    // types in use, 0 to 10
    int m_nCurProfileType = 0;                                  // type selected in the main window
    int m_nProtocolVersion = 0;           // IAP revision of the connected instrument
    CConnection* m_pConnection = nullptr; // the connection in use; not owned
    std::map<std::string, std::string> m_mapLocalToRemote; // local file name -> instrument's
    bool m_bWorkspaceLoaded = false;         // the last workspace load was of a compatible format
    int m_nWorkspaceFormat = 0;              // format number of the last workspace loaded
    COwnerWindow* m_pMainWnd = nullptr;      // status lines, progress and boxes; not owned
    CConnection* m_pNetConnection = nullptr; // TCP or TLS connection for "TCP"; not owned

protected:
    // The plain box of a base operation the family does not provide.
    void NeedsImplementation(const char* pszOperation);
};
