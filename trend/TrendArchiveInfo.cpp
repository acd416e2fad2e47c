/*
 * Turns two files of an extracted trend archive, a binary header and a text list of ids and names,
 * into one record and a set of look-up tables. Opening is kept apart from parsing: each Read
 * method finds its file and hands the bytes or the stream to a Parse method, which can also be
 * called alone. Names are cut at '_', and their words decide which map an entry goes to. The map
 * readers add to what is already there, so Clear has to come before the next archive.
 */
#include "trend/TrendArchiveInfo.h"

#include <cstdio>
#include <fstream>
#include <locale>

#include "platform/Files.h"
#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/TrendFiles.h"

namespace {

// The words of a name split at runs of '_' (as strtok does), each with the rest of the name
// after the '_' that ends it.
struct SWord
{
    std::string strWord;
    std::string strRest;
};

// "SKARN_OFF_A_B" gives SKARN with the rest "OFF_A_B", OFF with "A_B", A with "B", and B with an
// empty rest. Just the one '_' that ends a word is left out of its rest, so in "A__B" the rest
// after A is "_B". A name made of '_' alone gives no words, so callers check the size before they
// index.
std::vector<SWord> SplitWords(const std::string& strName)
{
    std::vector<SWord> vecWords;
    std::size_t i = 0;
    while (i < strName.size()) {
        while (i < strName.size() && strName[i] == '_') {
            ++i;
        }
        if (i >= strName.size()) {
            break;
        }
        const std::size_t nEnd = strName.find('_', i);
        SWord word;
        if (nEnd == std::string::npos) {
            word.strWord = strName.substr(i);
            i = strName.size();
        } else {
            word.strWord = strName.substr(i, nEnd - i);
            word.strRest = strName.substr(nEnd + 1);
            i = nEnd + 1;
        }
        vecWords.push_back(word);
    }
    return vecWords;
}

bool ReadToken(std::istream& in, std::string& strToken)
{
    return static_cast<bool>(in >> strToken);
}

// An entry whose text is empty returns the same as no entry; pbFound is what tells the two apart.
template <typename Map, typename Key>
std::string Lookup(const Map& map, const Key& key, bool* pbFound)
{
    const auto it = map.find(key);
    if (pbFound != nullptr) {
        *pbFound = it != map.end();
    }
    return it != map.end() ? it->second : std::string();
}

// Reads one map file in the "C" locale; a missing file reads nothing.
template <typename Fn> void ReadMapFile(const std::string& strExtractFolder, Fn fnParse)
{
    std::ifstream in(ResolvePathNoCase(JoinPath(strExtractFolder, kInfotypeMapFile)),
                     std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        return;
    }
    // Set before the first read, so that the program's global locale cannot change which
    // characters separate the tokens.
    in.imbue(std::locale::classic());
    fnParse(in);
}

} // namespace

void CTrendArchiveInfo::Clear()
{
    m_stTrendInfo = TrendInfo();
    m_mapParam.clear();
    m_mapChannelType.clear();
    m_mapEvent.clear();
    m_mapTrend.clear();
}

// Each size reaches past the last field ParseTrendInfo reads for that version: a byte at offset 32
// needs 33 bytes, one at offset 30 needs 31.
std::size_t CTrendArchiveInfo::HeaderSize(std::uint16_t wVersion)
{
    if (wVersion == 4099 || wVersion == 4100) {
        return 33;
    }
    if (wVersion == 4101) {
        return 35;
    }
    if (wVersion >= 4102 && wVersion <= 4105) {
        return 31;
    }
    return 2;
}

bool CTrendArchiveInfo::ReadTrendInfo(const std::string& strExtractFolder)
{
    // Only the first bytes matter; a huge header file is not read whole.
    std::FILE* pFile = nullptr;
    // A first file that exists but does not open also leads on to the second name.
    for (const char* pszName : {kTrendInfoFile, kInfoTrendFile}) {
        const std::string strPath = ResolvePathNoCase(JoinPath(strExtractFolder, pszName));
        if (FileExists(strPath)) {
            pFile = std::fopen(strPath.c_str(), "rb");
        }
        if (pFile != nullptr) {
            break;
        }
    }
    if (pFile == nullptr) {
        return false;
    }
    // 64 bytes cover the longest layout, which is 35. A shorter file is no error at this point:
    // the bytes really read are passed on, and ParseTrendInfo decides whether they are enough.
    std::vector<unsigned char> vecBytes(64);
    const std::size_t nRead = std::fread(vecBytes.data(), 1, vecBytes.size(), pFile);
    const bool bError = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bError) {
        return false;
    }
    vecBytes.resize(nRead);
    return ParseTrendInfo(vecBytes);
}

// A refused header leaves m_stTrendInfo as it was. The size is checked once at the top, which is
// why the results of the single field reads below are ignored. A version without a layout succeeds
// with wVersion alone set, and the other fields keep their earlier values.
bool CTrendArchiveInfo::ParseTrendInfo(const std::vector<unsigned char>& vecBytes)
{
    CLeReader reader(vecBytes);
    std::uint16_t wVersion = 0;
    if (!reader.U16At(0, wVersion) || vecBytes.size() < HeaderSize(wVersion)) {
        return false;
    }
    TrendInfo& info = m_stTrendInfo;
    info.wVersion = wVersion;
    // This layout has a sample interval at offset 2 and sets no dwSampleCounter; the other one has
    // the counter and no interval. A field the layout lacks keeps the value Clear gave it.
    if (wVersion == 4099 || wVersion == 4100) {
        reader.U8At(2, info.bySampleInterval);
        reader.U32At(4, info.dwWritePos);
        reader.U32At(8, info.dwEndTime);
        reader.U32At(20, info.dwRingCount);
        reader.U32At(24, info.iTotalCnt);
        reader.U8At(32, info.byChannelCount);
    } else if (wVersion >= 4101 && wVersion <= 4105) {
        reader.U32At(2, info.dwWritePos);
        reader.U32At(6, info.dwSampleCounter);
        reader.U32At(10, info.dwEndTime);
        reader.U32At(22, info.dwRingCount);
        reader.U32At(26, info.iTotalCnt);
        reader.U8At(30, info.byChannelCount);
    }
    return true;
}

// "1F" gives 31. A token that brings its own prefix, "0x1F", becomes "0x0x1F" and gives 0, because
// reading stops at the second 'x'.
std::uint32_t CTrendArchiveInfo::IdValue(const std::string& strToken)
{
    return StrToUL("0x" + strToken, 16);
}

void CTrendArchiveInfo::ReadInfotypeMap4100(const std::string& strExtractFolder)
{
    // The presets go in before the file is read, so an entry of the file with the same id replaces
    // them.
    m_mapParam[0x80400B00] = "InfoChOPTICAL.dat";
    m_mapParam[0x80400C00] = "InfoChACOUSTIC.dat";
    m_mapParam[0x80400D00] = "InfoChSYS.dat";
    m_mapParam[0x80400E00] = "InfoChGASVO.dat";
    m_mapParam[0x80400F00] = "InfoChEEG.dat";
    m_mapParam[0] = "InfoChEEG.dat";
    ReadMapFile(strExtractFolder, [this](std::istream& in) { ParseInfotypeMap4100(in); });
}

// Takes the tokens in pairs; an id at the end without a name is ignored. The line "1F00
// A_PARAM_B_C" stores "B_C.dat" under 0x1F00. The search starts at the second word, and the first
// PARAM and the first EVENT count, so one name can fill both maps.
void CTrendArchiveInfo::ParseInfotypeMap4100(std::istream& in)
{
    std::string strId;
    std::string strName;
    while (ReadToken(in, strId) && ReadToken(in, strName)) {
        const std::uint32_t dwId = IdValue(strId);
        const std::vector<SWord> vecWords = SplitWords(strName);
        bool bParam = false;
        bool bEvent = false;
        for (std::size_t i = 1; i < vecWords.size(); ++i) {
            const SWord& word = vecWords[i];
            if (!bParam && word.strWord == "PARAM") {
                bParam = true;
                // A name that ends at "PARAM" names no file.
                if (!word.strRest.empty()) {
                    m_mapParam[dwId] = word.strRest + ".dat";
                }
            } else if (!bEvent && word.strWord == "EVENT") {
                bEvent = true;
                // The key keeps the spelling of the token, and an event with nothing after "EVENT"
                // is stored with an empty name.
                m_mapEvent["0x" + strId] = word.strRest;
            }
        }
    }
}

void CTrendArchiveInfo::ReadInfotypeMap(const std::string& strExtractFolder)
{
    ReadMapFile(strExtractFolder, [this](std::istream& in) { ParseInfotypeMap(in); });
}

// The second word of the name picks the map, except after "SKARN". A name such as "SKARN_X" has
// the id value 0 itself, so when it follows a dropped id it is dropped too and the pairs are in
// step again.
void CTrendArchiveInfo::ParseInfotypeMap(std::istream& in)
{
    std::string strId;
    std::string strName;
    for (;;) {
        // An id of value 0 is dropped and the next token is taken as the id.
        std::uint32_t dwId = 0;
        do {
            if (!ReadToken(in, strId)) {
                return;
            }
            dwId = IdValue(strId);
        } while (dwId == 0);
        if (!ReadToken(in, strName)) {
            return;
        }
        const std::vector<SWord> vecWords = SplitWords(strName);
        if (vecWords.empty()) {
            continue;
        }
        const std::string strKey = "0x" + strId;
        // The channel type is what follows the word after SKARN, or after SKARN_OFF: "SKARN_X_A"
        // and "SKARN_OFF_X_A" both store "A". The size checks keep the index nLast inside the
        // list.
        if (vecWords[0].strWord == "SKARN") {
            if (vecWords.size() < 2) {
                continue;
            }
            std::size_t nLast = 1;
            if (vecWords[1].strWord == "OFF") {
                if (vecWords.size() < 3) {
                    continue;
                }
                nLast = 2;
            }
            m_mapChannelType[dwId] = vecWords[nLast].strRest;
            continue;
        }
        if (vecWords.size() < 2) {
            continue;
        }
        const SWord& second = vecWords[1];
        if (second.strWord == "EVENT") {
            // The comparison is on text, so this fixed name applies when the file writes the id in
            // exactly this form, with a capital D.
            m_mapEvent[strKey] = strKey == "0x8160D200" ? "SPO2_LOW_NQX" : second.strRest;
        } else if (second.strWord == "PARAM") {
            m_mapParam[dwId] = second.strRest;
        } else if (second.strWord == "TREND") {
            m_mapTrend[strKey] = second.strRest;
        } else {
            // Any other name loses its first word and keeps the remainder: "A_B_C" stores "B_C".
            m_mapParam[dwId] =
                second.strRest.empty() ? second.strWord : second.strWord + "_" + second.strRest;
        }
    }
}

std::string CTrendArchiveInfo::ParamName(std::uint32_t dwId, bool* pbFound) const
{
    return Lookup(m_mapParam, dwId, pbFound);
}

std::string CTrendArchiveInfo::ChannelType(std::uint32_t dwId, bool* pbFound) const
{
    return Lookup(m_mapChannelType, dwId, pbFound);
}

// Keys are compared as text: "0x1f", "0x1F" and "0x01F" are three different entries.
std::string CTrendArchiveInfo::EventName(const std::string& strKey, bool* pbFound) const
{
    return Lookup(m_mapEvent, strKey, pbFound);
}

std::string CTrendArchiveInfo::TrendName(const std::string& strKey, bool* pbFound) const
{
    return Lookup(m_mapTrend, strKey, pbFound);
}
