/*
 * Answers time zone queries by key path from a rule table built into the program. Small helpers
 * turn biases and transition dates into rules, and BuiltinRules gathers these in a map by key
 * name. The registry class takes that map once at construction and does not change it afterwards.
 * Both of its queries go through one lookup, which strips the common path prefix and searches for
 * the rest. Callers reach the single shared instance through the function at the end.
 */
#include "trend/TimeZoneRegistry.h"

#include <map>

#include "platform/Numbers.h"
#include "trend/TimeZones.h"

namespace {

// A yearly transition: month, week of the month (5 = last), weekday (0 Sunday), local time.
SSystemTime Yearly(int nMonth, int nWeek, int nWeekday, int nHour, int nMinute = 0, int nSecond = 0,
                   int nMs = 0)
{
    SSystemTime st;
    st.wMonth = static_cast<std::uint16_t>(nMonth);
    // As in Windows time zone data, wDay holds the week of the month here, not a date: Yearly(3,
    // 2, 0, 2) is the second Sunday of March at 02:00.
    st.wDay = static_cast<std::uint16_t>(nWeek);
    st.wDayOfWeek = static_cast<std::uint16_t>(nWeekday);
    st.wHour = static_cast<std::uint16_t>(nHour);
    st.wMinute = static_cast<std::uint16_t>(nMinute);
    st.wSecond = static_cast<std::uint16_t>(nSecond);
    st.wMilliseconds = static_cast<std::uint16_t>(nMs);
    return st;
}

// The bias is in minutes and is what must be added to local time to get UTC, so zones west of
// Greenwich are positive: 240 is UTC-4 and -570 is UTC+9:30. Seasonal starts from this rule and
// relies on the daylight bias of -60 set here.
STimeZoneInformation Fixed(int nBias)
{
    STimeZoneInformation tzi;
    tzi.Bias = nBias;
    tzi.DaylightBias = -60;
    return tzi;
}

// Takes the start of daylight time first, then the return to standard time. Each is given in the
// local time in force just before the change, so the return is on the daylight clock.
STimeZoneInformation Seasonal(int nBias, const SSystemTime& stDaylight,
                              const SSystemTime& stStandard)
{
    STimeZoneInformation tzi = Fixed(nBias);
    tzi.DaylightDate = stDaylight;
    tzi.StandardDate = stStandard;
    return tzi;
}

STimeZoneInformation UsRule(int nBias)
{
    return Seasonal(nBias, Yearly(3, 2, 0, 2), Yearly(11, 1, 0, 2));
}

STimeZoneInformation EuRule(int nBias)
{
    return Seasonal(nBias, Yearly(3, 5, 0, 2), Yearly(10, 5, 0, 3));
}

// The published Windows rules of every key the zone table names, by key name.
std::map<std::string, STimeZoneInformation> BuiltinRules()
{
    std::map<std::string, STimeZoneInformation> map;
    const struct
    {
        const char* pszKey;
        int nBias;
    } kFixed[] = {
        {"SA Western", 240},     {"SA Eastern", 180},    {"Central Asia", -360},
        {"Arabian", -240},       {"China", -480},        {"West Asia", -300},
        {"Tokyo", -540},         {"E. Australia", -600}, {"AUS Central", -570},
        {"Russian", -180},       {"Hawaiian", 600},      {"Central Pacific", -660},
        {"Canada Central", 360}, {"Taipei", -480},       {"Korea", -540},
        {"SA Pacific", 300},     {"US Mountain", 420},
    };
    // The tables leave out the " Standard Time" ending that the map keys carry: "Tokyo" is stored
    // as "Tokyo Standard Time".
    for (const auto& row : kFixed) {
        map[std::string(row.pszKey) + " Standard Time"] = Fixed(row.nBias);
    }
    const struct
    {
        const char* pszKey;
        int nBias;
    } kUs[] = {{"Alaskan", 540},    {"Central", 360}, {"Mountain", 420}, {"Pacific", 480},
               {"US Eastern", 300}, {"Eastern", 300}, {"Atlantic", 240}};
    for (const auto& row : kUs) {
        map[std::string(row.pszKey) + " Standard Time"] = UsRule(row.nBias);
    }
    // EuRule does not fit here, because at bias 0 the changes fall at 01:00 and 02:00 local time,
    // an hour earlier on the clock.
    map["GMT Standard Time"] = Seasonal(0, Yearly(3, 5, 0, 1), Yearly(10, 5, 0, 2));
    map["Romance Standard Time"] = EuRule(-60);
    map["Central European Standard Time"] = EuRule(-60);
    map["W. Europe Standard Time"] = EuRule(-60);
    map["E. Europe Standard Time"] = EuRule(-120);
    // In the southern zones daylight time starts late in the year and ends in April, so the first
    // month is larger than the second.
    map["Cen. Australia Standard Time"] = Seasonal(-570, Yearly(10, 1, 0, 2), Yearly(4, 1, 0, 3));
    map["AUS Eastern Standard Time"] = Seasonal(-600, Yearly(10, 1, 0, 2), Yearly(4, 1, 0, 3));
    map["New Zealand Standard Time"] = Seasonal(-720, Yearly(9, 5, 0, 2), Yearly(4, 1, 0, 3));
    // Starts on the last Friday of April at 00:00 and ends on the last Thursday of October, in the
    // final millisecond of that day.
    map["Egypt Standard Time"] =
        Seasonal(-120, Yearly(4, 5, 5, 0), Yearly(10, 5, 4, 23, 59, 59, 999));
    return map;
}

class CBuiltinTimeZoneRegistry : public CTimeZoneRegistry
{
public:
    CBuiltinTimeZoneRegistry() : m_mapRules(BuiltinRules()) {}

    bool KeyExists(const std::string& strKeyPath) const override
    {
        return Find(strKeyPath) != nullptr;
    }

    // On an unknown key tzi is left untouched, so check the result before using it.
    long QueryTzi(const std::string& strKeyPath, STimeZoneInformation& tzi) const override
    {
        const STimeZoneInformation* pRule = Find(strKeyPath);
        if (pRule == nullptr) {
            return kErrorFileNotFound;
        }
        tzi = *pRule;
        return kErrorSuccess;
    }

private:
    // The match is exact, including letter case. A path shorter than the prefix fails the
    // comparison, so substr is reached only with a valid start. The returned pointer refers into
    // m_mapRules and lives as long as the registry.
    const STimeZoneInformation* Find(const std::string& strKeyPath) const
    {
        const std::string strPrefix = kTimeZoneKeyPrefix;
        if (strKeyPath.compare(0, strPrefix.size(), strPrefix) != 0) {
            return nullptr;
        }
        const auto it = m_mapRules.find(strKeyPath.substr(strPrefix.size()));
        return it != m_mapRules.end() ? &it->second : nullptr;
    }

    std::map<std::string, STimeZoneInformation> m_mapRules;
};

} // namespace

std::string CTimeZoneRegistry::ErrorText(long nError)
{
    switch (nError) {
    case kErrorFileNotFound:
        return "The system cannot find the file specified.";
    case 5:
        return "Access is denied.";
    case kErrorInvalidData:
        return "The data is invalid.";
    case 234:
        return "More data is available.";
    // Other codes still give a text, with the number in it.
    default:
        return Format("Error %ld.", nError);
    }
}

const CTimeZoneRegistry& GetBuiltinTimeZoneRegistry()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const CBuiltinTimeZoneRegistry registry;
    return registry;
}
