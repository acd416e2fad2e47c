/*
 * Drives CTcpConnection over real loopback sockets and checks what its owner can see: return
 * values, g_nCommStatus, status lines in the owner window, diagnostic output, elapsed time and the
 * number of open descriptors. Tests that need a talking peer run a handler on a serve thread,
 * while the others use a bare listener or refused ports. The connection's public fields must be
 * filled in before Connect, which tries the first port and then the second. g_nCommStatus is
 * shared by the whole process, so a value left by one test is still there in the next.
 */
#include <gtest/gtest.h>

#include "link/IapFrame.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "sim/SimListener.h"
#include "sim/SimTcpTransport.h"
#include "support/DiagCapture.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"

using namespace nettest;

namespace {

// A connection to 127.0.0.1 with short time-outs, its first port refused.
void PrepareConnection(CTcpConnection& conn, CRecordingOwnerWindow& wnd, int nPort, int nSecondPort)
{
    conn.m_pWnd = &wnd;
    conn.m_strAddress = "127.0.0.1";
    conn.m_nPort = nPort;
    conn.m_nSecondPort = nSecondPort;
    conn.m_nConnectTimeoutMs = 2000;
}

// The echo handler is told to expect exactly this many bytes, so the request and the handler's
// count must come from the same constant.
const Bytes kRequest = BuildIapFrame({0x20, 0x01, 0x02});

} // namespace

TEST(TcpConnection, AddressesThatAreNoInstrumentFailBeforeAnySocket)
{
    const char* const kAddresses[] = {"0.0.0.0", "garbage",    "",    "256.1.1.1",
                                      "10.0.0",  "127.0.0.1 ", "::1", "127.0.0.1:5202"};
    for (const char* pszAddress : kAddresses) {
        CRecordingOwnerWindow wnd;
        CTcpConnection conn;
        conn.m_pWnd = &wnd;
        conn.m_strAddress = pszAddress;
        // Reset on each pass, because the previous address leaves COMM_CONNECTION_FAILED behind
        // and the check below would then pass without Connect setting anything.
        g_nCommStatus = COMM_SUCCESS;
        const int nFds = OpenDescriptorCount();
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_FALSE(conn.Connect()) << pszAddress;
        EXPECT_LT(ElapsedMs(tStart), 200) << pszAddress;
        EXPECT_EQ(OpenDescriptorCount(), nFds) << pszAddress;
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED) << pszAddress;
        EXPECT_EQ(wnd.StatusLines(),
                  std::vector<std::string>{std::string("Could not connect to ") + pszAddress})
            << pszAddress;
    }
}

TEST(TcpConnection, SecondAttemptOnTheFallbackPort)
{
    CSimTcpTransport server;
    ASSERT_TRUE(server.Open(ESimTcpPorts::FallbackOnly));
    // Written on the serve thread and read on the test thread, hence atomic. It is declared before
    // the serve object so that it outlives the handler that refers to it.
    std::atomic<int> nClientPort{0};
    CServeThread serve(server, [&](CSimTransport& t) {
        nClientPort = server.ClientPort();
        EchoOnce(t, kRequest.size());
    });

    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, server.Port(), server.FallbackPort());
    CDiagCapture diag;
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(conn.Connect());
    // 111 is ECONNREFUSED on Linux. It shows that the first port was really tried and refused
    // before the fallback succeeded, and the checks after it show that this leaves no error with
    // the owner.
    EXPECT_TRUE(diag.Contains("Connect failed with: 111\n"));
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(wnd.StatusLines().empty());

    ASSERT_NO_FATAL_FAILURE(ExpectEcho(conn, kRequest));
    conn.Disconnect();
    serve.Stop();
    EXPECT_EQ(serve.Clients(), 1);
    EXPECT_EQ(nClientPort.load(), server.FallbackPort());
}

TEST(TcpConnection, BothPortsRefusedClosesEverything)
{
    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, RefusedPort(), RefusedPort());
    CDiagCapture diag;
    const int nFds = OpenDescriptorCount();
    EXPECT_FALSE(conn.Connect());
    EXPECT_EQ(OpenDescriptorCount(), nFds);
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    EXPECT_EQ(wnd.StatusLines(), std::vector<std::string>{"Could not connect to 127.0.0.1"});
    // Counts the lines instead of looking for one, since a single refusal would also satisfy a
    // search. Two ports refused must give exactly two lines, but only one status line for the
    // owner.
    int nFailures = 0;
    for (const std::string& strLine : diag.Lines()) {
        nFailures += strLine == "Connect failed with: 111\n" ? 1 : 0;
    }
    EXPECT_EQ(nFailures, 2);
    // With no connection, Write reports 0 bytes written.
    EXPECT_EQ(conn.Write(kRequest.data(), static_cast<int>(kRequest.size())), 0);
}

TEST(TcpConnection, ConnectAgainStartsFromAFreshSocketAndLeaksNothing)
{
    CSimListener listener;
    ASSERT_TRUE(listener.Listen());
    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, listener.Port(), RefusedPort());
    // Taken once the listener is open, so only the connection's own socket can change the count.
    // Starting from 10, the expected sequence is 11 after the first Connect, 11 after the second
    // and 10 after Disconnect.
    const int nFds = OpenDescriptorCount();
    ASSERT_TRUE(conn.Connect());
    EXPECT_EQ(OpenDescriptorCount(), nFds + 1);
    // There is deliberately no Disconnect before this call: Connect itself has to release the
    // socket it still holds, or the count would rise to nFds + 2.
    ASSERT_TRUE(conn.Connect());
    EXPECT_EQ(OpenDescriptorCount(), nFds + 1);
    conn.Disconnect();
    EXPECT_EQ(OpenDescriptorCount(), nFds);
}

TEST(TcpConnection, ConnectTimeOutIsItsOwn)
{
    // A listener whose backlog is full leaves further connects pending (SYNs dropped): the
    // connect must give up after its own limit, not after the 1 s send time-out or never.
    CSimListener listener;
    ASSERT_TRUE(listener.Listen());
    // The results of these connects don't matter, as they only use up the backlog. The vector
    // stays in scope until the test ends, so the connections that were made are still held during
    // the timed one.
    std::vector<CTcpConnection> vecFill(8);
    for (CTcpConnection& fill : vecFill) {
        fill.m_strAddress = "127.0.0.1";
        fill.m_nPort = listener.Port();
        fill.m_nSecondPort = listener.Port();
        fill.m_nConnectTimeoutMs = 100;
        fill.Connect();
    }
    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, listener.Port(), listener.Port());
    conn.m_nConnectTimeoutMs = 500;
    const auto tStart = std::chrono::steady_clock::now();
    const bool bConnected = conn.Connect();
    const long long nMs = ElapsedMs(tStart);
    // A connect that succeeds says nothing about the time-out, so the limits below apply only when
    // both attempts failed.
    if (bConnected) {
        GTEST_SKIP() << "the system accepted beyond the backlog";
    }
    // Both ports lead to the full listener, so the 500 ms limit runs twice: about 1000 ms,
    // accepted from 950 up to 1799. Waiting 1 s per port would take about 2000 ms and fail.
    EXPECT_GE(nMs, 2 * 500 - 50);
    EXPECT_LT(nMs, 2 * 500 + 800);
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
}

TEST(TcpConnection, PeerThatClosesEndsTheWaitAsAFailedLink)
{
    CSigpipeDefault sigpipe;
    CSimTcpTransport server;
    ASSERT_TRUE(server.Open());
    CServeThread serve(server, [](CSimTransport& t) {
        // Takes the whole request before closing, because closing a TCP socket with unread data
        // can reset the link instead of ending it in order. The pause that follows gives the
        // client time to be waiting in Read when the close arrives.
        ReadBytes(t, kRequest.size(), 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, server.Port(), RefusedPort());
    ASSERT_TRUE(conn.Connect());
    ASSERT_EQ(conn.Write(kRequest.data(), static_cast<int>(kRequest.size())),
              static_cast<int>(kRequest.size()));
    unsigned char ab[256];
    const auto tStart = std::chrono::steady_clock::now();
    // Read returns 0 for a plain time-out as well, so the result alone doesn't show a lost link.
    // Coming back well before 5000 ms and IsLinkLost together tell the two apart.
    EXPECT_EQ(conn.Read(ab, sizeof(ab), 5000), 0);
    EXPECT_LT(ElapsedMs(tStart), 1500);
    EXPECT_TRUE(conn.IsLinkLost());

    // Writing into the closed link fails by its result; SIGPIPE would end this process.
    int nResult = -1;
    // The first write after the peer's close can still succeed, since the kernel accepts the bytes
    // before the peer answers with a reset. The pauses let that answer arrive, and only the last
    // result is checked.
    for (int i = 0; i < 3; ++i) {
        nResult = conn.Write(kRequest.data(), static_cast<int>(kRequest.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(nResult, 0);
    conn.Disconnect();
}

TEST(TcpConnection, WritingIntoALinkThePeerClosedFailsWithoutSigpipe)
{
    CSigpipeDefault sigpipe;
    CSimTcpTransport server;
    ASSERT_TRUE(server.Open());
    // The handler returns at once, so the peer is done with the link before any data has passed.
    CServeThread serve(server, [](CSimTransport&) {});
    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, server.Port(), RefusedPort());
    ASSERT_TRUE(conn.Connect());
    const int nResult = WriteIntoClosedLink(conn, kRequest);
    EXPECT_EQ(nResult, 0);
    conn.Disconnect();
}

TEST(TcpConnection, KeepAliveGoesOutWhileWaiting)
{
    CSimTcpTransport server;
    ASSERT_TRUE(server.Open());
    std::atomic<std::size_t> nReceived{0};
    CServeThread serve(server, [&](CSimTransport& t) {
        nReceived = ReadBytes(t, 2 * kIapKeepAlive.size(), 3000).size();
        // Goes on reading so that the peer keeps its end open. If the handler returned after two
        // keep-alives, the link could close during the client's wait and IsLinkLost would no
        // longer be false.
        ReadBytes(t, 1 << 20, 3000);
    });
    CRecordingOwnerWindow wnd;
    CTcpConnection conn;
    PrepareConnection(conn, wnd, server.Port(), RefusedPort());
    // With a 400 ms wait, keep-alives fall due at about 150 and 300 ms and the next only at 450,
    // which gives the two expected at the end. Changing either time changes that number.
    conn.m_nKeepAliveMs = 150;
    ASSERT_TRUE(conn.Connect());
    CDiagCapture diag;
    unsigned char ab[256];
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(conn.Read(ab, sizeof(ab), 400), 0);
    EXPECT_GE(ElapsedMs(tStart), 400);
    EXPECT_FALSE(conn.IsLinkLost());
    EXPECT_TRUE(diag.Contains("timeout\n"));
    // Disconnecting before Stop ends the handler's second read by the close, without waiting out
    // its 3000 ms limit.
    conn.Disconnect();
    serve.Stop();
    EXPECT_EQ(nReceived.load(), 2 * kIapKeepAlive.size());
}
