// The connect and disconnect steps every instrument operation shares, the serial mode commands,
// the removal of a profile and the collection and processing of trend data.
#include "instrument/ConfigTypeGuard.h"
#include "instrument/TavikInstrument.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Numbers.h"

namespace {

// Written raw to the serial port of an instrument at 57600 baud before it takes IAP requests.
const unsigned char kModeCommand1[] = {'G', 'W', 'V', 'N', 'Q'};
const unsigned char kModeCommand2[] = {'J', 'B', 'Q', 'Z'};

} // namespace

bool CTavikInstrument::ConnectForOperation()
{
    if (m_pConnection == nullptr) {
        g_nCommStatus = COMM_CONNECTION_FAILED;
        DiagWrite("No connection chosen\n");
        m_session.ShowTimeoutError();
        return false;
    }
    if (m_pConnection->Connect()) {
        return true;
    }
    if (g_nCommStatus == COMM_AUTH_MISSING) {
        m_session.ShowAuthenticationError();
    }
    if (g_nCommStatus == COMM_CONNECTION_FAILED) {
        m_session.ShowTimeoutError();
    }
    // A failed attempt keeps nothing open, whatever the link got as far as.
    m_pConnection->Disconnect();
    return false;
}

void CTavikInstrument::DisconnectAfterOperation()
{
    if (m_pConnection != nullptr) {
        m_pConnection->Disconnect();
    }
}

void CTavikInstrument::SendStatusLine(const std::string& strLine)
{
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendStatus(strLine);
    }
}

void CTavikInstrument::ResetProgress()
{
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SetProgressPos(0);
    }
}

void CTavikInstrument::SendSerialModeCommands()
{
    if (m_pSerialConnection == nullptr || !m_pSerialConnection->IsOpen() ||
        m_strConnectionType != "Serial" || m_pSerialConnection->m_nBaudRate != 57600) {
        return;
    }
    CClock& clock = GetClock();
    m_pSerialConnection->WriteRaw(kModeCommand1, static_cast<int>(sizeof(kModeCommand1)));
    clock.SleepMs(m_nModeCommandPauseMs);
    m_pSerialConnection->WriteRaw(kModeCommand2, static_cast<int>(sizeof(kModeCommand2)));
    clock.SleepMs(m_nModeCommandPauseMs);
}

int CTavikInstrument::OnRemove(const std::string& strFileName)
{
    // Only a profile file this instrument knows is named to the instrument: a name read from a
    // workspace file must not remove anything else there.
    bool bKnown = m_mapRemoteToLocal.count(strFileName) != 0;
    for (int i = 0; i < m_nProfileTypes && i < kMaxProfileTypes && !bKnown; ++i) {
        bKnown = m_aProfileTypes[static_cast<std::size_t>(i)].KnowsFileName(strFileName);
    }
    if (!bKnown) {
        DiagPrintf("Remove refused for \"%s\"\n", strFileName.c_str());
        SendStatusLine(
            Format("\"%s\" is not a profile file of this instrument.", strFileName.c_str()));
        return 0;
    }
    if (!ConnectForOperation()) {
        return 0;
    }
    SendSerialModeCommands();
    const int nResult = m_session.RemoveProfile(strFileName);
    DisconnectAfterOperation();
    return nResult;
}

int CTavikInstrument::OnGetTrendData(const std::string& strFolder, bool bProcess)
{
    const CConfigTypeGuard configType(m_session.m_nConfigType);
    m_session.m_bPostProcess = false;
    if (bProcess) {
        m_session.m_bProcessTrend = true;
    }
    if (!ConnectForOperation()) {
        return 0;
    }
    SendSerialModeCommands();
    const int nResult = m_session.CollectTrend(strFolder) ? 1 : 0;
    DisconnectAfterOperation();
    return nResult;
}

int CTavikInstrument::OnGetTrendData(const std::string& strArchivePath)
{
    m_session.m_bPostProcess = true;
    return m_session.ProcessTrend(strArchivePath) ? 1 : 0;
}
