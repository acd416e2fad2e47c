// Writing the edited profiles as profile files for the instrument.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "instrument/CustomProfileCount.h"
#include "instrument/ProfileFileName.h"
#include "instrument/ProfileFileText.h"
#include "instrument/StatusLine.h"
#include "instrument/TavikInstrument.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/SystemMessage.h"
#include "platform/Text1252.h"

namespace {

// Below this revision Morlan instruments take no CCHD file and Quillet instruments (of the
// smaller profile set) only the instrument profile.
constexpr int kRevCchdAndQuillet = 0x1032;
// Profiles of the smaller profile set.
constexpr int kSmallProfileSet = 5;

const char* const kszHeader2 = "#InfoType,Type,Value,Sticky,Changeable";
const char* const kszHeader3 = "#InfoType,Key,Type,Value,Sticky,Changeable,Comment";
// The header of a format-3 "defaultprofile.prf", as the instrument's own files have it.
const char* const kszDefaultHeader3 = "#InfoType,Type,Value,Sticky,Changeable,Comment";
// The two refusals are the instrument's texts, blanks included.
const char* const kszTooManyCustom = "Please check the device compatibility, Cannot write more "
                                     "than 5  custom profiles to this device.";
const char* const kszColourRefused = "The color: %s is not compatible with this device,Please "
                                     "Select a Color that is Compatible with this Device";
// Colours the smaller profile set does not have.
const char* const kaszNewColours[] = {"Green", "Blue", "Purple", "Lime", "Teal", "Amber"};

// The Norrim keys of the settings that travel in the "RemoteTavik" files, and in the others.
const std::uint32_t kadwRemoteKeys[] = {0x10101000, 0x10101010, 0x10106000};
const std::uint32_t kadwLocalKeys[] = {
    0x301000,   0x301010,   0x306000,   0x10202000, 0x10203000, 0x10204000, 0x10205000, 0x10206000,
    0x10207000, 0x10207010, 0x10207020, 0x10208000, 0x10208010, 0x10208020, 0x10403000, 0x10405000,
};

// Writes the text as the whole file, created or emptied first; false when it cannot be opened
// or written. The file is closed again in every case.
bool WriteText(const std::string& strPath, const std::string& strText)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr) {
        DiagWrite("Cannot create " + strPath + "\n");
        return false;
    }
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    const bool bClosed = std::fclose(pFile) == 0;
    if (!bWritten || !bClosed) {
        DiagWrite("Cannot write " + strPath + "\n");
    }
    return bWritten && bClosed;
}

// The file of a profile for one of its type's patterns: the pattern with the profile number.
std::string ProfileFileFor(const std::string& strPattern, const CProfile& profile)
{
    return FillFilePattern(strPattern, ProfileNumber(profile.m_strFileName));
}

// The ZRS server address a.b.c.d as the signed decimal value of the 32-bit number with a in
// its most significant byte. The parts are decimal, as the grid checks them ("010" is 10).
std::string ZrsAddressNumber(const std::string& strAddress)
{
    std::uint32_t n = 0;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nDot = strAddress.find('.', nStart);
        const std::string strPart =
            strAddress.substr(nStart, nDot == std::string::npos ? nDot : nDot - nStart);
        n = n * 256u + StrToUL(strPart, 10);
        if (nDot == std::string::npos) {
            break;
        }
        nStart = nDot + 1;
    }
    return Format("%d", static_cast<std::int32_t>(n));
}

} // namespace

bool CTavikInstrument::IsKeyAllowed(const std::string& strFileName, const std::string& strKey)
{
    if (m_strModel != "Norrim") {
        return true;
    }
    const std::uint32_t dwKey = StrToUL(strKey, 16);
    if (Contains(strFileName, "RemoteTavik")) {
        return std::find(std::begin(kadwRemoteKeys), std::end(kadwRemoteKeys), dwKey) !=
               std::end(kadwRemoteKeys);
    }
    return std::find(std::begin(kadwLocalKeys), std::end(kadwLocalKeys), dwKey) !=
           std::end(kadwLocalKeys);
}

namespace {

// The Value column of one control of a profile.
std::string ValueColumn(CTavikInstrument& instrument, const CParamControl& control,
                        const std::string& strValue, const CProfile& profile, bool bSysVar,
                        int nFormat)
{
    if (control.m_strInfoType == g_pszProfileLabel) {
        return profile.m_strName;
    }
    if (bSysVar) {
        return strValue;
    }
    if (nFormat == 3 && control.m_strInfoType == g_pszZrsAddress) {
        return ZrsAddressNumber(strValue);
    }
    std::string strRaw;
    switch (control.m_nKind) {
    case KIND_VALUE:
        strRaw = strValue;
        instrument.DisplayToRaw(&control, strRaw);
        return strRaw;
    case KIND_ENUM: {
        // A value that is no label of the control (a value kept from elsewhere) is written as
        // the number it reads as, not as the instrument value of some other label.
        const auto it = control.m_mapLabelToValue.find(strValue);
        if (it != control.m_mapLabelToValue.end()) {
            strRaw = it->second;
        } else {
            DiagWrite("No choice " + strValue + " in " + control.m_strInfoType + "\n");
            strRaw = strValue;
        }
        instrument.DisplayToRaw(&control, strRaw);
        return strRaw;
    }
    default:
        return strValue;
    }
}

// What in a written value would change the file's meaning: a line break ends its line, and
// the rest would be read by the instrument as a line of its own; a comma in a text (a profile
// name or a STRING value) ends its field, and the value would be cut there when read back.
struct SValueFaults
{
    bool bLineBreak = false;
    bool bComma = false;

    void Check(const CParamControl& control, const std::string& strColumn)
    {
        bLineBreak |= strColumn.find_first_of("\r\n") != std::string::npos;
        if (control.m_strInfoType == g_pszProfileLabel || control.m_nKind == KIND_STRING) {
            bComma |= strColumn.find(',') != std::string::npos;
        }
    }
};

// The text of one profile file f of a profile: version line, header and data lines.
std::string ProfileFileText(CTavikInstrument& instrument, const CProfileType& type,
                            const CProfile& profile, const std::string& f, int nFormat,
                            SValueFaults& faults)
{
    std::string strText = "#Version " + instrument.m_strProfileVersion + "\n";
    strText += nFormat == 2 ? kszHeader2 : kszHeader3;
    strText += '\n';
    auto addLines = [&](const std::vector<std::unique_ptr<CParamControl>>& list,
                        const std::vector<std::string>& aValues,
                        const std::vector<std::string>& aKeys, bool bSysVar) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const CParamControl& control = *list[i];
            const std::string strValue = i < aValues.size() ? aValues[i] : std::string();
            if (nFormat == 2) {
                if (Contains(control.m_strInfoType, "HEMX_ALT2") ||
                    (!bSysVar && (Contains(control.m_strInfoType, "HISTOGRAM") ||
                                  Contains(control.m_strInfoType, "VIGILO_ENCRYPTION")))) {
                    continue;
                }
                if (i >= aKeys.size() || aKeys[i] != f) {
                    continue;
                }
                const std::string strColumn =
                    ValueColumn(instrument, control, strValue, profile, bSysVar, 2);
                faults.Check(control, strColumn);
                strText += control.m_strInfoType + "," + Format("%d", control.m_nType) + "," +
                           strColumn + ",1,1\n";
            } else {
                if (!instrument.IsKeyAllowed(f, control.m_strKey)) {
                    continue;
                }
                const int nType = control.m_strInfoType == g_pszZrsAddress ? 2 : control.m_nType;
                const std::string strColumn =
                    ValueColumn(instrument, control, strValue, profile, bSysVar, 3);
                faults.Check(control, strColumn);
                strText += control.m_strInfoTypeId + "," + control.m_strKey + "," +
                           Format("%d", nType) + "," + strColumn + ",1,1,#" +
                           control.m_strInfoType + "," + control.m_strFeatureKey + "\n";
            }
        }
    };
    addLines(type.m_pControls, profile.m_aValues, profile.m_aKeys, false);
    addLines(type.m_pSysVars, profile.m_aSysValues, profile.m_aSysKeys, true);
    return strText;
}

} // namespace

namespace {

// What the connected instrument is, as far as the writer's refusals and the files it leaves
// out are concerned.
struct SWriteTarget
{
    int nFormat = 0;
    int nCapacity = 0;
    bool bPolicy = false;
    bool bOldRevision = false; // below the revision of CCHD files and of Quillet's profiles
    bool bSmallSet = false;
    bool bMorlan = false;
    bool bNorrim = false;
    bool bQuillet = false;

    // A type the instrument does not take at all.
    bool IsPassedOver(const CProfileType& type) const
    {
        return (bMorlan && type.m_strName == "CCHD" && bOldRevision) ||
               (bMorlan && type.m_strName == "VitalSignsCheck" && !bPolicy) ||
               (bQuillet && type.m_strName != "Instrument" && bOldRevision) ||
               (bNorrim && type.m_strName == "VitalSignsCheck" && !bPolicy);
    }
};

// The compatibility pass over every file of every profile, before anything is written.
class CCompatibilityPass
{
public:
    CCompatibilityPass(CTavikInstrument& instrument, const SWriteTarget& target)
        : m_instrument(instrument), m_target(target), m_bQuilletAllowed(!target.bOldRevision)
    {}

    // False when the write is refused.
    bool Run()
    {
        const int nTypes = std::min(m_instrument.m_nProfileTypes, CInstrument::kMaxProfileTypes);
        std::size_t nTotalProfiles = 0;
        for (int t = 0; t < nTypes; ++t) {
            const CProfileType& type = m_instrument.m_aProfileTypes[static_cast<std::size_t>(t)];
            nTotalProfiles += type.m_listProfiles.size();
            for (const auto& pProfile : type.m_listProfiles) {
                for (const std::string& strPattern : type.m_listFilePatterns) {
                    if (!CheckFile(type, *pProfile, ProfileFileFor(strPattern, *pProfile))) {
                        return false;
                    }
                }
            }
        }
        if (nTotalProfiles == 1 &&
            (!m_bCchdWritable || !m_bMorlanCheckWritable || !m_bNorrimCheckWritable)) {
            return false; // the only profile cannot be written
        }
        for (const std::string& strName : m_vecRefused) {
            ReportStatusLine(
                m_instrument.m_pMainWnd,
                Format("%s file is not created for this version of kiv-67.", strName.c_str()));
        }
        return !m_target.bQuillet || m_bQuilletAllowed;
    }

private:
    // The rules for one file f, in their order; false when the write is refused.
    bool CheckFile(const CProfileType& type, const CProfile& profile, const std::string& f)
    {
        const SWriteTarget& t = m_target;
        COwnerWindow* pWnd = m_instrument.m_pMainWnd;
        const std::size_t nPatterns = type.m_listFilePatterns.size();
        if (t.bMorlan && StartsWith(f, "CCHD") && nPatterns == 1 && t.bOldRevision) {
            ReportStatusLine(pWnd, "CCHD profile file is not created for this Kiv-97 version.",
                             true);
            m_bCchdWritable = false;
            return true;
        }
        if (t.bMorlan && EndsWith(f, "SpotCheck1.prf") && nPatterns == 1 && !t.bPolicy) {
            ReportStatusLine(
                pWnd, "Vital Signs Check profile file is not created for this Kiv-97 version.",
                true);
            m_bMorlanCheckWritable = false;
            return true;
        }
        if (t.bNorrim && EndsWith(f, "Check1.prf") && nPatterns == 2 && !t.bPolicy) {
            m_bNorrimCheckWritable = false;
            if (!m_bNorrimCheckTold) {
                m_bNorrimCheckTold = true;
                ReportStatusLine(
                    pWnd, "Vital Signs Check profile file is not created for this Norrim version.",
                    true);
                return true;
            }
        }
        if (t.bQuillet && t.bOldRevision && t.bSmallSet) {
            if (!StartsWith(f, "Inst")) {
                m_vecRefused.push_back(f);
                return true;
            }
            m_bQuilletAllowed = true;
        }
        if (!t.bQuillet && g_nCustomProfileCount.load() > t.nCapacity) {
            ShowSystemMessage(pWnd, kszTooManyCustom);
            return false;
        }
        if (!t.bQuillet && StartsWith(f, "Cust") && t.bSmallSet) {
            for (const std::string& strValue : profile.m_aValues) {
                for (const char* pszColour : kaszNewColours) {
                    if (strValue == pszColour) {
                        ShowSystemMessage(pWnd, Format(kszColourRefused, strValue.c_str()));
                        return false;
                    }
                }
            }
        }
        return true;
    }

    CTavikInstrument& m_instrument;
    const SWriteTarget& m_target;
    bool m_bCchdWritable = true;
    bool m_bMorlanCheckWritable = true;
    bool m_bNorrimCheckWritable = true;
    bool m_bNorrimCheckTold = false;
    bool m_bQuilletAllowed;
    std::vector<std::string> m_vecRefused;
};

// One profile file to be written.
struct SOutputFile
{
    const CProfileType* pType;
    const CProfile* pProfile;
    std::string f;
    std::string strText;
};

// Makes every file before the output folder is emptied. Two profiles of a type whose file
// names carry the same number (a workspace may hold such a pair) would be written into one
// file; a value with a line break (a workspace keeps texts as stored) would add a setting line
// of its own, a text with a comma would be cut. Each refuses the write (false).
bool MakeOutputFiles(CTavikInstrument& instrument, const SWriteTarget& target,
                     std::vector<SOutputFile>& vecFiles)
{
    std::set<std::string> setNames;
    const int nTypes = std::min(instrument.m_nProfileTypes, CInstrument::kMaxProfileTypes);
    for (int t = 0; t < nTypes; ++t) {
        const CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(t)];
        if (target.IsPassedOver(type)) {
            continue;
        }
        for (const auto& pProfile : type.m_listProfiles) {
            for (const std::string& strPattern : type.m_listFilePatterns) {
                const std::string f = ProfileFileFor(strPattern, *pProfile);
                const char* pszRefusal = nullptr;
                SValueFaults faults;
                std::string strText;
                if (!setNames.insert(f).second) {
                    pszRefusal = "Two profiles would be written to %s; nothing is written.";
                } else {
                    strText =
                        ProfileFileText(instrument, type, *pProfile, f, target.nFormat, faults);
                    if (faults.bLineBreak) {
                        pszRefusal = "A value for %s holds a line break; nothing is written.";
                    } else if (faults.bComma) {
                        pszRefusal = "A value for %s holds a comma; nothing is written.";
                    }
                }
                if (pszRefusal != nullptr) {
                    ReportStatusLine(instrument.m_pMainWnd, Format(pszRefusal, f.c_str()));
                    return false;
                }
                vecFiles.push_back({&type, pProfile.get(), f, std::move(strText)});
            }
        }
    }
    return true;
}

// The text of "defaultprofile.prf" for the power-on profile of the file: its power-on line
// and, in format 3 for every family but Tavik, the instrument's system mode.
std::string DefaultProfileText(CTavikInstrument& I, const SWriteTarget& target,
                               const SOutputFile& powerOn, bool bSystemMode)
{
    const int nSlot = I.GetProfileSlot(powerOn.pType->m_strName, powerOn.pProfile->m_strFileName);
    std::string strText = "#Version " + I.m_strProfileVersion + "\n";
    if (target.nFormat == 2) {
        return strText + kszHeader2 + "\n" + powerOn.pType->m_strPowerOnInfoType +
               Format(",2,%d,1,1\n", nSlot);
    }
    strText += std::string(kszDefaultHeader3) + "\n" + I.m_strPowerOnId + "," + I.m_strPowerOnKey +
               Format(",2,%d,1,1,#", nSlot) + I.m_strPowerOnName + "," + I.m_strPowerOnTail + "\n";
    if (bSystemMode) {
        strText += I.m_strSystemModeId + "," + I.m_strSystemModeKey + ",2," +
                   I.m_strSystemModeValue + ",1,1,#" + I.m_strSystemModeName + "," +
                   I.m_strSystemModeTail + "\n";
    }
    return strText;
}

} // namespace

int CTavikInstrument::WriteProfileFiles()
{
    // Without a known format nothing is written: files of a guessed format, or empty ones,
    // would change the instrument's settings in ways nobody chose.
    SWriteTarget target;
    target.nFormat = AtoI(m_strProfileVersion);
    if (target.nFormat != 2 && target.nFormat != 3) {
        ReportStatusLine(m_pMainWnd, g_pszIncompatibleVersion);
        return 0;
    }
    target.nCapacity = m_session.GetCustomProfileCount();
    target.bPolicy = m_session.m_bPolicySupported;
    target.bOldRevision = m_nProtocolVersion < kRevCchdAndQuillet;
    target.bSmallSet = target.nCapacity <= kSmallProfileSet;
    target.bMorlan = m_strModel == "Morlan";
    target.bNorrim = m_strModel == "Norrim";
    target.bQuillet = m_strModel == "Quillet";

    std::vector<SOutputFile> vecFiles;
    if (!CCompatibilityPass(*this, target).Run() || !MakeOutputFiles(*this, target, vecFiles)) {
        return 0;
    }
    // A file left from an earlier write would be sent with this write's files.
    std::string strKept;
    if (!DeleteProfileFiles(m_strOutDir, &strKept)) {
        ReportStatusLine(m_pMainWnd, Format(g_pszNotDeleted, strKept.c_str()));
        return 0;
    }
    const SOutputFile* pPowerOn = nullptr;
    for (const SOutputFile& file : vecFiles) {
        if (!WriteText(JoinPath(m_strOutDir, file.f), file.strText)) {
            return 0;
        }
        // Only the first power-on profile met is named.
        if (pPowerOn == nullptr && file.pProfile->m_bPowerOn != 0) {
            pPowerOn = &file;
        }
    }
    if (pPowerOn != nullptr) {
        const bool bSystemMode = target.nFormat == 3 && m_bSystemModeFound &&
                                 (target.bMorlan || target.bQuillet || target.bNorrim);
        if (!WriteText(JoinPath(m_strOutDir, g_pszDefaultProfile),
                       DefaultProfileText(*this, target, *pPowerOn, bSystemMode))) {
            return 0;
        }
        if (bSystemMode) {
            m_bSystemModeFound = false;
        }
    }
    ReportStatusLine(m_pMainWnd,
                     Format("Temporary files written to %s.", PathText(m_strOutDir).c_str()));
    return 1;
}
