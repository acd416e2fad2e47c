/*
 * Drives two rules of CTavikInstrument over a small hand-built profile type: AdjustPairedLimit,
 * which keeps limits that belong together from crossing, and CautionRangesOverlap, which tells
 * whether the caution bands of a high and a low limit meet. SLimitModel builds the controls and
 * one profile, and its Set stores the values a case starts from. Each table case gets a fresh
 * model, then one call with the edited value, the control's id and the key 0xB0. The first rule
 * may rewrite rows, so its cases check the returned name and the stored values; the second is
 * checked by its result alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ModelBuilder.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"

namespace {

const char* const kSpo2High = "INFOTYPE_VD_SPO2_LIMIT_HIGH";
const char* const kSpo2Low = "INFOTYPE_VD_SPO2_LIMIT_LOW";
const char* const kSpo2Third = "INFOTYPE_VD_SPO2_LIMIT_LOW_THIRD";
const char* const kPiHigh = "INFOTYPE_VD_PI_LIMIT_HIGH";
const char* const kPiLow = "INFOTYPE_VD_PI_LIMIT_LOW";
const char* const kSchedule = "INFOTYPE_NIBP_SCHEDULE_1";
const char* const kCaution1 = "INFOTYPE_VD_SPO2_CAUTION_1";
const char* const kCaution2 = "INFOTYPE_VD_SPO2_CAUTION_2";
const char* const kRrHigh = "INFOTYPE_VD_RR_LIMIT_HIGH";
const char* const kRrLow = "INFOTYPE_VD_RR_LIMIT_LOW";
const char* const kRrCaution1 = "INFOTYPE_VD_RR_CAUTION_1";
const char* const kRrCaution2 = "INFOTYPE_VD_RR_CAUTION_2";
// For this group a high limit that is Off counts as 0, where the SpO2 group counts it as 100.
const char* const kNoEndHigh = "INFOTYPE_VD_0208_HIGH";
const char* const kNoEndLow = "INFOTYPE_VD_0208_LOW";
const char* const kNoEndCaution1 = "INFOTYPE_VD_0208_CAUTION_1";
const char* const kNoEndCaution2 = "INFOTYPE_VD_0208_CAUTION_2";

// A type with the SpO2 limits (choices Off, 80 to 100), the PI limits (decimals below 1,
// integers above), one packed schedule entry and the caution widths of three groups.
struct SLimitModel
{
    SLimitModel()
    {
        // Only the first entry spells out std::pair. The element type of the list is deduced from
        // it, and the plain braces after it are converted to that type.
        for (const auto& [pszName, pszId] :
             {std::pair{kSpo2High, "C0B00108"}, {kSpo2Low, "C0B0010C"}, {kSpo2Third, "C0B00110"}}) {
            // The ends of the range matter to the cases: 100 has no choice above it to step to,
            // and 79 matches no choice at all.
            model::SetNumberChoices(model::AddControl(type, {pszName, pszId}), 80, 100);
        }
        for (const auto& [pszName, pszId] :
             {std::pair{kPiHigh, "C0B00308"}, {kPiLow, "C0B0030C"}}) {
            CParamControl& control =
                model::AddControl(type, {pszName, pszId, "0x00B0", KIND_ENUM, TYPE_FLOAT});
            // The first text of each pair is what a profile row holds, as in the "0.5" and "0.4"
            // of the cases. The second differs from it only below 1, so those entries and the
            // integers exercise different lookups.
            model::SetChoices(control, {{"Off", "Off"},
                                        {"0.4", "0.40"},
                                        {"0.5", "0.50"},
                                        {"0.6", "0.60"},
                                        {"2", "2"},
                                        {"3", "3"},
                                        {"4", "4"}});
        }
        // A schedule entry is one number, interval * 65536 + duration. 3932190 is 60 / 30, and the
        // expected 1900574 is 29 / 30: an interval beyond the duration comes down to one below it.
        // Equal halves may stay equal, as 0 becomes 5 / 5 and 2000 / 2000 becomes 1440 / 1440.
        model::AddControl(type, {kSchedule, "C0700A10", "0x00B0", KIND_NIBP});
        // These rows get no choices. That is enough because the cases only have their numbers read
        // for the overlap check and never ask for a neighbouring choice.
        for (const auto& [pszName, pszId] : {std::pair{kCaution1, "C0B00124"},
                                             {kCaution2, "C0B00128"},
                                             {kRrHigh, "C0B00B08"},
                                             {kRrLow, "C0B00B0C"},
                                             {kRrCaution1, "C0B00B14"},
                                             {kRrCaution2, "C0B00B18"},
                                             {kNoEndHigh, "C0B00208"},
                                             {kNoEndLow, "C0B0020C"},
                                             {kNoEndCaution1, "C0B00210"},
                                             {kNoEndCaution2, "C0B00214"}}) {
            model::AddControl(type, {pszName, pszId, "0x00B0", KIND_VALUE});
        }
        pProfile = &model::AddProfile(type, "Ward", "Custom1.prf");
    }

    // Rows not named in the map keep what the builder gave them, so a case lists only the values
    // it depends on.
    void Set(const std::map<std::string, std::string>& mapValues)
    {
        for (const auto& [strName, strValue] : mapValues) {
            model::Value(type, *pProfile, strName) = strValue;
        }
    }

    CTavikInstrument instrument;
    CProfileType type;
    // Points at the profile added to this object's own type. A copied model would still point at
    // the profile of the one it was copied from.
    CProfile* pProfile = nullptr;
};

TEST(TavikInstrumentLimits, PairedLimitsDoNotCross)
{
    struct Case
    {
        const char* pszName;
        std::map<std::string, std::string> mapBefore;
        // The same number as the hexadecimal text given to the control in SLimitModel; 0xC0B00108
        // is the SpO2 high limit.
        std::uint32_t dwId;
        float fValue;
        // The control the rule had to act on, or empty when nothing crossed. A name does not prove
        // a change: with both limits at 100 the high is named but stays at 100. A schedule entry
        // names itself.
        std::string strResult;
        std::map<std::string, std::string> mapAfter;
    };
    // The edited limit stays and its partner gives way. With the high at 85 on a low of 85, the
    // low steps to the next choice down, 84. The third limit may equal the low; when it is above,
    // the low takes the same value, 90, not one step past it.
    const Case kCases[] = {
        {"high lowered onto the low moves the low one choice down",
         {{kSpo2High, "85"}, {kSpo2Low, "85"}},
         0xC0B00108,
         85.0f,
         kSpo2Low,
         {{kSpo2Low, "84"}, {kSpo2High, "85"}}},
        {"high still above the low",
         {{kSpo2High, "86"}, {kSpo2Low, "85"}},
         0xC0B00108,
         86.0f,
         "",
         {{kSpo2Low, "85"}}},
        {"low raised onto the high moves the high one choice up",
         {{kSpo2High, "90"}, {kSpo2Low, "90"}},
         0xC0B0010C,
         90.0f,
         kSpo2High,
         {{kSpo2High, "91"}}},
        {"low raised to the last choice leaves the high",
         {{kSpo2High, "100"}, {kSpo2Low, "100"}},
         0xC0B0010C,
         100.0f,
         kSpo2High,
         {{kSpo2High, "100"}}},
        {"partner switched off",
         {{kSpo2High, "82"}, {kSpo2Low, "Off"}},
         0xC0B00108,
         82.0f,
         "",
         {{kSpo2Low, "Off"}}},
        {"value without a label changes nothing but names the partner",
         {{kSpo2High, "79"}, {kSpo2Low, "85"}},
         0xC0B00108,
         79.0f,
         kSpo2Low,
         {{kSpo2Low, "85"}}},
        {"third limit above the low takes the low along",
         {{kSpo2Third, "90"}, {kSpo2Low, "85"}},
         0xC0B00110,
         90.0f,
         kSpo2Low,
         {{kSpo2Low, "90"}}},
        {"third limit equal to the low",
         {{kSpo2Third, "85"}, {kSpo2Low, "85"}},
         0xC0B00110,
         85.0f,
         "",
         {{kSpo2Low, "85"}}},
        // A label is no number: "Infant" reads 0, not as infinity, which no value exceeds.
        {"a label stored in the partner reads as 0",
         {{kSpo2Third, "82"}, {kSpo2Low, "Infant"}},
         0xC0B00110,
         82.0f,
         kSpo2Low,
         {{kSpo2Low, "82"}}},
        {"PI below 1 looks its label up by the formatted value",
         {{kPiHigh, "0.5"}, {kPiLow, "0.5"}},
         0xC0B00308,
         0.5f,
         kPiLow,
         {{kPiLow, "0.4"}}},
        {"PI from 1 looks its label up by the integer",
         {{kPiHigh, "3"}, {kPiLow, "3"}},
         0xC0B00308,
         3.0f,
         kPiLow,
         {{kPiLow, "2"}}},
        {"PI low raised onto the high",
         {{kPiHigh, "0.5"}, {kPiLow, "0.5"}},
         0xC0B0030C,
         0.5f,
         kPiHigh,
         {{kPiHigh, "0.6"}}},
        {"schedule interval beyond the duration",
         {{kSchedule, "3932190"}},
         0xC0700A10,
         3932190.0f,
         kSchedule,
         {{kSchedule, "1900574"}}},
        {"schedule zeros become the smallest entry",
         {{kSchedule, "0"}},
         0xC0700A10,
         0.0f,
         kSchedule,
         {{kSchedule, "327685"}}},
        {"schedule beyond a day",
         {{kSchedule, "131074000"}},
         0xC0700A10,
         131074000.0f,
         kSchedule,
         {{kSchedule, "94373280"}}},
        // 1440 * 65536 + 1439 has no float of its own (it rounds to 1440 / 1440).
        {"schedule packed value taken exactly",
         {{kSchedule, "94373279"}},
         0xC0700A10,
         94373279.0f,
         kSchedule,
         {{kSchedule, "94242207"}}},
        {"id without a row", {{kSpo2Low, "85"}}, 0xC0B00124, 85.0f, "", {{kSpo2Low, "85"}}},
    };
    for (const Case& c : kCases) {
        SLimitModel m;
        m.Set(c.mapBefore);
        // A float cannot carry every packed schedule: 94373279 arrives as 94373280, which unpacks
        // as 1440 / 1440. The expected 94242207 is 1438 / 1439, so the exact entry has to come
        // from the row that Set filled before this call.
        EXPECT_EQ(m.instrument.AdjustPairedLimit(&m.type, m.pProfile, c.fValue, c.dwId, 0xB0),
                  c.strResult)
            << c.pszName;
        for (const auto& [strName, strValue] : c.mapAfter) {
            EXPECT_EQ(model::Value(m.type, *m.pProfile, strName), strValue)
                << c.pszName << ": " << strName;
        }
    }
}

TEST(TavikInstrumentLimits, PartnerIsFoundByIdAndKey)
{
    SLimitModel m;
    m.Set({{kSpo2High, "85"}, {kSpo2Low, "85"}});
    // The same values and id under key 0xB0 move the low to 84 in the table above, so the key
    // alone makes the difference here.
    EXPECT_EQ(m.instrument.AdjustPairedLimit(&m.type, m.pProfile, 85.0f, 0xC0B00108, 0xB1), "");
    EXPECT_EQ(model::Value(m.type, *m.pProfile, kSpo2Low), "85");

    // This type has the high limit but no low one, so there is no partner to move or to name.
    CProfileType typeAlone;
    model::SetNumberChoices(model::AddControl(typeAlone, {kSpo2High, "0xC0B00108"}), 80, 100);
    CProfile& profile = model::AddProfile(typeAlone, "Ward", "Custom1.prf");
    EXPECT_EQ(m.instrument.AdjustPairedLimit(&typeAlone, &profile, 85.0f, 0xC0B00108, 0xB0), "");
}

TEST(TavikInstrumentLimits, CautionRangesOverlap)
{
    struct Case
    {
        const char* pszName;
        std::map<std::string, std::string> mapValues;
        std::uint32_t dwId;
        // Stands in for the stored value of the edited control. The "edited high limit" case sets
        // no high row and still gets its answer from the 95 passed here.
        float fValue;
        bool bOverlap;
    };
    // Bands meet when the two widths add up to at least the distance between the limits. With the
    // high Off (100) and the low at 90, 3 + 4 leaves a gap; with the low at 95, 3 + 2 fills the 5
    // exactly, which counts as overlap. The distance carries no sign: in the 0208 group the high
    // is 0 and the low 3, so 1 + 1 stays apart and 2 + 1 meets.
    const Case kCases[] = {
        {"high off stands for 100, bands apart",
         {{kSpo2High, "Off"}, {kCaution1, "3"}, {kCaution2, "4"}},
         0xC0B0010C,
         90.0f,
         false},
        {"high off stands for 100, bands touch",
         {{kSpo2High, "Off"}, {kCaution1, "3"}, {kCaution2, "2"}},
         0xC0B0010C,
         95.0f,
         true},
        {"both limits off",
         {{kSpo2High, "Off"}, {kSpo2Low, "Off"}, {kCaution1, "50"}},
         0xC0B00124,
         50.0f,
         false},
        {"edited caution width",
         {{kSpo2High, "95"}, {kSpo2Low, "90"}, {kCaution2, "2"}},
         0xC0B00124,
         3.0f,
         true},
        {"edited high limit",
         {{kSpo2Low, "90"}, {kCaution1, "2"}, {kCaution2, "2"}},
         0xC0B00108,
         95.0f,
         false},
        {"low off stands for 5 in RR",
         {{kRrLow, "Off"}, {kRrCaution1, "3"}, {kRrCaution2, "2"}},
         0xC0B00B08,
         10.0f,
         true},
        {"high off stays 0 without a high end",
         {{kNoEndHigh, "Off"}, {kNoEndCaution1, "1"}, {kNoEndCaution2, "1"}},
         0xC0B0020C,
         3.0f,
         false},
        {"high off stays 0 without a high end, wide bands",
         {{kNoEndHigh, "Off"}, {kNoEndCaution1, "2"}, {kNoEndCaution2, "1"}},
         0xC0B0020C,
         3.0f,
         true},
        {"id of no group", {{kSpo2High, "90"}, {kSpo2Low, "90"}}, 0xC0B00110, 90.0f, false},
    };
    for (const Case& c : kCases) {
        SLimitModel m;
        m.Set(c.mapValues);
        EXPECT_EQ(m.instrument.CautionRangesOverlap(&m.type, m.pProfile, c.fValue, c.dwId, 0xB0),
                  c.bOverlap)
            << c.pszName;
    }
}

} // namespace
