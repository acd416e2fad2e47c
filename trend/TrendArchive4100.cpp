/*
 * Turns the channel lists of 4100 and 4101 archives into channel and parameter records, and reads
 * a channel's event file as a ring. The two list readers share the parameter-entry helpers but
 * find their files differently: 4100 takes file names from the id map, 4101 builds paths from the
 * ids. They store the index and event paths without opening those files. A ring must be opened
 * before it is positioned and read, and its record size also selects the event layout.
 */
#include "trend/TrendArchive4100.h"

#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/TrendFiles.h"

namespace {

// The search resumes behind the inserted text, so a replacement that contains strFrom is not
// replaced again. strFrom must not be empty, since an empty pattern matches at every position.
std::string ReplaceAll(std::string str, const std::string& strFrom, const std::string& strTo)
{
    for (std::size_t n = str.find(strFrom); n != std::string::npos;
         n = str.find(strFrom, n + strTo.size())) {
        str.replace(n, strFrom.size(), strTo);
    }
    return str;
}

// The parameters after the first entry, which is not one; a count of 0 has none.
std::size_t ParamEntries(std::uint8_t byParamCount)
{
    // A stored count of 5 gives 4 parameters. Without the test for 0 the unsigned subtraction
    // would wrap to a huge loop count.
    return byParamCount == 0 ? 0 : std::size_t{byParamCount} - 1;
}

// Reads parameter entry j (after the skipped first entry) of an opened parameter list.
bool ReadParamEntry(CRingReader& file, std::size_t j, std::uint32_t& dwId, std::uint32_t& dwType)
{
    unsigned char aby[kParamEntrySize4100];
    // The + 1 steps over the first entry: j = 0 reads the 8 bytes at offset 8, j = 1 those at
    // offset 16.
    if (!file.ReadAt((std::uint64_t{j} + 1) * kParamEntrySize4100, aby, sizeof aby)) {
        return false;
    }
    const CLeReader reader(aby, sizeof aby);
    reader.U32At(0, dwId);
    reader.U32At(4, dwType);
    return true;
}

} // namespace

bool CEventRing41xx::Open(const std::string& strPath, std::size_t nRecordSize)
{
    // Closing first means a refused or failed open leaves zero slots, which ReadRecords takes as
    // nothing to read.
    Close();
    if (strPath.empty() || nRecordSize == 0 || !m_file.Open(strPath)) {
        return false;
    }
    m_nRecordSize = nRecordSize;
    m_nWhole = m_file.Size() / nRecordSize;
    // A cut record at the end still takes a slot: 100 bytes of 41-byte records give 2 whole
    // records and 3 slots.
    m_nSlots = m_nWhole + (m_file.Size() % nRecordSize != 0 ? 1 : 0);
    m_nSlot = 0;
    return true;
}

void CEventRing41xx::Close()
{
    m_file.Close();
    m_nWhole = 0;
    m_nSlots = 0;
    m_nSlot = 0;
}

void CEventRing41xx::Seek(std::uint64_t nIndex)
{
    m_nSlot = nIndex < m_nSlots ? nIndex : 0;
}

bool CEventRing41xx::ReadOne(TrendEvent4100& ev)
{
    const std::uint64_t nSlot = m_nSlot;
    // The position moves on before the read is tried, so a failed read uses up its slot too and
    // the ring cannot stick there. The modulo needs at least one slot; ReadRecords returns early
    // when there is none.
    m_nSlot = (m_nSlot + 1) % m_nSlots;
    unsigned char aby[kEventRecordSize4100];
    if (nSlot >= m_nWhole || m_nRecordSize > sizeof aby ||
        !m_file.ReadAt(nSlot * m_nRecordSize, aby, m_nRecordSize)) {
        return false;
    }
    ev = ParseEventRecord41xx(aby, m_nRecordSize == kEventRecordSize4101);
    return true;
}

TrendEvent4100 ParseEventRecord41xx(const unsigned char* pRecord, bool b4101)
{
    const std::size_t nSize = b4101 ? kEventRecordSize4101 : kEventRecordSize4100;
    // Kind, flags and value keep the same spacing in both layouts, so only the start differs:
    // bytes 9, 11 and 13 in a 4101 record, 25, 27 and 29 in a 4100 one.
    const std::size_t nKind = b4101 ? 9 : 25;
    const CLeReader reader(pRecord, nSize);
    TrendEvent4100 ev;
    std::uint32_t dwValue = 0;
    reader.U32At(0, ev.dwCode);
    reader.U8At(nKind, ev.byKind);
    reader.U8At(nKind + 2, ev.byFlags);
    reader.U32At(nKind + 4, dwValue);
    // The value is stored as 32 raw bits and taken as signed: 0xFFFFFFFF becomes -1.
    ev.nValue = static_cast<std::int32_t>(dwValue);
    return ev;
}

bool IsPlainTrendFileName(const std::string& strName)
{
    // The name is joined to the extraction folder, so it must not lead out of it. The ".." test
    // covers the whole name, which also refuses one like "a..b.dat".
    return !strName.empty() && strName.find('/') == std::string::npos &&
           strName.find('\\') == std::string::npos && strName.find("..") == std::string::npos;
}

std::size_t SampleWidth41xx(std::uint32_t dwValueType)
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
        return 2;
    case 6:
        return 1;
    default:
        return 0;
    }
}

bool ReadInfoChannels(const std::string& strFolder, unsigned nChannelCount,
                      const TrendIdMap& mapParam, std::vector<TrendChannel4100>& vecChannels,
                      std::vector<TrendParam4100>& vecParams, std::string& strError)
{
    vecChannels.clear();
    vecParams.clear();
    CRingReader fileInfo;
    if (!OpenChannelList(fileInfo, strFolder, kInfoChannelsFile, strError)) {
        return false;
    }
    // All channels exist from here on, so after a failed read the vector still has nChannelCount
    // elements, the later ones with default values.
    vecChannels.resize(nChannelCount);
    for (unsigned c = 0; c < nChannelCount; ++c) {
        TrendChannel4100& channel = vecChannels[c];
        unsigned char abyEntry[kInfoChannelEntrySize];
        if (!ReadChannelEntry(fileInfo, c, abyEntry, sizeof abyEntry, strError)) {
            return false;
        }
        const CLeReader entry(abyEntry, sizeof abyEntry);
        entry.U32At(0, channel.dwId);
        entry.U8At(8, channel.byParamCount);

        const std::string strFile = FindOr(mapParam, channel.dwId);
        CRingReader fileChannel;
        if (!IsPlainTrendFileName(strFile)) {
            // An id without a map entry gives an empty name and is passed over silently; only a
            // name that is present but refused is reported.
            if (!strFile.empty()) {
                DiagPrintf("ReadInfoChannels: channel file name \"%s\" refused\n", strFile.c_str());
            }
            continue;
        }
        if (!fileChannel.Open(JoinPath(strFolder, strFile))) {
            continue;
        }
        // The sibling files are named in two steps, the event name being made from the time name:
        // "InfoCh1.dat" gives "Time1.dat", then "Event1.dat".
        const std::string strTime = ReplaceAll(strFile, "InfoCh", "Time");
        channel.strIndexPath = JoinPath(strFolder, strTime);
        channel.strEventsPath = JoinPath(strFolder, ReplaceAll(strTime, "Time", "Event"));
        const std::size_t nParams = ParamEntries(channel.byParamCount);
        for (std::size_t j = 0; j < nParams; ++j) {
            TrendParam4100& param = vecParams.emplace_back();
            if (!ReadParamEntry(fileChannel, j, param.dwParamId, param.dwValueType)) {
                strError = Format("parameter entry %zu of %s cannot be read", j, strFile.c_str());
                return false;
            }
            const std::string strData = FindOr(mapParam, param.dwParamId);
            // Cuts the last four characters whatever they are; the length test keeps the
            // subtraction from wrapping on a shorter name.
            param.szName = strData.size() >= 4 ? strData.substr(0, strData.size() - 4) : "";
            // A parameter with an empty or refused file name keeps its place in vecParams with an
            // empty path, so the parameters after it stay in channel order.
            if (IsPlainTrendFileName(strData)) {
                param.strPath = JoinPath(strFolder, strData);
            } else if (!strData.empty()) {
                DiagPrintf("ReadInfoChannels: data file name \"%s\" refused\n", strData.c_str());
            }
        }
    }
    return true;
}

bool ReadChannels4101(const std::string& strFolder, unsigned nChannelCount,
                      const TrendIdMap& mapParam, std::vector<TrendChannel4101>& vecChannels,
                      std::string& strError)
{
    vecChannels.clear();
    CRingReader fileChannels;
    if (!OpenChannelList(fileChannels, strFolder, kChannelsFile, strError)) {
        return false;
    }
    vecChannels.resize(nChannelCount);
    for (unsigned c = 0; c < nChannelCount; ++c) {
        TrendChannel4101& channel = vecChannels[c];
        unsigned char abyEntry[kChannelEntrySize4101];
        if (!ReadChannelEntry(fileChannels, c, abyEntry, sizeof abyEntry, strError)) {
            return false;
        }
        const CLeReader entry(abyEntry, sizeof abyEntry);
        entry.U32At(0, channel.dwId);
        entry.U8At(12, channel.byParamCount);

        // The folder name is the id as eight lowercase hex digits: 0x1A2B gives "00001a2b".
        const std::string strChannelFolder =
            JoinPath(strFolder, Format("%08x", static_cast<unsigned>(channel.dwId)));
        channel.strEventsPath = JoinPath(strChannelFolder, "Events.dat");
        for (const SFileEntry& file :
             ListFolder(ResolvePathNoCase(strChannelFolder), "C040*.dat")) {
            // A folder whose name matches the pattern is passed over, and the search goes on to
            // the next entry.
            if (file.bRegular) {
                channel.strIndexPath = JoinPath(strChannelFolder, file.strName);
                break;
            }
        }

        CRingReader fileParams;
        if (!fileParams.Open(JoinPath(strChannelFolder, kParametersFile))) {
            // The index and event paths are already set here, so a channel without a parameter
            // list keeps its events.
            continue;
        }
        const std::size_t nParams = ParamEntries(channel.byParamCount);
        channel.vecParams.resize(nParams);
        for (std::size_t j = 0; j < nParams; ++j) {
            TrendParam4101& param = channel.vecParams[j];
            if (!ReadParamEntry(fileParams, j, param.dwParamId, param.dwValueType)) {
                strError = Format("parameter entry %zu of channel %08x cannot be read", j,
                                  static_cast<unsigned>(channel.dwId));
                return false;
            }
            // The map text serves only as the column name here. The path comes from the id's hex
            // digits, so the plain-name check of the 4100 reader is not needed.
            param.szName = FindOr(mapParam, param.dwParamId);
            param.strPath = JoinPath(strChannelFolder,
                                     Format("%08x.dat", static_cast<unsigned>(param.dwParamId)));
        }
    }
    return true;
}
