/*
 * Runs the trend download, OnGetTrendData, against a simulated instrument over serial, TCP and TLS
 * links, and checks what the user, the disk and the instrument see of it. A test fills in the
 * rig's configuration, starts the simulator, runs the operation and then compares its result with
 * the global g_nCommStatus, the message boxes, the files in the trend folder and the simulator's
 * records. The first tests cover successful downloads and the processing flags. The later ones
 * cover failed connections, an instrument of the wrong family and the raw mode commands that
 * precede the requests on a serial link at 57600 baud.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/LineMatch.h"
#include "support/TrendArchiveBuilder.h"
#include "support/TrendZipBuilder.h"
#include "support/ZipWriter.h"
#include "tests/instrument/OperationRig.h"

using namespace oprig;

namespace {

// Builds an archive with just a header and a one-line map, without samples. That is enough because
// the tests that process it replace the exporter. Version 4103 is handled by the fnExport4102
// hook.
std::vector<unsigned char> TrendZip()
{
    TrendInfo info;
    info.wVersion = 4103;
    CTrendZipBuilder builder;
    builder.Header(info).InfotypeMap("10 X_PARAM_HR\n");
    return builder.Zip().Bytes();
}

// Both mode commands joined together. The tests compare joined bytes, so it does not matter in how
// many pieces the simulator received them.
const std::string kModeCommands = "GWVNQJBQZ";

// Returns what the instrument received outside protocol frames. The mode commands travel that way,
// so an empty string means that none were sent.
std::string Unframed(CInstrumentSim& sim)
{
    const std::vector<unsigned char> vec = sim.UnframedBytes();
    return std::string(vec.begin(), vec.end());
}

class TrendOperation : public ::testing::TestWithParam<ELink>
{};

} // namespace

// A download over every link: the archives arrive, are processed and removed, the user is told,
// and the link is closed afterwards.
TEST_P(TrendOperation, DownloadsAndProcessesOverEveryLink)
{
    // The baud rate is 57600 for the network links too, which shows that the setting alone does
    // not trigger the mode commands.
    COperationRig rig(GetParam(), "Tavik", 57600);
    rig.Config().vecTrendArchives = {{"Trend.zip", TrendZip()}};
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> vecExported;
    // Replaces the real exporter to record which archive reaches it; returning true reports a
    // successful export.
    rig.Session().m_trendProcessor.m_exporters.fnExport4102 = [&](STrendExportContext& ctx) {
        vecExported.push_back(ctx.strArchiveName);
        return true;
    };
    const std::string strFolder = rig.WorkPath("Trend");

    EXPECT_EQ(rig.Instrument().OnGetTrendData(strFolder, true), 1);
    // Checked before Stop, so that a link closed by the rig's own shutdown cannot pass for one
    // closed by the operation.
    EXPECT_TRUE(rig.LinkClosed());
    rig.Stop();

    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
    ASSERT_EQ(vecExported.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the name is not fixed here.
    EXPECT_EQ(vecExported[0].rfind("Trend_", 0), 0u);
    EXPECT_TRUE(ListFolder(strFolder, "*.zip").empty()); // processed and removed
    EXPECT_EQ(CountEnding(rig.Wnd().StatusLines(), " Trend collection successful!"), 1);
    EXPECT_TRUE(rig.Session().m_bProcessTrend);
    EXPECT_FALSE(rig.Session().m_bPostProcess);
    EXPECT_EQ(GetCurrentFolder(), rig.Work());
    // The serial link at 57600 baud got the mode commands once, before the first request.
    if (GetParam() == ELink::Pty) {
        EXPECT_EQ(Unframed(rig.Sim()), kModeCommands);
        const std::vector<SSimFrameRecord> vecFrames = rig.Sim().Frames();
        ASSERT_FALSE(vecFrames.empty());
        // A first record that is not a frame shows that the commands arrived ahead of the first
        // request.
        EXPECT_FALSE(vecFrames.front().bFrame);
    } else {
        EXPECT_EQ(Unframed(rig.Sim()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Links, TrendOperation,
                         ::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls), LinkName);

// The whole road with the real exporter: the CSV file of the downloaded archive lands in the
// chosen folder in the instrument's time zone, and the archive and its extraction are gone.
TEST(TrendOperationFlags, RealExportWritesTheCsvFile)
{
    CTestTrendArchive archive;
    archive.wVersion = 4103;
    archive.dwSampleCounter = 1003;
    archive.dwFirstTime = 1700000000; // 2023-11-14 22:13:20 UTC
    // The map ties hexadecimal ids to names: 1000 is the channel 0x1000 below, and 81000100 is its
    // parameter X_HR, which appears in the CSV heading as HR.
    archive.strMap = "1000 SKARN_X_MOD\n81000100 X_HR\n";
    STestTrendChannel channel;
    channel.dwChannelId = 0x1000;
    channel.vecParams.push_back({0x81000100, 0xFFFFFFFF, 2, {60, 61, 62}});
    archive.vecChannels = {channel};
    archive.vecSessions = {{3, 0}};
    const CZipWriter zip = CTrendZipBuilder::ZipOfFiles(archive.Files());

    COperationRig rig(ELink::Tcp, "Tavik");
    rig.Config().vecTrendArchives = {{"Trend.zip", zip.Bytes()}};
    ASSERT_TRUE(rig.Start());
    const std::string strFolder = rig.WorkPath("Trend");
    EXPECT_EQ(rig.Instrument().OnGetTrendData(strFolder, true), 1);
    EXPECT_TRUE(rig.LinkClosed());
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    // The export's two outputs, named after the downloaded archive.
    const std::vector<SFileEntry> vecEntries = ListFolder(strFolder);
    ASSERT_EQ(vecEntries.size(), 2u);
    // The name given to the download is not known in advance, so the base is taken from the first
    // entry and both files are compared with it. This relies on the .csv being listed before the
    // .out.
    const std::string strBase = vecEntries[0].strName.substr(0, vecEntries[0].strName.rfind('.'));
    EXPECT_EQ(strBase.rfind("Trend_", 0), 0u);
    EXPECT_EQ(vecEntries[0].strName, strBase + ".csv");
    EXPECT_EQ(vecEntries[1].strName, strBase + ".out");
    std::vector<unsigned char> vecCsv;
    ASSERT_TRUE(ReadFileBytes(JoinPath(strFolder, strBase + ".csv"), vecCsv));
    // 22:13:20 UTC is 16:13:20 in Chicago, which is six hours behind in November. The samples 60,
    // 61 and 62 give three rows two seconds apart, with the last column empty.
    EXPECT_EQ(std::string(vecCsv.begin(), vecCsv.end()), "Date,Time (America/Chicago),HR,Events\n"
                                                         "11/14/2023,16:13:20,60,\n"
                                                         "11/14/2023,16:13:22,61,\n"
                                                         "11/14/2023,16:13:24,62,\n");
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
}

// A FALSE process flag leaves processing as it was; the worker always passes TRUE.
TEST(TrendOperationFlags, FalseProcessFlagLeavesTheDownloadUnprocessed)
{
    COperationRig rig(ELink::Tcp, "Tavik");
    rig.Config().vecTrendArchives = {{"Trend.zip", TrendZip()}};
    ASSERT_TRUE(rig.Start());
    // Set to true beforehand, so the later check proves that a download clears the flag and does
    // not merely find it clear.
    rig.Session().m_bPostProcess = true;
    const std::string strFolder = rig.WorkPath("Trend");
    EXPECT_EQ(rig.Instrument().OnGetTrendData(strFolder, false), 1);
    EXPECT_FALSE(rig.Session().m_bPostProcess);
    EXPECT_FALSE(rig.Session().m_bProcessTrend);
    EXPECT_EQ(ListFolder(strFolder, "*.zip").size(), 1u); // downloaded, not processed
    EXPECT_TRUE(rig.LinkClosed());
}

// Post-processing an archive from disk never opens the connection.
TEST(TrendOperationFlags, PostProcessingFromDiskNeverConnects)
{
    COperationRig rig(ELink::Tcp, "Tavik");
    // The simulator runs although no connection is expected; an attempt to connect would then show
    // up in its client count.
    ASSERT_TRUE(rig.Start());
    const std::string strZip = rig.WorkPath("Trend/Saved.zip");
    WriteFileBytes(strZip, TrendZip());
    int nExports = 0;
    // Returning the context's own flag makes the export fail unless it was marked as
    // post-processing, so the expected result of 1 covers that as well.
    rig.Session().m_trendProcessor.m_exporters.fnExport4102 = [&](STrendExportContext& ctx) {
        ++nExports;
        return ctx.bPostProcess;
    };
    // The path names an archive here, not a folder, and the process flag is left at its default.
    EXPECT_EQ(rig.Instrument().OnGetTrendData(strZip), 1);
    EXPECT_EQ(nExports, 1);
    EXPECT_TRUE(rig.Session().m_bPostProcess);
    rig.Stop();
    EXPECT_EQ(rig.Sim().ClientCount(), 0);
    EXPECT_TRUE(rig.Sim().Frames().empty());
}

// Connection failures of any operation: the box the status asks for, the operation's failure
// result, and nothing left open.
TEST(OperationConnect, RefusedTimedOutAndUnauthenticated)
{
    const std::string strTimeout = kszTimeoutBox;
    const std::string strAuth = kszAuthenticationBox;

    {
        SCOPED_TRACE("connect refused");
        COperationRig rig(ELink::Tcp, "Tavik"); // not started: nothing listens
        const int nFds = OpenDescriptorCount();
        EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0);
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
        EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{strTimeout});
        EXPECT_EQ(rig.Wnd().Boxes()[0].eIcon, MB_ICON_STOP);
        // Compared with "at most", since a descriptor leaked by the failed connect would raise the
        // count, while a lower count does no harm.
        EXPECT_LE(OpenDescriptorCount(), nFds);
    }
    {
        SCOPED_TRACE("serial port missing");
        COperationRig rig(ELink::Pty, "Tavik", 57600);
        // A path inside the work folder that does not exist makes opening the port fail without
        // depending on the machine's real serial ports.
        rig.Serial().m_strDevice = rig.WorkPath("no-such-port");
        EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0);
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
        EXPECT_EQ(CountEnding(rig.Wnd().BoxTexts(), strTimeout), 1);
        EXPECT_FALSE(rig.Serial().IsOpen());
    }
    {
        SCOPED_TRACE("authentication files missing");
        COperationRig rig(ELink::Tls, "Norrim");
        // Starting with false leaves the authentication files out, while the simulator still
        // listens. The client count of 0 below therefore means that the operation gave up before
        // connecting.
        ASSERT_TRUE(rig.Start(false));
        const int nFds = OpenDescriptorCount();
        EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0);
        EXPECT_EQ(g_nCommStatus, COMM_AUTH_MISSING);
        EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{strAuth});
        EXPECT_EQ(rig.Wnd().Boxes()[0].eIcon, MB_ICON_STOP);
        EXPECT_LE(OpenDescriptorCount(), nFds);
        rig.Stop();
        EXPECT_EQ(rig.Sim().ClientCount(), 0);
    }
    {
        SCOPED_TRACE("silent instrument");
        COperationRig rig(ELink::Tcp, "Tavik");
        rig.Config().vecFaults.push_back(SilenceAll());
        rig.Session().m_nAnswerLimitMs = 400; // every wait here runs out
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0);
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        // At least one box, not exactly one, because more than one wait may run out during the
        // operation.
        EXPECT_GE(CountEnding(rig.Wnd().BoxTexts(), strTimeout), 1);
        EXPECT_TRUE(rig.LinkClosed());
    }
}

// The instrument on the link is not of the chosen family: the session's refusal, nothing
// downloaded.
TEST(OperationConnect, WrongModelForTheFamily)
{
    COperationRig rig(ELink::Tcp, "Tavik");
    // Replaces the whole configuration, so it has to come before the archives are set, or they
    // would be lost. The rig itself stays set up for Tavik.
    rig.Config() = SSimConfig::ForFamily("Norrim");
    rig.Config().vecTrendArchives = {{"Trend.zip", TrendZip()}};
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0);
    EXPECT_EQ(rig.Wnd().BoxTexts(),
              std::vector<std::string>{"Please setup your connection to communicate with Norrim"});
    EXPECT_EQ(rig.Wnd().Boxes()[0].eIcon, MB_ICON_EXCLAMATION);
    EXPECT_TRUE(ListFolder(rig.WorkPath("Trend"), "*.zip").empty());
    EXPECT_TRUE(rig.LinkClosed());
}

// The mode commands go only to an open serial link at 57600 baud, each followed by its pause.
TEST(OperationConnect, SerialModeCommandsOnlyAt57600)
{
    {
        SCOPED_TRACE("9600 baud");
        COperationRig rig(ELink::Pty, "Tavik", 9600);
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true), 0); // no archive
        rig.Stop();
        EXPECT_EQ(Unframed(rig.Sim()), "");
        // Shows that the link did carry requests, so the missing mode commands are due to the baud
        // rate and not to a dead connection.
        EXPECT_FALSE(rig.Sim().Requests().empty());
    }
    {
        SCOPED_TRACE("57600 baud, the real pauses");
        COperationRig rig(ELink::Pty, "Tavik", 57600);
        rig.Instrument().m_nModeCommandPauseMs = 250;
        ASSERT_TRUE(rig.Start());
        rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true);
        rig.Stop();
        const std::vector<SSimFrameRecord> vecFrames = rig.Sim().Frames();
        ASSERT_GE(vecFrames.size(), 3u);
        std::string strRaw;
        std::size_t i = 0;
        // Collects the raw pieces up to the first frame and leaves i at that frame, the first
        // request, whose time is needed below.
        for (; i < vecFrames.size() && !vecFrames[i].bFrame; ++i) {
            strRaw.append(vecFrames[i].vecRaw.begin(), vecFrames[i].vecRaw.end());
        }
        EXPECT_EQ(strRaw, kModeCommands);
        ASSERT_LT(i, vecFrames.size());
        // The first request follows both commands and both pauses.
        EXPECT_GE(vecFrames[i].nTimeMs - vecFrames.front().nTimeMs, 450u);
    }
    {
        SCOPED_TRACE("57600 baud set, but the link in use is TCP");
        COperationRig rig(ELink::Tcp, "Tavik", 57600);
        ASSERT_TRUE(rig.Start());
        // Called directly, before any connection exists, to show that it neither opens the serial
        // port nor sends anything when the link in use is TCP.
        rig.Instrument().SendSerialModeCommands();
        EXPECT_FALSE(rig.Serial().IsOpen());
        rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true);
        rig.Stop();
        EXPECT_EQ(Unframed(rig.Sim()), "");
    }
}
