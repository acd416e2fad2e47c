#pragma once

#include <cstdint>
#include <ctime>

// A calendar time as the Windows SYSTEMTIME record holds it.
struct SSystemTime
{
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;     // 1..12
    std::uint16_t wDayOfWeek = 0; // 0 Sunday .. 6 Saturday
    std::uint16_t wDay = 0;       // day of the month; in a rule's transition date: the week 1..5
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// A time-zone rule as the Windows TIME_ZONE_INFORMATION record holds it (the names are left
// out: nothing uses them). Biases in minutes, UTC = local time + bias. A transition date with
// wYear 0 is a yearly rule: month, week of the month (5 = last), weekday and local time. No
// daylight date (wMonth 0): no daylight saving.
struct STimeZoneInformation
{
    std::int32_t Bias = 0;
    std::int32_t StandardBias = 0;
    std::int32_t DaylightBias = 0;
    SSystemTime StandardDate; // daylight to standard time, in local daylight time
    SSystemTime DaylightDate; // standard to daylight time, in local standard time
};

// A leap year of the Gregorian calendar: every fourth year, but of the centuries only every
// fourth.
bool IsGregorianLeapYear(std::int64_t nYear);
// The days of month nMonth (1 to 12; 31 for any other month) in a leap year or another.
int MonthDays(int nMonth, bool bLeapYear);

// The UTC calendar time of seconds since 1970-01-01 (negative: before 1970). False outside
// the years 1601 to 30827, which the record cannot hold.
bool UnixTimeToSystemTime(std::int64_t t, SSystemTime& st);

// The local time of a UTC time under a rule, as Windows' SystemTimeToTzSpecificLocalTime gives
// it. False for a rule whose transition dates are out of range.
bool SystemTimeToTzSpecificLocalTime(const STimeZoneInformation& rule, const SSystemTime& utc,
                                     SSystemTime& local);

// Year - 1900, month - 1, day, weekday, hour, minute and second into the record (the other
// fields are cleared); returns pTm.
std::tm* SystemTimeToTm(const SSystemTime& st, std::tm* pTm);
