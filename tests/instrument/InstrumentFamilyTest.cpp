/*
 * Checks free functions in three groups: lookups by instrument family name, the tab name found for
 * a module key, and the in-place cut of a string at a control character. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include "instrument/ConfigFileOwner.h"
#include "instrument/InstrumentFamily.h"

namespace {

TEST(InstrumentFamily, TableInFamilyOrder)
{
    EXPECT_EQ(FamilyIndex("Tavik"), 0);
    EXPECT_EQ(FamilyIndex("Norrim"), 1);
    EXPECT_EQ(FamilyIndex("Morlan"), 2);
    EXPECT_EQ(FamilyIndex("Quillet"), 3);
    // Names match case-sensitively, and an unknown or empty name gives -1, so the result must be
    // tested before it serves as an index.
    EXPECT_EQ(FamilyIndex("morlan"), -1);
    EXPECT_EQ(FamilyIndex(""), -1);
    EXPECT_EQ(FamilyDisplayName("Tavik"), "Talvex 7");
    EXPECT_EQ(FamilyDisplayName("Norrim"), "Norrim");
    EXPECT_EQ(FamilyDisplayName("Morlan"), "Kiv 97");
    EXPECT_EQ(FamilyDisplayName("Quillet"), "Kiv 67");
    EXPECT_EQ(FamilyBaudRates("Tavik"), (std::vector<std::string>{"9600", "57600"}));
    EXPECT_EQ(FamilyBaudRates("Norrim"), (std::vector<std::string>{"460800", "921600"}));
    EXPECT_EQ(FamilyBaudRates("Morlan"), (std::vector<std::string>{"921600"}));
    EXPECT_EQ(FamilyBaudRates("Quillet"), (std::vector<std::string>{"921600"}));
    EXPECT_TRUE(FamilyBaudRates("Other").empty());
    EXPECT_FALSE(FamilyHasTls("Tavik"));
    EXPECT_TRUE(FamilyHasTls("Norrim"));
    EXPECT_TRUE(FamilyHasTls("Morlan"));
    EXPECT_TRUE(FamilyHasTls("Quillet"));
    EXPECT_FALSE(FamilyHasTls("morlan"));
}

TEST(InstrumentFamily, ModuleTabNames)
{
    struct Case
    {
        const char* key;
        const char* label;
    };
    // A key may carry 0x, leading zeros or trailing text and still match, as 10405000xyz does.
    // 10405001 differs in its last digit and gets the empty name, as does FFFFFFFFFF, whose ten
    // hex digits exceed 32 bits.
    const Case kCases[] = {
        {"10106000", "System"},
        {"0x10506000", "System"},
        {"10101010", "Prismo"},
        {"10403000", "Capnography"},
        {"10202000", "Cerevo"},
        {"10205000", "NiBP-Temp"},
        {"10207020", "Ulro Pod A"},
        {"10208010", "Ulro Pod B"},
        {"301000", "Pevra 7"},
        {"00306000", "Pevra 7"},
        {"10405000", "Nibp"},
        {"10405000xyz", "Nibp"},
        {"10405001", ""},
        {"", ""},
        {"zzz", ""},
        {"FFFFFFFFFF", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(LookupModuleTabName(c.key), c.label) << c.key;
    }
}

TEST(InstrumentFamily, CutAtControlChars)
{
    // The cut falls at the first control character: \b at offset 3 leaves "abc", and the later \n
    // plays no part.
    std::string str = "abc\bdef\nghi";
    CutAtControlChars(str);
    EXPECT_EQ(str, "abc");
    str = "line\n";
    CutAtControlChars(str);
    EXPECT_EQ(str, "line");
    str = "plain";
    CutAtControlChars(str);
    EXPECT_EQ(str, "plain");
}

} // namespace
