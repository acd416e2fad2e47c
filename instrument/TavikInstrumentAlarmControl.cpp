// The alarm-control records: each parameter's decimal bit mask of which limits are on, kept in
// step with the limits. Editing a limit sets or clears its flag; editing the record switches
// the limits whose flags are clear to "Off".
#include <cstdint>
#include <string>

#include "instrument/ControlLookup.h"
#include "instrument/TavikInstrument.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {

// Each value is a single bit, since the flags are combined in a record's mask and in nListed. A
// mask of 3 has the high and low limits on; 9 has the high and the rapid-low ones.
enum EAlarmFlag
{
    FLAG_HIGH = 1,
    FLAG_LOW = 2,
    FLAG_RAPID_LOW = 8,
    FLAG_TRENDING_DOWN = 128,
};

// One record: its name and id, the ids of its limits (0: none) with the flag of the extra one,
// and the flags of the limits whose controls the record switches (the names it lists).
struct SAlarmRecord
{
    // Serves twice: it finds the record among the system variables, and LimitName derives the
    // names of the high and low limits from it.
    const char* pszName;
    // Compared with the edited id only after no limit id has matched.
    std::uint32_t dwRecord;
    // Zero in a record that has no high limit, such as INFOTYPE_RSO2_BASE_DELTA_ALARM_CONTROL.
    std::uint32_t dwHigh;
    std::uint32_t dwLow;
    std::uint32_t dwOther;
    // Written as a plain number in the table, 8 or 128, and must equal the matching EAlarmFlag
    // value; 0 in rows without an extra limit.
    int nOtherFlag;
    // Used only when the record itself is edited. It is independent of the ids above: a limit can
    // update its flag in the mask without being listed here, and is then not switched by the
    // record.
    int nListed;
};

// clang-format off
const SAlarmRecord kAlarmRecords[] = {
    {"INFOTYPE_PARAM_HYX_ALARM_CONTROL", 0xC0205A8C, 0xC0205A90, 0xC0205A9C, 0xCCCCCCCC, 128, FLAG_HIGH | FLAG_LOW | FLAG_TRENDING_DOWN},
    {"INFOTYPE_PARAM_QVARX_ALARM_CONTROL", 0xC02061C4, 0xC02061C0, 0xC02061B4, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_DQX_LIMIT_CONTROL", 0xC020A90C, 0xC020A904, 0xC020A908, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_NIBP_SYSTOLIC_LIMIT_CONTROL", 0xC0700904, 0xC0700908, 0xC070090C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_NIBP_DIASTOLIC_LIMIT_CONTROL", 0xC0700910, 0xC0700914, 0xC0700918, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_NIBP_HEART_RATE_LIMIT_CONTROL", 0xC070091C, 0xC0700920, 0xC0700924, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_NIBP_MAP_LIMIT_CONTROL", 0xC0700928, 0xC070092C, 0xC0700930, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_SPO2_LIMIT_CONTROL", 0xC0B00104, 0xC0B00108, 0xC0B0010C, 0xC0B00114, 8, FLAG_HIGH | FLAG_RAPID_LOW},
    {"INFOTYPE_VD_PI_LIMIT_CONTROL", 0xC0B00304, 0xC0B00308, 0xC0B0030C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CARBX_LIMIT_CONTROL", 0xC0B00404, 0xC0B00408, 0xC0B0040C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_FERX_LIMIT_CONTROL", 0xC0B00504, 0xC0B00508, 0xC0B0050C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_FRAC_SPO2_LIMIT_CONTROL", 0xC0B00604, 0xC0B00608, 0xC0B0060C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_HEMX_LIMIT_CONTROL", 0xC0B00704, 0xC0B00708, 0xC0B0070C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_HEMX_ALT_LIMIT_CONTROL", 0xC0B00710, 0xC0B00714, 0xC0B00718, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_HEMX_ALT2_LIMIT_CONTROL", 0xC0B00734, 0xC0B00738, 0xC0B0073C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_OXCX_LIMIT_CONTROL", 0xC0B00804, 0xC0B00808, 0xC0B0080C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_VARX_LIMIT_CONTROL", 0xC0B00904, 0xC0B00908, 0xC0B0090C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_RR_LIMIT_CONTROL", 0xC0B00B04, 0xC0B00B08, 0xC0B00B0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_DSI_LIMIT_CONTROL", 0xC0B00C04, 0xC0B00C08, 0, 0, 0, FLAG_HIGH},
    {"INFOTYPE_VD_DQX_LIMIT_CONTROL", 0xC0B00F0C, 0xC0B00F04, 0xC0B00F08, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_GASVO_RR_LIMIT_CONTROL", 0xC0B01004, 0xC0B01008, 0xC0B0100C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_INSP_PCT_LIMIT_CONTROL", 0xC0B0112C, 0xC0B01130, 0xC0B01134, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_INSP_MMHG_LIMIT_CONTROL", 0xC0B01140, 0xC0B01144, 0xC0B01148, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_INSP_KPA_LIMIT_CONTROL", 0xC0B01154, 0xC0B01158, 0xC0B0115C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_N2O_INSP_LIMIT_CONTROL", 0xC0B01204, 0xC0B01208, 0xC0B0120C, 0, 0, FLAG_HIGH},
    {"INFOTYPE_VD_O2_INSP_LIMIT_CONTROL", 0xC0B01304, 0xC0B01308, 0xC0B0130C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_EXP_PCT_LIMIT_CONTROL", 0xC0B0142C, 0xC0B01430, 0xC0B01434, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_EXP_MMHG_LIMIT_CONTROL", 0xC0B01440, 0xC0B01444, 0xC0B01448, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_CO2_EXP_KPA_LIMIT_CONTROL", 0xC0B01454, 0xC0B01458, 0xC0B0145C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_N2O_EXP_LIMIT_CONTROL", 0xC0B01504, 0xC0B01508, 0xC0B0150C, 0, 0, FLAG_HIGH},
    {"INFOTYPE_VD_O2_EXP_LIMIT_CONTROL", 0xC0B01604, 0xC0B01608, 0xC0B0160C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_HAL_INSP_LIMIT_CONTROL", 0xC0B01904, 0xC0B01908, 0xC0B0190C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_ENF_INSP_LIMIT_CONTROL", 0xC0B02004, 0xC0B02008, 0xC0B0200C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_ISO_INSP_LIMIT_CONTROL", 0xC0B02104, 0xC0B02108, 0xC0B0210C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_SEV_INSP_LIMIT_CONTROL", 0xC0B02204, 0xC0B02208, 0xC0B0220C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_DES_INSP_LIMIT_CONTROL", 0xC0B02304, 0xC0B02308, 0xC0B0230C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_HAL_EXP_LIMIT_CONTROL", 0xC0B02604, 0xC0B02608, 0xC0B0260C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_ENF_EXP_LIMIT_CONTROL", 0xC0B02704, 0xC0B02708, 0xC0B0270C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_ISO_EXP_LIMIT_CONTROL", 0xC0B02804, 0xC0B02808, 0xC0B0280C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_SEV_EXP_LIMIT_CONTROL", 0xC0B02904, 0xC0B02908, 0xC0B0290C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_DES_EXP_LIMIT_CONTROL", 0xC0B02A04, 0xC0B02A08, 0xC0B02A0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_MAC_LIMIT_CONTROL", 0xC0B02B04, 0xC0B02B08, 0xC0B02B0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_TEMPERATURE_CEL_LIMIT_CONTROL", 0xC0B02C24, 0xC0B02C1C, 0xC0B02C20, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_TEMPERATURE_FAH_LIMIT_CONTROL", 0xC0B02C38, 0xC0B02C30, 0xC0B02C34, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_NIBP_SYSTOLIC_LIMIT_CONTROL", 0xC0B02D04, 0xC0B02D08, 0xC0B02D0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_VD_NIBP_DIASTOLIC_LIMIT_CONTROL", 0xC0B02D64, 0xC0B02D68, 0xC0B02D6C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_RR_LIMIT_CONTROL", 0xC1F03704, 0xC1F03708, 0xC1F0370C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_INSP_PCT_LIMIT_CONTROL", 0xC1F0381C, 0xC1F03820, 0xC1F03824, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_INSP_MMHG_LIMIT_CONTROL", 0xC1F03830, 0xC1F03834, 0xC1F03838, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_INSP_KPA_LIMIT_CONTROL", 0xC1F03844, 0xC1F03848, 0xC1F0384C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_N2O_INSP_LIMIT_CONTROL", 0xC1F03904, 0xC1F03908, 0xC1F0390C, 0, 0, FLAG_HIGH},
    {"INFOTYPE_GASVO_O2_INSP_LIMIT_CONTROL", 0xC1F03A04, 0xC1F03A08, 0xC1F03A0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_EXP_PCT_LIMIT_CONTROL", 0xC1F03B1C, 0xC1F03B20, 0xC1F03B24, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_EXP_MMHG_LIMIT_CONTROL", 0xC1F03B30, 0xC1F03B34, 0xC1F03B38, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_CO2_EXP_KPA_LIMIT_CONTROL", 0xC1F03B44, 0xC1F03B48, 0xC1F03B4C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_N2O_EXP_LIMIT_CONTROL", 0xC1F03C04, 0xC1F03C08, 0xC1F03C0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_O2_EXP_LIMIT_CONTROL", 0xC1F03D04, 0xC1F03D08, 0xC1F03D0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_HAL_INSP_LIMIT_CONTROL", 0xC1F04004, 0xC1F04008, 0xC1F0400C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_ENF_INSP_LIMIT_CONTROL", 0xC1F04104, 0xC1F04108, 0xC1F0410C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_ISO_INSP_LIMIT_CONTROL", 0xC1F04204, 0xC1F04208, 0xC1F0420C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_SEV_INSP_LIMIT_CONTROL", 0xC1F04304, 0xC1F04308, 0xC1F0430C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_DES_INSP_LIMIT_CONTROL", 0xC1F04404, 0xC1F04408, 0xC1F0440C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_HAL_EXP_LIMIT_CONTROL", 0xC1F04704, 0xC1F04708, 0xC1F0470C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_ENF_EXP_LIMIT_CONTROL", 0xC1F04804, 0xC1F04808, 0xC1F0480C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_ISO_EXP_LIMIT_CONTROL", 0xC1F04904, 0xC1F04908, 0xC1F0490C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_SEV_EXP_LIMIT_CONTROL", 0xC1F04A04, 0xC1F04A08, 0xC1F04A0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_DES_EXP_LIMIT_CONTROL", 0xC1F04B04, 0xC1F04B08, 0xC1F04B0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_GASVO_MAC_LIMIT_CONTROL", 0xC1F04C04, 0xC1F04C08, 0xC1F04C0C, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_TEMPERATURE_CEL_LIMIT_CONTROL", 0xC2100B10, 0xC2100B14, 0xC2100B18, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_PARAM_TEMPERATURE_FAH_LIMIT_CONTROL", 0xC2100B1C, 0xC2100B20, 0xC2100B24, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_RSO2_ALARM_CONTROL", 0xC22005C4, 0xC22005C0, 0xC22005B4, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_SPO2_ALARM_CONTROL", 0xC22006C4, 0xC22006C0, 0xC22006B4, 0, 0, FLAG_HIGH | FLAG_LOW},
    {"INFOTYPE_RSO2_BASE_DELTA_ALARM_CONTROL", 0xC22009C4, 0, 0xC22009B4, 0, 0, FLAG_LOW},
    {"INFOTYPE_SPO2_RSO2_DELTA_ALARM_CONTROL", 0xC2200AC4, 0xC2200AC0, 0, 0, 0, FLAG_HIGH},
};
// clang-format on

const char* const kRapidLowName = "INFOTYPE_VD_SPO2_LIMIT_LOW_RAPID_CHNG";
// Like the rapid-low name, this one does not follow the ending rule of LimitName and is therefore
// spelled out.
const char* const kTrendingDownName = "INFOTYPE_PARAM_HYX_TRENDING_DOWN_ENABLE";

// The InfoType name of a record's limit: "_LIMIT_CONTROL" becomes "_LIMIT_HIGH" or
// "_LIMIT_LOW", "_ALARM_CONTROL" becomes "_ALARM_HI_LIMIT" or "_ALARM_LO_LIMIT".
std::string LimitName(const std::string& strRecord, int nFlag)
{
    // The two special flags are answered before the endings are looked at, so their result does
    // not depend on the record's name.
    if (nFlag == FLAG_RAPID_LOW) {
        return kRapidLowName;
    }
    if (nFlag == FLAG_TRENDING_DOWN) {
        return kTrendingDownName;
    }
    // From here on the flag is either high or low; whatever is not FLAG_HIGH is named as the low
    // limit.
    const bool bHigh = nFlag == FLAG_HIGH;
    if (EndsWith(strRecord, "_LIMIT_CONTROL")) {
        // Both endings are 14 characters long, so the same cut serves both branches.
        // INFOTYPE_VD_PI_LIMIT_CONTROL gives INFOTYPE_VD_PI_LIMIT_HIGH for the high flag.
        return strRecord.substr(0, strRecord.size() - 14) + (bHigh ? "_LIMIT_HIGH" : "_LIMIT_LOW");
    }
    if (EndsWith(strRecord, "_ALARM_CONTROL")) {
        // INFOTYPE_SPO2_ALARM_CONTROL gives INFOTYPE_SPO2_ALARM_HI_LIMIT or
        // INFOTYPE_SPO2_ALARM_LO_LIMIT.
        return strRecord.substr(0, strRecord.size() - 14) +
               (bHigh ? "_ALARM_HI_LIMIT" : "_ALARM_LO_LIMIT");
    }
    // Every name in kAlarmRecords has one of the two endings, so only a new entry with another
    // ending would get here.
    return "";
}

// The flag of a limit id within its record, 0 when the id is none of its limits.
int LimitFlag(const SAlarmRecord& record, std::uint32_t dwId)
{
    // Zero marks an absent limit in the table. Without this test an id of 0 would match the empty
    // low limit of INFOTYPE_VD_DSI_LIMIT_CONTROL and change that record's mask.
    if (dwId == 0) {
        return 0;
    }
    if (dwId == record.dwHigh) {
        return FLAG_HIGH;
    }
    if (dwId == record.dwLow) {
        return FLAG_LOW;
    }
    if (dwId == record.dwOther) {
        return record.nOtherFlag;
    }
    return 0;
}

// A limit was edited: its flag in the record's mask follows whether it is "Off".
void UpdateRecordMask(CProfileType& type, CProfile& profile, const SAlarmRecord& record, int nFlag,
                      std::uint32_t dwKey, const std::string& strText)
{
    // Records are looked up among the system variables, while limits are found in m_pControls. The
    // index found also selects the value in m_aSysValues, so the two must keep the same order.
    const int n = FindControlByName(type.m_pSysVars, record.pszName, dwKey);
    // A record that is not found under this key, or a profile with too few values, is left alone.
    if (n < 0 || static_cast<std::size_t>(n) >= profile.m_aSysValues.size()) {
        return;
    }
    std::string& strMask = profile.m_aSysValues[static_cast<std::size_t>(n)];
    // The mask is kept as decimal text, so it is parsed, changed by one bit and written back. With
    // "3" stored, switching the low limit to "Off" gives 3 & ~2 = 1, and a later number gives 1 |
    // 2 = 3 again. Bits other than nFlag keep their state, including those that have no flag here.
    int nMask = AtoI(strMask);
    // The comparison is exact, including case: any other text, a number or "On", counts as
    // switched on.
    if (strText == "Off") {
        nMask &= ~nFlag;
    } else {
        nMask |= nFlag;
    }
    strMask = Format("%d", nMask);
}

// The record was edited: every limit it lists whose flag is clear is switched off; the
// trending-down control follows its flag both ways.
void ApplyRecordMask(CProfileType& type, CProfile& profile, const SAlarmRecord& record,
                     std::uint32_t dwKey, const std::string& strText)
{
    // The new mask comes from the edited text, not from the profile; the record's own stored value
    // is not written here.
    const int nMask = AtoI(strText);
    // The list must hold every flag that appears in an nListed, or that limit would never be
    // switched by its record.
    for (int nFlag : {FLAG_HIGH, FLAG_LOW, FLAG_RAPID_LOW, FLAG_TRENDING_DOWN}) {
        if ((record.nListed & nFlag) == 0) {
            continue;
        }
        // The name is built anew for each flag and looked up under the key of the edited record,
        // so only limits with that key change.
        const int n = FindControlByName(type.m_pControls, LimitName(record.pszName, nFlag), dwKey);
        // A limit that this type lacks is passed over, and the remaining flags are still applied.
        if (n < 0 || static_cast<std::size_t>(n) >= profile.m_aValues.size()) {
            continue;
        }
        std::string& strValue = profile.m_aValues[static_cast<std::size_t>(n)];
        const bool bOn = (nMask & nFlag) != 0;
        // This control holds just "On" or "Off", so the flag alone determines its value.
        if (nFlag == FLAG_TRENDING_DOWN) {
            strValue = bOn ? "On" : "Off";
        } else if (!bOn) {
            strValue = "Off";
        }
    }
}

} // namespace

// Decides by the edited id which way the change runs: a limit updates the mask of its record, a
// record updates its limits, and any other id changes nothing. Both ways write the profile's
// values directly and do not call this method again, so one edit cannot bounce back and forth
// between a record and its limits.
void CTavikInstrument::UpdateAlarmControl(CProfileType* pType, CProfile* pProfile,
                                          std::uint32_t dwId, std::uint32_t dwKey,
                                          const std::string& strText)
{
    if (pType == nullptr || pProfile == nullptr) {
        return;
    }
    // The limits are tried first, over the whole table. The first record that owns the id ends the
    // search, so a limit id should stand in one row only.
    for (const SAlarmRecord& record : kAlarmRecords) {
        const int nFlag = LimitFlag(record, dwId);
        if (nFlag != 0) {
            UpdateRecordMask(*pType, *pProfile, record, nFlag, dwKey, strText);
            return;
        }
    }
    // No limit matched, so the id may be that of a record. This pass changes control values,
    // whereas the one above changes only the record's system value.
    for (const SAlarmRecord& record : kAlarmRecords) {
        if (record.dwRecord == dwId) {
            ApplyRecordMask(*pType, *pProfile, record, dwKey, strText);
            return;
        }
    }
}
