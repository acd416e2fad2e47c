// Copying the line of one setting between profile files before they are parsed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/instrument/ModelBuilder.h"
#include "tests/instrument/ProfileFileBench.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string kV3 = "#Version 3\n";
// The line to be copied: the id C070021C comes first and the value, 30, is the fourth field.
const std::string kSource =
    "C070021C,10204000,4,30,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP";
// The same setting with value 5. The different value shows whether a target kept its own line or
// had it overwritten.
const std::string kOwn =
    "C070021C,10204000,4,5,1,1,#INFOTYPE_PARAM_NIBP_INTERVAL,SKARN_KEY_VEYRA_NIBP";
// An unrelated setting, there to show that the other lines of a file survive the copy unchanged.
const std::string kLang = "C0100104,10206000,6,1,1,1,#INFOTYPE_INST_LANGUAGE,";

// Each row fills the input folder, copies setting C070021C from one type to the selected targets,
// and compares the result and the whole folder. A true result means that the source line was
// found, not that a file changed: the rows that pass over their targets expect true with an
// untouched folder. The rows expecting false also leave the folder as it was.
TEST(ProfileCopySetting, TableOfCases)
{
    struct Case
    {
        const char* pszName;
        const char* pszFamily;
        std::string strSource;                                        // source type name
        // Can name one or several types, with LOCAL or REMOTE to choose between their file
        // patterns, or be ALL or the text of a pattern.
        std::string strSelector;                                      // target selector
        // Profiles the type holds before the copy. Their file numbers carry over to the selected
        // pattern: with Custom2.prf held, REMOTE writes RemoteTavikCustom2.prf.
        std::vector<std::pair<std::string, std::string>> vecProfiles; // type, file held
        Files in;
        bool bResult;
        // Compared as a whole, so an unexpected extra file fails the row just as a wrong line
        // does.
        Files out; // the folder afterwards
    };
    // The source line stands behind the language line, so the search has to go past the first
    // setting.
    const Files kAdult = {{"Adult1.prf", kV3 + kLang + "\n" + kSource + "\n"}};
    // The base map is taken by value, so kAdult stays unchanged for the other rows; an entry in
    // more replaces one of the same name.
    auto with = [](Files files, const Files& more) {
        for (const auto& [k, v] : more) {
            files[k] = v;
        }
        return files;
    };
    // New lines go to the end of a file. If the last line has no line end, one is added first, so
    // that the setting starts a line of its own. A file that has to be created holds just the
    // copied line, without a version line. Under ALL, Custom1.prf and Instrument1.prf gain the
    // line, Custom3.prf keeps its value 5, and Adult1.prf, the source itself, already has it.
    // Under LOCAL the copy stops once Custom1.prf is written, and Custom3.prf waits for another
    // run.
    const Case kCases[] = {
        {"appended once to the instrument file",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         with(kAdult, {{"Instrument1.prf", kV3 + kLang + "\n"}}),
         true,
         with(kAdult, {{"Instrument1.prf", kV3 + kLang + "\n" + kSource + "\n"}})},
        {"already there: the file keeps its own value",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         with(kAdult, {{"Instrument1.prf", kV3 + kOwn + "\n"}}),
         true,
         with(kAdult, {{"Instrument1.prf", kV3 + kOwn + "\n"}})},
        {"last line without a line end",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         with(kAdult, {{"Instrument1.prf", kV3 + kLang}}),
         true,
         with(kAdult, {{"Instrument1.prf", kV3 + kLang + "\n" + kSource + "\n"}})},
        {"a missing target file of a held profile is created",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         kAdult,
         true,
         with(kAdult, {{"Instrument1.prf", kSource + "\n"}})},
        {"a type without profiles takes the received files",
         "Tavik",
         "Adult",
         "Instrument",
         {},
         with(kAdult, {{"Instrument1.prf", kV3 + kLang + "\n"}}),
         true,
         with(kAdult, {{"Instrument1.prf", kV3 + kLang + "\n" + kSource + "\n"}})},
        {"a type without profiles and without files receives nothing",
         "Tavik",
         "Adult",
         "Instrument",
         {},
         kAdult,
         true,
         kAdult},
        {"the copy ends after the first file",
         "Tavik",
         "Adult",
         "User Defined LOCAL",
         {{"User Defined", "Custom1.prf"}, {"User Defined", "Custom3.prf"}},
         with(kAdult, {{"Custom1.prf", kV3}, {"Custom3.prf", kV3}}),
         true,
         with(kAdult, {{"Custom1.prf", kV3 + kSource + "\n"}, {"Custom3.prf", kV3}})},
        {"ALL goes into every lacking file",
         "Tavik",
         "Adult",
         "ALL",
         {{"User Defined", "Custom1.prf"},
          {"User Defined", "Custom3.prf"},
          {"Instrument", "Instrument1.prf"},
          {"Adult", "Adult1.prf"}},
         with(kAdult,
              {{"Custom1.prf", kV3}, {"Custom3.prf", kV3 + kOwn + "\n"}, {"Instrument1.prf", kV3}}),
         true,
         with(kAdult, {{"Custom1.prf", kV3 + kSource + "\n"},
                       {"Custom3.prf", kV3 + kOwn + "\n"},
                       {"Instrument1.prf", kV3 + kSource + "\n"}})},
        {"no source line",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         {{"Adult1.prf", kV3 + kLang + "\n"}, {"Instrument1.prf", kV3}},
         false,
         {{"Adult1.prf", kV3 + kLang + "\n"}, {"Instrument1.prf", kV3}}},
        {"a source pattern with %d is read under its literal name",
         "Tavik",
         "User Defined",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}, {"User Defined", "Custom1.prf"}},
         {{"Custom1.prf", kV3 + kSource + "\n"}, {"Instrument1.prf", kV3}},
         false,
         {{"Custom1.prf", kV3 + kSource + "\n"}, {"Instrument1.prf", kV3}}},
        {"no source type",
         "Tavik",
         "Neonatal",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         with(kAdult, {{"Instrument1.prf", kV3}}),
         false,
         with(kAdult, {{"Instrument1.prf", kV3}})},
        {"a long line before the id is read whole",
         "Tavik",
         "Adult",
         "Instrument",
         {{"Instrument", "Instrument1.prf"}},
         with(kAdult,
              {{"Instrument1.prf", kV3 + "#" + std::string(600, '-') + "\n" + kOwn + "\n"}}),
         true,
         with(kAdult,
              {{"Instrument1.prf", kV3 + "#" + std::string(600, '-') + "\n" + kOwn + "\n"}})},
        {"REMOTE selects the instrument's copies",
         "Norrim",
         "Adult",
         "User Defined REMOTE",
         {{"User Defined", "Custom2.prf"}},
         kAdult,
         true,
         with(kAdult, {{"RemoteTavikCustom2.prf", kSource + "\n"}})},
        {"LOCAL selects the local files",
         "Norrim",
         "Adult",
         "User Defined LOCAL",
         {{"User Defined", "Custom2.prf"}},
         kAdult,
         true,
         with(kAdult, {{"Custom2.prf", kSource + "\n"}})},
        {"a pattern text selects its pattern",
         "Norrim",
         "VitalSignsCheck",
         "RemoteTavikAdult",
         {{"Adult", "Adult1.prf"}},
         {{"SpotCheck1.prf", kV3 + kSource + "\n"}},
         true,
         {{"SpotCheck1.prf", kV3 + kSource + "\n"}, {"RemoteTavikAdult1.prf", kSource + "\n"}}},
        {"Norrim spot check is passed over",
         "Norrim",
         "Adult",
         "VitalSignsCheck LOCAL",
         {{"VitalSignsCheck", "SpotCheck1.prf"}},
         kAdult,
         true,
         kAdult},
        {"Morlan CCHD and spot check are passed over",
         "Morlan",
         "Adult",
         "CCHD VitalSignsCheck LOCAL",
         {{"CCHD", "CCHD1.prf"}, {"VitalSignsCheck", "SpotCheck1.prf"}},
         kAdult,
         true,
         kAdult},
    };
    for (const Case& c : kCases) {
        // A new bench for each row gives it its own temporary folder, so files and profiles do not
        // carry over between rows.
        SProfileBench b(c.pszFamily);
        for (const auto& [strType, strFile] : c.vecProfiles) {
            // This registers the profile and its file name but writes no file. The row with a
            // missing target file depends on that difference.
            model::AddProfile(b.Type(strType), strType, strFile);
        }
        b.WriteInputs(c.in);
        EXPECT_EQ(
            b.I().CopySettingToProfiles(0xC070021C, c.strSource, c.strSelector, b.I().m_strInDir),
            c.bResult)
            << c.pszName;
        EXPECT_EQ(b.Input(), c.out) << c.pszName;
        // A second run finds the setting where it was copied (a copy that ended after its
        // first file goes on to the next one).
        b.I().CopySettingToProfiles(0xC070021C, c.strSource, c.strSelector, b.I().m_strInDir);
        // The exception is chosen by the row's name, so renaming that row in the table means
        // changing this text too. Its first run filled Custom1.prf; the second finds the setting
        // there and moves on to Custom3.prf, which is why the folder no longer equals c.out.
        if (std::string(c.pszName) != "the copy ends after the first file") {
            EXPECT_EQ(b.Input(), c.out) << c.pszName << " (again)";
        } else {
            EXPECT_EQ(b.Input().at("Custom3.prf"), kV3 + kSource + "\n");
        }
        // Holds for the failing rows as well: failure is reported through the return value alone,
        // with no call to the window.
        EXPECT_TRUE(b.wnd.Calls().empty()) << c.pszName;
    }
}

} // namespace
