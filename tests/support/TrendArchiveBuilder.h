#pragma once

// Builds the extracted folder of a trend archive of versions 4102 to 4105 in memory: the
// header, the map file, the channel list, each channel's parameter list, sample files, event
// ring, event descriptions and payload texts, and the session list. Header-only, so that the
// fuzz targets can use it without the test library.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/LeWriter.h"

struct STestTrendParam
{
    std::uint32_t dwId = 0;
    std::uint32_t dwInvalid = 0xFFFFFFFF;
    std::uint32_t dwValueType = 2;
    std::vector<std::uint32_t> vecSamples = {}; // written at the width of the value type
    bool bSampleFile = true;
};

struct STestTrendEvent
{
    std::uint8_t byInfoIndex = 0;
    std::uint32_t dwTime = 0;
    std::uint8_t byKind = 3;
    std::uint8_t byFlags = 0;
    std::uint32_t dwValue = 0;
    std::int16_t nBackLink = 0;
};

struct STestTrendChannel
{
    std::uint32_t dwChannelId = 0;
    std::uint32_t dwTrendId = 0;
    // The stored parameter count; -1: one more than the parameters (as the instrument writes).
    int nStoredParamCount = -1;
    // The event count of the channel entry; -1: the number of events.
    std::int64_t nEventCount = -1;
    std::vector<STestTrendParam> vecParams;
    // Descriptions: (code, value type) at index 0, 1, ...
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vecInfos;
    // Event records in file order (record 0 first).
    std::vector<STestTrendEvent> vecEvents;
    std::string strPayload;
    bool bEventFiles = true;
};

struct STestTrendSession
{
    std::uint32_t dwOn = 0;
    std::uint32_t dwOff = 0;
    std::uint8_t byMode = 1;
    std::vector<unsigned char> vecVigilo = {};  // stored bytes, padded to 80 with zeros
    std::vector<unsigned char> vecSession = {}; // stored bytes, padded to 80 with zeros
};

class CTestTrendArchive
{
public:
    std::uint16_t wVersion = 4102;
    std::uint32_t dwWritePos = 0; // 0: the on samples of the sessions
    std::uint32_t dwSampleCounter = 1000;
    std::uint32_t dwEndTime = 0;            // 0: from dwFirstTime
    std::uint32_t dwRingCount = 0;          // 0: the on samples of the sessions
    std::int64_t nTotalCount = -1;          // -1: the on and off samples of the sessions
    int nChannelCount = -1;                 // -1: the number of channels
    std::uint32_t dwFirstTime = 1700000000; // time of the first sample, UTC
    std::string strMap;                     // "InfotypeMap.dat"
    std::vector<STestTrendChannel> vecChannels;
    std::vector<STestTrendSession> vecSessions;

    std::uint32_t TotalCount() const
    {
        if (nTotalCount >= 0) {
            return static_cast<std::uint32_t>(nTotalCount);
        }
        std::uint64_t n = 0;
        for (const STestTrendSession& s : vecSessions) {
            n += std::uint64_t{s.dwOn} + s.dwOff;
        }
        return static_cast<std::uint32_t>(n);
    }
    std::uint32_t Rows() const
    {
        std::uint32_t n = 0;
        for (const STestTrendSession& s : vecSessions) {
            n += s.dwOn;
        }
        return n;
    }

    static std::size_t Width(std::uint32_t dwType)
    {
        if (dwType == 2 || dwType == 3 || (dwType >= 11 && dwType <= 16)) {
            return 4;
        }
        if (dwType == 4 || dwType == 5 || (dwType >= 17 && dwType <= 22)) {
            return 2;
        }
        return dwType == 6 ? 1 : 0;
    }

    static std::string Hex8(std::uint32_t v)
    {
        char sz[16];
        std::snprintf(sz, sizeof sz, "%08x", static_cast<unsigned>(v));
        return sz;
    }

    // A sample file: every sample at nWidth bytes, 4 or 2, or else 1.
    static std::vector<unsigned char> SampleBytes(const std::vector<std::uint32_t>& vecSamples,
                                                  std::size_t nWidth)
    {
        CLeWriter samples;
        for (std::uint32_t v : vecSamples) {
            switch (nWidth) {
            case 4:
                samples.U32(v);
                break;
            case 2:
                samples.U16(static_cast<std::uint16_t>(v));
                break;
            default:
                samples.U8(static_cast<std::uint8_t>(v));
                break;
            }
        }
        return samples.Data();
    }

    // Every file of the folder by its path relative to the folder ('/' separated).
    std::map<std::string, std::vector<unsigned char>> Files() const
    {
        std::map<std::string, std::vector<unsigned char>> files;
        const std::uint32_t dwTotal = TotalCount();
        CLeWriter info;
        info.U16(wVersion);
        info.U32(dwWritePos != 0 ? dwWritePos : Rows());
        info.U32(dwSampleCounter);
        info.U32(dwEndTime != 0 ? dwEndTime : dwFirstTime + 2 * dwTotal - 2);
        info.U32(0);
        info.U32(0);
        info.U32(dwRingCount != 0 ? dwRingCount : Rows());
        info.U32(dwTotal);
        info.U8(static_cast<std::uint8_t>(
            nChannelCount >= 0 ? nChannelCount : static_cast<int>(vecChannels.size())));
        files["TrendInfo.dat"] = info.Data();
        files["InfotypeMap.dat"] = std::vector<unsigned char>(strMap.begin(), strMap.end());

        CLeWriter channels;
        for (const STestTrendChannel& c : vecChannels) {
            channels.U32(c.dwChannelId);
            channels.U32(c.dwTrendId);
            channels.U32(static_cast<std::uint32_t>(
                c.nEventCount >= 0 ? c.nEventCount
                                   : static_cast<std::int64_t>(c.vecEvents.size())));
            channels.U32(0);
            channels.U8(static_cast<std::uint8_t>(c.nStoredParamCount >= 0
                                                      ? c.nStoredParamCount
                                                      : static_cast<int>(c.vecParams.size()) + 1));
            channels.U8(0);
            const std::string strFolder = Hex8(c.dwChannelId) + "/";
            CLeWriter params;
            if (c.dwTrendId != 0) {
                params.FixedText("", 12);
            }
            for (const STestTrendParam& p : c.vecParams) {
                params.U32(p.dwId);
                params.U32(p.dwInvalid);
                params.U32(p.dwValueType);
                if (!p.bSampleFile) {
                    continue;
                }
                files[strFolder + Hex8(p.dwId) + ".dat"] =
                    SampleBytes(p.vecSamples, Width(p.dwValueType));
            }
            files[strFolder + "Parameters.dat"] = params.Data();
            if (!c.bEventFiles) {
                continue;
            }
            CLeWriter events;
            for (const STestTrendEvent& e : c.vecEvents) {
                events.U8(e.byInfoIndex);
                events.U32(e.dwTime);
                events.U8(e.byKind);
                events.U8(0);
                events.U8(e.byFlags);
                events.U32(e.dwValue);
                events.I16(e.nBackLink);
                events.U16(0);
            }
            files[strFolder + "Events.dat"] = events.Data();
            CLeWriter infos;
            for (const auto& d : c.vecInfos) {
                infos.U32(d.first);
                infos.U32(d.second);
                infos.U32(0);
            }
            files[strFolder + "EventsInfo.dat"] = infos.Data();
            files[strFolder + "Payload.dat"] =
                std::vector<unsigned char>(c.strPayload.begin(), c.strPayload.end());
        }
        files["Channels.dat"] = channels.Data();

        const bool bLabelled = wVersion == 4104 || wVersion == 4105;
        CLeWriter sessions;
        for (const STestTrendSession& s : vecSessions) {
            sessions.U32(s.dwOn);
            sessions.U32(s.dwOff);
            if (bLabelled) {
                sessions.U8(s.byMode);
                sessions.U8(0);
                std::vector<unsigned char> v = s.vecVigilo;
                v.resize(80, 0);
                sessions.Bytes(v);
                std::vector<unsigned char> l = s.vecSession;
                l.resize(80, 0);
                sessions.Bytes(l);
            }
        }
        files["Sessions.dat"] = sessions.Data();
        return files;
    }

    // Writes the files into strFolder (created with the channel folders); false on a failure.
    static bool Write(const std::string& strFolder,
                      const std::map<std::string, std::vector<unsigned char>>& files)
    {
        if (!CreateFolder(strFolder)) {
            return false;
        }
        for (const auto& file : files) {
            const std::size_t nSlash = file.first.find('/');
            if (nSlash != std::string::npos &&
                !CreateFolder(JoinPath(strFolder, file.first.substr(0, nSlash)))) {
                return false;
            }
            if (!WriteFileBytes(JoinPath(strFolder, file.first), file.second)) {
                return false;
            }
        }
        return true;
    }

    bool WriteTo(const std::string& strFolder) const { return Write(strFolder, Files()); }
};
