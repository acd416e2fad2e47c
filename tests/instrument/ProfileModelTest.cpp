/*
 * Checks the rules for profile file names, the bookkeeping of a profile type and the default
 * answers of the instrument base class. The name tests are tables of input and expected output.
 * The model tests that need controls add them first and the profiles afterwards, because a
 * profile's arrays take their sizes from the type's counts when it is created. A recording window
 * stands in for the owner window, so message boxes can be compared by text, icon and buttons.
 */
#include <gtest/gtest.h>

#include "instrument/Instrument.h"
#include "instrument/ProfileFileName.h"
#include "instrument/ProfileType.h"
#include "instrument/ValueTypes.h"
#include "support/RecordingOwnerWindow.h"

namespace {

TEST(ProfileFileName, ProfileNumber)
{
    struct Case
    {
        const char* name;
        int n;
    };
    // Only the one character before the first dot counts: "Custom12.prf" gives 2, not 12, and
    // "a.3.prf" gives 0 because 'a' stands before its first dot. A name that is empty, has no dot
    // or has nothing before the dot gives 0 as well.
    const Case kCases[] = {
        {"Custom3.prf", 3},
        {"Adult1.prf", 1},
        {"RemoteTavikCustom8.prf", 8},
        {"Custom.prf", 0},
        {"Custom", 0},
        {".prf", 0},
        {"", 0},
        {"x9.a.b", 9},
        {"Custom12.prf", 2},
        {"a.3.prf", 0},
        {"SpotCheck1.prf", 1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ProfileNumber(c.name), c.n) << c.name;
    }
}

TEST(ProfileFileName, PatternIsNeverAPrintfFormat)
{
    struct Case
    {
        const char* pattern;
        long long n;
        const char* out;
    };
    // Only the first %d takes the number, so "A%d%d.prf" keeps its second one. A doubled percent
    // sign becomes a single one: "100%%%d.prf" with 7 is read as "100", "%%", "%d" and ".prf",
    // which gives "100%7.prf". Other sequences such as %s or %n, and a lone percent sign at the
    // end, stay as they are.
    const Case kCases[] = {
        {"Custom%d.prf", 3, "Custom3.prf"},
        {"Adult1.prf", 5, "Adult1.prf"},
        {"%dCustom.prf", 2, "2Custom.prf"},
        {"Custom%s.prf", 1, "Custom%s.prf"},
        {"A%d%d.prf", 4, "A4%d.prf"},
        {"100%%%d.prf", 7, "100%7.prf"},
        {"%n%x%", 1, "%n%x%"},
        {"", 1, ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FillFilePattern(c.pattern, c.n), c.out) << c.pattern;
    }
}

// A type with the given counts of controls and SYSVAR controls.
void AddControls(CProfileType& type, int nControls, int nSysVars)
{
    for (int i = 0; i < nControls; ++i) {
        type.m_pControls.push_back(std::make_unique<CParamControl>());
    }
    for (int i = 0; i < nSysVars; ++i) {
        auto pControl = std::make_unique<CParamControl>();
        pControl->m_nKind = KIND_SYSVAR;
        type.m_pSysVars.push_back(std::move(pControl));
    }
    // Taken from the lists rather than from the arguments, so that the counts still match after a
    // second call on the same type.
    type.m_nControls = static_cast<int>(type.m_pControls.size());
    type.m_nSysVars = static_cast<int>(type.m_pSysVars.size());
}

// AddProfile leaves the file name empty, so this helper sets it and enters the profile in the map
// under the same name. The type keeps ownership; the returned pointer is good only until the
// profile is removed.
CProfile* AddNamedProfile(CProfileType& type, const std::string& strFile)
{
    CProfile* pProfile = type.AddProfile("P " + strFile);
    pProfile->m_strFileName = strFile;
    type.m_mapFileToProfile[strFile] = pProfile;
    return pProfile;
}

TEST(ProfileModel, NewProfileHasArraysOfTheTypeCounts)
{
    CProfileType type;
    // Two different counts, so that an array sized from the wrong one shows up.
    AddControls(type, 40, 3);
    CProfile* pProfile = type.AddProfile("Adult");
    EXPECT_EQ(pProfile->m_strName, "Adult");
    EXPECT_TRUE(pProfile->m_strFileName.empty());
    EXPECT_EQ(pProfile->m_bPowerOn, 0);
    EXPECT_FALSE(pProfile->m_bModuleKeyFound);
    EXPECT_EQ(pProfile->m_aValues.size(), 40u);
    EXPECT_EQ(pProfile->m_aKeys.size(), 40u);
    EXPECT_EQ(pProfile->m_aSysValues.size(), 3u);
    EXPECT_EQ(pProfile->m_aSysKeys.size(), 3u);
    for (const std::string& str : pProfile->m_aValues) {
        EXPECT_TRUE(str.empty());
    }
    EXPECT_EQ(type.m_nProfiles, 1);

    // The flag picks the system keys, and the index must lie within the array picked. 39 and 2 are
    // the last valid positions of 40 and 3 entries; 3 and -1 lie just outside and must be ignored
    // without growing the array.
    pProfile->SetKey(false, 39, "Custom3.prf");
    pProfile->SetKey(true, 2, "Adult1.prf");
    pProfile->SetKey(true, 3, "outside");
    pProfile->SetKey(false, -1, "outside");
    EXPECT_EQ(pProfile->m_aKeys[39], "Custom3.prf");
    EXPECT_EQ(pProfile->m_aSysKeys[2], "Adult1.prf");
    EXPECT_EQ(pProfile->m_aSysKeys.size(), 3u);
}

TEST(ProfileModel, AssignProfileFileName)
{
    CRecordingOwnerWindow wnd;
    {
        CProfileType type;
        type.m_strName = "User Defined";
        AddNamedProfile(type, "Custom1.prf");
        AddNamedProfile(type, "Custom3.prf");
        CProfile profile("New", type.m_nControls, type.m_nSysVars);
        // The lowest free number up to the limit, 8 here, is taken. 1 and 3 are in use, so the gap
        // at 2 is filled. The names of a "User Defined" type begin with Custom, not with the type
        // name.
        type.AssignProfileFileName(&profile, 8, &wnd);
        EXPECT_EQ(profile.m_strFileName, "Custom2.prf");
        EXPECT_EQ(type.m_mapFileToProfile["Custom2.prf"], &profile);
        EXPECT_EQ(type.m_nProfiles, 2); // not counted by the assignment
        // The map entry is a plain pointer to a local profile that the type does not own, so it is
        // taken out before that profile goes out of scope.
        type.m_mapFileToProfile.erase("Custom2.prf");
    }
    {
        CProfileType type;
        type.m_strName = "VitalSignsCheck";
        CProfile profile("New", type.m_nControls, type.m_nSysVars);
        // This type name has a file stem of its own, SpotCheck, while "Adult" below serves as its
        // own stem.
        type.AssignProfileFileName(&profile, 1, &wnd);
        EXPECT_EQ(profile.m_strFileName, "SpotCheck1.prf");
    }
    {
        CProfileType type;
        type.m_strName = "Adult";
        CProfile profile("New", type.m_nControls, type.m_nSysVars);
        type.AssignProfileFileName(&profile, 1, &wnd);
        EXPECT_EQ(profile.m_strFileName, "Adult1.prf");
    }
    {
        // A type name with '%' in it is text, not a format.
        CProfileType type;
        type.m_strName = "Odd%s%n";
        CProfile profile("New", type.m_nControls, type.m_nSysVars);
        type.AssignProfileFileName(&profile, 1, &wnd);
        EXPECT_EQ(profile.m_strFileName, "Odd%s%n1.prf");
    }
    EXPECT_TRUE(wnd.Boxes().empty());

    CProfileType type;
    type.m_strName = "Adult";
    AddNamedProfile(type, "Adult1.prf");
    CProfile profile("New", type.m_nControls, type.m_nSysVars);
    // The limit is 1 and Adult1.prf is in use, so no number is left: the profile stays without a
    // file name, the map keeps its single entry and the user is told once.
    type.AssignProfileFileName(&profile, 1, &wnd);
    EXPECT_TRUE(profile.m_strFileName.empty());
    EXPECT_EQ(type.m_mapFileToProfile.size(), 1u);
    ASSERT_EQ(wnd.Boxes().size(), 1u);
    EXPECT_EQ(wnd.Boxes()[0].strText, "Can't assign system name to profile.");
    EXPECT_EQ(wnd.Boxes()[0].eIcon, MB_ICON_NONE);
    EXPECT_EQ(wnd.Boxes()[0].eButtons, MB_BUTTONS_OK);
}

TEST(ProfileModel, RemoveProfiles)
{
    CProfileType type;
    type.m_strName = "User Defined";
    AddControls(type, 2, 1);
    // This map describes which files belong to the type, not which profiles exist, so its entry
    // must still be there after the removals below.
    type.m_mapFileToType["Custom1.prf"] = "User Defined";
    CProfile* p1 = AddNamedProfile(type, "Custom1.prf");
    CProfile* p2 = AddNamedProfile(type, "Custom2.prf");
    AddNamedProfile(type, "Custom3.prf");

    // The list closes up and keeps its order, so p1 stays in front. p2 must not be used after this
    // call.
    type.RemoveProfile(p2);
    EXPECT_EQ(type.m_nProfiles, 2);
    EXPECT_EQ(type.m_listProfiles.size(), 2u);
    EXPECT_EQ(type.m_mapFileToProfile.count("Custom2.prf"), 0u);
    EXPECT_EQ(type.m_listProfiles[0].get(), p1);

    // Never added to the type, so the count must stay at 2 instead of dropping with every call.
    CProfile stranger("x", type.m_nControls, type.m_nSysVars);
    type.RemoveProfile(&stranger);
    EXPECT_EQ(type.m_nProfiles, 2);

    // Takes away the profiles and their map entries only. The controls and their count stay, ready
    // for profiles added later.
    type.RemoveAllProfiles();
    EXPECT_EQ(type.m_nProfiles, 0);
    EXPECT_TRUE(type.m_listProfiles.empty());
    EXPECT_TRUE(type.m_mapFileToProfile.empty());
    EXPECT_EQ(type.m_nControls, 2);
    EXPECT_EQ(type.m_pControls.size(), 2u);
    EXPECT_EQ(type.m_mapFileToType.size(), 1u);
}

TEST(Instrument, FindProfileTypeIndex)
{
    CInstrument instrument;
    instrument.m_listProfileTypeNames = {"Instrument", "User Defined", "Adult"};
    EXPECT_EQ(instrument.FindProfileTypeIndex("Adult"), 2);
    EXPECT_EQ(instrument.FindProfileTypeIndex("Instrument"), 0);
    // The comparison is case-sensitive. Not found is -1, since 0 is the index of the first name.
    EXPECT_EQ(instrument.FindProfileTypeIndex("adult"), -1);
    EXPECT_EQ(instrument.FindProfileTypeIndex("Neonatal"), -1);
}

TEST(Instrument, BaseOperationsShowNeedsImplementation)
{
    CRecordingOwnerWindow wnd;
    CInstrument instrument;
    // The base operations show their boxes on this window, so it has to be set before the first
    // call.
    instrument.m_pMainWnd = &wnd;
    int nMax = -5;
    // The odd one out: OnWrite answers 0, while the other calls here with an int result answer 1.
    EXPECT_EQ(instrument.OnWrite(), 0);
    EXPECT_EQ(instrument.OnRead(), 1);
    EXPECT_EQ(instrument.OnGetTrendData("folder", true), 1);
    EXPECT_EQ(instrument.OnGetTrendData("archive.zip"), 1);
    EXPECT_EQ(instrument.PrepareForRadioConfig(), 1);
    EXPECT_EQ(instrument.PrepareForVPNConfig(), 1);
    EXPECT_EQ(instrument.PrepareForScoring(), 1);
    EXPECT_EQ(instrument.PrepareForSSLConfig(true), 1);
    EXPECT_EQ(instrument.PrepareForZRSSSLConfig(false), 1);
    // Answers 1 without showing a box, so the expected list has no text for it: thirteen calls,
    // twelve texts.
    EXPECT_EQ(instrument.PrepareForPolicyFile(), 1);
    EXPECT_TRUE(instrument.IsProfileAllowed("Adult", 0, &nMax));
    EXPECT_EQ(instrument.OnRemove("Custom1.prf"), 1);
    instrument.DeleteAllProfiles();
    // Compared in order as well as in number, so OnGetTrendData appears twice, once for each call.
    const std::vector<std::string> vecExpected = {
        "OnWrite() needs implementation.",
        "OnRead() needs implementation.",
        "OnGetTrendData() needs implementation.",
        "OnGetTrendData() needs implementation.",
        "PrepareForRadioConfig() needs implementation.",
        "PrepareForVPNConfig() needs implementation.",
        "PrepareForScoring() needs implementation.",
        "PrepareForSSLConfig() needs implementation.",
        "PrepareForZRSSSLConfig() needs implementation.",
        "IsProfileAllowed() needs implementation.",
        "OnRemove() needs implementation.",
        "DeleteAllProfiles() needs implementation.",
    };
    EXPECT_EQ(wnd.BoxTexts(), vecExpected);
    for (const CRecordingOwnerWindow::SBox& box : wnd.Boxes()) {
        EXPECT_EQ(box.eIcon, MB_ICON_NONE);
        EXPECT_EQ(box.eButtons, MB_BUTTONS_OK);
    }

    // The silent base operations.
    wnd.Clear();
    std::string strOut = "unchanged";
    instrument.FormatValue(strOut, 3.0f, TYPE_FLOAT);
    EXPECT_EQ(strOut, "unchanged");
    EXPECT_EQ(instrument.GetTypeIndex("TypeFLOAT"), 0);
    // The base versions get by without a type, a profile or a control, so null pointers are enough
    // here. An override may need real ones.
    EXPECT_EQ(instrument.AdjustPairedLimit(nullptr, nullptr, 1.0f, 1, 2), "");
    EXPECT_TRUE(instrument.CautionRangesOverlap(nullptr, nullptr, 1.0f, 1, 2));
    instrument.UpdateAlarmControl(nullptr, nullptr, 1, 2, "Off");
    instrument.AdjustHistogramBins(nullptr, nullptr, nullptr);
    instrument.ValidateBaudRate();
    EXPECT_EQ(instrument.CountRegularProfileTypes(), 0);
    instrument.SetConnectionType("TCP");
    instrument.SetTimeZone("Europe/Berlin");
    EXPECT_EQ(instrument.m_strConnectionType, "TCP");
    EXPECT_EQ(instrument.m_strTimeZone, "Europe/Berlin");
    instrument.SetNetworkConnection(nullptr);
    EXPECT_EQ(instrument.m_pNetConnection, nullptr);
    EXPECT_TRUE(wnd.Boxes().empty());
}

} // namespace
