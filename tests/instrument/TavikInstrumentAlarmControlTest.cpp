/*
 * Checks how UpdateAlarmControl carries an edit between alarm limits and the record of bit flags
 * that belongs to them. An edited limit sets or clears its bit in the record's system variable,
 * and an edited record switches the limits listed for it; the id passed in decides which of the
 * two happens. Each case builds a fresh SAlarmModel, makes one call and compares the profile's
 * values, so no case depends on another.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ModelBuilder.h"
#include "instrument/TavikInstrument.h"

namespace {

// The SpO2, HYX and rSO2-baseline limits with their records: each record once as a system
// variable (kept in step with its limits) and once as an editable control.
struct SAlarmModel
{
    SAlarmModel()
    {
        // The first element spells out std::pair to give the list its element type; the plain
        // braces after it could not do so alone.
        for (const auto& [pszName, pszId] : {
                 std::pair{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "C0B00108"},
                 {"INFOTYPE_VD_SPO2_LIMIT_LOW", "C0B0010C"},
                 {"INFOTYPE_VD_SPO2_LIMIT_LOW_RAPID_CHNG", "C0B00114"},
                 {"INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104"},
                 {"INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT", "C0205A90"},
                 {"INFOTYPE_PARAM_HYX_ALARM_LO_LIMIT", "C0205A9C"},
                 {"INFOTYPE_PARAM_HYX_TRENDING_DOWN_ENABLE", "CCCCCCCC"},
                 {"INFOTYPE_PARAM_HYX_ALARM_CONTROL", "C0205A8C"},
                 {"INFOTYPE_RSO2_BASE_DELTA_ALARM_LO_LIMIT", "C22009B4"},
             }) {
            model::AddControl(type, {pszName, pszId});
        }
        // This order is also the order of the system values, SpO2, HYX, rSO2, and the case tables
        // below rely on it. The rSO2 record has no editable control here.
        for (const auto& [pszName, pszId] : {
                 std::pair{"INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104"},
                 {"INFOTYPE_PARAM_HYX_ALARM_CONTROL", "C0205A8C"},
                 {"INFOTYPE_RSO2_BASE_DELTA_ALARM_CONTROL", "C22009C4"},
             }) {
            model::AddControl(type, {pszName, pszId}, true);
        }
        // Added after the controls, because the values below are written by position and need a
        // slot for each control.
        pProfile = &model::AddProfile(type, "Ward", "Custom1.prf");
        for (const auto& [pszName, pszValue] : {
                 std::pair{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "98"},
                 {"INFOTYPE_VD_SPO2_LIMIT_LOW", "88"},
                 {"INFOTYPE_VD_SPO2_LIMIT_LOW_RAPID_CHNG", "80"},
                 {"INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT", "0.9"},
                 {"INFOTYPE_PARAM_HYX_ALARM_LO_LIMIT", "0.2"},
                 {"INFOTYPE_PARAM_HYX_TRENDING_DOWN_ENABLE", "Off"},
                 {"INFOTYPE_RSO2_BASE_DELTA_ALARM_LO_LIMIT", "Off"},
             }) {
            pProfile->m_aValues[static_cast<std::size_t>(Position(pszName))] = pszValue;
        }
        // 3 is 1 + 2, the high and the low limit on. The 0 matches the rSO2 low limit, which
        // starts as "Off".
        pProfile->m_aSysValues = {"3", "3", "0"};
    }

    int Position(const std::string& strName) const
    {
        for (std::size_t p = 0; p < type.m_pControls.size(); ++p) {
            if (type.m_pControls[p]->m_strInfoType == strName) {
                return static_cast<int>(p);
            }
        }
        // Callers cast the result to an index without a check, so they must pass the name of a
        // control added in the constructor.
        return -1;
    }

    std::string Control(const std::string& strName) const
    {
        return pProfile->m_aValues[static_cast<std::size_t>(Position(strName))];
    }

    CTavikInstrument instrument;
    CProfileType type;
    CProfile* pProfile = nullptr;
};

TEST(TavikInstrumentAlarmControl, LimitEditsSetAndClearTheirFlag)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::string> vecSysBefore;
        std::uint32_t dwId;
        std::uint32_t dwKey;
        const char* pszText;
        std::vector<std::string> vecSysAfter;
    };
    // The bits are 1 for the high limit, 2 for the low, 8 for the rapid-change low and 128 for
    // trending down. "Off" clears a bit and a number sets it: 3 without 1 is 2, 3 with 8 is 11,
    // 131 without 128 is 3. A record that is no number counts as 0, so "abc" becomes 2 once the
    // low limit is on. Id and key must both match; otherwise nothing changes.
    const Case kCases[] = {
        {"SpO2 high off", {"3", "3", "0"}, 0xC0B00108, 0xB0, "Off", {"2", "3", "0"}},
        {"SpO2 high on again", {"2", "3", "0"}, 0xC0B00108, 0xB0, "95", {"3", "3", "0"}},
        {"rapid-change low on", {"3", "3", "0"}, 0xC0B00114, 0xB0, "80", {"11", "3", "0"}},
        {"HYX trending down off", {"3", "131", "0"}, 0xCCCCCCCC, 0xB0, "Off", {"3", "3", "0"}},
        {"low-only record", {"3", "3", "0"}, 0xC22009B4, 0xB0, "10", {"3", "3", "2"}},
        {"record value that is no number",
         {"3", "abc", "0"},
         0xC0205A9C,
         0xB0,
         "0.1",
         {"3", "2", "0"}},
        {"record under another key", {"3", "3", "0"}, 0xC0B00108, 0xB1, "Off", {"3", "3", "0"}},
        {"id of no record", {"3", "3", "0"}, 0xC0B00110, 0xB0, "Off", {"3", "3", "0"}},
    };
    for (const Case& c : kCases) {
        SAlarmModel m;
        // Replaces the constructor's values, so that a case can start with a flag already set or
        // with a record that is no number.
        m.pProfile->m_aSysValues = c.vecSysBefore;
        m.instrument.UpdateAlarmControl(&m.type, m.pProfile, c.dwId, c.dwKey, c.pszText);
        EXPECT_EQ(m.pProfile->m_aSysValues, c.vecSysAfter) << c.pszName;
    }
}

TEST(TavikInstrumentAlarmControl, RecordEditsSwitchItsLimits)
{
    struct Case
    {
        const char* pszName;
        std::uint32_t dwRecord;
        const char* pszText;
        std::map<std::string, std::string> mapAfter;
    };
    // 129 is 128 + 1: the high limit keeps its value, the low one turns "Off" because bit 2 is
    // missing, and trending down goes from "Off" to "On". The SpO2 record does not switch its
    // plain low limit, which stays at 88 for 0 and for 9 (8 + 1), although both lack bit 2. Text
    // that is no number acts like 0.
    const Case kCases[] = {
        {"HYX 129: low off, trending down on",
         0xC0205A8C,
         "129",
         {{"INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT", "0.9"},
          {"INFOTYPE_PARAM_HYX_ALARM_LO_LIMIT", "Off"},
          {"INFOTYPE_PARAM_HYX_TRENDING_DOWN_ENABLE", "On"}}},
        {"SpO2 0: high and rapid-change low off, the low stays",
         0xC0B00104,
         "0",
         {{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "Off"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW", "88"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW_RAPID_CHNG", "Off"}}},
        {"SpO2 9: every limit stays",
         0xC0B00104,
         "9",
         {{"INFOTYPE_VD_SPO2_LIMIT_HIGH", "98"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW", "88"},
          {"INFOTYPE_VD_SPO2_LIMIT_LOW_RAPID_CHNG", "80"}}},
        {"a text that is no number switches every listed limit off",
         0xC0205A8C,
         "high",
         {{"INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT", "Off"},
          {"INFOTYPE_PARAM_HYX_ALARM_LO_LIMIT", "Off"},
          {"INFOTYPE_PARAM_HYX_TRENDING_DOWN_ENABLE", "Off"}}},
    };
    for (const Case& c : kCases) {
        SAlarmModel m;
        m.instrument.UpdateAlarmControl(&m.type, m.pProfile, c.dwRecord, 0xB0, c.pszText);
        for (const auto& [strName, strValue] : c.mapAfter) {
            EXPECT_EQ(m.Control(strName), strValue) << c.pszName << ": " << strName;
        }
        // Editing a record through its control changes the limits only; the system variables keep
        // their starting values.
        EXPECT_EQ(m.pProfile->m_aSysValues, (std::vector<std::string>{"3", "3", "0"})) << c.pszName;
    }
}

} // namespace
