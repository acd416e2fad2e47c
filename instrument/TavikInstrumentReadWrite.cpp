// Reading the instrument's profiles and writing the edited ones back.
#include "instrument/ConfigTypeGuard.h"
#include "instrument/CustomProfileCount.h"
#include "instrument/ProfileFileText.h"
#include "instrument/StatusLine.h"
#include "instrument/TavikInstrument.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/SystemMessage.h"

namespace {

// The file kind of the edited profiles in OutDir.
constexpr int kKindProfiles = 0;

} // namespace

int CTavikInstrument::OnRead()
{
    const CConfigTypeGuard configType(m_session.m_nConfigType);
    // Every profile file of InDir is loaded after the read: one that stays (left from an
    // earlier read, or another user's in a shared folder) would be shown as the instrument's.
    std::string strKept;
    if (!DeleteProfileFiles(m_strInDir, &strKept)) {
        ReportStatusLine(m_pMainWnd, Format(g_pszNotDeletedRead, strKept.c_str()));
        return 0;
    }
    if (!ConnectForOperation()) {
        return 0;
    }
    SendSerialModeCommands();
    m_nProtocolVersion = static_cast<int>(m_session.GetProtocolVersion() & 0xFFFFu);
    if (m_nProtocolVersion == 0) {
        DisconnectAfterOperation();
        return 0;
    }
    SendSerialModeCommands();
    const int nResult = m_session.ReadProfiles(kReadAllProfiles);
    if (nResult == 0) {
        DisconnectAfterOperation();
        return 0;
    }
    LoadInstrumentProfiles();
    DisconnectAfterOperation();
    return nResult;
}

int CTavikInstrument::OnWrite()
{
    const CConfigTypeGuard configType(m_session.m_nConfigType);
    if (!ConnectForOperation()) {
        return 0;
    }
    SendSerialModeCommands();
    m_nProtocolVersion = static_cast<int>(m_session.GetProtocolVersion() & 0xFFFFu);
    if (m_nProtocolVersion == 0) {
        m_session.ShowTimeoutError();
        DisconnectAfterOperation();
        return 0;
    }
    const int nCapacity = m_session.GetCustomProfileCount();
    if (g_nCustomProfileCount > nCapacity && m_strModel != "Quillet") {
        ShowSystemMessage(m_pMainWnd, "Please check the device compatibility, Cannot write more "
                                      "than 5 custom profiles to this device.");
        DisconnectAfterOperation();
        return 0;
    }
    // A copy left from an earlier read must not stand in for the instrument's current modes
    // when the instrument sends none: the write would take another time's format and modes.
    // The reading finds the file in any letter case, so every spelling of it goes; a copy that
    // stays would be read as this write's, so it stops the write.
    std::string strKept;
    if (!DeleteProfileFiles(m_strInDir, &strKept, g_pszDefaultProfile)) {
        ReportStatusLine(m_pMainWnd, Format(g_pszNotDeleted, strKept.c_str()));
        DisconnectAfterOperation();
        return 0;
    }
    if (m_session.ReadProfiles(kReadDefaultProfile) == 0) {
        DisconnectAfterOperation();
        return 0;
    }
    ReadDefaultProfileModes();
    if (WriteProfileFiles() == 0) {
        DisconnectAfterOperation();
        return 0;
    }
    const int nResult = m_session.SendConfigFiles(kKindProfiles);
    GetClock().SleepMs(m_nWriteSettleMs);
    ResetProgress();
    DisconnectAfterOperation();
    return nResult;
}
