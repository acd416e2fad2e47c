/*
 * Holds whole conversations between a session and a simulated instrument, and checks both the
 * session's results and the raw requests the simulator recorded. SConnectedSession starts the
 * simulator, ties connection, window and session together and then connects. Each test sends its
 * requests, disconnects, stops the simulator and only then reads the records. The communication
 * status is a global shared by all tests, so connecting resets it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "link/TavikSession.h"
#include "platform/CommStatus.h"
#include "sim/InstrumentSim.h"
#include "support/InstrumentOnLink.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"

using namespace nettest;

namespace {

class LinkConversation : public ::testing::TestWithParam<ELink>
{};

// Apart from LinkConversation because its test looks for a socket with an IPv4 peer, so it is
// instantiated for the network links only.
class NetworkLink : public ::testing::TestWithParam<ELink>
{};

// A simulated instrument on one link and a session connected to it, reporting to wnd.
struct SConnectedSession
{
    explicit SConnectedSession(ELink eLink) : instrument(eLink) {}

    ::testing::AssertionResult Connect(const SSimConfig& config)
    {
        // The simulator must run before the connection is opened. The window is set before that
        // too, since opening the Pty link already writes a status line that a test expects.
        if (!instrument.Start(config)) {
            return ::testing::AssertionFailure() << "the simulator did not start";
        }
        instrument.Connection().m_pWnd = &wnd;
        session.Attach(&instrument.Connection(), &wnd);
        g_nCommStatus = COMM_SUCCESS;
        if (!instrument.Connection().Connect()) {
            return ::testing::AssertionFailure() << "connect failed";
        }
        return ::testing::AssertionSuccess();
    }

    // Connection and session are given pointers to these members, so the struct must stay where it
    // is once connected. Destruction runs in reverse order, which removes the session before the
    // window and the connection it uses.
    CInstrumentOnLink instrument;
    CRecordingOwnerWindow wnd;
    CTavikSession session;
};

// TCP_NODELAY of every socket of this process that is connected to port nPort of the local
// host: the program's side of each link to a simulator listening there.
std::vector<int> NoDelayOfSocketsTo(int nPort)
{
    std::vector<int> vecNoDelay;
    DIR* pDir = opendir("/proc/self/fd");
    if (pDir == nullptr) {
        // The empty list differs from the one entry the caller expects, so an unreadable directory
        // fails the test.
        return vecNoDelay;
    }
    while (dirent* pEntry = readdir(pDir)) {
        const int fd = std::atoi(pEntry->d_name);
        sockaddr_in peer{};
        socklen_t nLength = sizeof(peer);
        // The names "." and ".." would convert to descriptor 0, hence the check on the name.
        // getpeername fails for files and unconnected sockets. A socket accepted by the simulator
        // has the client's port as its peer, so it does not match either.
        if (pEntry->d_name[0] == '.' || fd == dirfd(pDir) ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &nLength) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != nPort) {
            continue;
        }
        // Stays -1 if the option cannot be read, which cannot pass for a set option.
        int nNoDelay = -1;
        socklen_t nSize = sizeof(nNoDelay);
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nNoDelay, &nSize);
        vecNoDelay.push_back(nNoDelay);
    }
    closedir(pDir);
    return vecNoDelay;
}

} // namespace

TEST_P(LinkConversation, RevisionModelAndTimeZoneAreTheSameOnEveryLink)
{
    SSimConfig config;
    config.wProtocolRev = 0x1033;
    config.nModelByte = 0x42; // Norrim
    config.strTimeZone = "Europe/Berlin";
    SConnectedSession s(GetParam());
    ASSERT_TRUE(s.Connect(config));
    CInstrumentOnLink& instrument = s.instrument;
    CTavikSession& session = s.session;
    const CRecordingOwnerWindow& wnd = s.wnd;
    // A query returns non-zero on success and leaves its value in a member of the session.
    EXPECT_NE(session.QueryProtocolRevision(), 0);
    EXPECT_EQ(session.m_wProtocolRev, 0x1033);
    EXPECT_NE(session.QueryModel(), 0);
    EXPECT_EQ(session.m_nInstrumentType, kModelNorrim);
    EXPECT_NE(session.QueryTimeZone(), 0);
    EXPECT_EQ(session.m_strTimeZone, "Europe/Berlin");
    instrument.Connection().Disconnect();
    instrument.Sim().Stop();

    // The same three requests reached the instrument, and the user saw nothing but success.
    std::vector<Bytes> vecRequests;
    for (const SSimFrameRecord& record : instrument.Sim().Requests()) {
        vecRequests.push_back(record.vecRaw);
    }
    // Whole frames are compared, in order, so a repeated or additional request fails as well. The
    // second one, for example, is C3 02 20 29 49 C6.
    const std::vector<Bytes> vecExpected = {BuildIapFrame({0x10}), BuildIapFrame({0x20, 0x29}),
                                            BuildIapFrame({0x46})};
    EXPECT_EQ(vecRequests, vecExpected);
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(wnd.BoxTexts().empty());
    if (GetParam() == ELink::Pty) {
        EXPECT_EQ(wnd.StatusLines(),
                  std::vector<std::string>{"Setting up serial port connection."});
    } else {
        EXPECT_TRUE(wnd.StatusLines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkConversation,
                         ::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls), LinkName);

// A transfer's close is sent without waiting for an answer, and the next request follows at
// once: held back behind the unanswered close, it would wait for the instrument's delayed
// acknowledgement. Every socket of the link sends small writes at once.
TEST_P(NetworkLink, CloseThenOpenPairsLeaveOnASocketThatSendsAtOnce)
{
    SSimConfig config = SSimConfig::ForFamily("Tavik");
    config.wProtocolRev = 0x1035;
    SConnectedSession s(GetParam());
    ASSERT_TRUE(s.Connect(config));
    CInstrumentOnLink& instrument = s.instrument;
    CTavikSession& session = s.session;
    // Checked while the link is open: exactly one socket leads to the simulator, and its option is
    // on.
    EXPECT_EQ(NoDelayOfSocketsTo(instrument.Port()), std::vector<int>{1});

    // The loop starts with a close, so it needs a transfer that is already open.
    ASSERT_NE(session.OpenTrendTransfer(), 0);
    for (int i = 0; i < 5; ++i) {
        session.CloseTransfer();
        EXPECT_NE(session.OpenTrendTransfer(), 0) << i;
    }
    session.CloseTransfer();
    instrument.Connection().Disconnect();
    // No answer confirms the last close. Stopping the simulator before it has seen the client
    // leave could lose that request from the records.
    instrument.Sim().WaitForClientGone(5000);
    instrument.Sim().Stop();

    std::vector<Bytes> vecRequests;
    for (const SSimFrameRecord& record : instrument.Sim().Requests()) {
        // Skips C3 and the single length byte and keeps the first two payload bytes. This relies
        // on short-form frames of at least 4 bytes.
        vecRequests.push_back(Bytes(record.vecRaw.begin() + 2, record.vecRaw.begin() + 4));
    }
    std::vector<Bytes> vecExpected = {{0x73, 0x03}};
    for (int i = 0; i < 5; ++i) {
        // 73 03 opens and 73 09 closes. One open, five close-and-open pairs and the final close
        // make 12 requests.
        vecExpected.insert(vecExpected.end(), {{0x73, 0x09}, {0x73, 0x03}});
    }
    vecExpected.push_back({0x73, 0x09});
    EXPECT_EQ(vecRequests, vecExpected);
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(s.wnd.BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkLink, ::testing::Values(ELink::Tcp, ELink::Tls), LinkName);
