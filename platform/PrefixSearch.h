#pragma once

#include <string>
#include <vector>

// The prefix search of a drop-down list, with which the dialogs preselect an entry: the index
// of the first entry that begins with strText, compared case-insensitively in Windows-1252.
// With nStartAfter -1 (or any index outside the list) the whole list is searched from entry 0;
// with an entry's index the search starts after it, wraps to entry 0 and ends with that entry.
// An empty text matches nothing. Returns -1 when no entry begins with the text.
int FindStringPrefix(const std::vector<std::string>& vecEntries, int nStartAfter,
                     const std::string& strText);
