/*
 * Works out which event records fall on which output row and builds the events text of each row.
 * Prepare reads the records once, keeps a small sorted list of arrivals in which each channel owns
 * one continuous slice, and puts events that were already running into the channels' lists.
 * NextRow is then called for row after row in rising order; it moves each channel's slice forward,
 * updates the lists and rebuilds the two row texts when something changed. The lists of events in
 * force live in the channels, not here, so Clear has to be given the same channels.
 */
#include "trend/TrendEvents4102.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "trend/ManualEventNames.h"
#include "trend/TrendEventList.h"
#include "trend/TrendText.h"

namespace {

// Codes whose value has its own text rule in EventText, whatever the record's value type says.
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

// 0xFF is written as "--". 0xFE is written as "E" when bError is set and as the number 254
// otherwise.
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
    : m_vecSessions(vecSessions)
{
    for (const TrendSession& session : vecSessions) {
        m_nRows += session.dwOnCount;
    }
}

// With sessions of 10 on and 5 off, then 4 on and 3 off, sample 7 has row 7, the gap sample 12 has
// row 10, and sample 16 has row 11. Sample 20, in the last gap, comes to 14, which is the number
// of rows, so it has none. The call moves the remembered place although it is const, so one map
// must not be used by two threads at once.
std::int64_t CTrendEvents4102::CRowMap::RowOf(std::int64_t d) const
{
    if (d < 0) {
        return -1;
    }
    // A sample before the remembered session starts the walk again from the first one; this is
    // correct but costs the walk a second time.
    if (d < m_nSessionStart) {
        m_nSession = 0;
        m_nSessionStart = 0;
        m_nRowsBefore = 0;
    }
    // On to the session that holds sample d.
    while (m_nSession < m_vecSessions.size()) {
        const TrendSession& session = m_vecSessions[m_nSession];
        // The counts are widened before they are added, so a long archive cannot wrap around 32
        // bits.
        const std::int64_t nEnd =
            m_nSessionStart + std::int64_t{session.dwOnCount} + session.dwOffCount;
        if (d < nEnd) {
            break;
        }
        m_nSessionStart = nEnd;
        m_nRowsBefore += session.dwOnCount;
        ++m_nSession;
    }
    if (m_nSession == m_vecSessions.size()) {
        return -1;
    }
    // Inside the session's on samples, or else in its gap: then the first row after it.
    const std::int64_t nOn = m_vecSessions[m_nSession].dwOnCount;
    // In a gap the distance is cut to the session's on count, which gives the row just after its
    // last one.
    const std::int64_t nRow = m_nRowsBefore + std::min(d - m_nSessionStart, nOn);
    return nRow < m_nRows ? nRow : -1;
}

CTrendEvents4102::CTrendEvents4102(NameLookup fnName) : m_fnName(std::move(fnName)) {}

// Collects the arrivals by sample, turns samples into rows, sorts them into one slice per channel
// and then looks for events already in force. The channels' lists of events in force are not
// emptied here, so they must be empty when this is called.
void CTrendEvents4102::Prepare(std::vector<TrendChannel>& vecChannels, const CRowMap& rowMap,
                               std::int64_t nFirstSample, std::int64_t nSampleCounter)
{
    m_vecArrivals.clear();
    m_vecRows.assign(vecChannels.size(), SChannelRows());
    m_strRowCsv.clear();
    m_strRowOut.clear();
    // Makes the first NextRow build its texts even without an arrival, since events carried over
    // below have to show there.
    m_bRemoved = true;
    m_nNextArrival = 0;
    // Room for every record the event files hold, so that the list is never copied to grow:
    // the counts of the channel list are only believed as far as the files go.
    std::size_t nRoom = 0;
    for (const TrendChannel& channel : vecChannels) {
        if (channel.fileEvents.IsOpen()) {
            nRoom += static_cast<std::size_t>(
                std::min<std::uint64_t>({channel.dwEventCount, kEventRingRecords,
                                         channel.fileEvents.Size() / kEventRecordSize}));
        }
    }
    m_vecArrivals.reserve(nRoom);
    // Every event of the archive's time with its sample (in nRow for now), channel after
    // channel; then in the order of samples, so that the rows come in one walk.
    for (std::size_t c = 0; c < vecChannels.size(); ++c) {
        TrendChannel& channel = vecChannels[c];
        SChannelRows& rows = m_vecRows[c];
        if (!channel.fileEvents.IsOpen()) {
            continue;
        }
        // Until the ring is full the oldest record is at index 0; after that it is the one due to
        // be overwritten next. With a ring of 100 records and a count of 250, that is index 50.
        rows.nFirstRecord = channel.dwEventCount >= kEventRingRecords
                                ? channel.dwEventCount % kEventRingRecords
                                : 0;
        const std::int64_t nRecords =
            std::min<std::int64_t>(channel.dwEventCount, kEventRingRecords);
        for (std::int64_t k = 0; k < nRecords; ++k) {
            TrendEvent ev;
            // Records and descriptions that cannot be read whole are skipped.
            if (!ReadEventRecord(channel.fileEvents, rows.nFirstRecord + k, ev) ||
                !LookUpEventInfo(channel.fileEventsInfo, ev)) {
                continue;
            }
            // Two time units make one sample: times 10 and 11 both belong to sample 5.
            const std::int64_t nSample = ev.dwTime / 2;
            if (nSample < nFirstSample || nSample >= nSampleCounter) {
                continue;
            }
            // The casts need the record number and the channel index to fit in 16 bits, so
            // kEventRingRecords must not grow past that range.
            m_vecArrivals.push_back({static_cast<std::uint32_t>(nSample - nFirstSample),
                                     static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(c)});
        }
    }
    // Rising samples let RowOf walk forward without starting again. The order among equal samples
    // does not matter here, as the second sort settles it.
    std::sort(m_vecArrivals.begin(), m_vecArrivals.end(),
              [](const SArrival& a, const SArrival& b) { return a.nRow < b.nRow; });
    std::size_t nKept = 0;
    for (const SArrival& arrival : m_vecArrivals) {
        const std::int64_t nRow = rowMap.RowOf(arrival.nRow);
        if (nRow >= 0 && nRow < kTrendRingRows) {
            // The list is packed in place: nKept cannot get ahead of the element being read, so
            // nothing unread is overwritten.
            m_vecArrivals[nKept++] = {static_cast<std::uint32_t>(nRow), arrival.nRecord,
                                      arrival.nChannel};
        }
    }
    m_vecArrivals.resize(nKept);
    // By channel, then row, then the channel's own order of records.
    std::sort(m_vecArrivals.begin(), m_vecArrivals.end(), [](const SArrival& a, const SArrival& b) {
        if (a.nChannel != b.nChannel) {
            return a.nChannel < b.nChannel;
        }
        return a.nRow != b.nRow ? a.nRow < b.nRow : a.nRecord < b.nRecord;
    });
    for (std::size_t i = 0; i < m_vecArrivals.size(); ++i) {
        SChannelRows& rows = m_vecRows[m_vecArrivals[i].nChannel];
        // An end of 0 marks a channel not met yet, because a filled slice ends at 1 or more. A
        // channel without arrivals keeps the empty slice from 0 to 0.
        if (rows.nEnd == 0) {
            rows.nBegin = i;
            rows.nNext = i;
        }
        rows.nEnd = i + 1;
    }

    // A lasting event recorded early in the archive whose earlier record of the same event
    // lies just before the first sample was in force already when the archive begins. A row
    // is never later than its sample, so only the first rows can hold one.
    for (std::size_t c = 0; c < vecChannels.size(); ++c) {
        TrendChannel& channel = vecChannels[c];
        const SChannelRows& rows = m_vecRows[c];
        for (std::size_t i = rows.nBegin;
             i < rows.nEnd && m_vecArrivals[i].nRow <= static_cast<std::uint32_t>(kCarryWindow);
             ++i) {
            TrendEvent ev;
            if (!ReadArrival(channel, rows, m_vecArrivals[i], ev)) {
                continue;
            }
            const std::int64_t nSample = ev.dwTime / 2;
            // With a first sample of 1000, the event itself must lie in 1000 to 1300 and its
            // earlier record in 700 to 1000, both ends included. Both must be of the kind that
            // begins a lasting event.
            if (ev.byKind != kEventKindBegins || nSample < nFirstSample ||
                nSample > nFirstSample + kCarryWindow || ev.nBackLink <= 0) {
                continue;
            }
            // nBackLink counts records, so it is multiplied by the record size before it is taken
            // from the offset. The signed 64-bit result turns negative when the link points before
            // the start of the file, and it is tested before the cast to unsigned.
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
                // The arrival also stays in the channel's slice. When its row comes, NextRow takes
                // it up again, which replaces this entry instead of adding a second one.
                TakeUp(channel, ev);
            }
        }
    }
}

bool CTrendEvents4102::ReadArrival(TrendChannel& channel, const SChannelRows& rows,
                                   const SArrival& arrival, TrendEvent& ev) const
{
    return ReadEventRecord(channel.fileEvents, rows.nFirstRecord + arrival.nRecord, ev) &&
           LookUpEventInfo(channel.fileEventsInfo, ev);
}

// The text is made once, when the event goes in, and kept in the list entry, so that later rows
// need not read the payload again. A record that ends an event adds no entry and needs no text.
void CTrendEvents4102::TakeUp(TrendChannel& channel, const TrendEvent& ev) const
{
    if (TrendEvent* pAdded = TakeUpEvent(channel.listActiveEvents, ev)) {
        pAdded->strText = EventText(channel, ev);
    }
}

// Arrivals of rows before nRow are passed over without being taken up, so a caller that skips a
// row loses that row's events. An arrival that does not read is passed over too.
bool CTrendEvents4102::TakeUpRow(TrendChannel& channel, SChannelRows& rows, std::int64_t nRow)
{
    bool bAny = false;
    while (rows.nNext < rows.nEnd && m_vecArrivals[rows.nNext].nRow <= nRow) {
        TrendEvent ev;
        if (m_vecArrivals[rows.nNext].nRow == nRow &&
            ReadArrival(channel, rows, m_vecArrivals[rows.nNext], ev)) {
            TakeUp(channel, ev);
            bAny = true;
        }
        ++rows.nNext;
    }
    return bAny;
}

void CTrendEvents4102::NextRow(std::vector<TrendChannel>& vecChannels, std::int64_t nRow)
{
    // A momentary event on row 5 is shown there and then leaves its list. Row 6 has to be rebuilt
    // without it even if nothing arrives, and row 7 can use the texts of row 6 again.
    bool bChanged = m_bRemoved;
    // Most rows have no arrival on any channel.
    if (nRow >= m_nNextArrival) {
        // Stays at this value once all slices are used up, which ends the search for the remaining
        // rows.
        m_nNextArrival = INT64_MAX;
        for (std::size_t c = 0; c < vecChannels.size() && c < m_vecRows.size(); ++c) {
            SChannelRows& rows = m_vecRows[c];
            // TakeUpRow stands first in the expression: the other way round, a change on one
            // channel would skip the arrivals of the channels after it.
            bChanged = TakeUpRow(vecChannels[c], rows, nRow) || bChanged;
            if (rows.nNext < rows.nEnd) {
                m_nNextArrival =
                    std::min<std::int64_t>(m_nNextArrival, m_vecArrivals[rows.nNext].nRow);
            }
        }
    }
    if (!bChanged) {
        return;
    }
    m_strRowCsv.clear();
    m_strRowOut.clear();
    m_bRemoved = false;
    for (TrendChannel& channel : vecChannels) {
        // Called before the flags are combined, so that each channel adds its events to the row
        // even when an earlier one has set m_bRemoved.
        const bool bLeft = AppendEventsInForce(
            channel.listActiveEvents,
            [](const TrendEvent& ev) -> const std::string& { return ev.strText; }, m_strRowCsv,
            m_strRowOut);
        m_bRemoved = m_bRemoved || bLeft;
    }
}

// Tries the rules for special codes first, then falls back to the bare key for an event without a
// name, and last formats the value by its type. The key has no leading zeros, and the name look-up
// has to know it in that form.
std::string CTrendEvents4102::EventText(TrendChannel& channel, const TrendEvent& ev) const
{
    const std::string strKey = Format("0x%X", static_cast<unsigned>(ev.dwCode));
    std::string strName = m_fnName(strKey);
    // The suffix is added to a real name alone, so that the test for an empty name further down
    // still works.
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
        // The low byte is the risk and the next one the score: the value 0xFE0A gives "Risk=10
        // Score=E".
        return Format("%s: Risk=%s Score=%s", pszName,
                      ByteText(static_cast<std::uint8_t>(ev.dwValue & 0xFF), false).c_str(),
                      ByteText(static_cast<std::uint8_t>((ev.dwValue >> 8) & 0xFF), true).c_str());
    }
    if (strName.empty()) {
        return strKey;
    }
    // Types 4 to 7 use just the low 16 or 8 bits: 0xFFFF is 65535 as type 4 and -1 as type 5. Type
    // 1 writes a whole number with two decimals, so 5 becomes "5.00".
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
        // The value is handed over to find the text in the payload file. That text comes from the
        // archive, so it passes through CsvSafeText before it joins a row.
        const std::string strText = CsvSafeText(ReadPayloadString(channel.filePayload, ev.dwValue));
        return strName + ": " + strText + strFlags;
    }
    // From here the types share three scales, and the decimals match the divisor: 1234 is written
    // as 123.4, 12.34 or 1.234. The signed value is used, so negative readings keep their sign.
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
        // A type without a rule shows the name and flags and leaves the value out.
        return strName + strFlags;
    }
}

// Without slices, NextRow finds no channel to take arrivals from. The last row texts stay readable
// until the next Prepare empties them.
void CTrendEvents4102::Clear(std::vector<TrendChannel>& vecChannels)
{
    m_vecRows.clear();
    m_vecArrivals.clear();
    m_vecArrivals.shrink_to_fit();
    for (TrendChannel& channel : vecChannels) {
        channel.listActiveEvents.clear();
    }
}
