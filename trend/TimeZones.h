#pragma once

#include <cstddef>
#include <cstdint>

// One row of the zone-name table: an Olson-style name as the instrument and the Advanced
// dialog spell it, and the full registry key path of its Windows time zone or one of the two
// markers kUtcMarker (the zone is UTC) and kGmtOffsetMarker (a fixed offset of g_aGmtOffsets).
struct STimeZoneEntry
{
    const char* szOlson;
    const char* szRegKey;
};

// One fixed offset: UTC = local time + nBias minutes.
struct SGmtOffsetEntry
{
    const char* szName;
    std::int32_t nBias;
};

constexpr const char kTimeZoneKeyPrefix[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";
constexpr const char kUtcMarker[] = "GMT Time Zone0";
constexpr const char kGmtOffsetMarker[] = "GMT Time Zone";

constexpr std::size_t kTimeZoneCount = 82;
constexpr std::size_t kGmtOffsetCount = 26;

extern const STimeZoneEntry g_aTimeZones[kTimeZoneCount];
extern const SGmtOffsetEntry g_aGmtOffsets[kGmtOffsetCount];
