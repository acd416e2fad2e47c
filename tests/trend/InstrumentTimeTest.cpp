/*
 * Tests how an instrument's time zone name turns a UTC time into local time. The first tests check
 * the zone tables, fixed examples for many zones, and the behaviour when registry data is missing
 * or invalid. The last one compares the built-in rules hour by hour with the system's zoneinfo.
 * Utc and TmText give the tests a common way to write times and compare results, and CTestRegistry
 * stands in front of the built-in registry to make single lookups fail or return another rule.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/Numbers.h"
#include "support/RecordingOwnerWindow.h"
#include "trend/InstrumentTime.h"
#include "trend/TimeZones.h"

namespace {

// The built-in rules with keys or values taken away, or a value replaced.
class CTestRegistry : public CTimeZoneRegistry
{
public:
    // A key listed only in m_setMissingValues still exists here. That keeps the two failures
    // apart: no key at all, and a key without its value.
    bool KeyExists(const std::string& strKeyPath) const override
    {
        return m_setMissingKeys.count(Short(strKeyPath)) == 0 &&
               GetBuiltinTimeZoneRegistry().KeyExists(strKeyPath);
    }
    long QueryTzi(const std::string& strKeyPath, STimeZoneInformation& tzi) const override
    {
        // Checked before the replacements, so a name in both containers counts as missing.
        if (m_setMissingValues.count(Short(strKeyPath)) != 0) {
            return kErrorFileNotFound;
        }
        const auto it = m_mapReplaced.find(Short(strKeyPath));
        if (it != m_mapReplaced.end()) {
            tzi = it->second;
            return kErrorSuccess;
        }
        return GetBuiltinTimeZoneRegistry().QueryTzi(strKeyPath, tzi);
    }
    // Cuts the common prefix off, so the tests can list a key as "Tokyo Standard Time". The path
    // must be at least as long as the prefix, or substr throws.
    static std::string Short(const std::string& strKeyPath)
    {
        return strKeyPath.substr(std::strlen(kTimeZoneKeyPrefix));
    }

    // All three containers are searched by the short name; a full key path put in here would never
    // match.
    std::set<std::string> m_setMissingKeys;
    std::set<std::string> m_setMissingValues;
    std::map<std::string, STimeZoneInformation> m_mapReplaced;
};

// The date and time fill the first 19 characters and the weekday follows, 0 being Sunday:
// "2024-07-01 12:00:00 w1". Callers that do not want the weekday cut the text at 19.
std::string TmText(const std::tm& tm)
{
    return Format("%04d-%02d-%02d %02d:%02d:%02d w%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday);
}

// Takes the month as 1 to 12 and the full year, and shifts both to what std::tm expects.
std::int64_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever TZ says, so the results do not depend on the
    // machine's zone.
    return static_cast<std::int64_t>(::timegm(&tm));
}

// Converts with a fresh object each time, because a conversion can change m_strTimeZone. A failed
// conversion gives a text that no expected time can equal.
std::string Local(const std::string& strZone, std::int64_t t)
{
    CInstrumentTime time;
    time.m_strTimeZone = strZone;
    std::tm tm{};
    if (!time.ToInstrumentTime(t, &tm)) {
        return "failed";
    }
    return TmText(tm).substr(0, 19);
}

TEST(InstrumentTime, TablesHaveTheirRows)
{
    int nRegistry = 0;
    int nUtc = 0;
    int nOffset = 0;
    for (const STimeZoneEntry& e : g_aTimeZones) {
        // szRegKey holds either one of two markers or the path of a registry key, so the rows are
        // sorted by comparing text. Only the real paths are looked up in the registry.
        if (std::strcmp(e.szRegKey, kUtcMarker) == 0) {
            ++nUtc;
        } else if (std::strcmp(e.szRegKey, kGmtOffsetMarker) == 0) {
            ++nOffset;
        } else {
            ++nRegistry;
            EXPECT_TRUE(GetBuiltinTimeZoneRegistry().KeyExists(e.szRegKey)) << e.szOlson;
        }
    }
    EXPECT_EQ(nRegistry, 40);
    EXPECT_EQ(nUtc, 16);
    EXPECT_EQ(nOffset, 26);
    EXPECT_STREQ(g_aTimeZones[0].szOlson, "Africa/Cairo");
    // The three counts add up to 82, so row 81 is the last one; a row added or lost shows up in
    // the counts, a changed order at the ends here.
    EXPECT_STREQ(g_aTimeZones[81].szOlson, "Etc/Zulu");
    EXPECT_STREQ(g_aGmtOffsets[25].szName, "Etc/GMT-14");
    // The bias is what must be added to local time to get UTC, in minutes: 14 hours east of UTC is
    // -14 * 60 = -840.
    EXPECT_EQ(g_aGmtOffsets[25].nBias, -840);
}

TEST(InstrumentTime, ConvertsByZone)
{
    // Around a change of the clock the cases come in pairs one second apart. Chicago goes from
    // 01:59:59 to 03:00:00 in March, skipping an hour, and from 01:59:59 back to 01:00:00 in
    // November. The UTC time decides which of the two passes through that repeated hour is meant.
    const struct
    {
        const char* pszZone;
        std::int64_t t;
        const char* pszLocal;
    } kCases[] = {
        // US rule: the second Sunday of March and the first of November at 02:00.
        {"America/Chicago", Utc(2024, 3, 10, 7, 59, 59), "2024-03-10 01:59:59"},
        {"America/Chicago", Utc(2024, 3, 10, 8, 0, 0), "2024-03-10 03:00:00"},
        {"America/Chicago", Utc(2024, 11, 3, 6, 59, 59), "2024-11-03 01:59:59"},
        {"America/Chicago", Utc(2024, 11, 3, 7, 0, 0), "2024-11-03 01:00:00"},
        // EU rule, and the southern hemisphere.
        {"Europe/Paris", Utc(2024, 3, 31, 0, 59, 59), "2024-03-31 01:59:59"},
        {"Europe/Paris", Utc(2024, 3, 31, 1, 0, 0), "2024-03-31 03:00:00"},
        {"Europe/Paris", Utc(2024, 10, 27, 0, 59, 59), "2024-10-27 02:59:59"},
        {"Europe/Paris", Utc(2024, 10, 27, 1, 0, 0), "2024-10-27 02:00:00"},
        {"Australia/Sydney", Utc(2024, 1, 15, 0, 0, 0), "2024-01-15 11:00:00"},
        {"Australia/Sydney", Utc(2024, 7, 15, 0, 0, 0), "2024-07-15 10:00:00"},
        {"Australia/Sydney", Utc(2024, 10, 5, 15, 59, 59), "2024-10-06 01:59:59"},
        {"Australia/Sydney", Utc(2024, 10, 5, 16, 0, 0), "2024-10-06 03:00:00"},
        // Egypt ends its summer time at the end of the last Thursday of October.
        {"Africa/Cairo", Utc(2024, 4, 25, 21, 59, 59), "2024-04-25 23:59:59"},
        {"Africa/Cairo", Utc(2024, 4, 25, 22, 0, 0), "2024-04-26 01:00:00"},
        {"Africa/Cairo", Utc(2024, 10, 31, 20, 59, 59), "2024-10-31 23:59:59"},
        {"Africa/Cairo", Utc(2024, 10, 31, 21, 0, 0), "2024-10-31 23:00:00"},
        // Fixed offsets and UTC names.
        {"Etc/GMT+5", Utc(2024, 7, 1, 3, 0, 0), "2024-06-30 22:00:00"},
        {"Etc/GMT-14", Utc(2024, 7, 1, 12, 0, 0), "2024-07-02 02:00:00"},
        {"Etc/UTC", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00"},
        {"Zulu", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00"},
        // London and "GB" keep British summer time; "WET" is the same zone.
        {"Europe/London", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 13:00:00"},
        {"Europe/London", Utc(2024, 1, 1, 12, 0, 0), "2024-01-01 12:00:00"},
        {"GB", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 13:00:00"},
        {"WET", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 13:00:00"},
        {"EST5EDT", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 08:00:00"},
        {"EST5EDT", Utc(2024, 1, 1, 12, 0, 0), "2024-01-01 07:00:00"},
        {"CST6CDT", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 07:00:00"},
        {"EST", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 07:00:00"},
        {"MST", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 05:00:00"},
        {"MST7MDT", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 06:00:00"},
        // Chatham is New Zealand 45 minutes further east; Caracas keeps UTC - 4:30.
        {"NZ-CHAT", Utc(2024, 7, 1, 0, 0, 0), "2024-07-01 12:45:00"},
        {"NZ-CHAT", Utc(2024, 1, 1, 0, 0, 0), "2024-01-01 13:45:00"},
        {"NZ", Utc(2024, 1, 1, 0, 0, 0), "2024-01-01 13:00:00"},
        {"America/Caracas", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 07:30:00"},
        // Names are compared exactly; anything else is UTC.
        {"america/chicago", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00"},
        {"America/Chicago ", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00"},
        {"", Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00"},
        // Times before 1970.
        {"Etc/UTC", -1, "1969-12-31 23:59:59"},
        {"America/Chicago", -86400, "1969-12-30 18:00:00"},
        {"Etc/UTC", -2147483647 - 1, "1901-12-13 20:45:52"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Local(c.pszZone, c.t), c.pszLocal) << c.pszZone << " " << c.t;
    }
    // The weekday follows the local date.
    CInstrumentTime time;
    time.m_strTimeZone = "Etc/GMT-14";
    std::tm tm{};
    ASSERT_TRUE(time.ToInstrumentTime(Utc(2024, 7, 6, 12, 0, 0), &tm)); // a Saturday in UTC
    // Fourteen hours later it is 02:00 on Sunday the 7th, so a weekday copied from the UTC date
    // would give 6 instead of 0.
    EXPECT_EQ(tm.tm_wday, 0);
}

TEST(InstrumentTime, MissingKeyAndMissingValue)
{
    // The object gets the addresses of the registry and the window, so both must outlive it, and
    // entries added to the registry further down still take effect.
    CTestRegistry registry;
    registry.m_setMissingKeys.insert("Central Standard Time");
    registry.m_setMissingValues.insert("Tokyo Standard Time");
    CRecordingOwnerWindow wnd;
    CInstrumentTime time(&registry, &wnd);

    // A missing key: UTC, and from then on the zone is "GMT".
    time.m_strTimeZone = "America/Chicago";
    std::tm tm{};
    ASSERT_TRUE(time.ToInstrumentTime(Utc(2024, 7, 1, 12, 0, 0), &tm));
    EXPECT_EQ(TmText(tm).substr(0, 19), "2024-07-01 12:00:00");
    EXPECT_EQ(time.m_strTimeZone, "GMT");
    // A missing key is handled silently; this also makes sure that the boxes counted below come
    // from the missing value alone.
    EXPECT_TRUE(wnd.Boxes().empty());

    // A missing value: UTC, the name stays, and every call shows the box, also a resolving one.
    time.m_strTimeZone = "Asia/Tokyo";
    // With a null record the zone is only resolved, and the call still succeeds.
    EXPECT_TRUE(time.ToInstrumentTime(0, nullptr));
    ASSERT_TRUE(time.ToInstrumentTime(Utc(2024, 7, 1, 12, 0, 0), &tm));
    EXPECT_EQ(TmText(tm).substr(0, 19), "2024-07-01 12:00:00");
    EXPECT_EQ(time.m_strTimeZone, "Asia/Tokyo");
    const std::vector<CRecordingOwnerWindow::SBox> vecBoxes = wnd.Boxes();
    // One box from the call with the null record and one from the conversion after it.
    ASSERT_EQ(vecBoxes.size(), 2u);
    EXPECT_EQ(vecBoxes[0].strCaption, "registry value not found");
    EXPECT_EQ(vecBoxes[0].strText, "The system cannot find the file specified.");
    EXPECT_EQ(vecBoxes[0].eIcon, MB_ICON_INFORMATION);

    // A rule whose transition dates are out of range: the conversion fails, the record stays.
    STimeZoneInformation bad;
    GetBuiltinTimeZoneRegistry().QueryTzi(std::string(kTimeZoneKeyPrefix) + "Pacific Standard Time",
                                          bad);
    // In a yearly rule wDay is the week of the month, 1 to 5, with 5 for the last one. 7 therefore
    // makes the date invalid, while the rest of the rule stays as built in.
    bad.DaylightDate.wDay = 7;
    registry.m_mapReplaced["Pacific Standard Time"] = bad;
    time.m_strTimeZone = "America/Los_Angeles";
    std::tm untouched{};
    // A marker value: it is still there afterwards only if the failing call does not write to the
    // record.
    untouched.tm_year = 42;
    EXPECT_FALSE(time.ToInstrumentTime(0, &untouched));
    EXPECT_EQ(untouched.tm_year, 42);
}

// Every hour of 2024 against the system's zoneinfo, for the usual zone of each Windows key:
// catches a mistyped rule. Needs tzdata.
TEST(InstrumentTime, AgreesWithZoneinfo)
{
    // pszKey is the registry name without its " Standard Time" ending, which the loop adds. A key
    // newly used in the zone table needs a row here, or the check at the end of the test fails.
    const struct
    {
        const char* pszKey;
        const char* pszZone;
    } kKeys[] = {
        {"Egypt", "Africa/Cairo"},
        {"Alaskan", "America/Anchorage"},
        {"SA Western", "America/La_Paz"},
        {"Central", "America/Chicago"},
        {"Mountain", "America/Denver"},
        {"Pacific", "America/Los_Angeles"},
        {"US Eastern", "America/Indiana/Indianapolis"},
        {"SA Eastern", "America/Cayenne"},
        {"Central Asia", "Asia/Bishkek"},
        {"Arabian", "Asia/Dubai"},
        {"China", "Asia/Shanghai"},
        {"West Asia", "Asia/Tashkent"},
        {"Tokyo", "Asia/Tokyo"},
        {"Cen. Australia", "Australia/Adelaide"},
        {"E. Australia", "Australia/Brisbane"},
        {"AUS Central", "Australia/Darwin"},
        {"AUS Eastern", "Australia/Sydney"},
        {"GMT", "Europe/London"},
        {"Russian", "Europe/Moscow"},
        {"Romance", "Europe/Paris"},
        {"Hawaiian", "Pacific/Honolulu"},
        {"Central Pacific", "Pacific/Guadalcanal"},
        {"Central European", "Europe/Warsaw"},
        {"Canada Central", "America/Regina"},
        {"E. Europe", "Europe/Chisinau"},
        {"Eastern", "America/New_York"},
        {"Atlantic", "America/Halifax"},
        {"W. Europe", "Europe/Berlin"},
        {"New Zealand", "Pacific/Auckland"},
        {"Taipei", "Asia/Taipei"},
        {"Korea", "Asia/Seoul"},
        {"SA Pacific", "America/Bogota"},
        {"US Mountain", "America/Phoenix"},
    };
    // One well-known file stands for the whole database. The test leaves here before it touches
    // TZ, so a skip has nothing to restore.
    if (!std::ifstream("/usr/share/zoneinfo/America/Chicago").good()) {
        GTEST_SKIP() << "no tzdata";
    }
    const char* pszOldTz = std::getenv("TZ");
    // Copied before the first setenv, which may make the pointer from getenv invalid. After that
    // the pointer is only compared with null.
    const std::string strOldTz = pszOldTz != nullptr ? pszOldTz : "";
    std::set<std::string> setChecked;
    for (const auto& k : kKeys) {
        const std::string strKey = std::string(k.pszKey) + " Standard Time";
        // The Windows rule of "E. Europe" is Moldova's old one (changes at 02:00 and 03:00
        // local time); newer tzdata moves Moldova to the EU's times from 2022 on. Compare that
        // key in the last year both agree on, so the check does not depend on the tzdata
        // version installed.
        const int nYear = std::string(k.pszKey) == "E. Europe" ? 2021 : 2024;
        // The range starts at midnight UTC on January 1 and stops just before the next one, so
        // 2024 with its 366 days gives 8784 hours and both clock changes of a zone lie inside it.
        const std::int64_t tStart = Utc(nYear, 1, 1, 0, 0, 0);
        const std::int64_t tEnd = Utc(nYear + 1, 1, 1, 0, 0, 0);
        // Remembered for the comparison with the zone table after the loop.
        setChecked.insert(strKey);
        STimeZoneInformation rule;
        ASSERT_EQ(GetBuiltinTimeZoneRegistry().QueryTzi(kTimeZoneKeyPrefix + strKey, rule),
                  kErrorSuccess)
            << strKey;
        ::setenv("TZ", (std::string(":/usr/share/zoneinfo/") + k.pszZone).c_str(), 1);
        ::tzset();
        // Counts for one key only. The scan of a key stops after three differences, as a wrong
        // rule could otherwise report thousands of hours, and the next key is still checked.
        int nMismatches = 0;
        for (std::int64_t t = tStart; t < tEnd && nMismatches < 3; t += 3600) {
            SSystemTime stUtc;
            SSystemTime stLocal;
            ASSERT_TRUE(UnixTimeToSystemTime(t, stUtc));
            // The rule is applied directly, without CInstrumentTime, so a difference points to the
            // rule or to the conversion and not to the lookup of a zone name.
            ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(rule, stUtc, stLocal));
            std::tm ours{};
            SystemTimeToTm(stLocal, &ours);
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm theirs{};
            ::localtime_r(&tt, &theirs);
            theirs.tm_yday = 0;
            theirs.tm_isdst = 0;
            theirs.tm_gmtoff = 0;
            theirs.tm_zone = nullptr;
            // Compares the whole text, so the weekday has to agree as well as the date and time.
            if (TmText(ours) != TmText(theirs)) {
                ++nMismatches;
                ADD_FAILURE() << strKey << " at " << t << ": " << TmText(ours) << " vs "
                              << TmText(theirs);
            }
        }
    }
    // The null pointer is the only sign that TZ was not set at all, as strOldTz is empty in that
    // case and also for a TZ set to an empty text.
    if (pszOldTz != nullptr) {
        ::setenv("TZ", strOldTz.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // Every key the zone table names was checked.
    for (const STimeZoneEntry& e : g_aTimeZones) {
        // Rows without the key prefix name no registry key and are passed over. For the others
        // Short gives the same form as strKey above, such as "Tokyo Standard Time".
        if (std::strncmp(e.szRegKey, kTimeZoneKeyPrefix, std::strlen(kTimeZoneKeyPrefix)) == 0) {
            EXPECT_EQ(setChecked.count(CTestRegistry::Short(e.szRegKey)), 1u) << e.szOlson;
        }
    }
}

} // namespace
