// Profile management: adding, renaming, the power-on profile, defaults and copying one
// profile's settings to the others.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/AddProfileDlg.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"
#include "instrument/ControlLookup.h"
#include "instrument/Instrument.h"
#include "instrument/PlainMessage.h"
#include "instrument/ProfileFileName.h"
#include "platform/Text1252.h"

namespace {
// A position beyond the vector is ignored and the vector never grows, so a value list shorter than
// its control list is tolerated.
void SetValue(std::vector<std::string>& vecValues, std::size_t nPos, const std::string& strValue)
{
    if (nPos < vecValues.size())
        vecValues[nPos] = strValue;
}

// Gives an empty string for a position beyond the vector.
std::string ValueAt(const std::vector<std::string>& vecValues, std::size_t nPos)
{
    return nPos < vecValues.size() ? vecValues[nPos] : std::string();
}

// The position of the first control of the list that the predicate accepts, or -1.
template <class Pred> int FindControl(const ControlList& list, Pred pred)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (pred(*list[i]))
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

void CZoktDlg::ConnectProfileCommands()
{
    connect(m_pAddProfile, &QPushButton::clicked, this, [this] { OnAddProfile(); });
    connect(m_pRename, &QPushButton::clicked, this, [this] { OnRenameProfile(); });
    connect(m_pDefaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(m_pApplyAll, &QPushButton::clicked, this, [this] { OnApplyToAllProfiles(); });
    // The user's click only: the window ticks the box itself as profiles are shown.
    connect(m_pPowerOn, &QCheckBox::clicked, this, [this] { OnPowerOnCheck(); });
}

void CZoktDlg::OnAddProfile()
{
    CommitOpenEdits();
    CProfileType* pType = GetCurrentProfileType();
    if (!pType)
        return;
    int nMax = 0;
    if (!m_pInstrument->IsProfileAllowed(pType->m_strName, pType->m_nProfiles, &nMax)) {
        ShowPlainMessage(this, "No more profiles are allowed for this profile type.");
        return;
    }
    std::string strName;
    if (IsOneOf(pType->m_strName, {"Adult", "Neonatal", "Custom", "Instrument", "Pediatric",
                                   "VitalSignsCheck", "CCHD"})) {
        strName = pType->m_strName;
    } else {
        CAddProfileDlg dlg(this, this);
        if (dlg.DoModalEx(&strName, &pType->m_listProfiles, false) != CAddProfileDlg::IDOK)
            return;
    }

    auto pProfile = std::make_unique<CProfile>(strName, pType->m_nControls, pType->m_nSysVars);
    pType->AssignProfileFileName(pProfile.get(), nMax, this);
    // The type has told the user that no file name is free: a profile without one could be
    // neither written nor told apart, so nothing is added.
    if (pProfile->m_strFileName.empty())
        return;
    int nNumber = ProfileNumber(pProfile->m_strFileName);
    bool bLabel = !IsOneOf(strName, {"Instrument", "CCHD", "VitalSignsCheck"});
    for (std::size_t k = 0; k < pType->m_pControls.size(); ++k) {
        const CParamControl& control = *pType->m_pControls[k];
        SetValue(pProfile->m_aValues, k, k == 0 && bLabel ? strName : control.m_strDefault);
        pProfile->SetKey(false, static_cast<int>(k),
                         FillFilePattern(control.m_strFilePattern, nNumber));
    }
    for (std::size_t k = 0; k < pType->m_pSysVars.size(); ++k) {
        const CParamControl& control = *pType->m_pSysVars[k];
        SetValue(pProfile->m_aSysValues, k, control.m_strDefault);
        pProfile->SetKey(true, static_cast<int>(k),
                         FillFilePattern(control.m_strFilePattern, nNumber));
    }

    // The new entry is selected by its place: a search by name could stop at another profile
    // that begins the same way, whose values the next edit would then overwrite.
    int nIndex = static_cast<int>(pType->m_listProfiles.size());
    m_pProfileBox->addItem(ToQString(strName));
    m_pProfileBox->setCurrentIndex(nIndex);
    pType->m_listProfiles.push_back(std::move(pProfile));
    pType->m_nProfiles = static_cast<int>(pType->m_listProfiles.size());
    pType->m_nCurProfile = nIndex;
    UpdateCustomProfileCount();
    ShowProfileType(pType);
    UpdateControls();
}

void CZoktDlg::OnRenameProfile()
{
    CommitOpenEdits();
    CProfileType* pType = GetCurrentProfileType();
    CProfile* pProfile = GetCurrentProfile(pType);
    if (!pProfile)
        return;
    CAddProfileDlg dlg(this, this);
    if (dlg.DoModalEx(&pProfile->m_strName, &pType->m_listProfiles, true) != CAddProfileDlg::IDOK)
        return;
    FillProfileBox(*pType);
    int nSelect = 0;
    for (std::size_t i = 0; i < pType->m_listProfiles.size(); ++i) {
        if (pType->m_listProfiles[i]->m_strName == pProfile->m_strName)
            nSelect = static_cast<int>(i);
    }
    m_pProfileBox->setCurrentIndex(m_pProfileBox->count() > 0 ? nSelect : -1);
    ShowProfileType(pType);
    UpdateControls();
}

void CZoktDlg::OnPowerOnCheck()
{
    CProfile* pCurrent = GetCurrentProfile(GetCurrentProfileType());
    if (!pCurrent)
        return;
    // A clicked signal arrives after the box has changed, so this is the state the user has just
    // chosen.
    if (m_pPowerOn->isChecked()) {
        // One power-on profile for the whole instrument.
        for (int i = 0; i < m_pInstrument->m_nProfileTypes && i < CInstrument::kMaxProfileTypes;
             ++i) {
            for (std::unique_ptr<CProfile>& pProfile :
                 m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)].m_listProfiles)
                pProfile->m_bPowerOn = 0;
        }
        // Set after the loop, which has cleared the mark on this profile too. Unticking takes the
        // other branch and touches the current profile only, so an instrument may have no power-on
        // profile.
        pCurrent->m_bPowerOn = 1;
        m_pPowerOn->setChecked(true);
    } else {
        m_pPowerOn->setChecked(false);
        pCurrent->m_bPowerOn = 0;
    }
}

// Puts the defaults into the current profile's controls only; its system variables and the other
// profiles keep their values.
void CZoktDlg::OnDefaults()
{
    // An edit still open would otherwise land on top of the defaults.
    CommitOpenEdits();
    CProfileType* pType = GetCurrentProfileType();
    CProfile* pProfile = GetCurrentProfile(pType);
    if (!pProfile)
        return;
    for (std::size_t k = 0; k < pType->m_pControls.size(); ++k) {
        const CParamControl& control = *pType->m_pControls[k];
        SetValue(pProfile->m_aValues, k, control.m_strDefault);
        // The instrument is told of each default as it is stored, with the type id and the key
        // turned from hexadecimal text into numbers.
        m_pInstrument->UpdateAlarmControl(pType, pProfile, HexValue(control.m_strInfoTypeId),
                                          HexValue(control.m_strKey), control.m_strDefault);
    }
    // The grids must be refilled from the profile, or the next CollectListValues would write the
    // old texts back over the defaults.
    ShowProfileType(pType);
}

void CZoktDlg::OnApplyToAllProfiles()
{
    CommitOpenEdits();
    CProfileType* pCurrentType = GetCurrentProfileType();
    CProfile* pSource = GetCurrentProfile(pCurrentType);
    if (!pSource)
        return;
    const ControlList& listControls = pCurrentType->m_pControls;
    const ControlList& listSysVars = pCurrentType->m_pSysVars;
    for (int nType = 0;
         nType < m_pInstrument->m_nProfileTypes && nType < CInstrument::kMaxProfileTypes; ++nType) {
        CProfileType& type = m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(nType)];
        for (std::unique_ptr<CProfile>& pTarget : type.m_listProfiles) {
            if (pTarget->m_strName == "Empty")
                break;
            if (IsSpecialProfileName(pTarget->m_strName) ||
                pTarget->m_strName == pSource->m_strName)
                continue;
            for (std::size_t i = 0; i < listControls.size(); ++i) {
                const CParamControl& c = *listControls[i];
                if (IsOneOf(c.m_strInfoType,
                            {"INFOTYPE_INST_PROFILE_LABEL", "INFOTYPE_HW_PROFILE_LED_COLOR",
                             "INFOTYPE_INST_PATIENTCATEGORY"}))
                    continue;
                int nPos = FindControl(type.m_pControls, [&c](const CParamControl& d) {
                    return d.m_strInfoTypeId == c.m_strInfoTypeId &&
                           d.m_strFeatureKey == c.m_strFeatureKey;
                });
                if (nPos >= 0)
                    SetValue(pTarget->m_aValues, static_cast<std::size_t>(nPos),
                             ValueAt(pSource->m_aValues, i));
            }
            for (std::size_t i = 0; i < listSysVars.size(); ++i) {
                const CParamControl& s = *listSysVars[i];
                int nPos = FindControl(type.m_pSysVars, [&s](const CParamControl& d) {
                    return d.m_strInfoType == s.m_strInfoType &&
                           d.m_strFeatureKey == s.m_strFeatureKey;
                });
                if (nPos >= 0)
                    SetValue(pTarget->m_aSysValues, static_cast<std::size_t>(nPos),
                             ValueAt(pSource->m_aSysValues, i));
            }
        }
    }
    RefreshProfiles();
}
