/*
 * Pins the exact bytes a CTavikSession builds in its frame buffer and hands to its connection. A
 * frame here is 0xC3, the payload length, the payload, the payload's sum cut to one byte, and
 * 0xC6. The builder cases choose a request by index, put data behind the header with its length,
 * call the builder and compare the buffer. The query cases go through the public query calls
 * instead, against a connection that answers nothing, so they also fix the time-out behaviour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ScriptedConnection.h"
#include "link/TavikSession.h"
#include "platform/CommStatus.h"
#include "support/RecordingOwnerWindow.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies m_wFrameLen bytes from the start of the buffer, so the length the builder stored is
// checked along with the bytes.
Bytes Built(const CTavikSession& session)
{
    return Bytes(session.m_abFrame, session.m_abFrame + session.m_wFrameLen);
}

// Places data bytes in the frame buffer from index nAt and sets the data length.
void PlaceData(CTavikSession& session, std::size_t nAt, const Bytes& data)
{
    // The index must match the builder's layout: 3 behind an old command, 4 behind a command and
    // sub-command, 5 where a session byte comes in between. Nothing is bounds-checked here, so
    // data has to fit the buffer behind nAt.
    std::memcpy(session.m_abFrame + nAt, data.data(), data.size());
    // The length is kept in one byte, so data may hold at most 255 bytes.
    session.m_nDataLen = static_cast<unsigned char>(data.size());
}

Bytes NameBytes(const std::string& str)
{
    return Bytes(str.begin(), str.end());
}

TEST(TavikSessionRequest, BuildersGiveTheGoldenBytes)
{
    struct Case
    {
        const char* name;
        // Sets the indices and data the builder reads, then calls it; the order matters because
        // the builder works from that state.
        std::function<void(CTavikSession&)> build;
        Bytes expected;
    };
    const Case kCases[] = {
        {"protocol revision",
         [](CTavikSession& s) {
             s.m_nReqIndex = kOldRevision;
             s.m_nDataLen = 0;
             s.BuildRequestOld();
         },
         {0xC3, 0x01, 0x10, 0x10, 0xC6}},
        {"profile set",
         [](CTavikSession& s) {
             s.m_nReqIndex = kOldProfileSet;
             PlaceData(s, 3, {0x5D});
             s.BuildRequestOld();
         },
         {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6}},
        {"time zone ignores stray data",
         [](CTavikSession& s) {
             s.m_nReqIndex = kOldTimeZone;
             // The stray byte sets the data length to 1, yet the expected frame has length 1 for
             // the command alone: this request takes no data.
             PlaceData(s, 3, {0x77});
             s.BuildRequestOld();
         },
         {0xC3, 0x01, 0x46, 0x46, 0xC6}},
        {"old open file",
         [](CTavikSession& s) {
             s.m_nReqIndex = kOldFileRead;
             // Two bytes precede the name, so the payload is command + 2 + 10 characters = 13, the
             // 0x0D in the expected frame.
             Bytes data = {0x00, 0x03};
             const Bytes name = NameBytes("Adult1.prf");
             data.insert(data.end(), name.begin(), name.end());
             PlaceData(s, 3, data);
             s.BuildRequestOld();
         },
         {0xC3, 0x0D, 0x71, 0x00, 0x03, 'A', 'd', 'u', 'l', 't', '1', '.', 'p', 'r', 'f', 0x15,
          0xC6}},
        {"old remove profile",
         [](CTavikSession& s) {
             s.m_nReqIndex = kOldFileWrite;
             PlaceData(s, 3, {0x02, 'A', '1'});
             s.BuildRequestOld();
         },
         {0xC3, 0x04, 0x70, 0x02, 'A', '1', 0xE4, 0xC6}},
        {"open profile read",
         [](CTavikSession& s) {
             s.m_nCmdIndex = kRowFileRead;
             s.m_nReqIndex = kRowSub3;
             // This sub-command has no session byte, so its data starts at index 4 and the payload
             // is 73 03 01 02.
             PlaceData(s, 4, {0x01, 0x02});
             s.BuildRequest();
         },
         {0xC3, 0x04, 0x73, 0x03, 0x01, 0x02, 0x79, 0xC6}},
        {"open trend read",
         [](CTavikSession& s) {
             s.m_nCmdIndex = kRowFileRead;
             s.m_nReqIndex = kRowSub3;
             PlaceData(s, 4, {0x05, 0x02});
             s.BuildRequest();
         },
         {0xC3, 0x04, 0x73, 0x03, 0x05, 0x02, 0x7D, 0xC6}},
        {"list entry carries the session's low byte",
         [](CTavikSession& s) {
             // Only 0x34 of 0x1234 is sent, and the sum follows it: 0x73 + 0x01 + 0x34 = 0xA8.
             s.m_wSession = 0x1234;
             s.m_nCmdIndex = kRowFileRead;
             s.m_nReqIndex = kRowSub1;
             s.m_nDataLen = 0;
             s.BuildRequest();
         },
         {0xC3, 0x03, 0x73, 0x01, 0x34, 0xA8, 0xC6}},
        {"chunk read with offset",
         [](CTavikSession& s) {
             s.m_wSession = 7;
             s.m_nCmdIndex = kRowFileRead;
             s.m_nReqIndex = kRowSub5;
             // The offset goes high byte first: 00 00 01 00 is 256. Index 4 is left for the
             // session byte, which the builder fills in.
             PlaceData(s, 5, {0x00, 0x00, 0x01, 0x00});
             s.BuildRequest();
         },
         {0xC3, 0x07, 0x73, 0x05, 0x07, 0x00, 0x00, 0x01, 0x00, 0x80, 0xC6}},
        {"last chunk write",
         [](CTavikSession& s) {
             s.m_wSession = 2;
             s.m_nCmdIndex = kRowFileWrite;
             s.m_nReqIndex = kRowSub7;
             // Four offset bytes (128) and one byte of file data. The sum overflows a byte: 0x72 +
             // 0x07 + 0x02 + 0x80 + 0xAA = 0x1A5, sent as 0xA5.
             PlaceData(s, 5, {0x00, 0x00, 0x00, 0x80, 0xAA});
             s.BuildRequest();
         },
         {0xC3, 0x08, 0x72, 0x07, 0x02, 0x00, 0x00, 0x00, 0x80, 0xAA, 0xA5, 0xC6}},
        {"close keeps the last opener's command",
         [](CTavikSession& s) {
             s.m_wSession = 9;
             // The close goes out under whichever command row is still selected, here the write
             // row, hence 0x72 in front of sub-command 9.
             s.m_nCmdIndex = kRowFileWrite;
             s.m_nReqIndex = kRowSub9;
             s.m_nDataLen = 0;
             s.BuildRequest();
         },
         {0xC3, 0x03, 0x72, 0x09, 0x09, 0x84, 0xC6}},
        {"query 0x3A",
         [](CTavikSession& s) { s.BuildQuery3A(); },
         {0xC3, 0x06, 0x3A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x3C, 0xC6}},
        {"ZRS query announces 0x1035",
         [](CTavikSession& s) { s.BuildZrsQuery(); },
         {0xC3, 0x08, 0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x00, 0x72, 0xC6}},
        {"policy query",
         [](CTavikSession& s) { s.BuildPolicyQuery(); },
         {0xC3, 0x01, 0xC7, 0xC7, 0xC6}},
    };
    for (const Case& c : kCases) {
        // A new session per case keeps indices, data length and session number from leaking into
        // the next frame.
        CTavikSession session;
        c.build(session);
        EXPECT_EQ(Built(session), c.expected) << c.name;
    }
}

TEST(TavikSessionRequest, PayloadTooLongForAShortFrameIsRefused)
{
    CTavikSession session;
    session.m_nReqIndex = kOldFileWrite;
    session.m_nDataLen = 254; // 255 with the command: one too many
    EXPECT_FALSE(session.BuildRequestOld());
    // A refusal also clears the frame length, which is what keeps SendRequest from having anything
    // to send.
    EXPECT_EQ(session.m_wFrameLen, 0);

    session.m_nDataLen = 253;
    EXPECT_TRUE(session.BuildRequestOld());
    // The largest payload accepted is 254 bytes: 253 of data and the command. Start byte, length,
    // checksum and end byte bring the frame to 258.
    EXPECT_EQ(session.m_wFrameLen, 258);

    session.m_nCmdIndex = kRowFileWrite;
    session.m_nReqIndex = kRowSub5;
    // Command, sub-command and session byte take three places, so 252 data bytes again make 255,
    // one over the limit.
    session.m_nDataLen = 252; // 3 + 252
    EXPECT_FALSE(session.BuildRequest());
    // Nothing goes on the wire for a refused request.
    CScriptedConnection connection;
    session.Attach(&connection, nullptr);
    // The accepted 258-byte frame was built just before the refused one, so this also shows that a
    // stale frame is not sent.
    EXPECT_EQ(session.SendRequest(), 0);
    EXPECT_TRUE(connection.m_vecWrites.empty());
}

TEST(TavikSessionRequest, ComputeChecksumSumsThePayloadOfTheFrameBuffer)
{
    CTavikSession session;
    const Bytes frame = {0xC3, 0x03, 0xFF, 0x02, 0x10};
    std::memcpy(session.m_abFrame, frame.data(), frame.size());
    // Summing starts at index 2, behind the start and length bytes: 0xFF + 0x02 + 0x10 = 0x111,
    // cut to 0x11.
    EXPECT_EQ(session.ComputeChecksum(3), 0x11);
    EXPECT_EQ(session.ComputeChecksum(0), 0x00);
    EXPECT_EQ(session.ComputeChecksum(0xFFFF), 0x11); // clipped to the buffer, the rest is zero
}

// Every query puts its own frame on the wire and sets the read time-out.
TEST(TavikSessionRequest, QueriesWriteTheirFrames)
{
    struct Case
    {
        const char* name;
        // Stored in the session before the query. The two model rows differ only in this value:
        // 0x1020 asks with 0x29, 0x101F with 0x26.
        std::uint16_t wRev;
        std::function<int(CTavikSession&)> query;
        Bytes expected;
    };
    const Case kCases[] = {
        {"revision",
         0x1030,
         [](CTavikSession& s) { return s.QueryProtocolRevision(); },
         {0xC3, 0x01, 0x10, 0x10, 0xC6}},
        {"profile set",
         0x1030,
         [](CTavikSession& s) { return s.QueryProfileSet(); },
         {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6}},
        {"model from 0x1020",
         0x1020,
         [](CTavikSession& s) { return s.QueryModel(); },
         {0xC3, 0x02, 0x20, 0x29, 0x49, 0xC6}},
        {"model below 0x1020",
         0x101F,
         [](CTavikSession& s) { return s.QueryModel(); },
         {0xC3, 0x02, 0x20, 0x26, 0x46, 0xC6}},
        {"time zone",
         0x1030,
         [](CTavikSession& s) { return s.QueryTimeZone(); },
         {0xC3, 0x01, 0x46, 0x46, 0xC6}},
        {"0x3A",
         0x1030,
         [](CTavikSession& s) { return s.Query3A(); },
         {0xC3, 0x06, 0x3A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x3C, 0xC6}},
        {"ZRS",
         0x1035,
         [](CTavikSession& s) { return s.QueryZrsSupport(); },
         {0xC3, 0x08, 0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x00, 0x72, 0xC6}},
        {"policy",
         0x1035,
         [](CTavikSession& s) { return s.QueryPolicySupport(); },
         {0xC3, 0x01, 0xC7, 0xC7, 0xC6}},
    };
    for (const Case& c : kCases) {
        // Connection and window are declared ahead of the session, so they are destroyed after it
        // and the pointers given to Attach stay valid throughout.
        CScriptedConnection connection;
        CRecordingOwnerWindow window;
        CTavikSession session;
        session.Attach(&connection, &window);
        session.m_wProtocolRev = c.wRev;
        // A value no query uses, so that the 5000 expected below can only come from the query
        // itself.
        session.m_nReadTimeout = 1;
        EXPECT_EQ(c.query(session), 0) << c.name; // nothing answers
        // Exactly one write: an unanswered query is not repeated. The assertion also guards the
        // index on the next line.
        ASSERT_EQ(connection.m_vecWrites.size(), 1u) << c.name;
        EXPECT_EQ(connection.m_vecWrites[0], c.expected) << c.name;
        ASSERT_FALSE(connection.m_vecReadTimeouts.empty());
        EXPECT_EQ(connection.m_vecReadTimeouts[0], 5000u) << c.name;
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT) << c.name;
        EXPECT_EQ(window.BoxTexts(), std::vector<std::string>{kszTimeoutBox}) << c.name;
    }
}

} // namespace
