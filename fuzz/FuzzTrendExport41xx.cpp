// Exports a whole extracted trend archive of version 4100 or 4101 in which one file is replaced
// by the input: the first byte chooses the version and the file (or, past the list, removes the
// chosen file), the rest is its new content. The export must end, cleanly failed or with a CSV
// that begins with its header, whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFolder.h"
#include "platform/Files.h"
#include "tests/support/TrendArchiveBuilder4100.h"
#include "trend/TrendExport.h"

namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;

// Flat names for version 4100, while 4101 below keeps the files of each channel in a folder named
// after its id. Both lists must match the paths that BaseFiles() yields for their version.
const char* const kNames4100[] = {
    "TrendInfo.dat", "InfotypeMap.dat",  "InfoChannels.dat", "InfoChOPTICAL.dat",
    "InfoChSYS.dat", "HR.dat",           "TEMP.dat",         "TimeOPTICAL.dat",
    "TimeSYS.dat",   "EventOPTICAL.dat", "EventSYS.dat",     "TimeStamp.dat",
};
const char* const kNames4101[] = {
    "TrendInfo.dat",
    "InfotypeMap.dat",
    "Channels.dat",
    "00001000/Parameters.dat",
    "00001000/81000100.dat",
    "00001000/81000200.dat",
    "00001000/C0400001.dat",
    "00001000/Events.dat",
    "00002000/Parameters.dat",
    "00002000/81000400.dat",
    "00002000/C0400001.dat",
    "00002000/Events.dat",
    "Sessions.dat",
};
// The two lists differ in length, 12 and 13, so the choice must be reduced with the count that
// belongs to the selected version.
constexpr std::size_t kCount4100 = sizeof kNames4100 / sizeof kNames4100[0];
constexpr std::size_t kCount4101 = sizeof kNames4101 / sizeof kNames4101[0];

// One description serves both versions; wVersion switches the names in the map, the channel ids
// and the second parameter. The file names given to channels and parameters are those listed in
// kNames4100.
Files BaseFiles(std::uint16_t wVersion)
{
    CTestTrendArchive4100 a;
    a.wVersion = wVersion;
    a.bySampleInterval = 75;
    a.strMap = wVersion == 4100 ? "81000100 X_PARAM_HR\n81000400 X_PARAM_TEMP\n"
                                  "8160D100 X_EVENT_ALARM\n8160CC00 X_EVENT_TIME\n"
                                : "81000100 X_HR\n81000200 X_PI\n81000400 X_TEMP\n"
                                  "8160D100 X_EVENT_ALARM\n81630B00 X_EVENT_MANUAL\n";
    STestChannel4100 first;
    first.dwId = wVersion == 4100 ? 0x80400B00 : 0x1000;
    first.strChannelFile = "InfoChOPTICAL.dat";
    first.vecParams.push_back({0x81000100, 2, {60, 61, 0xFFFFFFFF, 63, 64, 65}, "HR.dat"});
    // Goes with the 81000200 line, which only the 4101 map has, and with 00001000/81000200.dat in
    // kNames4101.
    if (wVersion == 4101) {
        first.vecParams.push_back({0x81000200, 6, {1, 2, 255, 4, 5, 6}});
    }
    // One entry for each of the six samples. The values repeat 2 and leave out 3, so the index is
    // not simply the row number.
    first.vecIndex = {0, 1, 2, 2, 4, 5};
    // The ids mix named and unnamed events: 0x8160CC00 is only in the 4100 map, 0x81630B00 only in
    // the 4101 map, and 0x81AA0000 in neither.
    first.vecEvents = {{0x8160D100, 2, 3, 0},
                       {0x8160CC00, 2, 0, 30},
                       {0x8160D100, 0, 0, 0},
                       {0x81630B00, 3, 0, 12},
                       {0x81AA0000, 3, 1, 0}};
    STestChannel4100 second;
    second.dwId = wVersion == 4100 ? 0x80400D00 : 0x2000;
    second.strChannelFile = "InfoChSYS.dat";
    // 0xFFFFFFF4 is -12 when read as a signed 32-bit number, so the samples include a negative
    // one.
    second.vecParams.push_back({0x81000400, 14, {365, 0xFFFFFFF4, 370, 371, 372, 373}, "TEMP.dat"});
    second.vecIndex = {0, 0, 1, 1, 1, 1};
    second.vecEvents = {{0x8161B200, 2, 0, 123}};
    a.vecChannels = {first, second};
    a.vecSessions = {{4, 2}, {2, 0}};
    return a.Files();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static const Files s_base4100 = BaseFiles(4100);
    static const Files s_base4101 = BaseFiles(4101);
    // The top bit of the first byte picks the version and the other seven bits the file. Empty
    // input exports the 4100 archive unchanged.
    const bool b4101 = nSize > 0 && (pData[0] & 0x80) != 0;
    Files files = b4101 ? s_base4101 : s_base4100;
    if (nSize > 0) {
        const std::size_t nCount = b4101 ? kCount4101 : kCount4100;
        // Byte 0x8E selects 4101 and leaves 14; 14 % 26 is 14, past the 13 names, so entry 14 % 13
        // = 1, InfotypeMap.dat, is removed. Byte 0x0E selects 4100, where 14 % 24 is also past the
        // list and 14 % 12 = 2 removes InfoChannels.dat.
        const std::size_t nChoice = (pData[0] & 0x7F) % (2 * nCount);
        const std::string strName = (b4101 ? kNames4101 : kNames4100)[nChoice % nCount];
        if (nChoice < nCount) {
            files[strName] = std::vector<unsigned char>(pData + 1, pData + nSize);
        } else {
            files.erase(strName);
        }
    }

    const std::string strTemp = MakeFuzzTempFolder("trend41");
    const std::string strFolder = JoinPath(strTemp, "Trend_G");
    if (!CTestTrendArchive::Write(strFolder, files)) {
        std::abort();
    }
    CTrendArchiveInfo info;
    if (info.ReadTrendInfo(strFolder) &&
        (info.m_stTrendInfo.wVersion == 4100 || info.m_stTrendInfo.wVersion == 4101)) {
        // The version in the header decides from here on, not b4101. When the input replaces
        // TrendInfo.dat, files laid out for one version can go through the reader and export of
        // the other, and these must cope with the files they expect being absent.
        const bool bIs4101 = info.m_stTrendInfo.wVersion == 4101;
        if (bIs4101) {
            info.ReadInfotypeMap(strFolder);
        } else {
            info.ReadInfotypeMap4100(strFolder);
        }
        STrendExportContext ctx;
        ctx.strTrendDir = strTemp;
        ctx.strExtractFolder = strFolder;
        ctx.strArchiveName = "Trend_G";
        ctx.strModel = "Tavik";
        ctx.pInfo = &info;
        // As no pTime is set in this context, the header expected below names GMT. A failed export
        // is accepted; a successful one must have written the CSV.
        if (bIs4101 ? ExportTrend4101(ctx) : ExportTrend4100(ctx)) {
            std::vector<unsigned char> vecCsv;
            if (!ReadFileBytes(JoinPath(strTemp, "Trend_G.csv"), vecCsv) ||
                std::string(vecCsv.begin(), vecCsv.end()).rfind("Date,Time (GMT),", 0) != 0) {
                std::abort();
            }
        }
    }
    RemoveFolderTree(strTemp);
    return 0;
}
