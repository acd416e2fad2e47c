#pragma once

// Builds the extracted folder of a trend archive of version 4100 or 4101 in memory: the header,
// the map file, the channel list, each channel's parameter list and data files, its event index
// per sample and its event ring, and the session list. Header-only, so that the fuzz targets can
// use it without the test library.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/LeWriter.h"
#include "tests/support/TrendArchiveBuilder.h"

struct STestParam4100
{
    std::uint32_t dwId = 0;
    std::uint32_t dwValueType = 2;
    std::vector<std::uint32_t> vecSamples = {}; // written at the width of the value type
    std::string strDataFile = "";               // 4100: the data file's name (the map's)
    bool bDataFile = true;
};

struct STestEvent4100
{
    std::uint32_t dwCode = 0;
    std::uint8_t byKind = 3;
    std::uint8_t byFlags = 0;
    std::int32_t nValue = 0;
};

struct STestChannel4100
{
    std::uint32_t dwId = 0; // 4100: channel type id; 4101: channel id
    // The stored entry count; -1: one more than the parameters (as the instrument writes).
    int nStoredParamCount = -1;
    std::vector<STestParam4100> vecParams;
    std::vector<std::uint32_t> vecIndex;   // event write index per sample
    std::vector<STestEvent4100> vecEvents; // event records in file order
    // 4100: the channel file's name (the map's); its time and event files follow from it.
    std::string strChannelFile = "InfoChOPTICAL.dat";
    std::string strIndexFile = "C0400001.dat"; // 4101: the index file's name
    bool bParamFile = true;
    bool bIndexFile = true;
    bool bEventFile = true;
};

class CTestTrendArchive4100
{
public:
    std::uint16_t wVersion = 4100;
    std::uint8_t bySampleInterval = 2; // 4100
    std::uint32_t dwWritePos = 0;      // 0: the on samples of the sessions
    std::uint32_t dwSampleCounter = 1000;
    std::uint32_t dwRingCount = 0;          // 0: the on samples of the sessions
    std::int64_t nTotalCount = -1;          // -1: the on and off samples of the sessions
    int nChannelCount = -1;                 // -1: the number of channels
    std::uint32_t dwFirstTime = 1700000000; // time of the first sample, UTC
    std::string strMap;                     // "InfotypeMap.dat"
    std::vector<STestChannel4100> vecChannels;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vecSessions; // on, off

    std::uint32_t TotalCount() const
    {
        if (nTotalCount >= 0) {
            return static_cast<std::uint32_t>(nTotalCount);
        }
        std::uint64_t n = 0;
        for (const auto& s : vecSessions) {
            n += std::uint64_t{s.first} + s.second;
        }
        return static_cast<std::uint32_t>(n);
    }
    std::uint32_t Rows() const
    {
        std::uint32_t n = 0;
        for (const auto& s : vecSessions) {
            n += s.first;
        }
        return n;
    }
    int Interval() const { return wVersion == 4100 ? bySampleInterval : 2; }

    static std::size_t Width(std::uint32_t dwType)
    {
        if (dwType == 2 || dwType == 3 || (dwType >= 11 && dwType <= 16)) {
            return 4;
        }
        if (dwType == 4 || dwType == 5) {
            return 2;
        }
        return 1;
    }

    static std::string Replace(std::string str, const std::string& strFrom,
                               const std::string& strTo)
    {
        for (std::size_t n = str.find(strFrom); n != std::string::npos;
             n = str.find(strFrom, n + strTo.size())) {
            str.replace(n, strFrom.size(), strTo);
        }
        return str;
    }

    std::map<std::string, std::vector<unsigned char>> Files() const
    {
        std::map<std::string, std::vector<unsigned char>> files;
        const bool b4101 = wVersion != 4100;
        const std::uint32_t dwTotal = TotalCount();
        const std::uint32_t dwEnd =
            static_cast<std::uint32_t>(dwFirstTime + (std::int64_t{dwTotal} - 1) * Interval());
        const std::uint8_t byChannels = static_cast<std::uint8_t>(
            nChannelCount >= 0 ? nChannelCount : static_cast<int>(vecChannels.size()));
        CLeWriter info;
        info.U16(wVersion);
        if (!b4101) {
            info.U8(bySampleInterval);
            info.U8(0);
        }
        info.U32(dwWritePos != 0 ? dwWritePos : Rows());
        if (b4101) {
            info.U32(dwSampleCounter);
        }
        info.U32(dwEnd);
        info.U32(0);
        info.U32(0);
        info.U32(dwRingCount != 0 ? dwRingCount : Rows());
        info.U32(dwTotal);
        if (!b4101) {
            info.U32(0);
        }
        info.U8(byChannels);
        if (b4101) {
            info.U32(0);
        }
        files["TrendInfo.dat"] = info.Data();
        files["InfotypeMap.dat"] = std::vector<unsigned char>(strMap.begin(), strMap.end());

        CLeWriter channels;
        for (const STestChannel4100& c : vecChannels) {
            const std::uint8_t byCount = static_cast<std::uint8_t>(
                c.nStoredParamCount >= 0 ? c.nStoredParamCount
                                         : static_cast<int>(c.vecParams.size()) + 1);
            channels.U32(c.dwId);
            channels.U32(0);
            if (b4101) {
                channels.U32(0);
            }
            channels.U8(byCount);
            if (b4101) {
                channels.U16(0);
            }
            const std::string strFolder = b4101 ? CTestTrendArchive::Hex8(c.dwId) + "/" : "";
            CLeWriter params;
            params.U32(0);
            params.U32(0);
            for (const STestParam4100& p : c.vecParams) {
                params.U32(p.dwId);
                params.U32(p.dwValueType);
                if (!p.bDataFile) {
                    continue;
                }
                files[strFolder +
                      (b4101 ? CTestTrendArchive::Hex8(p.dwId) + ".dat" : p.strDataFile)] =
                    CTestTrendArchive::SampleBytes(p.vecSamples, Width(p.dwValueType));
            }
            const std::string strTime = Replace(c.strChannelFile, "InfoCh", "Time");
            if (c.bParamFile) {
                files[b4101 ? strFolder + "Parameters.dat" : c.strChannelFile] = params.Data();
            }
            if (c.bIndexFile) {
                CLeWriter index;
                for (std::uint32_t v : c.vecIndex) {
                    index.U32(v);
                }
                files[b4101 ? strFolder + c.strIndexFile : strTime] = index.Data();
            }
            if (c.bEventFile) {
                CLeWriter events;
                for (const STestEvent4100& e : c.vecEvents) {
                    events.U32(e.dwCode);
                    events.U32(0);
                    events.U8(0);
                    if (!b4101) {
                        events.FixedText("", 16);
                    }
                    events.U8(e.byKind);
                    events.U8(0);
                    events.U8(e.byFlags);
                    events.U8(0);
                    events.I32(e.nValue);
                    events.U32(0);
                    events.U32(0);
                }
                files[b4101 ? strFolder + "Events.dat" : Replace(strTime, "Time", "Event")] =
                    events.Data();
            }
        }
        files[b4101 ? "Channels.dat" : "InfoChannels.dat"] = channels.Data();

        CLeWriter sessions;
        for (const auto& s : vecSessions) {
            sessions.U32(s.first);
            sessions.U32(s.second);
        }
        files[b4101 ? "Sessions.dat" : "TimeStamp.dat"] = sessions.Data();
        return files;
    }

    bool WriteTo(const std::string& strFolder) const
    {
        return CTestTrendArchive::Write(strFolder, Files());
    }
};
