#pragma once

#include <cstddef>
#include <cstdint>

// The fixed lists that two kinds of trend event index with their 32-bit value: the manual
// events a clinician marks on the instrument (event code 0x81630B00) and the units of the
// total-hemoglobin parameter (event code 0x81630600).
constexpr std::size_t kManualEventNameCount = 181;
constexpr std::size_t kHemxUnitCount = 3;

extern const char* const g_astrManualEventNames[kManualEventNameCount];
extern const char* const g_astrHemxUnits[kHemxUnitCount];

// The name of a number, or null when the number lies past the table.
const char* ManualEventName(std::uint32_t nNumber);
const char* HemxUnitName(std::uint32_t nNumber);
