// Sending profile and configuration files from the working-folder tree to the instrument, in
// 128-byte chunks, with either command generation.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "link/IapFrame.h"
#include "link/TavikSession.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/SystemMessage.h"
#include "platform/Text1252.h"

namespace {

constexpr unsigned kChunkBytes = 128;
// The old header's byte between the name's terminating zero and the size.
constexpr unsigned char kOldHeaderPad = 0x00;
// The longest name a file header can carry in one short request.
constexpr std::size_t kMaxSentName = 240;
// New-generation chunks that may fail before an upload is given up.
constexpr int kMaxFailedChunks = 3;
// File kinds are 0 (profiles) to 16 (VPN client key).
constexpr int kLastKind = 16;

const char* const kszPolicyRefused =
    "Please check the device compatibility, Cannot write policy file to this device.";
const char* const kszScoringRefused =
    "Please check the device compatibility, Cannot write Scoring Template to this device.";

// The folder of a kind and configuration type (below the working folder) and the line that
// announces it; no folder when the combination has none.
struct SFolderChoice
{
    const char* pszFolder = nullptr;
    const char* pszLine = nullptr;
};

// Kinds 2, 3 and 4 (CA certificate, certificate, key), by index 0 to 2.
const char* const kWpaFolders[3] = {"WPA/CACert", "WPA/ClientCert", "WPA/Key"};
const char* const kWpaLines[3] = {"Attempting to send CA Certificate from %s.",
                                  "Attempting to send Client Certificate from %s.",
                                  "Attempting to send Client key from %s."};
const char* const kDravonWpaFolders[3] = {"Dravon/WPA/CACert", "Dravon/WPA/ClientCert",
                                          "Dravon/WPA/Key"};
const char* const kDravonWpaLines[3] = {"Attempting to send CA Certificate from %s.",
                                        "Attempting to send Client Certificate from %s.",
                                        "Attempting to send Client Key from %s."};
const char* const kSslLines[3] = {"Attempting to send CA Certificate from %s.",
                                  "Attempting to send Certificate from %s.",
                                  "Attempting to send public key from %s."};
// By configuration type 1 to 4, then kind index.
const char* const kSslFolders[4][3] = {
    {"SSL/Client/CACert", "SSL/Client/ClientCert", "SSL/Client/Key"},
    {"SSL/Server/CACert", "SSL/Server/ServerCert", "SSL/Server/Key"},
    {"ZRS/Client/CACert", "ZRS/Client/ClientCert", "ZRS/Client/Key"},
    {"ZRS/Server/CACert", "ZRS/Server/ServerCert", "ZRS/Server/Key"},
};
const char* const kDravonSslFolders[2][3] = {
    {"Dravon/SSL/Client/CACert", "Dravon/SSL/Client/ClientCert", "Dravon/SSL/Client/Key"},
    {"Dravon/SSL/Server/CACert", "Dravon/SSL/Server/ServerCert", "Dravon/SSL/Server/Key"},
};
const char* const kVpnFolders[3] = {"VPN/Config", "VPN/ClientCert", "VPN/ClientKey"};
const char* const kVpnLines[3] = {"Attempting to send VPN config file from %s.",
                                  "Attempting to send VPN Client Certificate from %s.",
                                  "Attempting to send VPN Client Key from %s."};
const char* const kCorbridgeLines[3] = {"Attempting to send .bin  config files from %s.",
                                        "Attempting to send .txt  config files from %s.",
                                        "Attempting to send .cfg  config files from %s."};

// Kinds 2 to 4 by configuration type 0 to 4: what a file must end in and what it is sent as.
const char* const kCertEndings[3][5] = {
    {".crt", ".pem", ".pem", ".pem", ".pem"},
    {".crt", ".pem", ".pem", ".pem", ".pem"},
    {".key", ".pem", ".pem", ".pem", ".pem"},
};
const char* const kCertNames[3][5] = {
    {"ca.crt", "trusted_certs.pem", "server_trusted_certs.pem", "zrsclient_trusted_certs.pem",
     "zrsserver_trusted_certs.pem"},
    {"client.crt", "client_cert.pem", "server_cert.pem", "zrsclient_cert.pem",
     "zrsserver_cert.pem"},
    {"client.key", "client_key.pem", "server_key.pem", "zrsclient_key.pem", "zrsserver_key.pem"},
};
const char* const kCertSentLines[3] = {"CA Certificate File successfully sent",
                                       "Certificate File successfully sent",
                                       "Key File successfully sent"};
const char* const kCertMissingWpa[3] = {"CA Certificate File not found in WPA folder.",
                                        "Client Certificate File not found in WPA folder.",
                                        "Client Key not found in WPA folder."};
const char* const kCertMissingSsl[3] = {"CA Certificate File not found in SSL folder.",
                                        "Certificate File not found in SSL folder.",
                                        "Key not found in SSL folder."};
const char* const kCertMissingDravonWpa[3] = {
    "CA Certificate file not found in network dravon folder.",
    "Client Certificate file not found in network dravon folder.",
    "Client Key not found in network dravon folder."};
const char* const kCertMissingDravonSsl[3] = {"CA Certificate File not found in Dravon SSL folder.",
                                              "Certificate File not found in Dravon SSL folder.",
                                              "Key not found in Dravon SSL folder."};
const char* const kCorbridgeEndings[3] = {".bin", ".txt", ".cfg"};
const char* const kCorbridgeNames[3] = {"CorbridgeBin.bin", "CorbridgeTxt.txt", "CorbridgeCfg.cfg"};

SFolderChoice ChooseFolder(int nKind, int nType, bool bNorrimNew, bool bModel1)
{
    SFolderChoice choice;
    const bool bCert = nKind >= 2 && nKind <= 4;
    const bool bDravonCert = nKind >= 6 && nKind <= 8;
    const int nCert = bCert ? nKind - 2 : nKind - 6;
    switch (nType) {
    case kConfigScoring:
        choice = {"Scoring", "Attempting to send Scoring files from %s."};
        break;
    case kConfigPolicy:
        choice = {"Policy", "Attempting to send policy files from %s."};
        break;
    case kConfigVpn:
        if (nKind >= 14 && nKind <= 16) {
            choice = {kVpnFolders[nKind - 14], kVpnLines[nKind - 14]};
        }
        break;
    case kConfigNetwork:
        if (nKind == 1) {
            choice = {"Configs", "Attempting to send config files from %s."};
        } else if (bCert) {
            choice = {kWpaFolders[nCert], kWpaLines[nCert]};
        } else if (nKind == 5 && bNorrimNew) {
            choice = {"Dravon/Configs", "Attempting to send dravon config files from %s."};
        } else if (bDravonCert && bNorrimNew) {
            choice = {kDravonWpaFolders[nCert], kDravonWpaLines[nCert]};
        }
        break;
    case kConfigSslClient:
    case kConfigSslServer:
    case kConfigZrsClient:
    case kConfigZrsServer:
        if (bCert) {
            choice = {kSslFolders[nType - 1][nCert], kSslLines[nCert]};
        } else if (bDravonCert && bNorrimNew && nType <= kConfigSslServer) {
            choice = {kDravonSslFolders[nType - 1][nCert], kSslLines[nCert]};
        }
        break;
    case kConfigCorbridge:
        if (nKind >= 9 && nKind <= 11 && bModel1) {
            choice = {"Corbridge", kCorbridgeLines[nKind - 9]};
        }
        break;
    default:
        break;
    }
    return choice;
}

// Kinds 2 to 4 (nCert 0 to 2) for configuration types 0 to 4.
bool AcceptCert(int nCert, int nType, const std::string& strLower, std::string& strSent)
{
    if (nType < kConfigNetwork || nType > kConfigZrsServer ||
        !EndsWith(strLower, kCertEndings[nCert][nType])) {
        return false;
    }
    strSent = kCertNames[nCert][nType];
    return true;
}

// Whether a file of the folder is of the kind, and the name the instrument receives it as.
bool AcceptFile(int nKind, int nType, bool bNew, const std::string& strModel,
                const std::string& strName, std::string& strSent)
{
    const std::string strLower = nKind == 0 || nKind == 16 ? strName : ToLower1252(strName);
    switch (nKind) {
    case 0:
        strSent = strName;
        return EndsWith(strLower, ".prf");
    case 1:
        strSent = strLower;
        return strLower == "wifi.cfg" ||
               (strLower == "ethernet.cfg" && (strModel == "Norrim" || strModel == "Morlan"));
    case 2:
    case 3:
    case 4:
        return AcceptCert(nKind - 2, nType, strLower, strSent);
    case 5:
        strSent = "wifi.cfg";
        return bNew && strLower == "wifi.cfg";
    case 6:
    case 7:
    case 8:
        return bNew && nType <= kConfigSslServer && AcceptCert(nKind - 6, nType, strLower, strSent);
    case 9:
    case 10:
    case 11:
        strSent = kCorbridgeNames[nKind - 9];
        return bNew && nType == kConfigCorbridge &&
               EndsWith(strLower, kCorbridgeEndings[nKind - 9]);
    case 12:
        strSent = strLower;
        return strLower == "patientscoretemplate.xml";
    case 13:
        strSent = "ADTPolicy.json";
        return bNew && nType == kConfigPolicy && EndsWith(strLower, ".json");
    case 14:
        strSent = strLower;
        return strLower == "vpntap.cfg";
    case 15:
        strSent = strLower;
        return strLower.size() == 24 && StartsWith(strLower, "vpnclient.") &&
               (EndsWith(strLower, ".cer") || EndsWith(strLower, ".crt") ||
                EndsWith(strLower, ".pem"));
    case 16:
        strSent = strName;
        return strName.size() == 24 && StartsWith(strName, "vpnclient.") &&
               EndsWith(strName, ".key");
    default:
        return false;
    }
}

// The line that reports a sent file, or null.
const char* SentLine(int nKind, const std::string& strSent, const std::string& strModel, bool bNew)
{
    switch (nKind) {
    case 1:
    case 5:
        if (strSent == "wifi.cfg") {
            return "WiFi Config File successfully sent";
        }
        if (nKind == 1 && strSent == "ethernet.cfg") {
            return "Ethernet Config File successfully sent";
        }
        return nullptr;
    case 2:
    case 3:
    case 4:
        return kCertSentLines[nKind - 2];
    case 6:
    case 7:
    case 8:
        return strModel == "Norrim" && bNew ? kCertSentLines[nKind - 6] : nullptr;
    case 12:
        return "Patient Scoring Config File successfully sent";
    case 13:
        return strModel == "Norrim" && bNew ? "Policy File successfully sent" : nullptr;
    case 14:
        return strSent == "vpntap.cfg" ? "VPN Config File successfully sent" : nullptr;
    case 15:
        return "VPN Client Certificate successfully sent";
    case 16:
        return "VPN Client Key successfully sent";
    default:
        return nullptr;
    }
}

// Class and subclass of the new-generation upload session of a kind.
void UploadClass(int nKind, int nType, unsigned char& nClass, unsigned char& nSubclass)
{
    if (nKind == 0) {
        nClass = 2;
        nSubclass = 5;
    } else if (nKind >= 5 && nKind <= 8) {
        nClass = 4;
        nSubclass = 3;
    } else if (nKind >= 9 && nKind <= 11) {
        nClass = 0x0F;
        nSubclass = 0;
    } else if (nKind == 12) {
        nClass = 0x13;
        nSubclass = 1;
    } else if (nKind == 13) {
        nClass = 0x0A;
        nSubclass = 1;
    } else if (nKind >= 2 && nKind <= 4 && nType == kConfigZrsClient) {
        nClass = 4;
        nSubclass = 7;
    } else if (nKind >= 2 && nKind <= 4 && nType == kConfigZrsServer) {
        nClass = 4;
        nSubclass = 6;
    } else {
        nClass = 4;
        nSubclass = 2;
    }
}

// Reads exactly nCount bytes of the file into pBuffer.
bool ReadExactly(std::ifstream& file, unsigned char* pBuffer, unsigned nCount)
{
    file.read(reinterpret_cast<char*>(pBuffer), static_cast<std::streamsize>(nCount));
    if (static_cast<unsigned>(file.gcount()) != nCount) {
        DiagWrite("Could not read the file being sent\n");
        return false;
    }
    return true;
}

} // namespace

namespace {

// What one call of SendFilesFromFolder has done so far.
struct SSendTally
{
    int nLastResult = 0;        // of the last open, header or upload; 0 before any request
    int nSent = 0;              // files sent, for the progress bar
    bool bFound = false;        // a file of the kind was accepted
    bool bSent = false;         // a file of the kind went out
    bool bWifiSent = false;     // kinds 1 and 5
    bool bEthernetSent = false; // kind 1
};

// Whether the instrument is a Norrim that takes the new-generation commands.
bool IsModel1New(const CTavikSession& session)
{
    return session.m_nInstrumentType == kModelNorrim && session.m_wProtocolRev >= kRevNewCommands;
}

// The folder of a kind with the configuration type in force, or none; false (nothing to send
// at all) when the instrument cannot take the type.
bool ChooseSendFolder(CTavikSession& session, int nKind, SFolderChoice& choice)
{
    if (nKind == 0) {
        choice.pszFolder = "OutDir";
        return true;
    }
    const int nType = session.m_nConfigType;
    if (nType == kConfigPolicy && !session.m_bPolicySupported) {
        if (session.m_pWnd != nullptr) {
            session.m_pWnd->MessageBox(kszPolicyRefused, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
        }
        return false;
    }
    if ((nType == kConfigZrsClient || nType == kConfigZrsServer) &&
        session.m_wProtocolRev < kRevZrsPolicy) {
        if (session.m_pWnd != nullptr) {
            session.m_pWnd->MessageBox(kszZrsRefused, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
        }
        return false;
    }
    choice =
        ChooseFolder(nKind, nType, IsModel1New(session), session.m_nInstrumentType == kModelNorrim);
    return true;
}

// Whether a send of the configuration type counts itself when it starts (each expected file
// that is missing then takes the count back).
bool IsCountedType(int nType)
{
    switch (nType) {
    case kConfigNetwork:
    case kConfigSslClient:
    case kConfigSslServer:
    case kConfigZrsClient:
    case kConfigZrsServer:
    case kConfigVpn:
        return true;
    default:
        return false;
    }
}

// Opens the new-generation upload session of a kind; the wait result.
int OpenUploadSession(CTavikSession& session, int nKind)
{
    if (nKind == 12) {
        DiagWrite("SCORING\n");
    }
    unsigned char nClass = 0;
    unsigned char nSubclass = 0;
    UploadClass(nKind, session.m_nConfigType, nClass, nSubclass);
    session.m_nCmdIndex = kRowFileWrite;
    session.m_nReqIndex = kRowSub3;
    session.m_abFrame[4] = nClass;
    session.m_abFrame[5] = nSubclass;
    // The size of the search's first entry, the folder's own ".", which is 0.
    session.m_abFrame[6] = 0;
    session.m_abFrame[7] = 0;
    session.m_nDataLen = 4;
    session.BuildRequest();
    return session.SendRequest();
}

// Sends one accepted file: its header, then its content. False when the send is to stop
// (result 0); tally.nLastResult has the last result.
bool SendAcceptedFile(CTavikSession& session, const std::string& strPath,
                      const std::string& strSentAs, unsigned nSize, bool bNewCommands,
                      SSendTally& tally)
{
    const std::size_t nName = strSentAs.size();
    unsigned char* pFrame = session.m_abFrame;
    session.m_nReadTimeout = static_cast<int>(session.m_nAnswerLimitMs);
    if (bNewCommands) {
        session.m_nCmdIndex = kRowFileWrite;
        session.m_nReqIndex = kRowSub1;
        std::memcpy(pFrame + 5, strSentAs.data(), nName);
        PutIapNumber32(pFrame + 5 + nName, nSize);
        session.m_nDataLen = static_cast<unsigned char>(nName + 4);
        session.BuildRequest();
        session.SendRequest();
        if (g_nCommStatus == COMM_TIMEOUT) {
            session.ShowTimeoutError();
            return false;
        }
        // A refused header does not stop the upload.
        tally.nLastResult = session.UploadFile(strPath, nSize);
        return tally.nLastResult != 0;
    }
    session.m_nReqIndex = kOldFileWrite;
    pFrame[3] = 0x00;
    pFrame[4] = session.m_nSlot;
    std::memcpy(pFrame + 5, strSentAs.data(), nName);
    pFrame[5 + nName] = 0x00;
    pFrame[6 + nName] = kOldHeaderPad;
    PutIapNumber32(pFrame + 7 + nName, nSize);
    session.m_nDataLen = static_cast<unsigned char>(nName + 8);
    session.BuildRequestOld();
    tally.nLastResult = session.SendRequest();
    if (tally.nLastResult == 0) {
        session.ShowTimeoutError();
        return false;
    }
    // A failed chunk fails the send, as in the new generation.
    return session.UploadFileOld(strPath, nSize) != 0;
}

// Notes a file that went out: the tally, its success line and the progress bar.
void NoteSentFile(CTavikSession& session, int nKind, const std::string& strSentAs,
                  SSendTally& tally)
{
    tally.bSent = true;
    tally.bWifiSent = tally.bWifiSent || strSentAs == "wifi.cfg";
    tally.bEthernetSent = tally.bEthernetSent || (nKind == 1 && strSentAs == "ethernet.cfg");
    const bool bNew = session.m_wProtocolRev >= kRevNewCommands;
    if (const char* pszLine = SentLine(nKind, strSentAs, session.m_strModel, bNew)) {
        if (session.m_pWnd != nullptr) {
            session.m_pWnd->SendStatus(pszLine);
        }
    }
    ++tally.nSent;
    if (session.m_pWnd != nullptr) {
        session.m_pWnd->SetProgressPos(tally.nSent);
    }
}

// The lines of what was expected and did not go out; the counter loses one where the kind
// counts its missing files.
void ReportMissingFiles(CTavikSession& session, int nKind, const SSendTally& tally)
{
    const auto missing = [&session](const char* pszLine, bool bCounts) {
        if (session.m_pWnd != nullptr) {
            session.m_pWnd->SendStatus(pszLine);
        }
        if (bCounts) {
            --session.m_nFilesSent;
        }
    };
    const int nType = session.m_nConfigType;
    const bool bNetwork = nType == kConfigNetwork;
    const bool bModel1New = IsModel1New(session);
    const std::string& strModel = session.m_strModel;
    switch (nKind) {
    case 1:
        if (!tally.bWifiSent) {
            missing("Wifi.cfg not found in Configs folder.", !tally.bEthernetSent);
        }
        if (!tally.bEthernetSent && (strModel == "Norrim" || strModel == "Morlan")) {
            missing("Ethernet.cfg not found in Configs folder.", false);
        }
        break;
    case 2:
    case 3:
    case 4:
        if (!tally.bFound) {
            missing(bNetwork ? kCertMissingWpa[nKind - 2] : kCertMissingSsl[nKind - 2], true);
        }
        break;
    case 5:
        if (bModel1New && !tally.bWifiSent) {
            missing("Wifi.cfg not found in Dravon Configs folder.", true);
        }
        break;
    case 6:
    case 7:
    case 8:
        if (bModel1New && !tally.bFound) {
            missing(bNetwork ? kCertMissingDravonWpa[nKind - 6] : kCertMissingDravonSsl[nKind - 6],
                    true);
        }
        break;
    case 9:
    case 10:
    case 11:
        if (!tally.bSent) {
            missing(bNetwork ? "Corbridge config files not found in Corbridge Folder."
                             : "Corbridge config files not found.",
                    true);
        }
        break;
    case 12:
        if (!tally.bSent) {
            missing("Scoring file not found in Scoring folder.", false);
        }
        break;
    case 13:
        if (bModel1New && !tally.bFound) {
            missing("Policy File not found in Policy folder.", false);
        }
        break;
    case 14:
        if (!tally.bSent) {
            missing("vpntap.cfg not found in Configs folder.", true);
        }
        break;
    case 15:
        if (!tally.bSent) {
            missing("VPN Client Certificate not in VPN folder.", true);
        }
        break;
    case 16:
        if (!tally.bSent) {
            missing("VPN Client Key not in VPN folder.", true);
        }
        break;
    default:
        break;
    }
}

// The result of a send that took none of the early returns.
int SendResult(const CTavikSession& session, int nKind, const SSendTally& tally)
{
    const bool bModel1New = IsModel1New(session);
    switch (nKind) {
    case 0:
        return tally.nLastResult;
    case 5:
    case 6:
    case 7:
    case 8:
        return bModel1New ? 1 : tally.nLastResult;
    case 13:
        return bModel1New ? (tally.bFound ? tally.nLastResult : 0) : tally.nLastResult;
    case 14:
    case 15:
    case 16:
        return tally.bSent ? tally.nLastResult : 1;
    default:
        return 1;
    }
}

} // namespace

int CTavikSession::SendConfigFiles(int nKind)
{
    m_bFileAccepted = false;
    if (nKind < 0 || nKind > kLastKind) {
        DiagPrintf("No file kind %d\n", nKind);
        return 0;
    }
    if (!VerifyConnection()) {
        return 0;
    }
    SFolderChoice choice;
    if (!ChooseSendFolder(*this, nKind, choice)) {
        return 0;
    }
    if (choice.pszFolder == nullptr) {
        // No folder applies: nothing is sent and nothing counted, whatever the kind's
        // missing-file line says, so that the balance never shows a file that was not sent.
        const int nCounter = m_nFilesSent;
        const int nResult = SendFilesFromFolder(std::string(), nKind);
        m_nFilesSent = nCounter;
        return nResult;
    }
    if (nKind != 0 && IsCountedType(m_nConfigType)) {
        ++m_nFilesSent;
    }
    const std::string strFolder = JoinPath(m_szWorkDir, choice.pszFolder);
    if (choice.pszLine != nullptr && m_pWnd != nullptr) {
        m_pWnd->PostStatus(Format(choice.pszLine, PathText(strFolder).c_str()));
    }
    return SendFilesFromFolder(strFolder, nKind);
}

int CTavikSession::SendFilesFromFolder(const std::string& strFolder, int nKind)
{
    m_bFileAccepted = false;
    if (nKind < 0 || nKind > kLastKind) {
        DiagPrintf("No file kind %d\n", nKind);
        return 0;
    }
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    if (nKind == 12 && m_wProtocolRev < kRevScoringTemplate) {
        ShowSystemMessage(m_pWnd, kszScoringRefused);
        return 0;
    }
    const bool bNew = m_wProtocolRev >= kRevNewCommands;
    const bool bNewCommands = bNew || nKind == 12;
    if (m_pWnd != nullptr) {
        m_pWnd->SetProgressRange(std::max(1, CountFiles(strFolder, ".prf")));
    }

    SSendTally tally;
    // An empty folder name is no folder; a missing folder cannot be searched.
    const std::string strResolved =
        strFolder.empty() ? std::string() : ResolvePathNoCase(strFolder);
    if (!strResolved.empty() && FolderExists(strResolved)) {
        if (bNewCommands) {
            tally.nLastResult = OpenUploadSession(*this, nKind);
        }
        for (const SFileEntry& entry : ListFolder(strResolved)) {
            // Only regular files are sent; a link is never followed.
            std::string strSentAs;
            if (!entry.bRegular ||
                !AcceptFile(nKind, m_nConfigType, bNew, m_strModel, entry.strName, strSentAs)) {
                continue;
            }
            m_bFileAccepted = true;
            tally.bFound = true;
            if (strSentAs.size() > kMaxSentName || entry.nSize > 0xFFFFFFFFu) {
                DiagWrite("File cannot be described in a file header\n");
                return 0;
            }
            if (!SendAcceptedFile(*this, JoinPath(strResolved, entry.strName), strSentAs,
                                  static_cast<unsigned>(entry.nSize), bNewCommands, tally)) {
                return 0;
            }
            NoteSentFile(*this, nKind, strSentAs, tally);
        }
        if (bNewCommands) {
            CloseTransferAndWait();
        }
    }
    ReportMissingFiles(*this, nKind, tally);
    return SendResult(*this, nKind, tally);
}

int CTavikSession::UploadFileOld(const std::string& strPath, unsigned nSize)
{
    std::ifstream file(strPath, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        DiagWrite("Could not open the file being sent\n");
        return 0;
    }
    const auto failChunk = [this]() {
        ShowTimeoutError();
        if (m_pWnd != nullptr) {
            m_pWnd->SetProgressPos(0);
        }
        return 0;
    };
    m_nReqIndex = kOldFileWrite;
    if (nSize == 0) {
        // One chunk stands for an empty file; from now on the old file commands use slot 3.
        m_nSlot = 3;
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_abFrame[3] = 0x03;
        m_abFrame[4] = m_nSlot;
        PutIapNumber32(m_abFrame + 5, 0);
        std::memset(m_abFrame + 9, 0, kChunkBytes);
        m_nDataLen = static_cast<unsigned char>(6 + kChunkBytes);
        BuildRequestOld();
        const int nResult = SendRequest();
        return nResult == 0 ? failChunk() : nResult;
    }
    int nResult = 0;
    for (unsigned nOffset = 0; nOffset < nSize; nOffset += kChunkBytes) {
        const unsigned nLeft = nSize - nOffset;
        const bool bLast = nLeft <= kChunkBytes;
        const unsigned nChunk = bLast ? nLeft : kChunkBytes;
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nReqIndex = kOldFileWrite;
        m_abFrame[3] = bLast ? 0x03 : 0x01;
        m_abFrame[4] = m_nSlot;
        PutIapNumber32(m_abFrame + 5, nOffset);
        if (!ReadExactly(file, m_abFrame + 9, nChunk)) {
            if (m_pWnd != nullptr) {
                m_pWnd->SetProgressPos(0);
            }
            return 0;
        }
        m_nDataLen = static_cast<unsigned char>(6 + nChunk);
        BuildRequestOld();
        nResult = SendRequest();
        if (nResult == 0) {
            return failChunk();
        }
        if (bLast) {
            break;
        }
    }
    return nResult;
}

int CTavikSession::UploadFile(const std::string& strPath, unsigned nSize)
{
    std::ifstream file(strPath, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        DiagWrite("Could not open the file being sent\n");
        return 0;
    }
    m_nCmdIndex = kRowFileWrite;
    if (nSize == 0) {
        // One chunk, declared to carry 128 bytes, stands for an empty file.
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nReqIndex = kRowSub7;
        PutIapNumber32(m_abFrame + 5, 0);
        std::memset(m_abFrame + 9, 0, kChunkBytes);
        m_nDataLen = static_cast<unsigned char>(4 + kChunkBytes);
        BuildRequest();
        return SendRequest();
    }
    int nResult = 0;
    int nFailed = 0;
    int nFailedStatus = COMM_SUCCESS;
    for (unsigned nOffset = 0; nOffset < nSize; nOffset += kChunkBytes) {
        const unsigned nLeft = nSize - nOffset;
        const bool bLast = nLeft <= kChunkBytes;
        const unsigned nChunk = bLast ? nLeft : kChunkBytes;
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nCmdIndex = kRowFileWrite;
        m_nReqIndex = bLast ? kRowSub7 : kRowSub5;
        PutIapNumber32(m_abFrame + 5, nOffset);
        if (!ReadExactly(file, m_abFrame + 9, nChunk)) {
            return 0;
        }
        m_nDataLen = static_cast<unsigned char>(4 + nChunk);
        BuildRequest();
        nResult = SendRequest();
        // A failed chunk is not sent again; the upload goes on and ends after the third.
        if (nResult == 0) {
            if (nFailed == 0) {
                nFailedStatus = g_nCommStatus;
            }
            if (++nFailed >= kMaxFailedChunks) {
                break;
            }
        }
        if (bLast) {
            break;
        }
    }
    if (nFailed > 0) {
        // A file with a chunk missing did not arrive whole. A later chunk that went through
        // has set the status to success: the caller is shown why the file failed instead.
        g_nCommStatus = nFailedStatus;
        return 0;
    }
    return nResult;
}

int CTavikSession::CloseTransferAndWait()
{
    m_nReqIndex = kRowSub9;
    m_nDataLen = 0;
    BuildRequest();
    return SendRequest();
}
