/*
 * Runs trend downloads of a session against a simulated instrument over TCP and checks the results
 * through the zip files on disk, the records of the owner window and the requests the simulator
 * received. The fixture ties harness, connection, window and session together; a test changes
 * Config(), calls Connect(), then DownloadTrend() or CollectTrend(). Faults and handlers placed in
 * the simulator cut off, replace or shorten its answers. The session outlives NewInstrument(), so
 * its file list, exporters and flags, like the global g_nCommStatus, carry over between the rounds
 * of one test unless the test resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "TcpSimSession.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/SimHarness.h"
#include "support/LineMatch.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "support/TrendArchiveBuilder.h"
#include "support/TrendExportResult.h"
#include "support/TrendZipBuilder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The byte at i is nSeed + 7 * i modulo 256. A step of 128 adds 896, which is 128 modulo 256, so
// neighbouring 128-byte chunks differ in every byte and a repeated or misplaced neighbour shows in
// a comparison. With nSeed 1 the bytes run 1, 8, 15, and byte 128 is 129. Size 0 gives an empty
// vector.
Bytes Pattern(std::size_t nSize, unsigned char nSeed)
{
    Bytes vec(nSize);
    for (std::size_t i = 0; i < nSize; ++i) {
        vec[i] = static_cast<unsigned char>(nSeed + i * 7);
    }
    return vec;
}

// A session on TCP to a simulated instrument, downloading into a temporary folder.
class TrendDownload : public ::testing::Test
{
protected:
    // The harness is made but not started, so a test can fill Config() first; Connect() starts it.
    TrendDownload() : m_pHarness(std::make_unique<CSimHarness>(ESimLink::Tcp)) {}

    void SetUp() override
    {
        // The status is a global that outlives a test, so a time-out left by an earlier test must
        // not reach the checks of this one.
        g_nCommStatus = COMM_SUCCESS;
        m_strStartFolder = GetCurrentFolder();
        Config() = SSimConfig::ForFamily("Tavik");
    }
    void TearDown() override
    {
        // The sweep can still be busy after a successful download, so it is stopped while the
        // window and the connection still exist.
        m_session.m_progressSweep.Stop();
        m_conn.Disconnect();
        m_pHarness->Stop();
        SetCurrentFolder(m_strStartFolder);
    }

    // The reference points into the present harness. NewInstrument() replaces that harness, so
    // call Config() again afterwards and keep no older reference.
    SSimConfig& Config() { return m_pHarness->Sim().Config(); }

    // A new instrument (the simulator keeps its stores across a restart), family Tavik.
    void NewInstrument()
    {
        // Counts of lines and boxes start from nothing again. The session's file list,
        // g_nCommStatus and the files in m_temp are left alone; a test with several rounds has to
        // deal with them itself.
        m_wnd.Clear();
        m_conn.Disconnect();
        m_pHarness = std::make_unique<CSimHarness>(ESimLink::Tcp);
        Config() = SSimConfig::ForFamily("Tavik");
    }

    void Connect()
    {
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_TRUE(m_pHarness->Start());
        simsession::AimAtSimulator(m_conn, *m_pHarness, m_wnd);
        ASSERT_TRUE(m_conn.Connect());
        m_session.Attach(&m_conn, &m_wnd);
        m_session.m_strModel = "Tavik";
        m_session.m_nAnswerLimitMs = 1000;
        // Written on each call, so a test that wants another destination sets m_strTrendDir after
        // Connect().
        m_session.m_strTrendDir = m_temp.Path();
        // Not the zone the tests expect: a result of America/Chicago cannot have come from this
        // default.
        m_session.m_strDefaultTimeZone = "Asia/Tokyo";
        m_session.m_progressSweep.SetStepMs(1);
    }

    // The downloaded zip files of the folder.
    std::vector<std::string> Zips() const
    {
        std::vector<std::string> vec;
        for (const SFileEntry& e : ListFolder(m_temp.Path(), "*.zip")) {
            vec.push_back(e.strName);
        }
        return vec;
    }
    // An empty result can be an empty file or one that could not be read, so the test with an
    // empty archive also counts the files with Zips().
    Bytes Read(const std::string& strName) const
    {
        Bytes vec;
        ReadFileBytes(m_temp / strName, vec);
        return vec;
    }

    // Members are destroyed from the bottom up: the session goes before the connection and the
    // window it was given pointers to, and the folder goes after all of them.
    CTempFolder m_temp;
    CRecordingOwnerWindow m_wnd;
    std::unique_ptr<CSimHarness> m_pHarness;
    CTcpConnection m_conn;
    CTavikSession m_session;
    std::string m_strStartFolder;
};

// "_3-5-2024_9-7-3": month, day, year, hour, minute, second, not zero-padded.
const std::string kSuffix = "_[0-9]{1,2}-[0-9]{1,2}-[0-9]{4}_[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}";

TEST_F(TrendDownload, NewGenerationSeveralArchivesAndHostileNames)
{
    // The sizes sit around the 128-byte chunk: 300 is 128 + 128 + 44, 128 is exactly one chunk, 0
    // has no data, 129 leaves one byte over, and 5 is a single short chunk.
    const Bytes vecA = Pattern(300, 1);
    const Bytes vecB = Pattern(128, 2);
    const Bytes vecC = Pattern(0, 3);
    const Bytes vecD = Pattern(129, 4);
    const Bytes vecE = Pattern(5, 5);
    Config().vecTrendArchives = {{"Trend.zip", vecA},
                                 {"Trend.2.zip", vecB}, // same name before the first '.'
                                 {"NoDot", vecC},
                                 {"a/b\\c*[1]?.zip", vecD},
                                 {"../../escape.zip", vecE}};
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    EXPECT_EQ(m_session.m_strTimeZone, "America/Chicago");
    EXPECT_EQ(GetCurrentFolder(), m_strStartFolder);

    const std::vector<std::string>& vecNames = m_session.m_astrTrendFile;
    ASSERT_EQ(vecNames.size(), 5u);
    EXPECT_TRUE(std::regex_match(vecNames[0], std::regex("Trend" + kSuffix))) << vecNames[0];
    // One time stamp serves the whole download: the expected names below reuse the stamp of the
    // first name, so a stamp taken anew for each file could break them when the second changes.
    EXPECT_EQ(vecNames[1], vecNames[0] + "-2");
    // A name without a '.' has nothing before its first '.': the suffix alone.
    EXPECT_EQ(vecNames[2], vecNames[0].substr(5));
    // Only the part before the first '.' counts, and '/', '\', '*', '[', ']' and '?' each become
    // one '_'. So a/b\c*[1]? turns into a_b_c__1__, and the stamp follows.
    EXPECT_EQ(vecNames[3], "a_b_c__1__" + vecNames[0].substr(5));
    EXPECT_EQ(vecNames[4], vecNames[2] + "-2"); // the name before its first '.' is empty
    EXPECT_EQ(Read(vecNames[0] + ".zip"), vecA);
    EXPECT_EQ(Read(vecNames[1] + ".zip"), vecB);
    EXPECT_EQ(Read(vecNames[2] + ".zip"), vecC);
    EXPECT_EQ(Read(vecNames[3] + ".zip"), vecD);
    EXPECT_EQ(Read(vecNames[4] + ".zip"), vecE);
    EXPECT_EQ(Zips().size(), 5u); // nothing was written anywhere else

    const std::vector<std::string> vecLines = m_wnd.StatusLines();
    EXPECT_EQ(CountEnding(vecLines, " Preparing to download trend files to:"), 1);
    EXPECT_NE(
        std::find(vecLines.begin(), vecLines.end(), "     " + m_temp.Path() + "....Please wait."),
        vecLines.end());
    // The start line shows the name the file is saved under, while the finish line shows the name
    // the instrument listed.
    EXPECT_EQ(CountEnding(vecLines, " Downloading " + vecNames[1] + ".zip."), 1);
    EXPECT_EQ(CountEnding(vecLines, " Trend.2.zip file download finished!"), 1);
    EXPECT_EQ(CountEnding(vecLines, " a/b\\c*[1]?.zip file download finished!"), 1);

    // On the wire: open, then list and chunks by offset, then the close. The close is sent
    // without waiting for an answer: hang up and let the simulator read to the end first.
    m_conn.Disconnect();
    ASSERT_TRUE(m_pHarness->Sim().WaitForClientGone(5000));
    m_pHarness->Stop();
    std::vector<Bytes> vecTrend;
    for (const SSimFrameRecord& r : m_pHarness->Sim().Requests()) {
        if (r.nCmd == 0x73) {
            // Two bytes at each end of the raw frame are framing; what stays starts with the
            // command byte.
            vecTrend.emplace_back(r.vecRaw.begin() + 2, r.vecRaw.end() - 2);
        }
    }
    ASSERT_GE(vecTrend.size(), 3u);
    EXPECT_EQ(vecTrend[0], (Bytes{0x73, 0x03, 0x05, 0x02}));
    EXPECT_EQ(vecTrend[1], (Bytes{0x73, 0x01, 0x21}));
    // The last four bytes are the offset, high byte first. The 300-byte archive is asked for at 0,
    // 0x80 and 0x100, that is 0, 128 and 256.
    EXPECT_EQ(vecTrend[2], (Bytes{0x73, 0x05, 0x21, 0, 0, 0, 0}));
    EXPECT_EQ(vecTrend[3], (Bytes{0x73, 0x05, 0x21, 0, 0, 0, 0x80}));
    EXPECT_EQ(vecTrend[4], (Bytes{0x73, 0x05, 0x21, 0, 0, 1, 0x00}));
    EXPECT_EQ(vecTrend.back(), (Bytes{0x73, 0x09, 0x21}));

    // The sweep started with the first data and keeps going until the operation ends.
    EXPECT_TRUE(m_session.m_progressSweep.IsBusy());
    m_session.m_progressSweep.Stop();
    EXPECT_FALSE(m_session.m_progressSweep.IsRunning());
    EXPECT_FALSE(m_wnd.ProgressRanges().empty());
    EXPECT_EQ(m_wnd.ProgressPositions().back(), 0);
}

// The old generation asks for the next list entry three times at most, however many archives
// the instrument has; it stops earlier at the NAK.
TEST_F(TrendDownload, OldGenerationAsksForThreeArchivesAtMost)
{
    // Revisions below 0x1029 use the old trend command 0x71, those from 0x1029 on use 0x73.
    Config().wProtocolRev = 0x1020;
    // 260 bytes are 128 + 128 + 4, which gives the three chunk requests checked below at offsets
    // 0, 128 and 256.
    const Bytes vecA = Pattern(260, 9);
    const Bytes vecB = Pattern(1, 8);
    const Bytes vecC = Pattern(128, 7);
    const Bytes vecD = Pattern(3, 6);
    Config().vecTrendArchives = {
        {"T1.zip", vecA}, {"T2.zip", vecB}, {"T1.old", vecC}, {"T4.zip", vecD}};
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    const std::vector<std::string>& vecNames = m_session.m_astrTrendFile;
    // T4.zip is never fetched, as the limit of three questions is used up.
    ASSERT_EQ(vecNames.size(), 3u);
    EXPECT_EQ(Read(vecNames[0] + ".zip"), vecA);
    EXPECT_EQ(Read(vecNames[1] + ".zip"), vecB);
    // T1.old and T1.zip share the base T1, so the later one gets the counter although their
    // extensions differ.
    EXPECT_EQ(vecNames[2], vecNames[0] + "-2");
    EXPECT_EQ(Read(vecNames[2] + ".zip"), vecC);
    EXPECT_EQ(Zips().size(), 3u);
    EXPECT_EQ(CountEnding(m_wnd.StatusLines(), " " + vecNames[2] + ".zip file download finished!"),
              1);
    EXPECT_TRUE(m_wnd.BoxTexts().empty());

    m_pHarness->Stop();
    std::vector<Bytes> vecOld;
    for (const SSimFrameRecord& r : m_pHarness->Sim().Requests()) {
        if (r.nCmd == 0x71) {
            vecOld.emplace_back(r.vecRaw.begin() + 2, r.vecRaw.end() - 2);
        }
    }
    ASSERT_GE(vecOld.size(), 5u);
    EXPECT_EQ(vecOld[0], (Bytes{0x71, 0x03, 0x00}));
    EXPECT_EQ(vecOld[1], (Bytes{0x71, 0x02}));
    EXPECT_EQ(vecOld[2], (Bytes{0x71, 0x01, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(vecOld[3], (Bytes{0x71, 0x01, 0x00, 0, 0, 0, 0x80}));
    EXPECT_EQ(vecOld[4], (Bytes{0x71, 0x01, 0x00, 0, 0, 1, 0x00}));
    EXPECT_EQ(std::count(vecOld.begin(), vecOld.end(), Bytes{0x71, 0x02}), 3);

    // Two archives: the third question gets the NAK.
    NewInstrument();
    // The session object stays the same across NewInstrument(), and the size check below is meant
    // for this round alone.
    m_session.m_astrTrendFile.clear();
    Config().wProtocolRev = 0x1020;
    Config().vecTrendArchives = {{"T5.zip", vecA}, {"T6.zip", vecB}};
    Connect();
    // A NAK after at least one archive is a normal end of the list: the result stays 1 and no box
    // appears.
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    EXPECT_EQ(m_session.m_astrTrendFile.size(), 2u);
    EXPECT_TRUE(m_wnd.BoxTexts().empty());
}

TEST_F(TrendDownload, OldGenerationWithNoArchive)
{
    // 0x1017 is the lowest revision these tests see accepted; 0x1016 is refused with a box. An
    // empty list gives result 0 quietly.
    Config().wProtocolRev = 0x1017;
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 0);
    EXPECT_TRUE(m_session.m_astrTrendFile.empty());
    EXPECT_TRUE(Zips().empty());
    EXPECT_TRUE(m_wnd.BoxTexts().empty());
}

TEST_F(TrendDownload, DropMidArchiveRemovesThePartialFile)
{
    for (const std::uint16_t wRev : {std::uint16_t{0x1035}, std::uint16_t{0x1020}}) {
        SCOPED_TRACE(wRev);
        NewInstrument();
        m_session.m_astrTrendFile.clear();
        Config().wProtocolRev = wRev;
        Config().vecTrendArchives = {{"First.zip", Pattern(10, 1)},
                                     {"Second.zip", Pattern(1000, 2)},
                                     {"Third.zip", Pattern(10, 3)}};
        // The second archive's third chunk is cut off halfway.
        const int nCmd = wRev >= 0x1029 ? 0x73 : 0x71;
        const int nSub = wRev >= 0x1029 ? 0x05 : 0x01;
        SSimFault fault;
        fault.eFault = ESimFault::DropMidAnswer;
        fault.nCmd = nCmd;
        fault.nSub = nSub;
        // Three chunk requests pass before the fault: the only one of First.zip (10 bytes) and the
        // first two of Second.zip. The cut therefore hits offset 256 of 1000, with a file already
        // partly written.
        fault.nSkip = 3;
        Config().vecFaults = {fault};
        Connect();
        EXPECT_EQ(m_session.DownloadTrend(), 0);
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        const std::vector<std::string> vecZips = Zips();
        // First.zip stays because it was complete, Second.zip is removed, and Third.zip is not
        // tried after the failure.
        ASSERT_EQ(vecZips.size(), 1u);
        EXPECT_EQ(vecZips[0].substr(0, 6), "First_");
        EXPECT_EQ(CountEnding(m_wnd.StatusLines(), ".zip."), 3); // two downloads, one failure
        const std::vector<std::string> vecLines = m_wnd.StatusLines();
        EXPECT_TRUE(std::any_of(vecLines.begin(), vecLines.end(), [](const std::string& s) {
            return s.rfind("Failed downloading Second_", 0) == 0;
        }));
        // The wait's time-out box, and once more for the failed download.
        EXPECT_EQ(m_wnd.BoxTexts(), (std::vector<std::string>{kszTimeoutBox, kszTimeoutBox}));
        EXPECT_FALSE(m_session.m_progressSweep.IsBusy());
        // Both rounds share one folder, so the next count of zip files has to start from none.
        for (const std::string& strZip : vecZips) {
            DeleteFileAt(m_temp / strZip);
        }
    }
}

// Answers that would corrupt an archive or invent one: an error answer is never taken for an
// archive's name or data. A bad chunk fails the download (the partial file goes, archives
// saved before stay); a new-generation list answer that is no entry ends the list, as a
// failed wait does.
TEST_F(TrendDownload, MalformedAnswers)
{
    // nSkip 0 in the chunk rows spoils the first chunk, so nothing is saved. nSkip 1 in the list
    // rows lets the first entry through and spoils the second question, so First.zip is already
    // saved.
    const struct
    {
        const char* pszName;
        std::uint16_t wRev;
        ESimFault eFault;
        int nCmd;
        int nSub;
        int nSkip;
        std::vector<unsigned char> vecBytes;
        int nResult;
    } kCases[] = {
        {"a new chunk without data that says more follows",
         0x1035,
         ESimFault::Replace,
         0x73,
         0x05,
         0,
         {0x73, 0x06, 0x21, 0x00},
         0},
        {"an old chunk without data that says more follows",
         0x1020,
         ESimFault::Replace,
         0x71,
         0x01,
         0,
         {0x71, 0x01, 0x00},
         0},
        {"an error answer to the old list", 0x1020, ESimFault::ErrorCode, 0x71, 0x02, 1, {}, 0},
        // LEN 6: too short for a name and its size.
        {"an old list answer too short for an entry",
         0x1020,
         ESimFault::Replace,
         0x71,
         0x02,
         1,
         {0x71, 0x02, 0x00, 'A', 0x00, 0x00},
         0},
        {"an error answer to the new list", 0x1035, ESimFault::ErrorCode, 0x73, 0x01, 1, {}, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        NewInstrument();
        m_session.m_astrTrendFile.clear();
        g_nCommStatus = COMM_SUCCESS;
        Config().wProtocolRev = c.wRev;
        Config().vecTrendArchives = {{"First.zip", Pattern(300, 1)},
                                     {"Second.zip", Pattern(10, 2)}};
        SSimFault fault;
        fault.eFault = c.eFault;
        fault.nCmd = c.nCmd;
        fault.nSub = c.nSub;
        fault.nSkip = c.nSkip;
        fault.nTimes = -1;
        fault.vecBytes = c.vecBytes;
        fault.nCode = 5;
        Config().vecFaults = {fault};
        Connect();
        EXPECT_EQ(m_session.DownloadTrend(), c.nResult);
        // The instrument did answer, only wrongly, so the failure must not be reported as a
        // time-out.
        EXPECT_NE(g_nCommStatus, COMM_TIMEOUT);
        // Only the first archive, whole, when it came before the fault.
        const std::vector<std::string> vecZips = Zips();
        ASSERT_EQ(vecZips.size(), c.nSkip == 0 ? 0u : 1u);
        if (!vecZips.empty()) {
            EXPECT_EQ(vecZips[0].substr(0, 6), "First_");
            EXPECT_EQ(Read(vecZips[0]), Pattern(300, 1));
        }
        // A name is listed only for a file that was kept; the failed archive leaves neither.
        EXPECT_EQ(m_session.m_astrTrendFile.size(), vecZips.size());
        EXPECT_EQ(GetCurrentFolder(), m_strStartFolder);
        m_session.m_progressSweep.Stop();
        for (const std::string& strZip : vecZips) {
            DeleteFileAt(m_temp / strZip);
        }
    }

    // An instrument whose list never ends is asked for a limited number of archives.
    NewInstrument();
    m_session.m_astrTrendFile.clear();
    g_nCommStatus = COMM_SUCCESS;
    Config().vecTrendArchives = {
        {"A.zip", Pattern(3, 1)}, {"B.zip", Pattern(3, 2)}, {"C.zip", Pattern(3, 3)}};
    Connect();
    // With three archives offered and a limit of two, the download stops after B.zip and still
    // counts as a success.
    m_session.m_nMaxTrendFiles = 2;
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    EXPECT_EQ(m_session.m_astrTrendFile.size(), 2u);
    EXPECT_EQ(Zips().size(), 2u);
}

TEST_F(TrendDownload, UnsupportedRevisions)
{
    Config().wProtocolRev = 0x1016;
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 0);
    EXPECT_EQ(m_wnd.BoxTexts(),
              std::vector<std::string>{"ZOKT does not support downloading trend with IAP V1016."});
    EXPECT_EQ(m_wnd.Boxes()[0].eIcon, MB_ICON_EXCLAMATION);

    NewInstrument();
    // Revision 0 means no usable version: a status line tells it, and the box for an unsupported
    // revision does not appear.
    Config().wProtocolRev = 0;
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 0);
    EXPECT_TRUE(m_wnd.BoxTexts().empty());
    EXPECT_EQ(m_wnd.StatusLines().back(), "Could not get IAP version");
}

// Chunks that say more follows may carry fewer than 128 bytes: the offset moves on by what
// arrived, and the archive is whole.
TEST_F(TrendDownload, NewChunksMoveTheOffsetByWhatArrived)
{
    // Served 100 bytes at a time, 250 bytes take offsets 0, 100 and 200. A fixed step of 128 would
    // skip bytes 100 to 127.
    const Bytes vecArchive = Pattern(250, 4);
    Config().vecTrendArchives = {{"Trend.zip", vecArchive}};
    std::vector<std::uint32_t> vecOffsets;
    CInstrumentSim& sim = m_pHarness->Sim();
    sim.SetHandler(0x73, 0x05, [&](const SSimRequest& request) {
        const Bytes& p = request.vecPayload;
        // The payload holds command, subcommand and a byte echoed in the answer, then the offset
        // in p[3] to p[6], high byte first.
        const std::uint32_t nOffset = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[4]) << 16) |
                                      (std::uint32_t(p[5]) << 8) | p[6];
        vecOffsets.push_back(nOffset);
        // An offset past the end is pulled back to the size, so nTake becomes 0 and the copy stays
        // inside the archive.
        const std::size_t nFrom = std::min<std::size_t>(nOffset, vecArchive.size());
        const std::size_t nTake = std::min<std::size_t>(100, vecArchive.size() - nFrom);
        const bool bLast = nFrom + nTake >= vecArchive.size();
        Bytes vec(4 + nTake);
        vec[0] = 0x73;
        // 0x06 says more follows, 0x08 marks the last chunk. At offset 200 the remaining 50 bytes
        // reach the end, so 0x08 is sent.
        vec[1] = bLast ? 0x08 : 0x06;
        vec[2] = p[2];
        std::copy_n(vecArchive.begin() + static_cast<long>(nFrom), nTake, vec.begin() + 4);
        sim.Answer(vec);
    });
    Connect();
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    EXPECT_EQ(vecOffsets, (std::vector<std::uint32_t>{0, 100, 200}));
    ASSERT_EQ(m_session.m_astrTrendFile.size(), 1u);
    EXPECT_EQ(Read(m_session.m_astrTrendFile[0] + ".zip"), vecArchive);
}

// A destination folder that is missing is created, as the input folder of a profile read is.
TEST_F(TrendDownload, MissingFolderIsCreated)
{
    Config().vecTrendArchives = {{"Trend.zip", Pattern(200, 1)}};
    Connect();
    // Has to come after Connect(), which sets the folder to m_temp.
    m_session.m_strTrendDir = m_temp / "missing";
    EXPECT_EQ(m_session.DownloadTrend(), 1);
    ASSERT_EQ(m_session.m_astrTrendFile.size(), 1u);
    EXPECT_EQ(Read("missing/" + m_session.m_astrTrendFile[0] + ".zip"), Pattern(200, 1));
}

TEST_F(TrendDownload, UnwritableFolderFailsTheDownload)
{
    Config().vecTrendArchives = {{"Trend.zip", Pattern(200, 1)}};
    Connect();
    // A folder that cannot be made: its parent is a file.
    m_temp.WriteFile("plain", "x");
    m_session.m_strTrendDir = m_temp / "plain/missing";
    EXPECT_EQ(m_session.DownloadTrend(), 0);
    EXPECT_TRUE(m_session.m_astrTrendFile.empty());
    EXPECT_TRUE(m_wnd.StatusLines().back().rfind("Failed downloading Trend_", 0) == 0);
}

TEST_F(TrendDownload, CollectAndProcess)
{
    TrendInfo info;
    info.wVersion = 4103;
    CTrendZipBuilder builder;
    builder.Header(info).InfotypeMap("10 X_PARAM_HR\n");
    const std::vector<unsigned char> vecZip = builder.Zip().Bytes();
    Config().vecTrendArchives = {{"Trend.zip", vecZip}, {"RemoteTrend.zip", vecZip}};
    Connect();
    std::vector<std::string> vecZones;
    m_session.m_trendProcessor.m_exporters.fnExport4102 = [&](STrendExportContext& ctx) {
        vecZones.push_back(ctx.pTime->m_strTimeZone);
        return ctx.pInfo->ParamName(0x10) == "HR" && ctx.strModel == "Tavik" &&
               ctx.strSerial == "123456789" && ctx.bSerialKnown;
    };
    m_session.m_bProcessTrend = true;
    EXPECT_TRUE(m_session.CollectTrend(m_temp.Path()));
    // Both archives hold the same bytes, so the zone follows from the name: RemoteTrend.zip is
    // processed in GMT, Trend.zip in the instrument's zone.
    EXPECT_EQ(vecZones, (std::vector<std::string>{"America/Chicago", "GMT"}));
    EXPECT_TRUE(Zips().empty()); // processed and removed
    EXPECT_TRUE(m_session.m_astrTrendFile.empty());
    EXPECT_EQ(CountEnding(m_wnd.StatusLines(), " Trend collection successful!"), 1);
    EXPECT_EQ(CountEnding(m_wnd.StatusLines(), " Processing successful!"), 2);
    EXPECT_FALSE(m_session.m_progressSweep.IsRunning());
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);

    // A failed export keeps its zip, and the collection fails.
    NewInstrument();
    Config().vecTrendArchives = {{"Trend.zip", vecZip}};
    Connect();
    // NewInstrument() keeps the session, so m_bProcessTrend is still true and the earlier exporter
    // has to be replaced here.
    m_session.m_trendProcessor.m_exporters.fnExport4102 = [](STrendExportContext&) {
        return false;
    };
    EXPECT_FALSE(m_session.CollectTrend(m_temp.Path()));
    EXPECT_EQ(Zips().size(), 1u);
    EXPECT_EQ(CountEnding(m_wnd.StatusLines(), " Trend collection failed!"), 1);
    EXPECT_EQ(g_nCommStatus, COMM_TREND_PARSE_ERROR);
}

// Two archives listed under one name, the first long enough for two continuation CSV files:
// the second archive's name must be one no continuation file of the first can take.
TEST_F(TrendDownload, RepeatedNamesNeverMeetTheContinuationFiles)
{
    // A CSV file takes 65534 rows, so 131070 rows fill two files and leave two rows for the second
    // continuation.
    const std::uint32_t kLongRows = 2 * 65534 + 2;
    auto fnZip = [](std::uint32_t nRows) {
        CTestTrendArchive a;
        a.wVersion = 4103;
        a.strMap = "1000 SKARN_X_MOD\n81000100 X_HR\n";
        STestTrendChannel channel;
        channel.dwChannelId = 0x1000;
        STestTrendParam param{0x81000100, 0xFFFFFFFF, 6, {}};
        for (std::uint32_t i = 0; i < nRows; ++i) {
            param.vecSamples.push_back(60 + i % 100);
        }
        channel.vecParams = {param};
        a.vecChannels = {channel};
        a.vecSessions = {{nRows, 0}};
        return CTrendZipBuilder::ZipOfFiles(a.Files()).Bytes();
    };
    // The second B.zip is saved with "-2" at the end. With "_2" its CSV would have the name of the
    // first archive's second continuation file.
    Config().vecTrendArchives = {{"B.zip", fnZip(kLongRows)}, {"B.zip", fnZip(3)}};
    Connect();
    m_session.m_bProcessTrend = true;
    EXPECT_TRUE(m_session.CollectTrend(m_temp.Path()));
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_EQ(CountEnding(m_wnd.StatusLines(), " Processing successful!"), 2);
    EXPECT_TRUE(Zips().empty());

    std::vector<std::string> vecCsv;
    for (const SFileEntry& e : ListFolder(m_temp.Path(), "*.csv")) {
        vecCsv.push_back(e.strName);
    }
    ASSERT_EQ(vecCsv.size(), 4u);
    // Each of the other names is two characters longer than the first archive's main CSV, so
    // sorting by length puts that one in front and its stem can be read off.
    std::sort(vecCsv.begin(), vecCsv.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const std::string strFirst = vecCsv[0].substr(0, vecCsv[0].size() - 4);
    EXPECT_TRUE(std::regex_match(strFirst, std::regex("B" + kSuffix))) << strFirst;
    // Plain character order now gives a fixed sequence: '-' comes before '.', and '.' before '_'.
    std::sort(vecCsv.begin(), vecCsv.end());
    EXPECT_EQ(vecCsv, (std::vector<std::string>{strFirst + "-2.csv", strFirst + ".csv",
                                                strFirst + "_1.csv", strFirst + "_2.csv"}));
    const std::string strHeader = "Date,Time (America/Chicago),HR,Events\n";
    const std::string strLast = ReadTextFile(m_temp / (strFirst + "_2.csv"));
    EXPECT_EQ(strLast.substr(0, strHeader.size()), strHeader);
    EXPECT_EQ(std::count(strLast.begin(), strLast.end(), '\n'), 3); // the last two rows
    const std::string strSecond = ReadTextFile(m_temp / (strFirst + "-2.csv"));
    EXPECT_EQ(strSecond.substr(0, strHeader.size()), strHeader);
    // The header and the three rows of the second archive.
    EXPECT_EQ(std::count(strSecond.begin(), strSecond.end(), '\n'), 4);
}

} // namespace
