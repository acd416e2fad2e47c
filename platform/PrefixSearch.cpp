/*
 * Finds the next list entry that begins with a text, in one circular pass over the list.
 */
#include "platform/PrefixSearch.h"

#include "platform/Text1252.h"

namespace {

bool BeginsWithNoCase(const std::string& strEntry, const std::string& strPrefix)
{
    return EqualsNoCase(strEntry.substr(0, strPrefix.size()), strPrefix);
}

} // namespace

int FindStringPrefix(const std::vector<std::string>& vecEntries, int nStartAfter,
                     const std::string& strText)
{
    const int nCount = static_cast<int>(vecEntries.size());
    if (strText.empty() || nCount == 0) {
        return -1;
    }
    const int nFirst = nStartAfter >= 0 && nStartAfter < nCount ? nStartAfter + 1 : 0;
    for (int n = 0; n < nCount; ++n) {
        // With 4 entries and nStartAfter 2 the order is 3, 0, 1, 2; with nStartAfter 3, nFirst is
        // 4 and the modulo wraps it to 0.
        const int nIndex = (nFirst + n) % nCount;
        if (BeginsWithNoCase(vecEntries[static_cast<std::size_t>(nIndex)], strText)) {
            return nIndex;
        }
    }
    return -1;
}
