// Writing profile files: the golden output of every family and format, the round trip, the
// compatibility refusals and the failures. The golden folders are tests/data/profiles/
// <family>-<format>; ZOKT_WRITE_GOLDEN=1 rewrites them from the writer (read every changed line
// before committing them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "instrument/CustomProfileCount.h"
#include "instrument/ProfileFileName.h"
#include "support/PermissionBound.h"
#include "tests/instrument/ModelBuilder.h"
#include "tests/instrument/ProfileFileBench.h"

namespace {

using Files = std::map<std::string, std::string>;

// CompatibilityRefusals expects this caption, together with no icon, on every message box that a
// refused write shows.
const char* const kszDefaultCaption = "Error";

// Restores the window's count of custom profiles.
struct SCustomCount
{
    // The count is a global of the window code, so a value left behind would reach whichever test
    // runs next. The destructor sets 0 and not the value it found, so two of these guards must not
    // be nested.
    explicit SCustomCount(int n) { g_nCustomProfileCount = n; }
    ~SCustomCount() { g_nCustomProfileCount = 0; }
};

// A profile as the Add Profile command makes it: defaults, the label, keys from the patterns.
CProfile& NewProfile(CProfileType& type, const std::string& strName, const std::string& strFile)
{
    // The file name does more than name the profile: its number fills the pattern of each control
    // and system variable, and the results become their file keys. "Custom3.prf" gives 3, which
    // turns the pattern "Custom%d.prf" into the key "Custom3.prf". Controls and system variables
    // keep separate key lists, and the first argument of SetKey chooses between them.
    CProfile& profile = model::AddProfile(type, strName, strFile);
    const int n = ProfileNumber(strFile);
    for (std::size_t k = 0; k < type.m_pControls.size(); ++k) {
        profile.SetKey(false, static_cast<int>(k),
                       FillFilePattern(type.m_pControls[k]->m_strFilePattern, n));
        // The label setting repeats the profile's name as its value, so the two agree from the
        // start. A test that changes m_strName later leaves this copy as it was.
        if (type.m_pControls[k]->m_strInfoType == "INFOTYPE_INST_PROFILE_LABEL") {
            profile.m_aValues[k] = strName;
        }
    }
    for (std::size_t k = 0; k < type.m_pSysVars.size(); ++k) {
        profile.SetKey(true, static_cast<int>(k),
                       FillFilePattern(type.m_pSysVars[k]->m_strFilePattern, n));
    }
    return profile;
}

// Edited profiles of every type of the family: the golden model.
void BuildProfiles(SProfileBench& b, int nFormat)
{
    // The writer takes its format from m_strProfileVersion, and other tests here show it refusing
    // texts such as "4" or "x". Revision 0x1035 with policy support is the combination under which
    // no file is left out. A test that wants files left out has to override both after this call,
    // because they are set here each time.
    CTavikInstrument& I = b.I();
    I.m_strProfileVersion = std::to_string(nFormat);
    I.m_nProtocolVersion = 0x1035;
    I.m_session.m_bPolicySupported = true;
    for (int t = 0; t < I.m_nProfileTypes; ++t) {
        CProfileType& type = I.m_aProfileTypes[static_cast<std::size_t>(t)];
        // The two user profiles carry the numbers 1 and 3. The gap shows that a file takes its
        // number from the profile's file name: a writer that counted profiles would produce
        // Custom2.prf.
        if (type.m_strName == "User Defined") {
            CProfile& a = NewProfile(type, "Ward A", "Custom1.prf");
            model::Value(type, a, "INFOTYPE_INST_PROFILE_COLOR") = "Red";
            model::Value(type, a, "INFOTYPE_VD_SPO2_LIMIT_HIGH") = "95";
            model::Value(type, a, "INFOTYPE_VD_PI_LIMIT_HIGH") = "2.5";
            model::Value(type, a, "INFOTYPE_INST_BRIGHTNESS") = "55";
            model::Value(type, a, "INFOTYPE_PARAM_TEMPERATURE_OFFSET") = "1.50";
            // Gives the histogram setting a value of its own, so that format 2, which leaves the
            // histogram lines out by name, has something to leave out.
            model::Value(type, a, "INFOTYPE_SPO2_HISTOGRAM_BIN1_HIGH") = "61";
            model::Value(type, a, "INFOTYPE_VD_SPO2_LIMIT_CONTROL") = "1";
            if (nFormat == 3) {
                model::Value(type, a, "INFOTYPE_INST_ALARM_DELAY") = "Long";
            }
            CProfile& n = NewProfile(type, "Night", "Custom3.prf");
            model::Value(type, n, "INFOTYPE_PARAM_NIBP_INTERVAL") = "5 min";
            model::Value(type, n, "INFOTYPE_VD_SPO2_LIMIT_LOW") = "88";
            // The only power-on mark in this model, and it sits on the second user profile. Tests
            // that expect another power-on profile, or none, have to add to this mark or clear it.
            n.m_bPowerOn = 1;
        } else if (type.m_strName == "Instrument") {
            CProfile& p = NewProfile(type, "Instrument", "Instrument1.prf");
            model::Value(type, p, "INFOTYPE_INST_LANGUAGE") = "Deutsch";
            model::Value(type, p, "INFOTYPE_AUDIO_VOLUME_ALARM") = "75";
            model::Value(type, p, "INFOTYPE_INST_DEVICE_NAME") = "Bed 7";
            model::Value(type, p, "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS") = "192.168.0.1";
            model::Value(type, p, "INFOTYPE_PARAM_NIBP_INTERVAL") = "30 min";
        } else if (type.m_strName == "VitalSignsCheck") {
            CProfile& p = NewProfile(type, "VitalSignsCheck", "SpotCheck1.prf");
            model::Value(type, p, "INFOTYPE_PARAM_NIBP_INTERVAL") = "5 min";
        } else {
            // Any type without a branch above gets one profile named after it, so "Adult" becomes
            // Adult1.prf. Only the number in that name counts for the output: for a type whose
            // pattern is "%dTele.prf" the number 1 leads to 1Tele.prf.
            CProfile& p = NewProfile(type, type.m_strName, type.m_strName + "1.prf");
            model::Value(type, p, "INFOTYPE_VD_SPO2_LIMIT_HIGH") = "97";
            model::Value(type, p, "INFOTYPE_CCHD_MODE") = "On";
        }
    }
    // Format 3 writes an id and a key column, so the power-on and system mode lines need these
    // fields filled in. m_bSystemModeFound marks a system mode line that is still to be written. A
    // successful write clears it for the families that get the line, and a refused write leaves it
    // set, which is how later tests recognise a refusal that changed nothing.
    if (nFormat == 3) {
        I.m_strPowerOnId = "C0100500";
        I.m_strPowerOnKey = "10206000";
        I.m_strPowerOnName = "INFOTYPE_INST_POWER_ON_PATIENT_MODE";
        I.m_strPowerOnTail = "";
        I.m_strSystemModeId = "C0100504";
        I.m_strSystemModeKey = "10206000";
        I.m_strSystemModeName = "INFOTYPE_INST_SYSTEM_MODE";
        I.m_strSystemModeTail = "";
        I.m_strSystemModeValue = "1";
        I.m_bSystemModeFound = true;
    }
}

// Family "Tavik" and format 3 give profiles/Tavik-3 below the test data folder.
std::string GoldenFolder(const std::string& strFamily, int nFormat)
{
    return std::string(ZOKT_TEST_DATA_DIR) + "/profiles/" + strFamily + "-" +
           std::to_string(nFormat);
}

// Each case makes two passes. The first builds the model in memory, writes it and compares the
// result with the golden folder. The second loads those golden files into a fresh bench and writes
// them again, so a reader and a writer that disagree about a line are caught even when the
// writer's own output is as expected.
TEST(ProfileFileWrite, GoldenFilesAndRoundTripOfEveryFamilyAndFormat)
{
    // Only the presence of the variable counts, so ZOKT_WRITE_GOLDEN=0 rewrites the golden files
    // as well.
    const bool bRegenerate = std::getenv("ZOKT_WRITE_GOLDEN") != nullptr;
    for (const char* pszFamily : {"Tavik", "Norrim", "Morlan", "Quillet"}) {
        for (int nFormat : {2, 3}) {
            const std::string strCase =
                std::string(pszFamily) + " format " + std::to_string(nFormat);
            const std::string strGolden = GoldenFolder(pszFamily, nFormat);
            // Declared outside the inner block because the second pass needs the texts after the
            // first bench is gone.
            Files golden;
            {
                SProfileBench b(pszFamily);
                ASSERT_TRUE(b.Connect()) << strCase;
                BuildProfiles(b, nFormat);
                ASSERT_EQ(b.I().WriteProfileFiles(), 1) << strCase;
                // The whole list is compared, so a notice about a file that was left out fails the
                // case too, not just a wrong folder name.
                EXPECT_EQ(b.wnd.StatusLines(),
                          std::vector<std::string>{"Temporary files written to " +
                                                   b.I().m_strOutDir + "."})
                    << strCase;
                // Cleared once its line is written; Tavik never gets the line.
                EXPECT_EQ(b.I().m_bSystemModeFound,
                          nFormat == 3 && std::string(pszFamily) == "Tavik")
                    << strCase;
                if (bRegenerate) {
                    // The folder is removed first, since otherwise a golden file that the writer
                    // no longer produces would stay and fail the comparison below. The parent
                    // folder is created in case it is not there yet; its result is not checked.
                    RemoveFolderTree(strGolden);
                    CreateFolder(std::string(ZOKT_TEST_DATA_DIR) + "/profiles");
                    CreateFolder(strGolden);
                    for (const auto& [strName, strText] : b.Output()) {
                        WriteFileBytes(JoinPath(strGolden, strName),
                                       std::vector<unsigned char>(strText.begin(), strText.end()));
                    }
                }
                // Read from disk even just after a rewrite. In that mode the comparison shows only
                // that the files were stored intact, and says nothing about whether their content
                // is right.
                golden = SProfileBench::Folder(strGolden);
                EXPECT_EQ(b.Output(), golden) << strCase;
            }
            // The golden files read back and written again give the same files (the Morlan
            // format-3 spot-check file is read only into a profile that exists, so a fresh read
            // passes it over).
            SProfileBench b(pszFamily);
            ASSERT_TRUE(b.Connect()) << strCase;
            // The profile version is not set by hand in this pass. Writing the right format
            // therefore depends on the load taking it from the version line of the files, while
            // the revision and the policy flag do not come from them and are set again below.
            b.WriteInputs(golden);
            b.I().LoadInstrumentProfiles();
            EXPECT_TRUE(b.wnd.StatusLines().empty()) << strCase;
            b.I().m_nProtocolVersion = 0x1035;
            b.I().m_session.m_bPolicySupported = true;
            ASSERT_EQ(b.I().WriteProfileFiles(), 1) << strCase;
            Files expected = golden;
            if (std::string(pszFamily) == "Morlan" && nFormat == 3) {
                expected.erase("SpotCheck1.prf");
            }
            EXPECT_EQ(b.Output(), expected) << strCase;
        }
    }
}

// Format 2 has no key column, so a setting reaches a file only when its file key equals that
// file's name and its InfoType is not one that the format leaves out.
TEST(ProfileFileWrite, Format2FiltersByNameAndByEachControlsOwnKey)
{
    SProfileBench b("Tavik");
    ASSERT_TRUE(b.Connect());
    BuildProfiles(b, 2);
    CProfileType& type = b.Type("User Defined");
    CProfile& p = *b.Profile("User Defined", "Custom1.prf");
    // The histogram control before the brightness: its exclusion must not shift the keys.
    for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
        if (type.m_pControls[i]->m_strInfoType == "INFOTYPE_INST_BRIGHTNESS") {
            // Points a single control at a file that no profile has. Its line must vanish from
            // Custom1.prf, its neighbours must stay, and no Custom7.prf may appear.
            p.m_aKeys[i] = "Custom7.prf";
        }
    }
    ASSERT_EQ(b.I().WriteProfileFiles(), 1);
    const std::string strCustom1 = b.Output().at("Custom1.prf");
    // These two are dropped because of their names alone; their keys still say Custom1.prf.
    EXPECT_EQ(strCustom1.find("HISTOGRAM"), std::string::npos);
    EXPECT_EQ(strCustom1.find("HEMX_ALT2"), std::string::npos);
    EXPECT_EQ(strCustom1.find("INFOTYPE_INST_BRIGHTNESS"), std::string::npos);
    // The model's "1.50" becomes 15 under Type 14, which counts in tenths. Finding this line also
    // shows that a setting with an untouched key survives the filtering around it.
    EXPECT_NE(strCustom1.find("\nINFOTYPE_PARAM_TEMPERATURE_OFFSET,14,15,1,1\n"),
              std::string::npos);
    EXPECT_EQ(b.Output().count("Custom7.prf"), 0u) << "keys choose lines, not files";
}

TEST(ProfileFileWrite, ZrsAddressIsWrittenAsItsNumber)
{
    const std::pair<const char*, const char*> kCases[] = {
        {"192.168.0.1", "-1062731775"}, {"0.0.0.0", "0"},          {"010.0.0.1", "167772161"},
        {"255.255.255.255", "-1"},      {"10.1.2.3", "167838211"}, {"", "0"},
    };
    for (const auto& [pszAddress, pszNumber] : kCases) {
        SProfileBench b("Morlan");
        ASSERT_TRUE(b.Connect());
        BuildProfiles(b, 3);
        model::Value(b.Type("Instrument"), *b.Profile("Instrument", "Instrument1.prf"),
                     "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS") = pszAddress;
        ASSERT_EQ(b.I().WriteProfileFiles(), 1);
        // The line break at the front ties the match to the start of a line, so the same text
        // inside a longer line would not count.
        EXPECT_NE(b.Output()
                      .at("Instrument1.prf")
                      .find(std::string("\nC0F00120,10206000,2,") + pszNumber +
                            ",1,1,#INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,\n"),
                  std::string::npos)
            << pszAddress;
    }
}

TEST(ProfileFileWrite, OnlyTheFirstPowerOnProfileIsNamed)
{
    SProfileBench b("Quillet");
    ASSERT_TRUE(b.Connect());
    BuildProfiles(b, 2);
    // Now two profiles are marked, this one and "Night" from the model. The Instrument type is
    // written before User Defined, so its profile wins, and because it has no slot number the
    // value written is 0.
    b.Profile("Instrument", "Instrument1.prf")->m_bPowerOn = 1;
    ASSERT_EQ(b.I().WriteProfileFiles(), 1);
    EXPECT_EQ(b.Output().at("defaultprofile.prf"),
              "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n"
              "INFOTYPE_INST_POWER_ON_PATIENT_MODE,2,0,1,1\n")
        << "the instrument profile comes first and has no slot";

    SProfileBench n("Norrim");
    ASSERT_TRUE(n.Connect());
    BuildProfiles(n, 3);
    // The model marks power-on only among the user profiles, so clearing this list leaves no
    // marked profile in the whole instrument.
    for (auto& pProfile : n.Type("User Defined").m_listProfiles) {
        pProfile->m_bPowerOn = 0;
    }
    ASSERT_EQ(n.I().WriteProfileFiles(), 1);
    EXPECT_EQ(n.Output().count("defaultprofile.prf"), 0u) << "no power-on profile, no file";
}

// There is no Connect here, so the version is judged from the instrument's fields alone.
TEST(ProfileFileWrite, UnknownVersionRefusesBeforeTheOutputFolderIsEmptied)
{
    for (const char* pszVersion : {"", "4", "1", "x"}) {
        SProfileBench b("Norrim");
        BuildProfiles(b, 3);
        b.I().m_strProfileVersion = pszVersion;
        // A file from an earlier write. A successful write would have replaced it, so finding
        // "old" afterwards shows that the refusal came before any deletion.
        WriteFileBytes(JoinPath(b.I().m_strOutDir, "Custom1.prf"), {'o', 'l', 'd'});
        EXPECT_EQ(b.I().WriteProfileFiles(), 0) << pszVersion;
        EXPECT_EQ(b.wnd.StatusLines(),
                  std::vector<std::string>{"Incompatible file version on this instrument."});
        EXPECT_EQ(b.Output(), (Files{{"Custom1.prf", "old"}})) << pszVersion;
        EXPECT_TRUE(b.I().m_bSystemModeFound);
    }
}

TEST(ProfileFileWrite, FileThatCannotBeCreatedStopsTheWrite)
{
    SProfileBench b("Tavik");
    ASSERT_TRUE(b.Connect());
    BuildProfiles(b, 2);
    // A folder where the second user profile's file goes.
    ASSERT_TRUE(CreateFolder(JoinPath(b.I().m_strOutDir, "Custom3.prf")));
    EXPECT_EQ(b.I().WriteProfileFiles(), 0);
    // This failure posts no line. The caller learns of it from the result 0 only, and the files
    // written up to that point stay in the folder.
    EXPECT_TRUE(b.wnd.StatusLines().empty());
    const Files out = b.Output();
    EXPECT_EQ(out.count("Instrument1.prf"), 1u) << "written before the failure";
    EXPECT_EQ(out.count("Custom1.prf"), 1u);
    EXPECT_EQ(out.count("Adult1.prf"), 0u) << "nothing after it";
    EXPECT_EQ(out.count("defaultprofile.prf"), 0u);
}

// A file of the output folder that cannot be deleted would be sent with this write's files,
// its old lines ahead of the new ones: the write stops with the file's name. The stale file is
// another user's, in a sticky folder that everyone may write to.
TEST(ProfileFileWrite, FileThatCannotBeDeletedStopsTheWrite)
{
    // Handing a file to another user with chown takes root, so the case is skipped for everyone
    // else.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's file needs root to make";
    }
    SProfileBench b("Tavik");
    ASSERT_TRUE(b.Connect());
    BuildProfiles(b, 2);
    const std::string strOut = b.I().m_strOutDir;
    const uid_t nOther = 65534;
    // This one belongs to the user who runs the write and can be deleted, in contrast to Stale.prf
    // below.
    ASSERT_TRUE(WriteFileBytes(JoinPath(strOut, "Custom1.prf"), {'o', 'w', 'n'}));
    ASSERT_TRUE(WriteFileBytes(JoinPath(strOut, "Stale.prf"), {'o', 'l', 'd'}));
    ASSERT_EQ(::chown(JoinPath(strOut, "Stale.prf").c_str(), nOther, nOther), 0);
    // In a sticky folder a file may be deleted by its own owner, by the folder's owner or by a
    // privileged process. The folder therefore has to change hands too; if the writer still owned
    // it, deleting Stale.prf would succeed.
    ASSERT_EQ(::chown(strOut.c_str(), nOther, nOther), 0);
    ASSERT_EQ(::chmod(strOut.c_str(), 01777), 0);
    // Root ignores the sticky rule, so the write has to run bound by ordinary permissions. Only an
    // int comes back from that call, which is why the status line is compared inside it and both
    // outcomes are packed into bits: a refusal with the right message gives 0 | 2 = 2, and a write
    // that went through would set bit 0.
    const int nResult = RunBoundByPermissions([&] {
        const int nWritten = b.I().WriteProfileFiles();
        const bool bTold =
            b.wnd.StatusLines() ==
            std::vector<std::string>{"Stale.prf could not be deleted; nothing is written."};
        return nWritten | (bTold ? 2 : 0);
    });
    ::chmod(strOut.c_str(), 0755);
    ::chown(strOut.c_str(), 0, 0);
    EXPECT_EQ(nResult, 2) << "bit 0: the result, bit 1: the line";
    // Custom1.prf is gone although nothing new was written. This refusal, unlike the ones found by
    // checking the model, comes while the folder is being emptied, so the files that could be
    // deleted are already lost.
    EXPECT_EQ(b.Output(), (Files{{"Stale.prf", "old"}}));
}

// Each row starts from the full format 3 model, narrows the device by revision, profile set and
// policy, and then states what the write returns, says and leaves in the folder. A type the device
// lacks is skipped with a notice while other files remain to be written; if none remain, the
// result is 0.
TEST(ProfileFileWrite, CompatibilityRefusals)
{
    struct Case
    {
        const char* pszName;
        const char* pszFamily;
        int nRevision;
        unsigned char nProfileSet; // 11: capacity 8, else 5
        bool bPolicy;
        // This goes into the window's global count and is independent of the profiles in the
        // model. The row for too many profiles sets 6 against a limit of 5 while the model holds
        // only two user profiles.
        int nCustomCount;
        // Runs after the model is built and may be empty, in which case the model is used
        // unchanged.
        std::function<void(SProfileBench&)> fnPrepare;
        int nResult;
        std::vector<std::string> vecStatus; // posted ones first marked "post: "
        std::vector<std::string> vecBoxes;
        // Consulted only when nResult is 1. The names must stand in the sorted order of the output
        // map, capitals before "defaultprofile.prf", because the lists are compared element by
        // element.
        std::vector<std::string> vecWritten; // files expected in the output folder
    };
    // Returns a step that empties every type but one, for the rows where the only remaining type
    // is one the device refuses. The inner lambda keeps the bare pointer, so the name passed in
    // has to outlive the table, as a string literal does.
    auto onlyType = [](const char* pszKeep) {
        return [pszKeep](SProfileBench& b) {
            for (int t = 0; t < b.I().m_nProfileTypes; ++t) {
                CProfileType& type = b.I().m_aProfileTypes[static_cast<std::size_t>(t)];
                if (type.m_strName != pszKeep) {
                    type.RemoveAllProfiles();
                }
            }
        };
    };
    const std::string strTeal =
        "The color: Teal is not compatible with this device,Please Select a Color that is "
        "Compatible with this Device";
    const std::string strTooMany = "Please check the device compatibility, Cannot write more "
                                   "than 5  custom profiles to this device.";
    // The rest of this line is the bench's output folder, which is not fixed, so rows give the
    // beginning only and the lines received are cut to match.
    const std::string strWritten = "Temporary files written to ";
    // Neighbouring rows differ in as little as possible, so that each shows one condition. Quillet
    // at 0x1031 with set 10 writes only the instrument file, with set 11 it refuses without a
    // word, and at 0x1032 it writes all five files, even with a custom count of 9.
    const Case kCases[] = {
        {"Morlan CCHD alone on an old revision",
         "Morlan",
         0x1031,
         11,
         true,
         0,
         onlyType("CCHD"),
         0,
         {"post: CCHD profile file is not created for this Kiv-97 version."},
         {},
         {}},
        {"Morlan CCHD left out among others",
         "Morlan",
         0x1031,
         11,
         true,
         0,
         {},
         1,
         {"post: CCHD profile file is not created for this Kiv-97 version.", strWritten},
         {},
         {"Adult1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf", "SpotCheck1.prf",
          "defaultprofile.prf"}},
        {"Morlan spot check without policy",
         "Morlan",
         0x1035,
         11,
         false,
         0,
         {},
         1,
         {"post: Vital Signs Check profile file is not created for this Kiv-97 version.",
          strWritten},
         {},
         {"Adult1.prf", "CCHD1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf",
          "defaultprofile.prf"}},
        {"Morlan spot check alone without policy",
         "Morlan",
         0x1035,
         11,
         false,
         0,
         onlyType("VitalSignsCheck"),
         0,
         {"post: Vital Signs Check profile file is not created for this Kiv-97 version."},
         {},
         {}},
        {"Norrim two spot-check files, one line",
         "Norrim",
         0x1035,
         11,
         false,
         0,
         {},
         1,
         {"post: Vital Signs Check profile file is not created for this Norrim version.",
          strWritten},
         {},
         {"Adult1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf", "RemoteTavikAdult1.prf",
          "RemoteTavikCustom1.prf", "RemoteTavikCustom3.prf", "defaultprofile.prf"}},
        {"Quillet old revision, small set",
         "Quillet",
         0x1031,
         10,
         false,
         0,
         {},
         1,
         {"Custom1.prf file is not created for this version of kiv-67.",
          "Custom3.prf file is not created for this version of kiv-67.",
          "Adult1.prf file is not created for this version of kiv-67.", strWritten},
         {},
         {"Instrument1.prf"}},
        {"Quillet old revision without an instrument profile",
         "Quillet",
         0x1031,
         10,
         false,
         0,
         [](SProfileBench& b) { b.Type("Instrument").RemoveAllProfiles(); },
         0,
         {"Custom1.prf file is not created for this version of kiv-67.",
          "Custom3.prf file is not created for this version of kiv-67.",
          "Adult1.prf file is not created for this version of kiv-67."},
         {},
         {}},
        {"Quillet old revision, larger set", "Quillet", 0x1031, 11, false, 0, {}, 0, {}, {}, {}},
        {"Quillet new revision",
         "Quillet",
         0x1032,
         10,
         false,
         9,
         {},
         1,
         {strWritten},
         {},
         {"Adult1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf", "defaultprofile.prf"}},
        {"Teal on the small set",
         "Tavik",
         0x1035,
         10,
         false,
         2,
         [](SProfileBench& b) {
             // The color sits on the second user profile, so a check that looked only at the first
             // would let it through.
             model::Value(b.Type("User Defined"), *b.Profile("User Defined", "Custom3.prf"),
                          "INFOTYPE_INST_PROFILE_COLOR") = "Teal";
         },
         0,
         {},
         {strTeal},
         {}},
        {"Teal on the larger set",
         "Tavik",
         0x1035,
         11,
         false,
         2,
         [](SProfileBench& b) {
             // The same model as the row before; only the profile set differs, which shows that
             // the color refusal depends on the set and not on the color alone.
             model::Value(b.Type("User Defined"), *b.Profile("User Defined", "Custom3.prf"),
                          "INFOTYPE_INST_PROFILE_COLOR") = "Teal";
         },
         1,
         {strWritten},
         {},
         {"Adult1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf", "defaultprofile.prf"}},
        {"Teal outside a custom profile",
         "Tavik",
         0x1035,
         10,
         false,
         2,
         [](SProfileBench& b) {
             // The small set again, but on the Adult profile. The color check concerns User
             // Defined profiles only, so the write goes ahead.
             model::Value(b.Type("Adult"), *b.Profile("Adult", "Adult1.prf"),
                          "INFOTYPE_INST_PROFILE_COLOR") = "Teal";
         },
         1,
         {strWritten},
         {},
         {"Adult1.prf", "Custom1.prf", "Custom3.prf", "Instrument1.prf", "defaultprofile.prf"}},
        {"too many custom profiles", "Norrim", 0x1035, 10, true, 6, {}, 0, {}, {strTooMany}, {}},
    };
    for (const Case& c : kCases) {
        SProfileBench b(c.pszFamily);
        // The profile set is a property of the simulated device, so it has to be in place before
        // the connection is made.
        ASSERT_TRUE(b.Connect([&c](SSimConfig& config) { config.nProfileSet = c.nProfileSet; }))
            << c.pszName;
        BuildProfiles(b, 3);
        // These two must follow BuildProfiles, which sets both to the values that allow
        // everything.
        b.I().m_nProtocolVersion = c.nRevision;
        b.I().m_session.m_bPolicySupported = c.bPolicy;
        if (c.fnPrepare) {
            c.fnPrepare(b);
        }
        // This file serves both outcomes: a refusal must leave it alone, and a successful write
        // must have removed it, since no row lists it.
        WriteFileBytes(JoinPath(b.I().m_strOutDir, "Stale1.prf"), {'x'});
        // Lives for one pass of the loop, so the count is 0 again before the next row is set up.
        SCustomCount count(c.nCustomCount);
        EXPECT_EQ(b.I().WriteProfileFiles(), c.nResult) << c.pszName;

        std::vector<std::string> vecStatus;
        const std::vector<std::string> vecPosted = b.wnd.PostedLines();
        // The posted lines are walked in step with all status lines. A status line counts as
        // posted when it equals the next posted line not yet matched, so the marks come out right
        // only if posted lines appear in the same order in both lists. A posted line missing from
        // the status lines would leave the later ones unmarked and fail the row.
        std::size_t nPosted = 0;
        for (const std::string& strLine : b.wnd.StatusLines()) {
            const bool bPosted = nPosted < vecPosted.size() && vecPosted[nPosted] == strLine;
            nPosted += bPosted ? 1 : 0;
            vecStatus.push_back(bPosted                             ? "post: " + strLine
                                : strLine.rfind(strWritten, 0) == 0 ? strWritten
                                                                    : strLine);
        }
        EXPECT_EQ(vecStatus, c.vecStatus) << c.pszName;
        EXPECT_EQ(b.wnd.BoxTexts(), c.vecBoxes) << c.pszName;
        for (const auto& box : b.wnd.Boxes()) {
            EXPECT_EQ(box.strCaption, kszDefaultCaption) << c.pszName;
            EXPECT_EQ(box.eIcon, MB_ICON_NONE) << c.pszName;
        }
        std::vector<std::string> vecWritten;
        for (const auto& file : b.Output()) {
            vecWritten.push_back(file.first);
        }
        if (c.nResult == 0) {
            EXPECT_EQ(vecWritten, std::vector<std::string>{"Stale1.prf"})
                << c.pszName << ": a refusal leaves the folder";
        } else {
            EXPECT_EQ(vecWritten, c.vecWritten) << c.pszName;
        }
    }
}

TEST(ProfileFileWrite, NorrimKeysChooseBetweenLocalAndRemoteFiles)
{
    // No connection is needed, as the answer depends only on the family, the file name and the
    // key.
    SProfileBench b("Norrim");
    struct Case
    {
        const char* pszFile;
        const char* pszKey;
        bool bAllowed;
    };
    // A key belongs to one side: 10101000 is accepted in the remote file and refused in the local
    // one, and 10202000 the other way round. An empty key is refused, and the last row shows that
    // a "0x" prefix does not get in the way.
    const Case kCases[] = {
        {"RemoteTavikCustom1.prf", "10101000", true},
        {"RemoteTavikCustom1.prf", "10101010", true},
        {"RemoteTavikCustom1.prf", "10106000", true},
        {"RemoteTavikCustom1.prf", "10202000", false},
        {"Custom1.prf", "10202000", true},
        {"Custom1.prf", "10101000", false},
        {"Custom1.prf", "301000", true},
        {"Custom1.prf", "10405000", true},
        {"Custom1.prf", "10209000", false},
        {"Custom1.prf", "", false},
        {"Instrument1.prf", "0x10206000", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(b.I().IsKeyAllowed(c.pszFile, c.pszKey), c.bAllowed)
            << c.pszFile << " " << c.pszKey;
    }
    // The same file and key that Norrim refuses above are accepted here, so that refusal is
    // particular to Norrim.
    SProfileBench t("Tavik");
    EXPECT_TRUE(t.I().IsKeyAllowed("Custom1.prf", "10209000"));
}

} // namespace

namespace {

// Every profile type of the shipped configuration with profiles of its defaults (two user
// profiles), written, read back and written again: the same files in both formats.
TEST(ProfileFileWrite, ShippedConfigurationRoundTrips)
{
    std::vector<unsigned char> vecConfig;
    ASSERT_TRUE(ReadFileBytes(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg", vecConfig));
    const std::string strConfig(vecConfig.begin(), vecConfig.end());
    for (const char* pszFamily : {"Tavik", "Norrim", "Morlan", "Quillet"}) {
        for (int nFormat : {2, 3}) {
            // Norrim's pods carry the same settings under the same InfoType names; format 2
            // has no key column to tell them apart, so the second pod's lines fill the first.
            if (std::string(pszFamily) == "Norrim" && nFormat == 2) {
                continue;
            }
            const std::string strCase =
                std::string(pszFamily) + " format " + std::to_string(nFormat);
            Files first;
            {
                SProfileBench b(pszFamily, strConfig);
                ASSERT_TRUE(b.Connect()) << strCase;
                CTavikInstrument& I = b.I();
                I.m_strProfileVersion = std::to_string(nFormat);
                I.m_nProtocolVersion = 0x1035;
                I.m_session.m_bPolicySupported = true;
                I.m_strPowerOnName = "INFOTYPE_INST_POWER_ON_PATIENT_MODE";
                for (int t = 0; t < I.m_nProfileTypes; ++t) {
                    CProfileType& type = I.m_aProfileTypes[static_cast<std::size_t>(t)];
                    for (int n = 0; n < (type.m_strName == "User Defined" ? 2 : 1); ++n) {
                        // This first profile exists only to be given a file name by
                        // AssignProfileFileName. NewProfile then makes a second one with the same
                        // name and file, complete with keys. The first may be removed only after
                        // that call, since its strings are passed by reference, and the file map
                        // is then pointed at the profile that stays.
                        CProfile* p = type.AddProfile(type.m_strName + std::to_string(n));
                        type.AssignProfileFileName(p, 8, &b.wnd);
                        CProfile& profile = NewProfile(type, p->m_strName, p->m_strFileName);
                        type.RemoveProfile(p);
                        type.m_mapFileToProfile[profile.m_strFileName] = &profile;
                        // Marks exactly one type, which gets a single profile in the loop above.
                        profile.m_bPowerOn = type.m_strName == "Adult" ? 1 : 0;
                    }
                }
                ASSERT_EQ(I.WriteProfileFiles(), 1) << strCase;
                first = b.Output();
                // Keeps the comparison below from passing on a nearly empty set of files.
                EXPECT_GE(first.size(), 5u) << strCase;
            }
            SProfileBench b(pszFamily, strConfig);
            ASSERT_TRUE(b.Connect()) << strCase;
            b.WriteInputs(first);
            b.I().LoadInstrumentProfiles();
            EXPECT_TRUE(b.wnd.StatusLines().empty()) << strCase;
            b.I().m_nProtocolVersion = 0x1035;
            b.I().m_session.m_bPolicySupported = true;
            ASSERT_EQ(b.I().WriteProfileFiles(), 1) << strCase;
            Files expected = first;
            if (std::string(pszFamily) == "Morlan" && nFormat == 3) {
                expected.erase("SpotCheck1.prf");
            }
            const Files second = b.Output();
            // The loop below visits only the expected names, so a surplus file would go unnoticed
            // without this count.
            EXPECT_EQ(second.size(), expected.size()) << strCase;
            for (const auto& [strName, strText] : expected) {
                // Comparing file by file names the one that differs, and the placeholder turns an
                // absent file into an ordinary mismatch instead of an exception from at().
                EXPECT_EQ(second.count(strName) ? second.at(strName) : "<missing>", strText)
                    << strCase << " " << strName;
            }
        }
    }
}

TEST(ProfileFileWrite, ValuesWithoutALabelAndSystemAddresses)
{
    // A system variable of the ZRS address (Type 2, text unchanged) and a pattern that begins
    // with its number.
    const std::string strConfig =
        MiniConfig("Morlan") +
        "Morlan,Instrument=Instrument1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,ZRS Copy,TypeSTRING,"
        "SYSVAR,10.0.0.1,INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,C0F00124,,10206000\n"
        "Morlan,Telemetry=%dTele.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Interval,TypeUINT16,ENUM,"
        "15 min,2,5 min=5,15 min=15,INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,,10204000\n";
    SProfileBench b("Morlan", strConfig);
    ASSERT_TRUE(b.Connect());
    BuildProfiles(b, 3);
    CProfile& custom = *b.Profile("User Defined", "Custom1.prf");
    // None of these three texts is a choice of its setting. Decimals that do not fit are cut off
    // and not rounded: "87.9" is written as 87, and "2.55", stored in tenths, as 25.
    model::Value(b.Type("User Defined"), custom, "INFOTYPE_VD_SPO2_LIMIT_HIGH") = "87.9";
    model::Value(b.Type("User Defined"), custom, "INFOTYPE_INST_PROFILE_COLOR") = "Mauve";
    model::Value(b.Type("User Defined"), custom, "INFOTYPE_VD_PI_LIMIT_HIGH") = "2.55";
    ASSERT_EQ(b.I().WriteProfileFiles(), 1);
    const Files out = b.Output();
    const std::string& strCustom = out.at("Custom1.prf");
    EXPECT_NE(strCustom.find("\nC0B00108,301000,6,87,1,1,#"), std::string::npos)
        << "a number that is no label is written as that number";
    EXPECT_NE(strCustom.find("\nC0100404,306000,6,0,1,1,#"), std::string::npos)
        << "a text that is no label and no number is written as 0";
    EXPECT_NE(strCustom.find("\nC0B00308,301000,11,25,1,1,#"), std::string::npos);
    // The instrument profile's own ZRS address is turned into a number, but the same InfoType as a
    // system variable keeps its dotted text.
    EXPECT_NE(out.at("Instrument1.prf")
                  .find("\nC0F00124,10206000,2,10.0.0.1,1,1,#"
                        "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,\n"),
              std::string::npos);
    // The model does not touch this type's interval, so the line carries the configured default:
    // "15 min" is the choice with the number 15.
    EXPECT_EQ(out.at("1Tele.prf"),
              "#Version 3\n#InfoType,Key,Type,Value,Sticky,Changeable,Comment\n"
              "C070021C,10204000,4,15,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,\n");
}

// File names and file keys a workspace supplies are stored as read, so they may hold any text.
// They never become paths: every output file is named by its type's pattern and one digit and
// lands in the output folder.
TEST(ProfileFileWrite, WorkspaceNamesAndKeysNeverLeaveTheOutputFolder)
{
    for (int nFormat : {2, 3}) {
        SCOPED_TRACE("format " + std::to_string(nFormat));
        SProfileBench b("Tavik");
        ASSERT_TRUE(b.Connect());
        BuildProfiles(b, nFormat);
        CProfileType& type = b.Type("User Defined");
        const std::string strWork = b.temp.Path();
        const std::string strOutside = JoinPath(strWork, "Outside");
        ASSERT_TRUE(CreateFolder(strOutside));
        // The first name climbs out of the folder, the second hides the climb behind a valid
        // beginning, and the third is an absolute path. Only a number is taken from each:
        // "Custom4.prf/../../Outside/x.prf" has its 4 before the first '.' and ends up as
        // Custom4.prf.
        const std::vector<std::string> vecNames = {
            "../Outside/Custom2.prf",
            "Custom4.prf/../../Outside/x.prf",
            strOutside + "/Custom5.prf",
        };
        for (const std::string& strName : vecNames) {
            CProfile& p = NewProfile(type, "Evil", strName);
            // The keys held proper file names after NewProfile. With the prefix they match no
            // output file, which is what the format 2 check below relies on.
            for (std::string& strKey : p.m_aKeys) {
                strKey = "../Outside/" + strKey;
            }
            for (std::string& strKey : p.m_aSysKeys) {
                strKey = "../Outside/" + strKey;
            }
        }
        ASSERT_EQ(b.I().WriteProfileFiles(), 1);
        EXPECT_TRUE(SProfileBench::Folder(strOutside).empty());
        // The output folder sits inside this one, so a stray file one level up would show here as
        // an entry that is not a folder.
        for (const SFileEntry& entry : ListFolder(strWork)) {
            EXPECT_TRUE(entry.bFolder) << entry.strName << " written beside the output folder";
        }
        const Files out = b.Output();
        // "../Outside/Custom2.prf" has no digit before its first '.', so it is profile 0.
        EXPECT_EQ(out.count("Custom0.prf"), 1u);
        EXPECT_EQ(out.count("Custom4.prf"), 1u);
        for (const auto& entry : out) {
            EXPECT_EQ(entry.first.find('/'), std::string::npos) << entry.first;
            // A key that is no output file name carries no line in format 2.
            if (nFormat == 2 && entry.first == "Custom4.prf") {
                // The file is still created with its two header lines. Only format 2 is checked,
                // because there the file key decides which lines a file gets.
                EXPECT_EQ(entry.second, "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n");
            }
        }
    }
}

// Two profiles of one type whose file names give the same number (a workspace can hold such
// a pair) would be appended into one file with two version lines. The write is refused before
// the output folder is emptied.
TEST(ProfileFileWrite, TwoProfilesForOneFileRefuseTheWrite)
{
    // The first name repeats that of the model's "Night" profile. The second is a different text
    // but also yields the number 3, so the clash has to be found among output names and not among
    // stored ones.
    for (const char* pszName : {"Custom3.prf", "Old/Custom3.prf"}) {
        SCOPED_TRACE(pszName);
        SProfileBench b("Tavik");
        ASSERT_TRUE(b.Connect());
        BuildProfiles(b, 3);
        NewProfile(b.Type("User Defined"), "Copy", pszName);
        WriteFileBytes(JoinPath(b.I().m_strOutDir, "Custom1.prf"), {'o', 'l', 'd'});
        EXPECT_EQ(b.I().WriteProfileFiles(), 0);
        EXPECT_EQ(b.wnd.StatusLines(),
                  std::vector<std::string>{
                      "Two profiles would be written to Custom3.prf; nothing is written."});
        EXPECT_EQ(b.Output(), (Files{{"Custom1.prf", "old"}}));
        EXPECT_TRUE(b.I().m_bSystemModeFound);
    }
}

// Reading an instrument's file and writing it back must give the instrument its own values:
// every choice of a hundredths setting comes back as the number it was read as (0.29 is 29,
// not the 28 that the binary product 28.999... would truncate to).
TEST(ProfileFileWrite, FixedPointChoicesRoundTripExactly)
{
    const std::string strConfig =
        MiniConfig("Tavik") +
        "Tavik,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,HYX High Limit,"
        "TypeUFIXED32_100,ENUM,Off,2,Off=0,0.01-0.99:0.01,INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT,"
        "C0205A90,MODULE_KEY_HYX,301000\n";
    SProfileBench b("Tavik", strConfig);
    ASSERT_TRUE(b.Connect());
    // One bench serves all 99 values. Every pass overwrites the input file and loads again, so the
    // value written must be the one just read and not one left from the pass before. Raw 29 is
    // shown as the choice 0.29 and has to return as 29.
    for (int nRaw = 1; nRaw <= 99; ++nRaw) {
        const std::string strLine = "C0205A90,301000,12," + std::to_string(nRaw) +
                                    ",1,1,#INFOTYPE_PARAM_HYX_ALARM_HI_LIMIT,MODULE_KEY_HYX\n";
        b.WriteInput("Custom1.prf",
                     "#Version 3\n#InfoType,Key,Type,Value,Sticky,Changeable,Comment\n" + strLine);
        b.I().LoadInstrumentProfiles();
        b.I().m_strProfileVersion = "3";
        ASSERT_EQ(b.I().WriteProfileFiles(), 1) << nRaw;
        EXPECT_NE(b.Output().at("Custom1.prf").find("\n" + strLine), std::string::npos) << nRaw;
    }
}

// A workspace keeps texts as stored, so a profile name, a text setting or a system variable
// may hold a line break. Written as it is, its rest would reach the instrument as a setting
// line of its own; a comma in a profile name or a text setting would end its field, and the
// instrument (and our reader) would cut the value there. Either refuses the write before the
// output folder is emptied. A value that no file carries does not stand in the way.
TEST(ProfileFileWrite, ValueThatWouldBreakItsLineRefusesTheWrite)
{
    // Both texts are the end of a message that begins with the file's name, as in "A value for
    // Custom1.prf holds a line break; nothing is written."
    const char* const kszLineBreak = " holds a line break; nothing is written.";
    const char* const kszComma = " holds a comma; nothing is written.";
    struct Case
    {
        const char* pszType;
        const char* pszFile;
        const char* pszInfoType; // nullptr: the profile's name
        const char* pszValue;
        const char* pszRefusal; // the end of the refusal line; nullptr: written
    };
    // In the first row everything after the line break would form a complete format 2 line that
    // sets the brightness. The device name shows that a lone carriage return counts as a line
    // break too.
    const Case kCases[] = {
        {"User Defined", "Custom1.prf", nullptr, "Ward\nINFOTYPE_INST_BRIGHTNESS,6,0,1,1",
         kszLineBreak},
        {"Instrument", "Instrument1.prf", "INFOTYPE_INST_DEVICE_NAME", "Bed\r7", kszLineBreak},
        {"User Defined", "Custom3.prf", "INFOTYPE_VD_SPO2_LIMIT_CONTROL", "1\n", kszLineBreak},
        {"User Defined", "Custom1.prf", nullptr, "Ward A, north", kszComma},
        {"Instrument", "Instrument1.prf", "INFOTYPE_INST_DEVICE_NAME", "Bed,7", kszComma},
        // A choice is written as its number, so a stored text cannot break its line or field.
        {"User Defined", "Custom3.prf", "INFOTYPE_INST_PROFILE_COLOR", "Red\nX", nullptr},
        {"User Defined", "Custom3.prf", "INFOTYPE_INST_PROFILE_COLOR", "Red,X", nullptr},
    };
    for (int nFormat : {2, 3}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.pszFile) + " format " + std::to_string(nFormat) + " " +
                         c.pszValue);
            SProfileBench b("Tavik");
            ASSERT_TRUE(b.Connect());
            BuildProfiles(b, nFormat);
            CProfile& p = *b.Profile(c.pszType, c.pszFile);
            if (c.pszInfoType == nullptr) {
                // Only the name changes here, while the label setting still holds the old text
                // from NewProfile. The refusal therefore shows that the check looks at the name
                // itself.
                p.m_strName = c.pszValue;
            } else {
                model::Value(b.Type(c.pszType), p, c.pszInfoType) = c.pszValue;
            }
            WriteFileBytes(JoinPath(b.I().m_strOutDir, "Custom1.prf"), {'o', 'l', 'd'});
            // For a choice the write only has to succeed; what number such an unknown text turns
            // into is covered by ValuesWithoutALabelAndSystemAddresses.
            if (c.pszRefusal == nullptr) {
                EXPECT_EQ(b.I().WriteProfileFiles(), 1);
                continue;
            }
            EXPECT_EQ(b.I().WriteProfileFiles(), 0);
            EXPECT_EQ(b.wnd.StatusLines(), std::vector<std::string>{std::string("A value for ") +
                                                                    c.pszFile + c.pszRefusal});
            // The old content is still there, so the values were checked before the output folder
            // was emptied.
            EXPECT_EQ(b.Output(), (Files{{"Custom1.prf", "old"}}));
        }
    }
}

} // namespace
