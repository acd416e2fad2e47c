#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/OwnerWindow.h"
#include "trend/TimeZoneRegistry.h"
#include "trend/WindowsTime.h"

// Turns trend times (seconds since 1970 UTC) into the local time of the instrument's zone,
// named by m_strTimeZone (an Olson name of g_aTimeZones). Unknown names convert as UTC; a zone
// whose Windows key is missing converts as UTC and turns m_strTimeZone into "GMT"; a missing
// "TZI" value converts as UTC and shows the box "registry value not found".
class CInstrumentTime
{
public:
    // pRegistry null: the built-in rules. pWnd receives the registry box; null shows none.
    explicit CInstrumentTime(const CTimeZoneRegistry* pRegistry = nullptr,
                             COwnerWindow* pWnd = nullptr);

    // Fills pOut with the local time of t and returns true; false (pOut untouched) when the
    // conversion fails. A null pOut only resolves the zone (which may change m_strTimeZone and
    // show the box) and returns true.
    bool ToInstrumentTime(std::int64_t t, std::tm* pOut);
    // The rule of the named zone (cleared: UTC when there is none).
    void GetTimeZoneInfo(STimeZoneInformation& rule, const std::string& strName);

    void SetOwnerWindow(COwnerWindow* pWnd) { m_pWnd = pWnd; }
    void SetRegistry(const CTimeZoneRegistry* pRegistry);

    std::string m_strTimeZone;

private:
    const CTimeZoneRegistry* m_pRegistry;
    COwnerWindow* m_pWnd;
};
