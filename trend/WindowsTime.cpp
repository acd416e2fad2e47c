/*
 * Converts calendar times to and from a signed count of milliseconds since 1970, and applies a
 * time-zone rule to a UTC time. Fields become a day number, shifts and comparisons are done on the
 * plain count, and the result is turned back into fields, where the year range is checked. A
 * rule's transitions are put on the same count as wall-clock times, so they compare directly with
 * a UTC time shifted by a bias.
 */
#include "trend/WindowsTime.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month arithmetic below.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in 400 years, 719468 those from 0000-03-01 to 1970-01-01. For 2000-03-01
    // era is 5 and doe is 0, giving 730485 - 719468 = 11017.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365, so that the last day of a leap year
    // or of the 400-year cycle does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February of the following
    // calendar year, which the last line adds back.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division rounds toward zero; this rounds down, so -1 ms falls on day -1 and the time
    // within the day is never negative.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

unsigned DaysInMonth(std::int64_t y, unsigned m)
{
    return static_cast<unsigned>(MonthDays(static_cast<int>(m), IsGregorianLeapYear(y)));
}

// Milliseconds since 1970 of a calendar time (its weekday is ignored).
std::int64_t ToMs(const SSystemTime& st)
{
    const std::int64_t nDays = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    return nDays * kMsPerDay + ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * 1000LL +
           st.wMilliseconds;
}

bool FromMs(std::int64_t nMs, SSystemTime& st)
{
    const std::int64_t nDays = FloorDiv(nMs, kMsPerDay);
    const std::int64_t nInDay = nMs - nDays * kMsPerDay;
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(nDays, y, m, d);
    // Checked before the year is narrowed to 16 bits; on failure st is left as it was.
    if (y < 1601 || y > 30827) {
        return false;
    }
    st.wYear = static_cast<std::uint16_t>(y);
    st.wMonth = static_cast<std::uint16_t>(m);
    st.wDay = static_cast<std::uint16_t>(d);
    const std::int64_t nWeekday = (nDays % 7 + 7 + 4) % 7; // 1970-01-01 was a Thursday
    st.wDayOfWeek = static_cast<std::uint16_t>(nWeekday);
    st.wHour = static_cast<std::uint16_t>(nInDay / 3600000);
    st.wMinute = static_cast<std::uint16_t>(nInDay / 60000 % 60);
    st.wSecond = static_cast<std::uint16_t>(nInDay / 1000 % 60);
    st.wMilliseconds = static_cast<std::uint16_t>(nInDay % 1000);
    return true;
}

std::int64_t YearOf(std::int64_t nMs)
{
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(FloorDiv(nMs, kMsPerDay), y, m, d);
    return y;
}

bool ValidDate(const SSystemTime& st)
{
    if (st.wMonth < 1 || st.wMonth > 12 || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        return false;
    }
    // In a yearly rule wDay is a week number and wDayOfWeek is used, so these are checked instead
    // of the day of the month.
    if (st.wYear == 0) {
        return st.wDay >= 1 && st.wDay <= 5 && st.wDayOfWeek <= 6;
    }
    return st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

// The transition of a rule's date in year y, as milliseconds of local wall time since 1970:
// a yearly date names the n-th weekday of its month (5: the last).
std::int64_t TransitionMs(const SSystemTime& date, std::int64_t y)
{
    // A date with a year is one fixed moment, whatever y is.
    if (date.wYear != 0) {
        return ToMs(date);
    }
    const std::int64_t nFirst = DaysFromCivil(y, date.wMonth, 1);
    const unsigned nFirstWeekday = static_cast<unsigned>((nFirst % 7 + 7 + 4) % 7);
    // The first matching weekday plus whole weeks. For the second Sunday of March 2024, the 1st is
    // a Friday (5): 1 + 2 + 7 = 10.
    unsigned nDay = 1 + (date.wDayOfWeek + 7 - nFirstWeekday) % 7 + (date.wDay - 1u) * 7;
    // Week 5 may lie past the month's end. For the last Sunday of October 2024 the sum is 34,
    // which steps back to 27.
    while (nDay > DaysInMonth(y, date.wMonth)) {
        nDay -= 7;
    }
    const std::int64_t nDays = nFirst + nDay - 1;
    return nDays * kMsPerDay + ((date.wHour * 60 + date.wMinute) * 60 + date.wSecond) * 1000LL +
           date.wMilliseconds;
}

} // namespace

bool IsGregorianLeapYear(std::int64_t nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int MonthDays(int nMonth, bool bLeapYear)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth == 2 && bLeapYear) {
        return 29;
    }
    return nMonth >= 1 && nMonth <= 12 ? kDays[nMonth - 1] : 31;
}

bool UnixTimeToSystemTime(std::int64_t t, SSystemTime& st)
{
    // Keep far-off values from overflowing; they lie outside the record's years anyway.
    if (t < -20000000000000LL || t > 20000000000000LL) {
        return false;
    }
    return FromMs(t * 1000, st);
}

bool SystemTimeToTzSpecificLocalTime(const STimeZoneInformation& rule, const SSystemTime& utc,
                                     SSystemTime& local)
{
    const std::int64_t nUtc = ToMs(utc);
    std::int64_t nBias = rule.Bias;
    // Without a daylight date only the base bias counts; StandardBias is not added.
    if (rule.DaylightDate.wMonth != 0) {
        if (!ValidDate(rule.DaylightDate) || !ValidDate(rule.StandardDate)) {
            return false;
        }
        // The year is that of the time less the base bias; the two transitions are compared
        // in the local time that holds just before each of them.
        const std::int64_t nYear = YearOf(nUtc - rule.Bias * 60000LL);
        const std::int64_t nDaylightLocal = nUtc - (rule.Bias + rule.DaylightBias) * 60000LL;
        const std::int64_t nStandardLocal = nUtc - (rule.Bias + rule.StandardBias) * 60000LL;
        // A bias can carry the shifted time over New Year into a year other than nYear; the order
        // of the years then decides, as the transition was worked out for nYear only.
        const bool bBeforeStandard = YearOf(nDaylightLocal) == nYear
                                         ? nDaylightLocal < TransitionMs(rule.StandardDate, nYear)
                                         : YearOf(nDaylightLocal) < nYear;
        const bool bAfterDaylight = YearOf(nStandardLocal) == nYear
                                        ? nStandardLocal >= TransitionMs(rule.DaylightDate, nYear)
                                        : YearOf(nStandardLocal) > nYear;
        const bool bNorthern = rule.DaylightDate.wMonth < rule.StandardDate.wMonth;
        // With daylight time starting earlier in the year than it ends, it lies between the two
        // transitions, so both tests must hold. Otherwise it spans New Year, and either is enough.
        // With biases 300 and -60 and a start at 02:00 on 10 March 2024, 07:00 UTC is 02:00
        // standard time, so daylight time applies and the result is 03:00.
        const bool bDaylight =
            bNorthern ? bBeforeStandard && bAfterDaylight : bBeforeStandard || bAfterDaylight;
        nBias += bDaylight ? rule.DaylightBias : rule.StandardBias;
    }
    // Fails too when the shift moves the time out of the years the record holds.
    return FromMs(nUtc - nBias * 60000LL, local);
}

std::tm* SystemTimeToTm(const SSystemTime& st, std::tm* pTm)
{
    *pTm = std::tm();
    // The milliseconds are dropped, and tm_yday and tm_isdst stay 0 whatever the date.
    pTm->tm_year = st.wYear - 1900;
    pTm->tm_mon = st.wMonth - 1;
    pTm->tm_mday = st.wDay;
    pTm->tm_wday = st.wDayOfWeek;
    pTm->tm_hour = st.wHour;
    pTm->tm_min = st.wMinute;
    pTm->tm_sec = st.wSecond;
    return pTm;
}
