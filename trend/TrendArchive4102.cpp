/*
 * Reads the per-channel files and the session list of version 4102 to 4105 archives, and supplies
 * lookup and list helpers that the 4100 and 4101 readers use too. ReadChannels builds the channel
 * descriptions with their paths; the remaining readers work on files the caller has opened. An
 * event is assembled in steps: ReadEventRecord or ReadEventRecordAt parses the fixed fields, then
 * LookUpEventInfo uses the info index just read to add code and value type. Sessions are likewise
 * split, with counts read for the whole list and labels one session at a time.
 */
#include "trend/TrendArchive4102.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/TrendFiles.h"

namespace {

// The short record is just the two 4-byte counts. The labelled one starts with the same counts,
// which lets ReadSessions parse both alike.
constexpr std::size_t kSessionRecordSizeShort = 8;
constexpr std::size_t kSessionRecordSizeLabelled = 170;

void ParseEvent(const unsigned char* pRecord, std::uint64_t nOffset, TrendEvent& ev)
{
    const CLeReader reader(pRecord, kEventRecordSize);
    std::uint16_t wBackLink = 0;
    // The reset also clears dwCode, dwValueType and strText, so nothing of an earlier event
    // survives in a reused object. LookUpEventInfo must therefore run after the parse, not before.
    ev = TrendEvent();
    reader.U8At(0, ev.byInfoIndex);
    reader.U32At(1, ev.dwTime);
    reader.U8At(5, ev.byKind);
    reader.U8At(7, ev.byFlags);
    reader.U32At(8, ev.dwValue);
    reader.U16At(12, wBackLink);
    // The link is stored as 16 bits and reinterpreted as signed: 0xFFFF becomes -1, which does not
    // count as a link back.
    ev.nBackLink = static_cast<std::int16_t>(wBackLink);
    ev.dwOffset = static_cast<std::uint32_t>(nOffset);
}

} // namespace

std::string FindOr(const TrendIdMap& map, std::uint32_t dwKey)
{
    // A missing id and an id mapped to an empty name look the same to the caller.
    const auto it = map.find(dwKey);
    return it != map.end() ? it->second : std::string();
}

std::size_t SampleWidth(std::uint32_t dwValueType)
{
    switch (dwValueType) {
    case 2:
    case 3:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return 4;
    case 4:
    case 5:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return 2;
    case 6:
        return 1;
    // Callers must treat 0 as "no samples to read"; SampleMask would still answer 0xFF for it.
    default:
        return 0;
    }
}

std::uint32_t SampleValue(const unsigned char* aby, std::size_t nWidth)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < nWidth; ++i) {
        // Each byte is widened before the shift, so the top byte does not shift into the sign of
        // an int. The bytes 34 12 (hexadecimal) give 0x1234. A width above 4 would shift by 32 or
        // more, which is undefined.
        v |= std::uint32_t{aby[i]} << (8 * i);
    }
    return v;
}

std::uint32_t SampleMask(std::size_t nWidth)
{
    return nWidth == 4 ? 0xFFFFFFFFu : (nWidth == 2 ? 0xFFFFu : 0xFFu);
}

std::string ChannelSuffix(const std::string& strChannelType, bool bParameterName)
{
    if (strChannelType.find("REGOX") != std::string::npos) {
        // A match guarantees at least 5 characters, so the subtraction cannot wrap. "REGOX12"
        // gives "_12". This test comes first and wins if a type holds both words.
        return "_" + strChannelType.substr(strChannelType.size() - 2);
    }
    if (bParameterName && strChannelType.find("DRAVON") != std::string::npos) {
        return "_PEVRA7";
    }
    return std::string();
}

std::size_t SessionRecordSize(std::uint16_t wVersion)
{
    return wVersion == 4104 || wVersion == 4105 ? kSessionRecordSizeLabelled
                                                : kSessionRecordSizeShort;
}

bool OpenChannelList(CRingReader& fileChannels, const std::string& strFolder, const char* pszFile,
                     std::string& strError)
{
    if (!fileChannels.Open(JoinPath(strFolder, pszFile))) {
        strError = std::string(pszFile) + " does not open";
        return false;
    }
    return true;
}

bool ReadChannelEntry(CRingReader& fileChannels, unsigned nIndex, unsigned char* aby,
                      std::size_t nSize, std::string& strError)
{
    // The entry size is also the stride, so one helper serves the 9, 15 and 18 byte lists; entry 3
    // of an 18-byte list starts at byte 54. The index is widened so that the product is formed in
    // 64 bits.
    if (!fileChannels.ReadAt(std::uint64_t{nIndex} * nSize, aby, nSize)) {
        strError = Format("channel entry %u cannot be read", nIndex);
        return false;
    }
    return true;
}

// After a failed entry vecChannels is left partly filled, so it is of use only when the result is
// true.
bool ReadChannels(const std::string& strFolder, unsigned nChannelCount,
                  const TrendIdMap& mapChannelType, const TrendIdMap& mapParam,
                  std::vector<TrendChannel>& vecChannels, std::string& strError)
{
    vecChannels.clear();
    CRingReader fileChannels;
    if (!OpenChannelList(fileChannels, strFolder, kChannelsFile, strError)) {
        return false;
    }
    vecChannels.resize(nChannelCount);
    for (unsigned i = 0; i < nChannelCount; ++i) {
        TrendChannel& channel = vecChannels[i];
        unsigned char abyEntry[kChannelEntrySize];
        if (!ReadChannelEntry(fileChannels, i, abyEntry, sizeof abyEntry, strError)) {
            return false;
        }
        const CLeReader entry(abyEntry, sizeof abyEntry);
        entry.U32At(0, channel.dwChannelId);
        entry.U32At(4, channel.dwTrendId);
        entry.U32At(8, channel.dwEventCount);
        entry.U8At(16, channel.byParamCount);

        const std::string strChannelFolder =
            JoinPath(strFolder, Format("%08x", static_cast<unsigned>(channel.dwChannelId)));
        channel.strChannelType = FindOr(mapChannelType, channel.dwChannelId);
        // These paths are set without looking whether the files exist; a missing one shows only
        // when it is opened.
        channel.strEventsPath = JoinPath(strChannelFolder, "Events.dat");
        channel.strEventsInfoPath = JoinPath(strChannelFolder, "EventsInfo.dat");
        channel.strPayloadPath = JoinPath(strChannelFolder, "Payload.dat");

        // The stored count is one more than the entries, except that 1 means one entry;
        // 0 means none.
        if (channel.byParamCount > 1) {
            // Stored counts 1 and 2 both end as one entry. ParamEntries of the older versions
            // differs: there a stored 1 means none.
            --channel.byParamCount;
        }
        const std::size_t nParams = channel.byParamCount;
        // This comes before the open, so a channel without parameters needs no "Parameters.dat";
        // for all others a missing file fails the whole read.
        if (nParams == 0) {
            continue;
        }
        CRingReader fileParams;
        if (!fileParams.Open(JoinPath(strChannelFolder, kParametersFile))) {
            strError = Format("Parameters.dat of channel %08x does not open",
                              static_cast<unsigned>(channel.dwChannelId));
            return false;
        }
        // A nonzero trend id means the list starts with a 12-byte header: entry 2 is then at byte
        // 36, otherwise at byte 24.
        const std::uint64_t nFirst = channel.dwTrendId != 0 ? kParamHeaderSize : 0;
        const std::string strSuffix = ChannelSuffix(channel.strChannelType, true);
        channel.vecParams.resize(nParams);
        for (std::size_t j = 0; j < nParams; ++j) {
            TrendParam& param = channel.vecParams[j];
            unsigned char abyParam[kParamEntrySize];
            if (!fileParams.ReadAt(nFirst + j * kParamEntrySize, abyParam, sizeof abyParam)) {
                strError = Format("parameter entry %zu of channel %08x cannot be read", j,
                                  static_cast<unsigned>(channel.dwChannelId));
                return false;
            }
            const CLeReader reader(abyParam, sizeof abyParam);
            reader.U32At(0, param.dwParamId);
            reader.U32At(4, param.dwInvalidValue);
            reader.U32At(8, param.dwValueType);
            // A parameter without a mapped name is left with the suffix alone, or with an empty
            // name if there is no suffix.
            param.szName = FindOr(mapParam, param.dwParamId) + strSuffix;
            param.strPath = JoinPath(strChannelFolder,
                                     Format("%08x.dat", static_cast<unsigned>(param.dwParamId)));
        }
    }
    return true;
}

void ReadSessions(CRingReader& fileSessions, std::uint16_t wVersion,
                  std::vector<TrendSession>& vecSessions)
{
    vecSessions.clear();
    const std::size_t nRecord = SessionRecordSize(wVersion);
    // The division drops a record cut short at the end: 350 bytes of 170-byte records give 2
    // sessions.
    const std::uint64_t nCount = fileSessions.Size() / nRecord;
    vecSessions.reserve(static_cast<std::size_t>(nCount));
    for (std::uint64_t i = 0; i < nCount; ++i) {
        unsigned char abyCounts[8];
        // Only the counts are read, though the step is the full record. A failed read ends the
        // list instead of skipping a record, so vecSessions[i] stays record i and an index into it
        // also fits ReadSessionLabels.
        if (!fileSessions.ReadAt(i * nRecord, abyCounts, sizeof abyCounts)) {
            break;
        }
        const CLeReader reader(abyCounts, sizeof abyCounts);
        TrendSession session;
        reader.U32At(0, session.dwOnCount);
        reader.U32At(4, session.dwOffCount);
        vecSessions.push_back(session);
    }
}

bool ReadSessionLabels(CRingReader& fileSessions, std::uint64_t nIndex, TrendSessionLabels& labels)
{
    unsigned char abyRecord[kSessionRecordSizeLabelled];
    // Cleared before the read, so a failure leaves mode 0 and zeroed labels, not those of the
    // previous session.
    labels = TrendSessionLabels();
    // The stride is fixed at 170 bytes, so this must not be called for versions with the 8-byte
    // record.
    if (!fileSessions.ReadAt(nIndex * kSessionRecordSizeLabelled, abyRecord, sizeof abyRecord)) {
        return false;
    }
    labels.byTrendMode = abyRecord[8];
    // The label bytes are copied as stored, still scrambled.
    std::copy(abyRecord + 10, abyRecord + 10 + kLabelSize, labels.abyVigiloLabel.begin());
    std::copy(abyRecord + 90, abyRecord + 90 + kLabelSize, labels.abySessionLabel.begin());
    return true;
}

bool ReadEventRecord(CRingReader& fileEvents, std::int64_t nIndex, TrendEvent& ev)
{
    unsigned char abyRecord[kEventRecordSize];
    // Indexes may run past either end of the ring: -1 is slot 59999 and 60001 is slot 1.
    const std::int64_t nSlot = CRingReader::Mod(nIndex, kEventRingRecords);
    if (!fileEvents.ReadSlot(0, kEventRecordSize, kEventRingRecords, nSlot, abyRecord)) {
        return false;
    }
    // The offset comes from the wrapped slot, so index 60001 records offset 16, which leads
    // ReadEventRecordAt to the same record.
    ParseEvent(abyRecord, static_cast<std::uint64_t>(nSlot) * kEventRecordSize, ev);
    return true;
}

bool ReadEventRecordAt(CRingReader& fileEvents, std::uint64_t nOffset, TrendEvent& ev)
{
    unsigned char abyRecord[kEventRecordSize];
    // The offset is used as given, with no wrap to the ring size and no rounding to a record
    // boundary.
    if (!fileEvents.ReadAt(nOffset, abyRecord, sizeof abyRecord)) {
        return false;
    }
    ParseEvent(abyRecord, nOffset, ev);
    return true;
}

bool LookUpEventInfo(CRingReader& fileEventsInfo, TrendEvent& ev)
{
    unsigned char abyInfo[8];
    // The first 8 bytes of the 12-byte description are enough. On failure the code and value type
    // of ev stay unchanged.
    if (!fileEventsInfo.ReadAt(std::uint64_t{ev.byInfoIndex} * kEventInfoSize, abyInfo,
                               sizeof abyInfo)) {
        return false;
    }
    const CLeReader reader(abyInfo, sizeof abyInfo);
    reader.U32At(0, ev.dwCode);
    reader.U32At(4, ev.dwValueType);
    return true;
}

std::string ReadPayloadString(CRingReader& filePayload, std::uint32_t dwOffset)
{
    std::string strText;
    if (!filePayload.IsOpen()) {
        return strText;
    }
    filePayload.SetPosition(dwOffset);
    // The limit also ends the loop when the file holds no NUL, since reading goes round to the
    // start. A failed read keeps the text gathered so far.
    for (std::size_t i = 0; i < kPayloadMaxText; ++i) {
        char c = 0;
        if (!filePayload.ReadNext(&c, 1) || c == '\0') {
            break;
        }
        strText += c;
    }
    return strText;
}
