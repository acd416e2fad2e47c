// Reading the profile files an instrument sent into the input folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/ProfileFileName.h"
#include "instrument/ProfileFileText.h"
#include "instrument/StatusLine.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {

const char* const kszRemoteSpotCheck = "RemoteTavikSpotcheck1.prf";
const char* const kszPowerOnMode = "INFOTYPE_INST_POWER_ON_PATIENT_MODE";
const char* const kszSystemMode = "INFOTYPE_INST_SYSTEM_MODE";

// Feature keys of the module settings whose presence in a format-3 file marks a module key.
const char* const kaszModuleKeys[] = {
    "SKARN_KEY_VEYRA_GASVO", "SKARN_KEY_VEYRA_EEG",   "SKARN_KEY_VEYRA_TEMPERATURE",
    "SKARN_KEY_VEYRA_NIBP",  "SKARN_KEY_MORLAN_NIBP", "SKARN_KEY_MORLAN_GASVO",
};

bool IsModuleKey(const std::string& strFeatureKey)
{
    for (const char* psz : kaszModuleKeys) {
        if (strFeatureKey == psz) {
            return true;
        }
    }
    return false;
}

// The first control of the list with the InfoType name (and, in format 3, the feature key), or
// -1. Format 3 prefers, among those, the control whose key (group id) the line names as well:
// controls of the same setting in two modules (two pods) differ only by their key, and the
// value of the second must not land in the first.
int FindControl(const std::vector<std::unique_ptr<CParamControl>>& list, const SProfileLine& line,
                bool bFormat3)
{
    int nFirst = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CParamControl& control = *list[i];
        if (control.m_strInfoType != line.strName ||
            (bFormat3 && control.m_strFeatureKey != line.strFeatureKey)) {
            continue;
        }
        if (!bFormat3 || StrToUL(control.m_strKey, 16) == StrToUL(line.strKey, 16)) {
            return static_cast<int>(i);
        }
        if (nFirst < 0) {
            nFirst = static_cast<int>(i);
        }
    }
    return nFirst;
}

// The label the control gives to an instrument value; false when it has none.
bool LookUpLabel(const CParamControl& control, const std::string& strValue, std::string& strLabel)
{
    const auto it = control.m_mapValueToLabel.find(strValue);
    if (it == control.m_mapValueToLabel.end()) {
        return false;
    }
    strLabel = it->second;
    return true;
}

std::string UpToLastDot(const std::string& strText)
{
    const std::size_t nDot = strText.rfind('.');
    return nDot == std::string::npos ? std::string() : strText.substr(0, nDot);
}

// The label of an ENUM value read from a file; false when none is found (the profile's value
// then stays as it was).
bool EnumLabel(CTavikInstrument& instrument, const CParamControl& control, const SProfileLine& line,
               int nFormat, std::string& strLabel)
{
    const int nType = AtoI(line.strType);
    std::string t = instrument.RawToDisplay(line.strValue, nType);
    if (nFormat == 3 && (line.strName == "INFOTYPE_AUDIO_VOLUME_ALARM" ||
                         line.strName == "INFOTYPE_AUDIO_VOLUME_PULSEBEEP")) {
        t = instrument.RoundValueToStep(t, 25.0f);
    }
    if (LookUpLabel(control, t, strLabel)) {
        return true;
    }
    // The choices carry as many decimals as their step; the value read has two (fixed point)
    // or none. Format 3 tries the number with one, two and three decimals; format 2 only for
    // the fixed-point types, whose values would otherwise be cut to their integer part and
    // take the label of another value ("0.50" would become the "0" of "Off").
    if (nFormat == 3 || FixedPointScale(nType) != 0) {
        const double d = AtoF(t);
        for (const char* pszFormat : {"%.1f", "%.2f", "%.3f"}) {
            if (LookUpLabel(control, Format(pszFormat, d), strLabel)) {
                return true;
            }
        }
    }
    return LookUpLabel(control, UpToLastDot(t), strLabel);
}

// The ZRS server address of a format-3 file: the decimal value of the 32-bit number, the first
// part in its most significant byte.
std::string ZrsAddressText(const std::string& strValue)
{
    const std::uint32_t n = StrToUL(strValue, 10);
    if (n == 0) {
        return "0.0.0.0";
    }
    return Format("%u.%u.%u.%u", (n >> 24) & 0xFFu, (n >> 16) & 0xFFu, (n >> 8) & 0xFFu, n & 0xFFu);
}

// Every value of both lists of a new profile starts as its control's default.
void SetDefaults(const CProfileType& type, CProfile& profile)
{
    for (std::size_t p = 0; p < type.m_pControls.size() && p < profile.m_aValues.size(); ++p) {
        profile.m_aValues[p] = type.m_pControls[p]->m_strDefault;
    }
    for (std::size_t q = 0; q < type.m_pSysVars.size() && q < profile.m_aSysValues.size(); ++q) {
        profile.m_aSysValues[q] = type.m_pSysVars[q]->m_strDefault;
    }
}

// Keeps the parts of a format-3 power-on or system-mode line of "defaultprofile.prf", so that
// the writer can give them back to the instrument.
void KeepModeParts(CTavikInstrument& instrument, const SProfileLine& line)
{
    if (line.strName == kszPowerOnMode) {
        instrument.m_strPowerOnKey = line.strKey;
        instrument.m_strPowerOnId = line.strId;
        instrument.m_strPowerOnName = line.strName;
        instrument.m_strPowerOnTail = line.strFeatureKey;
    } else if (line.strName == kszSystemMode) {
        instrument.m_strSystemModeKey = line.strKey;
        instrument.m_strSystemModeId = line.strId;
        instrument.m_strSystemModeName = line.strName;
        instrument.m_strSystemModeTail = line.strFeatureKey;
        instrument.m_strSystemModeValue = line.strValue;
        instrument.m_bSystemModeFound = true;
    }
}

} // namespace

CProfileType* CTavikInstrument::FindProfileTypeForFile(const std::string& strFileName)
{
    for (int i = std::min(m_nProfileTypes, kMaxProfileTypes) - 1; i >= 0; --i) {
        CProfileType& type = m_aProfileTypes[static_cast<std::size_t>(i)];
        const auto it = type.m_mapFileToType.find(strFileName);
        if (it != type.m_mapFileToType.end() && it->second == type.m_strName) {
            return &type;
        }
    }
    return nullptr;
}

int CTavikInstrument::GetProfileSlot(const std::string& /*strTypeName*/,
                                     const std::string& strFileName)
{
    std::string strName = strFileName;
    const std::string strFrom = "User Defined";
    for (std::size_t nPos = strName.find(strFrom); nPos != std::string::npos;
         nPos = strName.find(strFrom, nPos + 6)) {
        strName.replace(nPos, strFrom.size(), "Custom");
    }
    for (int i = 0; i < kProfileSlotCount; ++i) {
        if (strName == g_astrProfileSlots[static_cast<std::size_t>(i)]) {
            return i + 1;
        }
    }
    return 0;
}

std::string CTavikInstrument::RoundValueToStep(const std::string& strValue, float fStep)
{
    const float x = SaturateToFloat(AtoF(strValue) / static_cast<double>(fStep));
    const float r = RoundHalfAwayFromZero(x);
    return Format("%i", DoubleToInt(static_cast<double>(r * fStep)));
}

bool CTavikInstrument::DeleteProfileFiles(const std::string& strFolder, std::string* pstrKept,
                                          const std::string& strPattern)
{
    bool bAllGone = true;
    for (const SFileEntry& entry : ListFolder(strFolder, strPattern)) {
        if (!entry.bFolder && !DeleteFileAt(JoinPath(strFolder, entry.strName)) && bAllGone) {
            bAllGone = false;
            if (pstrKept != nullptr) {
                *pstrKept = entry.strName;
            }
        }
    }
    return bAllGone;
}

void CTavikInstrument::LoadInstrumentProfiles()
{
    if (m_strModel == "Norrim") {
        for (std::uint32_t dwId : {0xC070021Cu, 0xC0700218u, 0xC0700210u}) {
            CopySettingToProfiles(dwId, "Adult", "Instrument", m_strInDir);
        }
    }
    DeleteAllProfiles();

    const std::vector<SFileEntry> vecFiles = ListFolder(m_strInDir, "*.prf");
    if (vecFiles.empty()) {
        return;
    }
    for (const SFileEntry& entry : vecFiles) {
        if (entry.bFolder || entry.strName == g_pszDefaultProfile ||
            entry.strName == kszRemoteSpotCheck) {
            continue;
        }
        if (!LoadProfileFile(entry.strName) && entry.strName != "Default1.prf") {
            ReportStatusLine(m_pMainWnd, Format("Error parsing %s.", entry.strName.c_str()));
        }
    }
    LoadProfileFile(kszRemoteSpotCheck);
    LoadProfileFile(g_pszDefaultProfile);
}

bool CTavikInstrument::ReadDefaultProfileModes()
{
    // The format of a write is the one of the file just fetched: without that file, a version
    // left from an earlier read must not stand in for it.
    m_strProfileVersion.clear();
    std::vector<std::string> vecLines;
    if (!ReadProfileFileLines(JoinPath(m_strInDir, g_pszDefaultProfile), vecLines)) {
        return false;
    }
    m_strProfileVersion = vecLines.empty() ? std::string() : ProfileVersionWord(vecLines[0]);
    if (AtoI(m_strProfileVersion) != 3) {
        return true;
    }
    for (std::size_t i = 1; i < vecLines.size(); ++i) {
        if (IsProfileComment(vecLines[i])) {
            continue;
        }
        KeepModeParts(*this, SplitProfileLine(vecLines[i], 3));
    }
    return true;
}

namespace {

// The instrument-wide modes of "defaultprofile.prf": the power-on profile by its slot, and the
// system mode.
void LoadInstrumentModes(CTavikInstrument& instrument, const std::vector<std::string>& vecLines,
                         int nFormat)
{
    for (std::size_t i = 1; i < vecLines.size(); ++i) {
        if (IsProfileComment(vecLines[i])) {
            continue;
        }
        const SProfileLine line = SplitProfileLine(vecLines[i], nFormat);
        if (nFormat == 3) {
            KeepModeParts(instrument, line);
        } else if (line.strName == kszSystemMode) {
            instrument.m_strSystemModeValue = line.strValue;
        }
        if (line.strName != kszPowerOnMode) {
            continue;
        }
        // Slots 2 to 12 name a profile file; 0, 1 and values outside the table none.
        const int nSlot = AtoI(line.strValue);
        if (nSlot < 2 || nSlot > kProfileSlotCount) {
            continue;
        }
        const std::string strSlotFile = g_astrProfileSlots[static_cast<std::size_t>(nSlot - 1)];
        CProfileType* pOwner = instrument.FindProfileTypeForFile(strSlotFile);
        if (pOwner != nullptr) {
            const auto it = pOwner->m_mapFileToProfile.find(strSlotFile);
            if (it != pOwner->m_mapFileToProfile.end() && it->second != nullptr) {
                it->second->m_bPowerOn = 1;
            }
        }
    }
}

// The instrument's copy of a local profile merges into that profile. False when the file is
// such a copy and its local profile was not received (the copy is then passed over);
// otherwise pProfile is the profile it merges into, or null for a profile of its own.
bool FindMergeTarget(CTavikInstrument& instrument, CProfileType& type,
                     const std::string& strFileName, int nFormat, CProfile*& pProfile)
{
    pProfile = nullptr;
    std::string strLocal;
    if (nFormat == 3 && instrument.m_strModel == "Morlan" && strFileName == "SpotCheck1.prf") {
        strLocal = strFileName;
    } else {
        const auto it = instrument.m_mapRemoteToLocal.find(strFileName);
        if (it != instrument.m_mapRemoteToLocal.end()) {
            strLocal = it->second;
        }
    }
    if (strLocal.empty()) {
        return true;
    }
    const auto it = type.m_mapFileToProfile.find(strLocal);
    if (it == type.m_mapFileToProfile.end() || it->second == nullptr) {
        return false;
    }
    pProfile = it->second;
    return true;
}

// Takes one data line into the profile: its name, the module-key mark, and the value of the
// control (or system variable) the line names, with the key of the file it belongs to.
void TakeProfileLine(CTavikInstrument& instrument, CProfileType& type, CProfile& profile,
                     const SProfileLine& line, int nFormat, int nNumber)
{
    if (line.strName == g_pszProfileLabel) {
        profile.m_strName = line.strValue;
    }
    if (nFormat == 2) {
        profile.m_bModuleKeyFound = true;
    } else if (!profile.m_bModuleKeyFound && Contains(line.strName, "INFOTYPE_VD") &&
               IsModuleKey(line.strFeatureKey)) {
        profile.m_bModuleKeyFound = true;
    }

    bool bSysVar = false;
    int nIndex = FindControl(type.m_pControls, line, nFormat == 3);
    if (nIndex < 0) {
        nIndex = FindControl(type.m_pSysVars, line, nFormat == 3);
        bSysVar = true;
    }
    if (nIndex < 0) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(nIndex);
    std::vector<std::string>& aValues = bSysVar ? profile.m_aSysValues : profile.m_aValues;
    if (n >= aValues.size()) {
        return;
    }
    const CParamControl& control = bSysVar ? *type.m_pSysVars[n] : *type.m_pControls[n];
    profile.SetKey(bSysVar, nIndex, FillFilePattern(control.m_strFilePattern, nNumber));

    std::string& strValue = aValues[n];
    if (bSysVar) {
        strValue = line.strValue;
    } else if (control.m_nKind == KIND_VALUE) {
        strValue = instrument.RawToDisplay(line.strValue, AtoI(line.strType));
    } else if (control.m_nKind == KIND_ENUM) {
        std::string strLabel;
        if (EnumLabel(instrument, control, line, nFormat, strLabel)) {
            strValue = strLabel;
        }
    } else if ((control.m_nKind == KIND_STRING || control.m_nKind == KIND_NIBP) && nFormat == 3 &&
               line.strName == g_pszZrsAddress) {
        strValue = ZrsAddressText(line.strValue);
    } else {
        strValue = line.strValue;
    }
}

// Every system variable has a value before the alarm controls follow them.
void SettleSystemVariables(CTavikInstrument& instrument, CProfileType& type, CProfile& profile)
{
    const std::size_t nSysVars = std::min(type.m_pSysVars.size(), profile.m_aSysValues.size());
    for (std::size_t q = 0; q < nSysVars; ++q) {
        if (profile.m_aSysValues[q].empty()) {
            profile.m_aSysValues[q] = type.m_pSysVars[q]->m_strDefault;
        }
    }
    for (std::size_t q = 0; q < nSysVars; ++q) {
        const CParamControl& sysVar = *type.m_pSysVars[q];
        const std::string strValue = profile.m_aSysValues[q];
        instrument.UpdateAlarmControl(&type, &profile, StrToUL(sysVar.m_strInfoTypeId, 16),
                                      StrToUL(sysVar.m_strKey, 16), strValue);
    }
}

} // namespace

bool CTavikInstrument::LoadProfileFile(const std::string& strFileName)
{
    std::vector<std::string> vecLines;
    if (!ReadProfileFileLines(JoinPath(m_strInDir, strFileName), vecLines)) {
        return false;
    }
    const bool bDefaultProfile = strFileName == g_pszDefaultProfile;
    CProfileType* pType = bDefaultProfile ? nullptr : FindProfileTypeForFile(strFileName);
    if (!bDefaultProfile && pType == nullptr) {
        return false;
    }
    m_strProfileVersion = vecLines.empty() ? std::string() : ProfileVersionWord(vecLines[0]);
    const int nFormat = AtoI(m_strProfileVersion);
    if (nFormat != 2 && nFormat != 3) {
        ReportStatusLine(m_pMainWnd, g_pszIncompatibleVersion);
        return false;
    }
    if (bDefaultProfile) {
        LoadInstrumentModes(*this, vecLines, nFormat);
        return false;
    }

    CProfileType& type = *pType;
    CProfile* pProfile = nullptr;
    if (!FindMergeTarget(*this, type, strFileName, nFormat, pProfile)) {
        return true;
    }
    const int nNumber = ProfileNumber(strFileName);
    for (std::size_t i = 1; i < vecLines.size(); ++i) {
        if (IsProfileComment(vecLines[i])) {
            continue;
        }
        if (pProfile == nullptr) {
            pProfile = type.AddProfile("Empty");
            pProfile->m_strFileName = strFileName;
            type.m_mapFileToProfile[strFileName] = pProfile;
            SetDefaults(type, *pProfile);
        }
        TakeProfileLine(*this, type, *pProfile, SplitProfileLine(vecLines[i], nFormat), nFormat,
                        nNumber);
    }
    if (pProfile != nullptr) {
        SettleSystemVariables(*this, type, *pProfile);
    }
    return true;
}
