/*
 * Searches a control list from the front, comparing keys as numbers, and returns a position or -1.
 */
#include "instrument/ControlLookup.h"

#include "platform/Numbers.h"

std::uint32_t HexValue(const std::string& str)
{
    return StrToUL(str, 16);
}

int FindControlById(const ControlList& list, std::uint32_t dwId, std::uint32_t dwKey)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CParamControl& control = *list[i];
        // A field without a number counts as 0, so it matches a search for 0.
        if (HexValue(control.m_strInfoTypeId) == dwId && HexValue(control.m_strKey) == dwKey) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindControlByName(const ControlList& list, const std::string& strInfoType, std::uint32_t dwKey)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CParamControl& control = *list[i];
        // The name must match exactly, blanks included: the loader stores it untrimmed.
        if (control.m_strInfoType == strInfoType && HexValue(control.m_strKey) == dwKey) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
