// Copying the line of one setting from a profile file of one type into files of other types,
// before the files are parsed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "instrument/ProfileFileName.h"
#include "instrument/ProfileFileText.h"
#include "instrument/TavikInstrument.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

namespace {

// Whether the selector takes the file-name pattern of a target type.
bool IsPatternSelected(const std::string& strPattern, const std::string& strSelector,
                       const std::string& strSourceType)
{
    const bool bPatternRemote = Contains(strPattern, "Remote");
    const bool bSelectorRemote = Contains(strSelector, "Remote");
    if (bPatternRemote && Contains(strSelector, "REMOTE")) {
        return true;
    }
    if (!bPatternRemote && Contains(strSelector, "LOCAL")) {
        return true;
    }
    if (bPatternRemote == bSelectorRemote && Contains(strPattern, strSelector) &&
        !Contains(strPattern, strSourceType)) {
        return true;
    }
    return strSelector == "ALL";
}

// Whether a line of the file holds the setting.
bool HasSetting(const std::vector<std::string>& vecLines, std::uint32_t dwId)
{
    for (const std::string& strLine : vecLines) {
        if (ProfileLineId(strLine) == dwId) {
            return true;
        }
    }
    return false;
}

// Appends the line to the file (created when missing) as a line of its own.
bool AppendLine(const std::string& strPath, const std::string& strLine)
{
    std::vector<unsigned char> vecOld;
    const bool bExists = FileExists(strPath) && ReadFileBytes(strPath, vecOld);
    std::string strText;
    if (bExists && !vecOld.empty() && vecOld.back() != '\n') {
        strText += '\n';
    }
    strText += strLine;
    strText += '\n';
    std::FILE* pFile = std::fopen(strPath.c_str(), "ab");
    if (pFile == nullptr) {
        DiagWrite("Cannot append to " + strPath + "\n");
        return false;
    }
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    return std::fclose(pFile) == 0 && bWritten;
}

} // namespace

bool CTavikInstrument::CopySettingToProfiles(std::uint32_t dwId, const std::string& strSourceType,
                                             const std::string& strSelector,
                                             const std::string& strFolder)
{
    const int nTypes = std::min(m_nProfileTypes, kMaxProfileTypes);
    const CProfileType* pSource = nullptr;
    for (int i = 0; i < nTypes && pSource == nullptr; ++i) {
        if (m_aProfileTypes[static_cast<std::size_t>(i)].m_strName == strSourceType) {
            pSource = &m_aProfileTypes[static_cast<std::size_t>(i)];
        }
    }
    if (pSource == nullptr) {
        return false;
    }

    // The source line: the first line with the id in the files of the source type's patterns,
    // each read under the pattern's own name.
    std::string strSourceLine;
    bool bFound = false;
    for (const std::string& strPattern : pSource->m_listFilePatterns) {
        std::vector<std::string> vecLines;
        ReadProfileFileLines(JoinPath(strFolder, strPattern), vecLines);
        for (const std::string& strLine : vecLines) {
            if (ProfileLineId(strLine) == dwId) {
                strSourceLine = strLine;
                bFound = true;
                break;
            }
        }
        if (bFound) {
            break;
        }
    }
    if (!bFound) {
        return false;
    }

    const bool bAll = Contains(strSelector, "ALL");
    const std::vector<SFileEntry> vecFolder = ListFolder(strFolder, "*.prf");
    for (int i = 0; i < nTypes; ++i) {
        const CProfileType& type = m_aProfileTypes[static_cast<std::size_t>(i)];
        if ((m_strModel == "Morlan" &&
             (type.m_strName == "CCHD" || type.m_strName == "VitalSignsCheck")) ||
            (m_strModel == "Norrim" && type.m_strName == "VitalSignsCheck")) {
            continue;
        }
        if (!Contains(strSelector, type.m_strName) && !bAll) {
            continue;
        }
        for (const std::string& strPattern : type.m_listFilePatterns) {
            if (!IsPatternSelected(strPattern, strSelector, strSourceType)) {
                continue;
            }
            // The target files: those of the type's profiles; a type that holds no profile yet
            // (the first read after start-up) takes the files of the pattern that the folder
            // holds, so that the received files get the setting all the same.
            std::vector<std::string> vecTargets;
            if (!type.m_listProfiles.empty()) {
                for (const auto& pProfile : type.m_listProfiles) {
                    vecTargets.push_back(
                        Contains(strPattern, "%d")
                            ? FillFilePattern(strPattern, ProfileNumber(pProfile->m_strFileName))
                            : strPattern);
                }
            } else {
                for (const SFileEntry& entry : vecFolder) {
                    if (!entry.bFolder &&
                        FillFilePattern(strPattern, ProfileNumber(entry.strName)) ==
                            entry.strName) {
                        vecTargets.push_back(entry.strName);
                    }
                }
            }
            for (const std::string& strTarget : vecTargets) {
                const std::string strPath = JoinPath(strFolder, strTarget);
                std::vector<std::string> vecLines;
                ReadProfileFileLines(strPath, vecLines);
                if (HasSetting(vecLines, dwId)) {
                    continue;
                }
                AppendLine(strPath, strSourceLine);
                if (!bAll) {
                    return true;
                }
            }
        }
    }
    return true;
}
