// The queries and the connection check against the simulated instrument, on a serial link
// (pseudo-terminal) and on TCP.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/SerialConnection.h"
#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "sim/SimHarness.h"
#include "support/RecordingOwnerWindow.h"

namespace {

// A session connected to a simulated instrument of a family. The answer limit is shortened so
// that the silent cases do not take 5 s each.
struct SSimSession
{
    // Sets up both connections but gives the owner window and keep-alive only to the one the
    // session will use. The device path and the port are missing here because they are read from
    // the harness once it has started, in Start().
    explicit SSimSession(const std::string& strFamily, ESimLink eLink = ESimLink::Pty)
        : harness(eLink)
    {
        // Replaces the whole configuration, so a test's own changes must come after construction
        // and before Start().
        harness.Sim().Config() = SSimConfig::ForFamily(strFamily);
        serial.m_nSettleMs = 0;
        serial.m_nBaudRate = 57600;
        tcp.m_strAddress = "127.0.0.1";
        // Without the cast the two branches would be pointers to unrelated classes, and the
        // conditional would not compile.
        pConnection = eLink == ESimLink::Pty ? static_cast<CConnection*>(&serial) : &tcp;
        // Well below the answer limit of 700 ms, so a silent instrument is sent keep-alives during
        // the wait before the time-out: at 150 ms apart, up to four fit.
        pConnection->m_nKeepAliveMs = 150;
        pConnection->m_pWnd = &window;
        session.Attach(pConnection, &window);
        session.m_nAnswerLimitMs = 700;
    }
    // The body runs before the members are destroyed, so the link is closed while the session, the
    // window and the harness still exist.
    ~SSimSession() { pConnection->Disconnect(); }

    SSimConfig& Config() { return harness.Sim().Config(); }

    // Starts the instrument and opens the link.
    ::testing::AssertionResult Start()
    {
        if (!harness.Start()) {
            return ::testing::AssertionFailure() << "simulator did not start";
        }
        // Both are filled in whichever link is in use; the connection that was not chosen is never
        // opened.
        serial.m_strDevice = harness.SlavePath();
        tcp.m_nPort = harness.Port();
        if (!pConnection->Connect()) {
            return ::testing::AssertionFailure() << "connect failed";
        }
        // Drops whatever connecting reported, so that the boxes and status lines a test reads
        // afterwards come from its own calls.
        window.Clear();
        return ::testing::AssertionSuccess();
    }

    // The commands of the requests the instrument received, "10", "20 29", "3A" ...
    std::vector<std::string> RequestLog()
    {
        // The instrument is stopped before its log is read, so this ends the conversation: call it
        // last, after every query of the test.
        harness.Stop();
        std::vector<std::string> vecLog;
        for (const SSimFrameRecord& record : harness.Sim().Requests()) {
            char szText[16];
            // The sub-command is kept for 0x20 alone, since the model query has two forms to tell
            // apart, "20 29" and the older "20 26".
            if (record.nCmd == 0x20) {
                std::snprintf(szText, sizeof(szText), "%02X %02X", record.nCmd, record.nSub);
            } else {
                std::snprintf(szText, sizeof(szText), "%02X", record.nCmd);
            }
            vecLog.push_back(szText);
        }
        return vecLog;
    }

    // Members are destroyed in reverse order: the session goes first, then the connections and the
    // window it was attached to, and the harness last.
    CSimHarness harness;
    CRecordingOwnerWindow window;
    CSerialConnection serial;
    CTcpConnection tcp;
    // Points at serial or tcp in this same object and owns nothing.
    CConnection* pConnection = nullptr;
    CTavikSession session;
};

using Log = std::vector<std::string>;

// A fault on every request of a command (-1: any), nTimes times (-1: always).
SSimFault Fault(ESimFault eFault, int nCmd, unsigned char nCode = 0, int nTimes = 1,
                unsigned nDelayMs = 0)
{
    // The sub-command and skip count keep the defaults of SSimFault, so the fault is chosen by
    // command. Fault(ESimFault::Nak, 0x2B, 0x01) refuses one 0x2B request with code 0x01, and
    // later ones are answered normally.
    SSimFault fault;
    fault.eFault = eFault;
    fault.nCmd = nCmd;
    fault.nTimes = nTimes;
    fault.nCode = nCode;
    fault.nDelayMs = nDelayMs;
    return fault;
}

// Compared with the whole text of the box, so it must match the session's wording to the letter.
const char* const kZrsBox =
    "Please check the device compatibility, Cannot write ZRS Config to this device.";

// Holds no state; it exists so that one table of cases runs once for each link type.
class VerifyConnectionOn : public ::testing::TestWithParam<ESimLink>
{};

TEST_P(VerifyConnectionOn, ScenariosAgainstTheSimulator)
{
    // configure changes the instrument and prepare the client's session, so a case can make the
    // two disagree. The boxes and requests are compared as complete lists in order, so an extra
    // box or an unneeded query fails a case just as a missing one does.
    struct Case
    {
        const char* name;
        const char* pszFamily;
        std::function<void(SSimConfig&)> configure;
        std::function<void(CTavikSession&)> prepare;
        bool bResult;
        std::vector<std::string> vecBoxes;
        Log vecRequests;
    };
    const auto keep = [](SSimConfig&) {};
    // Builds the prepare step from a chosen model and configuration type. The lambda keeps the
    // pointer and not the text, so pass string literals, which outlive it.
    const auto as = [](const char* pszModel, int nConfigType) {
        return [pszModel, nConfigType](CTavikSession& s) {
            s.m_strModel = pszModel;
            s.m_nConfigType = nConfigType;
        };
    };
    const auto rev = [](std::uint16_t wRev) {
        return [wRev](SSimConfig& c) { c.wProtocolRev = wRev; };
    };
    // Several rows sit on either side of a revision bound: 0x102F leaves out 0x3A and 0x1030 sends
    // it, while 0x101F asks for the model with "20 26" and not "20 29". In these rows 0x2B is sent
    // only for configuration types 3 and 4, and not at revision 0x1034 or after a refused revision
    // query.
    const Case kCases[] = {
        {"Morlan passes", "Morlan", keep, as("Morlan", 0), true, {}, {"10", "3A", "20 29", "C7"}},
        {"the family comparison is case-sensitive",
         "Morlan",
         keep,
         as("morlan", 0),
         false,
         {"Please setup your connection to communicate with Kiv 97"},
         {"10", "3A", "20 29"}},
        {"a model of no family names the instrument",
         "Other",
         keep,
         as("Tavik", 0),
         false,
         {"Please setup your connection to communicate with instrument"},
         {"10", "3A", "20 29"}},
        {"Quillet chosen, Tavik connected",
         "Tavik",
         keep,
         as("Quillet", 0),
         false,
         {"Please setup your connection to communicate with Talvex 7"},
         {"10", "3A", "20 29"}},
        {"revision 0x102F sends no 0x3A",
         "Tavik",
         rev(0x102F),
         as("Tavik", 0),
         true,
         {},
         {"10", "20 29"}},
        {"revision 0x1030 sends 0x3A",
         "Tavik",
         rev(0x1030),
         as("Tavik", 0),
         true,
         {},
         {"10", "3A", "20 29"}},
        {"below 0x1020 the old model query",
         "Norrim",
         rev(0x101F),
         as("Norrim", 0),
         true,
         {},
         {"10", "20 26"}},
        {"old model text of no family",
         "Morlan",
         rev(0x101F),
         as("Morlan", 0),
         false,
         {"Please setup your connection to communicate with instrument"},
         {"10", "20 26"}},
        {"revision 0x1034 with ZRS client sends no ZRS query",
         "Norrim",
         rev(0x1034),
         as("Norrim", 3),
         true,
         {},
         {"10", "3A", "20 29"}},
        {"ZRS server on a capable Norrim, then the policy query",
         "Norrim",
         keep,
         as("Norrim", 4),
         true,
         {},
         {"10", "3A", "20 29", "2B", "C7"}},
        {"ZRS refused by NAK",
         "Tavik",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Nak, 0x2B, 0x01)); },
         as("Tavik", 4),
         false,
         {kZrsBox},
         {"10", "3A", "20 29", "2B"}},
        {"ZRS bit clear",
         "Morlan",
         [](SSimConfig& c) { c.bZrsCapable = false; },
         as("Morlan", 3),
         false,
         {kZrsBox},
         {"10", "3A", "20 29", "2B"}},
        {"ZRS never on Quillet",
         "Quillet",
         keep,
         as("Quillet", 3),
         false,
         {kZrsBox},
         {"10", "3A", "20 29", "2B"}},
        {"ZRS query silent: no proof of support, despite an earlier answer",
         "Tavik",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Silence, 0x2B)); },
         [](CTavikSession& s) {
             // The flag is set as if an earlier check had found support. The silent 0x2B must
             // still end in refusal, with the time-out box first and the ZRS box after it.
             s.m_strModel = "Tavik";
             s.m_nConfigType = 3;
             s.m_bZrsCapable = true;
         },
         false,
         {kszTimeoutBox, kZrsBox},
         {"10", "3A", "20 29", "2B"}},
        {"Tavik sends no policy query",
         "Tavik",
         keep,
         as("Tavik", 7),
         true,
         {},
         {"10", "3A", "20 29"}},
        {"revision silent: stop at once",
         "Tavik",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Silence, 0x10)); },
         as("Tavik", 0),
         false,
         {kszTimeoutBox},
         {"10"}},
        {"0x3A silent: stop",
         "Tavik",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Silence, 0x3A)); },
         as("Tavik", 0),
         false,
         {kszTimeoutBox},
         {"10", "3A"}},
        {"model query silent: the family check is skipped",
         "Other",
         [](SSimConfig& c) {
             // The lowest revision that still sends 0x3A. The instrument is of another family than
             // the chosen model, which fails the check when the model query is answered; the
             // result true here shows that no comparison took place.
             c.wProtocolRev = 0x1030;
             c.vecFaults.push_back(Fault(ESimFault::Silence, 0x20));
         },
         as("Tavik", 0),
         true,
         {kszTimeoutBox},
         {"10", "3A", "20 29"}},
        {"model query refused: the family check is skipped",
         "Other",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Nak, 0x20, 0x08)); },
         as("Tavik", 0),
         true,
         {},
         {"10", "3A", "20 29"}},
        {"revision refused: revision 0, old model query only",
         "Tavik",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Nak, 0x10, 0x01)); },
         as("Tavik", 4),
         true,
         {},
         {"10", "20 26"}},
        {"answers behind unrelated frames and split into bytes",
         "Norrim",
         [](SSimConfig& c) {
             // Single bytes without a pause, combined with an unrelated frame ahead of each
             // answer: -1 as the command matches every request, and -1 as the count never runs
             // out.
             c.bSplitAnswers = true;
             c.nSplitPauseMs = 0;
             c.vecFaults.push_back(Fault(ESimFault::UnrelatedFirst, -1, 0, -1));
         },
         as("Norrim", 3),
         true,
         {},
         {"10", "3A", "20 29", "2B", "C7"}},
    };
    for (const Case& c : kCases) {
        // A new session and instrument for each case, so neither flags learned nor faults left
        // over reach the next one.
        SSimSession s(c.pszFamily, GetParam());
        c.configure(s.Config());
        c.prepare(s.session);
        ASSERT_TRUE(s.Start()) << c.name;
        EXPECT_EQ(s.session.VerifyConnection(), c.bResult) << c.name;
        EXPECT_EQ(s.window.BoxTexts(), c.vecBoxes) << c.name;
        // The icon follows from the text: a time-out is a stop, every other box in the table an
        // exclamation.
        for (const auto& box : s.window.Boxes()) {
            EXPECT_EQ(box.eIcon, box.strText == kszTimeoutBox ? MB_ICON_STOP : MB_ICON_EXCLAMATION)
                << c.name;
        }
        EXPECT_EQ(s.RequestLog(), c.vecRequests) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, VerifyConnectionOn, ::testing::Values(ESimLink::Pty, ESimLink::Tcp),
                         [](const ::testing::TestParamInfo<ESimLink>& info) {
                             // Becomes the suffix of the test name, so it must be unique for each
                             // link and made of letters, digits or underscores.
                             return info.param == ESimLink::Pty ? "Pty" : "Tcp";
                         });

TEST(VerifyConnection, LearnsRevisionModelAndSerialNumber)
{
    SSimSession s("Morlan");
    // Six bytes, each different, so a wrong byte order or a lost byte would change the number.
    // Read as one value they are 177789161760246 in decimal, the text expected below.
    s.Config().nSerial = 0xA1B2C3D4E5F6ull;
    // Set explicitly, so that the revision found in the session afterwards can be traced to the
    // instrument's answer.
    s.Config().wProtocolRev = 0x1032;
    s.session.m_strModel = "Morlan";
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.session.VerifyConnection());
    EXPECT_EQ(s.session.m_wProtocolRev, 0x1032);
    EXPECT_EQ(s.session.m_nInstrumentType, 2);
    EXPECT_TRUE(s.session.m_bSerialKnown);
    EXPECT_EQ(s.session.m_szSerial, "177789161760246");
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(s.window.StatusLines().empty());
}

TEST(VerifyConnection, PolicyFlagIsClearedAtTheStartOfEveryCheck)
{
    // The false round is the telling one: the session starts with the flag true, and a value left
    // from before would survive if the check did not reset it.
    for (const bool bSupported : {true, false}) {
        SSimSession s("Norrim");
        s.Config().bPolicySupported = bSupported;
        s.session.m_strModel = "Norrim";
        s.session.m_bPolicySupported = true; // learned from an earlier instrument
        ASSERT_TRUE(s.Start());
        EXPECT_TRUE(s.session.VerifyConnection());
        EXPECT_EQ(s.session.m_bPolicySupported, bSupported);
    }
}

TEST(VerifyConnection, SmallQueries)
{
    struct Case
    {
        const char* name;
        std::function<void(SSimConfig&)> configure;
        int nProfiles;
        std::uint16_t wRevision;
        std::string strZone;
    };
    // A profile set of 11 gives 8 custom profiles and 10 gives 5. Silence and refusal both fall
    // back to 5 profiles and revision 0. For the time zone, an empty answer is still an answer and
    // replaces the old text, whereas a failed query leaves it alone.
    const Case kCases[] = {
        {"larger set", [](SSimConfig& c) { c.nProfileSet = 11; }, 8, 0x1035, "America/Chicago"},
        {"smaller set", [](SSimConfig& c) { c.nProfileSet = 10; }, 5, 0x1035, "America/Chicago"},
        {"empty time zone",
         [](SSimConfig& c) {
             c.strTimeZone.clear();
             c.wProtocolRev = 0x1017;
         },
         8, 0x1017, ""},
        {"nothing answers",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Silence, -1, 0, -1)); }, 5, 0,
         "kept"},
        {"everything refused",
         [](SSimConfig& c) { c.vecFaults.push_back(Fault(ESimFault::Nak, -1, 0x01, -1)); }, 5, 0,
         "kept"},
    };
    for (const Case& c : kCases) {
        SSimSession s("Tavik");
        c.configure(s.Config());
        // A marker no instrument here sends, which separates "not changed" from "answered with
        // nothing".
        s.session.m_strTimeZone = "kept";
        ASSERT_TRUE(s.Start()) << c.name;
        EXPECT_EQ(s.session.GetCustomProfileCount(), c.nProfiles) << c.name;
        EXPECT_EQ(s.session.GetProtocolVersion(), c.wRevision) << c.name;
        s.session.QueryTimeZone();
        EXPECT_EQ(s.session.m_strTimeZone, c.strZone) << c.name;
    }

    // A session attached to no connection: setting the zone works without a link and fills both
    // the default and the current value.
    CTavikSession session;
    session.SetTimeZone("Europe/Berlin");
    EXPECT_EQ(session.m_strDefaultTimeZone, "Europe/Berlin");
    EXPECT_EQ(session.m_strTimeZone, "Europe/Berlin");
}

TEST(VerifyConnection, WaitSendsKeepAlivesAndIgnoresNothingTheInstrumentSends)
{
    // A slow instrument: the answer comes after several keep-alives, and the bytes that
    // arrived around a keep-alive are not lost. Five keep-alives 60 ms apart take 300 ms; the
    // 500 ms delay leaves room for wake-ups that come late on a loaded machine, since each
    // interval counts from the moment the last keep-alive went out.
    SSimSession s("Tavik");
    // Holds back only the first answer to the revision query, the one request this test makes.
    s.Config().vecFaults.push_back(Fault(ESimFault::Delay, 0x10, 0, 1, 500));
    s.Config().bSplitAnswers = true;
    // Pauses of 40 ms between the pieces against a keep-alive every 60 ms, so keep-alives also
    // fall due while an answer is half received.
    s.Config().nSplitPauseMs = 40;
    // Replaces the 150 ms from the constructor, with which only three keep-alives would fit into
    // the 500 ms delay.
    s.serial.m_nKeepAliveMs = 60;
    // Has to cover the delay and the pauses between the pieces together; the 700 ms from the
    // constructor would leave only 200 ms for the pieces.
    s.session.m_nAnswerLimitMs = 2000;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.GetProtocolVersion(), 0x1035);
    // Stopped before counting, so the count is read after the conversation has ended.
    s.harness.Stop();
    EXPECT_GE(s.harness.Sim().KeepAliveCount(), 5u);
    EXPECT_TRUE(s.window.Boxes().empty());
}

} // namespace
