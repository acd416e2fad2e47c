// The waiting rule every connection shares, on a pipe: how many read attempts a wait makes,
// when the keep-alive goes out, and how a time-out of 0 and a hang-up end it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "link/Connection.h"
#include "link/IapFrame.h"
#include "support/DiagCapture.h"

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A connection whose input is the read end of a pipe; it counts its read attempts and the
// keep-alives it writes.
class CPipeConnection : public CConnection
{
public:
    CPipeConnection()
    {
        int afd[2] = {-1, -1};
        if (::pipe2(afd, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_fdRead = afd[0];
            m_fdWrite = afd[1];
        }
    }
    ~CPipeConnection() override
    {
        CloseInput();
        if (m_fdRead >= 0) {
            ::close(m_fdRead);
        }
    }
    CPipeConnection(const CPipeConnection&) = delete;
    CPipeConnection& operator=(const CPipeConnection&) = delete;

    int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) override
    {
        return WaitAndRead(pBuffer, nMax, nTimeoutMs, m_fdRead, "pipe timeout\n",
                           [this](unsigned char* p, int n) {
                               ++m_nAttempts;
                               const ssize_t nRead = ::read(m_fdRead, p, static_cast<size_t>(n));
                               if (nRead > 0) {
                                   return static_cast<int>(nRead);
                               }
                               if (nRead == 0 && m_bEndReadsEmpty) {
                                   return 0;
                               }
                               return nRead < 0 && errno == EAGAIN ? 0 : -1;
                           });
    }
    int Write(const unsigned char* pBuffer, int nLength) override
    {
        if (std::vector<unsigned char>(pBuffer, pBuffer + nLength) == kIapKeepAlive) {
            m_vecKeepAliveMs.push_back(MsSince(m_start));
        }
        return nLength;
    }
    bool Connect() override { return true; }
    void Disconnect() override {}

    // What the instrument sends, and its hang-up.
    void Send(const std::vector<unsigned char>& vecBytes)
    {
        ASSERT_EQ(::write(m_fdWrite, vecBytes.data(), vecBytes.size()),
                  static_cast<ssize_t>(vecBytes.size()));
    }
    void CloseInput()
    {
        if (m_fdWrite >= 0) {
            ::close(m_fdWrite);
            m_fdWrite = -1;
        }
    }
    void StartClock()
    {
        m_start = Clock::now();
        m_nAttempts = 0;
        m_vecKeepAliveMs.clear();
    }

    int m_nAttempts = 0;
    std::vector<long> m_vecKeepAliveMs;
    // Like a raw terminal, the end of input reads as "nothing yet": only poll() tells.
    bool m_bEndReadsEmpty = false;

private:
    int m_fdRead = -1;
    int m_fdWrite = -1;
    Clock::time_point m_start = Clock::now();
};

TEST(ConnectionWait, TimeOutZeroMakesOneAttempt)
{
    CPipeConnection connection;
    unsigned char abBuffer[256];

    // Bytes that are already there are delivered even without any time to wait.
    connection.Send({0xC3, 0x00});
    connection.StartClock();
    EXPECT_EQ(connection.Read(abBuffer, 256, 0), 2);
    EXPECT_EQ(connection.m_nAttempts, 1);

    // Nothing there: one attempt, and the next pass gives up.
    CDiagCapture diag;
    connection.StartClock();
    const auto start = Clock::now();
    EXPECT_EQ(connection.Read(abBuffer, 256, 0), 0);
    EXPECT_LT(MsSince(start), 50);
    EXPECT_EQ(connection.m_nAttempts, 1);
    EXPECT_TRUE(diag.Contains("pipe timeout\n"));
    EXPECT_FALSE(connection.IsLinkLost());
}

TEST(ConnectionWait, WaitSleepsBetweenAttemptsAndSendsKeepAlivesOnTime)
{
    CPipeConnection connection;
    // Keep-alives 200 ms apart in a 700 ms wait: each interval counts from the moment the last
    // keep-alive went out, so a late wake-up on a loaded machine shifts the ones after it; the
    // margins of about 100 ms hold for that.
    connection.m_nKeepAliveMs = 200;
    unsigned char abBuffer[256];
    connection.StartClock();
    const auto waitStart = Clock::now();
    EXPECT_EQ(connection.Read(abBuffer, 256, 700), 0);
    EXPECT_GE(MsSince(waitStart), 700);

    // A loop that polled without sleeping would make thousands of attempts here; the rule
    // wakes only for the keep-alives and the deadline.
    EXPECT_LE(connection.m_nAttempts, 12);
    ASSERT_EQ(connection.m_vecKeepAliveMs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(connection.m_vecKeepAliveMs[i], 200 * static_cast<long>(i + 1), 90) << i;
    }

    // Input arriving during the wait ends it at once.
    std::thread instrument([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        connection.Send({0x11});
    });
    const auto start = Clock::now();
    EXPECT_EQ(connection.Read(abBuffer, 256, 2000), 1);
    EXPECT_LT(MsSince(start), 500);
    instrument.join();
}

TEST(ConnectionWait, HangUpDeliversWhatCameFirstThenEndsTheWait)
{
    CPipeConnection connection;
    unsigned char abBuffer[256];
    connection.Send({0x01, 0x02, 0x03});
    connection.CloseInput();
    EXPECT_EQ(connection.Read(abBuffer, 256, 3000), 3);
    EXPECT_FALSE(connection.IsLinkLost());

    CDiagCapture diag;
    const auto start = Clock::now();
    EXPECT_EQ(connection.Read(abBuffer, 256, 3000), 0);
    EXPECT_LT(MsSince(start), 500);
    EXPECT_TRUE(connection.IsLinkLost());
    EXPECT_TRUE(diag.Contains("Link closed\n"));
    EXPECT_FALSE(diag.Contains("pipe timeout\n"));

    // A hang-up that arrives while the wait sleeps wakes it too, also where reads after the
    // hang-up cannot tell it from an empty line.
    CPipeConnection second;
    second.m_bEndReadsEmpty = true;
    std::thread instrument([&second] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        second.CloseInput();
    });
    const auto secondStart = Clock::now();
    EXPECT_EQ(second.Read(abBuffer, 256, 3000), 0);
    EXPECT_LT(MsSince(secondStart), 1000);
    EXPECT_TRUE(second.IsLinkLost());
    instrument.join();
}

} // namespace
