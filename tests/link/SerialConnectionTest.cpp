/*
 * Drives the serial connection against a pseudo-terminal: the connection opens the slave path as
 * its device, while the test plays the instrument at the other end with Send and Receive. Checks
 * cover the line settings, the ways an open can fail, which writes discard waiting input, and the
 * timing of keep-alives during a wait. Outcomes are read from return values, from the lines and
 * boxes the window recorded, and from the global g_nCommStatus, which is set before a Connect
 * whose effect on it is checked. Where the instrument must act during a Read, it runs in a thread
 * that is joined before its results are used.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <termios.h>
#include <thread>

#include "link/IapFrame.h"
#include "link/SerialConnection.h"
#include "platform/CommStatus.h"
#include "support/PtyPair.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the limits. The cast drops
// fractions: 4999.9 ms counts as 4999.
long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The connection keeps a raw pointer to the window, so the order of the members matters: they are
// destroyed in reverse, the connection first, while its window and terminal still exist.
struct SSerialFixture
{
    SSerialFixture()
    {
        connection.m_strDevice = pty.SlavePath();
        connection.m_pWnd = &window;
        connection.m_nSettleMs = 0;
    }
    CPtyPair pty;
    CRecordingOwnerWindow window;
    CSerialConnection connection;
};

TEST(SerialConnection, ConnectAppliesRawEightNoneOneAtEachFamilyRate)
{
    for (int nRate : {9600, 57600, 460800, 921600}) {
        SSerialFixture f;
        f.connection.m_nBaudRate = nRate;
        g_nCommStatus = COMM_SUCCESS;
        ASSERT_TRUE(f.connection.Connect()) << nRate;
        termios tio{};
        // Terminal settings belong to the device and not to a descriptor, so reading them through
        // the pair's own slave descriptor shows what Connect applied.
        ASSERT_EQ(::tcgetattr(f.pty.SlaveFd(), &tio), 0);
        const speed_t expected = nRate == 9600     ? B9600
                                 : nRate == 57600  ? B57600
                                 : nRate == 460800 ? B460800
                                                   : B921600;
        EXPECT_EQ(::cfgetospeed(&tio), expected) << nRate;
        EXPECT_EQ(::cfgetispeed(&tio), expected) << nRate;
        // CSIZE masks out the character-size field, which must equal CS8 as a whole. The next
        // check wants no parity, no second stop bit and no hardware flow control.
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        // These input, local and output flags would alter or hold back binary data: ICRNL turns
        // 0x0D into 0x0A, ISTRIP clears the top bit, IXON swallows 0x11 and 0x13, and ICANON waits
        // for a line end.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(f.window.StatusLines(),
                  std::vector<std::string>{"Setting up serial port connection."});
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        EXPECT_TRUE(f.window.Boxes().empty());
        f.connection.Disconnect();
        EXPECT_FALSE(f.connection.IsOpen());
    }
}

TEST(SerialConnection, RefusedRateFailsClosesThePortAndLeavesTheStatus)
{
    SSerialFixture f;
    f.connection.m_nBaudRate = 115200;
    // A time-out is stored beforehand as a marker. A Connect that wrote either success or a
    // connection failure would overwrite it and be noticed below.
    g_nCommStatus = COMM_TIMEOUT;
    EXPECT_FALSE(f.connection.Connect());
    EXPECT_EQ(f.window.StatusLines(), std::vector<std::string>{"Serial port connection failed."});
    EXPECT_TRUE(f.window.Boxes().empty());
    EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
    // The port is not left busy: a valid rate connects at once.
    EXPECT_FALSE(f.connection.IsOpen());
    f.connection.m_nBaudRate = 57600;
    EXPECT_TRUE(f.connection.Connect());
}

TEST(SerialConnection, OpenFailureShowsTheBoxSetsStatusSixAndSendsNoLine)
{
    CTempFolder folder;
    const std::string strRegularFile = folder.WriteFile("not-a-tty", "x");
    // The two devices fail at different points: the missing path cannot be opened, while the
    // regular file exists but is no terminal. Both must end in the same box and status.
    for (const std::string& strDevice : {folder / "missing", strRegularFile}) {
        CRecordingOwnerWindow window;
        CSerialConnection connection;
        connection.m_pWnd = &window;
        connection.m_strDevice = strDevice;
        g_nCommStatus = COMM_SUCCESS;
        EXPECT_FALSE(connection.Connect()) << strDevice;
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_EQ(window.Boxes()[0].strText, "Error: Unable to open COM");
        EXPECT_EQ(window.Boxes()[0].eIcon, MB_ICON_NONE);
        EXPECT_EQ(window.Boxes()[0].eButtons, MB_BUTTONS_OK);
        EXPECT_TRUE(window.StatusLines().empty());
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    }
}

TEST(SerialConnection, PortIsExclusiveEvenForTheSameProcess)
{
    SSerialFixture f;
    ASSERT_TRUE(f.connection.Connect());

    CRecordingOwnerWindow window2;
    CSerialConnection second;
    second.m_pWnd = &window2;
    second.m_strDevice = f.pty.SlavePath();
    g_nCommStatus = COMM_SUCCESS;
    EXPECT_FALSE(second.Connect());
    EXPECT_EQ(window2.BoxTexts(), std::vector<std::string>{"Error: Unable to open COM"});
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);

    // A second Connect of the open connection fails the same way and keeps the open port.
    EXPECT_FALSE(f.connection.Connect());
    ASSERT_TRUE(f.connection.IsOpen());
    // Sending a request and seeing it arrive proves that the port still works after the failed
    // second Connect, which IsOpen alone would not show.
    const Bytes request = {0xC3, 0x01, 0x10, 0x10, 0xC6};
    EXPECT_EQ(f.connection.Write(request.data(), 5), 5);
    EXPECT_EQ(f.pty.Receive(500, 5), request);

    // Once closed, the other may open it.
    f.connection.Disconnect();
    EXPECT_TRUE(second.Connect());
}

TEST(SerialConnection, DisconnectAndIoOnAClosedPortDoNothing)
{
    CSerialConnection connection;
    EXPECT_EQ(connection.m_nPort, 1);
    EXPECT_EQ(connection.m_nBaudRate, 9600);
    EXPECT_EQ(connection.DevicePath(), "/dev/ttyS0");
    connection.m_nPort = 4;
    // Port numbers count from 1 and device names from 0, so port 4 is ttyS3.
    EXPECT_EQ(connection.DevicePath(), "/dev/ttyS3");
    connection.Disconnect();
    connection.Disconnect();
    EXPECT_FALSE(connection.IsOpen());
    unsigned char abBuffer[16];
    const auto start = Clock::now();
    EXPECT_EQ(connection.Read(abBuffer, 16, 2000), 0);
    // The Read was allowed 2000 ms, so returning within 500 shows that a closed port is not waited
    // on.
    EXPECT_LT(MsSince(start), 500);
    EXPECT_EQ(connection.Write(abBuffer, 4), 0);
    EXPECT_EQ(connection.WriteRaw(abBuffer, 4), 0);
}

TEST(SerialConnection, RequestWriteDiscardsUnreadInputButRawAndKeepAliveWritesDoNot)
{
    SSerialFixture f;
    ASSERT_TRUE(f.connection.Connect());
    unsigned char abBuffer[256];

    // Stale input is dropped by a request write. (Keep-alives are 2 s apart here, so none
    // mixes into what the instrument side reads, however slowly this runs.)
    f.pty.Send({0x01, 0x02, 0x03});
    // The bytes must already be in the slave's input queue before the write. If they arrived after
    // it, the discard would find nothing and the Read below would return them.
    ASSERT_TRUE(f.pty.WaitSlaveReadable(1000));
    const Bytes request = {0xC3, 0x01, 0x10, 0x10, 0xC6};
    EXPECT_EQ(f.connection.Write(request.data(), 5), 5);
    EXPECT_EQ(f.pty.Receive(300, 5), request);
    EXPECT_EQ(f.connection.Read(abBuffer, 256, 10), 0);

    // Raw mode commands keep it.
    f.pty.Send({0x04, 0x05});
    ASSERT_TRUE(f.pty.WaitSlaveReadable(1000));
    const Bytes mode = {'M', 'O', 'D', 'E', '\r'};
    EXPECT_EQ(f.connection.WriteRaw(mode.data(), 5), 5);
    EXPECT_EQ(f.pty.Receive(300, 5), mode);
    ASSERT_EQ(f.connection.Read(abBuffer, 256, 1000), 2);
    EXPECT_EQ(abBuffer[0], 0x04);

    // Answer bytes that arrive between keep-alives all reach the reader.
    f.connection.m_nKeepAliveMs = 20;
    // The six-byte answer is sent in three pieces with pauses longer than the 20 ms keep-alive
    // interval, so keep-alives go out between the pieces. A keep-alive that flushed the input
    // could lose a piece.
    std::thread instrument([&f] {
        f.pty.Receive(70, 64); // let some keep-alives go out first
        f.pty.Send({0xC3, 0x02});
        f.pty.Receive(50, 64);
        f.pty.Send({0x20, 0x5D});
        f.pty.Receive(50, 64);
        f.pty.Send({0x7D, 0xC6});
    });
    Bytes received;
    // One Read may return just part of the answer, so pieces are collected until six bytes are
    // there. A result of 0 or less ends the loop, which would otherwise spin if bytes were lost.
    while (received.size() < 6) {
        const int n = f.connection.Read(abBuffer, 256, 2000);
        if (n <= 0) {
            break;
        }
        received.insert(received.end(), abBuffer, abBuffer + n);
    }
    instrument.join();
    EXPECT_EQ(received, (Bytes{0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6}));
}

// The keep-alive a wait writes must not cost the answer bytes that are already in the input
// queue; only a request write discards them.
TEST(SerialConnection, KeepAliveKeepsInputThatAlreadyArrived)
{
    // The using-declaration makes WriteKeepAlive callable from the test, so one keep-alive can be
    // written at a known moment, after the answer has arrived, without relying on the timing of a
    // Read.
    class CSerialProbe : public CSerialConnection
    {
    public:
        using CSerialConnection::WriteKeepAlive;
    };
    CPtyPair pty;
    CSerialProbe connection;
    connection.m_strDevice = pty.SlavePath();
    connection.m_nSettleMs = 0;
    ASSERT_TRUE(connection.Connect());

    const Bytes answer = {0xC3, 0x02, 0x20, 0x5D, 0x7D, 0xC6};
    pty.Send(answer);
    ASSERT_TRUE(pty.WaitSlaveReadable(1000));
    EXPECT_EQ(connection.WriteKeepAlive(), static_cast<int>(kIapKeepAlive.size()));
    EXPECT_EQ(pty.Receive(300, kIapKeepAlive.size()), kIapKeepAlive);
    unsigned char abBuffer[256];
    // With a time-out of 0 the Read does not wait, so the whole answer must have stayed in the
    // queue.
    ASSERT_EQ(connection.Read(abBuffer, 256, 0), static_cast<int>(answer.size()));
    EXPECT_EQ(Bytes(abBuffer, abBuffer + answer.size()), answer);
    connection.Disconnect();
}

// The one test with the real figures: a 5 s wait without input sends the keep-alive at about
// 2 s and 4 s and gives up after 5 s.
TEST(SerialConnection, RealWaitSendsKeepAliveAtTwoAndFourSeconds)
{
    SSerialFixture f;
    ASSERT_TRUE(f.connection.Connect());
    const auto start = Clock::now();
    std::vector<std::pair<long, Bytes>> vecArrivals;
    std::thread instrument([&] {
        // Listens 600 ms beyond the 5 s wait, so a keep-alive sent as the wait ends would be
        // counted too. The 50 ms slices keep the recorded times close to the real arrivals.
        while (MsSince(start) < 5600) {
            Bytes bytes = f.pty.Receive(50, 64);
            if (!bytes.empty()) {
                vecArrivals.emplace_back(MsSince(start), bytes);
            }
        }
    });
    unsigned char abBuffer[256];
    const int nRead = f.connection.Read(abBuffer, 256, 5000);
    const long nElapsed = MsSince(start);
    instrument.join();
    // Read returns 0 both for a time-out and for a lost link; IsLinkLost tells the two apart.
    EXPECT_EQ(nRead, 0);
    EXPECT_FALSE(f.connection.IsLinkLost());
    EXPECT_GE(nElapsed, 5000);
    EXPECT_LT(nElapsed, 5600);
    // The list is filled by the thread without a lock, so it may be looked at only after the join.
    ASSERT_EQ(vecArrivals.size(), 2u);
    EXPECT_EQ(vecArrivals[0].second, kIapKeepAlive);
    EXPECT_EQ(vecArrivals[1].second, kIapKeepAlive);
    EXPECT_NEAR(vecArrivals[0].first, 2000, 300);
    EXPECT_NEAR(vecArrivals[1].first, 4000, 300);
}

TEST(SerialConnection, ShortWaitsFollowTheSameRule)
{
    SSerialFixture f;
    ASSERT_TRUE(f.connection.Connect());
    unsigned char abBuffer[256];

    // Time-out 0: one attempt, then 0 on the next pass; neither the keep-alive interval nor
    // the poll slice is waited for.
    f.connection.m_nKeepAliveMs = 1000;
    auto start = Clock::now();
    EXPECT_EQ(f.connection.Read(abBuffer, 256, 0), 0);
    EXPECT_LT(MsSince(start), 500);
    EXPECT_TRUE(f.pty.Receive(20).empty());

    // 700 ms: keep-alives at about 200, 400 and 600 ms. (The margins of about 100 ms on
    // either side hold while a loaded machine wakes the wait late.)
    f.connection.m_nKeepAliveMs = 200;
    start = Clock::now();
    EXPECT_EQ(f.connection.Read(abBuffer, 256, 700), 0);
    EXPECT_GE(MsSince(start), 700);
    Bytes expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), kIapKeepAlive.begin(), kIapKeepAlive.end());
    }
    // The keep-alives were sent while nobody was receiving, so they come back as one run of bytes
    // and are compared with three copies laid end to end.
    EXPECT_EQ(f.pty.Receive(100), expected);

    // Input ends the wait at once.
    std::thread instrument([&f] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.pty.Send({0xAB});
    });
    start = Clock::now();
    EXPECT_EQ(f.connection.Read(abBuffer, 256, 3000), 1);
    EXPECT_LT(MsSince(start), 1000);
    instrument.join();
}

TEST(SerialConnection, HangUpEndsTheWaitAtOnce)
{
    SSerialFixture f;
    ASSERT_TRUE(f.connection.Connect());
    std::thread instrument([&f] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Closing the master hangs up the slave. The Read then has to return long before its 5000
        // ms and report the link as lost.
        f.pty.CloseMaster();
    });
    unsigned char abBuffer[256];
    const auto start = Clock::now();
    EXPECT_EQ(f.connection.Read(abBuffer, 256, 5000), 0);
    EXPECT_LT(MsSince(start), 1500);
    EXPECT_TRUE(f.connection.IsLinkLost());
    instrument.join();
}

} // namespace
