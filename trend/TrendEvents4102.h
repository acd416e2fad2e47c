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
    // from 0 across sessions; gap samples have none.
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
        std::vector<std::int64_t> m_vecEnd;      // running on + off, this session included
        std::vector<std::int64_t> m_vecOnBefore; // on samples of the sessions before
        std::vector<std::int64_t> m_vecOn;
        std::int64_t m_nRows = 0;
    };

    CTrendEvents4102(NameLookup fnName);

    // Places the events of every channel on rows and settles the events in force at the first
    // row. The channels' fileEvents, fileEventsInfo and filePayload are open (or not) already.
    // nFirstSample is the archive's first sample index, nSampleCounter one past its last.
    void Prepare(std::vector<TrendChannel>& vecChannels, const CRowMap& rowMap,
                 std::int64_t nFirstSample, std::int64_t nSampleCounter);

    // Takes up the events that arrive on row nRow and appends every event in force, channel by
    // channel, to the CSV row ("text; ") and the ".out" row ("Evt=text; ").
    void AppendRow(std::vector<TrendChannel>& vecChannels, std::int64_t nRow, std::string& strCsv,
                   std::string& strOut);

    // The text of an event of a channel.
    std::string EventText(TrendChannel& channel, const TrendEvent& ev) const;

    // Empties the row lists and every channel's events in force.
    void Clear(std::vector<TrendChannel>& vecChannels);

private:
    struct SChannelRows
    {
        std::vector<std::pair<std::int64_t, TrendEvent>> vecArrivals; // sorted by row
        std::size_t nNext = 0;
    };

    // Puts the event into the channel's events in force (kinds 2 and 3) with its text, or ends
    // the one of its code.
    void TakeUp(TrendChannel& channel, const TrendEvent& ev) const;

    NameLookup m_fnName;
    std::vector<SChannelRows> m_vecRows;
};
