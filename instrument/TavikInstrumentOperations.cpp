// The connect and disconnect steps every instrument operation shares, the serial mode commands,
// and the collection and processing of trend data.
#include "instrument/TavikInstrument.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"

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

int CTavikInstrument::OnGetTrendData(const std::string& strFolder, bool bProcess)
{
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
