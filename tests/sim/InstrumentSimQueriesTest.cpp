/*
 * Checks the simulated instrument from the client's side, over a pseudo-terminal and over TCP. A
 * test sets the configuration, starts the link, exchanges frames through the peer, and in many
 * cases stops the simulator and compares its own records with what was sent. The configuration has
 * to be set before the start. A frame is 0xC3, the payload length, the payload, the low byte of
 * the payload's sum and 0xC6, so indexes into an answer are two higher than those in the payload.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "sim/SimTestLinks.h"

namespace {

// The parameter is the link type, so each TEST_P below runs once on the pseudo-terminal and once
// on TCP.
class SimQueries : public ::testing::TestWithParam<ESimLink>
{};

// The default instrument: revision 0x1035, Tavik model byte 0x41, serial 123456789, profile
// set 11, zone "America/Chicago", ZRS and policy supported.
TEST_P(SimQueries, AnswersEveryQueryWithItsGoldenFrame)
{
    struct Case
    {
        const char* name;
        Bytes request;
        Bytes answer;
    };
    // Whole frames are spelled out so that framing and checksum are tested along with the content.
    // For the policy answer, C7 + 03 + E9 is 0x1B3, sent as B3. In the serial answer, length 0x15
    // is 2 + 12 + 1 + 6 bytes, and 123456789 appears as 07 5B CD 15 after two zero bytes.
    const Case kCases[] = {
        {"revision", {0xC3, 0x01, 0x10, 0x10, 0xC6}, {0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6}},
        {"profile set",
         {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6},
         {0xC3, 0x03, 0x20, 0x5D, 0x0B, 0x88, 0xC6}},
        {"model and serial",
         {0xC3, 0x02, 0x20, 0x29, 0x49, 0xC6},
         {0xC3, 0x15, 0x20, 0x29, 0x10, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x07, 0x5B, 0xCD, 0x15, 0x13, 0xC6}},
        {"model text",
         {0xC3, 0x02, 0x20, 0x26, 0x46, 0xC6},
         {0xC3, 0x0F, 0x20, 0x26, 0x54, 0x61, 0x6C, 0x76, 0x65, 0x78, 0x37, 0x2D, 0x32, 0x30, 0x31,
          0x32, 0x00, 0xE3, 0xC6}},
        {"time zone", {0xC3, 0x01, 0x46, 0x46, 0xC6}, {0xC3, 0x11, 0x48, 0x41, 0x6D, 0x65, 0x72,
                                                       0x69, 0x63, 0x61, 0x2F, 0x43, 0x68, 0x69,
                                                       0x63, 0x61, 0x67, 0x6F, 0x00, 0xD7, 0xC6}},
        {"query 3A",
         {0xC3, 0x06, 0x3A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x3C, 0xC6},
         {0xC3, 0x06, 0x3A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x3C, 0xC6}},
        {"ZRS support",
         {0xC3, 0x08, 0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x00, 0x72, 0xC6},
         {0xC3, 0x08, 0x2B, 0x02, 0x10, 0x35, 0x00, 0x00, 0x00, 0x01, 0x73, 0xC6}},
        {"policy support",
         {0xC3, 0x01, 0xC7, 0xC7, 0xC6},
         {0xC3, 0x05, 0xC7, 0x03, 0xE9, 0x00, 0x00, 0xB3, 0xC6}},
        {"unknown command", {0xC3, 0x01, 0x44, 0x44, 0xC6}, {0xC3, 0x02, 0x02, 0x01, 0x03, 0xC6}},
    };
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    // Each answer is read before the next request goes out, so the simulator's records line up
    // with the table by index.
    for (const Case& c : kCases) {
        ASSERT_TRUE(link.peer.Write(c.request)) << c.name;
        EXPECT_EQ(link.peer.ReadFrame(2000), c.answer) << c.name;
    }
    link.Sim().Stop();
    std::vector<SSimFrameRecord> vecRequests = link.Sim().Requests();
    ASSERT_EQ(vecRequests.size(), sizeof(kCases) / sizeof(kCases[0]));
    for (std::size_t i = 0; i < vecRequests.size(); ++i) {
        EXPECT_EQ(vecRequests[i].vecRaw, kCases[i].request) << kCases[i].name;
        // Byte 2 of a frame is the command, after the start byte and the length.
        EXPECT_EQ(vecRequests[i].nCmd, kCases[i].request[2]) << kCases[i].name;
        EXPECT_EQ(vecRequests[i].vecAnswer, kCases[i].answer) << kCases[i].name;
    }
    EXPECT_EQ(vecRequests[1].nSub, 0x5D);
    // A payload of one byte has no subcommand, which the record shows as -1.
    EXPECT_EQ(vecRequests[0].nSub, -1);
}

TEST_P(SimQueries, ConfigurationShapesTheAnswers)
{
    SSimTestLink link(GetParam());
    // This replaces the whole configuration, so it has to come before the single fields set below.
    link.Config() = SSimConfig::ForFamily("Morlan");
    link.Config().wProtocolRev = 0x1017;
    link.Config().nSerial = 0xA1B2C3D4E5F6ull;
    link.Config().strTimeZone = "";
    link.Config().nProfileSet = 10;
    link.Config().bZrsCapable = false;
    link.Config().bPolicySupported = false;
    ASSERT_TRUE(link.Start());

    // Ask takes the bare payload, while Write needs a complete frame.
    EXPECT_EQ(link.peer.Ask({0x10}), (Bytes{0xC3, 0x03, 0x10, 0x10, 0x17, 0x37, 0xC6}));
    Bytes model = link.peer.Ask({0x20, 0x29});
    // 25 bytes are 21 of payload plus start, length, checksum and end. The model byte is payload
    // index 14, so index 16 here, and the six serial bytes follow from 17 to 22.
    ASSERT_EQ(model.size(), 25u);
    EXPECT_EQ(model[16] & 0x0F, 6);
    EXPECT_EQ(Bytes(model.begin() + 17, model.begin() + 23),
              (Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
    EXPECT_EQ(link.peer.Ask({0x46}), (Bytes{0xC3, 0x02, 0x48, 0x00, 0x48, 0xC6}));
    EXPECT_EQ(link.peer.Ask({0x20, 0x5D}), (Bytes{0xC3, 0x03, 0x20, 0x5D, 0x0A, 0x87, 0xC6}));
    Bytes zrs = link.peer.Ask({0x2B, 0x02, 0x10, 0x35, 0, 0, 0, 0});
    ASSERT_EQ(zrs.size(), 12u);
    EXPECT_EQ(zrs[9] & 0x01, 0);
    EXPECT_EQ(link.peer.Ask({0xC7}), (Bytes{0xC3, 0x05, 0xC7, 0, 0, 0, 0, 0xC7, 0xC6}));
    Bytes name = link.peer.Ask({0x20, 0x26});
    // Four bytes are dropped in front (start, length, 20 26) and three at the end (the text's
    // zero, checksum, end byte).
    EXPECT_EQ(std::string(name.begin() + 4, name.end() - 3), "Kiv97");
}

TEST_P(SimQueries, NeverAnswersTheKeepAliveAndIgnoresTheSerialModeCommands)
{
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x11, 0x11, 0xC6}));
    EXPECT_TRUE(link.peer.ReadBytes(1, 300).empty());

    ASSERT_TRUE(link.peer.WriteText("GWVNQ"));
    ASSERT_TRUE(link.peer.WriteText("JBQZ"));
    // Both frames go out in one write, so the simulator has to split them itself. The only answer
    // expected is the one to 0x10.
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x11, 0x11, 0xC6, 0xC3, 0x01, 0x10, 0x10, 0xC6}));
    EXPECT_EQ(link.peer.ReadFrame(2000), (Bytes{0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6}));
    EXPECT_TRUE(link.peer.ReadBytes(1, 200).empty());

    link.Sim().Stop();
    // Keep-alives are counted apart and do not appear among the requests: two were sent, and only
    // the revision query is listed.
    EXPECT_EQ(link.Sim().KeepAliveCount(), 2u);
    Bytes unframed = link.Sim().UnframedBytes();
    EXPECT_EQ(std::string(unframed.begin(), unframed.end()), "GWVNQJBQZ");
    ASSERT_EQ(link.Sim().Requests().size(), 1u);
    EXPECT_EQ(link.Sim().Requests()[0].nCmd, 0x10);
}

TEST_P(SimQueries, LogsAndIgnoresFramesWithABadChecksum)
{
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    // The sum of the payload is 0x10, but the frame carries 0x11.
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x10, 0x11, 0xC6}));
    EXPECT_TRUE(link.peer.ReadBytes(1, 300).empty());
    link.Sim().Stop();
    std::vector<SSimFrameRecord> vecFrames = link.Sim().Frames();
    // Frames() keeps the damaged frame, marked as such, while Requests() leaves it out.
    ASSERT_EQ(vecFrames.size(), 1u);
    EXPECT_TRUE(vecFrames[0].bFrame);
    EXPECT_FALSE(vecFrames[0].bChecksumOk);
    EXPECT_TRUE(link.Sim().Requests().empty());
}

TEST_P(SimQueries, AStalledFrameStartDoesNotSwallowTheNextRequest)
{
    SSimTestLink link(GetParam());
    link.Config().nStallMs = 100;
    ASSERT_TRUE(link.Start());
    // 0xC3 0x40 announces 64 payload bytes that never come.
    ASSERT_TRUE(link.peer.Write({0xC3, 0x40, 0x01}));
    // This wait is longer than the 100 ms stall limit, so the simulator gives up on the partial
    // frame first. Sent sooner, the next request could be taken as part of the 64 missing bytes.
    EXPECT_TRUE(link.peer.ReadBytes(1, 300).empty());
    EXPECT_EQ(link.peer.Ask({0x10}), (Bytes{0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6}));
    link.Sim().Stop();
    EXPECT_EQ(link.Sim().UnframedBytes(), (Bytes{0xC3, 0x40, 0x01}));
}

TEST_P(SimQueries, ServesTheNextClientAfterTheFirstLeaves)
{
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask({0x10}).size(), 7u);
    link.peer.Close();
    // Waiting until the simulator has seen the first client leave keeps the two connections apart.
    EXPECT_TRUE(link.Sim().WaitForClientGone(2000));
    ASSERT_TRUE(link.Connect());
    EXPECT_EQ(link.peer.Ask({0x10}).size(), 7u);
    link.Sim().Stop();
    // The count covers clients over the whole run, not those connected now, and they are numbered
    // from 1.
    EXPECT_EQ(link.Sim().ClientCount(), 2);
    EXPECT_EQ(link.Sim().Requests().back().nClient, 2);
}

TEST_P(SimQueries, StopsPromptlyWhileIdleAndWhileDelayingAnAnswer)
{
    SSimTestLink link(GetParam());
    link.Config().vecFaults.push_back({ESimFault::Delay, 0x10, -1, 0, 1, 0, {}, 10000});
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x10, 0x10, 0xC6}));
    // The request must have arrived before the clock starts, or the test would time the stopping
    // of an idle simulator instead of one holding back an answer.
    ASSERT_TRUE(link.Sim().WaitForRequests(1, 2000));
    auto start = std::chrono::steady_clock::now();
    link.Sim().Stop();
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
    EXPECT_LT(nMs, 500);
    EXPECT_FALSE(link.Sim().IsRunning());
    // The delayed answer is dropped by the stop, not sent early.
    EXPECT_TRUE(link.peer.ReadBytes(1, 50).empty());
}

INSTANTIATE_TEST_SUITE_P(Links, SimQueries, ::testing::Values(ESimLink::Pty, ESimLink::Tcp),
                         SimLinkName);

TEST(SimTcp, FallbackPortAnswersWhenTheFirstRefuses)
{
    SSimTestLink link(ESimLink::Tcp, ESimTcpPorts::FallbackOnly);
    // Only the harness is started, since link.Start() would also connect the peer, and this test
    // has to try the two ports itself.
    ASSERT_TRUE(link.harness.Start());
    ASSERT_NE(link.harness.Port(), 0);
    ASSERT_NE(link.harness.FallbackPort(), 0);
    EXPECT_FALSE(link.peer.ConnectTcp(link.harness.Port()));
    ASSERT_TRUE(link.peer.ConnectTcp(link.harness.FallbackPort()));
    EXPECT_EQ(link.peer.Ask({0x10}).size(), 7u);
    EXPECT_EQ(link.harness.Tcp().ClientPort(), link.harness.FallbackPort());
}

TEST(SimTcp, EphemeralPortsDiffer)
{
    SSimTestLink a(ESimLink::Tcp, ESimTcpPorts::WithFallback);
    SSimTestLink b(ESimLink::Tcp);
    // Both simulators run at the same time, so their ports have to differ.
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    EXPECT_NE(a.harness.Port(), b.harness.Port());
    EXPECT_NE(a.harness.Port(), a.harness.FallbackPort());
    ASSERT_TRUE(a.peer.ConnectTcp(a.harness.FallbackPort()));
    EXPECT_EQ(a.peer.Ask({0x10}).size(), 7u);
}

TEST(SimPty, SlaveIsRawAndEightBitClean)
{
    SSimTestLink link(ESimLink::Pty);
    // A terminal that is not raw could alter these bytes: CR and LF may be translated, 0x11 and
    // 0x13 taken as flow control and 0x7F as erase. 0xC3 and 0xC6 are the frame's own markers, so
    // the reader must go by the length and not search for the end byte.
    link.Config().strModelName = std::string("\xC3\xC6\r\n\x11\x13\x7F", 7);
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.harness.SlavePath().rfind("/dev/pts/", 0), 0u);
    Bytes answer = link.peer.Ask({0x20, 0x26});
    // 14 is two framing bytes, 20 26, seven text bytes, the closing zero, checksum and end byte.
    ASSERT_EQ(answer.size(), 14u);
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.begin() + 11),
              (Bytes{0xC3, 0xC6, 0x0D, 0x0A, 0x11, 0x13, 0x7F}));
}

} // namespace
