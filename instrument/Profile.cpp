/*
 * Sizes a profile's value and key arrays once, at construction, and bounds-checks later key
 * writes.
 */
#include "instrument/Profile.h"

namespace {

// A negative count would become a huge size_t, so it is turned into 0 and gives an empty array.
std::size_t CountOf(int n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

} // namespace

CProfile::CProfile(const std::string& strName, const int& nControls, const int& nSysVars)
    : m_strName(strName), m_aValues(CountOf(nControls)), m_aSysValues(CountOf(nSysVars)),
      m_aKeys(CountOf(nControls)), m_aSysKeys(CountOf(nSysVars))
{}

void CProfile::SetKey(bool bSysVar, int nIndex, const std::string& strKey)
{
    std::vector<std::string>& aKeys = bSysVar ? m_aSysKeys : m_aKeys;
    if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < aKeys.size()) {
        aKeys[static_cast<std::size_t>(nIndex)] = strKey;
    }
}
