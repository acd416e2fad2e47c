#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "trend/LabelKey.h"
#include "trend/RingReader.h"
#include "trend/TrendInfo.h"

// The per-channel files of trend archives of versions 4102 to 4105: the channel list, each
// channel's parameter list, sample files, event ring, event descriptions and payload texts, and
// the session list. Every record is read whole through CRingReader and parsed by byte offset.

constexpr std::uint32_t kEventRingRecords = 60000;
constexpr std::size_t kChannelEntrySize = 18;
constexpr std::size_t kParamEntrySize = 12;
constexpr std::size_t kParamHeaderSize = 12;
constexpr std::size_t kEventRecordSize = 16;
constexpr std::size_t kEventInfoSize = 12;
constexpr std::size_t kPayloadMaxText = 128;

// An event record of "Events.dat" with its description from "EventsInfo.dat".
struct TrendEvent
{
    std::uint8_t byInfoIndex = 0;
    std::uint32_t dwTime = 0; // seconds on the sample clock: sample index dwTime / 2
    std::uint8_t byKind = 0;  // 2 a lasting event begins, 3 momentary, other: a lasting one ends
    std::uint8_t byFlags = 0; // bit 0 audible, bit 1 visible
    std::uint32_t dwValue = 0;
    std::int16_t nBackLink = 0; // > 0: records back in the file to an earlier record of the event
    std::uint32_t dwOffset = 0; // byte offset of the record in "Events.dat"
    std::uint32_t dwCode = 0;
    std::uint32_t dwValueType = 0;
    std::string strText; // the text the event is written with, made when it is taken up
};

// One parameter of a channel and its sample file.
struct TrendParam
{
    std::uint32_t dwParamId = 0;
    std::string szName; // display name with the channel suffix
    std::string strPath;
    std::uint32_t dwValueType = 0;
    std::uint32_t dwInvalidValue = 0;
    CRingReader fileData;
};

// One channel of the archive.
struct TrendChannel
{
    std::uint32_t dwChannelId = 0;
    std::uint32_t dwTrendId = 0;
    std::uint32_t dwEventCount = 0;
    std::uint8_t byParamCount = 0; // the number of parameter entries, after the correction
    std::string strChannelType;
    std::string strEventsPath;
    std::string strEventsInfoPath;
    std::string strPayloadPath;
    CRingReader fileEvents;
    CRingReader fileEventsInfo;
    CRingReader filePayload;
    std::list<TrendEvent> listActiveEvents;
    std::vector<TrendParam> vecParams;
};

// The counts of one record of "Sessions.dat"; the mode and labels are read again at the
// session's first row (ReadSessionLabels).
struct TrendSession
{
    std::uint32_t dwOnCount = 0;
    std::uint32_t dwOffCount = 0;
};

// The mode and the two stored (scrambled) labels of a session of versions 4104 and 4105.
struct TrendSessionLabels
{
    std::uint8_t byTrendMode = 0;
    LabelBytes abyVigiloLabel{};
    LabelBytes abySessionLabel{};
};

// The id maps of CTrendArchiveInfo (parameter names, channel types).
using TrendIdMap = std::unordered_map<std::uint32_t, std::string>;
// The name of an id in one of those maps; empty when it has none.
std::string FindOr(const TrendIdMap& map, std::uint32_t dwKey);

// The width in bytes of a sample of the value type: 4, 2 or 1; 0 for a type with no width.
std::size_t SampleWidth(std::uint32_t dwValueType);

// The little-endian value of a sample nWidth (1 to 4) bytes wide.
std::uint32_t SampleValue(const unsigned char* aby, std::size_t nWidth);
// The bits a sample nWidth (4, 2 or 1) bytes wide holds: 0xFFFFFFFF, 0xFFFF or 0xFF.
std::uint32_t SampleMask(std::size_t nWidth);

// "_" and the last two characters of a channel type holding "REGOX"; for parameter names also
// "_PEVRA7" for one holding "DRAVON"; else empty.
std::string ChannelSuffix(const std::string& strChannelType, bool bParameterName);

// The record size of "Sessions.dat": 170 bytes for versions 4104 and 4105, 8 otherwise.
std::size_t SessionRecordSize(std::uint16_t wVersion);

// Opens the channel list pszFile of strFolder; false, with strError "<pszFile> does not open",
// when it does not.
bool OpenChannelList(CRingReader& fileChannels, const std::string& strFolder, const char* pszFile,
                     std::string& strError);
// Reads channel entry nIndex (nSize bytes) of the opened channel list into aby; false, with
// strError set, when it cannot be read whole.
bool ReadChannelEntry(CRingReader& fileChannels, unsigned nIndex, unsigned char* aby,
                      std::size_t nSize, std::string& strError);

// Reads the channel list of strFolder and every channel's parameter list into vecChannels
// (nChannelCount channels). False, with strError set, when "Channels.dat" does not open or a
// channel or parameter entry cannot be read whole.
bool ReadChannels(const std::string& strFolder, unsigned nChannelCount,
                  const TrendIdMap& mapChannelType, const TrendIdMap& mapParam,
                  std::vector<TrendChannel>& vecChannels, std::string& strError);

// Reads the on and off counts of every whole record of the opened "Sessions.dat".
void ReadSessions(CRingReader& fileSessions, std::uint16_t wVersion,
                  std::vector<TrendSession>& vecSessions);
// The mode and labels of session nIndex (versions 4104 and 4105); false when unreadable.
bool ReadSessionLabels(CRingReader& fileSessions, std::uint64_t nIndex, TrendSessionLabels& labels);

// Reads ring record nIndex (Euclidean modulo 60000) of "Events.dat"; false when the file does
// not hold it whole.
bool ReadEventRecord(CRingReader& fileEvents, std::int64_t nIndex, TrendEvent& ev);
// Reads the record at a byte offset of "Events.dat".
bool ReadEventRecordAt(CRingReader& fileEvents, std::uint64_t nOffset, TrendEvent& ev);
// Fills dwCode and dwValueType from description byInfoIndex; false when it cannot be read.
bool LookUpEventInfo(CRingReader& fileEventsInfo, TrendEvent& ev);

// The NUL-terminated text at a byte offset of "Payload.dat", continuing at the start of the
// file when it reaches its end; at most 128 characters; empty when the file did not open.
std::string ReadPayloadString(CRingReader& filePayload, std::uint32_t dwOffset);
