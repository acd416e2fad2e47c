// The configuration senders: network (Wi-Fi, Ethernet, WPA), SSL, ZRS SSL, VPN, the patient
// scoring template and the policy file, each taken from its folder of the working-folder tree.
//
// The session's counter m_nFilesSent gains one when a send of a counted kind starts and loses
// one for every expected file that was missing; the senders that keep a file balance add the
// counter to it after every send, so a balance above 0 means that something was sent.
#include "instrument/PlainMessage.h"
#include "instrument/TavikInstrument.h"
#include "platform/Files.h"

namespace {

// File kinds of the session's sends.
constexpr int kKindNetworkConfig = 1;
constexpr int kKindCaCert = 2;
constexpr int kKindCert = 3;
constexpr int kKindKey = 4;
constexpr int kKindSecondBoardOffset = 4; // kinds 5 to 8: the same four for the second board
constexpr int kKindScoring = 12;
constexpr int kKindPolicy = 13;
constexpr int kKindVpnConfig = 14;
constexpr int kKindVpnCert = 15;
constexpr int kKindVpnKey = 16;

// Results of the network and VPN senders when nothing was found, and of the SSL and ZRS
// senders when the connection failed; a failed send.
constexpr int kNothingOrNoLink = 99;
constexpr int kSendFailed = -1;

} // namespace

int CTavikInstrument::CountConfigFiles(const std::string& strRelative)
{
    return m_session.CountFiles(JoinPath(m_session.m_szWorkDir, strRelative), ".*");
}

bool CTavikInstrument::BeginConfigSend(int nType)
{
    m_session.m_nConfigType = nType;
    m_session.m_bFileAccepted = false;
    if (!ConnectForOperation()) {
        return false;
    }
    SendSerialModeCommands();
    m_session.m_nFilesSent = 0;
    return true;
}

bool CTavikInstrument::SendFolders(const std::vector<std::pair<std::string, int>>& vecSteps,
                                   int* pnSent, int* pnBalance)
{
    for (const auto& step : vecSteps) {
        if (CountConfigFiles(step.first) > 0) {
            ++*pnSent;
            if (!SendKind(step.second, pnBalance)) {
                return false;
            }
        }
    }
    return true;
}

bool CTavikInstrument::SendKind(int nKind, int* pnBalance)
{
    const bool bOk = m_session.SendConfigFiles(nKind) != 0;
    if (pnBalance != nullptr) {
        *pnBalance += m_session.m_nFilesSent;
    }
    return bOk;
}

int CTavikInstrument::PrepareForRadioConfig()
{
    if (!BeginConfigSend(kConfigNetwork)) {
        return 0;
    }
    int nSent = 0;
    int nBalance = 0;
    // A failed send of the first board stops its remaining files and fails the whole send.
    if (!SendFolders({{"Configs", kKindNetworkConfig},
                      {"WPA/CACert", kKindCaCert},
                      {"WPA/ClientCert", kKindCert},
                      {"WPA/Key", kKindKey}},
                     &nSent, &nBalance)) {
        DisconnectAfterOperation();
        return kSendFailed;
    }
    // The Norrim's second radio board: a failure there only stops that board's remaining files.
    if (m_strModel == "Norrim") {
        SendFolders({{"Dravon/Configs", kKindNetworkConfig + kKindSecondBoardOffset},
                     {"Dravon/WPA/CACert", kKindCaCert + kKindSecondBoardOffset},
                     {"Dravon/WPA/ClientCert", kKindCert + kKindSecondBoardOffset},
                     {"Dravon/WPA/Key", kKindKey + kKindSecondBoardOffset}},
                    &nSent, &nBalance);
    }
    DisconnectAfterOperation();
    ResetProgress();

    if (nSent == 0) {
        SendStatusLine("No config files are found.");
        return kNothingOrNoLink;
    }
    // Sends that all reported missing files sent nothing: a failure, whatever the flag says.
    return nBalance > 0 ? nSent : kSendFailed;
}

int CTavikInstrument::SendCertificateSet(int nType, const std::string& strBase,
                                         const std::string& strCertName,
                                         const std::string& strKeyName,
                                         const std::string& strSecondBoard)
{
    if (!BeginConfigSend(nType)) {
        return kNothingOrNoLink;
    }
    int nBalance = 0;

    const std::string astrFolders[] = {"CACert", strCertName, strKeyName};
    const int anKinds[] = {kKindCaCert, kKindCert, kKindKey};
    bool bOk = true;
    for (std::size_t i = 0; i < 3; ++i) {
        if (bOk && CountConfigFiles(JoinPath(strBase, astrFolders[i])) > 0) {
            bOk = SendKind(anKinds[i], &nBalance);
        }
    }
    if (!bOk) {
        DisconnectAfterOperation();
        return kSendFailed;
    }
    // The second radio board takes each of its files whatever happened to the others.
    if (!strSecondBoard.empty()) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (CountConfigFiles(JoinPath(strSecondBoard, astrFolders[i])) > 0) {
                SendKind(anKinds[i] + kKindSecondBoardOffset, &nBalance);
            }
        }
    }
    ResetProgress();
    if (nBalance == 0) {
        SendStatusLine("No config files are found.");
        DisconnectAfterOperation();
        return 0;
    }
    DisconnectAfterOperation();
    // A balance below 0: files were missing and nothing made up for them.
    return nBalance > 0 ? nBalance : kSendFailed;
}

int CTavikInstrument::PrepareForSSLConfig(bool bClient)
{
    const char* pszSide = bClient ? "Client" : "Server";
    const std::string strSecondBoard =
        m_strModel == "Norrim" ? JoinPath("Dravon/SSL", pszSide) : std::string();
    return SendCertificateSet(bClient ? kConfigSslClient : kConfigSslServer,
                              JoinPath("SSL", pszSide), bClient ? "ClientCert" : "ServerCert",
                              "Key", strSecondBoard);
}

int CTavikInstrument::PrepareForZRSSSLConfig(bool bClient)
{
    // The tree spells the key folders "key"; the count finds them whatever their case.
    return SendCertificateSet(bClient ? kConfigZrsClient : kConfigZrsServer,
                              JoinPath("ZRS", bClient ? "Client" : "Server"),
                              bClient ? "ClientCert" : "ServerCert", "Key", std::string());
}

int CTavikInstrument::PrepareForVPNConfig()
{
    if (!BeginConfigSend(kConfigVpn)) {
        return 0;
    }
    int nSent = 0;
    int nBalance = 0;
    const bool bOk = SendFolders({{"VPN/Config", kKindVpnConfig},
                                  {"VPN/ClientCert", kKindVpnCert},
                                  {"VPN/ClientKey", kKindVpnKey}},
                                 &nSent, &nBalance);
    DisconnectAfterOperation();
    ResetProgress();

    if (nSent == 0) {
        SendStatusLine("No VPN config file found.");
        return kNothingOrNoLink;
    }
    // A failed send is a failure even when earlier files went out: the counter it left must
    // not read as a number of files sent.
    if (!bOk) {
        return kSendFailed;
    }
    return nBalance > 0 ? nSent : kSendFailed;
}

int CTavikInstrument::PrepareForScoring()
{
    m_session.m_nConfigType = kConfigScoring;
    m_session.m_bFileAccepted = false;
    if (m_strModel != "Norrim") {
        ShowPlainMessage(m_pMainWnd, "Please check the device compatibility, Cannot write "
                                     "Scoring Template to this device");
        return 0;
    }
    if (!ConnectForOperation()) {
        return 0;
    }
    SendSerialModeCommands();
    const bool bSent = SendKind(kKindScoring, nullptr);
    DisconnectAfterOperation();
    ResetProgress();
    return bSent && m_session.m_bFileAccepted ? 1 : 0;
}

int CTavikInstrument::PrepareForPolicyFile()
{
    if (!BeginConfigSend(kConfigPolicy)) {
        return 0;
    }
    const int nCount = CountConfigFiles("Policy");
    int nResult = 1;
    if (nCount == 1) {
        nResult = m_session.SendConfigFiles(kKindPolicy);
    }
    DisconnectAfterOperation();
    ResetProgress();

    const char* pszLine = nullptr;
    if (nCount == 0) {
        pszLine = "No policy file is found.";
    } else if (nCount > 1) {
        pszLine = "Please ensure that there is only one policy file in Policy folder.";
    } else if (nResult == 0) {
        pszLine = "Send Policy file failed.";
    }
    if (pszLine != nullptr) {
        SendStatusLine(pszLine);
        return 0;
    }
    return nResult;
}
