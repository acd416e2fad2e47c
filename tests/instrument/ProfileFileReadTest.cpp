// Reading received profile files into the profile types: both formats, "defaultprofile.prf",
// the instrument's remote copies and the Norrim settings copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/ProfileFileText.h"
#include "tests/instrument/ModelBuilder.h"
#include "tests/instrument/ProfileFileBench.h"

namespace {

using Files = std::map<std::string, std::string>;

// Looks a profile up by type and file name and returns the stored text of one setting. A missing
// profile gives a marker string instead of a null dereference, so a failed lookup shows up as an
// ordinary mismatch in EXPECT_EQ and the test goes on.
std::string Val(SProfileBench& b, const std::string& strType, const std::string& strFile,
                const std::string& strInfoType)
{
    CProfile* pProfile = b.Profile(strType, strFile);
    if (pProfile == nullptr) {
        return "<no profile>";
    }
    return model::Value(b.Type(strType), *pProfile, strInfoType);
}

// Covers the text helpers on their own, without a bench: reading lines, the version word,
// splitting a line into fields, the numeric id and the rounding rule that the later tests build
// on.
TEST(ProfileFileText, LinesVersionsAndFields)
{
    CTempFolder temp;
    // Far longer than a usual profile line, so a reader working with a fixed line buffer would
    // return it in several pieces.
    const std::string strLong(700, 'x');
    // One file mixes CRLF and LF endings, an empty line, the long line and a last line without a
    // newline. The explicit length 8 is needed because the text holds a zero byte, at which a
    // plain C string would end. The zero byte cuts off the rest of its own line ("cut"), while the
    // next line, "end", is still read.
    temp.WriteFile("a.prf",
                   "#Version 3\r\nA,B\n\n" + strLong + "\nlast" + std::string("\0cut\nend", 8));
    std::vector<std::string> vecLines;
    ASSERT_TRUE(ReadProfileFileLines(temp / "a.prf", vecLines));
    EXPECT_EQ(vecLines,
              (std::vector<std::string>{"#Version 3", "A,B", "", strLong, "last", "end"}));
    // The vector still holds the six lines of the first read here, so finding it empty afterwards
    // proves that a failed read clears the output instead of leaving old lines for the caller.
    EXPECT_FALSE(ReadProfileFileLines(temp / "missing.prf", vecLines));
    EXPECT_TRUE(vecLines.empty());

    // The version is the first word after "#Version". Leading blanks, a tab as separator and
    // trailing words don't matter, and a line without such a word gives an empty string.
    EXPECT_EQ(ProfileVersionWord("#Version 3"), "3");
    EXPECT_EQ(ProfileVersionWord("  #Version\t2 trailing"), "2");
    EXPECT_EQ(ProfileVersionWord("#Version"), "");
    EXPECT_EQ(ProfileVersionWord(""), "");

    struct Case
    {
        const char* pszLine;
        int nFormat;
        SProfileLine expected;
    };
    // Format 2 starts with the name, so id, key and feature key stay empty. Format 3 puts id and
    // key first and the name behind a '#', which is dropped. The two fields after the value are
    // skipped in both. The feature key is the whole rest of the line, so "TAIL,WITH,COMMAS" stays
    // in one piece, and a line that ends early leaves its remaining fields empty.
    const Case kCases[] = {
        {"INFOTYPE_X,6,95,1,1", 2, {"", "", "6", "95", "INFOTYPE_X", ""}},
        {"INFOTYPE_X,6", 2, {"", "", "6", "", "INFOTYPE_X", ""}},
        {"C0B00108,301000,6,95,1,1,#INFOTYPE_X,MODULE_KEY_SPO2",
         3,
         {"C0B00108", "301000", "6", "95", "INFOTYPE_X", "MODULE_KEY_SPO2"}},
        {"C0B00108,301000,6,95,1,1,#INFOTYPE_X,",
         3,
         {"C0B00108", "301000", "6", "95", "INFOTYPE_X", ""}},
        {"C0B00108,301000,6,95,1,1,#INFOTYPE_X",
         3,
         {"C0B00108", "301000", "6", "95", "INFOTYPE_X", ""}},
        {"C1,K,2,-7,1,1,#NAME,TAIL,WITH,COMMAS",
         3,
         {"C1", "K", "2", "-7", "NAME", "TAIL,WITH,COMMAS"}},
        {"C1,K,2,7", 3, {"C1", "K", "2", "7", "", ""}},
    };
    // Each field is compared separately and prints the input line, so a failure names both the
    // field and the case.
    for (const Case& c : kCases) {
        const SProfileLine line = SplitProfileLine(c.pszLine, c.nFormat);
        EXPECT_EQ(line.strId, c.expected.strId) << c.pszLine;
        EXPECT_EQ(line.strKey, c.expected.strKey) << c.pszLine;
        EXPECT_EQ(line.strType, c.expected.strType) << c.pszLine;
        EXPECT_EQ(line.strValue, c.expected.strValue) << c.pszLine;
        EXPECT_EQ(line.strName, c.expected.strName) << c.pszLine;
        EXPECT_EQ(line.strFeatureKey, c.expected.strFeatureKey) << c.pszLine;
    }
    // The id is the first field read as a hexadecimal number. A line that doesn't start with one,
    // such as the version line, gives 0.
    EXPECT_EQ(ProfileLineId("C070021C,10204000,4,15"), 0xC070021Cu);
    EXPECT_EQ(ProfileLineId("#Version 3"), 0u);
    // Halves move away from zero on both sides: 0.5 becomes 1 and -0.5 becomes -1. Rounding by
    // adding 0.5 and taking the floor would give 0 for the negative case.
    EXPECT_EQ(RoundHalfAwayFromZero(0.5f), 1.0f);
    EXPECT_EQ(RoundHalfAwayFromZero(-0.5f), -1.0f);
    EXPECT_EQ(RoundHalfAwayFromZero(1.49f), 1.0f);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.51f), -3.0f);
}

TEST(ProfileFileRead, RoundingAndSlots)
{
    SProfileBench b("Tavik");
    // With a step of 25 the value is divided, rounded and multiplied back: 40 / 25 = 1.6 gives 2
    // steps, so 50; 12 / 25 = 0.48 gives 0; 12.5 is exactly half a step and goes up to 25; -13
    // goes to -25. Empty or non-numeric text counts as 0, and the result is written without
    // decimals.
    const std::pair<const char*, const char*> kRound[] = {
        {"40", "50"},   {"12", "0"},    {"13", "25"}, {"12.5", "25"},
        {"-13", "-25"}, {"100", "100"}, {"", "0"},    {"abc", "0"},
    };
    for (const auto& [pszIn, pszOut] : kRound) {
        EXPECT_EQ(b.I().RoundValueToStep(pszIn, 25.0f), pszOut) << pszIn;
    }
    // The numbering isn't one run: Custom1 to Custom5 are slots 4 to 8, Pediatric1 takes 9, and
    // Custom6 to Custom8 follow at 10 to 12. So Custom5 is 5 + 3 = 8, but Custom6 is 6 + 4 = 10.
    // "User Defined3.prf" shares slot 6 with Custom3. Names are case-sensitive, and 0 means that
    // the file has no slot.
    const std::pair<const char*, int> kSlots[] = {
        {"Default1.prf", 1},      {"Adult1.prf", 2},      {"Neonatal1.prf", 3}, {"Custom1.prf", 4},
        {"Custom5.prf", 8},       {"Pediatric1.prf", 9},  {"Custom6.prf", 10},  {"Custom8.prf", 12},
        {"User Defined3.prf", 6}, {"Instrument1.prf", 0}, {"custom1.prf", 0},   {"", 0},
    };
    // The type argument is the same for every row, so the different results come from the file
    // name alone.
    for (const auto& [pszFile, nSlot] : kSlots) {
        EXPECT_EQ(b.I().GetProfileSlot("Telemetry", pszFile), nSlot) << pszFile;
    }
}

// Runs one full read over good, empty, unknown and incompatible files together, to show that a bad
// file or line is reported or skipped without stopping the rest.
TEST(ProfileFileRead, TavikFormat2WithCommentsUnknownLinesAndErrors)
{
    SProfileBench b("Tavik");
    b.Type("Adult"); // created by the configuration
    // A comment as long as the old line cap plus a tail that would read as a data line if the
    // line were cut in two.
    const std::string strLongComment =
        "#" + std::string(248, '-') + "INFOTYPE_INST_BRIGHTNESS,6,11,1,1";
    // Custom1.prf carries most of the line cases: comments, an empty line, one CRLF ending, an
    // unconfigured InfoType and a last line without a newline. The tail of the long comment would
    // set the brightness to 11 if it were read as data; the real line says 55. The value 5 in
    // defaultprofile.prf selects Custom2.prf as the power-on profile.
    b.WriteInputs({
        {"Custom1.prf", "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n"
                        "INFOTYPE_INST_PROFILE_LABEL,10,Ward A,1,1\n"
                        "# a comment\n\n" +
                            strLongComment +
                            "\n"
                            "INFOTYPE_INST_PROFILE_COLOR,6,1,1,1\n"
                            "INFOTYPE_VD_SPO2_LIMIT_HIGH,6,95,1,1\n"
                            "INFOTYPE_VD_PI_LIMIT_HIGH,11,25,1,1\n"
                            "INFOTYPE_INST_BRIGHTNESS,6,55,1,1\r\n"
                            "INFOTYPE_PARAM_TEMPERATURE_OFFSET,14,5,1,1\n"
                            "INFOTYPE_INST_ALARM_DELAY,7,-5,1,1\n"
                            "INFOTYPE_NOT_CONFIGURED,2,7,1,1\n"
                            "INFOTYPE_VD_SPO2_LIMIT_CONTROL,6,1,1,1"},
        {"Custom2.prf", "#Version 2\nINFOTYPE_VD_SPO2_LIMIT_HIGH,6,97,1,1\n"},
        {"Adult1.prf", "#Version 2\n"},
        {"Default1.prf", "#Version 2\nINFOTYPE_X,2,1,1,1\n"},
        {"Instrument1.prf", "#Version 4\nINFOTYPE_INST_LANGUAGE,6,1,1,1\n"},
        {"Old1.prf", "#Version 2\n"},
        {"defaultprofile.prf", "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n"
                               "INFOTYPE_INST_POWER_ON_PATIENT_MODE,2,5,1,1\n"
                               "INFOTYPE_INST_SYSTEM_MODE,2,1,1,1\n"},
    });
    // Profiles held before the read are gone.
    model::AddProfile(b.Type("Adult"), "Before", "Adult1.prf");
    // The full read first drops the held profiles, then loads the input files, with
    // defaultprofile.prf at the end so that the power-on slot can be matched against profiles that
    // already exist.
    b.I().LoadInstrumentProfiles();

    // Instrument1.prf gives two messages, one for its version 4 and one for the failed file.
    // Old1.prf has a good version but a name that fails to load, so it gives just the second. The
    // unknown InfoTypes in Custom1.prf and Default1.prf give none.
    EXPECT_EQ(
        b.wnd.StatusLines(),
        (std::vector<std::string>{"Incompatible file version on this instrument.",
                                  "Error parsing Instrument1.prf.", "Error parsing Old1.prf."}));
    EXPECT_TRUE(b.wnd.BoxTexts().empty());
    // This also covers the "Before" profile added above: it is gone, and Adult1.prf brings no data
    // line to replace it.
    EXPECT_EQ(b.Type("Adult").m_nProfiles, 0) << "a version line alone makes no profile";
    EXPECT_EQ(b.Type("Instrument").m_nProfiles, 0);
    ASSERT_EQ(b.Type("User Defined").m_nProfiles, 2);

    CProfile* p1 = b.Profile("User Defined", "Custom1.prf");
    ASSERT_NE(p1, nullptr);
    // The profile's display name is taken from its INFOTYPE_INST_PROFILE_LABEL line, not from the
    // file name.
    EXPECT_EQ(p1->m_strName, "Ward A");
    EXPECT_EQ(p1->m_bPowerOn, 0);
    EXPECT_TRUE(p1->m_bModuleKeyFound);
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_INST_PROFILE_LABEL"), "Ward A");
    // A value with a configured choice is stored as the label of that choice, so the 1 in the file
    // becomes "Red".
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_INST_PROFILE_COLOR"), "Red");
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_VD_SPO2_LIMIT_HIGH"), "95");
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_VD_PI_LIMIT_HIGH"), "2.5")
        << "a fixed-point choice keeps its value in format 2";
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_INST_BRIGHTNESS"), "55");
    // The raw 5 is scaled to 0.5 and kept with two decimals, unlike the 2.5 above with one. The
    // stored text matters because values are compared as strings.
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_PARAM_TEMPERATURE_OFFSET"), "0.50");
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_INST_ALARM_DELAY"), "None")
        << "format 2 does not find the choice -5.0 for -5";
    // Custom1.prf has no line for this setting, so 59 doesn't come from the file. The key loop
    // below expects an empty key for it.
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_SPO2_HISTOGRAM_BIN1_HIGH"), "59");
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_VD_SPO2_LIMIT_CONTROL"), "1");
    EXPECT_EQ(Val(b, "User Defined", "Custom1.prf", "INFOTYPE_VD_HEMX_ALT2_SETTING"), "1")
        << "an empty system variable takes its default";

    const CProfileType& type = b.Type("User Defined");
    // m_aKeys runs parallel to m_pControls: entry i names the file that the value of control i is
    // credited to, and is empty when there is none. Code that adds or reorders controls has to
    // keep both arrays in step.
    for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
        const std::string& strName = type.m_pControls[i]->m_strInfoType;
        const bool bInFile = strName != "INFOTYPE_SPO2_HISTOGRAM_BIN1_HIGH" &&
                             strName != "INFOTYPE_PARAM_NIBP_INTERVAL";
        EXPECT_EQ(p1->m_aKeys[i], bInFile ? "Custom1.prf" : "") << strName;
    }

    CProfile* p2 = b.Profile("User Defined", "Custom2.prf");
    ASSERT_NE(p2, nullptr);
    // Custom2.prf has no label line, so the profile gets this placeholder name.
    EXPECT_EQ(p2->m_strName, "Empty");
    EXPECT_EQ(p2->m_bPowerOn, 1) << "slot 5 is Custom2.prf";
    EXPECT_EQ(Val(b, "User Defined", "Custom2.prf", "INFOTYPE_VD_SPO2_LIMIT_HIGH"), "97");
    // Custom2.prf has no brightness line. Getting 80 rather than the 55 of Custom1.prf shows that
    // values don't carry over from the profile read before it.
    EXPECT_EQ(Val(b, "User Defined", "Custom2.prf", "INFOTYPE_INST_BRIGHTNESS"), "80");

    EXPECT_EQ(b.I().m_strProfileVersion, "2") << "defaultprofile.prf is read last";
    EXPECT_EQ(b.I().m_strSystemModeValue, "1");
    // A format 2 mode line leaves this flag false, while the format 3 line in the Norrim test
    // below sets it.
    EXPECT_FALSE(b.I().m_bSystemModeFound);
}

// An empty folder still clears what was held: the read deletes the old profiles before it looks
// for new ones, and a missing defaultprofile.prf isn't reported to the window.
TEST(ProfileFileRead, EmptyInputFolderLeavesEveryTypeEmpty)
{
    SProfileBench b("Tavik");
    model::AddProfile(b.Type("User Defined"), "Old", "Custom1.prf");
    b.I().LoadInstrumentProfiles();
    for (int i = 0; i < b.I().m_nProfileTypes; ++i) {
        EXPECT_EQ(b.I().m_aProfileTypes[static_cast<std::size_t>(i)].m_nProfiles, 0);
    }
    EXPECT_TRUE(b.wnd.Calls().empty());
}

TEST(ProfileFileRead, Format3ChoicesAddressesAndFeatureKeys)
{
    // A second control of the same InfoType with another feature key.
    const std::string strConfig =
        MiniConfig("Tavik") +
        "Tavik,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,SpO2 High 2,"
        "TypeUINT8,ENUM,Off,2,Off=0,51-100:1,INFOTYPE_VD_SPO2_LIMIT_HIGH,C0B00108,"
        "MODULE_KEY_SPO2_ALT,301000\n";
    // One file, one control and the value expected in it. The case name goes into every failure
    // message because many rows share the same InfoType.
    struct Case
    {
        const char* pszName;
        std::string strFile;
        const char* pszType;
        const char* pszInfoType;
        int nIndex; // which of the controls with the InfoType name (0 first)
        const char* pszExpected;
    };
    const std::string I3 = "#Version 3\n";
    // The address rows give one 32-bit number in two spellings: -1062731775 + 4294967296 =
    // 3232235521, which is C0A80001 in hexadecimal and so 192.168.0.1. In format 3 the value -5
    // matches the choice -5.0 by number, in format 2 it doesn't. A raw 5 in a fixed-point setting
    // is 0.5 and mustn't be cut to 0. The value 42 matches no choice, so the default stays. A
    // feature key that fits no control drops the line instead of falling back to the first
    // control.
    const Case kCases[] = {
        {"volume 40 rounds to 50", I3 + "C0100210,10206000,6,40,1,1,#INFOTYPE_AUDIO_VOLUME_ALARM,",
         "Instrument", "INFOTYPE_AUDIO_VOLUME_ALARM", 0, "50"},
        {"volume 12 rounds to 0", I3 + "C0100210,10206000,6,12,1,1,#INFOTYPE_AUDIO_VOLUME_ALARM,",
         "Instrument", "INFOTYPE_AUDIO_VOLUME_ALARM", 0, "0"},
        {"volume 13 rounds to 25", I3 + "C0100210,10206000,6,13,1,1,#INFOTYPE_AUDIO_VOLUME_ALARM,",
         "Instrument", "INFOTYPE_AUDIO_VOLUME_ALARM", 0, "25"},
        {"ZRS signed",
         I3 +
             "C0F00120,10206000,2,-1062731775,1,1,#INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,",
         "Instrument", "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS", 0, "192.168.0.1"},
        {"ZRS unsigned",
         I3 + "C0F00120,10206000,2,3232235521,1,1,#INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,",
         "Instrument", "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS", 0, "192.168.0.1"},
        {"ZRS zero",
         I3 + "C0F00120,10206000,2,0,1,1,#INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,",
         "Instrument", "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS", 0, "0.0.0.0"},
        {"ZRS in format 2 is text",
         "#Version 2\nINFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,2,10.0.0.1,1,1\n",
         "Instrument", "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS", 0, "10.0.0.1"},
        {"-5 finds -5.0 in format 3", I3 + "C0100410,306000,7,-5,1,1,#INFOTYPE_INST_ALARM_DELAY,",
         "User Defined", "INFOTYPE_INST_ALARM_DELAY", 0, "Short"},
        {"-5 keeps the default in format 2", "#Version 2\nINFOTYPE_INST_ALARM_DELAY,7,-5,1,1\n",
         "User Defined", "INFOTYPE_INST_ALARM_DELAY", 0, "None"},
        {"fixed point in format 3",
         I3 + "C0B00308,301000,11,25,1,1,#INFOTYPE_VD_PI_LIMIT_HIGH,MODULE_KEY_SPO2",
         "User Defined", "INFOTYPE_VD_PI_LIMIT_HIGH", 0, "2.5"},
        {"fixed point 0.5 is not Off in format 2",
         "#Version 2\nINFOTYPE_VD_PI_LIMIT_HIGH,11,5,1,1\n", "User Defined",
         "INFOTYPE_VD_PI_LIMIT_HIGH", 0, "0.5"},
        {"no label keeps the default",
         I3 + "C0B00108,301000,6,42,1,1,#INFOTYPE_VD_SPO2_LIMIT_HIGH,MODULE_KEY_SPO2",
         "User Defined", "INFOTYPE_VD_SPO2_LIMIT_HIGH", 0, "Off"},
        {"format 3 feature key picks the second control",
         I3 + "C0B00108,301000,6,77,1,1,#INFOTYPE_VD_SPO2_LIMIT_HIGH,MODULE_KEY_SPO2_ALT",
         "User Defined", "INFOTYPE_VD_SPO2_LIMIT_HIGH", 1, "77"},
        {"format 3 feature key leaves the first",
         I3 + "C0B00108,301000,6,77,1,1,#INFOTYPE_VD_SPO2_LIMIT_HIGH,MODULE_KEY_SPO2_ALT",
         "User Defined", "INFOTYPE_VD_SPO2_LIMIT_HIGH", 0, "Off"},
        {"format 2 fills the first", "#Version 2\nINFOTYPE_VD_SPO2_LIMIT_HIGH,6,77,1,1\n",
         "User Defined", "INFOTYPE_VD_SPO2_LIMIT_HIGH", 0, "77"},
        {"unknown feature key in format 3 is ignored",
         I3 + "C0B00108,301000,6,77,1,1,#INFOTYPE_VD_SPO2_LIMIT_HIGH,OTHER", "User Defined",
         "INFOTYPE_VD_SPO2_LIMIT_HIGH", 0, "Off"},
    };
    for (const Case& c : kCases) {
        // A new bench for each case keeps profiles, status lines and input files of one case out
        // of the next.
        SProfileBench b("Tavik", strConfig);
        // The file name decides which type receives the profile, so it has to agree with the type
        // that the case looks in.
        const std::string strFile =
            std::string(c.pszType) == "Instrument" ? "Instrument1.prf" : "Custom1.prf";
        b.WriteInput(strFile, c.strFile);
        b.I().LoadInstrumentProfiles();
        CProfile* pProfile = b.Profile(c.pszType, strFile);
        ASSERT_NE(pProfile, nullptr) << c.pszName;
        CProfileType& type = b.Type(c.pszType);
        int nSeen = 0;
        for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
            // The increment stands behind the && and runs just for controls with the wanted
            // InfoType. nSeen therefore counts matches rather than positions, and nIndex 1 picks
            // the second such control.
            if (type.m_pControls[i]->m_strInfoType == c.pszInfoType && nSeen++ == c.nIndex) {
                EXPECT_EQ(pProfile->m_aValues[i], c.pszExpected) << c.pszName;
            }
        }
        // Lines that are ignored, or whose value matches no choice, are not errors and leave the
        // status line untouched.
        EXPECT_TRUE(b.wnd.StatusLines().empty()) << c.pszName;
    }
}

// Ties the slot number in defaultprofile.prf to the one profile that gets the power-on flag, for
// both formats.
TEST(ProfileFileRead, PowerOnSlotTable)
{
    // Every slot value: 2 to 12 name the file of the slot; others no profile.
    const std::pair<const char*, const char*> kSlots[] = {
        {"-1", ""},
        {"0", ""},
        {"1", ""},
        {"2", "Adult1.prf"},
        {"3", ""},
        {"4", "Custom1.prf"},
        {"8", "Custom5.prf"},
        {"9", ""},
        {"10", "Custom6.prf"},
        {"12", "Custom8.prf"},
        {"13", ""},
        {"99", ""},
        {"2147483647", ""},
        {"-2147483648", ""},
        {"x", ""},
    };
    for (const auto& [pszValue, pszFile] : kSlots) {
        for (int nFormat : {2, 3}) {
            SProfileBench b("Tavik");
            Files files;
            // All eight Custom files exist, so a wrong slot calculation flags a visible wrong
            // profile instead of silently finding none.
            for (int n = 1; n <= 8; ++n) {
                files["Custom" + std::to_string(n) + ".prf"] =
                    nFormat == 2
                        ? "#Version 2\nINFOTYPE_INST_BRIGHTNESS,6,50,1,1\n"
                        : "#Version 3\nC0100220,306000,6,50,1,1,#INFOTYPE_INST_BRIGHTNESS,\n";
            }
            files["Adult1.prf"] = files["Custom1.prf"];
            files["defaultprofile.prf"] =
                nFormat == 2 ? std::string("#Version 2\nINFOTYPE_INST_POWER_ON_PATIENT_MODE,2,") +
                                   pszValue + ",1,1\n"
                             : std::string("#Version 3\nC0100500,10206000,2,") + pszValue +
                                   ",1,1,#INFOTYPE_INST_POWER_ON_PATIENT_MODE,TAIL\n";
            b.WriteInputs(files);
            b.I().LoadInstrumentProfiles();
            // Collects flagged files from every type, so the comparison fails on a second flag as
            // well as on a missing one.
            std::vector<std::string> vecOn;
            for (int i = 0; i < b.I().m_nProfileTypes; ++i) {
                for (const auto& pProfile :
                     b.I().m_aProfileTypes[static_cast<std::size_t>(i)].m_listProfiles) {
                    if (pProfile->m_bPowerOn != 0) {
                        vecOn.push_back(pProfile->m_strFileName);
                    }
                }
            }
            EXPECT_EQ(vecOn, *pszFile == '\0' ? std::vector<std::string>{}
                                              : std::vector<std::string>{pszFile})
                << pszValue << " format " << nFormat;
            // The parts of the power-on line are kept whatever its value is, even for "x" or a
            // slot without a profile. A format 2 line has no id, key or tail to keep.
            if (nFormat == 3) {
                EXPECT_EQ(b.I().m_strPowerOnId, "C0100500");
                EXPECT_EQ(b.I().m_strPowerOnKey, "10206000");
                EXPECT_EQ(b.I().m_strPowerOnName, "INFOTYPE_INST_POWER_ON_PATIENT_MODE");
                EXPECT_EQ(b.I().m_strPowerOnTail, "TAIL");
            }
        }
    }
}

// ReadDefaultProfileModes reads just the mode lines of defaultprofile.prf into the instrument's
// fields. Unlike the full read it leaves the profiles and their flags alone.
TEST(ProfileFileRead, DefaultProfileModesBeforeAWrite)
{
    SProfileBench b("Morlan");
    EXPECT_FALSE(b.I().ReadDefaultProfileModes()) << "no file";
    // Set by hand so that the next call has an old version to clear; otherwise the empty string
    // below would prove nothing.
    b.I().m_strProfileVersion = "3";
    EXPECT_FALSE(b.I().ReadDefaultProfileModes());
    EXPECT_EQ(b.I().m_strProfileVersion, "") << "a missing file leaves no version behind";

    // Adult1.prf is slot 2, the very slot named by the file below, so the flag could be set if
    // this call did what the full read does.
    model::AddProfile(b.Type("Adult"), "Adult", "Adult1.prf");
    b.WriteInput("defaultprofile.prf",
                 "#Version 3\n#InfoType,Type,Value,Sticky,Changeable,Comment\n"
                 "C0100500,10406000,2,2,1,1,#INFOTYPE_INST_POWER_ON_PATIENT_MODE,PTAIL\n"
                 "C0100504,10406000,2,1,1,1,#INFOTYPE_INST_SYSTEM_MODE,STAIL\n");
    // The power-on and system mode lines differ in id and tail, so a mix-up between the two sets
    // of fields would show in the checks that follow.
    EXPECT_TRUE(b.I().ReadDefaultProfileModes());
    EXPECT_EQ(b.I().m_strProfileVersion, "3");
    EXPECT_EQ(b.I().m_strPowerOnId, "C0100500");
    EXPECT_EQ(b.I().m_strPowerOnKey, "10406000");
    EXPECT_EQ(b.I().m_strPowerOnName, "INFOTYPE_INST_POWER_ON_PATIENT_MODE");
    EXPECT_EQ(b.I().m_strPowerOnTail, "PTAIL");
    EXPECT_EQ(b.I().m_strSystemModeId, "C0100504");
    EXPECT_EQ(b.I().m_strSystemModeKey, "10406000");
    EXPECT_EQ(b.I().m_strSystemModeName, "INFOTYPE_INST_SYSTEM_MODE");
    EXPECT_EQ(b.I().m_strSystemModeTail, "STAIL");
    EXPECT_EQ(b.I().m_strSystemModeValue, "1");
    EXPECT_TRUE(b.I().m_bSystemModeFound);
    EXPECT_EQ(b.Profile("Adult", "Adult1.prf")->m_bPowerOn, 0) << "no power-on flag before a write";

    // The mode here is 0 while the field still holds 1 from the read before, so an unchanged 1
    // proves that the line was passed over.
    b.WriteInput("defaultprofile.prf", "#Version 2\nINFOTYPE_INST_SYSTEM_MODE,2,0,1,1\n");
    // Nothing in this test shows the call resetting the flag, so it is cleared by hand; staying
    // false then means that no format 3 mode line was found.
    b.I().m_bSystemModeFound = false;
    // The call succeeds although it takes no mode from the file: the result tells that the file
    // could be read, not that a mode was found.
    EXPECT_TRUE(b.I().ReadDefaultProfileModes());
    EXPECT_EQ(b.I().m_strProfileVersion, "2");
    EXPECT_EQ(b.I().m_strSystemModeValue, "1") << "format 2 lines are not read here";
    EXPECT_FALSE(b.I().m_bSystemModeFound);
    EXPECT_TRUE(b.wnd.Calls().empty());
}

// A remote copy holds further settings for a profile that has its own file. Its values are merged
// into that profile, and it creates no profile by itself.
TEST(ProfileFileRead, NorrimRemoteCopiesMergeIntoReceivedProfiles)
{
    SProfileBench b("Norrim");
    const std::string I3 = "#Version 3\n#InfoType,Key,Type,Value,Sticky,Changeable,Comment\n";
    // Custom3.prf and its copy set different limits, so both values can survive the merge. The
    // power-on value 6 is the slot of Custom3.prf.
    b.WriteInputs({
        {"Custom3.prf",
         I3 + "C0100400,306000,10,Night,1,1,#INFOTYPE_INST_PROFILE_LABEL,\n"
              "C0B00108,301000,6,93,1,1,#INFOTYPE_VD_SPO2_LIMIT_HIGH,MODULE_KEY_SPO2\n"},
        {"RemoteTavikCustom3.prf",
         I3 + "C0B0010C,10101000,6,88,1,1,#INFOTYPE_VD_SPO2_LIMIT_LOW,SKARN_KEY_VEYRA_GASVO\n"},
        // The copy of a profile that was not received adds nothing and is no error.
        {"RemoteTavikCustom4.prf",
         I3 + "C0B0010C,10101000,6,70,1,1,#INFOTYPE_VD_SPO2_LIMIT_LOW,SKARN_KEY_VEYRA_GASVO\n"},
        {"SpotCheck1.prf",
         I3 + "C070021C,10204000,4,30,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP\n"},
        // Listed before SpotCheck1.prf, loaded after it.
        {"RemoteTavikSpotcheck1.prf",
         I3 + "C0B0010C,10101000,6,85,1,1,#INFOTYPE_VD_SPO2_LIMIT_LOW,SKARN_KEY_VEYRA_GASVO\n"},
        {"defaultprofile.prf", "#Version 3\n#InfoType,Type,Value,Sticky,Changeable,Comment\n"
                               "C0100500,10206000,2,6,1,1,#INFOTYPE_INST_POWER_ON_PATIENT_MODE,\n"
                               "C0100504,10206000,2,2,1,1,#INFOTYPE_INST_SYSTEM_MODE,\n"},
    });
    b.I().LoadInstrumentProfiles();
    // Covers the copy for Custom4.prf too: its missing partner isn't reported.
    EXPECT_TRUE(b.wnd.StatusLines().empty());
    // Just Custom3.prf counts. A second profile would mean that the copy for Custom4.prf had
    // created one.
    ASSERT_EQ(b.Type("User Defined").m_nProfiles, 1);
    CProfile* p = b.Profile("User Defined", "Custom3.prf");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_strName, "Night");
    EXPECT_EQ(p->m_bPowerOn, 1);
    EXPECT_TRUE(p->m_bModuleKeyFound) << "INFOTYPE_VD with SKARN_KEY_VEYRA_GASVO";
    EXPECT_EQ(Val(b, "User Defined", "Custom3.prf", "INFOTYPE_VD_SPO2_LIMIT_HIGH"), "93");
    EXPECT_EQ(Val(b, "User Defined", "Custom3.prf", "INFOTYPE_VD_SPO2_LIMIT_LOW"), "88");
    const CProfileType& type = b.Type("User Defined");
    // The key keeps the real source of each value, so within one merged profile the low limit
    // names the remote file and the high limit the received one.
    for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
        if (type.m_pControls[i]->m_strInfoType == "INFOTYPE_VD_SPO2_LIMIT_LOW") {
            EXPECT_EQ(p->m_aKeys[i], "RemoteTavikCustom3.prf");
        }
        if (type.m_pControls[i]->m_strInfoType == "INFOTYPE_VD_SPO2_LIMIT_HIGH") {
            EXPECT_EQ(p->m_aKeys[i], "Custom3.prf");
        }
    }
    EXPECT_EQ(Val(b, "VitalSignsCheck", "SpotCheck1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"),
              "30 min");
    // The copy is matched to SpotCheck1.prf although its name is written with a small c. The value
    // would be lost if the copy were loaded first, because the profile wouldn't exist yet.
    EXPECT_EQ(Val(b, "VitalSignsCheck", "SpotCheck1.prf", "INFOTYPE_VD_SPO2_LIMIT_LOW"), "85");
    EXPECT_EQ(b.I().m_strSystemModeValue, "2");
    EXPECT_TRUE(b.I().m_bSystemModeFound);
}

// On this family a format 3 spot-check file can fill an existing profile but doesn't create one.
// The three blocks try it after a full read, with a profile in place, and in format 2.
TEST(ProfileFileRead, MorlanFormat3SpotCheckNeedsAnExistingProfile)
{
    const std::string strSpot =
        "#Version 3\nC070021C,10405000,4,5,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,"
        "SKARN_KEY_MORLAN_NIBP\n";
    {
        SProfileBench b("Morlan");
        b.WriteInput("SpotCheck1.prf", strSpot);
        // A second file in the same read shows that passing over the spot-check file doesn't stop
        // the others from loading.
        b.WriteInput("CCHD1.prf", "#Version 3\nC0E00100,10403000,6,1,1,1,#INFOTYPE_CCHD_MODE,\n");
        b.I().LoadInstrumentProfiles();
        EXPECT_EQ(b.Type("VitalSignsCheck").m_nProfiles, 0) << "deleted by the read, passed over";
        EXPECT_EQ(Val(b, "CCHD", "CCHD1.prf", "INFOTYPE_CCHD_MODE"), "On");
        EXPECT_TRUE(b.wnd.StatusLines().empty());
    }
    {
        SProfileBench b("Morlan");
        // LoadProfileFile reads one file without deleting held profiles, so this profile is still
        // there to take the value.
        model::AddProfile(b.Type("VitalSignsCheck"), "VitalSignsCheck", "SpotCheck1.prf");
        b.WriteInput("SpotCheck1.prf", strSpot);
        EXPECT_TRUE(b.I().LoadProfileFile("SpotCheck1.prf"));
        EXPECT_EQ(Val(b, "VitalSignsCheck", "SpotCheck1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"),
                  "5 min");
    }
    {
        SProfileBench b("Morlan");
        b.WriteInput("SpotCheck1.prf", "#Version 2\nINFOTYPE_PARAM_NIBP_INTERVAL,4,5,1,1\n");
        b.I().LoadInstrumentProfiles();
        EXPECT_EQ(Val(b, "VitalSignsCheck", "SpotCheck1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"),
                  "5 min")
            << "format 2 creates the profile";
    }
}

// Before parsing, the received instrument file is completed with a setting it lacks from
// Adult1.prf. The order matters, because the parser then reads the added line like any other.
TEST(ProfileFileRead, NorrimFirstReadCopiesAdultSettingsIntoReceivedInstrumentFile)
{
    // No profiles are held yet (first read after start-up): the received Instrument1.prf gets
    // the adult NIBP interval before it is parsed.
    SProfileBench b("Norrim");
    const std::string I3 = "#Version 3\n";
    // Instrument1.prf deliberately ends without a newline. The copied line would otherwise be
    // glued to the end of the language line and be read as part of its feature key.
    b.WriteInputs({
        {"Instrument1.prf", I3 + "C0100104,10206000,6,1,1,1,#INFOTYPE_INST_LANGUAGE,"},
        {"Adult1.prf",
         I3 + "C070021C,10204000,4,30,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP\n"},
    });
    b.I().LoadInstrumentProfiles();
    EXPECT_EQ(Val(b, "Instrument", "Instrument1.prf", "INFOTYPE_INST_LANGUAGE"), "Deutsch");
    EXPECT_EQ(Val(b, "Instrument", "Instrument1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"), "30 min");
    // The change is made in the input file itself, not just in memory: the missing newline is
    // added first, then the adult line is appended unchanged with its id, key and feature key.
    EXPECT_EQ(
        b.Input().at("Instrument1.prf"),
        I3 + "C0100104,10206000,6,1,1,1,#INFOTYPE_INST_LANGUAGE,\n"
             "C070021C,10204000,4,30,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP\n");

    // The next read: the instrument file has its own value and keeps it.
    b.WriteInput(
        "Instrument1.prf",
        I3 + "C070021C,10204000,4,5,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP\n");
    b.I().LoadInstrumentProfiles();
    // The value 5 differs from the 30 of the adult file, so the result shows which of the two
    // files supplied it.
    EXPECT_EQ(Val(b, "Instrument", "Instrument1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"), "5 min");

    // Other families copy nothing.
    SProfileBench t("Tavik");
    t.WriteInputs({
        {"Instrument1.prf", I3 + "C0100104,10206000,6,1,1,1,#INFOTYPE_INST_LANGUAGE,"},
        {"Adult1.prf",
         I3 + "C070021C,10204000,4,30,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP\n"},
    });
    t.I().LoadInstrumentProfiles();
    // The Tavik instrument file has no interval line and the adult 30 isn't copied, so 15 min
    // comes from neither file.
    EXPECT_EQ(Val(t, "Instrument", "Instrument1.prf", "INFOTYPE_PARAM_NIBP_INTERVAL"), "15 min");
}

} // namespace

namespace {

// Where InfoType name, id and feature key are all equal, the key field is what separates two
// controls.
TEST(ProfileFileRead, Format3TellsPodsApartByTheirKey)
{
    // The same setting in two pods: same InfoType name and feature key, another key.
    const std::string P = ",INFOTYPE_INST_POWER_ON_PATIENT_MODE,";
    // Both added controls agree in everything but the label and the last field, the key: 10207000
    // for pod A and 10208000 for pod B.
    const std::string strConfig =
        MiniConfig("Norrim") + "Norrim,Adult=Adult1.prf" + P +
        "Pod A High,TypeUINT8,ENUM,Off,2,Off=0,51-100:1,INFOTYPE_SPO2_ALARM_HI_LIMIT,C22006C0,"
        "MODULE_KEY_ULRO,10207000\n"
        "Norrim,Adult=Adult1.prf" +
        P +
        "Pod B High,TypeUINT8,ENUM,Off,2,Off=0,51-100:1,INFOTYPE_SPO2_ALARM_HI_LIMIT,C22006C0,"
        "MODULE_KEY_ULRO,10208000\n";
    const std::string strPods =
        "C22006C0,10207000,6,91,1,1,#INFOTYPE_SPO2_ALARM_HI_LIMIT,MODULE_KEY_ULRO\n"
        "C22006C0,10208000,6,92,1,1,#INFOTYPE_SPO2_ALARM_HI_LIMIT,MODULE_KEY_ULRO\n";
    struct Case
    {
        const char* pszName;
        std::string strFile;
        const char* pszPodA;
        const char* pszPodB;
    };
    // By key, 91 goes to pod A and 92 to pod B. An unknown key falls back to the first pod, unlike
    // an unknown feature key, which drops the line. Format 2 has no key, so both lines land in pod
    // A, where the later 92 replaces 91 and pod B keeps its default.
    const Case kCases[] = {
        {"format 3 by key", "#Version 3\n" + strPods, "91", "92"},
        {"format 3, a key no pod has: the first pod",
         "#Version 3\nC22006C0,10209000,6,93,1,1,#INFOTYPE_SPO2_ALARM_HI_LIMIT,MODULE_KEY_ULRO\n",
         "93", "Off"},
        {"format 2 fills the first pod",
         "#Version "
         "2\nINFOTYPE_SPO2_ALARM_HI_LIMIT,6,91,1,1\nINFOTYPE_SPO2_ALARM_HI_LIMIT,6,92,1,1\n",
         "92", "Off"},
    };
    for (const Case& c : kCases) {
        SProfileBench b("Norrim", strConfig);
        b.WriteInput("Adult1.prf", c.strFile);
        b.I().LoadInstrumentProfiles();
        CProfile* p = b.Profile("Adult", "Adult1.prf");
        ASSERT_NE(p, nullptr) << c.pszName;
        const CProfileType& type = b.Type("Adult");
        // The controls are told apart by label here, since their InfoType names are the same and
        // Val takes just a name.
        for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
            if (type.m_pControls[i]->m_strLabel == "Pod A High") {
                EXPECT_EQ(p->m_aValues[i], c.pszPodA) << c.pszName;
            }
            if (type.m_pControls[i]->m_strLabel == "Pod B High") {
                EXPECT_EQ(p->m_aValues[i], c.pszPodB) << c.pszName;
            }
        }
    }
}

} // namespace
