// Exports a whole extracted trend archive of version 4104 in which one file is replaced by the
// input: the first byte chooses the file (or, past the list, removes the chosen file), the
// rest is its new content. The export must end, cleanly failed or with a CSV that begins with
// its header, whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFolder.h"
#include "platform/Files.h"
#include "tests/support/TrendArchiveBuilder.h"
#include "trend/TrendExport.h"

namespace {

// These names must match the paths that BaseFiles() produces, or a replacement would add an extra
// file instead of changing one. The position is what the first input byte selects, so the order
// matters to an existing corpus.
const char* const kNames[] = {
    "TrendInfo.dat",         "InfotypeMap.dat",         "Channels.dat",
    "Sessions.dat",          "00001000/Parameters.dat", "00001000/81000100.dat",
    "00001000/81000200.dat", "00001000/Events.dat",     "00001000/EventsInfo.dat",
    "00001000/Payload.dat",  "00002000/Parameters.dat", "00002000/81000300.dat",
    "00002000/Events.dat",   "00002000/EventsInfo.dat", "00002000/Payload.dat",
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];
const char kSerial[] = "SN00012345";

// Builds the intact archive that each input then alters in one place: two channels, 0x1000 and
// 0x2000, with their parameters, events and payload, and two sessions.
std::map<std::string, std::vector<unsigned char>> BaseFiles()
{
    CTestTrendArchive a;
    a.wVersion = 4104;
    a.dwSampleCounter = 1010;
    a.strMap = "1000 SKARN_X_MOD_REGOX_L1\n2000 SKARN_SYS\n81000100 X_HR\n81000200 X_SPO2\n"
               "81000300 X_TEMP\n8160D100 X_EVENT_ALARM\n81AAAA00 X_EVENT_NOTE\n";
    STestTrendChannel regox;
    regox.dwChannelId = 0x1000;
    regox.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {60, 61, 62, 63, 64, 65}});
    regox.vecParams.push_back({0x81000200, 0xFFFF, 18, {9850, 9900, 0xFFFF, 9700, 1, 2}});
    // 0x81630B00 has no line in strMap, so the export also meets an event id without a name.
    regox.vecInfos = {{0x8160D100, 2}, {0x81AAAA00, 10}, {0x81630B00, 0}};
    regox.vecEvents = {{0, 2000, 2, 3, 140, 0},
                       {1, 2004, 3, 2, 3, 0},
                       {2, 2008, 3, 0, 12, 0},
                       {0, 2012, 1, 0, 0, 1}};
    // The zero byte is added as a char, because inside the literal it would end the text there.
    // "note,one" fills offsets 0 to 7, the zero is at 8 and "two" starts at 9.
    regox.strPayload = std::string("note,one") + '\0' + "two\n";
    STestTrendChannel sys;
    sys.dwChannelId = 0x2000;
    sys.dwTrendId = 1;
    sys.vecParams.push_back({0x81000300, 0x8000, 21, {3650, 0xFF88, 3700, 3710, 3720, 3730}});
    sys.vecInfos = {{0x8160D100, 1}};
    sys.vecEvents = {{0, 2006, 3, 1, 7, 0}};
    a.vecChannels = {regox, sys};
    STestTrendSession first{4, 2, 3, {}, {}};
    first.vecVigilo = {0x33, 0x63, 0xE3, 0x0E, 0xA4, 0xD8, 0x46, 0x4A,
                       0x0B, 0x57, 0xED, 0x0E, 0xD3, 0x82, 0x30, 0x1F};
    a.vecSessions = {first, {2, 2, 1, {}, {}}};
    return a.Files();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // Built once and copied for each run, so a replaced or erased file never carries over to the
    // next input.
    static const std::map<std::string, std::vector<unsigned char>> s_base = BaseFiles();
    std::map<std::string, std::vector<unsigned char>> files = s_base;
    if (nSize > 0) {
        // The range is twice the list: 0 to 14 replace a file, 15 to 29 remove one. Byte 2
        // replaces Channels.dat; byte 17 is past the list, and 17 % 15 = 2 removes that same file.
        const std::size_t nChoice = pData[0] % (2 * kNameCount);
        const std::string strName = kNames[nChoice % kNameCount];
        if (nChoice < kNameCount) {
            // An input of a single byte gives an empty file, which is a different case from a
            // removed one.
            files[strName] = std::vector<unsigned char>(pData + 1, pData + nSize);
        } else {
            files.erase(strName);
        }
    }

    const std::string strTemp = MakeFuzzTempFolder("trend");
    const std::string strFolder = JoinPath(strTemp, "Trend_F");
    if (!CTestTrendArchive::Write(strFolder, files)) {
        std::abort();
    }
    CTrendArchiveInfo info;
    // The input may have replaced TrendInfo.dat, so the version is taken from what was read back
    // and not assumed to be 4104. An unreadable header or a version outside 4102 to 4105 skips the
    // export, but the folder is still removed below.
    if (info.ReadTrendInfo(strFolder) && info.m_stTrendInfo.wVersion >= 4102 &&
        info.m_stTrendInfo.wVersion <= 4105) {
        info.ReadInfotypeMap(strFolder);
        CInstrumentTime time;
        time.m_strTimeZone = "Europe/Paris";
        STrendExportContext ctx;
        ctx.strTrendDir = strTemp;
        ctx.strExtractFolder = strFolder;
        ctx.strArchiveName = "Trend_F";
        ctx.strModel = "Norrim";
        ctx.strSerial = kSerial;
        ctx.bSerialKnown = true;
        ctx.pInfo = &info;
        ctx.pTime = &time;
        // A false result is accepted for any input. Only a reported success is held to its
        // promise, that Trend_F.csv exists and starts with the header; rfind with position 0 tests
        // just the beginning of the text.
        if (ExportTrend4102(ctx)) {
            std::vector<unsigned char> vecCsv;
            if (!ReadFileBytes(JoinPath(strTemp, "Trend_F.csv"), vecCsv) ||
                std::string(vecCsv.begin(), vecCsv.end()).rfind("Date,Time (", 0) != 0) {
                std::abort();
            }
        }
    }
    RemoveFolderTree(strTemp);
    return 0;
}
