/*
 * Drives the Prepare senders of a CTavikInstrument from files in a working folder to a simulated
 * instrument and checks what arrives there. Table rows go through RunCase, which builds a new rig
 * for each, so no row sees the files, boxes or uploads of another. Failed connections, silence and
 * refusals that show a box have tests of their own, because RunCase expects a successful link
 * status and no box. Results must be read per sender: 99 means nothing found for radio and VPN,
 * but a failed connection for SSL and ZRS.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "instrument/PlainMessage.h"
#include "tests/instrument/OperationRig.h"

using namespace oprig;

namespace {

using FnSend = std::function<int(CTavikInstrument&)>;

// Matches a whole line exactly; its position and the other lines do not matter.
bool HasLine(const std::vector<std::string>& vecLines, const std::string& strLine)
{
    return std::find(vecLines.begin(), vecLines.end(), strLine) != vecLines.end();
}

std::string Unframed(CInstrumentSim& sim)
{
    const std::vector<unsigned char> vec = sim.UnframedBytes();
    return std::string(vec.begin(), vec.end());
}

// One sender's run against a simulated instrument: the files put into the working folder
// first, the names the instrument refuses, and what is expected.
struct SSendCase
{
    // Rows fill these fields by position, so their order matters. wRev stands last with a default,
    // so rows that need no special revision can leave it out.
    const char* pszName;
    const char* pszFamily;
    FnSend fnSend;
    std::vector<std::pair<std::string, std::string>> vecFiles; // below W: path, content
    std::set<std::string> setRefused;
    int nResult;
    std::vector<std::string> vecUploads; // names the instrument received, in order
    std::vector<std::string> vecLines;   // status lines that must be among those shown
    std::uint16_t wRev = 0;              // the instrument's revision; 0: the simulator's own
};

int Radio(CTavikInstrument& i)
{
    return i.PrepareForRadioConfig();
}
int Vpn(CTavikInstrument& i)
{
    return i.PrepareForVPNConfig();
}
// The flag is fixed here, true for the client folders and false for the server ones, so that both
// sides fit the one-argument FnSend.
int SslClient(CTavikInstrument& i)
{
    return i.PrepareForSSLConfig(true);
}
int SslServer(CTavikInstrument& i)
{
    return i.PrepareForSSLConfig(false);
}
int ZrsClient(CTavikInstrument& i)
{
    return i.PrepareForZRSSSLConfig(true);
}
int ZrsServer(CTavikInstrument& i)
{
    return i.PrepareForZRSSSLConfig(false);
}
int Scoring(CTavikInstrument& i)
{
    return i.PrepareForScoring();
}
int Policy(CTavikInstrument& i)
{
    return i.PrepareForPolicyFile();
}

const char* const kNoConfig = "No config files are found.";

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this function alone, so
// the caller's loop goes on with the next row.
void RunCase(const SSendCase& c, ELink eLink = ELink::Tcp)
{
    SCOPED_TRACE(c.pszName);
    COperationRig rig(eLink, c.pszFamily, 57600);
    // Refusals and revision go into the configuration before Start, the files into the working
    // folder after it but before the send that looks for them.
    rig.Config().setRefusedUploadNames = c.setRefused;
    if (c.wRev != 0) {
        rig.Config().wProtocolRev = c.wRev;
    }
    ASSERT_TRUE(rig.Start());
    for (const auto& file : c.vecFiles) {
        rig.PutFile(file.first, file.second);
    }
    EXPECT_EQ(c.fnSend(rig.Instrument()), c.nResult);
    // A refusal is an answer, not a failed link.
    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    // Checked before Stop, so that the close is the sender's own and not an effect of stopping the
    // simulator.
    EXPECT_TRUE(rig.LinkClosed());
    rig.Stop();
    std::vector<std::string> vecComplete;
    for (const SSimUpload& u : rig.Sim().Uploads()) {
        // An upload that did not finish is left out, so where ca.crt is refused after wifi.cfg,
        // the list holds wifi.cfg alone.
        if (u.bComplete) {
            vecComplete.push_back(u.strName);
        }
    }
    EXPECT_EQ(vecComplete, c.vecUploads);
    const std::vector<std::string> vecLines = rig.Wnd().StatusLines();
    for (const std::string& strLine : c.vecLines) {
        EXPECT_TRUE(HasLine(vecLines, strLine)) << strLine;
    }
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
    if (c.nResult != -1) { // a failed send ends without the progress reset
        // The bar ends at 0 even when nothing was found. The ASSERT guards back(), which is
        // undefined on an empty vector.
        const std::vector<int> vecPositions = rig.Wnd().ProgressPositions();
        ASSERT_FALSE(vecPositions.empty());
        EXPECT_EQ(vecPositions.back(), 0);
    }
    // The serial link carries this text outside the frames, once for the one send; over TCP and
    // TLS nothing may be unframed.
    EXPECT_EQ(Unframed(rig.Sim()), eLink == ELink::Pty ? "GWVNQJBQZ" : "");
}

} // namespace

TEST(RadioSender, ResultsByWhatIsFoundAndSent)
{
    // Radio counts files one by one: four folders give 4, one file on each board gives 2. No file
    // at all gives 99, but a file that no kind takes, such as readme.txt, gives -1. Certificates
    // and keys are renamed by their folder, so root.crt arrives as ca.crt. Uploads made before a
    // refusal stay on the instrument although the result is -1.
    const SSendCase kCases[] = {
        {"all folders empty", "Norrim", Radio, {}, {}, 99, {}, {kNoConfig}},
        {"only Configs, sent",
         "Tavik",
         Radio,
         {{"Configs/WIFI.cfg", "ssid"}},
         {},
         1,
         {"wifi.cfg"},
         {"WiFi Config File successfully sent"}},
        {"all four folders",
         "Tavik",
         Radio,
         {{"Configs/wifi.cfg", "ssid"},
          {"WPA/CACert/root.crt", "ca"},
          {"WPA/ClientCert/me.crt", "cert"},
          {"WPA/Key/me.key", "key"}},
         {},
         4,
         {"wifi.cfg", "ca.crt", "client.crt", "client.key"},
         {"CA Certificate File successfully sent", "Key File successfully sent"}},
        // A failed CA certificate stops the rest of the board and fails the send.
        {"CA certificate refused",
         "Tavik",
         Radio,
         {{"Configs/wifi.cfg", "ssid"},
          {"WPA/CACert/root.crt", "ca"},
          {"WPA/ClientCert/me.crt", "cert"},
          {"WPA/Key/me.key", "key"}},
         {"ca.crt"},
         -1,
         {"wifi.cfg"},
         {}},
        // Files that no kind takes: nothing sent, a failure rather than success.
        {"nothing acceptable",
         "Tavik",
         Radio,
         {{"Configs/readme.txt", "x"}},
         {},
         -1,
         {},
         {"Wifi.cfg not found in Configs folder."}},
        {"second board after the first",
         "Norrim",
         Radio,
         {{"Configs/wifi.cfg", "a"}, {"Dravon/Configs/wifi.cfg", "b"}},
         {},
         2,
         {"wifi.cfg", "wifi.cfg"},
         {}},
        // The second board only: skipped files there set the accepted flag while the balance
        // stays 0; that is a failure as well.
        {"second board, nothing acceptable",
         "Norrim",
         Radio,
         {{"Dravon/Configs/readme.txt", "x"}},
         {},
         -1,
         {},
         {"Wifi.cfg not found in Dravon Configs folder."}},
        // Below the new commands the second board has no folder: nothing goes out, and the
        // balance must not show a file sent.
        {"second board below its revision",
         "Norrim",
         Radio,
         {{"Dravon/Configs/wifi.cfg", "b"}, {"Dravon/WPA/CACert/root.crt", "ca"}},
         {},
         -1,
         {},
         {},
         0x1028},
    };
    for (const SSendCase& c : kCases) {
        RunCase(c);
    }
}

TEST(VpnSender, ResultsByWhatIsFoundAndSent)
{
    // The upper-case prefix shows that the name is sent in lower case. Unlike the radio
    // certificates, this one otherwise keeps its own name.
    const std::string strCert = "VPNCLIENT.abcdefghij.crt"; // 24 characters
    const std::string strKey = "vpnclient.abcdefghij.key";
    // Counts like the radio sender, 3 for all three files and 99 for none, in the order
    // configuration, certificate, key. When the certificate is refused the configuration has
    // already arrived, yet the result is -1 and not 1, and the key does not follow.
    const SSendCase kCases[] = {
        {"nothing", "Norrim", Vpn, {}, {}, 99, {}, {"No VPN config file found."}},
        {"configuration only",
         "Norrim",
         Vpn,
         {{"VPN/Config/vpntap.cfg", "tap"}},
         {},
         1,
         {"vpntap.cfg"},
         {"VPN Config File successfully sent"}},
        {"all three",
         "Norrim",
         Vpn,
         {{"VPN/Config/vpntap.cfg", "tap"},
          {"VPN/ClientCert/" + strCert, "c"},
          {"VPN/ClientKey/" + strKey, "k"}},
         {},
         3,
         {"vpntap.cfg", "vpnclient.abcdefghij.crt", strKey},
         {"VPN Client Certificate successfully sent", "VPN Client Key successfully sent"}},
        // A failed send is a failure, also after an earlier file went out.
        {"certificate refused after the configuration",
         "Norrim",
         Vpn,
         {{"VPN/Config/vpntap.cfg", "tap"},
          {"VPN/ClientCert/" + strCert, "c"},
          {"VPN/ClientKey/" + strKey, "k"}},
         {"vpnclient.abcdefghij.crt"},
         -1,
         {"vpntap.cfg"},
         {}},
        {"configuration refused",
         "Norrim",
         Vpn,
         {{"VPN/Config/vpntap.cfg", "tap"}},
         {"vpntap.cfg"},
         -1,
         {},
         {}},
        {"nothing acceptable",
         "Norrim",
         Vpn,
         {{"VPN/Config/other.cfg", "x"}},
         {},
         -1,
         {},
         {"vpntap.cfg not found in Configs folder."}},
    };
    for (const SSendCase& c : kCases) {
        RunCase(c);
    }
}

TEST(SslSender, ClientServerAndSecondBoard)
{
    // The result is a sum, not a file count: on Norrim's second board 3 comes back although
    // client_key.pem alone arrives. A missing certificate or key is no error, so a CA alone gives
    // 1. Nothing found gives 0, and a second board below its revision is treated as nothing found,
    // whereas the radio sender gives -1 for it.
    const SSendCase kCases[] = {
        {"client, nothing", "Tavik", SslClient, {}, {}, 0, {}, {kNoConfig}},
        {"server, nothing", "Norrim", SslServer, {}, {}, 0, {}, {kNoConfig}},
        {"client, CA only",
         "Tavik",
         SslClient,
         {{"SSL/Client/CACert/root.pem", "ca"}},
         {},
         1,
         {"trusted_certs.pem"},
         {"CA Certificate File successfully sent"}},
        // The balance adds the running counter after every send: 1, 2, 3.
        {"server, all three",
         "Tavik",
         SslServer,
         {{"SSL/Server/CACert/root.pem", "ca"},
          {"SSL/Server/ServerCert/me.pem", "c"},
          {"SSL/Server/Key/me.pem", "k"}},
         {},
         6,
         {"server_trusted_certs.pem", "server_cert.pem", "server_key.pem"},
         {}},
        {"client, certificate refused",
         "Tavik",
         SslClient,
         {{"SSL/Client/CACert/root.pem", "ca"},
          {"SSL/Client/ClientCert/me.pem", "c"},
          {"SSL/Client/Key/me.pem", "k"}},
         {"client_cert.pem"},
         -1,
         {"trusted_certs.pem"},
         {}},
        // Norrim's second board goes on after a failure of its own.
        {"Norrim second board",
         "Norrim",
         SslClient,
         {{"Dravon/SSL/Client/CACert/root.pem", "ca"}, {"Dravon/SSL/Client/Key/me.pem", "k"}},
         {"trusted_certs.pem"},
         3,
         {"client_key.pem"},
         {}},
        {"Norrim second board below its revision",
         "Norrim",
         SslClient,
         {{"Dravon/SSL/Client/CACert/root.pem", "ca"}},
         {},
         0,
         {},
         {kNoConfig},
         0x1028},
        // The second board of another family is never looked at.
        {"Tavik ignores the second board",
         "Tavik",
         SslClient,
         {{"Dravon/SSL/Client/CACert/root.pem", "ca"}},
         {},
         0,
         {},
         {kNoConfig}},
    };
    for (const SSendCase& c : kCases) {
        RunCase(c);
    }
}

TEST(ZrsSender, ClientAndServer)
{
    // Sums as for SSL: the CA adds 1 and the key 2, so two files give 3. The last row puts its
    // file where the SSL sender picks it up on Norrim, so its 0 shows that the ZRS sender does not
    // look there.
    const SSendCase kCases[] = {
        {"client, nothing", "Norrim", ZrsClient, {}, {}, 0, {}, {kNoConfig}},
        {"client, key in the lower-case key folder",
         "Norrim",
         ZrsClient,
         {{"ZRS/Client/CACert/root.pem", "ca"}, {"ZRS/Client/key/me.pem", "k"}},
         {},
         3,
         {"zrsclient_trusted_certs.pem", "zrsclient_key.pem"},
         {}},
        {"server certificate",
         "Morlan",
         ZrsServer,
         {{"ZRS/Server/ServerCert/me.pem", "c"}},
         {},
         1,
         {"zrsserver_cert.pem"},
         {"Certificate File successfully sent"}},
        {"server, CA refused",
         "Morlan",
         ZrsServer,
         {{"ZRS/Server/CACert/root.pem", "ca"}, {"ZRS/Server/ServerCert/me.pem", "c"}},
         {"zrsserver_trusted_certs.pem"},
         -1,
         {},
         {}},
        // No second board for ZRS, whatever the family.
        {"Norrim second board untouched",
         "Norrim",
         ZrsClient,
         {{"Dravon/SSL/Client/CACert/root.pem", "ca"}},
         {},
         0,
         {},
         {kNoConfig}},
    };
    for (const SSendCase& c : kCases) {
        RunCase(c);
    }
}

TEST(ScoringAndPolicySenders, Results)
{
    // Each of these senders sends at most one file. A result of 0 covers nothing found, a wrong
    // file and a refusal alike, so the status lines have to tell them apart. The policy folder
    // must hold a single file: with a.json and b.json neither goes out. The policy is renamed,
    // adt.json arriving as ADTPolicy.json, while the scoring template is put in lower case.
    const SSendCase kCases[] = {
        {"scoring sent",
         "Norrim",
         Scoring,
         {{"Scoring/PatientScoreTemplate.xml", "<x/>"}},
         {},
         1,
         {"patientscoretemplate.xml"},
         {"Patient Scoring Config File successfully sent"}},
        {"scoring, nothing",
         "Norrim",
         Scoring,
         {},
         {},
         0,
         {},
         {"Scoring file not found in Scoring folder."}},
        {"scoring refused",
         "Norrim",
         Scoring,
         {{"Scoring/patientscoretemplate.xml", "<x/>"}},
         {"patientscoretemplate.xml"},
         0,
         {},
         {}},
        {"policy sent",
         "Norrim",
         Policy,
         {{"Policy/adt.json", "{}"}},
         {},
         1,
         {"ADTPolicy.json"},
         {"Policy File successfully sent"}},
        {"policy, nothing", "Norrim", Policy, {}, {}, 0, {}, {"No policy file is found."}},
        {"policy, two files",
         "Norrim",
         Policy,
         {{"Policy/a.json", "{}"}, {"Policy/b.json", "{}"}},
         {},
         0,
         {},
         {"Please ensure that there is only one policy file in Policy folder."}},
        {"policy, not a json file",
         "Norrim",
         Policy,
         {{"Policy/adt.txt", "x"}},
         {},
         0,
         {},
         {"Policy File not found in Policy folder.", "Send Policy file failed."}},
        {"policy refused",
         "Norrim",
         Policy,
         {{"Policy/adt.json", "{}"}},
         {"ADTPolicy.json"},
         0,
         {},
         {"Send Policy file failed."}},
    };
    for (const SSendCase& c : kCases) {
        RunCase(c);
    }
}

// Scoring on any family but Norrim is refused before anything connects.
TEST(ScoringAndPolicySenders, ScoringRefusedOffNorrim)
{
    for (const char* pszFamily : {"Tavik", "Morlan", "Quillet"}) {
        SCOPED_TRACE(pszFamily);
        COperationRig rig(ELink::Tcp, pszFamily);
        // A valid template is in place, so the family is what causes the refusal and not an empty
        // folder.
        rig.PutFile("Scoring/patientscoretemplate.xml", "<x/>");
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.Instrument().PrepareForScoring(), 0);
        // The type is set to 6 although the send is refused.
        EXPECT_EQ(rig.Session().m_nConfigType, 6);
        rig.Stop();
        EXPECT_EQ(rig.Sim().ClientCount(), 0);
        ASSERT_EQ(rig.Wnd().Boxes().size(), 1u);
        EXPECT_EQ(rig.Wnd().Boxes()[0].strText, "Please check the device compatibility, Cannot "
                                                "write Scoring Template to this device");
        EXPECT_EQ(rig.Wnd().Boxes()[0].strCaption, g_pszAppCaption);
        EXPECT_EQ(rig.Wnd().Boxes()[0].eIcon, MB_ICON_NONE);
    }
}

// One configuration send over the serial link at 57600 baud and over TLS.
TEST(RadioSender, OverThePtyAndTls)
{
    const SSendCase c = {"wifi over the link",
                         "Tavik",
                         Radio,
                         {{"Configs/wifi.cfg", "ssid"}},
                         {},
                         1,
                         {"wifi.cfg"},
                         {"WiFi Config File successfully sent"}};
    RunCase(c, ELink::Pty);
    // The row is const, so a copy takes the other family; files and expected results stay the same
    // for both links.
    SSendCase tls = c;
    tls.pszFamily = "Norrim";
    RunCase(tls, ELink::Tls);
}

// Every sender after a failed connect: its connection-failure result, the box of the status,
// and nothing left open; the configuration type is set all the same.
TEST(SenderConnect, ConnectionFailureResults)
{
    struct Case
    {
        const char* pszName;
        FnSend fnSend;
        int nResult;
        int nConfigType;
    };
    // Results for a failed connection are the reverse of those for empty folders: radio and VPN
    // give 0 here and 99 there, SSL and ZRS 99 here and 0 there. Scoring and policy give 0 in both
    // cases.
    const Case kCases[] = {
        {"radio", Radio, 0, 0},           {"vpn", Vpn, 0, 8},
        {"ssl client", SslClient, 99, 1}, {"ssl server", SslServer, 99, 2},
        {"zrs client", ZrsClient, 99, 3}, {"zrs server", ZrsServer, 99, 4},
        {"scoring", Scoring, 0, 6},       {"policy", Policy, 0, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        {
            COperationRig rig(ELink::Tcp, "Norrim"); // nothing listens
            // This file serves the radio row. VPN finds its folders empty and still gives 0 rather
            // than 99, so the failed connection decides the result.
            rig.PutFile("Configs/wifi.cfg", "x");
            // Counted once the rig exists, so its own descriptors are in the base and the send may
            // leave none behind.
            const int nFds = OpenDescriptorCount();
            EXPECT_EQ(c.fnSend(rig.Instrument()), c.nResult);
            EXPECT_EQ(rig.Session().m_nConfigType, c.nConfigType);
            EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
            EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kszTimeoutBox});
            EXPECT_LE(OpenDescriptorCount(), nFds);
        }
        {
            COperationRig rig(ELink::Tls, "Norrim");
            // This rig does run, but the send stops with COMM_AUTH_MISSING before any client
            // reaches it. Status and box differ from the first block while the result stays the
            // same.
            ASSERT_TRUE(rig.Start(false));
            EXPECT_EQ(c.fnSend(rig.Instrument()), c.nResult);
            EXPECT_EQ(g_nCommStatus, COMM_AUTH_MISSING);
            EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kszAuthenticationBox});
            rig.Stop();
            EXPECT_EQ(rig.Sim().ClientCount(), 0);
        }
    }
}

// A silent instrument: the send fails with the time-out box and the link is closed.
TEST(SenderConnect, SilentInstrument)
{
    COperationRig rig(ELink::Tcp, "Tavik");
    rig.Config().vecFaults.push_back(SilenceAll());
    rig.Session().m_nAnswerLimitMs = 400; // every wait here runs out
    ASSERT_TRUE(rig.Start());
    rig.PutFile("Configs/wifi.cfg", "ssid");
    // A link that opens and then stays silent is a failed send, -1, and not a failed connection,
    // which gives 0 for this sender.
    EXPECT_EQ(rig.Instrument().PrepareForRadioConfig(), -1);
    EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
    EXPECT_FALSE(rig.Wnd().BoxTexts().empty());
    EXPECT_EQ(rig.Wnd().BoxTexts().front(), kszTimeoutBox);
    EXPECT_TRUE(rig.LinkClosed());
}

// The ZRS send to an instrument below the revision that takes it: the session's refusal.
TEST(SenderConnect, ZrsBelowItsRevision)
{
    COperationRig rig(ELink::Tcp, "Norrim");
    rig.Config().wProtocolRev = 0x1034;
    ASSERT_TRUE(rig.Start());
    // Without this file an empty upload list would prove nothing; with it, the list is empty
    // because of the refusal.
    rig.PutFile("ZRS/Client/CACert/root.pem", "ca");
    EXPECT_EQ(rig.Instrument().PrepareForZRSSSLConfig(true), -1);
    EXPECT_EQ(
        rig.Wnd().BoxTexts(),
        std::vector<std::string>{
            "Please check the device compatibility, Cannot write ZRS Config to this device."});
    EXPECT_TRUE(rig.LinkClosed());
    rig.Stop();
    EXPECT_TRUE(rig.Sim().Uploads().empty());
}
