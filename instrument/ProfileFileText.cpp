#include "instrument/ProfileFileText.h"

#include <cmath>

#include "platform/Files.h"
#include "platform/Numbers.h"

const char* const g_pszDefaultProfile = "defaultprofile.prf";
const char* const g_pszIncompatibleVersion = "Incompatible file version on this instrument.";
const char* const g_pszProfileLabel = "INFOTYPE_INST_PROFILE_LABEL";
const char* const g_pszZrsAddress = "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS";
const char* const g_pszNotDeleted = "%s could not be deleted; nothing is written.";
const char* const g_pszNotDeletedRead = "%s could not be deleted; nothing is read.";

// The position is the slot number, so the order must not be tidied: "Custom5.prf" is slot 8, but
// "Custom6.prf" is slot 10, after "Pediatric1.prf".
const std::array<const char*, kProfileSlotCount> g_astrProfileSlots = {
    "Default1.prf", "Adult1.prf",  "Neonatal1.prf",  "Custom1.prf", "Custom2.prf", "Custom3.prf",
    "Custom4.prf",  "Custom5.prf", "Pediatric1.prf", "Custom6.prf", "Custom7.prf", "Custom8.prf",
};

bool ReadProfileFileLines(const std::string& strPath, std::vector<std::string>& vecLines)
{
    // Cleared before the file is touched, so a failed read leaves no lines from an earlier call.
    // An empty file succeeds with no lines.
    vecLines.clear();
    std::vector<unsigned char> vecBytes;
    if (!FileExists(strPath) || !ReadFileBytes(strPath, vecBytes)) {
        return false;
    }
    std::string strLine;
    bool bCut = false; // a NUL was met: the rest of the line is not part of its text
    // Ends the current line and resets both the text and the NUL flag, so a NUL cuts only the line
    // it stands in.
    auto finish = [&]() {
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        vecLines.push_back(strLine);
        strLine.clear();
        bCut = false;
    };
    for (unsigned char b : vecBytes) {
        if (b == '\n') {
            finish();
        } else if (b == '\0') {
            bCut = true;
        } else if (!bCut) {
            strLine += static_cast<char>(b);
        }
    }
    // Stores a last line that has no LF. A file that ends in LF adds no extra empty line, and bCut
    // keeps a last line that begins with a NUL.
    if (!strLine.empty() || bCut) {
        finish();
    }
    return true;
}

std::string ProfileVersionWord(const std::string& strLine)
{
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t i = 0;
    int nWord = 0;
    while (i < strLine.size()) {
        while (i < strLine.size() && isBlank(strLine[i])) {
            ++i;
        }
        const std::size_t nStart = i;
        while (i < strLine.size() && !isBlank(strLine[i])) {
            ++i;
        }
        // Only trailing blanks were left, so there is no further word.
        if (i == nStart) {
            break;
        }
        if (++nWord == 2) {
            return strLine.substr(nStart, i - nStart);
        }
    }
    return std::string();
}

bool IsProfileComment(const std::string& strLine)
{
    return strLine.empty() || strLine[0] == '#';
}

namespace {

// The text from nPos up to the next cDelimiter (or the end); nPos moves past the delimiter, or
// to npos when there was none.
std::string NextField(const std::string& strLine, std::size_t& nPos, char cDelimiter)
{
    // Once the line is used up, nPos stays at npos and further calls return empty text. This lets
    // the splitter ask for fields that a short line lacks.
    if (nPos == std::string::npos || nPos > strLine.size()) {
        nPos = std::string::npos;
        return std::string();
    }
    const std::size_t nEnd = strLine.find(cDelimiter, nPos);
    std::string strField = strLine.substr(nPos, nEnd == std::string::npos ? nEnd : nEnd - nPos);
    nPos = nEnd == std::string::npos ? nEnd : nEnd + 1;
    return strField;
}

} // namespace

SProfileLine SplitProfileLine(const std::string& strLine, int nFormat)
{
    SProfileLine line;
    std::size_t nPos = 0;
    // The id, key and feature key stay empty in this format.
    if (nFormat == 2) {
        line.strName = NextField(strLine, nPos, ',');
        line.strType = NextField(strLine, nPos, ',');
        line.strValue = NextField(strLine, nPos, ',');
        return line;
    }
    line.strId = NextField(strLine, nPos, ',');
    line.strKey = NextField(strLine, nPos, ',');
    line.strType = NextField(strLine, nPos, ',');
    line.strValue = NextField(strLine, nPos, ',');
    // Reading up to '#' skips both flags and the '#' in one step. In "1F,0,2,30,1,1,#NAME,KEY" it
    // consumes "1,1,#", so the next field is "NAME" without its sign.
    NextField(strLine, nPos, '#'); // Sticky and Changeable
    line.strName = NextField(strLine, nPos, ',');
    if (nPos != std::string::npos) {
        // Takes the rest of the line whole, so commas inside the feature key are kept.
        line.strFeatureKey = strLine.substr(nPos);
    }
    return line;
}

std::uint32_t ProfileLineId(const std::string& strLine)
{
    // Without a comma, find returns npos and the whole line is converted.
    return StrToUL(strLine.substr(0, strLine.find(',')), 16);
}

float RoundHalfAwayFromZero(float x)
{
    // The negative side needs its own branch: -2.5 gives ceil(-3.0) = -3, where floor(x + 0.5)
    // would give -2.
    return x >= 0.0f ? std::floor(x + 0.5f) : std::ceil(x - 0.5f);
}
