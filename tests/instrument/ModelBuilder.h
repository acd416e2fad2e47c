/*
 * Assembles profile types directly in memory, without configuration text. Controls and system
 * variables go in first, then profiles, because AddProfile fills a profile from the defaults of
 * the controls present at that moment. A value belongs to its control by index alone, and Value
 * uses that pairing to turn an InfoType name into a reference a test can read or write.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "instrument/ParamControl.h"
#include "instrument/ProfileType.h"

// Builds small configured profile types for the tests, the way the configuration reader
// leaves them: controls in list order with their counts, profiles sized to the type.
namespace model {

struct SControl
{
    SControl(std::string strInfoType_, std::string strId_, std::string strKey_ = "0x00B0",
             int nKind_ = KIND_ENUM, int nType_ = 2, std::string strDefault_ = "",
             std::string strFilePattern_ = "Custom%d.prf",
             std::string strFeatureKey_ = "MODULE_KEY_SPO2", std::string strLabel_ = "")
        : strInfoType(std::move(strInfoType_)), strId(std::move(strId_)),
          strKey(std::move(strKey_)), nKind(nKind_), nType(nType_),
          strDefault(std::move(strDefault_)), strFilePattern(std::move(strFilePattern_)),
          strFeatureKey(std::move(strFeatureKey_)), strLabel(std::move(strLabel_))
    {}

    std::string strInfoType;
    std::string strId;
    std::string strKey;
    int nKind;
    int nType;
    std::string strDefault;
    std::string strFilePattern;
    std::string strFeatureKey;
    std::string strLabel;
};

// bSysVar picks the list and overrides the kind in c. The returned reference stays valid while
// more controls are added, since the list holds pointers and the control itself does not move.
inline CParamControl& AddControl(CProfileType& type, const SControl& c, bool bSysVar = false)
{
    auto pControl = std::make_unique<CParamControl>();
    pControl->m_strInfoType = c.strInfoType;
    pControl->m_strInfoTypeId = c.strId;
    pControl->m_strKey = c.strKey;
    pControl->m_nKind = bSysVar ? KIND_SYSVAR : c.nKind;
    pControl->m_nType = c.nType;
    pControl->m_strDefault = c.strDefault;
    pControl->m_strFilePattern = c.strFilePattern;
    pControl->m_strFeatureKey = c.strFeatureKey;
    pControl->m_strLabel = c.strLabel.empty() ? c.strInfoType : c.strLabel;
    // Taken before the move below, which leaves pControl null.
    CParamControl& control = *pControl;
    if (bSysVar) {
        type.m_pSysVars.push_back(std::move(pControl));
        type.m_nSysVars = static_cast<int>(type.m_pSysVars.size());
    } else {
        type.m_pControls.push_back(std::move(pControl));
        type.m_nControls = static_cast<int>(type.m_pControls.size());
    }
    return control;
}

// ENUM choices: each label with its instrument value.
inline void SetChoices(CParamControl& control,
                       const std::vector<std::pair<std::string, std::string>>& vecChoices)
{
    // Clearing first makes a second call replace the choices instead of adding to them. If two
    // labels share a value, both stay in the list and the value maps back to the later label.
    control.m_listChoices.clear();
    control.m_mapLabelToValue.clear();
    control.m_mapValueToLabel.clear();
    for (const auto& choice : vecChoices) {
        control.m_listChoices.push_back(choice.first);
        control.m_mapLabelToValue[choice.first] = choice.second;
        control.m_mapValueToLabel[choice.second] = choice.first;
    }
    control.m_nChoices = static_cast<int>(vecChoices.size());
}

// Choices whose labels are their values: the integers from nFirst to nLast, after "Off".
inline void SetNumberChoices(CParamControl& control, int nFirst, int nLast)
{
    // For example, 1 to 3 gives Off, 1, 2, 3, so four choices; with nFirst above nLast only Off
    // remains.
    std::vector<std::pair<std::string, std::string>> vec = {{"Off", "Off"}};
    for (int n = nFirst; n <= nLast; ++n) {
        vec.emplace_back(std::to_string(n), std::to_string(n));
    }
    SetChoices(control, vec);
}

inline CProfile& AddProfile(CProfileType& type, const std::string& strName,
                            const std::string& strFileName)
{
    CProfile* pProfile = type.AddProfile(strName);
    pProfile->m_strFileName = strFileName;
    // A second profile with the same file name takes over this entry.
    type.m_mapFileToProfile[strFileName] = pProfile;
    for (std::size_t p = 0; p < type.m_pControls.size(); ++p) {
        // Plain indexing does not grow the array, so type.AddProfile must already have sized it to
        // the control list.
        pProfile->m_aValues[p] = type.m_pControls[p]->m_strDefault;
    }
    for (std::size_t q = 0; q < type.m_pSysVars.size(); ++q) {
        pProfile->m_aSysValues[q] = type.m_pSysVars[q]->m_strDefault;
    }
    return *pProfile;
}

// The profile's value of the first control with this InfoType name.
inline std::string& Value(CProfileType& type, CProfile& profile, const std::string& strInfoType)
{
    // Controls are searched before system variables, so a control wins when both lists hold the
    // name.
    for (std::size_t p = 0; p < type.m_pControls.size(); ++p) {
        if (type.m_pControls[p]->m_strInfoType == strInfoType) {
            return profile.m_aValues[p];
        }
    }
    for (std::size_t q = 0; q < type.m_pSysVars.size(); ++q) {
        if (type.m_pSysVars[q]->m_strInfoType == strInfoType) {
            return profile.m_aSysValues[q];
        }
    }
    // An unknown name still needs something to refer to. This string is shared by the calls and
    // emptied on each miss, so text written to it never reaches a profile or shows up in a later
    // miss.
    static std::string strNone;
    strNone.clear();
    return strNone;
}

} // namespace model
