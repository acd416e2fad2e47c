/*
 * Exercises the instrument class for four product families, first alone and then filled from the
 * shipped configuration. SInstrument builds a single instrument inside a temporary folder that is
 * current only while the constructor runs, so the paths it keeps must be complete. The small tests
 * then read or set its public fields directly, while two idle connections and a recording window
 * show which object it points to and whether it called its owner. SShipped takes the longer way:
 * the loader asks CTavikOwner for instruments and fills their profile types, and the last two
 * tests walk over the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "instrument/ConfigFileLoader.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "tests/instrument/ConfigTestOwner.h"

namespace {

// Makes a folder current for the life of the object.
class CCurrentFolder
{
public:
    // The old folder is read in the initializer list, before the body changes it, so the
    // destructor has something to return to. A failed change is reported as a nonfatal failure and
    // the object is still built.
    explicit CCurrentFolder(const std::string& strFolder) : m_strPrevious(GetCurrentFolder())
    {
        EXPECT_TRUE(SetCurrentFolder(strFolder));
    }
    ~CCurrentFolder() { SetCurrentFolder(m_strPrevious); }
    // A copy would switch the folder back a second time, at the end of its own life.
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    std::string m_strPrevious;
};

// A connection that is never used: the instrument only points to it.
class CIdleConnection : public CConnection
{
public:
    int Read(unsigned char*, int, unsigned) override { return 0; }
    int Write(const unsigned char*, int) override { return 0; }
    bool Connect() override { return false; }
    void Disconnect() override {}
};

// The temporary folder, window and connections are declared before the instrument, which holds
// pointers to them. Members are destroyed in reverse order, so the instrument goes first.
struct SInstrument
{
    CTempFolder temp;
    CRecordingOwnerWindow wnd;
    CSerialConnection serial;
    CIdleConnection net;
    std::unique_ptr<CTavikInstrument> pInstrument;

    // The optional callback runs before construction, so the instrument meets the files and
    // folders it writes. It is a plain function pointer, which a lambda converts to only if it
    // captures nothing.
    explicit SInstrument(const std::string& strFamily, void (*fnPrepare)(CTempFolder&) = nullptr)
    {
        if (fnPrepare != nullptr) {
            fnPrepare(temp);
        }
        // The instrument takes its work folder from the current folder. This object ends with the
        // constructor body, so the test itself runs with the previous folder current again.
        CCurrentFolder current(temp.Path());
        pInstrument = std::make_unique<CTavikInstrument>(&serial, &net, strFamily, &wnd);
    }
};

TEST(TavikInstrument, ConstructionOfEachFamily)
{
    struct Case
    {
        const char* family;
        const char* display;
        std::vector<std::string> bauds;
    };
    // The name passed in and the name displayed can differ: "Tavik" is shown as "Talvex 7",
    // "Norrim" as itself. The order of the baud rates counts, since the vectors are compared as
    // they stand.
    const Case kCases[] = {
        {"Tavik", "Talvex 7", {"9600", "57600"}},
        {"Norrim", "Norrim", {"460800", "921600"}},
        {"Morlan", "Kiv 97", {"921600"}},
        {"Quillet", "Kiv 67", {"921600"}},
    };
    for (const Case& c : kCases) {
        SInstrument s(c.family);
        const CTavikInstrument& instrument = *s.pInstrument;
        EXPECT_EQ(instrument.m_strDisplayName, c.display);
        EXPECT_EQ(instrument.m_astrBaudRates, c.bauds);
        EXPECT_EQ(instrument.m_astrConnectionTypes, (std::vector<std::string>{"Serial", "TCP"}));
        EXPECT_EQ(instrument.m_strConnectionType, "Serial");
        EXPECT_EQ(instrument.m_strTimeZone, "GMT");
        EXPECT_EQ(instrument.m_pConnection, &s.serial);
        EXPECT_EQ(instrument.m_pNetConnection, &s.net);
        EXPECT_EQ(instrument.m_pSerialConnection, &s.serial);
        EXPECT_EQ(instrument.m_pMainWnd, &s.wnd);
        // The constructor argument lands here and in the session's model, not in the family field
        // checked next.
        EXPECT_EQ(instrument.m_strModel, c.family);
        EXPECT_TRUE(instrument.m_strFamily.empty()); // the window sets it
        EXPECT_EQ(instrument.m_nProtocolVersion, 0);
        EXPECT_EQ(instrument.m_nProfileTypes, 0);
        EXPECT_FALSE(instrument.m_bSystemModeFound);
        EXPECT_TRUE(instrument.m_strProfileVersion.empty());
        EXPECT_EQ(instrument.m_session.m_strModel, c.family);
        // The session starts on the same connection as the instrument, the serial one, to match
        // the "Serial" connection type.
        EXPECT_EQ(instrument.m_session.m_pConnection, &s.serial);
        EXPECT_EQ(instrument.m_session.m_pWnd, &s.wnd);
        EXPECT_EQ(instrument.m_session.m_szWorkDir, s.temp.Path());
        EXPECT_TRUE(s.wnd.Calls().empty());
    }
}

TEST(TavikInstrument, CreatesTheWorkingFolderTree)
{
    SInstrument s("Norrim");
    const CTavikInstrument& instrument = *s.pInstrument;
    const std::string& w = s.temp.Path();
    EXPECT_EQ(instrument.m_strWorkFolder, w);
    EXPECT_EQ(instrument.m_strInDir, w + "/InDir");
    EXPECT_EQ(instrument.m_strOutDir, w + "/OutDir");
    EXPECT_EQ(instrument.m_strTrendFolder, w + "/Trend");
    EXPECT_EQ(instrument.m_strAuthFolder, w + "/ZOKT_Auth");
    // Full paths below the work folder. Parents such as "WPA" and "VPN" have no entry of their
    // own, but the listing at the end requires them too.
    const char* const kFolders[] = {
        "InDir",
        "OutDir",
        "Configs",
        "Scoring",
        "Trend",
        "Policy",
        "ZOKT_Auth",
        "WPA/CACert",
        "WPA/ClientCert",
        "WPA/Key",
        "VPN/Config",
        "VPN/ClientCert",
        "VPN/ClientKey",
        "Dravon/Configs",
        "Dravon/WPA/CACert",
        "Dravon/WPA/ClientCert",
        "Dravon/WPA/Key",
        "SSL/Client/CACert",
        "SSL/Client/ClientCert",
        "SSL/Client/Key",
        "SSL/Server/CACert",
        "SSL/Server/ServerCert",
        "SSL/Server/Key",
        "ZRS/Client/CACert",
        "ZRS/Client/ClientCert",
        "ZRS/Client/key",
        "ZRS/Server/CACert",
        "ZRS/Server/ServerCert",
        "ZRS/Server/key",
        "Dravon/SSL/Client/CACert",
        "Dravon/SSL/Client/ClientCert",
        "Dravon/SSL/Client/Key",
        "Dravon/SSL/Server/CACert",
        "Dravon/SSL/Server/ServerCert",
        "Dravon/SSL/Server/Key",
    };
    for (const char* pszFolder : kFolders) {
        EXPECT_TRUE(FolderExists(w + "/" + pszFolder)) << pszFolder;
    }
    // The spellings as given: only the ZRS key folders are lower case.
    std::vector<std::string> vecZrsClient;
    for (const SFileEntry& entry : ListFolder(w + "/ZRS/Client")) {
        vecZrsClient.push_back(entry.strName);
    }
    // FolderExists ignores case and would accept "Key" here, so the exact spelling has to come
    // from a listing.
    EXPECT_EQ(vecZrsClient, (std::vector<std::string>{"CACert", "ClientCert", "key"}));
    std::vector<std::string> vecTop;
    for (const SFileEntry& entry : ListFolder(w)) {
        vecTop.push_back(entry.strName);
    }
    // Comparing the whole listing also proves that construction adds nothing else at the top
    // level.
    EXPECT_EQ(vecTop,
              (std::vector<std::string>{"Configs", "Dravon", "InDir", "OutDir", "Policy", "Scoring",
                                        "SSL", "Trend", "VPN", "WPA", "ZOKT_Auth", "ZRS"}));
}

TEST(TavikInstrument, ExistingFoldersAreKeptWhateverTheirCase)
{
    // The prepared tree spells "zrs/client/KEY" and "indir" differently from the names the
    // constructor uses, to show whether it adopts existing folders or creates a second set beside
    // them.
    SInstrument s("Tavik", [](CTempFolder& temp) {
        temp.WriteFile("Configs/wifi.cfg", "ssid=ward");
        temp.WriteFile("zrs/client/KEY/client.key", "secret");
        temp.WriteFile("indir/Adult1.prf", "#Version 3");
    });
    const std::string& w = s.temp.Path();
    std::vector<unsigned char> vecBytes;
    EXPECT_TRUE(ReadFileBytes(w + "/Configs/wifi.cfg", vecBytes));
    EXPECT_EQ(std::string(vecBytes.begin(), vecBytes.end()), "ssid=ward");
    // Lookups ignore case, so only the listing tells the spellings apart.
    std::vector<std::string> vecTop;
    for (const SFileEntry& entry : ListFolder(w)) {
        vecTop.push_back(entry.strName);
    }
    // There is one "indir" and one "zrs", in their old spelling, and the missing folders are added
    // around them. The order ignores case: by byte value both names would come after "ZRS"-style
    // capitals, at the end.
    EXPECT_EQ(vecTop,
              (std::vector<std::string>{"Configs", "Dravon", "indir", "OutDir", "Policy", "Scoring",
                                        "SSL", "Trend", "VPN", "WPA", "ZOKT_Auth", "zrs"}));
    // Missing subfolders are filled in below the existing "zrs" folder.
    EXPECT_TRUE(FolderExists(w + "/zrs/Server/key"));
    EXPECT_TRUE(FileExists(w + "/zrs/client/KEY/client.key"));
    // The stored path takes the spelling found on disk. In an empty work folder the same field
    // ends in "/InDir".
    EXPECT_EQ(s.pInstrument->m_strInDir, w + "/indir");
    EXPECT_TRUE(FileExists(s.pInstrument->m_strInDir + "/Adult1.prf"));
}

TEST(TavikInstrument, ProfileFileMaps)
{
    SInstrument s("Norrim");
    const CTavikInstrument& instrument = *s.pInstrument;
    EXPECT_EQ(instrument.m_mapRemoteToLocal.size(), 12u);
    EXPECT_EQ(instrument.m_mapLocalToRemote.size(), 12u);
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikCustom1.prf"), "Custom1.prf");
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikCustom8.prf"), "Custom8.prf");
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikSpotcheck1.prf"), "SpotCheck1.prf");
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikAdult1.prf"), "Adult1.prf");
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikNeonatal1.prf"), "Neonatal1.prf");
    EXPECT_EQ(instrument.m_mapRemoteToLocal.at("RemoteTavikPediatric1.prf"), "Pediatric1.prf");
    // Each remote name must lead to a local name that leads back to it. With twelve entries on
    // both sides, this makes the two maps exact inverses; at() throws if a local name is missing.
    for (const auto& entry : instrument.m_mapRemoteToLocal) {
        EXPECT_EQ(instrument.m_mapLocalToRemote.at(entry.second), entry.first);
    }
    // The remote name has a small "c" in "Spotcheck" while the local file is "SpotCheck1.prf".
    // Keys match exactly, so the local spelling must not appear on the remote side.
    EXPECT_EQ(instrument.m_mapRemoteToLocal.count("RemoteTavikSpotCheck1.prf"), 0u);

    // The default constructor sets up neither maps nor a work folder nor a connection, so whoever
    // uses it has to fill in what is needed.
    CTavikInstrument empty;
    EXPECT_TRUE(empty.m_mapRemoteToLocal.empty());
    EXPECT_TRUE(empty.m_strWorkFolder.empty());
    EXPECT_EQ(empty.m_pConnection, nullptr);
}

TEST(TavikInstrument, IsProfileAllowed)
{
    SInstrument s("Tavik");
    struct Case
    {
        const char* type;
        int nCount;
        bool bAllowed;
        int nMax;
    };
    // Types such as "Adult" and "CCHD" take one profile, "User Defined" takes eight, and
    // "Telemetry" is allowed even with 20. Names match by case, so "adult" with 5 counts as an
    // unlisted type. The maximum reported is 1 where a single-profile type still has room and 8 in
    // the other rows, including the refusal of a second "Adult".
    const Case kCases[] = {
        {"Adult", 0, true, 1},        {"Adult", 1, false, 8},
        {"CCHD", 0, true, 1},         {"VitalSignsCheck", 2, false, 8},
        {"Instrument", 0, true, 1},   {"Custom", 0, true, 1},
        {"User Defined", 7, true, 8}, {"User Defined", 8, false, 8},
        {"Telemetry", 20, true, 8},   {"adult", 5, true, 8},
    };
    for (const Case& c : kCases) {
        // Starting from -1 shows that the method writes the maximum on refusal as well.
        int nMax = -1;
        EXPECT_EQ(s.pInstrument->IsProfileAllowed(c.type, c.nCount, &nMax), c.bAllowed)
            << c.type << " " << c.nCount;
        EXPECT_EQ(nMax, c.nMax) << c.type << " " << c.nCount;
    }
    // A refusal is only returned; no message box is raised, so telling the user is left to the
    // caller.
    EXPECT_TRUE(s.wnd.Boxes().empty());
}

TEST(TavikInstrument, CountRegularProfileTypes)
{
    SInstrument s("Morlan");
    CTavikInstrument& instrument = *s.pInstrument;
    // Without a loaded configuration the number of types in use is set by hand. Slot 3 is in use
    // but still has no profile, and it adds nothing to the first count.
    instrument.m_nProfileTypes = 4;
    instrument.m_aProfileTypes[0].AddProfile("Adult");
    instrument.m_aProfileTypes[1].AddProfile("Instrument");
    instrument.m_aProfileTypes[2].AddProfile("vitalSignsCheck");
    // Only "Adult" counts: "Instrument" and "vitalSignsCheck" are special names and slot 3 is
    // empty.
    EXPECT_EQ(instrument.CountRegularProfileTypes(), 1);
    instrument.m_aProfileTypes[3].AddProfile("CCHD");
    // A second, ordinary name behind "CCHD" changes nothing, because only the front of the list is
    // looked at.
    instrument.m_aProfileTypes[3].AddProfile("Second");
    EXPECT_EQ(instrument.CountRegularProfileTypes(), 1);
    // The name of the first profile decides, not the type's name.
    instrument.m_aProfileTypes[1].m_strName = "Instrument";
    // Slot 1 now begins with an ordinary profile name and counts, although its type is called
    // "Instrument": slots 0 and 1 give 2.
    instrument.m_aProfileTypes[1].m_listProfiles.front()->m_strName = "Ward 3";
    EXPECT_EQ(instrument.CountRegularProfileTypes(), 2);
    // Types beyond those in use are not looked at.
    instrument.m_aProfileTypes[5].AddProfile("Adult");
    EXPECT_EQ(instrument.CountRegularProfileTypes(), 2);
}

TEST(TavikInstrument, ValidateBaudRate)
{
    struct Case
    {
        const char* family;
        int nRate;
        int nExpected;
    };
    // A rate from the family's list is kept and any other becomes the last one listed. "Tavik" has
    // 9600 and 57600, so 460800 turns into 57600; "Norrim" has 460800 and 921600, so 9600 turns
    // into 921600. A rate of 0 is replaced like any other unlisted rate.
    const Case kCases[] = {
        {"Tavik", 460800, 57600},    {"Tavik", 9600, 9600},      {"Tavik", 57600, 57600},
        {"Norrim", 9600, 921600},    {"Norrim", 460800, 460800}, {"Morlan", 0, 921600},
        {"Quillet", 921600, 921600},
    };
    for (const Case& c : kCases) {
        SInstrument s(c.family);
        s.serial.m_nBaudRate = c.nRate;
        s.pInstrument->ValidateBaudRate();
        // The correction is written straight into the serial connection the instrument points to.
        EXPECT_EQ(s.serial.m_nBaudRate, c.nExpected) << c.family << " " << c.nRate;
    }
}

TEST(TavikInstrument, ConnectionTypeAndTimeZone)
{
    SInstrument s("Norrim");
    CTavikInstrument& instrument = *s.pInstrument;
    // Switching the type must move both pointers, the instrument's and the session's, or the
    // session would go on talking over the old connection.
    instrument.SetConnectionType("TCP");
    EXPECT_EQ(instrument.m_strConnectionType, "TCP");
    EXPECT_EQ(instrument.m_pConnection, &s.net);
    EXPECT_EQ(instrument.m_session.m_pConnection, &s.net);

    instrument.SetConnectionType("Serial");
    EXPECT_EQ(instrument.m_pConnection, &s.serial);
    EXPECT_EQ(instrument.m_session.m_pConnection, &s.serial);

    CIdleConnection tls;
    // Only the target for "TCP" is replaced. The serial connection in use stays until the type is
    // set again.
    instrument.SetNetworkConnection(&tls);
    EXPECT_EQ(instrument.m_pNetConnection, &tls);
    instrument.SetConnectionType("tcp"); // no exact match: the connection stays
    EXPECT_EQ(instrument.m_strConnectionType, "tcp");
    EXPECT_EQ(instrument.m_pConnection, &s.serial);
    // Clearing the session's pointer makes the renewed attachment visible; otherwise it would
    // still hold the serial connection from before.
    instrument.m_session.m_pConnection = nullptr;
    instrument.SetConnectionType("tcp"); // and the session is attached again all the same
    EXPECT_EQ(instrument.m_session.m_pConnection, &s.serial);
    instrument.SetConnectionType("TCP");
    // The switch now leads to the replacement and no longer to the connection given at
    // construction.
    EXPECT_EQ(instrument.m_session.m_pConnection, &tls);

    // The zone goes to the instrument and to both session fields, the default and the current one.
    instrument.SetTimeZone("America/Chicago");
    EXPECT_EQ(instrument.m_strTimeZone, "America/Chicago");
    EXPECT_EQ(instrument.m_session.m_strDefaultTimeZone, "America/Chicago");
    EXPECT_EQ(instrument.m_session.m_strTimeZone, "America/Chicago");
}

TEST(TavikInstrument, ValueTypeMembers)
{
    SInstrument s("Tavik");
    CTavikInstrument& instrument = *s.pInstrument;
    EXPECT_EQ(instrument.GetTypeIndex("TypeFIXED32_1000"), 16);
    EXPECT_EQ(instrument.GetTypeIndex("typefloat"), -1);
    CParamControl control;
    control.m_nType = TYPE_UFIXED32_100;
    std::string strText = "12.345";
    // The text is converted in place with the scale of the control's type: 12.345 times 100 is
    // 1234.5, cut to "1234". Going back gives "12.34", so the third decimal is lost.
    instrument.DisplayToRaw(&control, strText);
    EXPECT_EQ(strText, "1234");
    EXPECT_EQ(instrument.RawToDisplay("1234", TYPE_UFIXED32_100), "12.34");
    std::string strOut;
    instrument.FormatValue(strOut, 3.0f, TYPE_FLOAT);
    EXPECT_EQ(strOut, "3.00");
    // Reached through the base class, the formatting is the same; an integer type simply gets no
    // decimals.
    CInstrument& base = instrument;
    base.FormatValue(strOut, 3.0f, TYPE_INT16);
    EXPECT_EQ(strOut, "3");
}

// The loader's owner with the real instruments of the families.
class CTavikOwner : public CConfigTestOwner
{
public:
    // All instruments this owner creates share these two connections and this window.
    CSerialConnection m_serial;
    CIdleConnection m_net;
    CRecordingOwnerWindow m_wnd;

    // The codename is passed on as the family argument, so each instrument gets the display name
    // and baud rates of its own family.
    std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename) override
    {
        return std::make_unique<CTavikInstrument>(&m_serial, &m_net, strCodename, &m_wnd);
    }
};

// The shipped configuration loaded into real instruments, in a temporary working folder.
struct SShipped
{
    CTempFolder temp;
    // Declared after the temporary folder and before the owner: the folder must exist before it
    // can be made current, and it is left again before it is destroyed.
    CCurrentFolder current{temp.Path()};
    CTavikOwner owner;
    // Kept as a flag because the ASSERT macros return from the function and cannot be used in a
    // constructor. Each test has to assert it before touching the instruments.
    bool bLoaded = false;

    SShipped()
    {
        CConfigFileLoader loader(owner, &owner.m_wnd);
        bLoaded = loader.LoadConfigFile(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg");
    }
};

// Every alarm limit of the shipped file has its alarm-control record in its type, under the same
// key, and the instrument's rule finds it: switching the limit off clears a flag of the record,
// switching it on sets it again. The high and low limit of a parameter share their key, so the
// paired-limit rule finds the partner. Pulse rate keeps no record on the instrument.
TEST(TavikInstrument, EveryShippedLimitDrivesItsAlarmRecord)
{
    SShipped shipped;
    ASSERT_TRUE(shipped.bLoaded);
    CTavikOwner& owner = shipped.owner;
    struct SSuffix
    {
        std::string strLimit;
        std::string strRecord;
        bool bHigh;
    };
    // High and low limits lead to the same record name: INFOTYPE_VD_SPO2_LIMIT_HIGH and its _LOW
    // partner both give INFOTYPE_VD_SPO2_LIMIT_CONTROL. No name can end in two of these suffixes,
    // so the search below needs no break.
    const SSuffix kSuffixes[] = {
        {"_LIMIT_HIGH", "_LIMIT_CONTROL", true},
        {"_LIMIT_LOW", "_LIMIT_CONTROL", false},
        {"_ALARM_HI_LIMIT", "_ALARM_CONTROL", true},
        {"_ALARM_LO_LIMIT", "_ALARM_CONTROL", false},
    };
    int nLimits = 0;
    for (const auto& pInstrument : owner.m_apInstruments) {
        ASSERT_TRUE(pInstrument);
        for (int i = 0; i < pInstrument->m_nProfileTypes; ++i) {
            CProfileType& type = pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)];
            CProfile* pProfile = type.AddProfile("Limits");
            // With the low eight bits all set, clearing any one of them changes the text, so the
            // test need not know which flag belongs to which limit.
            for (std::string& strValue : pProfile->m_aSysValues) {
                strValue = "255";
            }
            // The keys of each parameter's high limits and low limits (pods share names).
            std::map<std::string, std::set<std::string>> mapKeys[2];
            for (const auto& pControl : type.m_pControls) {
                const std::string& strName = pControl->m_strInfoType;
                std::string strStem;
                std::string strRecord;
                bool bHigh = false;
                for (const SSuffix& suffix : kSuffixes) {
                    const std::size_t nLength = suffix.strLimit.size();
                    // The comparison is strict, so a name that consists of the suffix alone gives
                    // no stem.
                    if (strName.size() > nLength &&
                        strName.compare(strName.size() - nLength, nLength, suffix.strLimit) == 0) {
                        strStem = strName.substr(0, strName.size() - nLength);
                        strRecord = strStem + suffix.strRecord;
                        bHigh = suffix.bHigh;
                    }
                }
                // An empty stem means that no suffix matched and the control is not an alarm
                // limit.
                if (strStem.empty() || strStem == "INFOTYPE_VD_PR") {
                    continue;
                }
                ++nLimits;
                const std::string strWhere =
                    pInstrument->m_strFamily + "/" + type.m_strName + "/" + pControl->m_strLabel;
                mapKeys[bHigh ? 0 : 1][strStem].insert(pControl->m_strKey);
                int nRecord = -1;
                // Name and key must both match, since several records may share a name. The
                // condition on nRecord stops at the first hit.
                for (std::size_t q = 0; q < type.m_pSysVars.size() && nRecord < 0; ++q) {
                    if (type.m_pSysVars[q]->m_strInfoType == strRecord &&
                        type.m_pSysVars[q]->m_strKey == pControl->m_strKey) {
                        nRecord = static_cast<int>(q);
                    }
                }
                // Stops the test before a missing record is used as an index.
                ASSERT_GE(nRecord, 0) << strWhere << " has no " << strRecord;
                // A reference, not a copy, so both checks below see what UpdateAlarmControl writes
                // into the profile.
                const std::string& strMask =
                    pProfile->m_aSysValues[static_cast<std::size_t>(nRecord)];
                // The configuration holds id and key as hexadecimal text, while the alarm rule
                // takes numbers.
                const std::uint32_t dwId = StrToUL(pControl->m_strInfoTypeId, 16);
                const std::uint32_t dwKey = StrToUL(pControl->m_strKey, 16);
                pInstrument->UpdateAlarmControl(&type, pProfile, dwId, dwKey, "Off");
                EXPECT_NE(strMask, "255") << strWhere;
                // Any limit other than "Off" should set the flag again. The record is then back at
                // "255", ready for the partner limit that shares it.
                pInstrument->UpdateAlarmControl(&type, pProfile, dwId, dwKey, "50");
                EXPECT_EQ(strMask, "255") << strWhere;
            }
            // Parameters with only a high limit are passed over; where both exist, the two sets of
            // keys must be equal.
            for (const auto& entry : mapKeys[0]) {
                const auto itLow = mapKeys[1].find(entry.first);
                if (itLow != mapKeys[1].end()) {
                    EXPECT_EQ(entry.second, itLow->second)
                        << pInstrument->m_strFamily << "/" << type.m_strName << " " << entry.first;
                }
            }
        }
    }
    // Without a lower bound the test would also pass if no name matched a suffix and nothing was
    // checked.
    EXPECT_GT(nLimits, 100);
}

TEST(TavikInstrument, LoadsTheShippedConfigurationAndDeletesProfiles)
{
    SShipped shipped;
    ASSERT_TRUE(shipped.bLoaded);
    CTavikOwner& owner = shipped.owner;
    // Loading must not have called on the owner window at all.
    EXPECT_TRUE(owner.m_wnd.Calls().empty());
    for (const auto& pInstrument : owner.m_apInstruments) {
        ASSERT_TRUE(pInstrument);
        EXPECT_EQ(pInstrument->m_listProfileTypeNames.at(1), "User Defined");
    }
    // The owner hands out base pointers; the cast also proves that the loader kept the derived
    // object.
    auto* pNorrim = dynamic_cast<CTavikInstrument*>(owner.Instrument("Norrim"));
    ASSERT_NE(pNorrim, nullptr);
    EXPECT_EQ(pNorrim->m_strFamily, "Norrim");
    EXPECT_EQ(pNorrim->m_aProfileTypes[1].m_mapFileToType.size(), 16u);

    for (int i = 0; i < pNorrim->m_nProfileTypes; ++i) {
        CProfileType& type = pNorrim->m_aProfileTypes[static_cast<std::size_t>(i)];
        CProfile* pProfile = type.AddProfile(type.m_strName);
        type.AssignProfileFileName(pProfile, 8, &owner.m_wnd);
        // A new profile gets one value per configured control, which lets values and controls
        // share an index.
        EXPECT_EQ(pProfile->m_aValues.size(), type.m_pControls.size());
    }
    // Deleting clears the profiles and their file map but keeps the controls, so new profiles can
    // be added without loading the configuration again.
    pNorrim->DeleteAllProfiles();
    for (int i = 0; i < pNorrim->m_nProfileTypes; ++i) {
        const CProfileType& type = pNorrim->m_aProfileTypes[static_cast<std::size_t>(i)];
        EXPECT_EQ(type.m_nProfiles, 0);
        EXPECT_TRUE(type.m_mapFileToProfile.empty());
        EXPECT_GT(type.m_nControls, 0);
    }
    EXPECT_TRUE(owner.m_wnd.Calls().empty());
}

} // namespace
