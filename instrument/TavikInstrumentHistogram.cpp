// The histogram-bin rule of the grid editing: the five bins of a histogram parameter stay in
// order and without gaps after one of their edges was edited, neighbouring edges one step
// apart, the step depending on the parameter's scale.
#include <cstddef>
#include <string>

#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"
#include "platform/Numbers.h"

namespace {

enum EHistogramGroup
{
    GROUP_NONE = 0,
    GROUP_WHOLE,      // steps of 1, whole numbers
    GROUP_TENTHS,     // steps of 0.1
    GROUP_HUNDREDTHS, // steps of 0.01
    GROUP_HEMX,       // tenths up to 24.9, whole numbers from 25
};

bool ContainsAny(const std::string& str, std::initializer_list<const char*> listParts)
{
    for (const char* psz : listParts) {
        if (str.find(psz) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The group of a histogram name; the first group that matches wins.
int HistogramGroup(const std::string& strName)
{
    if (ContainsAny(strName,
                    {"SPO2", "PR", "VARX", "QVARX", "RR", "CARBX", "OXCX", "HEMX_ALT2", "FSATX"})) {
        return GROUP_WHOLE;
    }
    if (ContainsAny(strName, {"PI", "FERX"})) {
        return GROUP_TENTHS;
    }
    if (ContainsAny(strName, {"HYX"})) {
        return GROUP_HUNDREDTHS;
    }
    if (ContainsAny(strName, {"HEMX_BIN_", "HEMX_ALT_"})) {
        return GROUP_HEMX;
    }
    return GROUP_NONE;
}

float Step(int nGroup, float fValue, bool bUp)
{
    switch (nGroup) {
    case GROUP_WHOLE:
        return 1.0f;
    case GROUP_TENTHS:
        return 0.1f;
    case GROUP_HUNDREDTHS:
        return 0.01f;
    case GROUP_HEMX:
        if (bUp) {
            return static_cast<double>(fValue) > 24.9 ? 1.0f : 0.1f;
        }
        return fValue > 25.0f ? 1.0f : 0.1f;
    default:
        return 0.0f;
    }
}

// An edge's stored text as a number.
float EdgeValue(const std::string& strText)
{
    return SaturateToFloat(AtoF(strText));
}

// Chain position of an edge: bin n's upper edge is 2n - 2, its lower edge 2n - 3 (the lower
// edge of bin 1 takes no part); -1 for a name that is no edge of bins 1 to 5.
int ChainPosition(const std::string& strName)
{
    std::string strPlain;
    for (char c : strName) {
        if (c != '_') {
            strPlain += c;
        }
    }
    const std::string::size_type nBin = strPlain.find("BIN");
    if (nBin == std::string::npos || nBin + 3 >= strPlain.size()) {
        return -1;
    }
    const char cBin = strPlain[nBin + 3];
    if (cBin < '1' || cBin > '5') {
        return -1;
    }
    const int nNumber = cBin - '0';
    const bool bLow = strPlain.compare(nBin + 4, 3, "LOW") == 0;
    if (bLow) {
        return nNumber == 1 ? -1 : 2 * nNumber - 3;
    }
    return 2 * nNumber - 2;
}

} // namespace

float CTavikInstrument::StepHistogramValueUp(const std::string& strName, float fValue)
{
    return fValue + Step(HistogramGroup(strName), fValue, true);
}

float CTavikInstrument::StepHistogramValueDown(const std::string& strName, float fValue)
{
    return fValue - Step(HistogramGroup(strName), fValue, false);
}

void CTavikInstrument::FormatHistogramValue(const std::string& strName, std::string& strText)
{
    switch (HistogramGroup(strName)) {
    case GROUP_WHOLE:
        strText = Format("%i", AtoI(strText));
        break;
    case GROUP_TENTHS:
        strText = Format("%.1f", AtoF(strText));
        break;
    case GROUP_HUNDREDTHS:
        strText = Format("%.2f", AtoF(strText));
        break;
    case GROUP_HEMX:
        if (AtoF(strText) > 24.9) {
            strText = Format("%i", AtoI(strText));
        } else {
            strText = Format("%.1f", AtoF(strText));
        }
        break;
    default:
        break;
    }
}

void CTavikInstrument::AdjustHistogramBins(CProfileType* pType, CProfile* pProfile,
                                           CParamControl* pEdited)
{
    if (pType == nullptr || pProfile == nullptr || pEdited == nullptr) {
        return;
    }
    const std::string& strEdited = pEdited->m_strInfoType;
    const std::string::size_type nBin = strEdited.find("BIN");
    if (nBin == std::string::npos) {
        return;
    }
    const std::string strPrefix = strEdited.substr(0, nBin + 3);

    constexpr int kChain = 9;
    int anPosition[kChain] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string strHistogram;
    for (std::size_t i = 0; i < pType->m_pControls.size() && i < pProfile->m_aValues.size(); ++i) {
        const std::string& strName = pType->m_pControls[i]->m_strInfoType;
        if (strName.find(strPrefix) == std::string::npos) {
            continue;
        }
        const int nChain = ChainPosition(strName);
        if (nChain < 0) {
            continue;
        }
        anPosition[nChain] = static_cast<int>(i);
        strHistogram = strName;
    }

    const int nGroup = HistogramGroup(strHistogram);
    const bool bLowEdited = strEdited.find("LOW") != std::string::npos;
    std::vector<std::string>& aValues = pProfile->m_aValues;
    // The text of a new edge value, in the histogram's own form.
    const auto EdgeText = [&](float fValue) {
        std::string strText;
        if (nGroup == GROUP_HEMX && static_cast<double>(fValue) > 24.9) {
            strText = Format("%i", DoubleToInt(static_cast<double>(fValue)));
        } else {
            FormatValue(strText, fValue, pEdited->m_nType);
        }
        FormatHistogramValue(strHistogram, strText);
        return strText;
    };

    for (int k = 1; k < kChain; ++k) {
        const int nA = anPosition[k - 1];
        const int nB = anPosition[k];
        if (nA < 0 || nB < 0) {
            continue;
        }
        std::string& strA = aValues[static_cast<std::size_t>(nA)];
        std::string& strB = aValues[static_cast<std::size_t>(nB)];
        const float fA = EdgeValue(strA);
        const float fB = EdgeValue(strB);
        if (k % 2 == 1) {
            // Upper edge of bin n, lower edge of bin n + 1: one step apart.
            const float fUp = StepHistogramValueUp(strHistogram, fA);
            if (fA < fB && fUp == fB) {
                continue;
            }
            if (fA < fB && bLowEdited) {
                strA = EdgeText(StepHistogramValueDown(strHistogram, fB));
            } else {
                strB = EdgeText(fUp);
            }
        } else if (fA > fB) {
            // A bin whose lower edge lies above its upper edge.
            strB = strA;
        }
    }
}
