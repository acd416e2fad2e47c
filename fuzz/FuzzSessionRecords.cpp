// Exports a "SessionRecords.dat" made of the input: the first byte chooses the trend version
// (4102 to 4105, bits 0-1) and whether the serial number is known (bit 2); the rest is the
// file. The export must end and succeed (the file opens), and every session file it writes
// must begin with its header and end with a whole line.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFolder.h"
#include "platform/Files.h"
#include "trend/TrendExport.h"

namespace {

void CheckOutput(const std::string& strPath, const std::string& strHeaderStart)
{
    std::vector<unsigned char> vec;
    if (!FileExists(strPath)) {
        return;
    }
    if (!ReadFileBytes(strPath, vec) ||
        std::string(vec.begin(), vec.end()).rfind(strHeaderStart, 0) != 0 || vec.back() != '\n') {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::uint8_t byChoice = nSize > 0 ? pData[0] : 0;
    const std::vector<unsigned char> vecFile(pData + (nSize > 0 ? 1 : 0), pData + nSize);
    const std::string strTemp = MakeFuzzTempFolder("records");
    const std::string strRecords = JoinPath(strTemp, "SessionRecords.dat");
    if (!WriteFileBytes(strRecords, vecFile)) {
        std::abort();
    }

    CTrendArchiveInfo info;
    info.m_stTrendInfo.wVersion = static_cast<std::uint16_t>(4102 + (byChoice & 0x03));
    info.m_stTrendInfo.dwSampleCounter = 1000;
    info.m_stTrendInfo.dwEndTime = 1700000000;
    CInstrumentTime time;
    time.m_strTimeZone = "America/Chicago";
    std::set<std::string> setOutputs;
    STrendExportContext ctx;
    ctx.strTrendDir = strTemp;
    ctx.strExtractFolder = strTemp;
    ctx.strArchiveName = "Trend_F";
    ctx.strArchiveSuffix = "F";
    ctx.strSerial = "SN00012345";
    ctx.bSerialKnown = (byChoice & 0x04) != 0;
    ctx.pInfo = &info;
    ctx.pTime = &time;
    ctx.pRunOutputs = &setOutputs;
    if (!ExportSessionRecords(ctx, strRecords)) {
        std::abort();
    }
    CheckOutput(JoinPath(strTemp, "CCHDSesions_F.csv"), "Count, Time (");
    CheckOutput(JoinPath(strTemp, "VitalSignsCheckSessions_F.csv"), "Count,Time (");
    CheckOutput(JoinPath(strTemp, "HEMXSesions_F.csv"), "Count,Start DateTime,");
    RemoveFolderTree(strTemp);
    return 0;
}
