// The paired-limit and caution-range rules of the grid editing: a high and a low alarm limit
// must not cross, and the caution bands below the high and above the low limit must not
// overlap (the instrument disables cautions when they do).
#include <cmath>
#include <cstdint>
#include <string>

#include "instrument/ControlLookup.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"
#include "platform/Numbers.h"

namespace {

// High limit, low limit: the high id is side 0 with the low as partner, the low id side 1.
const std::uint32_t kLimitPairs[][2] = {
    {0xC0205A90, 0xC0205A9C}, {0xC02061C0, 0xC02061B4}, {0xC020A904, 0xC020A908},
    {0xC0700908, 0xC070090C}, {0xC0700914, 0xC0700918}, {0xC0700920, 0xC0700924},
    {0xC070092C, 0xC0700930}, {0xC0B00108, 0xC0B0010C}, {0xC0B00208, 0xC0B0020C},
    {0xC0B00308, 0xC0B0030C}, {0xC0B00408, 0xC0B0040C}, {0xC0B00508, 0xC0B0050C},
    {0xC0B00608, 0xC0B0060C}, {0xC0B00708, 0xC0B0070C}, {0xC0B00714, 0xC0B00718},
    {0xC0B00738, 0xC0B0073C}, {0xC0B00808, 0xC0B0080C}, {0xC0B00908, 0xC0B0090C},
    {0xC0B00B08, 0xC0B00B0C}, {0xC1F03708, 0xC1F0370C}, {0xC1F03820, 0xC1F03824},
    {0xC1F03834, 0xC1F03838}, {0xC1F03848, 0xC1F0384C}, {0xC1F03A08, 0xC1F03A0C},
    {0xC1F03B20, 0xC1F03B24}, {0xC1F03B34, 0xC1F03B38}, {0xC1F03B48, 0xC1F03B4C},
    {0xC1F03C08, 0xC1F03C0C}, {0xC1F03D08, 0xC1F03D0C}, {0xC1F04008, 0xC1F0400C},
    {0xC1F04108, 0xC1F0410C}, {0xC1F04208, 0xC1F0420C}, {0xC1F04308, 0xC1F0430C},
    {0xC1F04408, 0xC1F0440C}, {0xC1F04708, 0xC1F0470C}, {0xC1F04808, 0xC1F0480C},
    {0xC1F04908, 0xC1F0490C}, {0xC1F04A08, 0xC1F04A0C}, {0xC1F04B08, 0xC1F04B0C},
    {0xC1F04C08, 0xC1F04C0C}, {0xC2100B14, 0xC2100B18}, {0xC2100B20, 0xC2100B24},
    {0xC22005C0, 0xC22005B4}, {0xC22006C0, 0xC22006B4},
};

// The SpO2 third limit must not lie above the SpO2 low limit.
const std::uint32_t kThirdLimitId = 0xC0B00110;
const std::uint32_t kThirdLimitPartner = 0xC0B0010C;

// The five packed NIBP schedule entries: interval minutes * 65536 + duration minutes.
const std::uint32_t kScheduleIds[] = {0xC0700A10, 0xC0700A14, 0xC0700A18, 0xC0700A1C, 0xC0700A20};

// Partners whose labels are looked up by the integer text of the new value.
const std::uint32_t kIntegerPartners[] = {0xC22005B4, 0xC22006B4, 0xC1F03838, 0xC1F03B38,
                                          0xC0B0073C, 0xC22005C0, 0xC22006C0, 0xC1F03834,
                                          0xC1F03B34, 0xC0B00738};
// The PI limits are integers from 1 on and decimals below.
const std::uint32_t kPiHigh = 0xC0B00308;
const std::uint32_t kPiLow = 0xC0B0030C;

enum ESide
{
    SIDE_HIGH = 0,
    SIDE_LOW = 1,
    SIDE_THIRD = 2,
    SIDE_SCHEDULE = 3,
};

bool FindLimitRow(std::uint32_t dwId, int& nSide, std::uint32_t& dwPartner)
{
    for (const auto& pair : kLimitPairs) {
        if (pair[0] == dwId) {
            nSide = SIDE_HIGH;
            dwPartner = pair[1];
            return true;
        }
        if (pair[1] == dwId) {
            nSide = SIDE_LOW;
            dwPartner = pair[0];
            return true;
        }
    }
    if (dwId == kThirdLimitId) {
        nSide = SIDE_THIRD;
        dwPartner = kThirdLimitPartner;
        return true;
    }
    for (std::uint32_t dwSchedule : kScheduleIds) {
        if (dwSchedule == dwId) {
            nSide = SIDE_SCHEDULE;
            dwPartner = dwId;
            return true;
        }
    }
    return false;
}

bool IsIntegerPartner(std::uint32_t dwPartner, float fValue)
{
    for (std::uint32_t dw : kIntegerPartners) {
        if (dw == dwPartner) {
            return true;
        }
    }
    return (dwPartner == kPiLow || dwPartner == kPiHigh) && fValue >= 1.0f;
}

// A stored value as the grid's number: read as a decimal number and held as a float, the way
// the edited value arrives, so that equal texts compare equal.
float StoredNumber(const std::string& strValue)
{
    return SaturateToFloat(AtoF(strValue));
}

// The packed schedule value: the exact integer of the stored text when it is the edited value
// (the caller has already stored it), else the float's integer part. A float holds integers
// exactly only up to 2^24, and packed values reach 94 million.
std::uint32_t ScheduleInteger(const std::string& strStored, float fValue)
{
    std::size_t nEnd = 0;
    const double dExact = AtoF(strStored, &nEnd);
    if (nEnd > 0 && SaturateToFloat(dExact) == fValue && dExact >= 0.0 && dExact < 4294967296.0) {
        return static_cast<std::uint32_t>(dExact);
    }
    const double d = std::trunc(static_cast<double>(fValue));
    if (!(d >= 0.0)) {
        return 0;
    }
    return d < 4294967296.0 ? static_cast<std::uint32_t>(d) : 0xFFFFFFFFu;
}

std::uint16_t ClampScheduleMinutes(std::uint16_t w)
{
    if (w > 1440) {
        return 1440;
    }
    if (w < 5) {
        return 5;
    }
    return w;
}

// The crossing rule for one side: moves the partner's stored value one choice beyond the new
// value (or to its label for the third limit, or clamps the packed schedule value). False when
// the rule does not fire; true when it fired, also when no label or choice was found.
bool AdjustPartnerValue(CTavikInstrument& instrument, CProfileType& type, CProfile& profile,
                        int nSide, int nPartner, float fValue)
{
    const CParamControl& partner = *type.m_pControls[static_cast<std::size_t>(nPartner)];
    std::string& strStored = profile.m_aValues[static_cast<std::size_t>(nPartner)];

    if (nSide == SIDE_SCHEDULE) {
        const std::uint32_t x = ScheduleInteger(strStored, fValue);
        std::uint16_t w = static_cast<std::uint16_t>(x / 65536);
        std::uint16_t d = static_cast<std::uint16_t>(x % 65536);
        if (w > d) {
            w = static_cast<std::uint16_t>(d - 1);
        }
        w = ClampScheduleMinutes(w);
        d = ClampScheduleMinutes(d);
        strStored = Format("%d", static_cast<int>(w) * 65536 + static_cast<int>(d));
        return true;
    }

    if (strStored == "Off") {
        return false;
    }
    const float fPartner = StoredNumber(strStored);
    if ((nSide == SIDE_HIGH && fValue > fPartner) || (nSide == SIDE_LOW && fValue < fPartner) ||
        (nSide == SIDE_THIRD && fValue <= fPartner)) {
        return false;
    }

    std::string strText;
    if (nSide != SIDE_THIRD && IsIntegerPartner(HexValue(partner.m_strInfoTypeId), fValue)) {
        strText = Format("%i", DoubleToInt(static_cast<double>(fValue)));
    } else {
        instrument.FormatValue(strText, fValue, partner.m_nType);
    }
    const auto itLabel = partner.m_mapValueToLabel.find(strText);
    if (itLabel == partner.m_mapValueToLabel.end()) {
        return true;
    }
    if (nSide == SIDE_THIRD) {
        strStored = itLabel->second;
        return true;
    }
    const std::vector<std::string>& listChoices = partner.m_listChoices;
    for (std::size_t i = 0; i < listChoices.size(); ++i) {
        if (listChoices[i] != itLabel->second) {
            continue;
        }
        if (nSide == SIDE_HIGH && i > 0) {
            strStored = listChoices[i - 1];
        } else if (nSide == SIDE_LOW && i + 1 < listChoices.size()) {
            strStored = listChoices[i + 1];
        }
        break;
    }
    return true;
}

} // namespace

std::string CTavikInstrument::AdjustPairedLimit(CProfileType* pType, CProfile* pProfile,
                                                float fValue, std::uint32_t dwId,
                                                std::uint32_t dwKey)
{
    int nSide = 0;
    std::uint32_t dwPartner = 0;
    if (pType == nullptr || pProfile == nullptr || !FindLimitRow(dwId, nSide, dwPartner)) {
        return "";
    }
    const int nPartner = FindControlById(pType->m_pControls, dwPartner, dwKey);
    if (nPartner < 0 || static_cast<std::size_t>(nPartner) >= pProfile->m_aValues.size()) {
        return "";
    }
    if (!AdjustPartnerValue(*this, *pType, *pProfile, nSide, nPartner, fValue)) {
        return "";
    }
    return pType->m_pControls[static_cast<std::size_t>(nPartner)]->m_strInfoType;
}

namespace {

// One parameter's caution group: the two limits and the two caution widths, with the numbers
// an "Off" high or low limit stands for (a high end of 0: an "Off" high limit stays 0).
struct SCautionGroup
{
    std::uint32_t dwHigh;
    std::uint32_t dwLow;
    std::uint32_t dwCaution1;
    std::uint32_t dwCaution2;
    double dHighEnd;
    double dLowEnd;
};

const SCautionGroup kCautionGroups[] = {
    {0xC0205A90, 0xC0205A9C, 0xC0205AAC, 0xC0205AB0, 0.99, 0},
    {0xC02061C0, 0xC02061B4, 0xC02061A0, 0xC02061A4, 100, 0},
    {0xC020A904, 0xC020A908, 0xC020A910, 0xC020A914, 100, 0},
    {0xC0B00108, 0xC0B0010C, 0xC0B00124, 0xC0B00128, 100, 0},
    {0xC0B00208, 0xC0B0020C, 0xC0B00210, 0xC0B00214, 0, 0},
    {0xC0B00308, 0xC0B0030C, 0xC0B00310, 0xC0B00314, 20, 0},
    {0xC0B00408, 0xC0B0040C, 0xC0B00410, 0xC0B00414, 99, 0},
    {0xC0B00508, 0xC0B0050C, 0xC0B00510, 0xC0B00514, 100, 0},
    {0xC0B00608, 0xC0B0060C, 0xC0B0061C, 0xC0B00620, 100, 0},
    {0xC0B00708, 0xC0B0070C, 0xC0B0071C, 0xC0B00720, 24.5, 0},
    {0xC0B00714, 0xC0B00718, 0xC0B00724, 0xC0B00728, 15, 0},
    {0xC0B00738, 0xC0B0073C, 0xC0B00740, 0xC0B00744, 0, 0},
    {0xC0B00808, 0xC0B0080C, 0xC0B00810, 0xC0B00814, 35, 0},
    {0xC0B00908, 0xC0B0090C, 0xC0B00910, 0xC0B00914, 100, 0},
    {0xC0B00B08, 0xC0B00B0C, 0xC0B00B14, 0xC0B00B18, 70, 5},
};

// A group member's value: the edited value for the edited id, else the stored value (a missing
// control and "Off" read as 0, switched off).
double CautionValue(const CProfileType& type, const CProfile& profile, std::uint32_t dwId,
                    std::uint32_t dwKey, std::uint32_t dwEdited, float fValue)
{
    if (dwId == dwEdited) {
        return static_cast<double>(fValue);
    }
    const int n = FindControlById(type.m_pControls, dwId, dwKey);
    if (n < 0 || static_cast<std::size_t>(n) >= profile.m_aValues.size()) {
        return 0.0;
    }
    return static_cast<double>(StoredNumber(profile.m_aValues[static_cast<std::size_t>(n)]));
}

// The overlap test: both limits off never overlaps; an "Off" limit stands for its end of the
// scale; the bands overlap when the limits lie no further apart than the two widths together.
bool CheckCautionOverlap(const CProfileType& type, const CProfile& profile,
                         const SCautionGroup& group, float fValue, std::uint32_t dwId,
                         std::uint32_t dwKey)
{
    double dHigh = CautionValue(type, profile, group.dwHigh, dwKey, dwId, fValue);
    double dLow = CautionValue(type, profile, group.dwLow, dwKey, dwId, fValue);
    const double dCaution1 = CautionValue(type, profile, group.dwCaution1, dwKey, dwId, fValue);
    const double dCaution2 = CautionValue(type, profile, group.dwCaution2, dwKey, dwId, fValue);
    if (dHigh == 0.0 && dLow == 0.0) {
        return false;
    }
    if (dHigh == 0.0) {
        dHigh = group.dHighEnd;
    }
    if (dLow == 0.0) {
        dLow = group.dLowEnd;
    }
    return std::fabs(dHigh - dLow) <= dCaution1 + dCaution2;
}

} // namespace

bool CTavikInstrument::CautionRangesOverlap(CProfileType* pType, CProfile* pProfile, float fValue,
                                            std::uint32_t dwId, std::uint32_t dwKey)
{
    if (pType == nullptr || pProfile == nullptr) {
        return false;
    }
    // The edited member's side (limit or caution width) does not change the test.
    for (const SCautionGroup& group : kCautionGroups) {
        if (dwId == group.dwHigh || dwId == group.dwLow || dwId == group.dwCaution1 ||
            dwId == group.dwCaution2) {
            return CheckCautionOverlap(*pType, *pProfile, group, fValue, dwId, dwKey);
        }
    }
    return false;
}
