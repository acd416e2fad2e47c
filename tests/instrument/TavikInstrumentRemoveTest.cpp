/*
 * Runs OnRemove against the simulated instrument of a COperationRig and checks both ends: result,
 * status and boxes on the caller's side, removed files and client count on the simulator's. A rig
 * that is started gets its stored profiles before Start; the instrument's profile table is then
 * filled by hand, and the list of removed files is read after Stop.
 */
#include <gtest/gtest.h>

#include "tests/instrument/OperationRig.h"

using namespace oprig;

namespace {

SimFileList Store()
{
    return {
        {"Adult1.prf", Bytes(kProfileText)},
        {"Custom1.prf", Bytes(kProfileText)},
        {"RemoteTavikCustom3.prf", Bytes(kProfileText)},
    };
}

std::string Unframed(CInstrumentSim& sim)
{
    const std::vector<unsigned char> vec = sim.UnframedBytes();
    return std::string(vec.begin(), vec.end());
}

} // namespace

// Remove: a profile file the instrument knows, or its instrument name, is removed there; any
// other name is refused without connecting.
TEST(RemoveOperation, RemovesKnownNamesOnly)
{
    for (ELink eLink : {ELink::Tcp, ELink::Pty}) {
        SCOPED_TRACE(eLink == ELink::Tcp ? "tcp" : "pty");
        COperationRig rig(eLink, "Tavik", 57600);
        rig.Config().vecProfiles = Store();
        ASSERT_TRUE(rig.Start());
        CTavikInstrument& instrument = rig.Instrument();
        // One table entry with one file makes Adult1.prf known through the map.
        // RemoteTavikCustom3.prf is accepted without an entry, while Custom1.prf is refused
        // although the instrument stores it.
        instrument.m_nProfileTypes = 1;
        instrument.m_aProfileTypes[0].m_strName = "Adult";
        instrument.m_aProfileTypes[0].m_mapFileToType["Adult1.prf"] = "Adult";

        EXPECT_EQ(instrument.OnRemove("Adult1.prf"), 1);
        EXPECT_TRUE(rig.LinkClosed());
        EXPECT_EQ(instrument.OnRemove("RemoteTavikCustom3.prf"), 1);
        EXPECT_TRUE(rig.LinkClosed());
        // Taken after the two accepted removes, so a refused name that still opened a link would
        // raise the count compared after Stop.
        const int nClients = rig.Sim().ClientCount();
        for (const char* pszName : {"", "../Adult1.prf", "Custom1.prf", "defaultprofile.prf"}) {
            EXPECT_EQ(instrument.OnRemove(pszName), 0) << pszName;
        }
        rig.Stop();
        EXPECT_EQ(rig.Sim().ClientCount(), nClients);
        EXPECT_EQ(rig.Sim().RemovedProfiles(),
                  (std::vector<std::string>{"Adult1.prf", "RemoteTavikCustom3.prf"}));
        EXPECT_EQ(rig.Wnd().StatusLines().back(),
                  "\"defaultprofile.prf\" is not a profile file of this instrument.");
        EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
        EXPECT_EQ(Unframed(rig.Sim()),
                  eLink == ELink::Pty ? "GWVNQJBQZGWVNQJBQZ" : ""); // once per remove
    }
}

// A remove the instrument refuses, and one that cannot connect.
TEST(RemoveOperation, RefusedAndUnconnected)
{
    COperationRig rig(ELink::Tcp, "Tavik");
    rig.Config().vecProfiles = Store();
    ASSERT_TRUE(rig.Start());
    CTavikInstrument& instrument = rig.Instrument();
    instrument.m_nProfileTypes = 1;
    // Mapped here but absent from Store(), so the name passes the local check and the instrument
    // itself refuses it.
    instrument.m_aProfileTypes[0].m_mapFileToType["Custom4.prf"] = "User Defined";
    EXPECT_EQ(instrument.OnRemove("Custom4.prf"), 0); // not on the instrument: NAK
    EXPECT_TRUE(rig.LinkClosed());
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
    rig.Stop();
    EXPECT_TRUE(rig.Sim().RemovedProfiles().empty());

    // Not started, so the connect fails. The result is 0 as for the NAK above; the status and the
    // time-out box tell the two apart.
    COperationRig unconnected(ELink::Tcp, "Tavik");
    unconnected.Instrument().m_nProfileTypes = 1;
    unconnected.Instrument().m_aProfileTypes[0].m_mapFileToType["Custom4.prf"] = "User Defined";
    EXPECT_EQ(unconnected.Instrument().OnRemove("Custom4.prf"), 0);
    EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
    EXPECT_EQ(unconnected.Wnd().BoxTexts(), std::vector<std::string>{kszTimeoutBox});
}
