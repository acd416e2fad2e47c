#include "trend/TrendEvents4102.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "trend/ManualEventNames.h"
#include "trend/TrendEventList.h"
#include "trend/TrendText.h"

namespace {

constexpr std::uint32_t kCodeHemxUnit = 0x81630600;
constexpr std::uint32_t kCodeRiskScore = 0x81639C00;
// Samples before and after the first sample within which a lasting event already recorded
// before the archive begins is shown from the first row.
constexpr std::int64_t kCarryWindow = 300;

// "<name>: <value with nDecimals decimals><flags>".
std::string DecimalEventText(const std::string& strName, double dValue, int nDecimals,
                             const std::string& strFlags)
{
    std::string str = strName + ": ";
    AppendFixed(str, dValue, nDecimals);
    return str + strFlags;
}

std::string ByteText(std::uint8_t by, bool bError)
{
    if (by == 0xFF) {
        return "--";
    }
    if (bError && by == 0xFE) {
        return "E";
    }
    return Format("%u", static_cast<unsigned>(by));
}

} // namespace

CTrendEvents4102::CRowMap::CRowMap(const std::vector<TrendSession>& vecSessions)
{
    std::int64_t nEnd = 0;
    for (const TrendSession& session : vecSessions) {
        nEnd += std::int64_t{session.dwOnCount} + session.dwOffCount;
        m_vecEnd.push_back(nEnd);
        m_vecOnBefore.push_back(m_nRows);
        m_vecOn.push_back(session.dwOnCount);
        m_nRows += session.dwOnCount;
    }
}

std::int64_t CTrendEvents4102::CRowMap::RowOf(std::int64_t d) const
{
    if (d < 0) {
        return -1;
    }
    const auto it = std::upper_bound(m_vecEnd.begin(), m_vecEnd.end(), d);
    if (it == m_vecEnd.end()) {
        return -1;
    }
    const std::size_t s = static_cast<std::size_t>(it - m_vecEnd.begin());
    const std::int64_t nStart = s == 0 ? 0 : m_vecEnd[s - 1];
    const std::int64_t nInto = d - nStart;
    // Inside the session's on samples, or else in its gap: then the first row after it.
    const std::int64_t nRow = m_vecOnBefore[s] + std::min(nInto, m_vecOn[s]);
    return nRow < m_nRows ? nRow : -1;
}

CTrendEvents4102::CTrendEvents4102(NameLookup fnName) : m_fnName(std::move(fnName)) {}

void CTrendEvents4102::Prepare(std::vector<TrendChannel>& vecChannels, const CRowMap& rowMap,
                               std::int64_t nFirstSample, std::int64_t nSampleCounter)
{
    m_vecRows.assign(vecChannels.size(), SChannelRows());
    for (std::size_t c = 0; c < vecChannels.size(); ++c) {
        TrendChannel& channel = vecChannels[c];
        SChannelRows& rows = m_vecRows[c];
        if (!channel.fileEvents.IsOpen()) {
            continue;
        }
        const std::int64_t nStart = channel.dwEventCount >= kEventRingRecords
                                        ? channel.dwEventCount % kEventRingRecords
                                        : 0;
        const std::int64_t nRecords =
            std::min<std::int64_t>(channel.dwEventCount, kEventRingRecords);
        for (std::int64_t k = 0; k < nRecords; ++k) {
            TrendEvent ev;
            // Records and descriptions that cannot be read whole are skipped.
            if (!ReadEventRecord(channel.fileEvents, nStart + k, ev) ||
                !LookUpEventInfo(channel.fileEventsInfo, ev)) {
                continue;
            }
            const std::int64_t nSample = ev.dwTime / 2;
            if (nSample < nFirstSample || nSample >= nSampleCounter) {
                continue;
            }
            const std::int64_t nRow = rowMap.RowOf(nSample - nFirstSample);
            if (nRow < 0 || nRow >= kTrendRingRows) {
                continue;
            }
            rows.vecArrivals.emplace_back(nRow, ev);
        }
        std::stable_sort(rows.vecArrivals.begin(), rows.vecArrivals.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        // A lasting event recorded early in the archive whose earlier record of the same event
        // lies just before the first sample was in force already when the archive begins.
        for (const auto& arrival : rows.vecArrivals) {
            const TrendEvent& ev = arrival.second;
            const std::int64_t nSample = ev.dwTime / 2;
            if (ev.byKind != kEventKindBegins || nSample < nFirstSample ||
                nSample > nFirstSample + kCarryWindow || ev.nBackLink <= 0) {
                continue;
            }
            const std::int64_t nEarlier =
                std::int64_t{ev.dwOffset} - std::int64_t{kEventRecordSize} * ev.nBackLink;
            TrendEvent evEarlier;
            if (nEarlier < 0 ||
                !ReadEventRecordAt(channel.fileEvents, static_cast<std::uint64_t>(nEarlier),
                                   evEarlier)) {
                continue;
            }
            const std::int64_t nEarlierSample = evEarlier.dwTime / 2;
            if (evEarlier.byKind == kEventKindBegins &&
                nEarlierSample >= nFirstSample - kCarryWindow && nEarlierSample <= nFirstSample) {
                TakeUp(channel, ev);
            }
        }
    }
}

void CTrendEvents4102::TakeUp(TrendChannel& channel, const TrendEvent& ev) const
{
    if (TrendEvent* pAdded = TakeUpEvent(channel.listActiveEvents, ev)) {
        pAdded->strText = EventText(channel, ev);
    }
}

void CTrendEvents4102::AppendRow(std::vector<TrendChannel>& vecChannels, std::int64_t nRow,
                                 std::string& strCsv, std::string& strOut)
{
    for (std::size_t c = 0; c < vecChannels.size(); ++c) {
        TrendChannel& channel = vecChannels[c];
        if (c < m_vecRows.size()) {
            SChannelRows& rows = m_vecRows[c];
            while (rows.nNext < rows.vecArrivals.size() &&
                   rows.vecArrivals[rows.nNext].first <= nRow) {
                if (rows.vecArrivals[rows.nNext].first == nRow) {
                    TakeUp(channel, rows.vecArrivals[rows.nNext].second);
                }
                ++rows.nNext;
            }
        }
        AppendEventsInForce(
            channel.listActiveEvents,
            [](const TrendEvent& ev) -> const std::string& { return ev.strText; }, &strCsv,
            &strOut);
    }
}

std::string CTrendEvents4102::EventText(TrendChannel& channel, const TrendEvent& ev) const
{
    const std::string strKey = Format("0x%X", static_cast<unsigned>(ev.dwCode));
    std::string strName = m_fnName(strKey);
    if (!strName.empty()) {
        strName += ChannelSuffix(channel.strChannelType, false);
    }
    const std::string strFlags = EventFlagsText(ev.byFlags);
    const char* pszName = strName.c_str();
    const char* pszFlags = strFlags.c_str();
    const std::int32_t nSigned = static_cast<std::int32_t>(ev.dwValue);

    // Numbers past the end of their table fall through to the rules below.
    if (ev.dwCode == kEventCodeManual && ManualEventName(ev.dwValue) != nullptr) {
        return ManualEventName(ev.dwValue);
    }
    if (ev.dwCode == kCodeHemxUnit && HemxUnitName(ev.dwValue) != nullptr) {
        return Format("%s: %s", pszName, HemxUnitName(ev.dwValue));
    }
    if (ev.dwCode == kEventCodeDuration) {
        return Format("%s: %d seconds", pszName, nSigned);
    }
    if (ev.dwCode == kCodeRiskScore) {
        return Format("%s: Risk=%s Score=%s", pszName,
                      ByteText(static_cast<std::uint8_t>(ev.dwValue & 0xFF), false).c_str(),
                      ByteText(static_cast<std::uint8_t>((ev.dwValue >> 8) & 0xFF), true).c_str());
    }
    if (strName.empty()) {
        return strKey;
    }
    switch (ev.dwValueType) {
    case 1:
        return DecimalEventText(strName, static_cast<double>(nSigned), 2, strFlags);
    case 2:
    case 9:
        return Format("%s: %u%s", pszName, static_cast<unsigned>(ev.dwValue), pszFlags);
    case 3:
        return Format("%s: %i%s", pszName, nSigned, pszFlags);
    case 4:
        return Format("%s: %u%s", pszName, static_cast<unsigned>(ev.dwValue & 0xFFFF), pszFlags);
    case 5:
        return Format("%s: %i%s", pszName, static_cast<int>(static_cast<std::int16_t>(ev.dwValue)),
                      pszFlags);
    case 6:
        return Format("%s: %u%s", pszName, static_cast<unsigned>(ev.dwValue & 0xFF), pszFlags);
    case 7:
        return Format("%s: %i%s", pszName, static_cast<int>(static_cast<std::int8_t>(ev.dwValue)),
                      pszFlags);
    case 8: {
        // A character of the value; one that would break the row is made safe, a NUL adds
        // nothing.
        const char c = static_cast<char>(ev.dwValue & 0xFF);
        const std::string strChar = c == '\0' ? std::string() : CsvSafeText(std::string(1, c));
        return strName + ": " + strChar + strFlags;
    }
    case 10: {
        const std::string strText = CsvSafeText(ReadPayloadString(channel.filePayload, ev.dwValue));
        return strName + ": " + strText + strFlags;
    }
    case 11:
    case 14:
    case 17:
    case 20:
        return DecimalEventText(strName, nSigned / 10.0, 1, strFlags);
    case 12:
    case 15:
    case 18:
    case 21:
        return DecimalEventText(strName, nSigned / 100.0, 2, strFlags);
    case 13:
    case 16:
    case 19:
    case 22:
        return DecimalEventText(strName, nSigned / 1000.0, 3, strFlags);
    default:
        return strName + strFlags;
    }
}

void CTrendEvents4102::Clear(std::vector<TrendChannel>& vecChannels)
{
    m_vecRows.clear();
    for (TrendChannel& channel : vecChannels) {
        channel.listActiveEvents.clear();
    }
}
