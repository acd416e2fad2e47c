#include "instrument/ConfigFileLoader.h"

#include <climits>
#include <cmath>
#include <memory>

#include "instrument/PlainMessage.h"
#include "instrument/ProfileFileName.h"
#include "instrument/ValueTypes.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {

// The lines of a text file as text mode reads them: a CR LF end reads as LF; the line end
// itself is not part of the line. A last line without an end is a line too.
std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vecLines;
    std::string::size_type nStart = 0;
    while (nStart < strText.size()) {
        std::string::size_type nEnd = strText.find('\n', nStart);
        const bool bHasEnd = nEnd != std::string::npos;
        if (!bHasEnd) {
            nEnd = strText.size();
        }
        std::string::size_type nLength = nEnd - nStart;
        if (bHasEnd && nLength > 0 && strText[nEnd - 1] == '\r') {
            --nLength;
        }
        vecLines.push_back(strText.substr(nStart, nLength));
        nStart = bHasEnd ? nEnd + 1 : nEnd;
    }
    return vecLines;
}

// A C string ends at its first NUL.
void CutAtNul(std::string& str)
{
    const std::string::size_type nNul = str.find('\0');
    if (nNul != std::string::npos) {
        str.erase(nNul);
    }
}

std::string TrimLeadingBlanks(const std::string& str)
{
    const std::string::size_type nFirst = str.find_first_not_of(' ');
    return nFirst == std::string::npos ? std::string() : str.substr(nFirst);
}

bool IsSkippedLine(const std::string& strLine)
{
    const std::string::size_type nFirst = strLine.find_first_not_of(' ');
    return nFirst == std::string::npos || strLine[nFirst] == '#';
}

// The words of the version line, separated by blanks.
std::vector<std::string> FirstWords(const std::string& strLine, std::size_t nCount)
{
    static const char* const kBlanks = " \t\r\v\f";
    std::vector<std::string> vecWords;
    std::string::size_type nPos = 0;
    while (vecWords.size() < nCount) {
        const std::string::size_type nStart = strLine.find_first_not_of(kBlanks, nPos);
        if (nStart == std::string::npos) {
            break;
        }
        std::string::size_type nEnd = strLine.find_first_of(kBlanks, nStart);
        if (nEnd == std::string::npos) {
            nEnd = strLine.size();
        }
        vecWords.push_back(strLine.substr(nStart, nEnd - nStart));
        nPos = nEnd;
    }
    return vecWords;
}

// Splits a control line from left to right; each field ends at the separator asked for, or
// takes the rest of the line when there is none. Once the line is used up every further field
// is empty.
class CFieldReader
{
public:
    explicit CFieldReader(const std::string& strLine) : m_strLine(strLine) {}

    std::string Next(char cSeparator, bool bTrim)
    {
        if (m_bDone) {
            return std::string();
        }
        std::string::size_type nStart = m_nPos;
        if (bTrim) {
            while (nStart < m_strLine.size() && m_strLine[nStart] == ' ') {
                ++nStart;
            }
        }
        const std::string::size_type nEnd = m_strLine.find(cSeparator, nStart);
        if (nEnd == std::string::npos) {
            m_bDone = true;
            m_nPos = m_strLine.size();
            return m_strLine.substr(nStart);
        }
        m_nPos = nEnd + 1;
        return m_strLine.substr(nStart, nEnd - nStart);
    }

    bool AtEnd() const { return m_bDone; }

private:
    const std::string& m_strLine;
    std::string::size_type m_nPos = 0;
    bool m_bDone = false;
};

std::int64_t ClampToInt32(std::int64_t n)
{
    return n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : n);
}

// A bound of a range: read as an integer; '~' stands for the minus sign, so a bound holding
// '~' has every '~' removed and its value negated.
std::int64_t TildeInteger(std::string str)
{
    const bool bNegative = str.find('~') != std::string::npos;
    if (bNegative) {
        std::string strKept;
        for (char c : str) {
            if (c != '~') {
                strKept += c;
            }
        }
        str = strKept;
    }
    const std::int64_t n = AtoI(str);
    return ClampToInt32(bNegative ? -n : n);
}

// A range item F-T:S: F before the first '-'; of the rest, S after its first ':' and T before
// its last ':'; without a colon S is the whole rest and T is empty.
void SplitRange(const std::string& strItem, std::string& strFrom, std::string& strTo,
                std::string& strStep)
{
    const std::string::size_type nDash = strItem.find('-');
    strFrom = strItem.substr(0, nDash);
    const std::string strRest = strItem.substr(nDash + 1);
    const std::string::size_type nFirstColon = strRest.find(':');
    if (nFirstColon == std::string::npos) {
        strStep = strRest;
        strTo.clear();
        return;
    }
    strStep = strRest.substr(nFirstColon + 1);
    strTo = strRest.substr(0, strRest.rfind(':'));
}

// A label=value item: the label before the first '=', the value after it; without '=' the
// label is empty and the whole item is the value.
void SplitLabelValue(const std::string& strItem, std::string& strLabel, std::string& strValue)
{
    const std::string::size_type nEquals = strItem.find('=');
    strLabel = nEquals == std::string::npos ? std::string() : strItem.substr(0, nEquals);
    strValue = nEquals == std::string::npos ? strItem : strItem.substr(nEquals + 1);
}

bool IsRangeItem(const std::string& strItem)
{
    const std::string::size_type nDash = strItem.find('-');
    return nDash != std::string::npos && nDash > 0;
}

// Keeps at most nDigits digits after the decimal point (the point itself stays).
std::string CutDecimals(std::string str, std::size_t nDigits)
{
    const std::string::size_type nDot = str.find('.');
    if (nDot != std::string::npos && str.size() > nDot + 1 + nDigits) {
        str.erase(nDot + 1 + nDigits);
    }
    return str;
}

std::size_t DigitsAfterPoint(const std::string& str)
{
    const std::string::size_type nDot = str.find('.');
    return nDot == std::string::npos ? 0 : str.size() - nDot - 1;
}

double PowerOfTen(long long nExponent)
{
    return std::pow(10.0, static_cast<double>(nExponent));
}

// A decimal-range bound scaled to nDecimals decimals, as an integer.
std::int64_t ScaledBound(const std::string& strBound, std::size_t nDecimals)
{
    std::string str = strBound.substr(std::min(strBound.find_first_not_of('0'), strBound.size()));
    const std::size_t nOwnDecimals = DigitsAfterPoint(str);
    std::string strDigits;
    for (char c : str) {
        if (c != '.') {
            strDigits += c;
        }
    }
    const double dScaled =
        static_cast<double>(TildeInteger(strDigits)) *
        PowerOfTen(static_cast<long long>(nDecimals) - static_cast<long long>(nOwnDecimals));
    return DoubleToInt(std::trunc(dScaled));
}

// Adds the values from, from + step, ... up to and including to, through fnAdd, while the list
// they go to holds fewer than the most choices of a control. A step of 0 or less would never
// end: such a range adds nothing.
template <typename F>
void ForEachRangeValue(std::int64_t nFrom, std::int64_t nTo, std::int64_t nStep,
                       const std::string& strItem, const std::vector<std::string>& listTarget,
                       F fnAdd)
{
    if (nStep <= 0) {
        DiagPrintf("ZOKT.cfg: range %s has no positive step; it adds no choice.\n",
                   strItem.c_str());
        return;
    }
    for (std::int64_t x = nFrom; x <= nTo; x += nStep) {
        if (listTarget.size() >= CConfigFileLoader::kMaxChoices) {
            DiagPrintf("ZOKT.cfg: range %s is cut after %zu choices.\n", strItem.c_str(),
                       listTarget.size());
            return;
        }
        fnAdd(x);
    }
}

void AddEnumChoice(CParamControl& control, const std::string& strLabel, const std::string& strValue)
{
    if (control.m_listChoices.size() >= CConfigFileLoader::kMaxChoices) {
        return;
    }
    control.m_listChoices.push_back(strLabel);
    control.m_mapLabelToValue[strLabel] = strValue;
    control.m_mapValueToLabel[strValue] = strLabel;
}

void AddNibpRangeChoice(CParamControl& control, std::vector<std::string>& list,
                        const std::string& strText)
{
    list.push_back(strText);
    control.m_mapNibpLabelToValue[strText] = strText;
    control.m_mapNibpValueToLabel[strText] = strText;
}

// An ENUM value written with '~' for its minus sign: the negated number as "%.2f", with at most
// as many decimals as it was written with ("~0.5" is -0.5, "~5" is -5.0, "~10" is -10.00).
std::string NegativeEnumValue(const std::string& strValue)
{
    std::string strNumber;
    for (char c : strValue) {
        if (c != '~') {
            strNumber += c;
        }
    }
    const std::size_t nDigits =
        strNumber.find('.') == std::string::npos ? strNumber.size() : DigitsAfterPoint(strNumber);
    double dValue = AtoF(strNumber);
    if (std::isnan(dValue)) {
        dValue = 0.0;
    }
    return CutDecimals(Format("%.2f", -dValue), nDigits);
}

} // namespace

CConfigFileLoader::CConfigFileLoader(CConfigFileOwner& owner, COwnerWindow* pWnd)
    : m_owner(owner), m_pWnd(pWnd)
{}

bool CConfigFileLoader::LoadConfigFile(const std::string& strConfigFile)
{
    std::vector<unsigned char> vecBytes;
    const std::string strPath = ResolvePathNoCase(strConfigFile);
    if (!FileExists(strPath) || !ReadFileBytes(strPath, vecBytes)) {
        ShowPlainMessage(m_pWnd, Format("ZOKT.exe cannot find the configuration file: %s",
                                        strConfigFile.c_str()));
        return false;
    }
    return LoadConfigText(strConfigFile, std::string(vecBytes.begin(), vecBytes.end()));
}

bool CConfigFileLoader::LoadConfigText(const std::string& strFileName, const std::string& strText)
{
    m_pInstrument = nullptr;
    m_apFound.fill(nullptr);
    const std::vector<std::string> vecLines = SplitLines(strText);

    std::string strVersionLine = vecLines.empty() ? std::string() : vecLines.front();
    CutAtNul(strVersionLine);
    const std::vector<std::string> vecWords = FirstWords(strVersionLine, 2);
    if (vecWords.empty() || vecWords[0] != "Version") {
        ShowPlainMessage(m_pWnd, Format("%s is missing the version number.", strFileName.c_str()));
        return false;
    }
    if (vecWords.size() < 2 || AtoI(vecWords[1]) == 0) {
        ShowPlainMessage(m_pWnd,
                         Format("%s has an incorrect version number.", strFileName.c_str()));
        return false;
    }

    long long nLine = 0;
    for (std::size_t i = 1; i < vecLines.size(); ++i) {
        ++nLine;
        std::string strLine = vecLines[i];
        CutAtNul(strLine);
        if (IsSkippedLine(strLine)) {
            continue;
        }
        m_owner.StripControlChars(strLine);
        ParseControlLine(strLine, nLine);
    }

    for (CInstrument* pInstrument : m_apFound) {
        if (pInstrument != nullptr) {
            m_pInstrument = pInstrument;
            return true;
        }
    }
    ShowPlainMessage(m_pWnd,
                     Format("%s does not define any instrument family.", strFileName.c_str()));
    return false;
}

void CConfigFileLoader::ParseControlLine(std::string strLine, long long nLine)
{
    CFieldReader fields(strLine);

    // 1. The family.
    const std::string strFamily = fields.Next(',', true);
    CInstrument* pInstrument = m_owner.GetInstrument(strFamily);
    if (pInstrument == nullptr) {
        return;
    }
    const int nFamily = FamilyIndex(strFamily);
    if (nFamily >= 0) {
        m_apFound[static_cast<std::size_t>(nFamily)] = pInstrument;
    }

    // 2. The profile type, new or known.
    const std::string strTypeName = fields.Next('=', true);
    int nTypeIndex = pInstrument->FindProfileTypeIndex(strTypeName);
    if (nTypeIndex < 0) {
        if (pInstrument->m_nProfileTypes >= CInstrument::kMaxProfileTypes) {
            DiagPrintf("ZOKT.cfg line %lld: %s has ten profile types already; %s is ignored.\n",
                       nLine, strFamily.c_str(), strTypeName.c_str());
            return;
        }
        pInstrument->m_listProfileTypeNames.push_back(strTypeName);
        nTypeIndex = pInstrument->FindProfileTypeIndex(strTypeName);
        pInstrument->m_aProfileTypes[static_cast<std::size_t>(nTypeIndex)].m_strName = strTypeName;
        ++pInstrument->m_nProfileTypes;
    }
    CProfileType& type = pInstrument->m_aProfileTypes[static_cast<std::size_t>(nTypeIndex)];

    // 3. The file pattern and every file name it stands for.
    const std::string strPattern = fields.Next(',', true);
    int nMax = 0;
    pInstrument->IsProfileAllowed(strTypeName, 0, &nMax);
    if (nMax <= 1) {
        type.m_mapFileToType[strPattern] = strTypeName;
    } else {
        for (long long i = 1; i <= nMax; ++i) {
            type.m_mapFileToType[FillFilePattern(strPattern, i)] = strTypeName;
        }
    }
    auto pControl = std::make_unique<CParamControl>();
    pControl->m_strFilePattern = strPattern;
    bool bKnownPattern = false;
    for (const std::string& str : type.m_listFilePatterns) {
        bKnownPattern = bKnownPattern || str == strPattern;
    }
    if (!bKnownPattern) {
        type.m_listFilePatterns.push_back(strPattern);
    }

    // 4. Power-on InfoType, label, value type.
    type.m_strPowerOnInfoType = fields.Next(',', true);
    pControl->m_strLabel = fields.Next(',', true);
    pControl->m_nType = pInstrument->GetTypeIndex(fields.Next(',', true));

    // 5. The kind.
    const std::string strKind = fields.Next(',', true);
    if (strKind == "ENUM") {
        pControl->m_nKind = KIND_ENUM;
    } else if (strKind == "VALUE") {
        pControl->m_nKind = KIND_VALUE;
    } else if (strKind == "STRING") {
        pControl->m_nKind = KIND_STRING;
    } else if (strKind == "SYSVAR") {
        pControl->m_nKind = KIND_SYSVAR;
    } else if (strKind == "NIBP") {
        pControl->m_nKind = KIND_NIBP;
    } else {
        ShowPlainMessage(m_pWnd,
                         Format("Invalid control name %s on line %lld.", strKind.c_str(), nLine));
        return;
    }

    // 6. Default, the kind's own fields, then the tail.
    pControl->m_strDefault = fields.Next(',', true);
    if (pControl->m_nKind == KIND_VALUE) {
        pControl->m_fMin = SaturateToFloat(AtoF(fields.Next(',', true)));
        pControl->m_fMax = SaturateToFloat(AtoF(fields.Next(',', true)));
    } else if (pControl->m_nKind == KIND_ENUM || pControl->m_nKind == KIND_NIBP) {
        pControl->m_nChoices = AtoI(fields.Next(',', true));
        // A count past the items on the line stops at the line's end.
        for (long long i = 0; i < pControl->m_nChoices && !fields.AtEnd(); ++i) {
            const std::string strItem = fields.Next(',', true);
            if (pControl->m_nKind == KIND_ENUM) {
                ParseEnumItem(*pControl, strItem);
            } else {
                ParseNibpItem(*pControl, strItem);
            }
        }
    }
    pControl->m_strInfoType = fields.Next(',', false);
    pControl->m_strInfoTypeId = fields.Next(',', false);
    pControl->m_strFeatureKey = fields.Next(',', false);
    pControl->m_strKey = fields.Next(',', false);

    // 7. The module tab.
    const std::string strTab = Contains(pControl->m_strInfoType, "HISTOGRAM")
                                   ? std::string("Histograms")
                                   : m_owner.GetTabName(pControl->m_strKey);
    bool bKnownTab = false;
    for (const std::string& str : m_owner.m_listTabNames) {
        bKnownTab = bKnownTab || str == strTab;
    }
    if (!bKnownTab) {
        m_owner.m_listTabNames.push_back(strTab);
        type.m_mapTabRows[strTab] = 0;
    }

    // 8. The lists and the rows per tab. A module-key control (INFOTYPE_VD) has a row only on
    // the "Prismo" and "Pevra 7" tabs.
    const bool bRow = !Contains(pControl->m_strInfoType, "INFOTYPE_VD") || strTab == "Prismo" ||
                      strTab == "Pevra 7";
    if (pControl->m_nKind == KIND_SYSVAR) {
        type.m_pSysVars.push_back(std::move(pControl));
        ++type.m_nSysVars;
        if (bRow) {
            ++type.m_mapSysTabRows[strTab];
        }
    } else {
        type.m_pControls.push_back(std::move(pControl));
        ++type.m_nControls;
        if (bRow) {
            ++type.m_mapTabRows[strTab];
        }
    }
}

void CConfigFileLoader::ParseEnumItem(CParamControl& control, const std::string& strRawItem)
{
    const std::string strItem = TrimLeadingBlanks(strRawItem);
    if (!IsRangeItem(strItem)) {
        std::string strLabel;
        std::string strValue;
        SplitLabelValue(strItem, strLabel, strValue);
        if (strValue.find('~') != std::string::npos) {
            strValue = NegativeEnumValue(strValue);
        }
        AddEnumChoice(control, strLabel, strValue);
        return;
    }

    std::string strFrom;
    std::string strTo;
    std::string strStep;
    SplitRange(strItem, strFrom, strTo, strStep);
    if (strStep.find('.') == std::string::npos) {
        ForEachRangeValue(TildeInteger(strFrom), TildeInteger(strTo), AtoI(strStep), strItem,
                          control.m_listChoices, [&control](std::int64_t x) {
                              const std::string strText = Format("%lld", static_cast<long long>(x));
                              AddEnumChoice(control, strText, strText);
                          });
        return;
    }
    const std::size_t nDecimals = DigitsAfterPoint(strStep);
    const double dScale = PowerOfTen(static_cast<long long>(nDecimals));
    const std::int64_t nStep = DoubleToInt(std::trunc(AtoF(strStep) * dScale));
    ForEachRangeValue(
        ScaledBound(strFrom, nDecimals), ScaledBound(strTo, nDecimals), nStep, strItem,
        control.m_listChoices, [&control, dScale, nDecimals](std::int64_t x) {
            const std::string strText =
                CutDecimals(Format("%.2f", static_cast<double>(x) / dScale), nDecimals);
            AddEnumChoice(control, strText, strText);
        });
}

void CConfigFileLoader::ParseNibpItem(CParamControl& control, const std::string& strRawItem)
{
    const std::string strItem = TrimLeadingBlanks(strRawItem);
    if (!IsRangeItem(strItem)) {
        std::string strLabel;
        std::string strValue;
        SplitLabelValue(strItem, strLabel, strValue);
        if (control.m_listHours.size() >= kMaxChoices ||
            control.m_listMinutes.size() >= kMaxChoices) {
            return;
        }
        control.m_listHours.push_back(strLabel);
        control.m_listMinutes.push_back(strLabel);
        control.m_mapNibpLabelToValue[strLabel] = strValue;
        control.m_mapNibpPairLabelToValue[strLabel] = strValue;
        control.m_mapNibpValueToLabel[strValue] = strLabel;
        control.m_mapNibpPairValueToLabel[strValue] = strLabel;
        return;
    }

    std::string strFrom;
    std::string strTo;
    std::string strStep;
    SplitRange(strItem, strFrom, strTo, strStep);
    if (!strStep.empty() && strStep[0] == '.') {
        return;
    }
    const std::int64_t nTo = TildeInteger(strTo);
    const std::int64_t nStep = AtoI(strStep);
    // Hours run up to T / 60; minutes always begin at 5 and run up to T / 24 - 1.
    ForEachRangeValue(TildeInteger(strFrom), nTo / 60, nStep, strItem, control.m_listHours,
                      [&control](std::int64_t x) {
                          AddNibpRangeChoice(control, control.m_listHours,
                                             Format("%lld", static_cast<long long>(x)));
                      });
    ForEachRangeValue(5, nTo / 24 - 1, nStep, strItem, control.m_listMinutes,
                      [&control](std::int64_t x) {
                          AddNibpRangeChoice(control, control.m_listMinutes,
                                             Format("%lld", static_cast<long long>(x)));
                      });
}
