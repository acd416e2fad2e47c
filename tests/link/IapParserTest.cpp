/*
 * Checks how frames are cut out of a byte stream, first with short sequences worked out by hand,
 * then with random streams. A frame is C3, a length, the payload, a checksum and C6; the checksum
 * is the low byte of the payload's sum. One ExtractFrame call adds its input to what the parser
 * already holds and returns at most one frame, so what follows that frame needs further calls with
 * empty input. Bytes of an unfinished frame stay buffered between calls, so tests that must not
 * affect each other use a parser of their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "link/IapFrame.h"
#include "link/IapParser.h"
#include "support/DiagCapture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Feeds each piece in turn, draining the parser after each, and returns every frame found.
std::vector<Bytes> FeedAll(CIapParser& parser, const std::vector<Bytes>& vecPieces)
{
    std::vector<Bytes> vecFrames;
    for (const Bytes& piece : vecPieces) {
        Bytes frame = parser.ExtractFrame(piece);
        while (!frame.empty()) {
            vecFrames.push_back(frame);
            // Empty input adds nothing and only asks for the next buffered frame. An empty answer
            // ends the draining, and a rejected frame gives one too, so this suits streams of
            // valid frames.
            frame = parser.ExtractFrame({});
        }
    }
    return vecFrames;
}

TEST(IapParser, SingleCallCases)
{
    struct Case
    {
        const char* name;
        Bytes in;
        Bytes out;
        // Bytes still buffered after the call.
        std::size_t nLeft;
    };
    // For the payload C3 C6 the sum is 0x189, so the checksum is 0x89. In the skipped-start case
    // the length 1 puts the end at index 4, which holds 00, so the scan goes on to the C3 at index
    // 5.
    const Case kCases[] = {
        {"empty payload", {0xC3, 0x00, 0x00, 0xC6}, {0xC3, 0x00, 0x00, 0xC6}, 0},
        {"short frame",
         {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6},
         {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6},
         0},
        {"bad checksum empties the buffer", {0xC3, 0x02, 0x20, 0x5D, 0x7E, 0xC6}, {}, 0},
        {"leading garbage dropped",
         {0x01, 0x02, 0xC3, 0x00, 0x00, 0xC6},
         {0xC3, 0x00, 0x00, 0xC6},
         0},
        {"no start byte", {0x01, 0x02, 0x03}, {}, 0},
        {"lone start byte kept", {0xC3}, {}, 1},
        {"start byte without its end skipped",
         {0xC3, 0x01, 0x00, 0x00, 0x00, 0xC3, 0x00, 0x00, 0xC6},
         {0xC3, 0x00, 0x00, 0xC6},
         0},
        {"long form",
         {0xC3, 0xFF, 0x00, 0x02, 0x20, 0x5D, 0x7D, 0xC6},
         {0xC3, 0xFF, 0x00, 0x02, 0x20, 0x5D, 0x7D, 0xC6},
         0},
        {"checksum may be 0xC3", {0xC3, 0x01, 0xC3, 0xC3, 0xC6}, {0xC3, 0x01, 0xC3, 0xC3, 0xC6}, 0},
        {"payload may hold C3 and C6",
         {0xC3, 0x02, 0xC3, 0xC6, 0x89, 0xC6},
         {0xC3, 0x02, 0xC3, 0xC6, 0x89, 0xC6},
         0},
    };
    for (const Case& c : kCases) {
        CIapParser parser;
        EXPECT_EQ(parser.ExtractFrame(c.in), c.out) << c.name;
        EXPECT_EQ(parser.BufferedBytes(), c.nLeft) << c.name;
    }
}

TEST(IapParser, EveryOtherChecksumByteIsRejectedAndLeavesNothing)
{
    // 20 + 5D is 7D, the one value left out. The loop also passes C3 as the checksum: a scan
    // resumed inside the rejected frame would take it for a new start and leave bytes behind.
    for (int nSum = 0; nSum < 256; ++nSum) {
        if (nSum == 0x7D) {
            continue;
        }
        CIapParser parser;
        EXPECT_TRUE(
            parser.ExtractFrame({0xC3, 0x02, 0x20, 0x5D, static_cast<unsigned char>(nSum), 0xC6})
                .empty())
            << nSum;
        EXPECT_EQ(parser.BufferedBytes(), 0u) << nSum;
    }
}

TEST(IapParser, DiagnosticLines)
{
    CDiagCapture capture;
    CIapParser parser;
    parser.ExtractFrame({0xC3, 0x02, 0x20, 0x5D, 0x7E, 0xC6});
    EXPECT_TRUE(capture.Contains("Bad IAP Message: CSUM check Failed\n"));
    capture.Clear();
    // A length of 5 in the long form needs 1 + 3 + 5 + 1 + 1 = 11 bytes. Only 4 and then 5 are
    // there, so each of the two calls reports the shortage.
    parser.ExtractFrame({0xC3, 0xFF, 0x00, 0x05});
    parser.ExtractFrame({0x20});
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Max Len", "Max Len"}));
}

TEST(IapParser, FrameCompletedByLaterCall)
{
    CIapParser parser;
    EXPECT_TRUE(parser.ExtractFrame({0xC3}).empty());
    EXPECT_EQ(parser.ExtractFrame({0x02, 0x20, 0x5D, 0x7D, 0xC6}),
              (Bytes{0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6}));
}

TEST(IapParser, IncompleteCandidateHoldsTheScanUntilItsEndArrives)
{
    CIapParser parser;
    // The first 0xC3 announces 10 bytes; a whole frame lies behind it.
    EXPECT_TRUE(parser.ExtractFrame({0xC3, 0x0A, 0xC3, 0x00, 0x00, 0xC6}).empty());
    // Its end position arrives and holds no 0xC6: the scan moves on and finds the later frame.
    EXPECT_TRUE(parser.ExtractFrame({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}).empty());
    // With a payload of 10 the end lies at index 1 + 1 + 10 + 1 = 13. The first 6 and 7 bytes fill
    // indexes 0 to 12, so this single byte is what settles the candidate.
    EXPECT_EQ(parser.ExtractFrame({0x00}), (Bytes{0xC3, 0x00, 0x00, 0xC6}));
}

TEST(IapParser, SecondFrameOfOneCallIsReturnedByTheNextCall)
{
    CIapParser parser;
    EXPECT_EQ(parser.ExtractFrame({0xC3, 0x00, 0x00, 0xC6, 0xC3, 0x01, 0x11, 0x11, 0xC6}),
              (Bytes{0xC3, 0x00, 0x00, 0xC6}));
    EXPECT_EQ(parser.ExtractFrame({}), kIapKeepAlive);
    EXPECT_TRUE(parser.ExtractFrame({}).empty());
}

TEST(IapParser, AnswerBehindACorruptedFrameIsKept)
{
    CIapParser parser;
    const Bytes answer = BuildIapFrame({0x20, 0x5D});
    Bytes stream = {0xC3, 0x02, 0x20, 0x5D, 0x7E, 0xC6};
    stream.insert(stream.end(), answer.begin(), answer.end());
    // The rejection ends this call with an empty answer although a whole frame follows. An empty
    // result therefore does not mean that the buffer is empty.
    EXPECT_TRUE(parser.ExtractFrame(stream).empty());
    EXPECT_EQ(parser.ExtractFrame({}), answer);
}

TEST(IapParser, RejectedLongCandidateDoesNotChangeALaterShortOne)
{
    CIapParser parser;
    // C3 FF 00 00 announces an empty long-form payload whose end (index 5) is not C6.
    const Bytes stream = {0xC3, 0xFF, 0x00, 0x00, 0x00, 0x01, 0xC3, 0x00, 0x00, 0xC6};
    // The short frame starts at index 6 and ends at 6 + 3 = 9. If the three length bytes of the
    // rejected candidate still counted, its end would be sought at index 11, past the 10 bytes
    // given.
    EXPECT_EQ(parser.ExtractFrame(stream), (Bytes{0xC3, 0x00, 0x00, 0xC6}));
}

TEST(IapParser, HelperFunctions)
{
    const Bytes frame = {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6};
    // Both indexes are inclusive. A last index of 0 means up to the end, and a first index behind
    // a non-zero last one gives an empty result.
    EXPECT_EQ(CIapParser::CopyRange(frame, 2, 3), (Bytes{0x20, 0x5D}));
    EXPECT_EQ(CIapParser::CopyRange(frame, 4, 0), (Bytes{0x7D, 0xC6}));
    EXPECT_TRUE(CIapParser::CopyRange(frame, 4, 3).empty());
    int nLenBytes = 0;
    EXPECT_EQ(CIapParser::GetPayloadLength(frame, nLenBytes), 2);
    EXPECT_EQ(nLenBytes, 1);
    // FF announces two more length bytes, high byte first: 01 02 is 258. The count of length
    // bytes, 3 here, includes the FF.
    EXPECT_EQ(CIapParser::GetPayloadLength({0xC3, 0xFF, 0x01, 0x02}, nLenBytes), 0x0102);
    EXPECT_EQ(nLenBytes, 3);
    EXPECT_EQ(BuildIapFrame({}), (Bytes{0xC3, 0x00, 0x00, 0xC6}));
    EXPECT_EQ(BuildIapFrame({0x11}), kIapKeepAlive);
}

// Any stream of valid frames, cut anywhere, gives the same frames in order.
TEST(IapParser, RandomCutsGiveTheSameFrames)
{
    // With a fixed seed each run draws the same streams, so a round number in a failure message
    // points to the same data again.
    const unsigned nSeed = 20261219;
    std::printf("seed %u\n", nSeed);
    std::mt19937 random(nSeed);
    for (int nRound = 0; nRound < 200; ++nRound) {
        std::vector<Bytes> vecExpected;
        Bytes stream;
        const int nFrames = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < nFrames; ++f) {
            // Lengths run from 0 to 299. From 255 up they cannot stand in the single length byte,
            // where FF announces the long form.
            Bytes payload(random() % 300);
            for (unsigned char& b : payload) {
                // At least a quarter of the payload bytes on average are C3, so false starts are
                // common and a parser that lost its place would soon show it.
                b = static_cast<unsigned char>(random() % 4 == 0 ? 0xC3 : random() % 256);
            }
            vecExpected.push_back(BuildIapFrame(payload));
            stream.insert(stream.end(), vecExpected.back().begin(), vecExpected.back().end());
        }
        std::vector<Bytes> vecPieces;
        std::size_t i = 0;
        while (i < stream.size()) {
            // Pieces are 1 to 40 bytes long, the last one clamped to what is left. Cuts can fall
            // between any two bytes, also inside a length, and the minimum of 1 keeps the loop
            // moving.
            const std::size_t n = std::min<std::size_t>(1 + random() % 40, stream.size() - i);
            vecPieces.emplace_back(stream.begin() + static_cast<long>(i),
                                   stream.begin() + static_cast<long>(i + n));
            i += n;
        }
        CIapParser parser;
        EXPECT_EQ(FeedAll(parser, vecPieces), vecExpected) << "round " << nRound;
    }
}

} // namespace
