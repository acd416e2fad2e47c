// Loads arbitrary bytes as a workspace into a small configured instrument. A load that fails
// or meets an older format changes nothing; a load that succeeds keeps the model's counts and
// array sizes, and what it loaded saves and loads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "instrument/Archive.h"
#include "instrument/TavikInstrument.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends one control to the list that bSysVar selects. The order of the calls fixes each
// control's index, and the value and key arrays of a profile are expected to match these lists in
// length.
void AddControl(CProfileType& type, const char* pszInfoType, const char* pszId, int nKind,
                const char* pszDefault, bool bSysVar)
{
    auto pControl = std::make_unique<CParamControl>();
    pControl->m_strInfoType = pszInfoType;
    pControl->m_strInfoTypeId = pszId;
    pControl->m_strKey = "0x00B0";
    pControl->m_strFeatureKey = "MODULE_KEY_SPO2";
    pControl->m_strLabel = pszInfoType;
    pControl->m_strFilePattern = "Custom%d.prf";
    pControl->m_strDefault = pszDefault;
    pControl->m_nKind = nKind;
    pControl->m_nType = 2;
    // A choice lives in three places that must agree: the ordered labels and the two maps. "90 %"
    // maps to "90" and "90" back to "90 %", so either form can be looked up.
    if (nKind == KIND_ENUM) {
        for (const auto& [pszLabel, pszValue] :
             {std::pair{"Off", "Off"}, {"90 %", "90"}, {"95 %", "95"}}) {
            pControl->m_listChoices.push_back(pszLabel);
            pControl->m_mapLabelToValue[pszLabel] = pszValue;
            pControl->m_mapValueToLabel[pszValue] = pszLabel;
        }
    }
    (bSysVar ? type.m_pSysVars : type.m_pControls).push_back(std::move(pControl));
    // Both counts are taken from the lists after the insertion, so they hold whichever list grew.
    type.m_nControls = static_cast<int>(type.m_pControls.size());
    type.m_nSysVars = static_cast<int>(type.m_pSysVars.size());
}

// Must give the same model on every call: the target configures two instruments with it and
// compares their saved bytes.
void Configure(CTavikInstrument& instrument)
{
    instrument.m_strFamily = "Tavik";
    instrument.m_nProfileTypes = 2;
    for (int i = 0; i < 2; ++i) {
        CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(i)];
        type.m_strName = i == 0 ? "Adult" : "User Defined";
        AddControl(type, "INFOTYPE_INST_PROFILE_LABEL", "C0100004", KIND_STRING, "", false);
        AddControl(type, "INFOTYPE_VD_SPO2_LIMIT_HIGH", "C0B00108", KIND_ENUM, "95 %", false);
        AddControl(type, "INFOTYPE_VD_SPO2_LIMIT_LOW", "C0B0010C", KIND_VALUE, "85", false);
        AddControl(type, "INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104", KIND_SYSVAR, "3", true);
        AddControl(type, "INFOTYPE_GASVO_N2O_INSP_LIMIT_CONTROL", "C1F03904", KIND_SYSVAR, "1",
                   true);
        // Added after the controls, because CountsHold() wants one value and one key for each
        // control and system variable of the type.
        CProfile* pProfile = type.AddProfile("Before");
        pProfile->m_strFileName = "Custom1.prf";
        type.m_mapFileToProfile[pProfile->m_strFileName] = pProfile;
    }
}

// A default-constructed CArchive is in storing mode, so the same Serialize() that loads elsewhere
// writes here.
Bytes Save(CTavikInstrument& instrument)
{
    CArchive ar;
    instrument.Serialize(ar);
    return ar.Data();
}

// Besides the profile count and the parallel arrays, this checks that the three message lists stay
// within kMaxMessages however many problems the input contains.
bool CountsHold(const CTavikInstrument& instrument)
{
    for (const CProfileType& type : instrument.m_aProfileTypes) {
        if (type.m_nProfiles != static_cast<int>(type.m_listProfiles.size()) ||
            type.m_astrUnrecognized.size() > CProfileType::kMaxMessages ||
            type.m_astrIdMismatch.size() > CProfileType::kMaxMessages ||
            type.m_astrDefaulted.size() > CProfileType::kMaxMessages) {
            return false;
        }
        for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
            if (pProfile->m_aValues.size() != type.m_pControls.size() ||
                pProfile->m_aKeys.size() != type.m_pControls.size() ||
                pProfile->m_aSysValues.size() != type.m_pSysVars.size() ||
                pProfile->m_aSysKeys.size() != type.m_pSysVars.size()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CTavikInstrument instrument;
    Configure(instrument);
    // Taken before the load, as the reference for the inputs that must leave the model untouched.
    const Bytes vecBefore = Save(instrument);

    CArchive ar(Bytes(pData, pData + nSize));
    instrument.Serialize(ar);
    // Covers both a failed load and an older format. Comparing the saved bytes catches a partial
    // change in anything that Serialize() writes; the family is compared on its own as well.
    if (!instrument.m_bWorkspaceLoaded) {
        if (Save(instrument) != vecBefore || instrument.m_strFamily != "Tavik") {
            std::abort();
        }
        return 0;
    }
    // A load that reports success must not have run into the end of the data on the way.
    if (ar.HasReadError() || !CountsHold(instrument)) {
        std::abort();
    }

    // The comparison is between two saves, not with the input, because one text has several valid
    // encodings: a length of 5 may arrive as 0xFF and 16 bits, while CArchive writes it as one
    // byte.
    const Bytes vecSaved = Save(instrument);
    CTavikInstrument again;
    Configure(again);
    CArchive arAgain(vecSaved);
    again.Serialize(arAgain);
    if (!again.m_bWorkspaceLoaded || arAgain.HasReadError() || Save(again) != vecSaved) {
        std::abort();
    }
    return 0;
}
