/*
 * Checks FindStringPrefix, which returns the index of an entry that begins with a text, ignoring
 * case, or -1. The search starts behind a given entry and wraps round, so that entry is looked at
 * last.
 */
#include <gtest/gtest.h>

#include "platform/PrefixSearch.h"

namespace {

TEST(PrefixSearch, FindsTheFirstEntryThatBeginsWithTheText)
{
    const std::vector<std::string> vecPorts = {"COM1", "COM10", "COM3"};
    const std::vector<std::string> vecZones = {"Africa/Cairo", "Etc/GMT+1", "Etc/GMT+10", "GMT",
                                               "GMT+0"};
    struct Case
    {
        const char* name;
        // Only a reference, so the lists must outlive the table.
        const std::vector<std::string>& vecEntries;
        int nStartAfter;
        std::string strText;
        int nExpected;
    };
    const std::vector<std::string> vecEmpty;
    // The first literal is split because a hex escape takes in every hex digit after it: the
    // letter a would otherwise become part of \xE9.
    const std::vector<std::string> vec1252 = {"Montr\xE9"
                                              "al",
                                              "Z\xFCrich"};
    // For a start after entry 0 the ports are tried in the order 1, 2, 0, so COM1 finds COM10 at
    // index 1 first.
    const Case kCases[] = {
        {"whole list, exact entry first", vecPorts, -1, "COM1", 0},
        {"whole list, case-insensitive", vecPorts, -1, "com3", 2},
        {"after entry 0: the equal entry 0 comes last", vecPorts, 0, "COM1", 1},
        {"after entry 0: wraps to entry 0 when nothing else matches", vecZones, 0, "afr", 0},
        {"after the last entry: wraps to the start", vecPorts, 2, "COM", 0},
        {"after entry 1: ends with entry 1", vecPorts, 1, "COM10", 1},
        {"a start outside the list searches it all", vecPorts, 7, "COM", 0},
        {"no entry begins with the text", vecPorts, -1, "COM2", -1},
        {"a text longer than every entry", vecPorts, -1, "COM100", -1},
        {"an empty text matches nothing", vecPorts, -1, "", -1},
        {"an empty text after entry 0", vecPorts, 0, "", -1},
        {"an empty list", vecEmpty, -1, "COM1", -1},
        {"GMT before GMT+0", vecZones, 0, "gmt", 3},
        {"Etc/GMT+1 before Etc/GMT+10", vecZones, 0, "Etc/GMT+1", 1},
        {"Windows-1252 letters by their upper case", vec1252, -1, "Z\xDCR", 1},
        {"accented and plain letters differ", vec1252, -1, "Montre", -1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FindStringPrefix(c.vecEntries, c.nStartAfter, c.strText), c.nExpected) << c.name;
    }
}

} // namespace
