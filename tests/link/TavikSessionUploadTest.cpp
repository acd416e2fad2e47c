// Sending profile and configuration files to the simulated instrument: folders, acceptance,
// names, classes, lines, counters and results of every kind, and the 128-byte chunking of both
// command generations, also with the link dropped or an answer corrupted mid-file.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "TcpSimSession.h"
#include "link/IapFrame.h"
#include "platform/Numbers.h"
#include "support/DiagCapture.h"

using namespace simsession;

namespace {

const char* const kTimeoutBox = kszTimeoutBox;
const char* const kZrsBox =
    "Please check the device compatibility, Cannot write ZRS Config to this device.";
const char* const kPolicyBox =
    "Please check the device compatibility, Cannot write policy file to this device.";
const char* const kScoringBox =
    "Please check the device compatibility, Cannot write Scoring Template to this device.";

// A row gives a size and no contents: Put() makes the bytes, and RunCase() keeps them under
// strPath to compare with the upload.
struct SFile
{
    std::string strPath; // below the working folder
    std::size_t nSize;
};

// One upload the simulator is expected to record, in order of arrival. strSource has to repeat the
// strPath of an SFile exactly, because RunCase() looks the expected bytes up by it. Rows for the
// old commands set both nClass and nSubclass to -1.
struct SSent
{
    std::string strName;   // the name the instrument received
    std::string strSource; // the file it came from
    int nClass;            // -1: old commands
    int nSubclass;
};

// What is asked: the file kind, the configuration type, the instrument's revision and family.
struct SRun
{
    // The argument of SendConfigFiles(). 0 is profiles, 1 the network files, 2 a CA certificate, 3
    // a client or server certificate and 4 a key; 5 to 8 repeat 1 to 4 for the second radio board.
    // 9 to 11 are the Corbridge files, 12 the scoring template, 13 the policy, and 14 to 16 the
    // VPN configuration, certificate and key.
    int nKind;
    // Goes into m_nConfigType before the call. For certificates and keys it chooses the folder
    // tree: 0 WPA, 1 SSL client, 2 SSL server, 3 ZRS client, 4 ZRS server. It has to fit the kind:
    // Corbridge kind 9 has a folder with type 5 and none with type 0.
    int nType;
    // Decides the command generation: the rows at 0x1035 use the new commands, those at 0x1028 and
    // below the old ones. The scoring template is the exception and goes out with the new commands
    // at 0x1028 already.
    std::uint16_t wRev;
    const char* pszFamily;
};

struct SOutcome
{
    // The session's own counter, which RunCase() starts at 0. It is not the number of uploads:
    // profiles, Corbridge files, the scoring template and the policy leave it at 0 after a good
    // send, and the row with the missing Corbridge .txt ends at -1.
    int nFilesSent;
    // Tells that a file was accepted for sending, not that it arrived: the rows with a refused
    // header expect true together with result 0.
    bool bAccepted;
    // A result of 1 does not prove that something was sent. A certificate folder without a
    // matching file also gives 1, while a policy folder without one gives 0.
    int nResult;
};

struct SCase
{
    std::string name;
    SRun run;
    std::vector<SFile> vecFiles;
    std::vector<std::string> vecFolders; // folders made empty (or holding a subfolder)
    std::vector<SSent> vecSent;
    std::vector<std::string> vecLines; // every status line, posted or sent, in order
    std::vector<std::string> vecBoxes;
    SOutcome outcome;
    // The default lets a row leave this out; only the rows with a refused header fill it.
    std::set<std::string> setRefused = {};
};

// Declared ahead because the tables come first; the definition is in the same unnamed namespace,
// opened again below them.
void RunCase(const SCase& c);

} // namespace

TEST(SendConfigFiles, EveryKindAgainstTheSimulator)
{
    // A row reads: title, run (kind, type, revision, family), files to put on disk, folders to
    // make, expected uploads, status lines, boxes, outcome (counter, accepted, result) and, where
    // needed, refused names. The first row thus sends kind 0 at 0x1035 on Tavik, expects two
    // uploads of class 2 and subclass 5, no lines and no boxes, and ends with counter 0, accepted
    // and result 1. Files that must be left alone stand beside the ones that are sent, so a wrong
    // match shows as an extra upload.
    const SCase kCases[] = {
        {"profiles, new commands: .prf only, not .PRF, not a folder",
         {0, 0, 0x1035, "Tavik"},
         {{"OutDir/Adult1.prf", 150},
          {"OutDir/Custom2.prf", 40},
          {"OutDir/NOTE.PRF", 10},
          {"OutDir/readme.txt", 5}},
         {"OutDir/sub.prf"},
         {{"Adult1.prf", "OutDir/Adult1.prf", 2, 5}, {"Custom2.prf", "OutDir/Custom2.prf", 2, 5}},
         {},
         {},
         {0, true, 1}},
        {"profiles, old commands",
         {0, 0, 0x1028, "Tavik"},
         {{"OutDir/Adult1.prf", 150}, {"OutDir/Custom2.prf", 40}},
         {},
         {{"Adult1.prf", "OutDir/Adult1.prf", -1, -1},
          {"Custom2.prf", "OutDir/Custom2.prf", -1, -1}},
         {},
         {},
         {0, true, 1}},
        {"empty OutDir, new commands: the open answer is the result",
         {0, 0, 0x1035, "Tavik"},
         {},
         {"OutDir"},
         {},
         {},
         {},
         {0, false, 1}},
        {"empty OutDir, old commands: no request, result 0",
         {0, 0, 0x1020, "Tavik"},
         {},
         {"OutDir"},
         {},
         {},
         {},
         {0, false, 0}},
        {"network: WIFI.CFG sent lower-case, ethernet.cfg not on Tavik, a later skip keeps the "
         "flag",
         {1, 0, 0x1035, "Tavik"},
         {{"Configs/ethernet.cfg", 20}, {"Configs/WIFI.CFG", 200}, {"Configs/zz.txt", 3}},
         {},
         {{"wifi.cfg", "Configs/WIFI.CFG", 4, 2}},
         {"Attempting to send config files from %W/Configs.", "WiFi Config File successfully sent"},
         {},
         {1, true, 1}},
        {"network on Norrim: ethernet alone keeps the counter",
         {1, 0, 0x1035, "Norrim"},
         {{"Configs/Ethernet.cfg", 30}},
         {},
         {{"ethernet.cfg", "Configs/Ethernet.cfg", 4, 2}},
         {"Attempting to send config files from %W/Configs.",
          "Ethernet Config File successfully sent", "Wifi.cfg not found in Configs folder."},
         {},
         {1, true, 1}},
        {"network on Morlan, nothing there",
         {1, 0, 0x1035, "Morlan"},
         {},
         {"Configs"},
         {},
         {"Attempting to send config files from %W/Configs.",
          "Wifi.cfg not found in Configs folder.", "Ethernet.cfg not found in Configs folder."},
         {},
         {0, false, 1}},
        {"WPA CA certificate, old commands",
         {2, 0, 0x1020, "Tavik"},
         {{"WPA/CACert/root.CRT", 129}},
         {},
         {{"ca.crt", "WPA/CACert/root.CRT", -1, -1}},
         {"Attempting to send CA Certificate from %W/WPA/CACert.",
          "CA Certificate File successfully sent"},
         {},
         {1, true, 1}},
        {"SSL client certificate",
         {3, 1, 0x1035, "Norrim"},
         {{"SSL/Client/ClientCert/mine.PEM", 64}},
         {},
         {{"client_cert.pem", "SSL/Client/ClientCert/mine.PEM", 4, 2}},
         {"Attempting to send Certificate from %W/SSL/Client/ClientCert.",
          "Certificate File successfully sent"},
         {},
         {1, true, 1}},
        {"SSL server key must be .pem",
         {4, 2, 0x1035, "Tavik"},
         {{"SSL/Server/Key/server.key", 10}},
         {},
         {},
         {"Attempting to send public key from %W/SSL/Server/Key.", "Key not found in SSL folder."},
         {},
         {0, false, 1}},
        {"ZRS client key from the folder spelled key",
         {4, 3, 0x1035, "Morlan"},
         {{"ZRS/Client/key/k.pem", 300}},
         {},
         {{"zrsclient_key.pem", "ZRS/Client/key/k.pem", 4, 7}},
         {"Attempting to send public key from %W/ZRS/Client/Key.", "Key File successfully sent"},
         {},
         {1, true, 1}},
        {"ZRS server CA certificate",
         {2, 4, 0x1035, "Tavik"},
         {{"ZRS/Server/CACert/ca.pem", 12}},
         {},
         {{"zrsserver_trusted_certs.pem", "ZRS/Server/CACert/ca.pem", 4, 6}},
         {"Attempting to send CA Certificate from %W/ZRS/Server/CACert.",
          "CA Certificate File successfully sent"},
         {},
         {1, true, 1}},
        {"ZRS below 0x1035 is refused",
         {3, 3, 0x1034, "Tavik"},
         {{"ZRS/Client/ClientCert/c.pem", 12}},
         {},
         {},
         {},
         {kZrsBox},
         {0, false, 0}},
        {"second radio board Wi-Fi",
         {5, 0, 0x1035, "Norrim"},
         {{"Dravon/Configs/Wifi.cfg", 5}},
         {},
         {{"wifi.cfg", "Dravon/Configs/Wifi.cfg", 4, 3}},
         {"Attempting to send dravon config files from %W/Dravon/Configs.",
          "WiFi Config File successfully sent"},
         {},
         {1, true, 1}},
        // A kind with no folder leaves the counter as it was: nothing was sent.
        {"second radio board below 0x1029: no folder, nothing sent",
         {5, 0, 0x1028, "Norrim"},
         {{"Dravon/Configs/wifi.cfg", 5}},
         {},
         {},
         {},
         {},
         {0, false, 0}},
        {"second radio board CA certificate missing",
         {6, 0, 0x1035, "Norrim"},
         {},
         {"Dravon/WPA/CACert"},
         {},
         {"Attempting to send CA Certificate from %W/Dravon/WPA/CACert.",
          "CA Certificate file not found in network dravon folder."},
         {},
         {0, false, 1}},
        {"second radio board SSL server certificate",
         {7, 2, 0x1035, "Norrim"},
         {{"Dravon/SSL/Server/ServerCert/s.pem", 128}},
         {},
         {{"server_cert.pem", "Dravon/SSL/Server/ServerCert/s.pem", 4, 3}},
         {"Attempting to send Certificate from %W/Dravon/SSL/Server/ServerCert.",
          "Certificate File successfully sent"},
         {},
         {1, true, 1}},
        {"second radio board on Morlan: no folder",
         {8, 1, 0x1035, "Morlan"},
         {{"Dravon/SSL/Client/Key/k.pem", 5}},
         {},
         {},
         {},
         {},
         {0, false, 0}},
        {"Corbridge .bin: every match, one name",
         {9, 5, 0x1035, "Norrim"},
         {{"Corbridge/a.bin", 10}, {"Corbridge/B.BIN", 140}, {"Corbridge/c.txt", 3}},
         {},
         {{"CorbridgeBin.bin", "Corbridge/a.bin", 0x0F, 0},
          {"CorbridgeBin.bin", "Corbridge/B.BIN", 0x0F, 0}},
         {"Attempting to send .bin  config files from %W/Corbridge."},
         {},
         {0, true, 1}},
        {"Corbridge .txt missing",
         {10, 5, 0x1035, "Norrim"},
         {{"Corbridge/a.bin", 10}},
         {},
         {},
         {"Attempting to send .txt  config files from %W/Corbridge.",
          "Corbridge config files not found."},
         {},
         {-1, false, 1}},
        {"Corbridge on Tavik: no folder",
         {11, 5, 0x1035, "Tavik"},
         {{"Corbridge/x.cfg", 10}},
         {},
         {},
         {"Corbridge config files not found."},
         {},
         {0, false, 1}},
        {"Corbridge kind with the network type: no folder, the Corbridge folder line",
         {9, 0, 0x1035, "Norrim"},
         {{"Corbridge/x.bin", 10}},
         {},
         {},
         {"Corbridge config files not found in Corbridge Folder."},
         {},
         {0, false, 1}},
        {"scoring template at 0x1028 with the new commands",
         {12, 6, 0x1028, "Norrim"},
         {{"Scoring/PatientScoreTemplate.XML", 200}},
         {},
         {{"patientscoretemplate.xml", "Scoring/PatientScoreTemplate.XML", 0x13, 1}},
         {"Attempting to send Scoring files from %W/Scoring.",
          "Patient Scoring Config File successfully sent"},
         {},
         {0, true, 1}},
        {"scoring template below 0x1028 is refused",
         {12, 6, 0x1027, "Norrim"},
         {{"Scoring/patientscoretemplate.xml", 20}},
         {},
         {},
         {"Attempting to send Scoring files from %W/Scoring."},
         {kScoringBox},
         {0, false, 0}},
        {"scoring template missing",
         {12, 6, 0x1035, "Norrim"},
         {{"Scoring/other.xml", 20}},
         {},
         {},
         {"Attempting to send Scoring files from %W/Scoring.",
          "Scoring file not found in Scoring folder."},
         {},
         {0, false, 1}},
        {"policy",
         {13, 7, 0x1035, "Norrim"},
         {{"Policy/adt.JSON", 70}},
         {},
         {{"ADTPolicy.json", "Policy/adt.JSON", 0x0A, 1}},
         {"Attempting to send policy files from %W/Policy.", "Policy File successfully sent"},
         {},
         {0, true, 1}},
        {"policy folder without .json",
         {13, 7, 0x1035, "Norrim"},
         {{"Policy/policy.txt", 70}},
         {},
         {},
         {"Attempting to send policy files from %W/Policy.",
          "Policy File not found in Policy folder."},
         {},
         {0, false, 0}},
        {"policy on an instrument that was not asked",
         {13, 7, 0x1035, "Tavik"},
         {{"Policy/adt.json", 70}},
         {},
         {},
         {},
         {kPolicyBox},
         {0, false, 0}},
        {"VPN configuration",
         {14, 8, 0x1035, "Tavik"},
         {{"VPN/Config/VpnTap.cfg", 129}},
         {},
         {{"vpntap.cfg", "VPN/Config/VpnTap.cfg", 4, 2}},
         {"Attempting to send VPN config file from %W/VPN/Config.",
          "VPN Config File successfully sent"},
         {},
         {1, true, 1}},
        {"VPN configuration, empty, old commands",
         {14, 8, 0x1020, "Tavik"},
         {{"VPN/Config/vpntap.cfg", 0}},
         {},
         {{"vpntap.cfg", "VPN/Config/vpntap.cfg", -1, -1}},
         {"Attempting to send VPN config file from %W/VPN/Config.",
          "VPN Config File successfully sent"},
         {},
         {1, true, 1}},
        {"VPN client certificate in capitals",
         {15, 8, 0x1035, "Norrim"},
         {{"VPN/ClientCert/VPNCLIENT.abcdefghij.CRT", 33}},
         {},
         {{"vpnclient.abcdefghij.crt", "VPN/ClientCert/VPNCLIENT.abcdefghij.CRT", 4, 2}},
         {"Attempting to send VPN Client Certificate from %W/VPN/ClientCert.",
          "VPN Client Certificate successfully sent"},
         {},
         {1, true, 1}},
        {"VPN client key: capitals and a short name refused",
         {16, 8, 0x1035, "Norrim"},
         {{"VPN/ClientKey/VPNCLIENT.abcdefghij.key", 9},
          {"VPN/ClientKey/vpnclient.abcdefgh.key", 9}},
         {},
         {},
         {"Attempting to send VPN Client Key from %W/VPN/ClientKey.",
          "VPN Client Key not in VPN folder."},
         {},
         {0, false, 1}},
        {"VPN client key",
         {16, 8, 0x1035, "Norrim"},
         {{"VPN/ClientKey/vpnclient.abcdefghij.key", 9}},
         {},
         {{"vpnclient.abcdefghij.key", "VPN/ClientKey/vpnclient.abcdefghij.key", 4, 2}},
         {"Attempting to send VPN Client Key from %W/VPN/ClientKey.",
          "VPN Client Key successfully sent"},
         {},
         {1, true, 1}},
        {"a refused header, new commands: the chunks fail, the send fails",
         {2, 0, 0x1035, "Tavik"},
         {{"WPA/CACert/a.crt", 10}},
         {},
         {},
         {"Attempting to send CA Certificate from %W/WPA/CACert."},
         {},
         {1, true, 0},
         {"ca.crt"}},
        {"a refused header, old commands: the time-out box, the send fails",
         {2, 0, 0x1020, "Tavik"},
         {{"WPA/CACert/a.crt", 10}},
         {},
         {},
         {"Attempting to send CA Certificate from %W/WPA/CACert."},
         {kTimeoutBox},
         {1, true, 0},
         {"ca.crt"}},
    };

    for (const SCase& c : kCases) {
        // Each row gets its own simulator and session, and a failed ASSERT inside RunCase() ends
        // that row only, so rows do not influence each other and the later ones still run.
        RunCase(c);
    }
}

// Every certificate and key kind of both radio boards with every configuration type that has
// a folder for it: the folder, its line, the name the file is sent as, the session's class,
// the success line, and the line of a folder without such a file.
TEST(SendConfigFiles, EveryCertificateKindAndType)
{
    // Holds just what differs between the combinations. Revision, family, file size and outcome
    // are the same for all of them and are filled in by the loop below.
    struct SCert
    {
        int nKind;
        int nType;
        const char* pszFolder;
        const char* pszAnnounce; // the verb's object of "Attempting to send %s from ..."
        const char* pszFile;     // the file on disk
        const char* pszSentAs;
        int nSubclass; // class 4
        const char* pszSentLine;
        const char* pszMissingLine;
    };
    // Types 0 to 4 are covered for kinds 2 to 4, and types 0 to 2 for kinds 6 to 8. The subclass
    // follows the folder tree: 2 for WPA and SSL on the first board, 7 for ZRS client, 6 for ZRS
    // server, and 3 for all of the second board. WPA files end in .crt or .key and the others in
    // .pem; names such as Root.CRT and ca.PEM show that capitals in the extension are accepted
    // here. A ZRS folder without a file is reported with the SSL wording.
    const SCert kCerts[] = {
        {2, 0, "WPA/CACert", "CA Certificate", "Root.CRT", "ca.crt", 2,
         "CA Certificate File successfully sent", "CA Certificate File not found in WPA folder."},
        {3, 0, "WPA/ClientCert", "Client Certificate", "Mine.CRT", "client.crt", 2,
         "Certificate File successfully sent", "Client Certificate File not found in WPA folder."},
        {4, 0, "WPA/Key", "Client key", "Mine.KEY", "client.key", 2, "Key File successfully sent",
         "Client Key not found in WPA folder."},
        {2, 1, "SSL/Client/CACert", "CA Certificate", "ca.PEM", "trusted_certs.pem", 2,
         "CA Certificate File successfully sent", "CA Certificate File not found in SSL folder."},
        {3, 1, "SSL/Client/ClientCert", "Certificate", "c.pem", "client_cert.pem", 2,
         "Certificate File successfully sent", "Certificate File not found in SSL folder."},
        {4, 1, "SSL/Client/Key", "public key", "k.pem", "client_key.pem", 2,
         "Key File successfully sent", "Key not found in SSL folder."},
        {2, 2, "SSL/Server/CACert", "CA Certificate", "ca.pem", "server_trusted_certs.pem", 2,
         "CA Certificate File successfully sent", "CA Certificate File not found in SSL folder."},
        {3, 2, "SSL/Server/ServerCert", "Certificate", "s.pem", "server_cert.pem", 2,
         "Certificate File successfully sent", "Certificate File not found in SSL folder."},
        {4, 2, "SSL/Server/Key", "public key", "k.pem", "server_key.pem", 2,
         "Key File successfully sent", "Key not found in SSL folder."},
        {2, 3, "ZRS/Client/CACert", "CA Certificate", "ca.pem", "zrsclient_trusted_certs.pem", 7,
         "CA Certificate File successfully sent", "CA Certificate File not found in SSL folder."},
        {3, 3, "ZRS/Client/ClientCert", "Certificate", "c.pem", "zrsclient_cert.pem", 7,
         "Certificate File successfully sent", "Certificate File not found in SSL folder."},
        {4, 3, "ZRS/Client/Key", "public key", "k.pem", "zrsclient_key.pem", 7,
         "Key File successfully sent", "Key not found in SSL folder."},
        {2, 4, "ZRS/Server/CACert", "CA Certificate", "ca.pem", "zrsserver_trusted_certs.pem", 6,
         "CA Certificate File successfully sent", "CA Certificate File not found in SSL folder."},
        {3, 4, "ZRS/Server/ServerCert", "Certificate", "s.pem", "zrsserver_cert.pem", 6,
         "Certificate File successfully sent", "Certificate File not found in SSL folder."},
        {4, 4, "ZRS/Server/Key", "public key", "k.pem", "zrsserver_key.pem", 6,
         "Key File successfully sent", "Key not found in SSL folder."},
        {6, 0, "Dravon/WPA/CACert", "CA Certificate", "r.crt", "ca.crt", 3,
         "CA Certificate File successfully sent",
         "CA Certificate file not found in network dravon folder."},
        {7, 0, "Dravon/WPA/ClientCert", "Client Certificate", "c.crt", "client.crt", 3,
         "Certificate File successfully sent",
         "Client Certificate file not found in network dravon folder."},
        {8, 0, "Dravon/WPA/Key", "Client Key", "c.key", "client.key", 3,
         "Key File successfully sent", "Client Key not found in network dravon folder."},
        {6, 1, "Dravon/SSL/Client/CACert", "CA Certificate", "ca.pem", "trusted_certs.pem", 3,
         "CA Certificate File successfully sent",
         "CA Certificate File not found in Dravon SSL folder."},
        {7, 1, "Dravon/SSL/Client/ClientCert", "Certificate", "c.pem", "client_cert.pem", 3,
         "Certificate File successfully sent", "Certificate File not found in Dravon SSL folder."},
        {8, 1, "Dravon/SSL/Client/Key", "public key", "k.pem", "client_key.pem", 3,
         "Key File successfully sent", "Key not found in Dravon SSL folder."},
        {6, 2, "Dravon/SSL/Server/CACert", "CA Certificate", "ca.pem", "server_trusted_certs.pem",
         3, "CA Certificate File successfully sent",
         "CA Certificate File not found in Dravon SSL folder."},
        {7, 2, "Dravon/SSL/Server/ServerCert", "Certificate", "s.pem", "server_cert.pem", 3,
         "Certificate File successfully sent", "Certificate File not found in Dravon SSL folder."},
        {8, 2, "Dravon/SSL/Server/Key", "public key", "k.pem", "server_key.pem", 3,
         "Key File successfully sent", "Key not found in Dravon SSL folder."},
    };
    for (const SCert& cert : kCerts) {
        const std::string strFolder = cert.pszFolder;
        // %W stays in the text at this point; RunCase() passes each line through s.Line() before
        // it compares.
        const std::string strAnnounce =
            std::string("Attempting to send ") + cert.pszAnnounce + " from %W/" + strFolder + ".";
        const std::string strFile = strFolder + "/" + cert.pszFile;
        const std::string strName = Format("kind %d type %d", cert.nKind, cert.nType);
        // 129 bytes need a second chunk of one byte. The notes.txt beside the file must not be
        // sent, or the number of uploads would be 2.
        RunCase({strName + ", sent",
                 {cert.nKind, cert.nType, 0x1035, "Norrim"},
                 {{strFile, 129}, {strFolder + "/notes.txt", 3}},
                 {},
                 {{cert.pszSentAs, strFile, 4, cert.nSubclass}},
                 {strAnnounce, cert.pszSentLine},
                 {},
                 {1, true, 1}});
        // The folder exists but holds only notes.txt. The call then still returns 1; the missing
        // file shows in the status line, the counter of 0 and the cleared accepted flag.
        RunCase({strName + ", missing",
                 {cert.nKind, cert.nType, 0x1035, "Norrim"},
                 {{strFolder + "/notes.txt", 3}},
                 {},
                 {},
                 {strAnnounce, cert.pszMissingLine},
                 {},
                 {0, false, 1}});
    }
}

namespace {

// Builds the files of one row, runs a single SendConfigFiles() and compares everything that can be
// observed: result, counter, flag, status lines, boxes and the uploads in the simulator. The disk
// and the refused names have to be ready before Start(), and the uploads are read after Finish().
void RunCase(const SCase& c)
{
    {
        SCOPED_TRACE(c.name);
        STcpSimSession s(c.run.pszFamily, c.run.wRev);
        // These are names as sent, not as on disk: the row that refuses ca.crt has the file a.crt
        // in its folder.
        s.Config().setRefusedUploadNames = c.setRefused;
        std::map<std::string, Bytes> mapContent;
        for (const SFile& file : c.vecFiles) {
            // Keyed by the path in the row, so that an upload which arrives under another name can
            // still be traced back to its source file.
            mapContent[file.strPath] = s.Put(file.strPath, file.nSize);
        }
        for (const std::string& strFolder : c.vecFolders) {
            // An empty folder and an absent one are different cases for the session, so a row has
            // to ask for the empty one. Naming OutDir/sub.prf here makes a folder whose name looks
            // like a profile.
            s.MakeFolders(s.work / strFolder);
        }
        ASSERT_TRUE(s.Start());
        // Has to be set before the call, since the kind alone does not determine the folder.
        s.session.m_nConfigType = c.run.nType;
        s.session.m_nFilesSent = 0;
        s.session.m_bFileAccepted = true; // from an earlier call
        const int nResult = s.session.SendConfigFiles(c.run.nKind);
        s.Finish();

        EXPECT_EQ(nResult, c.outcome.nResult);
        EXPECT_EQ(s.session.m_nFilesSent, c.outcome.nFilesSent);
        EXPECT_EQ(s.session.m_bFileAccepted, c.outcome.bAccepted);
        std::vector<std::string> vecLines;
        for (const std::string& strLine : c.vecLines) {
            vecLines.push_back(s.Line(strLine));
        }
        // The complete list is compared, so an extra line, a missing one or another order fails
        // the row. The same holds for the boxes below.
        EXPECT_EQ(s.window.StatusLines(), vecLines);
        EXPECT_EQ(s.window.BoxTexts(), c.vecBoxes);
        // The scoring refusal is a system box with the system's caption; the session's other
        // boxes carry none of their own.
        for (const CRecordingOwnerWindow::SBox& box : s.window.Boxes()) {
            EXPECT_EQ(box.strCaption, box.strText == kScoringBox ? "Error" : "") << box.strText;
        }

        const std::vector<SSimUpload> vecUploads = s.Sim().Uploads();
        // The loop below reads vecSent with the index of the upload, so the sizes have to agree
        // before it starts.
        ASSERT_EQ(vecUploads.size(), c.vecSent.size());
        for (std::size_t i = 0; i < vecUploads.size(); ++i) {
            const SSent& sent = c.vecSent[i];
            const SSimUpload& upload = vecUploads[i];
            EXPECT_EQ(upload.strName, sent.strName);
            // A class of -1 in the row stands for the old commands. Any other value, such as 4 or
            // 0x0F, demands the new ones.
            EXPECT_EQ(upload.bNewCommands, sent.nClass >= 0);
            EXPECT_EQ(upload.nClass, sent.nClass);
            EXPECT_EQ(upload.nSubclass, sent.nSubclass);
            EXPECT_TRUE(upload.bComplete);
            // operator[] adds an empty entry for an unknown key, so a misspelt strSource in a row
            // shows up as a comparison with no bytes.
            EXPECT_EQ(upload.vecBytes, mapContent[sent.strSource]) << sent.strSource;
            // The size announced in the header is checked apart from the data; for an empty file
            // it is 0 even though a chunk is sent.
            EXPECT_EQ(upload.nDeclaredSize, mapContent[sent.strSource].size());
        }
    }
}

} // namespace

namespace {

// Takes the first part by value and appends to that copy, so calls can be nested to build a
// payload from left to right without changing an argument.
Bytes Cat(Bytes vec, const Bytes& vecMore)
{
    vec.insert(vec.end(), vecMore.begin(), vecMore.end());
    return vec;
}

// High byte first, the order of sizes and offsets in the requests: 300 becomes 00 00 01 2C and 128
// becomes 00 00 00 80.
Bytes Be32(std::uint32_t n)
{
    return {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
            static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
}

// No terminating zero is added; the old header, which has zeros after the name, spells them out
// itself.
Bytes Text(const std::string& str)
{
    return Bytes(str.begin(), str.end());
}

} // namespace

// The requests of one profile, frame by frame, for sizes around the chunk size.
TEST(SendConfigFiles, ChunksOfBothGenerations)
{
    // 0 takes the special empty chunk, 1 and 128 fit into one chunk, 129 spills a single byte into
    // a second, and 300 needs 128 + 128 + 44.
    const std::size_t kSizes[] = {0, 1, 128, 129, 300};
    for (const bool bNew : {false, true}) {
        for (const std::size_t nSize : kSizes) {
            SCOPED_TRACE(std::string(bNew ? "new " : "old ") + std::to_string(nSize));
            STcpSimSession s("Tavik", bNew ? 0x1035 : 0x1028);
            const Bytes vecFile = s.Put("OutDir/Adult1.prf", nSize);
            ASSERT_TRUE(s.Start());
            EXPECT_EQ(s.session.SendConfigFiles(0), 1);
            s.Finish();

            std::vector<Bytes> vecExpected;
            const unsigned char nCmd = bNew ? 0x72 : 0x70;
            // The simulator's number for its first session. Header, chunks and close of a new
            // upload all carry it as their third byte.
            const unsigned char nSession = s.Config().nFirstSession;
            if (bNew) {
                // Opens the session; the 0x02 and 0x05 are the class and subclass that the profile
                // rows of the first table expect. The old commands have no such request and start
                // with the header.
                vecExpected.push_back(BuildIapFrame({0x72, 0x03, 0x02, 0x05, 0x00, 0x00}));
                // The new header is session, name and size. For 300 bytes it ends in 00 00 01 2C
                // directly after the name.
                vecExpected.push_back(BuildIapFrame(
                    Cat(Cat({0x72, 0x01, nSession}, Text("Adult1.prf")), Be32(nSize))));
            } else {
                // The old header has a slot, here 0, where the new one has the session, and puts
                // two zero bytes between name and size.
                vecExpected.push_back(BuildIapFrame(Cat(
                    Cat(Cat({0x70, 0x00, 0x00}, Text("Adult1.prf")), {0x00, 0x00}), Be32(nSize))));
            }
            // The loop below does not run for size 0, so the one frame an empty file still causes
            // is built here. It uses the subcommand of a last chunk, 0x07 or 0x03, with offset 0
            // and 128 zero bytes.
            if (nSize == 0) {
                // One chunk declared to carry 128 bytes; the old one goes to slot 3.
                vecExpected.push_back(
                    BuildIapFrame(Cat(Cat({nCmd, static_cast<unsigned char>(bNew ? 0x07 : 0x03),
                                           static_cast<unsigned char>(bNew ? nSession : 0x03)},
                                          Be32(0)),
                                      Bytes(128, 0))));
            }
            // For 300 bytes the offsets are 0, 128 and 256 with 128, 128 and 44 bytes.
            for (std::size_t nOffset = 0; nOffset < nSize; nOffset += 128) {
                const std::size_t nChunk = std::min<std::size_t>(128, nSize - nOffset);
                // Compares the end of the chunk with the size, so a file of exactly 128 bytes has
                // one chunk, already marked as last, and no empty one after it.
                const bool bLast = nOffset + nChunk == nSize;
                // The last chunk has a subcommand of its own in both generations: 0x05 turns into
                // 0x07 with the new commands, and 0x01 into 0x03 with the old ones.
                const unsigned char nSub = bNew ? (bLast ? 0x07 : 0x05) : (bLast ? 0x03 : 0x01);
                vecExpected.push_back(BuildIapFrame(
                    Cat(Cat({nCmd, nSub, static_cast<unsigned char>(bNew ? nSession : 0x00)},
                            Be32(static_cast<std::uint32_t>(nOffset))),
                        Bytes(vecFile.begin() + static_cast<long>(nOffset),
                              vecFile.begin() + static_cast<long>(nOffset + nChunk)))));
            }
            // Only the new generation has a session to close; an old upload is over with its last
            // chunk.
            if (bNew) {
                vecExpected.push_back(BuildIapFrame({0x72, 0x09, nSession}));
            }
            // All requests with this command byte are compared in order, so a repeated chunk or an
            // extra request fails as much as a wrong byte.
            EXPECT_EQ(s.Frames(nCmd), vecExpected);
            const std::vector<SSimUpload> vecUploads = s.Sim().Uploads();
            ASSERT_EQ(vecUploads.size(), 1u);
            EXPECT_TRUE(vecUploads[0].bComplete);
            // For size 0 this shows that the 128 zero bytes of the single chunk do not become part
            // of the file.
            EXPECT_EQ(vecUploads[0].vecBytes, vecFile);
            // The slot moves in one case only, an empty file sent with the old commands. The new
            // commands and files with data leave it at 0.
            EXPECT_EQ(s.session.m_nSlot, !bNew && nSize == 0 ? 3 : 0);
        }
    }
}

// After an empty old upload the old file commands keep slot 3: the profile that was just sent
// is read back through it.
TEST(SendConfigFiles, EmptyOldUploadMovesTheSlot)
{
    STcpSimSession s("Tavik", 0x1028);
    s.Put("OutDir/Adult1.prf", 0);
    ASSERT_TRUE(s.Start());
    // The upload has to run first and in the same session, since it is what sets the slot the read
    // then uses.
    EXPECT_EQ(s.session.SendConfigFiles(0), 1);
    EXPECT_EQ(s.session.ReadProfiles(1), 1);
    s.Finish();
    const std::vector<Bytes> vecReads = s.Frames(0x71);
    ASSERT_GE(vecReads.size(), 2u);
    // The third byte is the slot, 3 where it would otherwise be 0. The chunk request after it
    // carries the same slot.
    EXPECT_EQ(vecReads[0], BuildIapFrame(Cat({0x71, 0x00, 0x03}, Text("Adult1.prf"))));
    EXPECT_EQ(vecReads[1], BuildIapFrame(Cat({0x71, 0x01, 0x03}, Be32(0))));
    EXPECT_EQ(s.InDirNames(), std::vector<std::string>{"Adult1.prf"});
    // The name check above proves that the file was created; this one shows that it came back
    // without data.
    EXPECT_TRUE(s.InDirFile("Adult1.prf").empty());
}

// A link dropped or an answer corrupted in the middle of a 300-byte file fails the send in both
// generations; the instrument never holds a complete file that the program did not report.
TEST(SendConfigFiles, FaultsMidFile)
{
    // One fault in one generation. bInstrumentHasAll tells whether the simulator ends up with the
    // whole file although the send is reported as failed, and nBoxes how many time-out boxes the
    // user sees.
    struct Case
    {
        const char* name;
        bool bNew;
        ESimFault eFault;
        bool bInstrumentHasAll; // the fault hit the answer only
        std::size_t nBoxes;
    };
    // Only a damaged answer with the new commands leaves a complete file behind: the second chunk
    // itself was stored and the third still follows. With the old commands the same fault ends the
    // upload early, and a dropped link stops both.
    const Case kCases[] = {
        {"new, link dropped at the second chunk", true, ESimFault::Drop, false, 2},
        {"old, link dropped at the second chunk", false, ESimFault::Drop, false, 2},
        {"new, bad checksum on the second chunk's answer", true, ESimFault::BadChecksum, true, 1},
        {"old, bad checksum on the second chunk's answer", false, ESimFault::BadChecksum, false, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        STcpSimSession s("Tavik", c.bNew ? 0x1035 : 0x1028);
        s.session.m_nAnswerLimitMs = 300; // a damaged answer is waited out
        const Bytes vecFile = s.Put("OutDir/Adult1.prf", 300);
        // One matching request passes before the fault. Of 300 bytes the chunks at 0 and 128 carry
        // the "more follows" subcommand, 5 or 1, so the one at 128 is hit.
        s.Config().vecFaults.push_back(Fault(c.eFault, c.bNew ? 0x72 : 0x70, c.bNew ? 5 : 1, 1));
        ASSERT_TRUE(s.Start());
        // The result is 0 also when all the bytes arrived, because a chunk without a valid answer
        // counts as failed.
        EXPECT_EQ(s.session.SendConfigFiles(0), 0);
        // The failure stays visible in the status, also when later chunks went through.
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        s.Finish();
        EXPECT_EQ(s.window.BoxTexts(), std::vector<std::string>(c.nBoxes, kTimeoutBox));
        // Stays false when nothing was recorded as complete, and needs both the complete mark and
        // the right bytes to become true.
        bool bComplete = false;
        for (const SSimUpload& upload : s.Sim().Uploads()) {
            bComplete = bComplete || (upload.bComplete && upload.vecBytes == vecFile);
        }
        EXPECT_EQ(bComplete, c.bInstrumentHasAll);
        // The new generation goes on with the next chunk after a failed one.
        if (c.bNew && c.eFault == ESimFault::BadChecksum) {
            // Open, header and three chunks. No close frame is part of this sum.
            EXPECT_EQ(s.Frames(0x72).size(), 1u + 1u + 3u);
        }
    }
}

// Three failed chunks end a new-generation upload; the rest of the file is not sent.
TEST(SendConfigFiles, ThirdFailedChunkEndsTheUpload)
{
    STcpSimSession s("Tavik", 0x1035);
    // 768 bytes make six chunks: five with subcommand 5 and a last one with 7.
    s.Put("OutDir/Adult1.prf", 128 * 6);
    // One chunk passes, then three are answered with an error: the chunks at offsets 128, 256 and
    // 384. Those at 512 and 640 must not be sent.
    s.Config().vecFaults.push_back(Fault(ESimFault::ErrorCode, 0x72, 5, 1, 3));
    s.Config().vecFaults.back().nCode = 0x05;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.SendConfigFiles(0), 0);
    s.Finish();
    int nChunks = 0;
    for (const Bytes& frame : s.Frames(0x72)) {
        // Bytes 0 and 1 belong to the frame and byte 2 is the command, so byte 3 is the
        // subcommand. Both chunk forms are counted, which leaves out open, header and close; each
        // match adds 1.
        nChunks += frame[3] == 0x05 || frame[3] == 0x07;
    }
    EXPECT_EQ(nChunks, 4); // the first, then three refused
    // An error code is an answer, so no time-out box is shown for it.
    EXPECT_TRUE(s.window.BoxTexts().empty());
}

TEST(SendConfigFiles, NoFolderSearchesNothing)
{
    // The second radio board's kinds below 0x1029 have no folder; nothing under the working
    // folder or the root may be searched, opened or sent.
    STcpSimSession s("Norrim", 0x1028);
    // A file that kind 6 would send if its folder were used, so a search that should not happen
    // would have something to find.
    s.Put("Dravon/WPA/CACert/ca.crt", 10);
    ASSERT_TRUE(s.Start());
    s.session.m_nConfigType = 0;
    EXPECT_EQ(s.session.SendFilesFromFolder("", 6), 0);
    // The pattern fits any name, so 0 can only mean that no folder was searched.
    EXPECT_EQ(s.session.CountFiles("", ".*"), 0);
    s.Finish();
    EXPECT_TRUE(s.Frames(0x70).empty());
    EXPECT_TRUE(s.Sim().Uploads().empty());
    // The progress range is still set once, to 1, although there is nothing to send.
    EXPECT_EQ(s.window.ProgressRanges(), std::vector<int>{1});
}

TEST(SendConfigFiles, UnknownKindSendsNothing)
{
    STcpSimSession s("Tavik", 0x1035);
    // Gives a mistaken fallback to profiles something to send, which the check for no requests
    // would then notice.
    s.Put("OutDir/Adult1.prf", 10);
    ASSERT_TRUE(s.Start());
    // 16 is the highest kind in the tables above, so 17 lies just past them and -1 just below
    // them.
    EXPECT_EQ(s.session.SendConfigFiles(17), 0);
    EXPECT_EQ(s.session.SendConfigFiles(-1), 0);
    // The kind is also checked when the caller passes a folder that exists and holds a matching
    // file.
    EXPECT_EQ(s.session.SendFilesFromFolder(s.work / "OutDir", 17), 0);
    s.Finish();
    // Not even a session is opened: the list covers requests of every command, not only uploads.
    EXPECT_TRUE(s.Sim().Requests().empty());
}

TEST(SendConfigFiles, ScoringWritesItsDiagnosticLine)
{
    // Made before the session so that it is already listening when the send writes its line.
    CDiagCapture diag;
    STcpSimSession s("Norrim", 0x1035);
    s.Put("Scoring/patientscoretemplate.xml", 10);
    ASSERT_TRUE(s.Start());
    // The scoring kind 12 goes together with type 6, as in the rows of the first table.
    s.session.m_nConfigType = 6;
    EXPECT_EQ(s.session.SendConfigFiles(12), 1);
    EXPECT_TRUE(diag.Contains("SCORING\n"));
}

TEST(SendConfigFiles, ProgressCountsProfilesAndSentFiles)
{
    STcpSimSession s("Tavik", 0x1035);
    s.Put("OutDir/Adult1.prf", 10);
    s.Put("OutDir/Custom1.prf", 10);
    s.Put("OutDir/Custom2.prf", 10);
    // Not a profile, so it must not raise the range: with it the range below would be 4.
    s.Put("OutDir/notes.txt", 10);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.SendConfigFiles(0), 1);
    EXPECT_EQ(s.window.ProgressRanges(), std::vector<int>{3});
    // One step for each file sent, ending exactly at the range of 3.
    EXPECT_EQ(s.window.ProgressPositions(), (std::vector<int>{1, 2, 3}));
}
