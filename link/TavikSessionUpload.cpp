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
const char* const kszZrsRefused =
    "Please check the device compatibility, Cannot write ZRS Config to this device.";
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
    case 6:
        choice = {"Scoring", "Attempting to send Scoring files from %s."};
        break;
    case 7:
        choice = {"Policy", "Attempting to send policy files from %s."};
        break;
    case 8:
        if (nKind >= 14 && nKind <= 16) {
            choice = {kVpnFolders[nKind - 14], kVpnLines[nKind - 14]};
        }
        break;
    case 0:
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
    case 1:
    case 2:
    case 3:
    case 4:
        if (bCert) {
            choice = {kSslFolders[nType - 1][nCert], kSslLines[nCert]};
        } else if (bDravonCert && bNorrimNew && nType <= 2) {
            choice = {kDravonSslFolders[nType - 1][nCert], kSslLines[nCert]};
        }
        break;
    case 5:
        if (nKind >= 9 && nKind <= 11 && bModel1) {
            choice = {"Corbridge", kCorbridgeLines[nKind - 9]};
        }
        break;
    default:
        break;
    }
    return choice;
}

std::string Lower(const std::string& str)
{
    std::string strLower = str;
    for (char& c : strLower) {
        c = ToLower1252(c);
    }
    return strLower;
}

bool EndsWith(const std::string& str, const char* pszEnd)
{
    const std::size_t n = std::strlen(pszEnd);
    return str.size() >= n && str.compare(str.size() - n, n, pszEnd) == 0;
}

bool BeginsWith(const std::string& str, const char* pszBegin)
{
    return str.compare(0, std::strlen(pszBegin), pszBegin) == 0;
}

// Kinds 2 to 4 (nCert 0 to 2) for configuration types 0 to 4.
bool AcceptCert(int nCert, int nType, const std::string& strLower, std::string& strSent)
{
    if (nType < 0 || nType > 4 || !EndsWith(strLower, kCertEndings[nCert][nType])) {
        return false;
    }
    strSent = kCertNames[nCert][nType];
    return true;
}

// Whether a file of the folder is of the kind, and the name the instrument receives it as.
bool AcceptFile(int nKind, int nType, bool bNew, const std::string& strModel,
                const std::string& strName, std::string& strSent)
{
    const std::string strLower = nKind == 0 || nKind == 16 ? strName : Lower(strName);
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
        return bNew && nType <= 2 && AcceptCert(nKind - 6, nType, strLower, strSent);
    case 9:
    case 10:
    case 11:
        strSent = kCorbridgeNames[nKind - 9];
        return bNew && nType == 5 && EndsWith(strLower, kCorbridgeEndings[nKind - 9]);
    case 12:
        strSent = strLower;
        return strLower == "patientscoretemplate.xml";
    case 13:
        strSent = "ADTPolicy.json";
        return bNew && nType == 7 && EndsWith(strLower, ".json");
    case 14:
        strSent = strLower;
        return strLower == "vpntap.cfg";
    case 15:
        strSent = strLower;
        return strLower.size() == 24 && BeginsWith(strLower, "vpnclient.") &&
               (EndsWith(strLower, ".cer") || EndsWith(strLower, ".crt") ||
                EndsWith(strLower, ".pem"));
    case 16:
        strSent = strName;
        return strName.size() == 24 && BeginsWith(strName, "vpnclient.") &&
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
    } else if (nKind >= 2 && nKind <= 4 && nType == 3) {
        nClass = 4;
        nSubclass = 7;
    } else if (nKind >= 2 && nKind <= 4 && nType == 4) {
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
    if (nKind == 0) {
        choice.pszFolder = "OutDir";
    } else {
        const bool bNorrimNew =
            m_nInstrumentType == kModelNorrim && m_wProtocolRev >= kRevNewCommands;
        const bool bModel1 = m_nInstrumentType == kModelNorrim;
        switch (m_nConfigType) {
        case 7:
            if (!m_bPolicySupported) {
                if (m_pWnd != nullptr) {
                    m_pWnd->MessageBox(kszPolicyRefused, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
                }
                return 0;
            }
            break;
        case 3:
        case 4:
            if (m_wProtocolRev < kRevZrsPolicy) {
                if (m_pWnd != nullptr) {
                    m_pWnd->MessageBox(kszZrsRefused, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
                }
                return 0;
            }
            break;
        default:
            break;
        }
        choice = ChooseFolder(nKind, m_nConfigType, bNorrimNew, bModel1);
        if (choice.pszFolder == nullptr) {
            // No folder applies: nothing is sent and nothing counted, whatever the kind's
            // missing-file line says, so that the balance never shows a file that was not sent.
            const int nCounter = m_nFilesSent;
            const int nResult = SendFilesFromFolder(std::string(), nKind);
            m_nFilesSent = nCounter;
            return nResult;
        }
        // A send of these types counts itself when it starts, and each expected file that is
        // missing takes the count back.
        if (m_nConfigType == 0 || m_nConfigType == 1 || m_nConfigType == 2 || m_nConfigType == 3 ||
            m_nConfigType == 4 || m_nConfigType == 8) {
            ++m_nFilesSent;
        }
    }
    const std::string strFolder = JoinPath(m_szWorkDir, choice.pszFolder);
    if (choice.pszLine != nullptr && m_pWnd != nullptr) {
        m_pWnd->PostStatus(Format(choice.pszLine, strFolder.c_str()));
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
    const bool bModel1 = m_nInstrumentType == kModelNorrim;
    const int nType = m_nConfigType;
    if (m_pWnd != nullptr) {
        m_pWnd->SetProgressRange(std::max(1, CountFiles(strFolder, ".prf")));
    }

    int nLastResult = 0;
    int nSent = 0;
    bool bFound = false;        // a file of the kind was accepted
    bool bSent = false;         // a file of the kind went out
    bool bWifiSent = false;     // kinds 1 and 5
    bool bEthernetSent = false; // kind 1
    // An empty folder name is no folder; a missing folder cannot be searched.
    const std::string strResolved =
        strFolder.empty() ? std::string() : ResolvePathNoCase(strFolder);
    if (!strResolved.empty() && FolderExists(strResolved)) {
        if (bNewCommands) {
            if (nKind == 12) {
                DiagWrite("SCORING\n");
            }
            unsigned char nClass = 0;
            unsigned char nSubclass = 0;
            UploadClass(nKind, nType, nClass, nSubclass);
            m_nCmdIndex = kRowFileWrite;
            m_nReqIndex = kRowSub3;
            m_abFrame[4] = nClass;
            m_abFrame[5] = nSubclass;
            // The size of the search's first entry, the folder's own ".", which is 0.
            m_abFrame[6] = 0;
            m_abFrame[7] = 0;
            m_nDataLen = 4;
            BuildRequest();
            nLastResult = SendRequest();
        }

        for (const SFileEntry& entry : ListFolder(strResolved)) {
            // Only regular files are sent; a link is never followed.
            if (!entry.bRegular) {
                continue;
            }
            std::string strSentAs;
            if (!AcceptFile(nKind, nType, bNew, m_strModel, entry.strName, strSentAs)) {
                continue;
            }
            m_bFileAccepted = true;
            bFound = true;
            if (strSentAs.size() > kMaxSentName || entry.nSize > 0xFFFFFFFFu) {
                DiagWrite("File cannot be described in a file header\n");
                return 0;
            }
            const std::string strPath = JoinPath(strResolved, entry.strName);
            const unsigned nSize = static_cast<unsigned>(entry.nSize);
            const std::size_t nName = strSentAs.size();
            if (bNewCommands) {
                m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
                m_nCmdIndex = kRowFileWrite;
                m_nReqIndex = kRowSub1;
                std::memcpy(m_abFrame + 5, strSentAs.data(), nName);
                PutIapNumber32(m_abFrame + 5 + nName, nSize);
                m_nDataLen = static_cast<unsigned char>(nName + 4);
                BuildRequest();
                SendRequest();
                if (g_nCommStatus == COMM_TIMEOUT) {
                    ShowTimeoutError();
                    return 0;
                }
                // A refused header does not stop the upload.
                nLastResult = UploadFile(strPath, nSize);
                if (nLastResult == 0) {
                    return 0;
                }
            } else {
                m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
                m_nReqIndex = kOldFileWrite;
                m_abFrame[3] = 0x00;
                m_abFrame[4] = m_nSlot;
                std::memcpy(m_abFrame + 5, strSentAs.data(), nName);
                m_abFrame[5 + nName] = 0x00;
                m_abFrame[6 + nName] = kOldHeaderPad;
                PutIapNumber32(m_abFrame + 7 + nName, nSize);
                m_nDataLen = static_cast<unsigned char>(nName + 8);
                BuildRequestOld();
                nLastResult = SendRequest();
                if (nLastResult == 0) {
                    ShowTimeoutError();
                    return 0;
                }
                // A failed chunk fails the send, as in the new generation.
                if (UploadFileOld(strPath, nSize) == 0) {
                    return 0;
                }
            }
            bSent = true;
            bWifiSent = bWifiSent || strSentAs == "wifi.cfg";
            bEthernetSent = bEthernetSent || (nKind == 1 && strSentAs == "ethernet.cfg");
            if (const char* pszLine = SentLine(nKind, strSentAs, m_strModel, bNew)) {
                if (m_pWnd != nullptr) {
                    m_pWnd->SendStatus(pszLine);
                }
            }
            ++nSent;
            if (m_pWnd != nullptr) {
                m_pWnd->SetProgressPos(nSent);
            }
        }
        if (bNewCommands) {
            CloseTransferAndWait();
        }
    }

    // What was expected and did not go out.
    const auto missing = [this](const char* pszLine, bool bCounts) {
        if (m_pWnd != nullptr) {
            m_pWnd->SendStatus(pszLine);
        }
        if (bCounts) {
            --m_nFilesSent;
        }
    };
    const bool bModel1New = bModel1 && bNew;
    switch (nKind) {
    case 1:
        if (!bWifiSent) {
            missing("Wifi.cfg not found in Configs folder.", !bEthernetSent);
        }
        if (!bEthernetSent && (m_strModel == "Norrim" || m_strModel == "Morlan")) {
            missing("Ethernet.cfg not found in Configs folder.", false);
        }
        break;
    case 2:
    case 3:
    case 4:
        if (!bFound) {
            missing(nType == 0 ? kCertMissingWpa[nKind - 2] : kCertMissingSsl[nKind - 2], true);
        }
        break;
    case 5:
        if (bModel1New && !bWifiSent) {
            missing("Wifi.cfg not found in Dravon Configs folder.", true);
        }
        break;
    case 6:
    case 7:
    case 8:
        if (bModel1New && !bFound) {
            missing(nType == 0 ? kCertMissingDravonWpa[nKind - 6]
                               : kCertMissingDravonSsl[nKind - 6],
                    true);
        }
        break;
    case 9:
    case 10:
    case 11:
        if (!bSent) {
            missing(nType == 0 ? "Corbridge config files not found in Corbridge Folder."
                               : "Corbridge config files not found.",
                    true);
        }
        break;
    case 12:
        if (!bSent) {
            missing("Scoring file not found in Scoring folder.", false);
        }
        break;
    case 13:
        if (bModel1New && !bFound) {
            missing("Policy File not found in Policy folder.", false);
        }
        break;
    case 14:
        if (!bSent) {
            missing("vpntap.cfg not found in Configs folder.", true);
        }
        break;
    case 15:
        if (!bSent) {
            missing("VPN Client Certificate not in VPN folder.", true);
        }
        break;
    case 16:
        if (!bSent) {
            missing("VPN Client Key not in VPN folder.", true);
        }
        break;
    default:
        break;
    }

    switch (nKind) {
    case 0:
        return nLastResult;
    case 5:
    case 6:
    case 7:
    case 8:
        return bModel1New ? 1 : nLastResult;
    case 13:
        return bModel1New ? (bFound ? nLastResult : 0) : nLastResult;
    case 14:
    case 15:
    case 16:
        return bSent ? nLastResult : 1;
    default:
        return 1;
    }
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
