#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Status lines start with a time stamp; tests compare what follows it by the line's end.

inline bool EndsWith(const std::string& str, const std::string& strEnd)
{
    return str.size() >= strEnd.size() &&
           str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// How many of the lines end with strEnd.
inline int CountEnding(const std::vector<std::string>& vecLines, const std::string& strEnd)
{
    return static_cast<int>(
        std::count_if(vecLines.begin(), vecLines.end(),
                      [&](const std::string& s) { return EndsWith(s, strEnd); }));
}
