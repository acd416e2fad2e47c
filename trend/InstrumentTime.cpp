/*
 * Finds the rule of a zone in two steps: a built-in table turns the name into a registry key or a
 * marker, and the registry then supplies the rule stored under that key. Each conversion resolves
 * m_strTimeZone afresh, so a zone that fell back to "GMT" stays there until the member is set
 * again.
 */
#include "trend/InstrumentTime.h"

#include <cstring>

#include "trend/TimeZones.h"

CInstrumentTime::CInstrumentTime(const CTimeZoneRegistry* pRegistry, COwnerWindow* pWnd)
    : m_pRegistry(pRegistry != nullptr ? pRegistry : &GetBuiltinTimeZoneRegistry()), m_pWnd(pWnd)
{}

void CInstrumentTime::SetRegistry(const CTimeZoneRegistry* pRegistry)
{
    m_pRegistry = pRegistry != nullptr ? pRegistry : &GetBuiltinTimeZoneRegistry();
}

void CInstrumentTime::GetTimeZoneInfo(STimeZoneInformation& rule, const std::string& strName)
{
    rule = STimeZoneInformation();
    const STimeZoneEntry* pEntry = nullptr;
    for (const STimeZoneEntry& entry : g_aTimeZones) {
        if (strName == entry.szOlson) {
            pEntry = &entry;
            break;
        }
    }
    if (pEntry == nullptr || std::strcmp(pEntry->szRegKey, kUtcMarker) == 0) {
        return;
    }
    // Fixed-offset zones have no registry key; their bias comes from a second table searched by
    // the same name, and no daylight rule is set.
    if (std::strcmp(pEntry->szRegKey, kGmtOffsetMarker) == 0) {
        for (const SGmtOffsetEntry& offset : g_aGmtOffsets) {
            if (strName == offset.szName) {
                rule.Bias = offset.nBias;
                break;
            }
        }
        return;
    }
    if (!m_pRegistry->KeyExists(pEntry->szRegKey)) {
        m_strTimeZone = "GMT";
        return;
    }
    // Queried into a local, so a failed query leaves the caller's rule cleared.
    STimeZoneInformation tzi;
    const long nError = m_pRegistry->QueryTzi(pEntry->szRegKey, tzi);
    if (nError != kErrorSuccess) {
        if (m_pWnd != nullptr) {
            m_pWnd->MessageBox(CTimeZoneRegistry::ErrorText(nError), "registry value not found",
                               MB_ICON_INFORMATION, MB_BUTTONS_OK);
        }
        return;
    }
    rule = tzi;
    // Bias is in minutes with UTC = local + Bias, so subtracting moves the local time ahead: a key
    // bias of -720 becomes -765, which is UTC+12:45.
    if (strName == "NZ-CHAT") {
        rule.Bias -= 45;
    } else if (strName == "America/Caracas") {
        rule.Bias += 30;
    }
}

bool CInstrumentTime::ToInstrumentTime(std::int64_t t, std::tm* pOut)
{
    STimeZoneInformation rule;
    // The name is copied: resolving may replace the member.
    const std::string strZone = m_strTimeZone;
    GetTimeZoneInfo(rule, strZone);
    if (pOut == nullptr) {
        return true;
    }
    SSystemTime stUtc;
    SSystemTime stLocal;
    if (!UnixTimeToSystemTime(t, stUtc) || !SystemTimeToTzSpecificLocalTime(rule, stUtc, stLocal)) {
        return false;
    }
    SystemTimeToTm(stLocal, pOut);
    return true;
}
