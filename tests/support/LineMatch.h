#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Text1252.h"

// Status lines start with a time stamp; tests compare what follows it by the line's end.

// How many of the lines end with strEnd.
inline int CountEnding(const std::vector<std::string>& vecLines, const std::string& strEnd)
{
    return static_cast<int>(
        std::count_if(vecLines.begin(), vecLines.end(),
                      [&](const std::string& s) { return EndsWith(s, strEnd); }));
}
