/*
 * Drives CTavikSession with scripted bytes and a manual clock, so waits of several seconds cost no
 * real time. The wait tests queue reads on a CScriptedConnection, place a request in the frame
 * buffer and check which frame ends the wait, with what result, status and message box. The answer
 * tests skip the link: they put an answer straight into the session and check how it is matched to
 * a request, or what it changes in the session. The communication status g_nCommStatus is global
 * and outlives a session, so tests set it to a known value before they rely on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ScriptedConnection.h"
#include "link/IapFrame.h"
#include "link/TavikSession.h"
#include "platform/CommStatus.h"
#include "support/DiagCapture.h"
#include "support/RecordingOwnerWindow.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Payload byte i becomes frame byte i + 2, behind the 0xC3 and the length byte. Offsets in the
// case names count from the start of the frame.
Bytes Frame(const Bytes& payload)
{
    return BuildIapFrame(payload);
}

// Makes one run of bytes to be queued as a single read, so that frame borders and read borders do
// not coincide.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Puts a request of the given command and sub-command into the frame buffer, as a builder
// leaves it before the wait.
void PlaceRequest(CTavikSession& session, unsigned char nCmd, unsigned char nSub)
{
    // Start byte, length and checksum stay zero: the wait is told what to look for by bytes 2 and
    // 3 alone. Clearing first keeps bytes of an earlier answer from passing for part of the
    // request.
    std::memset(session.m_abFrame, 0, sizeof(session.m_abFrame));
    session.m_abFrame[2] = nCmd;
    session.m_abFrame[3] = nSub;
}

// A session on a scripted link with the test clock installed for the life of the object.
struct SSessionFixture
{
    SSessionFixture()
    {
        // The session and the connection must run on the same clock: the connection moves it
        // forward as reads are served, and the session measures its limits by it.
        SetClock(&clock);
        connection.m_pClock = &clock;
        session.Attach(&connection, &window);
        g_nCommStatus = COMM_SUCCESS;
    }
    // The body of a destructor runs before the members are destroyed, so the global clock pointer
    // is reset while the clock still exists.
    ~SSessionFixture() { SetClock(nullptr); }

    // The order of the members counts: the session comes last and is destroyed first, while the
    // connection, window and clock it uses are still alive.
    CScriptedConnection::CManualClock clock;
    CScriptedConnection connection;
    CRecordingOwnerWindow window;
    CTavikSession session;
};

// Length 1, payload 0x01, checksum 0x01. No request for the revision accepts it, so it serves as
// the unrelated frame.
const Bytes kAck = {0xC3, 0x01, 0x01, 0x01, 0xC6};
// The checksum is the sum of the payload without the length: 0x10 + 0x10 + 0x35 = 0x55. The two
// bytes behind the command give the revision 0x1035.
const Bytes kRevisionAnswer = {0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6};

TEST(TavikSessionWait, AnswersAreFoundTestedAndInterpreted)
{
    struct Case
    {
        const char* name;
        unsigned char nCmd;
        unsigned char nSub;
        std::vector<Bytes> reads;
        // Gives each byte its own read, so the parser has to keep a partial frame from one read to
        // the next.
        bool bBytewise;
        // Result and status are separate: a NAK gives 0 with COMM_SUCCESS, because the link worked
        // and the instrument refused.
        int nResult;
        int nStatus;
        bool bTimeoutBox;
        // With null the log is not checked at all; it does not mean that the wait stays silent.
        const char* pszDiag; // a diagnostic line the wait must write, or null
    };
    // The payload adds up to 0x55, so the 0x56 is wrong by one and everything else in the frame is
    // right.
    const Bytes kBadSum = {0xC3, 0x03, 0x10, 0x10, 0x35, 0x56, 0xC6};
    // A length byte of 0xFF announces a two-byte length, here 0x0003. Payload and checksum equal
    // those of kRevisionAnswer, so the refusal can only come from the long form.
    const Bytes kLongForm = {0xC3, 0xFF, 0x00, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6};
    // Two kinds of bad answer have to be told apart. A frame with a wrong checksum is dropped and
    // the wait goes on, so alone it ends in a timeout with a box. A long-form frame, or a matching
    // one that is too short, ends the wait at once with COMM_CHECKSUM_ERROR and no box. A NAK to a
    // 0x73 request is not a match either, so that case runs into the timeout.
    const Case kCases[] = {
        {"plain answer", 0x10, 0, {kRevisionAnswer}, false, 1, COMM_SUCCESS, false, nullptr},
        {"answer fed byte by byte",
         0x10,
         0,
         {kRevisionAnswer},
         true,
         1,
         COMM_SUCCESS,
         false,
         nullptr},
        {"answer behind an unrelated frame in one read",
         0x10,
         0,
         {Join({kAck, kRevisionAnswer})},
         false,
         1,
         COMM_SUCCESS,
         false,
         nullptr},
        {"unrelated frame and answer byte by byte",
         0x10,
         0,
         {Join({kAck, kRevisionAnswer})},
         true,
         1,
         COMM_SUCCESS,
         false,
         "Got Response, not the one we wanted\n"},
        {"unrelated frame split over two reads",
         0x10,
         0,
         {{0xC3, 0x01}, Join({{0x01, 0x01, 0xC6}, kRevisionAnswer})},
         false,
         1,
         COMM_SUCCESS,
         false,
         nullptr},
        {"leading noise and a bad frame before the answer",
         0x10,
         0,
         {Join({{0x00, 0x55}, kBadSum, kRevisionAnswer})},
         false,
         1,
         COMM_SUCCESS,
         false,
         "Bad IAP Message: CSUM check Failed\n"},
        {"bad checksum alone: the wait goes on until nothing comes",
         0x10,
         0,
         {kBadSum},
         false,
         0,
         COMM_TIMEOUT,
         true,
         "Should TIMEOUT\n"},
        {"long-form answer refused",
         0x10,
         0,
         {kLongForm},
         false,
         0,
         COMM_CHECKSUM_ERROR,
         false,
         "Bad IAP Message: long answer refused\n"},
        {"NAK",
         0x10,
         0,
         {{0xC3, 0x02, 0x02, 0x05, 0x07, 0xC6}},
         false,
         0,
         COMM_SUCCESS,
         false,
         nullptr},
        {"nothing at all", 0x10, 0, {}, false, 0, COMM_TIMEOUT, true, "Should TIMEOUT\n"},
        {"answer without the revision is too short",
         0x10,
         0,
         {Frame({0x10})},
         false,
         0,
         COMM_CHECKSUM_ERROR,
         false,
         "Bad IAP Message: answer too short\n"},
        {"new read accepts no NAK",
         0x73,
         3,
         {Frame({0x02, 0x05})},
         false,
         0,
         COMM_TIMEOUT,
         true,
         nullptr},
        {"0x73 error code 3 is a success",
         0x73,
         5,
         {Frame({0x73, 0x0B, 0x03})},
         false,
         1,
         COMM_SUCCESS,
         false,
         nullptr},
        {"0x73 error code 4 is the end",
         0x73,
         1,
         {Frame({0x73, 0x0B, 0x04})},
         false,
         0,
         COMM_SUCCESS,
         false,
         nullptr},
        {"time zone answer 0x48",
         0x46,
         0,
         {Frame({0x48, 'U', 'T', 'C', 0})},
         false,
         1,
         COMM_SUCCESS,
         false,
         "Here\n"},
    };
    for (const Case& c : kCases) {
        // A new fixture for each case: bytes left in the queue, the advanced clock or recorded
        // boxes would otherwise carry over.
        SSessionFixture f;
        CDiagCapture diag;
        for (const Bytes& read : c.reads) {
            if (c.bBytewise) {
                f.connection.QueueBytewise(read);
            } else {
                f.connection.Queue(read);
            }
        }
        f.session.m_wProtocolRev = 0;
        PlaceRequest(f.session, c.nCmd, c.nSub);
        EXPECT_EQ(f.session.WaitForResponse(), c.nResult) << c.name;
        EXPECT_EQ(g_nCommStatus, c.nStatus) << c.name;
        EXPECT_EQ(f.window.BoxTexts().size(), c.bTimeoutBox ? 1u : 0u) << c.name;
        // The check above does not stop the test when it fails, so the list may be empty here and
        // must not be indexed.
        if (c.bTimeoutBox && !f.window.Boxes().empty()) {
            EXPECT_EQ(f.window.Boxes()[0].strText, kszTimeoutBox);
            EXPECT_EQ(f.window.Boxes()[0].eIcon, MB_ICON_STOP);
        }
        if (c.pszDiag != nullptr) {
            EXPECT_TRUE(diag.Contains(c.pszDiag)) << c.name;
        }
        EXPECT_TRUE(f.connection.m_vecWrites.empty()) << c.name; // the wait writes nothing
    }
}

// After a successful wait the frame buffer must hold the answer alone, because the code that
// interprets it reads from fixed positions there. Neither the ACK in front nor the bytes behind
// may show.
TEST(TavikSessionWait, AnswerReplacesTheReadBytesInTheFrameBuffer)
{
    SSessionFixture f;
    // The answer is followed by bytes of a frame still on its way.
    f.connection.Queue(Join({kAck, kRevisionAnswer, {0xC3, 0x20, 0x71, 0x71, 0x71}}));
    PlaceRequest(f.session, 0x10, 0);
    ASSERT_EQ(f.session.WaitForResponse(), 1);
    EXPECT_EQ(f.session.m_wProtocolRev, 0x1035);
    EXPECT_EQ(Bytes(f.session.m_abFrame, f.session.m_abFrame + 7), kRevisionAnswer);
    // An ASSERT stops at the first stale byte instead of reporting each one up to the end of the
    // buffer.
    for (std::size_t i = kRevisionAnswer.size(); i < kFrameBufferSize; ++i) {
        ASSERT_EQ(f.session.m_abFrame[i], 0) << i;
    }
}

// Bytes behind an answer belong to the request they arrived for. A further wait for the same
// request (no new request written) takes the frame that lies there; the wait for a new request
// starts afresh, so an answer left from the last one is never taken for the new one's.
TEST(TavikSessionWait, OnlyAFurtherWaitTakesWhatLiesBehindTheLastAnswer)
{
    // Three different revisions, 0x1035, 0x1020 and 0x1029, show which of the three frames a wait
    // has taken.
    const Bytes kLeftBehind = Frame({0x10, 0x10, 0x20});
    const Bytes kNewAnswer = Frame({0x10, 0x10, 0x29});
    for (const bool bFurtherWait : {true, false}) {
        SCOPED_TRACE(bFurtherWait ? "further wait" : "new request");
        SSessionFixture f;
        // kLeftBehind arrives in the same read as the first answer, so it already lies in the
        // session when that wait ends. kNewAnswer is still in the connection and needs another
        // read.
        f.connection.Queue(Join({kRevisionAnswer, kLeftBehind}));
        f.connection.Queue(kNewAnswer);
        PlaceRequest(f.session, 0x10, 0);
        ASSERT_EQ(f.session.WaitForResponse(), 1);
        EXPECT_EQ(f.session.m_wProtocolRev, 0x1035);
        if (bFurtherWait) {
            // Takes 0x1020 from the bytes already read. Had they been thrown away, the next read
            // would have given 0x1029.
            EXPECT_EQ(f.session.WaitForNextResponse(), 1);
            EXPECT_EQ(f.session.m_wProtocolRev, 0x1020);
        } else {
            // The request has to be placed again because the first answer has overwritten it in
            // the frame buffer.
            PlaceRequest(f.session, 0x10, 0);
            EXPECT_EQ(f.session.WaitForResponse(), 1);
            EXPECT_EQ(f.session.m_wProtocolRev, 0x1029);
        }
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        EXPECT_TRUE(f.window.Boxes().empty());
    }
}

// Checksum 0x07 is 0x02 + 0x05, and the byte behind the 0x02 is the code. A refusal is a valid
// answer, so the user sees no error box.
TEST(TavikSessionWait, NakRecordsTheCodeWithoutBoxOrStatus)
{
    SSessionFixture f;
    f.connection.Queue({0xC3, 0x02, 0x02, 0x05, 0x07, 0xC6});
    EXPECT_EQ(f.session.QueryProtocolRevision(), 0);
    EXPECT_TRUE(f.session.m_bNak);
    EXPECT_EQ(f.session.m_nNakCode, 5);
    // A new session starts with 0x1017, so the zero shows that a refused query does not leave the
    // old revision standing.
    EXPECT_EQ(f.session.m_wProtocolRev, 0);
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(f.window.Boxes().empty());
}

TEST(TavikSessionWait, RefusalFlagSpeaksOfTheLastWaitOnly)
{
    SSessionFixture f;
    // This is not a 0x02 frame, yet it sets the same flag and code: error code 4 in a 0x73 0x0B
    // answer ends the file list. A caller tells the end of the list from a failure by these two
    // fields, so they must not survive into the next wait.
    f.connection.Queue(Frame({0x73, 0x0B, 0x04})); // the list ends
    PlaceRequest(f.session, 0x73, 1);
    EXPECT_EQ(f.session.WaitForResponse(), 0);
    EXPECT_TRUE(f.session.m_bNak);
    EXPECT_EQ(f.session.m_nNakCode, kNoMoreFiles);
    // The next request times out: that is no "no further file".
    PlaceRequest(f.session, 0x73, 1);
    // Nothing is queued, so the result is 0 as before; the cleared flag and the status are what
    // tell the two apart.
    EXPECT_EQ(f.session.WaitForResponse(), 0);
    EXPECT_FALSE(f.session.m_bNak);
    EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
    // Nor does a later answer that is not a refusal keep it.
    f.connection.Queue({0xC3, 0x02, 0x02, 0x05, 0x07, 0xC6});
    EXPECT_EQ(f.session.QueryProtocolRevision(), 0);
    EXPECT_TRUE(f.session.m_bNak);
    // First the flag is set again by a real NAK, then an accepted answer must clear it.
    f.connection.Queue(Frame({0x48, 'U', 'T', 'C', 0}));
    EXPECT_EQ(f.session.QueryTimeZone(), 1);
    EXPECT_FALSE(f.session.m_bNak);
}

TEST(TavikSessionWait, UnrelatedAnswersEndOrdinaryWaitsButNotListWaits)
{
    // A stream of ACKs, 10 ms apart, then the answer after 6 s: only the two list requests
    // (old read 0x71 02, new read 0x73 01) wait for it.
    struct Case
    {
        unsigned char nCmd;
        unsigned char nSub;
        // True for a request whose wait outlasts unrelated answers.
        bool bList;
    };
    const Case kCases[] = {{0x73, 1, true}, {0x73, 3, false}, {0x71, 2, true}, {0x71, 3, false}};
    for (const Case& c : kCases) {
        SSessionFixture f;
        CDiagCapture diag;
        // 600 pieces at 10 ms each put the real answer at 6 s of manual clock time.
        for (int i = 0; i < 600; ++i) {
            f.connection.Queue(kAck);
        }
        // The file name starts at payload index 8, which is frame byte 10.
        f.connection.Queue(Frame({c.nCmd, 0x02, 0x01, 0, 0, 0, 0, 0, 'T', '.', 'z', 'i', 'p'}));
        PlaceRequest(f.session, c.nCmd, c.nSub);
        const int nResult = f.session.WaitForResponse();
        const std::string strName = std::to_string(c.nCmd) + " " + std::to_string(c.nSub);
        if (c.bList) {
            EXPECT_EQ(nResult, 1) << strName;
            EXPECT_TRUE(f.window.Boxes().empty()) << strName;
            // An empty queue proves that the wait read through all 600 ACKs up to the answer.
            EXPECT_TRUE(f.connection.m_quePieces.empty()) << strName;
            if (c.nCmd == 0x73) {
                // Checked for 0x73 alone; for 0x71 the test asks for no more than the result.
                EXPECT_EQ(f.session.m_strListedFile, "T.zip");
            }
        } else {
            EXPECT_EQ(nResult, 0) << strName;
            EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT) << strName;
            EXPECT_TRUE(diag.Contains("Timeout in getting Valid Response\n")) << strName;
            EXPECT_EQ(f.window.BoxTexts(), std::vector<std::string>{kszTimeoutBox}) << strName;
            // Of the 601 queued pieces fewer than 200 may be left, so at least 402 were read. The
            // wait may not give up before about 4 s.
            EXPECT_LT(f.connection.m_quePieces.size(), 600u - 400u) << strName;
        }
    }
}

TEST(TavikSessionWait, BytesThatNeverFormAFrameEndEveryWait)
{
    // 0 stands for an ordinary wait and 1 for a list wait. Unrelated answers do not end a list
    // wait, so it needs the limit on parsing to end at all.
    for (const unsigned char nSub : {0, 1}) {
        SSessionFixture f;
        CDiagCapture diag;
        // Neither byte is the start byte 0xC3, so no frame ever begins.
        f.connection.RepeatForever({0x00, 0x11});
        PlaceRequest(f.session, 0x73, nSub);
        EXPECT_EQ(f.session.WaitForResponse(), 0);
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        // Either limit may strike first in the ordinary wait. The list wait must end through the
        // parsing limit, which is checked below.
        EXPECT_TRUE(diag.Contains("Timeout in Parsing\n") ||
                    diag.Contains("Timeout in getting Valid Response\n"));
        if (nSub == 1) {
            EXPECT_TRUE(diag.Contains("Timeout in Parsing\n"));
        }
    }
}

TEST(TavikSessionWait, ShortenedAnswerLimitIsUsedByRequestsAndTheWait)
{
    SSessionFixture f;
    CDiagCapture diag;
    // Set before the query, because the limit serves twice: as the timeout of a single read and as
    // the bound on the whole wait.
    f.session.m_nAnswerLimitMs = 200;
    f.connection.RepeatForever(kAck);
    EXPECT_EQ(f.session.QueryTimeZone(), 0);
    EXPECT_EQ(f.connection.m_vecReadTimeouts.front(), 200u);
    // With reads about 10 ms apart, 200 ms hold about 20 of them; 25 leaves some slack. Since ACKs
    // keep coming, no single read times out, and the overall limit has to end the wait.
    EXPECT_LE(f.connection.m_vecReadTimeouts.size(), 25u);
    EXPECT_TRUE(diag.Contains("Timeout in getting Valid Response\n"));
}

TEST(TavikSessionWait, WithoutAConnectionNothingWaits)
{
    CRecordingOwnerWindow window;
    CTavikSession session;
    // The window is attached so that the last check can prove that no box was shown.
    session.Attach(nullptr, &window);
    EXPECT_EQ(session.QueryProtocolRevision(), 0);
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    // Calls the wait directly as well, because it needs its own test for a missing connection and
    // may not rely on the query's.
    PlaceRequest(session, 0x10, 0);
    EXPECT_EQ(session.WaitForResponse(), 0);
    EXPECT_TRUE(window.Boxes().empty());
}

// Decides whether an answer belongs to a request, before its content is looked at. A wrong yes
// would end a wait on a foreign frame; a wrong no would let it run into the timeout.
TEST(TavikSessionAnswer, IsExpectedResponseFollowsTheTable)
{
    struct Case
    {
        unsigned char nCmd;
        unsigned char nSub;
        Bytes payload;
        bool bExpected;
    };
    // Some rows go against expectation. The time zone request 0x46 is answered by 0x48 and not by
    // its own number. A NAK matches 0x10, 0x3A, 0x70 and 0x71 requests but not the 0x72 and 0x73
    // ones listed here, which report errors through 0x0B. A plain ACK matches 0x70 with
    // sub-command 0, but not with 4. Where the sub-command decides, an answer that ends behind the
    // command byte is no match.
    const Case kCases[] = {
        {0x10, 0, {0x10, 0x10, 0x35}, true},
        {0x10, 0, {0x02, 0x05}, true},
        {0x10, 0, {0x01}, false},
        {0x20, 0x5D, {0x20, 0x5D, 0x0B}, true},
        {0x20, 0x5D, {0x10, 0x10, 0x35}, false},
        {0x2B, 0, {0x2B, 0x02}, true},
        {0x3A, 0, {0x3A}, true},
        {0x3A, 0, {0x02, 0x01}, true},
        {0x46, 0, {0x48, 'U'}, true},
        {0x46, 0, {0x46, 'U'}, false},
        {0xC7, 0, {0xC7, 0x03, 0xE9}, true},
        {0x70, 0, {0x01}, true},
        {0x70, 3, {0x02, 0x01}, true},
        {0x70, 4, {0x01}, false},
        {0x70, 2, {0x70, 0x02}, false},
        {0x71, 0, {0x01}, true},
        {0x71, 0, {0x71, 0x01}, false},
        {0x71, 1, {0x71, 0x01, 0x00}, true},
        {0x71, 1, {0x71, 0x02, 0x00}, true},
        {0x71, 1, {0x71, 0x03, 0x00}, false},
        {0x71, 1, {0x71}, false},
        {0x71, 1, {0x02, 0x00}, true},
        {0x71, 2, {0x71, 0x07}, true},
        {0x71, 3, {0x02}, true},
        {0x71, 4, {0x71, 0x01}, false},
        {0x72, 1, {0x72, 0x01}, true},
        {0x72, 3, {0x0B, 0x00}, true},
        {0x72, 9, {0x72, 0x09}, true},
        {0x72, 2, {0x72, 0x02}, false},
        {0x72, 5, {0x02, 0x05}, false},
        {0x73, 1, {0x73, 0x02}, true},
        {0x73, 3, {0x73, 0x04, 0x01}, true},
        {0x73, 0x0B, {0x73, 0x0B}, true},
        {0x73, 1, {0x02, 0x04}, false},
        {0x73, 5, {0x73, 0x06}, true},
        {0x73, 5, {0x73, 0x08}, true},
        {0x73, 5, {0x73, 0x0B}, true},
        {0x73, 5, {0x73, 0x02}, false},
        {0x73, 5, {0x73}, false},
        {0x73, 9, {0x73, 0x09}, false},
        {0x11, 0, {0x11}, false},
        {0x10, 0, {}, false},
    };
    for (const Case& c : kCases) {
        CTavikSession session;
        // The answer is set directly, so neither the parser nor the link has a part in the result.
        session.m_vecAnswer = Frame(c.payload);
        EXPECT_EQ(session.IsExpectedResponse(c.nCmd, c.nSub), c.bExpected)
            << std::hex << int(c.nCmd) << " " << int(c.nSub) << " answer size " << c.payload.size();
    }
    // A long-form frame is judged by its payload, not by its length bytes.
    CTavikSession session;
    // Matching and refusing are separate steps: this frame counts as the expected answer here,
    // although the wait refuses its long form.
    session.m_vecAnswer = {0xC3, 0xFF, 0x00, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6};
    EXPECT_TRUE(session.IsExpectedResponse(0x10, 0));
    // The high byte of the length 0x1000 is 0x10 and stands where a short frame has its command.
    // Reading the command from that fixed place would wrongly accept a frame without any payload.
    session.m_vecAnswer = {0xC3, 0xFF, 0x10, 0x00, 0xC6};
    EXPECT_FALSE(session.IsExpectedResponse(0x10, 0));
}

// Puts an answer frame into the frame buffer as the wait leaves it and processes it.
bool Process(CTavikSession& session, const Bytes& payload)
{
    // Without this, bytes of a longer earlier answer would stay behind the new frame. The payload
    // has to be short enough for the whole frame to fit the buffer.
    std::memset(session.m_abFrame, 0, sizeof(session.m_abFrame));
    const Bytes frame = Frame(payload);
    std::memcpy(session.m_abFrame, frame.data(), frame.size());
    return session.ProcessResponse();
}

// Builds the answer 0x20 0x29: the model digit in frame byte 16 and the serial number in bytes 17
// to 22, 21 payload bytes in all.
Bytes ModelAnswer(unsigned char nDigit, std::uint64_t nSerial)
{
    Bytes payload = {0x20, 0x29};
    payload.resize(14, 0x00); // up to byte 15 of the frame
    // The digit is the low half of the byte. The 0xA in the high half has to be ignored, or no
    // digit would match.
    payload.push_back(static_cast<unsigned char>(0xA0 | nDigit));
    // Six bytes, highest first; bits above 48 are dropped. 1234 is 0x4D2 and becomes 00 00 00 00
    // 04 D2.
    for (int nShift = 40; nShift >= 0; nShift -= 8) {
        payload.push_back(static_cast<unsigned char>((nSerial >> nShift) & 0xFF));
    }
    return payload;
}

TEST(TavikSessionAnswer, ModelAndSerialFromAnswer29)
{
    struct Case
    {
        unsigned char nDigit;
        int nType;
    };
    // The digits 1, 2, 6 and 5 give the types 0 to 3. Other digits give 4, which is also the type
    // of a new session.
    const Case kCases[] = {{1, 0}, {2, 1}, {6, 2}, {5, 3}, {0, 4}, {3, 4}, {7, 4}, {15, 4}};
    for (const Case& c : kCases) {
        CTavikSession session;
        // The lowest revision at which this answer counts.
        session.m_wProtocolRev = 0x1020;
        // Has to come after the session is built, because its constructor sets COMM_SUCCESS. The
        // success checked below is then the work of ProcessResponse.
        g_nCommStatus = COMM_TIMEOUT;
        EXPECT_TRUE(Process(session, ModelAnswer(c.nDigit, 0xFFFFFFFFFFFFull)));
        EXPECT_EQ(session.m_nInstrumentType, c.nType) << int(c.nDigit);
        // The largest 48-bit number, 2^48 - 1, written out in decimal. A conversion through 32
        // bits would cut it.
        EXPECT_EQ(session.m_szSerial, "281474976710655");
        EXPECT_TRUE(session.m_bSerialKnown);
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    }
    // Below 0x1020 the answer 0x29 changes nothing.
    CTavikSession session;
    session.m_wProtocolRev = 0x101F;
    // Ignoring the answer is not a failure, so the result is still true. Digit 1 would have given
    // type 0, so the type 4 shows that nothing was taken over.
    EXPECT_TRUE(Process(session, ModelAnswer(1, 1234)));
    EXPECT_EQ(session.m_nInstrumentType, 4);
    EXPECT_FALSE(session.m_bSerialKnown);
    // Too short for its layout: a failed answer, nothing learned.
    session.m_wProtocolRev = 0x1030;
    Bytes shortAnswer = ModelAnswer(1, 1234);
    // Removes the last byte of the serial number. Length and checksum are computed afterwards, so
    // the frame itself is valid and just one byte too short for its layout.
    shortAnswer.pop_back();
    EXPECT_FALSE(Process(session, shortAnswer));
    EXPECT_EQ(g_nCommStatus, COMM_CHECKSUM_ERROR);
    EXPECT_FALSE(session.m_bSerialKnown);
}

// Each case prepares a session, processes one payload and looks at what changed. Old values set
// beforehand show whether a field was overwritten, cleared or left alone.
TEST(TavikSessionAnswer, ProcessResponseCases)
{
    struct Case
    {
        const char* name;
        // Runs before the answer is processed; fields it does not set keep their constructor
        // values.
        std::function<void(CTavikSession&)> before;
        Bytes payload;
        bool bResult;
        std::function<void(const CTavikSession&)> check;
    };
    const auto nothing = [](CTavikSession&) {};
    // Texts end at a NUL or at the end of the payload, whichever comes first; without the second
    // bound the checksum byte would be read as a character. Model names are compared with case, so
    // "norrim" gives type 4. An answer too short for its fixed part returns false and leaves the
    // old value. In 0x0B answers, 0 for a write and 3 for a read count as success, while write
    // code 5 and read code 4 set the NAK flag.
    const Case kCases[] = {
        {"ACK clears the NAK flag",
         [](CTavikSession& s) { s.m_bNak = true; },
         {0x01},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bNak); }},
        {"NAK without a code",
         nothing,
         {0x02},
         false,
         [](const CTavikSession& s) {
             EXPECT_TRUE(s.m_bNak);
             // Differs from the initial 0xFF, so the missing code was really set to 0.
             EXPECT_EQ(s.m_nNakCode, 0);
         }},
        {"revision",
         nothing,
         {0x10, 0x10, 0x29},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_wProtocolRev, 0x1029); }},
        {"profile set leaves the time zone",
         [](CTavikSession& s) { s.m_strTimeZone = "Europe/Oslo"; },
         {0x20, 0x5D, 0x0B},
         true,
         [](const CTavikSession& s) {
             // 0x0B is 11.
             EXPECT_EQ(s.m_nProfileSet, 11);
             EXPECT_EQ(s.m_strTimeZone, "Europe/Oslo");
         }},
        {"profile set too short",
         nothing,
         {0x20, 0x5D},
         false,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_nProfileSet, 0); }},
        {"old model Norrim",
         nothing,
         {0x20, 0x26, 'N', 'o', 'r', 'r', 'i', 'm', 0, 'x'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_nInstrumentType, 1); }},
        {"old model Talvex ends at the payload end",
         [](CTavikSession& s) { s.m_nInstrumentType = 3; },
         {0x20, 0x26, 'T', 'a', 'l', 'v', 'e', 'x', '7', '-', '2', '0', '1', '2'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_nInstrumentType, 0); }},
        {"old model other text",
         nothing,
         {0x20, 0x26, 'n', 'o', 'r', 'r', 'i', 'm'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_nInstrumentType, 4); }},
        {"0x20 other sub-command",
         nothing,
         {0x20, 0x77, 0x01},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_nProfileSet, 0); }},
        {"time zone ends at NUL",
         nothing,
         {0x48, 'U', 'T', 'C', 0, 'X'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strTimeZone, "UTC"); }},
        {"time zone ends at the payload, not in the checksum",
         nothing,
         {0x48, 'C', 'E', 'T'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strTimeZone, "CET"); }},
        {"empty time zone",
         [](CTavikSession& s) { s.m_strTimeZone = "old"; },
         {0x48, 0x00},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strTimeZone, ""); }},
        {"ZRS capable on Tavik",
         [](CTavikSession& s) { s.m_nInstrumentType = 0; },
         {0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x01},
         true,
         [](const CTavikSession& s) { EXPECT_TRUE(s.m_bZrsCapable); }},
        {"ZRS bit clear on Morlan",
         [](CTavikSession& s) {
             // Here all bits but the lowest are set, so the flag can become false only if that one
             // bit is tested. It starts as true to show that the answer also clears it.
             s.m_nInstrumentType = 2;
             s.m_bZrsCapable = true;
         },
         {0x2B, 0x02, 0x10, 0x35, 0xFF, 0xFF, 0xFF, 0xFE},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bZrsCapable); }},
        {"ZRS never on Quillet",
         [](CTavikSession& s) { s.m_nInstrumentType = 3; },
         {0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x01},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bZrsCapable); }},
        {"ZRS answer too short",
         [](CTavikSession& s) { s.m_nInstrumentType = 1; },
         {0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00},
         false,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bZrsCapable); }},
        {"0x5A clears the NAK flag",
         [](CTavikSession& s) { s.m_bNak = true; },
         {0x5A},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bNak); }},
        {"0x71 clears the NAK flag",
         [](CTavikSession& s) { s.m_bNak = true; },
         {0x71, 0x02},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bNak); }},
        {"write session value",
         nothing,
         {0x72, 0x04, 0x2A},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_wSession, 0x2A); }},
        {"read session value",
         nothing,
         {0x73, 0x04, 0x07},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_wSession, 7); }},
        {"session value too short",
         nothing,
         {0x73, 0x04},
         false,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_wSession, 0); }},
        {"write error code 0 is a success",
         nothing,
         {0x72, 0x0B, 0x00},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bNak); }},
        {"write error code 5 is a refusal",
         nothing,
         {0x72, 0x0B, 0x05},
         false,
         [](const CTavikSession& s) {
             EXPECT_TRUE(s.m_bNak);
             EXPECT_EQ(s.m_nNakCode, 5);
         }},
        {"read error code 4: no more files",
         nothing,
         {0x73, 0x0B, 0x04},
         false,
         [](const CTavikSession& s) {
             EXPECT_TRUE(s.m_bNak);
             // The same code that the wait tests compare with kNoMoreFiles.
             EXPECT_EQ(s.m_nNakCode, 4);
         }},
        {"read error code 3 counts as success",
         nothing,
         {0x73, 0x0B, 0x03},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bNak); }},
        {"listed file from byte 10",
         nothing,
         {0x73, 0x02, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 'T', 'r', '.', 'z', 'i', 'p'},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strListedFile, "Tr.zip"); }},
        {"listed file may be empty",
         [](CTavikSession& s) { s.m_strListedFile = "old"; },
         {0x73, 0x02, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00},
         true,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strListedFile, ""); }},
        {"listed file answer too short",
         [](CTavikSession& s) { s.m_strListedFile = "old"; },
         {0x73, 0x02, 0x01},
         false,
         [](const CTavikSession& s) { EXPECT_EQ(s.m_strListedFile, "old"); }},
        {"policy 1001 in bytes 3-4",
         nothing,
         {0xC7, 0x03, 0xE9, 0x00, 0x00},
         true,
         [](const CTavikSession& s) { EXPECT_TRUE(s.m_bPolicySupported); }},
        {"policy 1001 in bytes 5-6",
         nothing,
         {0xC7, 0x00, 0x01, 0x03, 0xE9},
         true,
         [](const CTavikSession& s) { EXPECT_TRUE(s.m_bPolicySupported); }},
        {"policy 0x1001 is not decimal 1001",
         nothing,
         {0xC7, 0x10, 0x01, 0x10, 0x01},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bPolicySupported); }},
        {"policy flag is never cleared here",
         [](CTavikSession& s) { s.m_bPolicySupported = true; },
         {0xC7, 0x00, 0x00},
         true,
         [](const CTavikSession& s) { EXPECT_TRUE(s.m_bPolicySupported); }},
        {"policy 1001 half outside the payload",
         nothing,
         {0xC7, 0x00, 0x00, 0x03},
         true,
         [](const CTavikSession& s) { EXPECT_FALSE(s.m_bPolicySupported); }},
        {"unknown command", nothing, {0x99, 0x01}, true, [](const CTavikSession&) {}},
        {"query 0x3A", nothing, {0x3A}, true, [](const CTavikSession&) {}},
        {"empty payload", nothing, {}, false, [](const CTavikSession&) {}},
    };
    for (const Case& c : kCases) {
        CTavikSession session;
        c.before(session);
        // Set after the session is built, since the constructor would overwrite it with
        // COMM_SUCCESS.
        g_nCommStatus = COMM_TIMEOUT;
        EXPECT_EQ(Process(session, c.payload), c.bResult) << c.name;
        c.check(session);
        // The status is checked for successes alone, because a false result has different causes:
        // an answer too short is a communication error, a refusal is not.
        if (c.bResult) {
            EXPECT_EQ(g_nCommStatus, COMM_SUCCESS) << c.name;
        }
    }
}

// The readers of the answer take frame positions and must treat anything outside the payload as
// absent, since the buffer is larger than the answer in it.
TEST(TavikSessionAnswer, BoundedViewsStayInsideThePayload)
{
    CTavikSession session;
    // The payload takes up frame bytes 2 to 5, so its end is 6.
    Process(session, {0x20, 0x26, 'a', 'b'});
    // This overwrites the checksum and the end byte too, so the end of the payload has to come
    // from the length byte.
    std::memset(session.m_abFrame + 6, 'z', 40); // stale bytes behind the payload
    EXPECT_EQ(session.AnswerPayloadEnd(), 6u);
    EXPECT_EQ(session.AnswerByte(5), 'b');
    EXPECT_EQ(session.AnswerByte(6), 0);
    // Byte 0 holds 0xC3, but the header does not belong to the payload and reads as 0.
    EXPECT_EQ(session.AnswerByte(0), 0);
    // Highest byte first: 'a' is 0x61 and 'b' 0x62, and the two positions behind the payload count
    // as zero, not as the stale 'z'.
    EXPECT_EQ(session.AnswerNumber(4, 4), 0x61620000u);
    EXPECT_EQ(session.AnswerText(4), "ab");
    EXPECT_EQ(session.AnswerText(9), "");
    // Ten bytes are asked for from position 3 and three are there. The literal is split because
    // "\x26ab" would be read as one long hex escape.
    EXPECT_EQ(session.AnswerBytes(3, 10), std::string("\x26"
                                                      "ab"));
    // A negative count gives an empty text instead of turning into a huge unsigned length.
    EXPECT_EQ(session.AnswerBytes(4, -3), "");
    EXPECT_EQ(session.AnswerBytes(7, 3), "");
}

TEST(TavikSessionAnswer, SessionStartsWithItsInitialValues)
{
    // A failure left by an earlier session must not stay when a new one is built.
    g_nCommStatus = COMM_TIMEOUT;
    CTavikSession session;
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    // This is below 0x1020, so a model answer 0x29 is ignored until a higher revision has been
    // learned.
    EXPECT_EQ(session.m_wProtocolRev, 0x1017);
    EXPECT_EQ(session.m_nInstrumentType, 4);
    // No NAK seen yet; a NAK without a code gives 0 instead.
    EXPECT_EQ(session.m_nNakCode, 0xFF);
    EXPECT_EQ(session.m_nReadTimeout, 5000);
    EXPECT_TRUE(session.m_bNewDownloadFile);
    EXPECT_FALSE(session.m_progressSweep.IsBusy());
    EXPECT_TRUE(session.m_szSerial.empty());
    EXPECT_FALSE(session.m_szWorkDir.empty());
    EXPECT_EQ(session.m_pConnection, nullptr);
    EXPECT_EQ(session.m_pWnd, nullptr);
}

TEST(TavikSessionAnswer, BoxesGoThroughTheOwnerWindow)
{
    CRecordingOwnerWindow window;
    CTavikSession session;
    // Must neither crash nor keep the box for later: the count of two below would then be three.
    session.ShowTimeoutError(); // no window yet: nothing happens
    session.Attach(nullptr, &window);
    session.ShowTimeoutError();
    session.ShowAuthenticationError();
    ASSERT_EQ(window.Boxes().size(), 2u);
    // The texts are compared in full, with their spaces and line breaks, so a change of wording
    // has to be made here as well.
    EXPECT_EQ(window.Boxes()[0].strText,
              "Timeout: Please check the \n 1. (Serial or TCP) connection or \n 2. baud rate or "
              "\n 3. com port or \n 4. Restart ZOKT");
    EXPECT_EQ(window.Boxes()[1].strText,
              " Authentication Error : Please ensure \n \t1. Client_key file \n \t2. "
              "Client_cert file \n  Are placed in the ZOKT_Auth folder");
    for (const auto& box : window.Boxes()) {
        EXPECT_EQ(box.eIcon, MB_ICON_STOP);
        EXPECT_EQ(box.eButtons, MB_BUTTONS_OK);
    }
}

} // namespace
