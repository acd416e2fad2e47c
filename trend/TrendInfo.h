#pragma once

#include <cstdint>

// Rows of the sample ring of versions 4101 to 4105: four days of 2-second samples.
constexpr std::int64_t kTrendRingRows = 172800;

// The header of one trend archive ("TrendInfo.dat" or "InfoTrend.dat") as held in memory.
// Fields a version's layout does not carry stay 0 (the record is cleared for every archive).
struct TrendInfo
{
    std::uint16_t wVersion = 0;        // trend version of the archive
    std::uint8_t bySampleInterval = 0; // seconds between two samples (4099 and 4100)
    std::uint32_t dwWritePos = 0;      // ring row that the instrument writes next
    std::uint32_t dwSampleCounter = 0; // sample index one past the last sample (4101-4105)
    std::uint32_t dwEndTime = 0;       // time of the last sample, seconds since 1970 UTC
    std::uint32_t dwRingCount = 0;     // ring rows that hold samples; kTrendRingRows when full
    std::uint32_t iTotalCnt = 0;       // samples in the archive
    std::uint8_t byChannelCount = 0;   // channels of the archive

    // Row of the oldest sample in the ring (versions 4101 to 4105), always 0..172799.
    std::int64_t OldestRingRow() const
    {
        const std::int64_t n =
            (static_cast<std::int64_t>(dwWritePos) - dwRingCount) % kTrendRingRows;
        return n < 0 ? n + kTrendRingRows : n;
    }
    // Running index of the first sample (versions 4101 to 4105); negative for a header whose
    // total exceeds its counter.
    std::int64_t FirstSampleIndex() const
    {
        return static_cast<std::int64_t>(dwSampleCounter) - iTotalCnt;
    }
    // Time of the first sample, seconds since 1970 UTC: versions 4101 to 4105 (2-second steps).
    std::int64_t FirstSampleTime() const
    {
        return static_cast<std::int64_t>(dwEndTime) - 2 * static_cast<std::int64_t>(iTotalCnt) + 2;
    }
    // Time of the first sample for version 4100, which has its own sample interval.
    std::int64_t FirstSampleTime4100() const
    {
        return static_cast<std::int64_t>(dwEndTime) -
               (static_cast<std::int64_t>(iTotalCnt) - 1) * bySampleInterval;
    }
};
