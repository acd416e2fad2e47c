#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"
#include "trend/RingReader.h"

namespace {

std::string Bytes(int n)
{
    std::string str;
    for (int i = 0; i < n; ++i) {
        str += static_cast<char>('a' + i % 26);
    }
    return str;
}

TEST(RingReader, ModIsEuclideanAndSixtyFourBit)
{
    struct Case
    {
        std::int64_t nValue;
        std::int64_t nModulus;
        std::int64_t nResult;
    };
    const Case kCases[] = {
        {5, 3, 2},
        {-1, 172800, 172799},
        {-172800, 172800, 0},
        {-172801, 172800, 172799},
        // A write position below the ring count, as an unsigned 32-bit sum would wrap it.
        {std::int64_t{2} - 0xFFFFFFFFll, 172800, (2 - 0xFFFFFFFFll) % 172800 + 172800},
        {0x1FFFFFFFEll, 60000, 0x1FFFFFFFEll % 60000},
        {7, 0, 0},
        {7, -3, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CRingReader::Mod(c.nValue, c.nModulus), c.nResult)
            << c.nValue << " mod " << c.nModulus;
    }
}

TEST(RingReader, SlotsWrapAndAreReadWholeOrNotAtAll)
{
    CTempFolder temp;
    // Base 2, four slots of 3 bytes, the last slot cut short by one byte.
    const std::string strPath = temp.WriteFile("ring.dat", "HDaaabbbcccdd");
    CRingReader ring;
    ASSERT_TRUE(ring.Open(strPath, 16));
    EXPECT_EQ(ring.Size(), 13u);
    char sz[4] = {};
    ASSERT_TRUE(ring.ReadSlot(2, 3, 4, 5, sz));
    EXPECT_EQ(std::string(sz, 3), "bbb");
    ASSERT_TRUE(ring.ReadSlot(2, 3, 4, -2, sz));
    EXPECT_EQ(std::string(sz, 3), "ccc");
    EXPECT_FALSE(ring.ReadSlot(2, 3, 4, 3, sz));
    EXPECT_FALSE(ring.ReadSlot(2, 3, 0, 0, sz));
    // Slots far past any file fail without overflow.
    EXPECT_FALSE(ring.ReadSlot(UINT64_MAX - 1, 16, 60000, 59999, sz));
    EXPECT_FALSE(ring.ReadAt(UINT64_MAX, sz, 2));
}

TEST(RingReader, BytesContinueAtTheStartWhenTheRingEnds)
{
    CTempFolder temp;
    const std::string strPath = temp.WriteFile("samples.dat", "0123456789");
    CRingReader ring;
    ASSERT_TRUE(ring.Open(strPath, 16));
    char sz[8] = {};

    // Two-byte samples from byte 6: 67, 89, then the start again.
    ring.SetPosition(6);
    std::string strRead;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ring.ReadNext(sz, 2));
        strRead += std::string(sz, 2);
    }
    EXPECT_EQ(strRead, "67890123");

    // A sample the rest of the file does not hold fails; the next read starts over.
    ring.SetPosition(7);
    ASSERT_TRUE(ring.ReadNext(sz, 2));
    EXPECT_FALSE(ring.ReadNext(sz, 2));
    EXPECT_TRUE(ring.AtEnd());
    ASSERT_TRUE(ring.ReadNext(sz, 2));
    EXPECT_EQ(std::string(sz, 2), "01");

    // A position past the end reads from the start.
    ring.SetPosition(1000);
    ASSERT_TRUE(ring.ReadNext(sz, 3));
    EXPECT_EQ(std::string(sz, 3), "012");
    // So does one so far past it that adding a read's size would carry round to a small
    // number, whichever read takes it; the window holds the file's bytes meanwhile.
    for (const std::uint64_t nPos : {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX - 2}) {
        ring.SetPosition(nPos);
        ASSERT_TRUE(ring.ReadNext(sz, 3)) << nPos;
        EXPECT_EQ(std::string(sz, 3), "012") << nPos;
        ring.SetPosition(nPos);
        const unsigned char* p = ring.Next(4);
        ASSERT_NE(p, nullptr) << nPos;
        EXPECT_EQ(std::string(p, p + 4), "0123") << nPos;
        EXPECT_EQ(ring.Position(), 4u);
    }

    // An extent shorter than the file ends the ring early.
    ring.SetExtent(4);
    ring.SetPosition(2);
    ASSERT_TRUE(ring.ReadNext(sz, 2));
    ASSERT_TRUE(ring.ReadNext(sz, 2));
    EXPECT_EQ(std::string(sz, 2), "01");
}

TEST(RingReader, RefillsItsWindowAcrossTheWholeFile)
{
    CTempFolder temp;
    const std::string strContent = Bytes(10000);
    const std::string strPath = temp.WriteFile("big.dat", strContent);
    CRingReader ring;
    ASSERT_TRUE(ring.Open(strPath, 64));
    std::string strRead;
    char c = 0;
    for (std::size_t i = 0; i < strContent.size() + 5; ++i) {
        ASSERT_TRUE(ring.ReadNext(&c, 1));
        strRead += c;
    }
    EXPECT_EQ(strRead, strContent + strContent.substr(0, 5));
    // A read larger than the window, and reads backwards.
    std::string strLarge(300, '\0');
    ASSERT_TRUE(ring.ReadAt(9000, &strLarge[0], 300));
    EXPECT_EQ(strLarge, strContent.substr(9000, 300));
    for (std::uint64_t nOffset : {9999u, 0u, 5000u, 4095u, 4096u}) {
        ASSERT_TRUE(ring.ReadAt(nOffset, &c, 1));
        EXPECT_EQ(c, strContent[nOffset]);
    }
}

// The sample reads of the trend exports take runs of whole samples from the window and read on
// with Next when a run ends: the bytes are those ReadNext gives one sample at a time, across
// window refills, the end of an extent that is no multiple of the width, and the wrap.
TEST(RingReader, RunsAndInPlaceReadsGiveTheBytesOfReadNext)
{
    CTempFolder temp;
    const std::string strPath = temp.WriteFile("samples.dat", Bytes(1000));
    struct Case
    {
        std::size_t nWidth;
        std::size_t nBuffer;
        std::uint64_t nExtent; // 0: the file
        std::uint64_t nStart;
    };
    const Case kCases[] = {
        {4, 64, 0, 0}, {4, 64, 998, 6}, {2, 16, 0, 999}, {1, 100, 333, 10}, {4, 4096, 0, 997},
    };
    for (const Case& c : kCases) {
        CRingReader expected;
        CRingReader runs;
        ASSERT_TRUE(expected.Open(strPath, c.nBuffer));
        ASSERT_TRUE(runs.Open(strPath, c.nBuffer));
        for (CRingReader* p : {&expected, &runs}) {
            if (c.nExtent != 0) {
                p->SetExtent(c.nExtent);
            }
            p->SetPosition(c.nStart);
        }
        const unsigned char* pRun = nullptr;
        std::size_t nRunLeft = 0;
        for (int i = 0; i < 700; ++i) {
            unsigned char abyExpected[4] = {};
            const bool bExpected = expected.ReadNext(abyExpected, c.nWidth);
            if (nRunLeft == 0) {
                nRunLeft = runs.TakeRun(c.nWidth, pRun);
            }
            const unsigned char* p = nullptr;
            if (nRunLeft != 0) {
                p = pRun;
                pRun += c.nWidth;
                --nRunLeft;
            } else {
                p = runs.Next(c.nWidth);
            }
            ASSERT_EQ(p != nullptr, bExpected) << "width " << c.nWidth << " read " << i;
            if (bExpected) {
                ASSERT_EQ(std::string(p, p + c.nWidth),
                          std::string(abyExpected, abyExpected + c.nWidth))
                    << "width " << c.nWidth << " read " << i;
            }
        }
    }
}

TEST(RingReader, OnlyRegularFilesOpen)
{
    CTempFolder temp;
    CRingReader ring;
    EXPECT_FALSE(ring.Open(temp / "missing.dat"));
    EXPECT_FALSE(ring.Open(temp.Path()));
    temp.WriteFile("empty.dat", "");
    ASSERT_TRUE(ring.Open(temp / "empty.dat"));
    char c = 0;
    EXPECT_FALSE(ring.ReadNext(&c, 1));
    EXPECT_FALSE(ring.ReadNext(&c, 1));
    // Names resolve without regard to case, as the instrument's file system does.
    temp.WriteFile("Chan/Events.dat", "x");
    ASSERT_TRUE(ring.Open(temp / "chan/EVENTS.DAT"));
    EXPECT_TRUE(ring.ReadNext(&c, 1));
    EXPECT_EQ(c, 'x');
    ring.Close();
    EXPECT_FALSE(ring.IsOpen());
    EXPECT_FALSE(ring.ReadNext(&c, 1));
}

} // namespace
