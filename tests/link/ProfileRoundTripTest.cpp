// A profile sent to the simulated instrument and read back, over the serial, TCP and TLS links
// and with both command generations: the file comes back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "link/TavikSession.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/InstrumentSim.h"
#include "support/InstrumentOnLink.h"
#include "support/LinkKind.h"
#include "support/NetTestHelpers.h"
#include "support/RecordingOwnerWindow.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each parameter pairs a link kind with a protocol revision. The instantiation at the end combines
// three links with two revisions, so the one test body runs six times.
class ProfileRoundTrip : public ::testing::TestWithParam<std::tuple<ELink, std::uint16_t>>
{};

} // namespace

TEST_P(ProfileRoundTrip, SentAndReadBack)
{
    const ELink eLink = std::get<0>(GetParam());
    const std::uint16_t wRev = std::get<1>(GetParam());
    CInstrumentOnLink instrument(eLink, 921600);
    SSimConfig config = SSimConfig::ForFamily("Norrim");
    config.wProtocolRev = wRev;
    ASSERT_TRUE(instrument.Start(config));
    const std::string strWork = instrument.Work();
    CConnection* pConnection = &instrument.Connection();
    CRecordingOwnerWindow wnd;
    pConnection->m_pWnd = &wnd;
    CTavikSession session;
    session.Attach(pConnection, &wnd);
    session.m_szWorkDir = strWork;
    session.m_strModel = "Norrim";
    // The status is a global that outlives a test, so it is set here to make the final check speak
    // for this run alone.
    g_nCommStatus = COMM_SUCCESS;
    ASSERT_TRUE(pConnection->Connect());

    Bytes vecFile(300);
    for (std::size_t i = 0; i < vecFile.size(); ++i) {
        // The factor 11 is odd, so the first 256 bytes take each byte value exactly once (i = 23
        // gives 258, stored as 2). The 300 bytes therefore include values that also occur as frame
        // bytes on the link.
        vecFile[i] = static_cast<unsigned char>(i * 11 + 5);
    }
    ASSERT_TRUE(CreateFolder(strWork + "/OutDir"));
    // The file goes out from OutDir and is compared from InDir, so the comparison cannot simply
    // pick up the source again.
    ASSERT_TRUE(WriteFileBytes(strWork + "/OutDir/RemoteTavikCustom2.prf", vecFile));
    EXPECT_EQ(session.SendConfigFiles(0), 1);
    EXPECT_EQ(session.ReadProfiles(16), 1); // "RemoteTavikCustom2.prf"
    pConnection->Disconnect();
    instrument.Sim().Stop();

    Bytes vecBack;
    EXPECT_TRUE(ReadFileBytes(strWork + "/InDir/RemoteTavikCustom2.prf", vecBack));
    EXPECT_EQ(vecBack, vecFile);
    EXPECT_TRUE(wnd.BoxTexts().empty());
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
}

namespace {

// Turns the parameters into a readable test name: 0x1028 lies below 0x1029 and gives "Old", 0x1035
// gives "New". The link text in front keeps the names of the six cases distinct, as gtest
// requires.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<ELink, std::uint16_t>>& info)
{
    return std::string(LinkText(std::get<0>(info.param))) +
           (std::get<1>(info.param) >= 0x1029 ? "New" : "Old");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryLinkBothGenerations, ProfileRoundTrip,
                         ::testing::Combine(::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls),
                                            ::testing::Values(std::uint16_t{0x1028},
                                                              std::uint16_t{0x1035})),
                         CaseName);
