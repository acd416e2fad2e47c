#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "trend/TrendInfo.h"

// The header record and the four name maps of one trend archive, with their readers. The
// driver clears it before each archive, reads the header, then the map file of the archive's
// version; the exporters read the result. Every file is untrusted: a short header is refused,
// tokens and names of any length are read whole.
class CTrendArchiveInfo
{
public:
    // Header and maps back to their empty state.
    void Clear();

    // Fills m_stTrendInfo from "TrendInfo.dat", else "InfoTrend.dat", in the folder. False when
    // neither file opens or the file is shorter than its version's layout.
    bool ReadTrendInfo(const std::string& strExtractFolder);
    // The same from the header file's bytes.
    bool ParseTrendInfo(const std::vector<unsigned char>& vecBytes);
    // Bytes of the header layout of a version (2 for a version without a layout).
    static std::size_t HeaderSize(std::uint16_t wVersion);

    // Version 4100: presets the channel files in m_mapParam and reads "InfotypeMap.dat" into
    // m_mapParam and m_mapEvent. A missing file adds nothing.
    void ReadInfotypeMap4100(const std::string& strExtractFolder);
    void ParseInfotypeMap4100(std::istream& in);
    // Versions 4101 to 4105: reads "InfotypeMap.dat" into all four maps.
    void ReadInfotypeMap(const std::string& strExtractFolder);
    void ParseInfotypeMap(std::istream& in);

    // Value of an id token: "0x" and the token read as 32-bit hexadecimal, up to the first
    // character that is not a digit; saturates past 8 digits; 0 without a leading digit.
    static std::uint32_t IdValue(const std::string& strToken);

    // Map look-ups; an id without an entry gives an empty text (pbFound, when given, says
    // whether there was one).
    std::string ParamName(std::uint32_t dwId, bool* pbFound = nullptr) const;
    std::string ChannelType(std::uint32_t dwId, bool* pbFound = nullptr) const;
    std::string EventName(const std::string& strKey, bool* pbFound = nullptr) const;
    std::string TrendName(const std::string& strKey, bool* pbFound = nullptr) const;

    TrendInfo m_stTrendInfo;
    // Version 4100: file names (channel lists, parameter samples); 4101-4105: parameter names.
    std::unordered_map<std::uint32_t, std::string> m_mapParam;
    std::unordered_map<std::uint32_t, std::string> m_mapChannelType;
    // Keyed by "0x" and the id token exactly as the file writes it.
    std::unordered_map<std::string, std::string> m_mapEvent;
    std::unordered_map<std::string, std::string> m_mapTrend;
};
