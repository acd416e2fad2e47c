#include "instrument/TavikInstrument.h"

#include "instrument/InstrumentFamily.h"
#include "instrument/ValueTypes.h"
#include "platform/Files.h"
#include "platform/Numbers.h"

namespace {

// The working-folder tree below W, each folder after its parent. The key folders below ZRS are
// spelled "key"; names match without regard to case wherever they are looked up.
const char* const kWorkingFolders[] = {
    "InDir",
    "OutDir",
    "Configs",
    "Scoring",
    "Trend",
    "Policy",
    "VPN",
    "ZRS",
    "WPA",
    "WPA/CACert",
    "WPA/ClientCert",
    "WPA/Key",
    "ZOKT_Auth",
    "VPN/Config",
    "VPN/ClientCert",
    "VPN/ClientKey",
    "Dravon",
    "Dravon/Configs",
    "Dravon/WPA",
    "Dravon/WPA/CACert",
    "Dravon/WPA/ClientCert",
    "Dravon/WPA/Key",
    "SSL",
    "SSL/Client",
    "SSL/Client/CACert",
    "SSL/Client/ClientCert",
    "SSL/Client/Key",
    "SSL/Server",
    "SSL/Server/CACert",
    "SSL/Server/ServerCert",
    "SSL/Server/Key",
    "ZRS/Client",
    "ZRS/Client/CACert",
    "ZRS/Client/ClientCert",
    "ZRS/Client/key",
    "ZRS/Server",
    "ZRS/Server/CACert",
    "ZRS/Server/ServerCert",
    "ZRS/Server/key",
    "Dravon/SSL",
    "Dravon/SSL/Client",
    "Dravon/SSL/Client/CACert",
    "Dravon/SSL/Client/ClientCert",
    "Dravon/SSL/Client/Key",
    "Dravon/SSL/Server",
    "Dravon/SSL/Server/CACert",
    "Dravon/SSL/Server/ServerCert",
    "Dravon/SSL/Server/Key",
};

} // namespace

CTavikInstrument::CTavikInstrument() = default;

CTavikInstrument::CTavikInstrument(CSerialConnection* pSerialConnection,
                                   CConnection* pNetConnection, const std::string& strCodename,
                                   COwnerWindow* pMainWnd)
    : m_pSerialConnection(pSerialConnection)
{
    // Members inherited from CInstrument cannot stand in the initializer list, so they are
    // assigned here.
    m_pNetConnection = pNetConnection;
    m_strConnectionType = "Serial";
    m_strTimeZone = "GMT";
    // The serial link is current at first, matching the type "Serial" above, even when a network
    // connection was given.
    m_pConnection = pSerialConnection;
    m_strModel = strCodename;
    m_session.m_strModel = strCodename;
    m_nProtocolVersion = 0;
    m_strDisplayName = FamilyDisplayName(strCodename);
    m_pMainWnd = pMainWnd;
    // Attach takes the connection and the window as arguments, so both must be set before this
    // call.
    m_session.Attach(m_pConnection, m_pMainWnd);
    CreateWorkingFolders();
    m_astrConnectionTypes = {"Serial", "TCP"};
    m_astrBaudRates = FamilyBaudRates(strCodename);
    BuildProfileFileMaps();
}

void CTavikInstrument::CreateWorkingFolders()
{
    // Creation failures are not reported: an operation that needs a missing folder fails there.
    m_strWorkFolder = GetCurrentFolder();
    for (const char* pszFolder : kWorkingFolders) {
        // The path is resolved just before its folder is created, when the parent from an earlier
        // entry has already been handled.
        CreateFolder(ResolvePathNoCase(JoinPath(m_strWorkFolder, pszFolder)));
    }
    m_strInDir = ResolvePathNoCase(JoinPath(m_strWorkFolder, "InDir"));
    m_strOutDir = ResolvePathNoCase(JoinPath(m_strWorkFolder, "OutDir"));
    m_strTrendFolder = ResolvePathNoCase(JoinPath(m_strWorkFolder, "Trend"));
    m_strAuthFolder = ResolvePathNoCase(JoinPath(m_strWorkFolder, "ZOKT_Auth"));
}

void CTavikInstrument::BuildProfileFileMaps()
{
    // Enters one pair in both directions. Each name may occur in one pair only: a repeated local
    // name would replace its entry in one map and leave the older remote name pointing at it in
    // the other.
    auto add = [this](const std::string& strRemote, const std::string& strLocal) {
        m_mapRemoteToLocal[strRemote] = strLocal;
        m_mapLocalToRemote[strLocal] = strRemote;
    };
    for (int i = 1; i <= 8; ++i) {
        add(Format("RemoteTavikCustom%d.prf", i), Format("Custom%d.prf", i));
    }
    add("RemoteTavikSpotcheck1.prf", "SpotCheck1.prf");
    add("RemoteTavikAdult1.prf", "Adult1.prf");
    add("RemoteTavikNeonatal1.prf", "Neonatal1.prf");
    add("RemoteTavikPediatric1.prf", "Pediatric1.prf");
}

int CTavikInstrument::GetTypeIndex(const std::string& strName)
{
    return ValueTypeIndex(strName);
}

void CTavikInstrument::DisplayToRaw(const CParamControl* pControl, std::string& strText)
{
    // Without a control the text is converted as type 0.
    strText = DisplayToRawText(strText, pControl != nullptr ? pControl->m_nType : 0);
}

std::string CTavikInstrument::RawToDisplay(const std::string& strRaw, int nType)
{
    return RawToDisplayText(strRaw, nType);
}

void CTavikInstrument::FormatValue(std::string& strOut, float fValue, int nType)
{
    strOut = FormatValueText(fValue, nType);
}

bool CTavikInstrument::IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax)
{
    return FamilyProfileAllowed(strTypeName, nCount, pnMax);
}

int CTavikInstrument::CountRegularProfileTypes()
{
    int nCount = 0;
    for (int i = 0; i < m_nProfileTypes && i < kMaxProfileTypes; ++i) {
        const CProfileType& type = m_aProfileTypes[static_cast<std::size_t>(i)];
        if (type.m_listProfiles.empty()) {
            continue;
        }
        if (!IsSpecialProfileName(type.m_listProfiles.front()->m_strName)) {
            ++nCount;
        }
    }
    return nCount;
}

void CTavikInstrument::ValidateBaudRate()
{
    // Without a serial connection there is no rate to check, and back() below needs a list that is
    // not empty.
    if (m_pSerialConnection == nullptr || m_astrBaudRates.empty()) {
        return;
    }
    for (const std::string& strRate : m_astrBaudRates) {
        if (AtoI(strRate) == m_pSerialConnection->m_nBaudRate) {
            return;
        }
    }
    // No listed rate matched. With the rates "9600" and "57600", for example, a connection set to
    // 19200 goes to 57600.
    m_pSerialConnection->m_nBaudRate = AtoI(m_astrBaudRates.back());
}

void CTavikInstrument::SetConnectionType(const std::string& strType)
{
    CInstrument::SetConnectionType(strType);
    if (strType == "TCP") {
        m_pConnection = m_pNetConnection;
    } else if (strType == "Serial") {
        // Another type name leaves m_pConnection on the link it had.
        m_pConnection = m_pSerialConnection;
    }
    m_session.Attach(m_pConnection, m_pMainWnd);
}

void CTavikInstrument::SetTimeZone(const std::string& strZone)
{
    CInstrument::SetTimeZone(strZone);
    // The session is told separately, so the zone must be changed through this method to reach
    // both.
    m_session.SetTimeZone(strZone);
}

void CTavikInstrument::DeleteAllProfiles()
{
    // Only the profiles go; the types and their number stay, ready to be filled again.
    for (int i = 0; i < m_nProfileTypes && i < kMaxProfileTypes; ++i) {
        m_aProfileTypes[static_cast<std::size_t>(i)].RemoveAllProfiles();
    }
}
