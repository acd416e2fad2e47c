/*
 * Drives a running simulator over a pty or TCP link and checks how injected faults change the
 * bytes, the timing or the life of the connection. A test puts its faults into the configuration
 * before Start, or adds them later through AddFault. It then sends requests through link.peer and
 * compares raw bytes, so that malformed and cut answers can be checked too. Tests that read the
 * simulator's logs stop it first.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "sim/SimTestLinks.h"

namespace {

// A frame is C3, the payload length, the payload, a checksum and C6. The checksum is the sum of
// the payload bytes alone: 10 + 10 + 35 gives 55 in the answer below.
const Bytes kRevisionRequest = {0xC3, 0x01, 0x10, 0x10, 0xC6};
const Bytes kRevisionAnswer = {0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6};

// Uses the steady clock, so setting the system time cannot upset a measurement. The cast cuts off
// fractions of a millisecond, so a result may read up to 1 ms short.
long MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

// The default command is the revision query most tests send. Skip and repeat counts keep the
// defaults of SSimFault, and the tests rely on those meaning the first matching request, once.
SSimFault Fault(ESimFault eFault, int nCmd = 0x10, int nSub = -1)
{
    SSimFault fault;
    fault.eFault = eFault;
    fault.nCmd = nCmd;
    fault.nSub = nSub;
    return fault;
}

class SimFaults : public ::testing::TestWithParam<ESimLink>
{};

// Each fault changes what goes back for the revision query; the next query is answered
// normally again (nTimes 1).
TEST_P(SimFaults, EachFaultShapesTheAnswerOnce)
{
    struct Case
    {
        const char* name;
        SSimFault fault;
        Bytes wire; // every byte that arrives within the read window
    };
    SSimFault nak = Fault(ESimFault::Nak);
    nak.nCode = 0x05;
    SSimFault error = Fault(ESimFault::ErrorCode);
    error.nCode = 0x09;
    SSimFault replace = Fault(ESimFault::Replace);
    // Only a payload: the simulator frames it and adds the checksum, 10 + 10 + 28 = 48.
    replace.vecBytes = {0x10, 0x10, 0x28};
    SSimFault raw = Fault(ESimFault::RawBytes);
    // Raw bytes go out unframed, so the whole frame is spelled out here, with its length written
    // as FF 00 03 instead of 03.
    raw.vecBytes = {0xC3, 0xFF, 0x00, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6};
    // Without bytes of its own this fault sends the payload 55 01 ahead of the real answer, as the
    // table expects.
    SSimFault unrelated = Fault(ESimFault::UnrelatedFirst);
    SSimFault ack = Fault(ESimFault::UnrelatedFirst);
    ack.vecBytes = {0x01, 0x10};
    const Case kCases[] = {
        {"silence", Fault(ESimFault::Silence), {}},
        {"bad checksum", Fault(ESimFault::BadChecksum), {0xC3, 0x03, 0x10, 0x10, 0x35, 0x56, 0xC6}},
        {"NAK", nak, {0xC3, 0x02, 0x02, 0x05, 0x07, 0xC6}},
        {"error code", error, {0xC3, 0x03, 0x10, 0x0B, 0x09, 0x24, 0xC6}},
        {"replaced", replace, {0xC3, 0x03, 0x10, 0x10, 0x28, 0x48, 0xC6}},
        {"raw long form", raw, raw.vecBytes},
        {"unrelated first",
         unrelated,
         {0xC3, 0x02, 0x55, 0x01, 0x56, 0xC6, 0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6}},
        {"ACK first",
         ack,
         {0xC3, 0x02, 0x01, 0x10, 0x11, 0xC6, 0xC3, 0x03, 0x10, 0x10, 0x35, 0x55, 0xC6}},
    };
    // A new link for each case starts the fault counts afresh and keeps late bytes of one case out
    // of the next.
    for (const Case& c : kCases) {
        SSimTestLink link(GetParam());
        link.Config().vecFaults.push_back(c.fault);
        ASSERT_TRUE(link.Start()) << c.name;
        ASSERT_TRUE(link.peer.Write(kRevisionRequest));
        // For silence one byte is asked for, and the read has to run out after 300 ms with
        // nothing. Otherwise exactly the expected number is asked for, and the short read that
        // follows catches surplus bytes.
        std::size_t nWant = c.wire.empty() ? 1 : c.wire.size();
        EXPECT_EQ(link.peer.ReadBytes(nWant, c.wire.empty() ? 300 : 2000), c.wire) << c.name;
        EXPECT_TRUE(link.peer.ReadBytes(1, 50).empty()) << c.name;
        ASSERT_TRUE(link.peer.Write(kRevisionRequest));
        EXPECT_EQ(link.peer.ReadFrame(2000), kRevisionAnswer) << c.name << " (second)";
    }
}

TEST_P(SimFaults, SplitAnswersArriveOneByteAtATime)
{
    SSimTestLink link(GetParam());
    SSimFault split = Fault(ESimFault::SplitBytes);
    link.Config().vecFaults.push_back(split);
    link.Config().nSplitPauseMs = 15;
    ASSERT_TRUE(link.Start());
    // Taken before the request is written, so that all six pauses fall inside the measured time.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.peer.Write(kRevisionRequest));
    Bytes first = link.peer.ReadBytes(1, 2000);
    EXPECT_EQ(first, Bytes{0xC3});
    EXPECT_EQ(link.peer.ReadBytes(6, 2000),
              Bytes(kRevisionAnswer.begin() + 1, kRevisionAnswer.end()));
    // Six pauses of 15 ms lie between the seven bytes.
    EXPECT_GE(MsSince(start), 6 * 15 - 5);
    EXPECT_GE(link.peer.LastReadCount(), 2);
}

TEST_P(SimFaults, AllAnswersSplitWhenConfigured)
{
    SSimTestLink link(GetParam());
    // Unlike a fault in vecFaults this setting is not used up, which is why the loop asks twice.
    // Each answer must take at least 6 * 10 - 5 = 55 ms.
    link.Config().bSplitAnswers = true;
    link.Config().nSplitPauseMs = 10;
    ASSERT_TRUE(link.Start());
    for (int i = 0; i < 2; ++i) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
        EXPECT_GE(MsSince(start), 6 * 10 - 5);
    }
}

TEST_P(SimFaults, SkipAndTimesChooseWhichRequestsSuffer)
{
    SSimTestLink link(GetParam());
    SSimFault nak = Fault(ESimFault::Nak);
    nak.nCode = 0x07;
    // Of the four revision queries below, the first is skipped, the second and third get the NAK
    // and the fourth is answered normally.
    nak.nSkip = 1;
    nak.nTimes = 2;
    link.Config().vecFaults.push_back(nak);
    ASSERT_TRUE(link.Start());
    const Bytes kNak = {0xC3, 0x02, 0x02, 0x07, 0x09, 0xC6};
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    // Index 2 is the first payload byte, after C3 and the length. at() throws on a missing answer,
    // which fails the test instead of reading past the end.
    EXPECT_EQ(link.peer.Ask({0x46}).at(2), 0x48); // another command does not count
    EXPECT_EQ(link.peer.Ask({0x10}), kNak);
    EXPECT_EQ(link.peer.Ask({0x10}), kNak);
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
}

TEST_P(SimFaults, DelayHoldsTheAnswerBack)
{
    SSimTestLink link(GetParam());
    SSimFault delay = Fault(ESimFault::Delay);
    delay.nDelayMs = 300;
    link.Config().vecFaults.push_back(delay);
    ASSERT_TRUE(link.Start());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    // The bound lies 10 ms under the delay to leave room for timer inaccuracy.
    EXPECT_GE(MsSince(start), 290);
}

TEST_P(SimFaults, InputDuringADelayIsLoggedWhenItArrives)
{
    SSimTestLink link(GetParam());
    SSimFault delay = Fault(ESimFault::Delay);
    delay.nDelayMs = 500;
    link.Config().vecFaults.push_back(delay);
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(link.peer.Write(kRevisionRequest));
    // Serves two purposes: it shows that the answer is being held back, and it places the next
    // frame about 200 ms into the 500 ms delay.
    EXPECT_TRUE(link.peer.ReadBytes(1, 200).empty());
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x11, 0x11, 0xC6}));
    EXPECT_EQ(link.peer.ReadFrame(2000), kRevisionAnswer);
    link.Sim().Stop();
    std::vector<SSimFrameRecord> vecFrames = link.Sim().Frames();
    ASSERT_EQ(vecFrames.size(), 2u);
    EXPECT_TRUE(vecFrames[1].bKeepAlive);
    // The difference is unsigned, so times in the wrong order would wrap to a huge value and fail
    // the upper bound.
    std::uint64_t nGap = vecFrames[1].nTimeMs - vecFrames[0].nTimeMs;
    // The keep-alive went out 200 ms after the request; logged after the delay it would lie
    // 500 ms or more behind it. The lower bound leaves room for the simulator having read the
    // request late on a loaded machine.
    EXPECT_GE(nGap, 100u);
    EXPECT_LT(nGap, 450u);
}

TEST_P(SimFaults, DropClosesTheLinkWithoutAnswering)
{
    SSimTestLink link(GetParam());
    // Bound to command 0x46, so the revision query before it is still answered and proves that the
    // link worked.
    link.Config().vecFaults.push_back(Fault(ESimFault::Drop, 0x46));
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    ASSERT_TRUE(link.peer.Write({0xC3, 0x01, 0x46, 0x46, 0xC6}));
    EXPECT_TRUE(link.peer.WaitClosed(2000));
    EXPECT_TRUE(link.peer.ReadBytes(1, 50).empty());
    link.Sim().Stop();
    // The request that caused the drop is counted as well: it is logged before the link goes.
    EXPECT_EQ(link.Sim().Requests().size(), 2u);
}

TEST_P(SimFaults, DropMidAnswerSendsHalfAFrame)
{
    SSimTestLink link(GetParam());
    link.Config().vecFaults.push_back(Fault(ESimFault::DropMidAnswer));
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(link.peer.Write(kRevisionRequest));
    // Asks for the whole seven-byte answer but gets 7 / 2 = 3 bytes, the start byte, the length
    // and one payload byte.
    EXPECT_EQ(link.peer.ReadBytes(7, 1000),
              Bytes(kRevisionAnswer.begin(), kRevisionAnswer.begin() + 3));
    EXPECT_TRUE(link.peer.WaitClosed(2000));
}

TEST_P(SimFaults, DropAfterAGivenNumberOfAnswers)
{
    SSimTestLink link(GetParam());
    link.Config().nDropAfterAnswers = 2;
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    // The link closes after the second answer without waiting for a third request, and that answer
    // still arrives whole.
    EXPECT_TRUE(link.peer.WaitClosed(2000));
}

TEST_P(SimFaults, FaultsAddedWhileRunningApply)
{
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
    // The fault counts from the moment it is added, so the query answered before does not use it
    // up.
    link.Sim().AddFault(Fault(ESimFault::Silence));
    ASSERT_TRUE(link.peer.Write(kRevisionRequest));
    EXPECT_TRUE(link.peer.ReadBytes(1, 300).empty());
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
}

// Runs each TEST_P above once per link kind; SimLinkName supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Links, SimFaults, ::testing::Values(ESimLink::Pty, ESimLink::Tcp),
                         SimLinkName);

TEST(SimFaultsTcp, TheNextConnectionIsServedAfterADrop)
{
    SSimTestLink link(ESimLink::Tcp);
    link.Config().vecFaults.push_back(Fault(ESimFault::Drop));
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(link.peer.Write(kRevisionRequest));
    EXPECT_TRUE(link.peer.WaitClosed(2000));
    ASSERT_TRUE(link.Connect());
    // The fault was used up on the first connection. If its count began again with each client,
    // this query would be dropped too.
    EXPECT_EQ(link.peer.Ask({0x10}), kRevisionAnswer);
}

} // namespace
