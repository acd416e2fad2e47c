#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "trend/RingReader.h"
#include "trend/TrendArchive4102.h"

// The files of trend archives of the two oldest versions, 4100 and 4101: the channel list,
// each channel's parameter list, one data file per parameter, the channel's event index per
// sample and its event ring, and the session list. Every record is read whole through
// CRingReader and parsed by byte offset; counts come from the files. A 4101 channel, parameter
// and event is held in the same record as a 4100 one: TrendChannel4101, TrendParam4101 and
// TrendEvent4101 name the 4100 records.

constexpr std::size_t kInfoChannelEntrySize = 9;  // "InfoChannels.dat" (4100)
constexpr std::size_t kChannelEntrySize4101 = 15; // "Channels.dat" (4101)
constexpr std::size_t kParamEntrySize4100 = 8;    // channel file (4100), "Parameters.dat" (4101)
constexpr std::size_t kEventRecordSize4100 = 41;  // event file (4100)
constexpr std::size_t kEventRecordSize4101 = 25;  // "Events.dat" (4101)
constexpr std::uint32_t kEventIndexModulo4100 = 100000;
constexpr std::uint32_t kEventIndexModulo4101 = 40000;

// The fields of an event record that the export uses; the 4100 and 4101 records carry the same
// fields at other offsets.
struct TrendEvent4100
{
    std::uint32_t dwCode = 0; // InfoType id of the event; "0x%X" of it keys its name
    std::uint8_t byKind = 0;
    std::uint8_t byFlags = 0; // bit 0 audible, bit 1 visible
    std::int32_t nValue = 0;
};
using TrendEvent4101 = TrendEvent4100;

// The event ring of a channel, read one record after the other from a starting record: a read
// past the last whole record fails (a record cut short adds no event) and the next read starts
// over at record 0.
class CEventRing41xx
{
public:
    bool Open(const std::string& strPath, std::size_t nRecordSize);
    bool IsOpen() const { return m_file.IsOpen(); }
    void Close();
    // Positions the ring at record nIndex; an index at or past the end of the file goes on at
    // record 0.
    void Seek(std::uint64_t nIndex);
    // Reads nCount records in order, calling fnApply for each one read whole. Reading more
    // records than one pass of the ring holds only repeats them, so only the last pass is read:
    // the result is the same.
    template <typename Apply> void ReadRecords(std::uint64_t nCount, Apply fnApply);

private:
    bool ReadOne(TrendEvent4100& ev);

    CRingReader m_file;
    std::size_t m_nRecordSize = 0;
    std::uint64_t m_nWhole = 0; // whole records in the file
    std::uint64_t m_nSlots = 0; // the whole records and, when the file ends in one, a cut one
    std::uint64_t m_nSlot = 0;  // the record read next
};

// One parameter: its column name, its data file and the value type of its samples.
struct TrendParam4100
{
    std::uint32_t dwParamId = 0;
    std::string szName;  // column name: 4100 the data file name less ".dat"; 4101 the display name
    std::string strPath; // full path of the data file; empty when its name was refused
    std::uint32_t dwValueType = 0;
    CRingReader fileData;
};
using TrendParam4101 = TrendParam4100;

// One channel of a 4100 or 4101 archive with its event state, and a 4101 channel's parameters.
struct TrendChannel4100
{
    std::uint32_t dwId = 0;        // 4100: channel type id; 4101: channel id
    std::uint8_t byParamCount = 0; // entry count as stored: the parameters + 1
    std::string strIndexPath;      // 4100 time file, 4101 index file; empty: none
    std::string strEventsPath;     // event file; empty: none
    CRingReader fileIndex;
    CEventRing41xx fileEvents;
    std::uint32_t dwLastEventIndex = 0;         // event write index already consumed
    std::list<TrendEvent4100> listActiveEvents; // in force, oldest first; one per event code
    // 4101: the channel's own parameters. A 4100 archive lists all its parameters in one list,
    // in channel order, and leaves this empty.
    std::vector<TrendParam4101> vecParams;
};
using TrendChannel4101 = TrendChannel4100;

// The name from "InfotypeMap.dat" is a plain file name of the extraction folder: not empty, no
// folder separator, no "..".
bool IsPlainTrendFileName(const std::string& strName);

// The width of a sample of a value type the 4100 and 4101 export has a rule for: 4, 2 or 1
// bytes; 0 for every other type.
std::size_t SampleWidth41xx(std::uint32_t dwValueType);

// Version 4100: reads "InfoChannels.dat" (nChannelCount entries) into vecChannels and each
// channel's parameter list (its channel file) into vecParams, the parameters of all channels
// in channel order. mapParam holds the 4100 file names. A channel whose file does not open, or
// whose name is refused, adds no parameters and has no time or event file. False, with
// strError set, when "InfoChannels.dat" does not open or an entry cannot be read whole.
bool ReadInfoChannels(const std::string& strFolder, unsigned nChannelCount,
                      const TrendIdMap& mapParam, std::vector<TrendChannel4100>& vecChannels,
                      std::vector<TrendParam4100>& vecParams, std::string& strError);

// Version 4101: reads "Channels.dat" and each channel folder's "Parameters.dat" into
// vecChannels; the index file is the first "C040*.dat" of the folder (none: no events). A
// missing "Parameters.dat" gives no parameters. False, with strError set, when "Channels.dat"
// does not open or an entry cannot be read whole.
bool ReadChannels4101(const std::string& strFolder, unsigned nChannelCount,
                      const TrendIdMap& mapParam, std::vector<TrendChannel4101>& vecChannels,
                      std::string& strError);

// The event record at the start of pRecord: 41 bytes (4100) or 25 bytes (4101).
TrendEvent4100 ParseEventRecord41xx(const unsigned char* pRecord, bool b4101);

template <typename Apply> void CEventRing41xx::ReadRecords(std::uint64_t nCount, Apply fnApply)
{
    if (m_nSlots == 0) {
        return;
    }
    if (nCount > m_nSlots) {
        m_nSlot = (m_nSlot + (nCount - m_nSlots)) % m_nSlots;
        nCount = m_nSlots;
    }
    for (std::uint64_t i = 0; i < nCount; ++i) {
        TrendEvent4100 ev;
        if (ReadOne(ev)) {
            fnApply(ev);
        }
    }
}
