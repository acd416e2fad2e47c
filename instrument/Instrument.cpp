/*
 * Supplies what an instrument does where its family overrides nothing. Operations a family is
 * expected to provide report their own name through NeedsImplementation and then return a fixed
 * result, while the editing hooks quietly do nothing or return a neutral value. The setters and
 * the profile-type name lookup work on the shared members and serve a family as they stand. The
 * box appears on m_pMainWnd, so that pointer has to be set first for the user to see it.
 */
#include "instrument/Instrument.h"

#include "instrument/PlainMessage.h"

// Appends the brackets and the fixed wording itself, so callers pass the bare method name:
// "OnRead" shows as "OnRead() needs implementation."
void CInstrument::NeedsImplementation(const char* pszOperation)
{
    ShowPlainMessage(m_pMainWnd, std::string(pszOperation) + "() needs implementation.");
}

// Returns 0, where the other int operations here that show the box return 1, so a caller sees the
// write as failed.
int CInstrument::OnWrite()
{
    NeedsImplementation("OnWrite");
    return 0;
}

int CInstrument::OnRead()
{
    NeedsImplementation("OnRead");
    return 1;
}

int CInstrument::OnGetTrendData(const std::string& /*strFolder*/, bool /*bProcess*/)
{
    NeedsImplementation("OnGetTrendData");
    return 1;
}

int CInstrument::OnGetTrendData(const std::string& /*strArchivePath*/)
{
    NeedsImplementation("OnGetTrendData");
    return 1;
}

int CInstrument::PrepareForRadioConfig()
{
    NeedsImplementation("PrepareForRadioConfig");
    return 1;
}

int CInstrument::PrepareForVPNConfig()
{
    NeedsImplementation("PrepareForVPNConfig");
    return 1;
}

int CInstrument::PrepareForScoring()
{
    NeedsImplementation("PrepareForScoring");
    return 1;
}

int CInstrument::PrepareForSSLConfig(bool /*bClient*/)
{
    NeedsImplementation("PrepareForSSLConfig");
    return 1;
}

int CInstrument::PrepareForZRSSSLConfig(bool /*bClient*/)
{
    NeedsImplementation("PrepareForZRSSSLConfig");
    return 1;
}

// Succeeds without a box, unlike the other Prepare operations, so a family with nothing to prepare
// need not override it.
int CInstrument::PrepareForPolicyFile()
{
    return 1;
}

bool CInstrument::IsProfileAllowed(const std::string& /*strTypeName*/, int /*nCount*/,
                                   int* /*pnMax*/)
{
    NeedsImplementation("IsProfileAllowed");
    return true;
}

int CInstrument::OnRemove(const std::string& /*strFileName*/)
{
    NeedsImplementation("OnRemove");
    return 1;
}

int CInstrument::GetTypeIndex(const std::string& /*strName*/)
{
    return 0;
}

void CInstrument::FormatValue(std::string& /*strOut*/, float /*fValue*/, int /*nType*/) {}

void CInstrument::SetConnectionType(const std::string& strType)
{
    m_strConnectionType = strType;
}

void CInstrument::SetTimeZone(const std::string& strZone)
{
    m_strTimeZone = strZone;
}

void CInstrument::UpdateAlarmControl(CProfileType* /*pType*/, CProfile* /*pProfile*/,
                                     std::uint32_t /*dwId*/, std::uint32_t /*dwKey*/,
                                     const std::string& /*strValue*/)
{}

// The empty text says that no partner limit was moved, which holds here because the base changes
// no value.
std::string CInstrument::AdjustPairedLimit(CProfileType* /*pType*/, CProfile* /*pProfile*/,
                                           float /*fValue*/, std::uint32_t /*dwId*/,
                                           std::uint32_t /*dwKey*/)
{
    return std::string();
}

bool CInstrument::CautionRangesOverlap(CProfileType* /*pType*/, CProfile* /*pProfile*/,
                                       float /*fValue*/, std::uint32_t /*dwId*/,
                                       std::uint32_t /*dwKey*/)
{
    return true;
}

void CInstrument::AdjustHistogramBins(CProfileType* /*pType*/, CProfile* /*pProfile*/,
                                      CParamControl* /*pEdited*/)
{}

void CInstrument::DeleteAllProfiles()
{
    NeedsImplementation("DeleteAllProfiles");
}

void CInstrument::ValidateBaudRate() {}

// Replaces the pointer without deleting the previous connection, because the instrument owns
// neither. m_pConnection, the connection in use, is not changed by this call.
void CInstrument::SetNetworkConnection(CConnection* pConnection)
{
    m_pNetConnection = pConnection;
}

int CInstrument::CountRegularProfileTypes()
{
    return 0;
}

// The position found also selects the entry of m_aProfileTypes, so test for -1 before indexing
// with it. With the names "Adult" and "User Defined", "User Defined" gives 1 and "user defined"
// gives -1.
int CInstrument::FindProfileTypeIndex(const std::string& strName) const
{
    for (std::size_t i = 0; i < m_listProfileTypeNames.size(); ++i) {
        if (m_listProfileTypeNames[i] == strName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
