/*
 * Tests how an instrument's profiles are saved to a workspace and merged back into its configured
 * controls. SWorkspaceModel stands for an instrument after configuration, with one old profile per
 * type that a load has to replace. Its Load and Save both run through Serialize: an archive built
 * over bytes is read, an empty one is written. Comparing the bytes of Save before and after shows
 * whether a rejected file changed anything, and the recorded status lines show what the user is
 * told. Several tests write an archive field by field, so they depend on the exact record order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "instrument/Archive.h"
#include "instrument/TavikInstrument.h"
#include "instrument/ValueTypes.h"
#include "instrument/WorkspaceType.h"
#include "support/RecordingOwnerWindow.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A hex text file: pairs of hex digits, blanks between them, '#' to the end of a line a note.
Bytes ReadHexFile(const std::string& strName)
{
    // A file that cannot be opened gives an empty result rather than a failure here; the load of
    // those bytes then fails.
    std::ifstream in(std::string(ZOKT_TEST_DATA_DIR) + "/" + strName);
    Bytes vec;
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Without a '#', find returns npos and substr keeps the whole line.
        std::istringstream line(strLine.substr(0, strLine.find('#')));
        std::string strByte;
        while (line >> strByte) {
            // stoul throws on text that is not hexadecimal, and a group of more than two digits
            // would be cut to its low byte.
            vec.push_back(static_cast<unsigned char>(std::stoul(strByte, nullptr, 16)));
        }
    }
    return vec;
}

// The "Tavik" instrument as the configuration left it: "Adult" and "User Defined", each with
// one profile from before the load.
struct SWorkspaceModel
{
    SWorkspaceModel()
    {
        instrument.m_strFamily = "Tavik";
        // The instrument is default-constructed, so family, window and types have to be set by
        // hand before anything is serialized.
        instrument.m_pMainWnd = &window;
        instrument.m_nProfileTypes = 2;
        instrument.m_listProfileTypeNames = {"Adult", "User Defined"};

        CProfileType& adult = instrument.m_aProfileTypes[0];
        adult.m_strName = "Adult";
        model::AddControl(adult,
                          {"INFOTYPE_INST_PROFILE_LABEL", "C0100004", "0x0010", KIND_STRING,
                           TYPE_STRING, "Adult", "Adult1.prf", "MODULE_KEY_INST", "Profile Label"});
        // Each choice pairs the text shown with the code stored: the profile holds "95 %" and the
        // workspace "95". "Off" is the exception and is stored as 0.
        model::SetChoices(model::AddControl(adult, {"INFOTYPE_VD_SPO2_LIMIT_HIGH", "C0B00108",
                                                    "0x00B0", KIND_ENUM, TYPE_UINT32, "95 %",
                                                    "Adult1.prf", "MODULE_KEY_SPO2", "SpO2 High"}),
                          {{"Off", "Off"}, {"90 %", "90"}, {"95 %", "95"}});
        model::AddControl(adult, {"INFOTYPE_VD_SPO2_LIMIT_LOW", "C0B0010C", "0x00B0", KIND_VALUE,
                                  TYPE_UINT32, "85", "Adult1.prf", "MODULE_KEY_SPO2", "SpO2 Low"});
        // The tone comes last for "Adult" but second for "User Defined". The tests index m_aValues
        // in this order, so moving a call breaks their expectations.
        AddTone(adult, "Adult1.prf");
        // The final argument true files the entry under the system variables, whose values a
        // profile keeps apart in m_aSysValues.
        model::AddControl(adult,
                          {"INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104", "0x00B0", KIND_SYSVAR,
                           TYPE_UINT32, "3", "Adult1.prf"},
                          true);
        model::AddControl(adult,
                          {"INFOTYPE_GASVO_N2O_INSP_LIMIT_CONTROL", "C1F03904", "0x01F0",
                           KIND_SYSVAR, TYPE_UINT32, "1", "Adult1.prf", "MODULE_KEY_GAS"},
                          true);
        model::AddProfile(adult, "Old adult", "Adult1.prf");

        CProfileType& custom = instrument.m_aProfileTypes[1];
        custom.m_strName = "User Defined";
        // The pattern stands for several files; a profile saved as Custom3.prf has its settings
        // keyed "Custom3.prf".
        model::AddControl(custom,
                          {"INFOTYPE_INST_PROFILE_LABEL", "C0100004", "0x0010", KIND_STRING,
                           TYPE_STRING, "", "Custom%d.prf", "MODULE_KEY_INST", "Profile Label"});
        AddTone(custom, "Custom%d.prf");
        model::SetChoices(
            model::AddControl(custom, {"INFOTYPE_VD_SPO2_LIMIT_HIGH", "C0B00108", "0x00B0",
                                       KIND_ENUM, TYPE_UINT32, "95 %", "Custom%d.prf",
                                       "MODULE_KEY_SPO2", "SpO2 High"}),
            {{"Off", "Off"}, {"90 %", "90"}, {"95 %", "95"}});
        model::AddControl(custom,
                          {"INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104", "0x00B0", KIND_SYSVAR,
                           TYPE_UINT32, "3", "Custom%d.prf"},
                          true);
        // These eight names are the ones the type accepts as its own.
        for (int n = 1; n <= 8; ++n) {
            custom.m_mapFileToType["Custom" + std::to_string(n) + ".prf"] = "User Defined";
        }
        model::AddProfile(custom, "Old custom", "Custom1.prf");
    }

    static void AddTone(CProfileType& type, const std::string& strPattern)
    {
        model::SetChoices(model::AddControl(type, {"INFOTYPE_HW_ALARM_TONE", "C0100030", "0x0010",
                                                   KIND_ENUM, TYPE_UINT32, "Tone A", strPattern,
                                                   "MODULE_KEY_INST", "Alarm Tone"}),
                          {{"Tone A", "1"}, {"Tone B", "2"}});
    }

    // False means a read error only. A file in an older format also returns true, so callers have
    // to look at m_bWorkspaceLoaded to know whether anything was taken over.
    bool Load(const Bytes& vec)
    {
        CArchive ar(vec);
        instrument.Serialize(ar);
        return !ar.HasReadError();
    }

    // A default-constructed archive stores, so the same Serialize call now writes.
    Bytes Save()
    {
        CArchive ar;
        instrument.Serialize(ar);
        return ar.Data();
    }

    CProfileType& Type(int i) { return instrument.m_aProfileTypes[static_cast<std::size_t>(i)]; }
    // No range check is made, so the number of profiles must be known before the call.
    CProfile& Profile(int nType, int nProfile)
    {
        return *Type(nType).m_listProfiles[static_cast<std::size_t>(nProfile)];
    }

    // Declared before the instrument, which points to it, so the window is destroyed last.
    CRecordingOwnerWindow window;
    CTavikInstrument instrument;
};

TEST(Workspace, GoldenFileLoadsIntoTheConfiguredModel)
{
    SWorkspaceModel m;
    // Selections from before the load: 3 is out of range once "Adult" has one profile and falls
    // back to 0, while 1 still fits the two user-defined profiles and stays.
    m.Type(0).m_nCurProfile = 3;
    m.Type(1).m_nCurProfile = 1;
    ASSERT_TRUE(m.Load(ReadHexFile("workspace-golden.wks.hex")));
    EXPECT_TRUE(m.instrument.m_bWorkspaceLoaded);
    EXPECT_EQ(m.Type(0).m_nCurProfile, 0);
    EXPECT_EQ(m.Type(1).m_nCurProfile, 1);
    EXPECT_EQ(m.instrument.m_nWorkspaceFormat, 9);
    EXPECT_EQ(m.instrument.m_strFamily, "Tavik");
    EXPECT_EQ(m.instrument.m_nProfileTypes, 2);

    CProfileType& adult = m.Type(0);
    ASSERT_EQ(adult.m_nProfiles, 1);
    ASSERT_EQ(adult.m_listProfiles.size(), 1u);
    CProfile& a = m.Profile(0, 0);
    EXPECT_EQ(a.m_strName, "Adult");
    EXPECT_EQ(a.m_strFileName, "Adult1.prf");
    EXPECT_EQ(a.m_bPowerOn, 1);
    // The map must point to the very object in the list, not to an equal one.
    EXPECT_EQ(adult.m_mapFileToProfile.at("Adult1.prf"), &a);
    // Stored codes are turned back into the texts of the choices. SpO2 Low is not in the file, so
    // "85" is its configured default.
    EXPECT_EQ(a.m_aValues, (std::vector<std::string>{"Adult", "90 %", "85", "Tone B"}));
    EXPECT_EQ(a.m_aSysValues, (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(a.m_aKeys, std::vector<std::string>(4, "Adult1.prf"));
    EXPECT_EQ(a.m_aSysKeys, std::vector<std::string>(2, "Adult1.prf"));
    // A setting whose ID differs still counts as found and keeps its value "90 %"; only the ID is
    // taken from the configuration.
    EXPECT_TRUE(adult.m_pControls[1]->m_bFound);
    EXPECT_TRUE(adult.m_pControls[1]->m_bIdMismatch);
    EXPECT_FALSE(adult.m_pControls[2]->m_bFound);

    CProfileType& custom = m.Type(1);
    EXPECT_EQ(custom.m_strName, "User Defined");
    ASSERT_EQ(custom.m_nProfiles, 2);
    CProfile& w1 = m.Profile(1, 0);
    CProfile& w2 = m.Profile(1, 1);
    EXPECT_EQ(w1.m_strName, "Ward A");
    EXPECT_EQ(w1.m_bPowerOn, 0);
    EXPECT_EQ(w1.m_aValues, (std::vector<std::string>{"Ward A", "Tone B", "95 %"}));
    EXPECT_EQ(w1.m_aSysValues, (std::vector<std::string>{"3"}));
    // Settings and system variables the profile lacks are keyed by their pattern.
    EXPECT_EQ(w1.m_aKeys, std::vector<std::string>(3, "Custom1.prf"));
    EXPECT_EQ(w1.m_aSysKeys, (std::vector<std::string>{"Custom1.prf"}));
    // The profile's name and its label setting are separate: the name keeps the byte 0x80, while
    // the label is "Ward B".
    EXPECT_EQ(w2.m_strName, "Ward B\x80");
    EXPECT_EQ(w2.m_strFileName, "Custom3.prf");
    EXPECT_EQ(w2.m_aValues, (std::vector<std::string>{"Ward B", "Tone A", "Off"}));
    EXPECT_EQ(w2.m_aSysValues, (std::vector<std::string>{"3"}));
    EXPECT_EQ(w2.m_aSysKeys, (std::vector<std::string>{"Custom3.prf"}));
    EXPECT_EQ(custom.m_mapFileToProfile.size(), 2u);

    // For each type the unrecognized settings come first, then the mismatched and the defaulted
    // ones. A heading appears only if its list has entries, which is why "User Defined" has just
    // one.
    EXPECT_EQ(m.window.StatusLines(),
              (std::vector<std::string>{
                  "ZOKT Workspace- Unrecognized parameter types for Adult profile type:",
                  "INFOTYPE_OLD_SETTING in channel ECG not recognized and has been discarded.",
                  "ZOKT Workspace- Invalid parameter types for Adult profile type:",
                  "SpO2 High in channel SPO2 has different ID in workspace, ID from local "
                  "configuration file used.",
                  "ZOKT Workspace - Defaulted parameter types for Adult profile type:",
                  "SpO2 Low in channel SPO2 not in loaded workspace and has been set to default.",
                  "ZOKT Workspace- Unrecognized parameter types for User Defined profile type:",
                  "INFOTYPE_RETIRED in channel NIBP not recognized and has been discarded.",
              }));
}

TEST(Workspace, SaveThenLoadGivesTheSameBytes)
{
    SWorkspaceModel m;
    ASSERT_TRUE(m.Load(ReadHexFile("workspace-golden.wks.hex")));
    // This save already holds the merged result, without the discarded settings and with the
    // defaults added. Loading it again therefore gives no messages, and saving again gives the
    // same bytes.
    const Bytes vecFirst = m.Save();

    SWorkspaceModel again;
    ASSERT_TRUE(again.Load(vecFirst));
    EXPECT_TRUE(again.window.StatusLines().empty());
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(again.Type(t).m_nProfiles, m.Type(t).m_nProfiles);
        for (int p = 0; p < m.Type(t).m_nProfiles; ++p) {
            EXPECT_EQ(again.Profile(t, p).m_aValues, m.Profile(t, p).m_aValues);
            EXPECT_EQ(again.Profile(t, p).m_aKeys, m.Profile(t, p).m_aKeys);
            EXPECT_EQ(again.Profile(t, p).m_aSysValues, m.Profile(t, p).m_aSysValues);
            EXPECT_EQ(again.Profile(t, p).m_aSysKeys, m.Profile(t, p).m_aSysKeys);
        }
    }
    EXPECT_EQ(again.Save(), vecFirst);

    // The saved form: head, then per profile every configured control in list order.
    CArchive ar(vecFirst);
    std::uint32_t dw = 0;
    std::string str;
    // The head is read in order: a number, the family, the number of types, another number and the
    // format, here 9.
    EXPECT_TRUE(ar.ReadDword(dw) && dw == 2);
    EXPECT_TRUE(ar.ReadString(str) && str == "Tavik");
    EXPECT_TRUE(ar.ReadDword(dw) && dw == 2);
    EXPECT_TRUE(ar.ReadDword(dw) && dw == 1);
    EXPECT_TRUE(ar.ReadDword(dw) && dw == 9);
    CWorkspaceType adult;
    ASSERT_TRUE(adult.Read(ar));
    ASSERT_EQ(adult.m_vecProfiles.size(), 1u);
    const CWorkspaceType::SProfile& profile = adult.m_vecProfiles[0];
    // Four controls, although the loaded file had no SpO2 Low: the save writes the configured
    // list, not what was read.
    ASSERT_EQ(profile.vecControls.size(), 4u);
    EXPECT_EQ(profile.vecControls[1].strInfoType, "INFOTYPE_VD_SPO2_LIMIT_HIGH");
    EXPECT_EQ(profile.vecControls[1].dwType, 2u);
    // The code goes into the file, not the shown text "90 %".
    EXPECT_EQ(profile.vecControls[1].strValue, "90");
    EXPECT_EQ(profile.vecControls[2].strValue, "85");
    EXPECT_EQ(profile.vecControls[3].strValue, "2");
    ASSERT_EQ(profile.vecSysVars.size(), 2u);
    EXPECT_EQ(profile.vecSysVars[1].strValue, "1");
    EXPECT_EQ(profile.vecSysVars[1].strFileKey, "Adult1.prf");
    CWorkspaceType custom;
    ASSERT_TRUE(custom.Read(ar));
    ASSERT_EQ(custom.m_vecProfiles.size(), 2u);
    EXPECT_EQ(custom.m_vecProfiles[1].vecControls[2].strValue, "0"); // "Off" is stored as 0
    EXPECT_EQ(custom.m_vecProfiles[1].vecControls[2].strFileKey, "Custom3.prf");
    // The last type record ends the file; nothing follows it.
    EXPECT_EQ(ar.Position(), vecFirst.size());
}

// "ZOKT.cfg" keeps the blanks of an InfoType name or key that it writes after a comma, and the
// workspace stores them as configured. Both sides are compared without spaces, so such a control
// keeps its saved value instead of falling back to its default at every load.
TEST(Workspace, ConfiguredNamesWithBlanksKeepTheirValues)
{
    CRecordingOwnerWindow window;
    CTavikInstrument instrument;
    instrument.m_strFamily = "Tavik";
    instrument.m_pMainWnd = &window;
    instrument.m_nProfileTypes = 1;
    instrument.m_listProfileTypeNames = {"Adult"};
    CProfileType& adult = instrument.m_aProfileTypes[0];
    adult.m_strName = "Adult";
    // The name has a leading blank and the key one in the middle, so a comparison that only
    // trimmed the ends would fail on the key.
    model::AddControl(adult, {" INFOTYPE_VD_SPO2_LIMIT_LOW", "C0B0010C", " 0x00 B0", KIND_VALUE,
                              TYPE_UINT32, "85", "Adult1.prf"});
    model::AddControl(adult,
                      {" INFOTYPE_VD_SPO2_LIMIT_CONTROL", "C0B00104", "0x00B0 ", KIND_SYSVAR,
                       TYPE_UINT32, "3", "Adult1.prf"},
                      true);
    CProfile& profile = model::AddProfile(adult, "Adult", "Adult1.prf");
    // "88" and "1" differ from the defaults "85" and "3", so a fallback to the defaults would
    // show.
    profile.m_aValues[0] = "88";
    profile.m_aSysValues[0] = "1";

    CArchive store;
    instrument.Serialize(store);
    CArchive load(store.Data());
    // Loading into the same instrument replaces its profiles, so the checks go through the list
    // again and not through the earlier reference.
    instrument.Serialize(load);
    ASSERT_FALSE(load.HasReadError());
    ASSERT_EQ(adult.m_nProfiles, 1);
    EXPECT_EQ(adult.m_listProfiles[0]->m_aValues[0], "88");
    EXPECT_EQ(adult.m_listProfiles[0]->m_aSysValues[0], "1");
    EXPECT_TRUE(adult.m_astrDefaulted.empty());
    EXPECT_TRUE(adult.m_astrUnrecognized.empty());
    EXPECT_TRUE(window.StatusLines().empty());
}

TEST(Workspace, LongAndEmptyTextsRoundTrip)
{
    SWorkspaceModel m;
    CProfile& profile = m.Profile(1, 0);
    // A one-byte length ends at 255 and a two-byte one at 65535. The name lies on the first edge
    // and the value of 70000 characters beyond the second.
    profile.m_strName = std::string(255, 'n');
    profile.m_aValues[0] = std::string(70000, 'v');
    // An empty stored value has to come back empty and not be taken for a missing setting, which
    // would give "Tone A".
    profile.m_aValues[1] = "";
    const Bytes vecFirst = m.Save();

    SWorkspaceModel again;
    ASSERT_TRUE(again.Load(vecFirst));
    EXPECT_EQ(again.Profile(1, 0).m_strName, std::string(255, 'n'));
    EXPECT_EQ(again.Profile(1, 0).m_aValues[0], std::string(70000, 'v'));
    EXPECT_EQ(again.Profile(1, 0).m_aValues[1], "");
    EXPECT_EQ(again.Save(), vecFirst);
}

TEST(Workspace, ShortFilesAreOneReadErrorAndChangeNothing)
{
    const Bytes vecGolden = ReadHexFile("workspace-golden.wks.hex");
    SWorkspaceModel before;
    const Bytes vecBefore = before.Save();
    // Every cut is tried, from no bytes at all to one byte short. The whole file has to be read
    // before anything is applied, or a late cut would leave a half-changed model.
    for (std::size_t n = 0; n < vecGolden.size(); ++n) {
        SWorkspaceModel m;
        // The file names another family than this, so a failed load that had already taken over
        // the head would be noticed.
        m.instrument.m_strFamily = "Norrim";
        EXPECT_FALSE(m.Load(Bytes(vecGolden.begin(), vecGolden.begin() + n))) << n;
        EXPECT_FALSE(m.instrument.m_bWorkspaceLoaded) << n;
        EXPECT_EQ(m.instrument.m_strFamily, "Norrim") << n;
        // The family is part of the saved bytes, so it must match the reference model again before
        // the comparison.
        m.instrument.m_strFamily = "Tavik";
        EXPECT_EQ(m.Save(), vecBefore) << n;
        EXPECT_TRUE(m.window.StatusLines().empty()) << n;
    }
}

TEST(Workspace, OlderFormatIsNotLoaded)
{
    Bytes vec = ReadHexFile("workspace-golden.wks.hex");
    // The offset follows from the head: 4 bytes, 1 length byte, 5 letters of "Tavik", then two
    // DWORDs of 4 bytes, 18 in all. The low byte comes first, so this one byte turns 9 into 8.
    vec[18] = 8; // the format DWORD after the head
    SWorkspaceModel m;
    const Bytes vecBefore = m.Save();
    // An old format is no read error. The format number is remembered, but the profiles stay as
    // they were.
    EXPECT_TRUE(m.Load(vec));
    EXPECT_FALSE(m.instrument.m_bWorkspaceLoaded);
    EXPECT_EQ(m.instrument.m_nWorkspaceFormat, 8);
    EXPECT_EQ(m.Save(), vecBefore);
    EXPECT_TRUE(m.window.StatusLines().empty());

    // Nor does an older file change the family.
    vec[5] = 'N';
    EXPECT_TRUE(m.Load(vec));
    EXPECT_EQ(m.instrument.m_strFamily, "Tavik");
}

TEST(Workspace, AtMostTenTypeRecordsAreRead)
{
    CArchive ar;
    ar.WriteDword(2);
    ar.WriteString("Tavik");
    ar.WriteDword(11);
    ar.WriteDword(1);
    ar.WriteDword(9);
    // Each record holds a number, the type name and the number of profiles, then per profile its
    // name, file name and power-on mark, followed by the counts of controls and system variables.
    for (int i = 0; i < 10; ++i) {
        ar.WriteDword(1);
        ar.WriteString("T" + std::to_string(i));
        ar.WriteDword(1);
        ar.WriteString("P" + std::to_string(i));
        ar.WriteString("P" + std::to_string(i) + ".prf");
        ar.WriteDword(0);
        ar.WriteDword(0);
        ar.WriteDword(0);
    }
    ar.WriteDword(1); // the eleventh record breaks off: it is never read
    ar.WriteString("T10");
    ar.WriteDword(5);

    SWorkspaceModel m;
    // Slot 5 lies beyond the two types in use, yet its old profiles must go when the sixth record
    // is read into it.
    model::AddProfile(m.Type(5), "Stale", "Stale1.prf");
    model::AddProfile(m.Type(5), "Stale", "Stale2.prf");
    ASSERT_TRUE(m.Load(ar.Data()));
    EXPECT_TRUE(m.instrument.m_bWorkspaceLoaded);
    // The number of types in use stays as configured, although the head claims eleven and ten
    // slots were filled.
    EXPECT_EQ(m.instrument.m_nProfileTypes, 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m.Type(i).m_strName, "T" + std::to_string(i));
        ASSERT_EQ(m.Type(i).m_nProfiles, 1) << i;
        EXPECT_EQ(m.Type(i).m_listProfiles.size(), 1u) << i;
        EXPECT_EQ(m.Profile(i, 0).m_strName, "P" + std::to_string(i));
    }
    EXPECT_EQ(m.Type(5).m_mapFileToProfile.size(), 1u);
}

TEST(Workspace, MessageListsAndLinesStayWithinTheirLimits)
{
    CArchive ar;
    ar.WriteDword(2);
    ar.WriteString("Tavik");
    ar.WriteDword(2);
    ar.WriteDword(1);
    ar.WriteDword(9);
    ar.WriteDword(1);
    ar.WriteString("Adult");
    ar.WriteDword(0);
    ar.WriteDword(1);
    // The overlong type name ends up in the headings and pushes them past the line limit.
    ar.WriteString(std::string(70000, 'T'));
    ar.WriteDword(1);
    ar.WriteString("Ward");
    ar.WriteString("Custom1.prf");
    ar.WriteDword(0);
    ar.WriteDword(600);
    ar.WriteDword(0);
    for (int i = 0; i < 600; ++i) {
        ar.WriteString("INFOTYPE_GONE");
        ar.WriteDword(2);
        // After info type and type number come the id, the key, the feature key, the file key and
        // the value. The feature key gives the channel "X" in the message.
        for (const char* psz : {"", "", "MODULE_KEY_X", "", ""}) {
            ar.WriteString(psz);
        }
    }

    SWorkspaceModel m;
    ASSERT_TRUE(m.Load(ar.Data()));
    const CProfileType& type = m.Type(1);
    ASSERT_EQ(type.m_astrUnrecognized.size(), CProfileType::kMaxMessages);
    EXPECT_EQ(type.m_astrUnrecognized.front(),
              "INFOTYPE_GONE in channel X not recognized and has been discarded.");
    // Label, tone and SpO2 High are each missing from the file; the missing system variable is not
    // reported.
    EXPECT_EQ(type.m_astrDefaulted.size(), 3u);
    // A type without profiles reports every control as defaulted.
    EXPECT_EQ(m.Type(0).m_astrDefaulted.size(), 4u);
    const std::vector<std::string> vecLines = m.window.StatusLines();
    // "Adult" gives a heading and four defaulted settings, which is 5 lines. The other type gives
    // a heading with the capped list, then a heading with three defaulted settings. Index 5 is
    // therefore the overlong heading.
    ASSERT_EQ(vecLines.size(), 5 + 1 + CProfileType::kMaxMessages + 1 + 3);
    for (const std::string& strLine : vecLines) {
        EXPECT_LE(strLine.size(), 511u);
    }
    EXPECT_EQ(vecLines[5],
              ("ZOKT Workspace- Unrecognized parameter types for " + std::string(70000, 'T'))
                  .substr(0, 511));
}

TEST(Workspace, StoredSystemValuesAndEnumCodes)
{
    struct Case
    {
        const char* pszN2o;
        const char* pszTone;
        const char* pszN2oAfter;
        const char* pszToneAfter;
    };
    // For the N2O record the results fit the flag worth 2 being cleared: 3 becomes 1, 2 becomes 0
    // and 5 stays 5. 259 is 256 + 3 and gives the same as 3, and an empty text falls back to the
    // default "1". Tone codes compare as numbers, so "1.0" finds "Tone A". 0 reads as "Off" even
    // though the tone has no such choice, an unknown 7 stays as it is, and an empty code stays
    // empty.
    const Case kCases[] = {
        {"3", "2", "1", "Tone B"}, {"2", "1.0", "0", "Tone A"}, {"5", "0", "5", "Off"},
        {"", "7", "1", "7"},       {"259", "", "1", ""},
    };
    for (const Case& c : kCases) {
        CArchive ar;
        ar.WriteDword(1);
        ar.WriteString("Adult");
        ar.WriteDword(1);
        ar.WriteString("Adult");
        ar.WriteString("Adult1.prf");
        ar.WriteDword(7); // only 1 marks the power-on profile
        ar.WriteDword(1);
        ar.WriteDword(1);
        // The type number follows the info type, the one text here that starts with 'I'. A control
        // record has its value at the end.
        for (const char* psz :
             {"INFOTYPE_HW_ALARM_TONE", "C0100030", "0x0010", "", "", c.pszTone}) {
            ar.WriteString(psz);
            if (psz[0] == 'I') {
                ar.WriteDword(2);
            }
        }
        // A system variable has its value right after the type number, unlike a control, and ends
        // with the file key.
        for (const char* psz : {"INFOTYPE_GASVO_N2O_INSP_LIMIT_CONTROL", c.pszN2o, "C1F03904",
                                "0x01F0", "", "Adult1.prf"}) {
            ar.WriteString(psz);
            if (psz[0] == 'I') {
                ar.WriteDword(2);
            }
        }
        SWorkspaceModel m;
        CArchive load(ar.Data());
        // The type is read directly, so the archive starts at the type record, without a workspace
        // head.
        m.Type(0).Serialize(load);
        ASSERT_FALSE(load.HasReadError()) << c.pszN2o;
        CProfile& profile = m.Profile(0, 0);
        EXPECT_EQ(profile.m_bPowerOn, 0);
        EXPECT_EQ(model::Value(m.Type(0), profile, "INFOTYPE_GASVO_N2O_INSP_LIMIT_CONTROL"),
                  c.pszN2oAfter)
            << c.pszN2o;
        EXPECT_EQ(model::Value(m.Type(0), profile, "INFOTYPE_HW_ALARM_TONE"), c.pszToneAfter)
            << c.pszTone;
    }
}

TEST(Workspace, ChannelTextOfAFeatureKey)
{
    struct Case
    {
        const char* pszKey;
        const char* pszChannel;
    };
    // The channel begins four characters after the start of the first "KEY": in MODULE_KEY_SPO2
    // that is 7 + 4 = 11, which leaves "SPO2". The fourth character need not be an underscore, as
    // "XKEYZKEY_A" shows. Without "KEY" the first three characters are dropped, as if it had been
    // found at -1, and a key too short for that gives an empty text.
    const Case kCases[] = {
        {"MODULE_KEY_SPO2", "SPO2"}, {"ABCDEF", "DEF"}, {"AB", ""}, {"KEY", ""}, {"KEY_", ""},
        {"XKEYZKEY_A", "KEY_A"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CWorkspaceType::ChannelText(c.pszKey), c.pszChannel) << c.pszKey;
    }
}

TEST(Workspace, OnlyTheTypesOwnFileNamesAreKnown)
{
    SWorkspaceModel m;
    // The name has to match one of the eight configured names as a whole, so a known name behind a
    // path is refused just like a number out of range or an empty name.
    EXPECT_TRUE(m.Type(1).KnowsFileName("Custom8.prf"));
    EXPECT_FALSE(m.Type(1).KnowsFileName("Custom9.prf"));
    EXPECT_FALSE(m.Type(1).KnowsFileName("../Custom1.prf"));
    EXPECT_FALSE(m.Type(1).KnowsFileName(""));
}

} // namespace
