#include <gtest/gtest.h>

#include <memory>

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

} // namespace

TEST_P(LinkConversation, RevisionModelAndTimeZoneAreTheSameOnEveryLink)
{
    SSimConfig config;
    config.wProtocolRev = 0x1033;
    config.nModelByte = 0x42; // Norrim
    config.strTimeZone = "Europe/Berlin";
    CInstrumentOnLink instrument(GetParam());
    ASSERT_TRUE(instrument.Start(config));

    CRecordingOwnerWindow wnd;
    instrument.Connection().m_pWnd = &wnd;
    CTavikSession session;
    session.Attach(&instrument.Connection(), &wnd);
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(instrument.Connection().Connect());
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
