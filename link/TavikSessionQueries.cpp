/*
 * Asks the instrument for its protocol revision, profile set, model, time zone and optional
 * features, and decides from the answers whether a session may go on. Each query sets the answer
 * limit, builds one request and returns SendRequest's result, 0 on failure; what was learned is
 * read from members. VerifyConnection runs the queries in order, revision first, since the later
 * steps branch on it.
 */
#include "link/TavikSession.h"

#include "platform/CommStatus.h"
#include "platform/Numbers.h"

int CTavikSession::QueryProtocolRevision()
{
    // Cleared first, so a failed query leaves 0 and not the revision of an earlier instrument.
    m_wProtocolRev = 0;
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldRevision;
    m_nDataLen = 0;
    BuildRequestOld();
    return SendRequest();
}

int CTavikSession::QueryProfileSet()
{
    // ReadProfilesFromInstrument ignores the result and tests for 11, so after a failure 0 selects
    // the small set.
    m_nProfileSet = 0;
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldProfileSet;
    m_abFrame[3] = 0x5D;
    m_nDataLen = 1;
    BuildRequestOld();
    return SendRequest();
}

int CTavikSession::QueryModel()
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldProfileSet;
    // The code depends on the revision, so QueryProtocolRevision must have run before.
    m_abFrame[3] = m_wProtocolRev >= kRevModelQuery29 ? 0x29 : 0x26;
    m_nDataLen = 1;
    BuildRequestOld();
    return SendRequest();
}

int CTavikSession::QueryTimeZone()
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldTimeZone;
    m_nDataLen = 0;
    BuildRequestOld();
    return SendRequest();
}

int CTavikSession::Query3A()
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    BuildQuery3A();
    return SendRequest();
}

int CTavikSession::QueryZrsSupport()
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    BuildZrsQuery();
    return SendRequest();
}

int CTavikSession::QueryPolicySupport()
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    BuildPolicyQuery();
    return SendRequest();
}

bool CTavikSession::VerifyConnection()
{
    m_bNak = false;
    m_bPolicySupported = false;

    // A time-out or a link the instrument refused ends the check.
    QueryProtocolRevision();
    // Other failures go on with revision 0, so true from here does not prove a known revision; the
    // profile and trend reads test for 0 themselves.
    if (g_nCommStatus == COMM_TIMEOUT || g_nCommStatus == COMM_CONNECTION_FAILED) {
        return false;
    }
    if (m_wProtocolRev > kRevQuery3AAbove) {
        Query3A();
        if (g_nCommStatus == COMM_TIMEOUT || g_nCommStatus == COMM_CONNECTION_FAILED) {
            return false;
        }
    }

    // A model query that failed (time-out, refusal) skips the family check.
    if (QueryModel() != 0) {
        // A type outside the known range becomes kModelOther, which keeps the index inside both
        // name tables.
        const int nType = m_nInstrumentType >= kModelTavik && m_nInstrumentType <= kModelOther
                              ? m_nInstrumentType
                              : kModelOther;
        if (m_strModel != g_aszModelCodenames[nType]) {
            if (m_pWnd != nullptr) {
                m_pWnd->MessageBox(Format("Please setup your connection to communicate with %s",
                                          g_aszModelNames[nType]),
                                   "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
            }
            return false;
        }
    }

    if (m_wProtocolRev < kRevZrsPolicy) {
        return true;
    }
    if (m_nConfigType == kConfigZrsClient || m_nConfigType == kConfigZrsServer) {
        // Decided by this query alone: an earlier refusal or an earlier instrument's answer
        // must not count, and a query that timed out is no proof of support.
        m_bNak = false;
        m_bZrsCapable = false;
        const int nResult = QueryZrsSupport();
        if (nResult == 0 || m_bNak || !m_bZrsCapable) {
            if (m_pWnd != nullptr) {
                m_pWnd->MessageBox(kszZrsRefused, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
            }
            return false;
        }
    }
    // The result is ignored: without policy support the connection still counts as good.
    if (m_nInstrumentType == kModelNorrim || m_nInstrumentType == kModelMorlan) {
        QueryPolicySupport();
    }
    return true;
}

std::uint16_t CTavikSession::GetProtocolVersion()
{
    QueryProtocolRevision();
    return m_wProtocolRev;
}

int CTavikSession::GetCustomProfileCount()
{
    QueryProfileSet();
    // Set 11 gives 8 custom profiles; any other, also the 0 of a failed query, gives 5.
    return m_nProfileSet == 11 ? 8 : 5;
}

void CTavikSession::SetTimeZone(const std::string& strTimeZone)
{
    // DownloadTrend falls back to this default when the instrument's time zone query fails.
    m_strDefaultTimeZone = strTimeZone;
    m_strTimeZone = strTimeZone;
}
