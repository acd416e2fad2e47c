#pragma once

#include <cstdint>
#include <string>

// Text from an archive (a session label, an event's payload text) made safe for one CSV cell:
// every ',' becomes ';' so the row keeps its columns, and every line feed or carriage return
// becomes a blank so the row is not split.
std::string CsvSafeText(std::string str);

// Number texts of the trend outputs, written without the C library's formatting and never in
// the user's locale; each gives the same text as the printf format named.
// "%u" / "%i" of a whole number.
void AppendInteger(std::string& str, std::int64_t nValue);
// "%0*d" with the given width, for a number that is not negative.
void AppendPadded(std::string& str, int nValue, int nWidth);
// "%.*f" of a value: the decimal text of every trend output and session record, rounded as
// the C library rounds, never in the user's locale; "--" for a value it cannot write.
void AppendFixed(std::string& str, double dValue, int nDecimals);
// "%02d/%02d/%02d<cBetween>%02d:%02d:%02d" of month, day, year, hour, minute and second.
void AppendDateTimeText(std::string& str, int nMonth, int nDay, int nYear, int nHour, int nMinute,
                        int nSecond, char cBetween);
