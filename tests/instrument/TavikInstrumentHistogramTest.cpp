/*
 * Checks that the edges of a five-bin histogram stay ordered and adjoining after one of them is
 * edited, and checks the step sizes and text forms this rests on. SHistogram builds a type with
 * one histogram and one profile; a test sets the edge values, passes the edited control to
 * AdjustHistogramBins and reads the whole chain back as text. The parameter name inside the
 * control name selects the step and the number of decimals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"

namespace {

// The nine chain edges of a histogram, in chain order: high 1, low 2, high 2 ... high 5.
std::vector<std::string> EdgeNames(const std::string& strBase)
{
    std::vector<std::string> vec;
    for (int n = 1; n <= 5; ++n) {
        // Bin 1 gives only its upper edge, since no bin lies below its lower one. The lower edge
        // of bin n is therefore at position 2n - 3 and the upper at 2n - 2; for bin 3 these are 3
        // and 4.
        if (n > 1) {
            vec.push_back(strBase + "_BIN_" + std::to_string(n) + "_LOW");
        }
        vec.push_back(strBase + "_BIN_" + std::to_string(n) + "_HIGH");
    }
    return vec;
}

struct SHistogram
{
    SHistogram(const std::string& strBase, int nType = TYPE_UINT32)
    {
        // Another parameter's controls and bin 1's lower edge sit among the edges.
        model::AddControl(type, {"INFOTYPE_VD_SPO2_LIMIT_HIGH", "C0B00108"});
        model::AddControl(type, {strBase + "_BIN_1_LOW", "C0B01001", "0x00B0", KIND_VALUE, nType});
        vecNames = EdgeNames(strBase);
        for (std::size_t i = 0; i < vecNames.size(); ++i) {
            model::AddControl(type, {vecNames[i], "C0B0100" + std::to_string(i + 2), "0x00B0",
                                     KIND_VALUE, nType});
        }
        pProfile = &model::AddProfile(type, "Ward", "Custom1.prf");
    }

    void Set(const std::vector<std::string>& vecValues)
    {
        // The list may be shorter than the chain, which leaves the later edges alone, but not
        // longer, as its index also runs through vecNames.
        for (std::size_t i = 0; i < vecValues.size(); ++i) {
            model::Value(type, *pProfile, vecNames[i]) = vecValues[i];
        }
    }

    std::vector<std::string> Values()
    {
        std::vector<std::string> vec;
        for (const std::string& strName : vecNames) {
            vec.push_back(model::Value(type, *pProfile, strName));
        }
        return vec;
    }

    // Two controls come before the chain, so chain position 0 is control 2. The offset must change
    // with the number of controls added ahead of the edges.
    CParamControl* Edge(std::size_t nChain) { return type.m_pControls[nChain + 2].get(); }

    CTavikInstrument instrument;
    CProfileType type;
    CProfile* pProfile = nullptr;
    std::vector<std::string> vecNames;
};

TEST(TavikInstrumentHistogram, EdgesStayInOrderWithoutGaps)
{
    struct Case
    {
        const char* pszName;
        const char* pszBase;
        int nType;
        std::vector<std::string> vecBefore;
        std::size_t nEdited; // chain position
        std::vector<std::string> vecAfter;
    };
    // The next bin's lower edge is one step above an upper edge, and an upper edge is raised only
    // when it falls below its own lower edge. In the third case 97 at position 2 makes the next
    // lower edge 98, lifts the upper edge 96 to 98, makes the next lower edge 99, lifts 98 to 99
    // and makes the last lower edge 100; the final 100 already fits. Without a known group the
    // step is 0, so 12 becomes 10.
    const Case kCases[] = {
        {"lower edge of bin 2 edited: the upper edge of bin 1 follows",
         "INFOTYPE_VD_SPO2_HISTOGRAM",
         TYPE_UINT32,
         {"90", "95", "96", "97", "98", "99", "100", "101", "102"},
         1,
         {"94", "95", "96", "97", "98", "99", "100", "101", "102"}},
        {"upper edge of bin 1 edited: the lower edge of bin 2 follows",
         "INFOTYPE_VD_SPO2_HISTOGRAM",
         TYPE_UINT32,
         {"90", "95", "96", "97", "98", "99", "100", "101", "102"},
         0,
         {"90", "91", "96", "97", "98", "99", "100", "101", "102"}},
        {"a raised edge pushes the chain up",
         "INFOTYPE_VD_SPO2_HISTOGRAM",
         TYPE_UINT32,
         {"90", "91", "97", "95", "96", "97", "98", "99", "100"},
         2,
         {"90", "91", "97", "98", "98", "99", "99", "100", "100"}},
        {"tenths",
         "INFOTYPE_VD_PI_HISTOGRAM",
         TYPE_FLOAT,
         {"1.0", "1.5", "2.0", "2.1", "3.0", "3.1", "4.0", "4.1", "5.0"},
         0,
         {"1.0", "1.1", "2.0", "2.1", "3.0", "3.1", "4.0", "4.1", "5.0"}},
        {"hemoglobin tenths turn into whole numbers from 25",
         "INFOTYPE_VD_HEMX",
         TYPE_FLOAT,
         {"24.9", "24.9", "26", "27", "28", "29", "30", "31", "32"},
         0,
         {"24.9", "25", "26", "27", "28", "29", "30", "31", "32"}},
        {"no group: neighbours become equal",
         "INFOTYPE_TEMP_HISTOGRAM",
         TYPE_UINT32,
         {"10", "12", "20", "20", "30", "30", "40", "40", "50"},
         0,
         {"10", "10", "20", "20", "30", "30", "40", "40", "50"}},
    };
    for (const Case& c : kCases) {
        SHistogram h(c.pszBase, c.nType);
        h.Set(c.vecBefore);
        h.instrument.AdjustHistogramBins(&h.type, h.pProfile, h.Edge(c.nEdited));
        EXPECT_EQ(h.Values(), c.vecAfter) << c.pszName;
    }
}

TEST(TavikInstrumentHistogram, NameWithoutBinChangesNothing)
{
    SHistogram h("INFOTYPE_VD_SPO2_HISTOGRAM");
    // Deliberately out of order (80 after 90, 1 after 100), so that any adjustment would show. The
    // control passed in is the SpO2 limit, which has no bin in its name.
    const std::vector<std::string> vecBefore = {"90", "80",  "96", "97", "98",
                                                "99", "100", "1",  "102"};
    h.Set(vecBefore);
    h.instrument.AdjustHistogramBins(&h.type, h.pProfile, h.type.m_pControls[0].get());
    EXPECT_EQ(h.Values(), vecBefore);
}

TEST(TavikInstrumentHistogram, StepsAndTextForms)
{
    struct Case
    {
        const char* pszName;
        float fValue;
        float fUp;
        float fDown;
        const char* pszText;
        const char* pszFormatted;
    };
    // SpO2 steps by 1 and cuts decimals off, so "90.7" becomes "90"; PI steps by 0.1 and rounds
    // "1.55" to "1.6"; HYX steps by 0.01. HEMX changes its step at 25: upwards 24.9 goes to 25 and
    // 25 to 26, but downwards 25 goes to 24.9 and 26 to 25. The TEMP name belongs to no group, so
    // value and text stay as they are.
    const Case kCases[] = {
        {"INFOTYPE_VD_SPO2_HISTOGRAM_BIN_1_HIGH", 90.0f, 91.0f, 89.0f, "90.7", "90"},
        {"INFOTYPE_VD_PI_HISTOGRAM_BIN_1_HIGH", 1.5f, 1.6f, 1.4f, "1.55", "1.6"},
        {"INFOTYPE_PARAM_HYX_HISTOGRAM_BIN_1_HIGH", 0.5f, 0.51f, 0.49f, "0.5", "0.50"},
        {"INFOTYPE_VD_HEMX_BIN_1_HIGH", 24.9f, 25.0f, 24.8f, "24.9", "24.9"},
        {"INFOTYPE_VD_HEMX_BIN_1_HIGH", 25.0f, 26.0f, 24.9f, "25.0", "25"},
        {"INFOTYPE_VD_HEMX_ALT_BIN_1_HIGH", 26.0f, 27.0f, 25.0f, "26.4", "26"},
        {"INFOTYPE_TEMP_HISTOGRAM_BIN_1_HIGH", 7.0f, 7.0f, 7.0f, "7.25", "7.25"},
    };
    CTavikInstrument instrument;
    for (const Case& c : kCases) {
        // Compared with a small tolerance, because tenths and hundredths have no exact float form.
        EXPECT_FLOAT_EQ(instrument.StepHistogramValueUp(c.pszName, c.fValue), c.fUp)
            << c.pszName << " " << c.fValue;
        EXPECT_FLOAT_EQ(instrument.StepHistogramValueDown(c.pszName, c.fValue), c.fDown)
            << c.pszName << " " << c.fValue;
        // FormatHistogramValue rewrites its argument in place, so each case needs a string of its
        // own.
        std::string strText = c.pszText;
        instrument.FormatHistogramValue(c.pszName, strText);
        EXPECT_EQ(strText, c.pszFormatted) << c.pszName;
    }
}

} // namespace
