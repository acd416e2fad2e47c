#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "trend/TrendArchive4102.h"

// The events column of the trend export of versions 4102 to 4105: which events of each
// channel's "Events.dat" arrive on which row, which events are in force on every row, and the
// text each event is written with.
class CTrendEvents4102
{
public:
    // The name of an event key ("0x" and upper-case hexadecimal), empty when it has none.
    using NameLookup = std::function<std::string(const std::string& strKey)>;

    // The row of every sample of the archive: the sessions' on samples have rows, counted on
    // from 0 across sessions; gap samples have none. It keeps no copy of the sessions (which
    // must outlive it), only its place among them: samples asked for in rising order cost one
    // walk over the sessions in all.
    class CRowMap
    {
    public:
        explicit CRowMap(const std::vector<TrendSession>& vecSessions);
        // The row of sample d (counted from the first sample of the archive), or -1 when it
        // has none. A sample of a gap goes to the first row of the session after the gap; a
        // sample after the last row has none.
        std::int64_t RowOf(std::int64_t d) const;
        std::int64_t Rows() const { return m_nRows; }

    private:
        const std::vector<TrendSession>& m_vecSessions;
        std::int64_t m_nRows = 0;
        // The session the last sample asked for fell in: its index, its first sample and the
        // rows before it.
        mutable std::size_t m_nSession = 0;
        mutable std::int64_t m_nSessionStart = 0;
        mutable std::int64_t m_nRowsBefore = 0;
    };

    CTrendEvents4102(NameLookup fnName);

    // Places the events of every channel on rows and settles the events in force at the first
    // row. The channels' fileEvents, fileEventsInfo and filePayload are open (or not) already.
    // nFirstSample is the archive's first sample index, nSampleCounter one past its last.
    // What is kept per event is its row and its place in the channel's ring (8 bytes); the
    // record is read again when its row comes.
    void Prepare(std::vector<TrendChannel>& vecChannels, const CRowMap& rowMap,
                 std::int64_t nFirstSample, std::int64_t nSampleCounter);

    // Takes up the events that arrive on row nRow and makes the events column of the row:
    // every event in force, channel by channel, as "text; " for the CSV row (RowCsv) and
    // "Evt=text; " for the ".out" row (RowOut). The momentary events and the duration leave
    // the lists once shown. The texts are made again only on a row where something changed.
    void NextRow(std::vector<TrendChannel>& vecChannels, std::int64_t nRow);
    const std::string& RowCsv() const { return m_strRowCsv; }
    const std::string& RowOut() const { return m_strRowOut; }

    // The text of an event of a channel.
    std::string EventText(TrendChannel& channel, const TrendEvent& ev) const;

    // Empties the row lists and every channel's events in force.
    void Clear(std::vector<TrendChannel>& vecChannels);

private:
    // An event placed on a row: its channel and its place in the channel's ring (0 for the
    // oldest record), in the order of rows, and within a row of the ring.
    struct SArrival
    {
        std::uint32_t nRow;
        std::uint16_t nRecord;
        std::uint16_t nChannel;
    };
    // The events of one channel: its arrivals are m_vecArrivals[nBegin, nEnd); nNext is the
    // first not yet taken up.
    struct SChannelRows
    {
        std::int64_t nFirstRecord = 0; // ring index of the oldest record
        std::size_t nBegin = 0;
        std::size_t nEnd = 0;
        std::size_t nNext = 0;
    };

    // The event record of an arrival, read again with its description; false when it no
    // longer reads (the files are not changed while the export runs, so it always does).
    bool ReadArrival(TrendChannel& channel, const SChannelRows& rows, const SArrival& arrival,
                     TrendEvent& ev) const;
    // Takes up the events of the channel that arrive on row nRow; true when there were any.
    bool TakeUpRow(TrendChannel& channel, SChannelRows& rows, std::int64_t nRow);
    // Puts the event into the channel's events in force (kinds 2 and 3) with its text, or ends
    // the one of its code.
    void TakeUp(TrendChannel& channel, const TrendEvent& ev) const;

    NameLookup m_fnName;
    std::vector<SArrival> m_vecArrivals;
    std::vector<SChannelRows> m_vecRows;
    std::string m_strRowCsv;
    std::string m_strRowOut;
    // A momentary event or a duration left a list after the last row: its texts are stale.
    bool m_bRemoved = true;
    // No channel has an arrival before this row.
    std::int64_t m_nNextArrival = 0;
};
