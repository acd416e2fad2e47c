#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "instrument/CustomProfileCount.h"
#include "tests/instrument/OperationRig.h"

using namespace oprig;

namespace {

SimFileList Store()
{
    return {
        {"Adult1.prf", Bytes(kProfileText + "INFOTYPE_A,6,1,1,1\n")},
        {"Custom1.prf", Bytes(kProfileText + "INFOTYPE_C,6,2,1,1\n")},
        {"defaultprofile.prf", Bytes(kProfileText + "INFOTYPE_INST_SYSTEM_MODE,6,0,1,1\n")},
    };
}

SSimFault Fault(ESimFault eFault, int nCmd, int nSub = -1)
{
    SSimFault fault;
    fault.eFault = eFault;
    fault.nCmd = nCmd;
    fault.nSub = nSub;
    fault.nTimes = -1;
    return fault;
}

// One operation with what it needs in the working folder, and the result it must give when
// the instrument fails it.
struct SOperation
{
    const char* pszName;
    std::function<void(COperationRig&)> fnPrepare;
    std::function<int(COperationRig&)> fnRun;
    int nFailure;
    int nDataCmd; // the command whose requests carry the operation's data
    int nDataSub;
};

void PutFiles(COperationRig& rig, std::initializer_list<const char*> listPaths)
{
    for (const char* pszPath : listPaths) {
        rig.PutFile(pszPath, "x");
    }
}

std::vector<SOperation> Operations()
{
    return {
        {"read", [](COperationRig&) {},
         [](COperationRig& rig) { return rig.Instrument().OnRead(); }, 0, 0x73, 5},
        {"write",
         [](COperationRig& rig) {
             ASSERT_TRUE(LoadShippedConfiguration(rig));
             for (const auto& file : Store()) {
                 rig.PutFile("InDir/" + file.first,
                             std::string(file.second.begin(), file.second.end()));
             }
             rig.Instrument().LoadInstrumentProfiles();
             g_nCustomProfileCount = 1;
         },
         [](COperationRig& rig) { return rig.Instrument().OnWrite(); }, 0, 0x72, -1},
        {"remove",
         [](COperationRig& rig) {
             CTavikInstrument& i = rig.Instrument();
             i.m_nProfileTypes = 1;
             i.m_aProfileTypes[0].m_mapFileToType["Adult1.prf"] = "Adult";
         },
         [](COperationRig& rig) { return rig.Instrument().OnRemove("Adult1.prf"); }, 0, 0x70, -1},
        {"trend", [](COperationRig&) {},
         [](COperationRig& rig) {
             return rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), true);
         },
         0, 0x73, 5},
        {"network", [](COperationRig& rig) { PutFiles(rig, {"Configs/wifi.cfg"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForRadioConfig(); }, -1, 0x72, -1},
        {"vpn", [](COperationRig& rig) { PutFiles(rig, {"VPN/Config/vpntap.cfg"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForVPNConfig(); }, -1, 0x72, -1},
        {"ssl", [](COperationRig& rig) { PutFiles(rig, {"SSL/Client/CACert/root.pem"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForSSLConfig(true); }, -1, 0x72,
         -1},
        {"zrs", [](COperationRig& rig) { PutFiles(rig, {"ZRS/Server/CACert/root.pem"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForZRSSSLConfig(false); }, -1,
         0x72, -1},
        {"scoring", [](COperationRig& rig) { PutFiles(rig, {"Scoring/patientscoretemplate.xml"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForScoring(); }, 0, 0x72, -1},
        {"policy", [](COperationRig& rig) { PutFiles(rig, {"Policy/adt.json"}); },
         [](COperationRig& rig) { return rig.Instrument().PrepareForPolicyFile(); }, 0, 0x72, -1},
    };
}

// When the instrument fails the operation.
struct SWhen
{
    const char* pszName;
    ESimFault eFault;
    bool bFromStart;
};

const SWhen kWhens[] = {
    {"SilentFromTheStart", ESimFault::Silence, true},
    {"SilentOnceDataFlows", ESimFault::Silence, false},
    {"LinkDroppedOnceDataFlows", ESimFault::Drop, false},
};

class OperationFailure : public ::testing::TestWithParam<SWhen>
{
protected:
    void TearDown() override { g_nCustomProfileCount = 0; }
};

// The boxes a failed link shows (at least one, every one the time-out box); the operation
// left the link closed.
void ExpectTimeoutBoxesAndTheLinkClosed(COperationRig& rig)
{
    const std::vector<std::string> vecBoxes = rig.Wnd().BoxTexts();
    EXPECT_FALSE(vecBoxes.empty());
    for (const std::string& strBox : vecBoxes) {
        EXPECT_EQ(strBox, kszTimeoutBox);
    }
    EXPECT_TRUE(rig.LinkClosed());
}

} // namespace

// Every operation against an instrument that stops answering, from the start or once its data
// begins to flow, or that drops the link then: the operation's failure result (never one the
// window shows as success), the time-out status and box, nothing stored on the instrument, and
// the link closed.
TEST_P(OperationFailure, EveryOperationFails)
{
    const SWhen& when = GetParam();
    for (const SOperation& op : Operations()) {
        SCOPED_TRACE(op.pszName);
        COperationRig rig(ELink::Tcp, "Norrim");
        rig.Config().vecProfiles = Store();
        rig.Config().vecTrendArchives = {{"Trend.zip", Bytes(std::string(300, 'z'))}};
        rig.Config().vecFaults.push_back(
            when.bFromStart ? SilenceAll() : Fault(when.eFault, op.nDataCmd, op.nDataSub));
        ASSERT_TRUE(rig.Start());
        rig.Session().m_nAnswerLimitMs = 150; // every wait here runs out
        op.fnPrepare(rig);

        EXPECT_EQ(op.fnRun(rig), op.nFailure);
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        ExpectTimeoutBoxesAndTheLinkClosed(rig);
        rig.Stop();
        for (const SSimUpload& upload : rig.Sim().Uploads()) {
            EXPECT_FALSE(upload.bComplete) << upload.strName;
        }
        EXPECT_TRUE(rig.Sim().RemovedProfiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Instrument, OperationFailure, ::testing::ValuesIn(kWhens),
                         [](const ::testing::TestParamInfo<SWhen>& info) {
                             return std::string(info.param.pszName);
                         });

// Every operation on a TLS link whose instrument refuses our certificate after the handshake
// (TLS 1.3): the first wait ends at once as a failed connection, with the alert's reason and
// the connect failure line told once, the boxes a failed connect shows, the operation's
// failure result and nothing done on the instrument.
TEST(OperationOnARefusedLink, EveryOperationFailsAtOnceAsAFailedConnection)
{
    for (const SOperation& op : Operations()) {
        SCOPED_TRACE(op.pszName);
        COperationRig rig(ELink::Tls, "Norrim");
        rig.m_bForeignClientCa = true;
        rig.Config().vecProfiles = Store();
        ASSERT_TRUE(rig.Start());
        // A wait that ran out would take this long.
        rig.Session().m_nAnswerLimitMs = 5000;
        op.fnPrepare(rig);

        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(op.fnRun(rig), op.nFailure);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - tStart)
                      .count(),
                  4000);
        EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
        const std::vector<std::string> vecLines = rig.Wnd().StatusLines();
        for (const char* pszLine : {"The instrument refused our certificate: unknown CA.",
                                    "Could not connect to 127.0.0.1"}) {
            EXPECT_EQ(std::count(vecLines.begin(), vecLines.end(), pszLine), 1) << pszLine;
        }
        ExpectTimeoutBoxesAndTheLinkClosed(rig);
        rig.Stop();
        EXPECT_TRUE(rig.Sim().Uploads().empty());
        EXPECT_TRUE(rig.Sim().RemovedProfiles().empty());
        EXPECT_TRUE(rig.Sim().Requests().empty());
    }
}
