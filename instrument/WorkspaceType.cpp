/*
 * Carries one profile type with its profiles and values to a workspace archive and back. Storing
 * streams straight from the live type, while loading goes in two steps: the records are first read
 * into this object, and only a later merge touches the live type. The merge rebuilds the profiles
 * from the local configuration's controls and lays the stored values over their defaults, matching
 * by InfoType name and key rather than by position. A failed read therefore costs the live type
 * nothing, provided the caller skips the merge. Match flags kept on the shared controls become the
 * user's messages at the end.
 */
#include "instrument/WorkspaceType.h"

#include <cstddef>
#include <utility>

#include "instrument/Archive.h"
#include "instrument/ProfileFileName.h"
#include "instrument/ProfileType.h"
#include "platform/Numbers.h"

namespace {

constexpr std::uint32_t kTypeRecordVersion = 1;

// Drops the blank character only; tabs and other white space stay and still count in a comparison.
std::string WithoutSpaces(const std::string& str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (char c : str) {
        if (c != ' ') {
            strOut += c;
        }
    }
    return strOut;
}

// The value a control record stores: an ENUM label becomes its instrument value ("Off" as 0);
// a label the map does not hold, and every other kind, is stored as the profile holds it.
std::string StoredValue(const CParamControl& control, const std::string& strValue)
{
    if (control.m_nKind != KIND_ENUM) {
        return strValue;
    }
    const auto it = control.m_mapLabelToValue.find(strValue);
    if (it == control.m_mapLabelToValue.end()) {
        return strValue;
    }
    return it->second == "Off" ? "0" : it->second;
}

// The reverse for loading: an instrument value back to its label, also when it carries a
// fractional part the map does not ("2.0" for 2); a stored 0 without label is "Off".
std::string LoadedValue(const CParamControl& control, const std::string& strStored)
{
    if (control.m_nKind != KIND_ENUM) {
        return strStored;
    }
    auto it = control.m_mapValueToLabel.find(strStored);
    if (it == control.m_mapValueToLabel.end()) {
        // The exact text is tried first, so a map entry that itself has a fraction wins. Otherwise
        // the text is cut at its last point: "2.0" is looked up again as "2".
        const std::string::size_type nDot = strStored.rfind('.');
        const std::string strCut = nDot == std::string::npos ? "" : strStored.substr(0, nDot);
        it = control.m_mapValueToLabel.find(strCut);
    }
    if (it != control.m_mapValueToLabel.end()) {
        return it->second;
    }
    return strStored == "0" ? "Off" : strStored;
}

// The inspired-N2O limit record keeps only the high flag when the low flag is stored: the
// instrument has no inspired-N2O low limit.
std::string LoadedSysValue(const CParamControl& control, const std::string& strStored)
{
    if (control.m_strInfoType.find("N2O_INSP_LIMIT_CONTROL") == std::string::npos) {
        return strStored;
    }
    // Only the low byte counts. With bit 2 set everything but bit 1 is cleared, so 3 becomes 1 and
    // 2 becomes 0; without it the byte stays, so 1 remains 1.
    int x = AtoI(strStored) & 0xFF;
    if ((x & 2) != 0) {
        x &= 1;
    }
    return Format("%d", x);
}

// The field order is the file format and must stay in step with ReadRecord: a system variable has
// its value right after the type, a control has it as the last field.
void WriteRecord(CArchive& ar, const CParamControl& control, const std::string& strFileKey,
                 const std::string& strValue, bool bSysVar)
{
    ar.WriteString(control.m_strInfoType);
    ar.WriteDword(static_cast<std::uint32_t>(control.m_nType));
    if (bSysVar) {
        ar.WriteString(strValue);
    }
    ar.WriteString(control.m_strInfoTypeId);
    ar.WriteString(control.m_strKey);
    ar.WriteString(control.m_strFeatureKey);
    ar.WriteString(strFileKey);
    if (!bSysVar) {
        ar.WriteString(strValue);
    }
}

// Stops at the first field that cannot be read and leaves the record partly filled, so a caller
// must drop it on false.
bool ReadRecord(CArchive& ar, CWorkspaceType::SRecord& record, bool bSysVar)
{
    if (!ar.ReadString(record.strInfoType) || !ar.ReadDword(record.dwType)) {
        return false;
    }
    if (bSysVar && !ar.ReadString(record.strValue)) {
        return false;
    }
    if (!ar.ReadString(record.strInfoTypeId) || !ar.ReadString(record.strKey) ||
        !ar.ReadString(record.strFeatureKey) || !ar.ReadString(record.strFileKey)) {
        return false;
    }
    return bSysVar || ar.ReadString(record.strValue);
}

bool ReadRecords(CArchive& ar, std::uint32_t nCount, std::vector<CWorkspaceType::SRecord>& vec,
                 bool bSysVar)
{
    // The count is not trusted for an allocation: records are appended as they are read, and
    // a count beyond the file ends at the first read that fails.
    for (std::uint32_t i = 0; i < nCount; ++i) {
        CWorkspaceType::SRecord record;
        if (!ReadRecord(ar, record, bSysVar)) {
            return false;
        }
        // Only complete records reach the list; on a failure the earlier ones stay in it.
        vec.push_back(std::move(record));
    }
    return true;
}

// The first control whose InfoType name and key equal the stored ones, spaces removed on both
// sides; -1 when none does.
int FindStoredControl(const std::vector<std::unique_ptr<CParamControl>>& list,
                      const std::string& strInfoType, const std::string& strKey)
{
    // Only the list's side is stripped here, so the caller has to pass both texts without spaces
    // already. With duplicates in the list the lowest index wins.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (WithoutSpaces(list[i]->m_strInfoType) == strInfoType &&
            WithoutSpaces(list[i]->m_strKey) == strKey) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A differing type or ID does not reject the record: its value is still used, the control keeps
// its local ID, and the flag only leads to a message.
void MarkMatch(CParamControl& control, const CWorkspaceType::SRecord& record)
{
    control.m_bFound = true;
    if (static_cast<int>(record.dwType) != control.m_nType ||
        record.strInfoTypeId != control.m_strInfoTypeId) {
        control.m_bIdMismatch = true;
    }
}

void SetDefaults(const std::vector<std::unique_ptr<CParamControl>>& list, CProfile& profile,
                 bool bSysVar, int nNumber)
{
    std::vector<std::string>& aValues = bSysVar ? profile.m_aSysValues : profile.m_aValues;
    // Values run parallel to the controls by index; the second bound guards a profile whose value
    // list is shorter than the control list.
    for (std::size_t i = 0; i < list.size() && i < aValues.size(); ++i) {
        CParamControl& control = *list[i];
        // The flags belong to the control, not to the profile, and are cleared here for each
        // profile merged. After the last one they tell how that profile's records matched.
        control.m_bFound = false;
        control.m_bIdMismatch = false;
        aValues[i] = control.m_strDefault;
        profile.SetKey(bSysVar, static_cast<int>(i),
                       FillFilePattern(control.m_strFilePattern, nNumber));
    }
}

void AppendMessage(std::vector<std::string>& vec, std::string strMessage)
{
    // Messages beyond the limit are dropped silently, so a badly matching workspace cannot grow
    // the list without end.
    if (vec.size() < CProfileType::kMaxMessages) {
        vec.push_back(std::move(strMessage));
    }
}

} // namespace

std::string CWorkspaceType::ChannelText(const std::string& strFeatureKey)
{
    const std::string::size_type nKey = strFeatureKey.find("KEY");
    // Skips "KEY" and the one character after it: "KEY_12" gives "12". Without "KEY" the first
    // three characters are skipped, and a text too short for either gives an empty channel.
    const std::string::size_type nStart = nKey == std::string::npos ? 3 : nKey + 4;
    return nStart < strFeatureKey.size() ? strFeatureKey.substr(nStart) : "";
}

void CWorkspaceType::Write(CArchive& ar, const CProfileType& type)
{
    ar.WriteDword(kTypeRecordVersion);
    ar.WriteString(type.m_strName);
    ar.WriteDword(static_cast<std::uint32_t>(type.m_listProfiles.size()));
    for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
        const CProfile& profile = *pProfile;
        // The number comes from the file name and fills the key patterns of all this profile's
        // records; the keys held in the profile itself are not consulted.
        const int nNumber = ProfileNumber(profile.m_strFileName);
        ar.WriteString(profile.m_strName);
        ar.WriteString(profile.m_strFileName);
        ar.WriteDword(profile.m_bPowerOn == 1 ? 1 : 0);
        // Both counts are repeated for every profile because Read needs them to know where the
        // profile's records end.
        ar.WriteDword(static_cast<std::uint32_t>(type.m_pControls.size()));
        ar.WriteDword(static_cast<std::uint32_t>(type.m_pSysVars.size()));
        for (std::size_t p = 0; p < type.m_pControls.size(); ++p) {
            const CParamControl& control = *type.m_pControls[p];
            // A missing value is written as empty text instead of being skipped, since the number
            // of records must equal the count already written.
            const std::string strValue = p < profile.m_aValues.size() ? profile.m_aValues[p] : "";
            WriteRecord(ar, control, FillFilePattern(control.m_strFilePattern, nNumber),
                        StoredValue(control, strValue), false);
        }
        for (std::size_t q = 0; q < type.m_pSysVars.size(); ++q) {
            const CParamControl& control = *type.m_pSysVars[q];
            const std::string strValue =
                q < profile.m_aSysValues.size() ? profile.m_aSysValues[q] : "";
            // System values go out unconverted, with no label translation as for controls.
            WriteRecord(ar, control, FillFilePattern(control.m_strFilePattern, nNumber), strValue,
                        true);
        }
    }
}

bool CWorkspaceType::Read(CArchive& ar)
{
    // Clearing first lets the object be read into again. After a failure it may hold the profiles
    // completed so far, so its content is usable only when true is returned.
    m_strName.clear();
    m_vecProfiles.clear();
    std::uint32_t dwVersion = 0; // not tested
    std::uint32_t nProfiles = 0;
    if (!ar.ReadDword(dwVersion) || !ar.ReadString(m_strName) || !ar.ReadDword(nProfiles)) {
        return false;
    }
    for (std::uint32_t i = 0; i < nProfiles; ++i) {
        SProfile profile;
        std::uint32_t nControls = 0;
        std::uint32_t nSysVars = 0;
        // The operands are evaluated left to right, which makes their order the archive's order:
        // both counts have to be known before the records they govern.
        if (!ar.ReadString(profile.strName) || !ar.ReadString(profile.strFileName) ||
            !ar.ReadDword(profile.dwPowerOn) || !ar.ReadDword(nControls) ||
            !ar.ReadDword(nSysVars) || !ReadRecords(ar, nControls, profile.vecControls, false) ||
            !ReadRecords(ar, nSysVars, profile.vecSysVars, true)) {
            return false;
        }
        m_vecProfiles.push_back(std::move(profile));
    }
    return true;
}

void CWorkspaceType::MergeInto(CProfileType& type) const
{
    type.RemoveAllProfiles();
    // The map holds plain pointers to profiles, so it is emptied together with them; entries left
    // behind would point to removed profiles.
    type.m_mapFileToProfile.clear();
    type.m_strName = m_strName;
    const bool bUserDefined = type.m_strName == "User Defined";
    // Needed for a workspace without profiles, where SetDefaults never runs: flags from an earlier
    // merge would otherwise hide that every control was missing.
    for (const std::unique_ptr<CParamControl>& pControl : type.m_pControls) {
        pControl->m_bFound = false;
        pControl->m_bIdMismatch = false;
    }

    std::vector<std::pair<std::string, std::string>> vecUnrecognized;
    for (std::size_t i = 0; i < m_vecProfiles.size(); ++i) {
        const SProfile& stored = m_vecProfiles[i];
        CProfile* pProfile = type.AddProfile(stored.strName);
        pProfile->m_strFileName = stored.strFileName;
        // A profile without a file name stays out of the map. If two stored profiles share a name,
        // the later one takes the entry.
        if (!stored.strFileName.empty()) {
            type.m_mapFileToProfile[stored.strFileName] = pProfile;
        }
        pProfile->m_bPowerOn = stored.dwPowerOn == 1 ? 1 : 0;
        const int nNumber = ProfileNumber(stored.strFileName);

        // Defaults first; a control the workspace lacks keeps its default and gets the key of
        // its pattern and the profile number, as a newly added profile has it.
        SetDefaults(type.m_pControls, *pProfile, false, nNumber);
        SetDefaults(type.m_pSysVars, *pProfile, true, nNumber);

        for (const SRecord& record : stored.vecControls) {
            const std::string strInfoType = WithoutSpaces(record.strInfoType);
            const int p =
                FindStoredControl(type.m_pControls, strInfoType, WithoutSpaces(record.strKey));
            // Beyond an unknown control, this also catches a match that has no slot in the
            // profile's values.
            if (p < 0 || static_cast<std::size_t>(p) >= pProfile->m_aValues.size()) {
                // For "User Defined" only the first profile reports unknown controls, so three
                // profiles with the same unknown control give one message; for other types they
                // give three, up to the limit.
                if (!(bUserDefined && i > 0) &&
                    vecUnrecognized.size() < CProfileType::kMaxMessages) {
                    vecUnrecognized.emplace_back(strInfoType, ChannelText(record.strFeatureKey));
                }
                continue;
            }
            CParamControl& control = *type.m_pControls[static_cast<std::size_t>(p)];
            MarkMatch(control, record);
            // Records are applied in file order, so of two that match the same control the later
            // one decides the value and the key.
            pProfile->m_aValues[static_cast<std::size_t>(p)] =
                LoadedValue(control, record.strValue);
            // The stored key replaces the one SetDefaults built from the pattern.
            pProfile->SetKey(false, p, record.strFileKey);
        }
        for (const SRecord& record : stored.vecSysVars) {
            const int q = FindStoredControl(type.m_pSysVars, WithoutSpaces(record.strInfoType),
                                            WithoutSpaces(record.strKey));
            if (q < 0 || static_cast<std::size_t>(q) >= pProfile->m_aSysValues.size()) {
                continue; // an unknown system variable is dropped without a message
            }
            CParamControl& control = *type.m_pSysVars[static_cast<std::size_t>(q)];
            MarkMatch(control, record);
            // An empty stored value leaves the default in place, yet the record counts as found
            // and its key is still taken.
            if (!record.strValue.empty()) {
                pProfile->m_aSysValues[static_cast<std::size_t>(q)] =
                    LoadedSysValue(control, record.strValue);
            }
            pProfile->SetKey(true, q, record.strFileKey);
        }
    }

    // The window's remembered selection must name a profile that still exists.
    if (type.m_nCurProfile < 0 || type.m_nCurProfile >= type.m_nProfiles) {
        // With no profiles at all the selection is 0 as well.
        type.m_nCurProfile = 0;
    }

    // The lists are replaced, not extended, so they speak of this merge alone.
    type.m_astrUnrecognized.clear();
    type.m_astrIdMismatch.clear();
    type.m_astrDefaulted.clear();
    for (const std::unique_ptr<CParamControl>& pControl : type.m_pControls) {
        const std::string strChannel = ChannelText(pControl->m_strFeatureKey);
        // A control gets at most one message, and a missing one is never also checked for its ID.
        // System variables have flags too, but nothing is reported from them here.
        if (!pControl->m_bFound) {
            AppendMessage(type.m_astrDefaulted,
                          pControl->m_strLabel + " in channel " + strChannel +
                              " not in loaded workspace and has been set to default.");
        } else if (pControl->m_bIdMismatch) {
            AppendMessage(type.m_astrIdMismatch,
                          pControl->m_strLabel + " in channel " + strChannel +
                              " has different ID in workspace, ID from local configuration "
                              "file used.");
        }
    }
    for (const auto& unrecognized : vecUnrecognized) {
        AppendMessage(type.m_astrUnrecognized, unrecognized.first + " in channel " +
                                                   unrecognized.second +
                                                   " not recognized and has been discarded.");
    }
}
