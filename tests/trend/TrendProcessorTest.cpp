#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "support/LineMatch.h"
#include "support/PermissionBound.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "support/TrendExportResult.h"
#include "support/TrendZipBuilder.h"
#include "trend/TrendProcessor.h"

namespace {

TrendInfo Header(std::uint16_t wVersion)
{
    TrendInfo info;
    info.wVersion = wVersion;
    info.bySampleInterval = 2;
    info.dwWritePos = 10;
    info.dwSampleCounter = 500;
    info.dwEndTime = 1700000000;
    info.dwRingCount = 10;
    info.iTotalCnt = 10;
    info.byChannelCount = 1;
    return info;
}

CTrendZipBuilder Archive(std::uint16_t wVersion)
{
    CTrendZipBuilder builder;
    builder.Header(Header(wVersion)).InfotypeMap("10 X_PARAM_HR\n20 X_EVENT_ALARM\n");
    builder.File("0000abcd/Parameters.dat", std::string(12, '\0'));
    return builder;
}

// The path exists spelled exactly so (the files' lookups would find it in any case).
bool ExistsExactly(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

// Status lines without their time stamps: the text after the first occurrence of a known
// fragment is enough to compare.
bool HasLineEnding(const std::vector<std::string>& vecLines, const std::string& strEnd)
{
    return std::any_of(vecLines.begin(), vecLines.end(),
                       [&](const std::string& s) { return EndsWith(s, strEnd); });
}

// The driver with exporters that record what they were given.
class TrendProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nCommStatus = COMM_SUCCESS;
        m_proc.m_pWnd = &m_wnd;
        m_proc.m_strTrendDir = m_temp.Path();
        m_proc.m_strTimeZone = "America/Chicago";
        m_proc.m_strModel = "Norrim";
        auto fnRecord = [this](STrendExportContext& ctx) {
            m_vecContexts.push_back(ctx);
            m_vecVersions.push_back(ctx.pInfo->m_stTrendInfo.wVersion);
            m_vecParamNames.push_back(ctx.pInfo->ParamName(0x10));
            m_vecZones.push_back(ctx.pTime->m_strTimeZone);
            m_vecExtracted.push_back(FileExists(JoinPath(ctx.strExtractFolder, "TrendInfo.dat")));
            if (FileExists(JoinPath(ctx.strExtractFolder, "SessionRecords.dat"))) {
                ctx.bSessionRecords = true;
                ctx.strSessionRecordsPath = JoinPath(ctx.strExtractFolder, "SessionRecords.dat");
            }
            return m_bExportResult;
        };
        m_proc.m_exporters.fnExport4100 = fnRecord;
        m_proc.m_exporters.fnExport4101 = fnRecord;
        m_proc.m_exporters.fnExport4102 = fnRecord;
        m_proc.m_exporters.fnSessionRecords = [this](STrendExportContext&,
                                                     const std::string& strPath) {
            m_vecRecordPaths.push_back(strPath);
            return m_bRecordsResult;
        };
    }

    std::string Zip(const std::string& strName) const { return m_temp / (strName + ".zip"); }

    void Add(const std::string& strName, const CTrendZipBuilder& builder)
    {
        builder.WriteZip(Zip(strName));
        m_proc.m_vecTrendFile.push_back(strName);
    }

    std::vector<std::string> Lines() const { return m_wnd.StatusLines(); }

    CTempFolder m_temp;
    CRecordingOwnerWindow m_wnd;
    CTrendProcessor m_proc;
    bool m_bExportResult = true;
    bool m_bRecordsResult = true;
    std::vector<STrendExportContext> m_vecContexts;
    std::vector<std::uint16_t> m_vecVersions;
    std::vector<std::string> m_vecParamNames;
    std::vector<std::string> m_vecZones;
    std::vector<bool> m_vecExtracted;
    std::vector<std::string> m_vecRecordPaths;
};

TEST_F(TrendProcessorTest, GoodArchivesOfEveryVersion)
{
    const std::uint16_t kVersions[] = {4100, 4101, 4102, 4103, 4104, 4105};
    for (std::uint16_t wVersion : kVersions) {
        Add("Trend" + std::to_string(wVersion) + "_3-5-2024_9-7-3", Archive(wVersion));
    }
    m_proc.m_szSerial = "SN12345";
    m_proc.m_bSerialKnown = true;
    CProgressSweep sweep(&m_wnd, 1);
    m_proc.m_pProgress = &sweep;
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    // The sweep ran from the first extraction and its flag is down at the end.
    EXPECT_FALSE(sweep.IsBusy());
    sweep.Stop();
    EXPECT_FALSE(m_wnd.ProgressRanges().empty());
    ASSERT_EQ(m_vecVersions,
              std::vector<std::uint16_t>(std::begin(kVersions), std::end(kVersions)));
    // The 4100 map gives file names, the others display names.
    EXPECT_EQ(m_vecParamNames[0], "HR.dat");
    EXPECT_EQ(m_vecParamNames[1], "HR");
    for (std::size_t i = 0; i < m_vecContexts.size(); ++i) {
        const STrendExportContext& ctx = m_vecContexts[i];
        const std::string strName = "Trend" + std::to_string(kVersions[i]) + "_3-5-2024_9-7-3";
        EXPECT_TRUE(m_vecExtracted[i]);
        EXPECT_EQ(ctx.strArchiveName, strName);
        EXPECT_EQ(ctx.strArchiveSuffix, strName.substr(6));
        EXPECT_EQ(ctx.strExtractFolder, m_temp / strName);
        EXPECT_EQ(ctx.strTrendDir, m_temp.Path());
        EXPECT_EQ(ctx.strModel, "Norrim");
        EXPECT_EQ(ctx.strSerial, "SN12345");
        EXPECT_EQ(m_vecZones[i], "America/Chicago");
        EXPECT_FALSE(ctx.bPostProcess);
        // Extraction folder and zip are gone after success.
        EXPECT_FALSE(PathExists(m_temp / strName));
        EXPECT_FALSE(PathExists(Zip(strName)));
    }
    const std::vector<std::string> vecLines = Lines();
    EXPECT_TRUE(
        HasLineEnding(vecLines, " Processing files contained in Trend4100_3-5-2024_9-7-3.zip."));
    EXPECT_TRUE(HasLineEnding(vecLines, " Processing successful!"));
    EXPECT_TRUE(HasLineEnding(vecLines, " Saving data to: "));
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), "....Please wait."), vecLines.end());
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), "        " + m_temp.Path()),
              vecLines.end());
    EXPECT_TRUE(m_wnd.Boxes().empty());
}

TEST_F(TrendProcessorTest, BrokenZipFilesAreRefusedAndKept)
{
    CZipWriter good = Archive(4102).Zip();
    std::vector<unsigned char> vecCrc = good.Bytes();
    vecCrc[good.DataOffset(1)] ^= 0xFF; // the data of the first file
    std::vector<unsigned char> vecTruncated = good.Bytes();
    vecTruncated.resize(vecTruncated.size() / 2);
    CZipWriter encrypted;
    encrypted.AddEncrypted("TrendInfo.dat", CTrendZipBuilder::HeaderBytes(Header(4102)), "secret");
    const struct
    {
        const char* pszName;
        std::vector<unsigned char> vecBytes;
        const char* pszBox;
    } kCases[] = {
        {"crc", vecCrc, "Zip file contents corrupted!"},
        {"truncated", vecTruncated, "Zip file contents corrupted!"},
        {"notazip", {'h', 'e', 'l', 'l', 'o'}, "Zip file contents corrupted!"},
        {"encrypted", encrypted.Bytes(), "Zip file contents corrupted!"},
    };
    for (const auto& c : kCases) {
        m_wnd.Clear();
        g_nCommStatus = COMM_SUCCESS;
        ASSERT_TRUE(WriteFileBytes(Zip(c.pszName), c.vecBytes));
        m_proc.m_vecTrendFile = {c.pszName};
        EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path())) << c.pszName;
        EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED) << c.pszName;
        EXPECT_EQ(m_wnd.BoxTexts(), std::vector<std::string>{c.pszBox}) << c.pszName;
        EXPECT_TRUE(HasLineEnding(Lines(), std::string(c.pszName) + ".zip file unzipping failed!"));
        EXPECT_TRUE(FileExists(Zip(c.pszName))) << c.pszName;
        EXPECT_FALSE(PathExists(m_temp / c.pszName)) << c.pszName;
    }
    EXPECT_TRUE(m_vecContexts.empty());
}

TEST_F(TrendProcessorTest, HostileEntries)
{
    CTempFolder outside;
    outside.WriteFile("victim.txt", "keep");

    // A link in the archive refuses it; the link is removed without touching its target.
    CZipWriter link = Archive(4102).Zip();
    link.AddSymlink("Channels.dat", outside / "victim.txt");
    link.Write(Zip("link"));
    m_proc.m_vecTrendFile = {"link"};
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_TRUE(HasLineEnding(Lines(), "link.zip file unzipping failed!"));
    EXPECT_FALSE(PathExists(m_temp / "link"));
    EXPECT_TRUE(FileExists(Zip("link")));
    std::ifstream in(outside / "victim.txt");
    std::string strVictim;
    in >> strVictim;
    EXPECT_EQ(strVictim, "keep");

    // "../" never leaves the extraction folder.
    CZipWriter dots = Archive(4102).Zip();
    dots.AddFile("../escaped.txt", "x");
    dots.AddFile("0000abcd/../../escaped2.txt", "x");
    const std::string strAbsolute = "/tmp/zokt-absolute-" + std::to_string(::getpid()) + ".txt";
    dots.AddFile(strAbsolute, "x");
    dots.Write(Zip("dots"));
    m_proc.m_vecTrendFile = {"dots"};
    m_proc.ProcessTrend(m_temp.Path());
    EXPECT_FALSE(PathExists(JoinPath(m_temp.Path(), "../escaped.txt")));
    EXPECT_FALSE(PathExists(m_temp / "escaped.txt"));
    EXPECT_FALSE(PathExists(m_temp / "escaped2.txt"));
    EXPECT_FALSE(PathExists(strAbsolute));
    EXPECT_FALSE(PathExists(m_temp / "dots")); // cleaned up whatever the outcome
    // unzip drops the "../" and the leading '/', so the archive is read from its own folder.
    ASSERT_EQ(m_vecContexts.size(), 1u);
    EXPECT_EQ(m_vecContexts.back().strArchiveName, "dots");
}

// Names may hold a backslash, which a lookup takes for a separator, so the check walks folders
// as they lie on disk: a link inside a folder named "a\b" is found, and folders named "n\" or
// "n\\" are checked once each, not taken for "n" again and again.
TEST_F(TrendProcessorTest, BackslashNamesAreCheckedAsTheyLie)
{
    CTempFolder outside;
    outside.WriteFile("victim.txt", "keep");
    CZipWriter hidden = Archive(4102).Zip();
    hidden.AddFolder("a\\b/");
    hidden.AddSymlink("a\\b/link", outside / "victim.txt");
    hidden.Write(Zip("hidden"));
    m_proc.m_vecTrendFile = {"hidden"};
    ASSERT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_TRUE(FileExists(Zip("hidden")));
    EXPECT_FALSE(PathExists(m_temp / "hidden"));
    EXPECT_TRUE(m_vecContexts.empty());

    // Each level holds "n" and three folders a lookup takes for it: checked by the names a
    // lookup gives, the check would walk 4^16 paths.
    CZipWriter aliases = Archive(4102).Zip();
    std::string strLevel;
    for (int i = 0; i < 16; ++i) {
        for (const char* pszName : {"n/", "n\\/", "n\\\\/", "n\\\\\\/"}) {
            aliases.AddFolder(strLevel + pszName);
        }
        strLevel += "n/";
    }
    aliases.AddFolder("\\lead/"); // a name that begins with a backslash goes with the rest
    aliases.Write(Zip("aliases"));
    m_proc.m_vecTrendFile = {"aliases"};
    g_nCommStatus = COMM_SUCCESS;
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_EQ(m_vecContexts.size(), 1u);
    EXPECT_FALSE(PathExists(m_temp / "aliases"));
    EXPECT_FALSE(PathExists(Zip("aliases")));
    EXPECT_EQ(ReadTextFile(outside / "victim.txt"), "keep");
}

// unzip gives folders the modes stored in the archive. A folder the user may enter but not list
// must not hide a link from the check, and one the user may not write must still be removed.
TEST_F(TrendProcessorTest, StoredFolderModesHideNothing)
{
    CTempFolder outside;
    outside.WriteFile("victim.txt", "secret");
    CZipWriter hidden = Archive(4102).Zip();
    hidden.AddFolder("locked/", 0300); // searchable, not readable
    hidden.AddSymlink("locked/link", outside / "victim.txt");
    hidden.Write(Zip("hidden"));
    CZipWriter sealed = Archive(4102).Zip();
    sealed.AddFolder("sealed/", 0500); // nothing can be removed from it
    sealed.AddFile("sealed/file.dat", "x");
    sealed.AddFolder("sealed/inner/", 0);
    sealed.Write(Zip("sealed"));

    const struct
    {
        const char* pszName;
        bool bOk;
        int nStatus;
    } kCases[] = {{"hidden", false, COMM_UNZIP_FAILED}, {"sealed", true, COMM_SUCCESS}};
    for (const auto& c : kCases) {
        g_nCommStatus = COMM_SUCCESS;
        m_proc.m_vecTrendFile = {c.pszName};
        const int nResult = RunBoundByPermissions([&] {
            const bool bOk = m_proc.ProcessTrend(m_temp.Path());
            return (bOk ? 1 : 0) | static_cast<int>(g_nCommStatus) << 1;
        });
        EXPECT_EQ(nResult, (c.bOk ? 1 : 0) | c.nStatus << 1) << c.pszName;
        EXPECT_FALSE(PathExists(m_temp / c.pszName)) << c.pszName;
        EXPECT_EQ(FileExists(Zip(c.pszName)), !c.bOk) << c.pszName;
    }
}

// Archive names that look like unzip's options are still names: "-d" must not move the
// extraction, "-x" must not exclude anything.
TEST_F(TrendProcessorTest, NamesThatLookLikeOptions)
{
    for (const char* pszName : {"-t", "-d", "-x_3-5-2024_9-7-3", "--"}) {
        Add(pszName, Archive(4102));
    }
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    ASSERT_EQ(m_vecContexts.size(), 4u);
    EXPECT_EQ(m_vecExtracted, std::vector<bool>(4, true));
    EXPECT_TRUE(ListFolder(m_temp.Path()).empty()); // every zip and folder gone, nothing else made

    // The same in post-process mode, for a file the user chose.
    Archive(4105).WriteZip(Zip("-qq"));
    m_proc.m_bPostProcess = true;
    EXPECT_TRUE(m_proc.ProcessTrend(Zip("-qq")));
    EXPECT_EQ(m_vecContexts.back().strArchiveName, "-qq");
}

TEST_F(TrendProcessorTest, ExistingExtractionFolderIsNeitherUsedNorDeleted)
{
    Add("Trend_1", Archive(4102));
    m_temp.WriteFile("Trend_1/mine.txt", "user data");
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_TRUE(FileExists(m_temp / "Trend_1/mine.txt"));
    EXPECT_FALSE(PathExists(m_temp / "Trend_1/TrendInfo.dat"));
    EXPECT_TRUE(FileExists(Zip("Trend_1")));
    EXPECT_TRUE(m_vecContexts.empty());
}

TEST_F(TrendProcessorTest, LaterSuccessKeepsTheFailure)
{
    ASSERT_TRUE(WriteFileBytes(Zip("Bad_1"), {'x'}));
    m_proc.m_vecTrendFile.push_back("Bad_1");
    Add("Good_2", Archive(4102));
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    ASSERT_EQ(m_vecContexts.size(), 1u);
    EXPECT_EQ(m_vecContexts[0].strArchiveName, "Good_2");
    EXPECT_FALSE(PathExists(Zip("Good_2")));
    EXPECT_TRUE(HasLineEnding(Lines(), " Processing successful!"));

    // The other order: a failure after a success.
    m_vecContexts.clear();
    g_nCommStatus = COMM_SUCCESS;
    m_proc.m_vecTrendFile.clear();
    Add("Good_3", Archive(4102));
    m_proc.m_vecTrendFile.push_back("Bad_1");
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_EQ(m_vecContexts.size(), 1u);
}

TEST_F(TrendProcessorTest, FailedExportKeepsTheZip)
{
    Add("Trend_1", Archive(4103));
    m_bExportResult = false;
    int nTimeoutBoxes = 0;
    m_proc.m_fnShowTimeoutError = [&] { ++nTimeoutBoxes; };
    g_nCommStatus = COMM_TIMEOUT; // left over from the download
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_TREND_PARSE_ERROR);
    EXPECT_EQ(nTimeoutBoxes, 1);
    EXPECT_TRUE(HasLineEnding(Lines(), " Parsing error!"));
    EXPECT_TRUE(FileExists(Zip("Trend_1")));
    EXPECT_FALSE(PathExists(m_temp / "Trend_1"));
}

TEST_F(TrendProcessorTest, SessionRecordsDecideTheResultToo)
{
    CTrendZipBuilder builder = Archive(4104);
    builder.File("SessionRecords.dat", std::string(12, '\0'));
    Add("Trend_1", builder);
    m_bRecordsResult = false;
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_TREND_PARSE_ERROR);
    ASSERT_EQ(m_vecRecordPaths.size(), 1u);
    EXPECT_EQ(m_vecRecordPaths[0], m_temp / "Trend_1/SessionRecords.dat");
    EXPECT_TRUE(FileExists(Zip("Trend_1")));

    // A trend export that fails is not rescued by the session records.
    m_vecRecordPaths.clear();
    m_bRecordsResult = true;
    m_bExportResult = false;
    Add("Trend_2", builder);
    m_proc.m_vecTrendFile = {"Trend_2"};
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(m_vecRecordPaths.size(), 1u);
    EXPECT_TRUE(FileExists(Zip("Trend_2")));
}

TEST_F(TrendProcessorTest, HeaderAndVersionFailuresStopTheRun)
{
    const struct
    {
        const char* pszName;
        CTrendZipBuilder builder;
        const char* pszLine;
        int nStatus;
        std::vector<std::string> vecBoxes;
    } kCases[] = {
        {"NoHeader",
         CTrendZipBuilder().File("x.dat", "x"),
         " Parsing TrendInfo error!",
         COMM_TREND_PARSE_ERROR,
         {}},
        {"Short",
         CTrendZipBuilder().File("TrendInfo.dat", std::string("\x06\x10\0\0", 4)),
         " Parsing TrendInfo error!",
         COMM_TREND_PARSE_ERROR,
         {}},
        {"V4099",
         Archive(4099),
         " Trend Version Not Supported",
         COMM_VERSION_NOT_SUPPORTED,
         {"Trend Version Not Supported!"}},
        {"V4106",
         Archive(4106),
         " Trend Version Not Supported",
         COMM_VERSION_NOT_SUPPORTED,
         {"Trend Version Not Supported!"}},
    };
    for (const auto& c : kCases) {
        m_wnd.Clear();
        m_proc.m_vecTrendFile.clear();
        Add(c.pszName, c.builder);
        Add(std::string(c.pszName) + "_next", Archive(4102));
        EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path())) << c.pszName;
        EXPECT_EQ(g_nCommStatus, c.nStatus) << c.pszName;
        EXPECT_TRUE(HasLineEnding(Lines(), c.pszLine)) << c.pszName;
        EXPECT_EQ(m_wnd.BoxTexts(), c.vecBoxes) << c.pszName;
        // The zip stays, the folder this run made goes; the next archive is not handled.
        EXPECT_TRUE(FileExists(Zip(c.pszName)));
        EXPECT_FALSE(PathExists(m_temp / c.pszName));
        EXPECT_TRUE(FileExists(Zip(std::string(c.pszName) + "_next")));

        // So the same zip can be processed again, and fails the same way, not as taken.
        m_wnd.Clear();
        m_proc.m_vecTrendFile = {c.pszName};
        EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path())) << c.pszName;
        EXPECT_EQ(g_nCommStatus, c.nStatus) << c.pszName;
        EXPECT_TRUE(HasLineEnding(Lines(), c.pszLine)) << c.pszName;
        EXPECT_FALSE(HasLineEnding(Lines(), "file unzipping failed!")) << c.pszName;
        EXPECT_TRUE(FileExists(Zip(c.pszName)));
        EXPECT_FALSE(PathExists(m_temp / c.pszName));
    }
    EXPECT_TRUE(m_vecContexts.empty());
}

// Removing what the run made never reaches a folder whose name differs from it only in case.
TEST_F(TrendProcessorTest, RemovalsKeepCaseSiblings)
{
    m_temp.WriteFile("USERDATA/keep.txt", "the user's");
    m_temp.WriteFile("USERDATA.ZIP", "the user's");
    // The run's own folder is gone by the time the driver removes it.
    m_proc.m_exporters.fnExport4102 = [](STrendExportContext& ctx) {
        return RemoveFolderTree(ctx.strExtractFolder);
    };
    Add("userdata", Archive(4102));
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_FALSE(ExistsExactly(Zip("userdata")));
    EXPECT_TRUE(FileExists(m_temp / "USERDATA/keep.txt"));
    EXPECT_TRUE(FileExists(m_temp / "USERDATA.ZIP"));
}

// Two entries whose names differ only in case are one file on the instrument: the archive is
// refused as one with a link is.
TEST_F(TrendProcessorTest, EntriesDifferingOnlyInCaseAreRefused)
{
    const struct
    {
        const char* pszName;
        const char* pszFirst;
        const char* pszSecond;
    } kCases[] = {
        {"header", "TrendInfo.dat", "TRENDINFO.DAT"},
        {"folder", "0000abcd/Parameters.dat", "0000ABCD/Parameters.dat"},
        {"inner", "0000abcd/Events.dat", "0000abcd/events.DAT"},
    };
    for (const auto& c : kCases) {
        m_wnd.Clear();
        g_nCommStatus = COMM_SUCCESS;
        CZipWriter zip = Archive(4102).Zip();
        zip.AddFile(c.pszFirst, "a");
        zip.AddFile(c.pszSecond, "b");
        zip.Write(Zip(c.pszName));
        m_proc.m_vecTrendFile = {c.pszName};
        EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path())) << c.pszName;
        EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED) << c.pszName;
        EXPECT_TRUE(HasLineEnding(Lines(), std::string(c.pszName) + ".zip file unzipping failed!"));
        EXPECT_TRUE(FileExists(Zip(c.pszName))) << c.pszName;
        EXPECT_FALSE(PathExists(m_temp / c.pszName)) << c.pszName;
    }
    EXPECT_TRUE(m_vecContexts.empty());
}

// Every version from 4100 to 4105 has its exporter: one that fails is a parse error, never an
// unsupported version.
TEST_F(TrendProcessorTest, AFailingExporterIsAParseError)
{
    m_proc.m_exporters.fnExport4101 = [](STrendExportContext&) { return false; };
    Add("Trend_1", Archive(4101));
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_TREND_PARSE_ERROR);
    EXPECT_TRUE(m_wnd.BoxTexts().empty());
    EXPECT_TRUE(HasLineEnding(Lines(), " Parsing error!"));
    EXPECT_TRUE(FileExists(Zip("Trend_1")));
}

TEST_F(TrendProcessorTest, RemoteArchivesUseGmt)
{
    Add("RemoteTrend_1", Archive(4102));
    Add("Trend_2", Archive(4102));
    m_proc.m_strTimeZone = "";
    Add("Trend_3", Archive(4102));
    m_proc.m_strTimeZone = "Asia/Tokyo";
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(m_vecZones, (std::vector<std::string>{"GMT", "Asia/Tokyo", "Asia/Tokyo"}));

    m_vecZones.clear();
    m_proc.m_vecTrendFile.clear();
    Add("Trend_4", Archive(4102));
    m_proc.m_strTimeZone = "";
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(m_vecZones, std::vector<std::string>{"GMT"}); // an empty zone becomes "GMT"
}

TEST_F(TrendProcessorTest, PostProcessMode)
{
    m_proc.m_bPostProcess = true;
    // A path without a folder processes nothing, silently.
    EXPECT_FALSE(m_proc.ProcessTrend("Trend_1.zip"));
    EXPECT_TRUE(Lines().empty());

    CTrendZipBuilder builder = Archive(4105);
    builder.File("ABCDEFGHIJKLMN.txt", "");
    builder.WriteZip(Zip("Chosen_1"));
    m_proc.m_vecTrendFile = {"ignored"};
    m_proc.m_strTrendDir = "/elsewhere";
    EXPECT_TRUE(m_proc.ProcessTrend(Zip("Chosen_1")));
    ASSERT_EQ(m_vecContexts.size(), 1u);
    EXPECT_TRUE(m_vecContexts[0].bPostProcess);
    EXPECT_EQ(m_vecContexts[0].strTrendDir, m_temp.Path());
    EXPECT_EQ(m_vecContexts[0].strSerial, "ABCDEFGHIJ");
    EXPECT_TRUE(m_vecContexts[0].bSerialKnown);
    const std::vector<std::string> vecLines = Lines();
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), "        " + m_temp.Path() + "/"),
              vecLines.end());
    EXPECT_FALSE(PathExists(Zip("Chosen_1")));

    // Without a ".txt" file the serial number is unknown.
    Archive(4105).WriteZip(Zip("Chosen_2"));
    EXPECT_TRUE(m_proc.ProcessTrend(Zip("Chosen_2")));
    EXPECT_FALSE(m_vecContexts.back().bSerialKnown);

    // A chosen path with wildcard characters is refused before unzip sees it.
    Archive(4102).WriteZip(m_temp / "Trend[1].zip");
    m_wnd.Clear();
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp / "Trend[1].zip"));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_TRUE(HasLineEnding(Lines(), "Trend[1].zip file unzipping failed!"));
    EXPECT_TRUE(FileExists(m_temp / "Trend[1].zip"));
    EXPECT_FALSE(PathExists(m_temp / "Trend[1]"));
}

TEST_F(TrendProcessorTest, PostProcessLinesShowTheLettersOfTheChosenFile)
{
    // The chosen file as the file system names it (UTF-8); the lines are 1252 text.
    m_proc.m_bPostProcess = true;
    const std::string strFolder = m_temp / "M\u00E4rz";
    ASSERT_TRUE(CreateFolder(strFolder));
    Archive(4105).WriteZip(JoinPath(strFolder, "N\u00E4chte.zip"));
    EXPECT_TRUE(m_proc.ProcessTrend(JoinPath(strFolder, "N\u00E4chte.zip")));
    std::vector<std::string> vecLines = Lines();
    EXPECT_TRUE(HasLineEnding(vecLines, " Processing files contained in N\xE4"
                                        "chte.zip."));
    const std::string strShown = "        " + m_temp.Path() + "/M\xE4rz/";
    EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), strShown), vecLines.end());

    // A file that does not unzip names itself with its letters too.
    WriteFileBytes(JoinPath(strFolder, "\u00C4rger.zip"), {'n', 'o'});
    EXPECT_FALSE(m_proc.ProcessTrend(JoinPath(strFolder, "\u00C4rger.zip")));
    EXPECT_TRUE(HasLineEnding(Lines(), "\xC4rger.zip file unzipping failed!"));
}

// The file processed, and deleted after its export, is exactly the file the user chose; a file
// spelled alike beside it is not touched.
TEST_F(TrendProcessorTest, PostProcessUsesTheChosenFileItself)
{
    m_proc.m_bPostProcess = true;
    const struct
    {
        const char* pszChosen;
        const char* pszOther;
    } kCases[] = {
        {"Trend\\x.zip", "Trend/x.zip"},      // '\\' is a character of a name here
        {"Trend_case.ZIP", "Trend_case.zip"}, // another file, spelled alike
        {"Trend_low.zip", "Trend_LOW.zip"},   // the same the other way round
    };
    for (const auto& c : kCases) {
        m_vecContexts.clear();
        m_vecVersions.clear();
        Archive(4103).WriteZip(m_temp / c.pszChosen);
        ASSERT_TRUE(CreateFolder(m_temp / "Trend"));
        Archive(4102).WriteZip(m_temp / c.pszOther);
        std::vector<unsigned char> vecOther;
        ASSERT_TRUE(ReadFileBytes(m_temp / c.pszOther, vecOther));

        EXPECT_TRUE(m_proc.ProcessTrend(m_temp / c.pszChosen)) << c.pszChosen;
        EXPECT_EQ(m_vecVersions, std::vector<std::uint16_t>{4103}) << c.pszChosen;
        ASSERT_EQ(m_vecContexts.size(), 1u);
        const std::string strChosen = c.pszChosen;
        EXPECT_EQ(m_vecContexts[0].strArchiveName, strChosen.substr(0, strChosen.size() - 4));
        EXPECT_EQ(m_vecContexts[0].strTrendDir, m_temp.Path());
        EXPECT_FALSE(ExistsExactly(m_temp / c.pszChosen)) << c.pszChosen;
        std::vector<unsigned char> vecAfter;
        EXPECT_TRUE(ReadFileBytes(m_temp / c.pszOther, vecAfter)) << c.pszChosen;
        EXPECT_EQ(vecAfter, vecOther) << c.pszChosen;
        DeleteFileAt(m_temp / c.pszOther);
    }
    // No extraction folder is left, and the user's folder holds only what it held.
    EXPECT_EQ(ListFolder(m_temp.Path()).size(), 1u);
    EXPECT_TRUE(ListFolder(m_temp / "Trend").empty());

    // A chosen folder with a '\\' is refused: the readers would take it for two folders.
    const std::string strFolder = m_temp / "ward\\7";
    ASSERT_EQ(::mkdir(strFolder.c_str(), 0777), 0);
    Archive(4102).WriteZip(JoinPath(strFolder, "Trend_1.zip"));
    EXPECT_FALSE(m_proc.ProcessTrend(JoinPath(strFolder, "Trend_1.zip")));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_TRUE(ExistsExactly(JoinPath(strFolder, "Trend_1.zip")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(strFolder),
                            std::filesystem::directory_iterator()),
              1);
}

// The serial-number text is the ".txt" file's name less ".txt", at most ten characters.
TEST_F(TrendProcessorTest, PostProcessSerialFromTheTxtName)
{
    m_proc.m_bPostProcess = true;
    const struct
    {
        const char* pszTxt;
        const char* pszSerial;
    } kCases[] = {
        {"SN123.txt", "SN123"},
        {"ABCDEFGHI.txt", "ABCDEFGHI"},
        {"ABCDEFGHIJ.TXT", "ABCDEFGHIJ"},
        {"ABCDEFGHIJK.txt", "ABCDEFGHIJ"},
    };
    for (const auto& c : kCases) {
        CTrendZipBuilder builder = Archive(4104);
        builder.File(c.pszTxt, "");
        builder.WriteZip(Zip("Chosen"));
        ASSERT_TRUE(m_proc.ProcessTrend(Zip("Chosen"))) << c.pszTxt;
        EXPECT_EQ(m_vecContexts.back().strSerial, c.pszSerial);
        EXPECT_TRUE(m_vecContexts.back().bSerialKnown) << c.pszTxt;
    }
}

TEST_F(TrendProcessorTest, SerialFileInDownloadMode)
{
    m_proc.m_szSerial = "SN/../1";
    m_proc.m_exporters.fnExport4102 = [this](STrendExportContext& ctx) {
        m_vecExtracted.push_back(FileExists(JoinPath(ctx.strExtractFolder, "SN_.._1.txt")));
        return true;
    };
    Add("Trend_1", Archive(4104));
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(m_vecExtracted, std::vector<bool>{true});
}

// A stand-in unzip that records how it was run, then runs the real one.
TEST_F(TrendProcessorTest, HowUnzipIsRun)
{
    const std::string strLog = m_temp / "unzip.log";
    const std::string strScript = m_temp.WriteFile(
        "fake-unzip",
        "#!/bin/sh\n"
        "{ echo \"args:$*\"; echo \"env:${UNZIP-unset}:${UNZIPOPT-unset}\";\n"
        "  if [ -t 0 ]; then echo stdin:tty; else echo stdin:$(cat | wc -c); fi;\n"
        "  if (: < /dev/tty) 2>/dev/null; then echo tty:yes; else echo tty:no; fi; } >> " +
            strLog +
            "\n"
            "if [ \"$1\" = -t ] && [ -n \"$FAKE_SLEEP\" ]; then sleep 5; fi\n"
            "exec /usr/bin/unzip \"$@\"\n");
    ASSERT_EQ(::chmod(strScript.c_str(), 0755), 0);
    ::setenv("UNZIP", "-P secret", 1);
    ::setenv("UNZIPOPT", "-x", 1);
    ::setenv("FAKE_SLEEP", "1", 1);
    m_proc.m_strUnzipPath = strScript;
    m_proc.m_nTestTimeoutMs = 300; // the test run that has said nothing by then passes
    Add("Trend_1", Archive(4102));
    EXPECT_TRUE(m_proc.ProcessTrend(m_temp.Path()));
    ::unsetenv("UNZIP");
    ::unsetenv("UNZIPOPT");
    ::unsetenv("FAKE_SLEEP");
    std::ifstream in(strLog);
    std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string strZip = "./Trend_1.zip";
    const std::string strFolder = "./Trend_1";
    EXPECT_EQ(strText, "args:-t " + strZip + "\nenv:unset:unset\nstdin:0\ntty:no\n" +
                           "args:-qq -o " + strZip + " -d " + strFolder +
                           "\nenv:unset:unset\nstdin:0\ntty:no\n");
    EXPECT_EQ(m_vecContexts.size(), 1u);

    // A program that cannot start.
    m_wnd.Clear();
    m_proc.m_strUnzipPath = m_temp / "missing-unzip";
    Add("Trend_2", Archive(4102));
    m_proc.m_vecTrendFile = {"Trend_2"};
    EXPECT_FALSE(m_proc.ProcessTrend(m_temp.Path()));
    EXPECT_EQ(m_wnd.BoxTexts(), std::vector<std::string>{"Failed to unzip the trend file."});
}

TEST(TrendProcessor, UnzipOutputNamesAndFolders)
{
    const struct
    {
        const char* pszOutput;
        bool bOk;
    } kOutputs[] = {
        {"", true},
        {"testing: a.dat   OK\nNo errors detected in compressed data of x.zip.\n", true},
        {"AT LEAST ONE ERROR WAS DETECTED in x.zip.\n", false},
        {"a.dat  error:  invalid compressed data to inflate\n", false},
        {"a.dat  error: invalid compressed data to inflate\n", true}, // one blank: not the text
        {"error [x.zip]:  Bad Zipfile Offset (local header sig):  0\n", false},
    };
    for (const auto& c : kOutputs) {
        EXPECT_EQ(CTrendProcessor::CheckUnzipOutput(c.pszOutput), c.bOk) << c.pszOutput;
    }
    EXPECT_EQ(CTrendProcessor::SafeFileName(std::string("a/b\\c*d?e[f]g\x01h\0i", 17)),
              "a_b_c_d_e_f_g_h_i");
    EXPECT_EQ(CTrendProcessor::SafeFileName("Trend.2024 (1)"), "Trend.2024 (1)");

    CTempFolder temp;
    CTempFolder outside;
    temp.WriteFile("tree/a/b/c.txt", "x");
    temp.WriteFile("tree/a/d.txt", "x");
    outside.WriteFile("keep/file.txt", "x");
    ASSERT_EQ(::symlink(outside.Path().c_str(), (temp / "tree/a/link").c_str()), 0);
    CTrendProcessor::DeleteFolder(temp / "tree");
    EXPECT_FALSE(PathExists(temp / "tree"));
    EXPECT_TRUE(FileExists(outside / "keep/file.txt"));
    CTrendProcessor::DeleteFolder(temp / "missing"); // nothing to do, no harm
}

} // namespace

namespace {

TEST(TrendProcessorFolders, OutputFolderWithWildcardCharacters)
{
    CTempFolder temp;
    const std::string strDir = temp / "Trends [ward *2?]";
    ASSERT_TRUE(CreateFolder(strDir));
    TrendInfo info;
    info.wVersion = 4102;
    CTrendZipBuilder().Header(info).WriteZip(JoinPath(strDir, "Trend_1.zip"));
    CTrendProcessor proc;
    proc.m_strTrendDir = strDir;
    proc.m_vecTrendFile = {"Trend_1"};
    int nExports = 0;
    proc.m_exporters.fnExport4102 = [&](STrendExportContext&) { return ++nExports > 0; };
    // In download mode the folder is the user's choice, and unzip never sees it as a pattern.
    EXPECT_TRUE(proc.ProcessTrend(strDir));
    EXPECT_EQ(nExports, 1);

    // The same folder chosen in post-process mode is refused.
    CTrendZipBuilder().Header(info).WriteZip(JoinPath(strDir, "Trend_2.zip"));
    proc.m_bPostProcess = true;
    EXPECT_FALSE(proc.ProcessTrend(JoinPath(strDir, "Trend_2.zip")));
    EXPECT_EQ(g_nCommStatus, COMM_UNZIP_FAILED);
    EXPECT_EQ(nExports, 1);
}

} // namespace

namespace {

// The whole road of one archive: zip, unzip, header and maps, the real exporter, clean-up.
TEST(TrendProcessorEndToEnd, RealExporterOfVersion4103)
{
    CTestTrendArchive archive;
    archive.wVersion = 4103;
    archive.dwSampleCounter = 1003;
    archive.dwFirstTime = 1700000000; // 2023-11-14 22:13:20 UTC
    archive.strMap = "1000 SKARN_X_MOD\n81000100 X_HR\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0x1000;
    channel.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {60, 61, 62}});
    archive.vecChannels = {channel};
    archive.vecSessions = {{3, 0}};
    CTempFolder temp;
    const std::string strName = "Trend_11-14-2023_22-13-20";
    CRecordingOwnerWindow wnd;
    ASSERT_TRUE(ProcessTrendZip(temp.Path(), strName, archive.Files(), "America/Chicago", wnd));
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    std::vector<unsigned char> vecCsv;
    ASSERT_TRUE(ReadFileBytes(temp / (strName + ".csv"), vecCsv));
    EXPECT_EQ(std::string(vecCsv.begin(), vecCsv.end()), "Date,Time (America/Chicago),HR,Events\n"
                                                         "11/14/2023,16:13:20,60,\n"
                                                         "11/14/2023,16:13:22,61,\n"
                                                         "11/14/2023,16:13:24,62,\n");
    EXPECT_FALSE(PathExists(temp / (strName + ".zip")));
    EXPECT_FALSE(PathExists(temp / strName));
}

} // namespace
