/*
 * Feeds configuration text to CConfigFileLoader and checks the instrument model, the message boxes
 * and the diagnostic lines that come out. Most tests build an SLoad, which runs one load in its
 * constructor, and then read the result through the test owner, which holds the instruments and
 * the tab names. The shipped ZOKT.cfg is checked in detail first and then compared with a copy
 * that has CR LF line ends. The later tests use small texts built by Line() to pin down malformed
 * lines, limits, row counts and the syntax of choice items. The expected values in the tables
 * therefore double as a description of the file format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "instrument/ConfigFileLoader.h"
#include "instrument/ValueTypes.h"
#include "platform/Files.h"
#include "support/DiagCapture.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "tests/instrument/ConfigTestOwner.h"

namespace {

// Line() writes this name as the third field of its lines, and the shipped file is expected to
// give the same name to its profile types.
const char* const kPO = "INFOTYPE_INST_POWER_ON_PATIENT_MODE";

// Result of one load. The owner keeps the instruments alive, so references from Type() and the
// pointer in pCurrent are good only as long as this object lives. Tests that take such a reference
// keep the SLoad in a named variable for that reason.
struct SLoad
{
    CRecordingOwnerWindow wnd;
    CConfigTestOwner owner;
    bool bLoaded = false;
    // Points at an instrument that belongs to owner; it stays null when the load fails, which
    // MalformedTexts checks for its cases.
    CInstrument* pCurrent = nullptr;

    explicit SLoad(const std::string& strText)
    {
        // The loader lives only for this constructor, so its current instrument is copied out
        // before it goes. The window and the owner are members and outlast it.
        CConfigFileLoader loader(owner, &wnd);
        bLoaded = loader.LoadConfigText("ZOKT.cfg", strText);
        pCurrent = loader.m_pInstrument;
    }
    // Looks up a profile type by name in a family that the text must have loaded. ASSERT macros
    // cannot be used in a function that returns a value, so a failed check is only recorded here
    // and the function runs on.
    const CProfileType& Type(const std::string& strFamily, const std::string& strType) const
    {
        const CInstrument* pInstrument = owner.Instrument(strFamily);
        EXPECT_NE(pInstrument, nullptr) << strFamily;
        const int nIndex = pInstrument->FindProfileTypeIndex(strType);
        EXPECT_GE(nIndex, 0) << strType;
        // A type that was not found has index -1. Raising it to 0 keeps the reference on a real
        // element while the check above reports the missing name.
        return pInstrument->m_aProfileTypes[static_cast<std::size_t>(std::max(nIndex, 0))];
    }
};

// Returns the file's bytes as one string. A read failure is recorded as a test failure and the
// function still returns, so the caller goes on with whatever was read.
std::string ReadShipped()
{
    std::vector<unsigned char> vecBytes;
    EXPECT_TRUE(ReadFileBytes(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg", vecBytes));
    return std::string(vecBytes.begin(), vecBytes.end());
}

// Every part of the model the loader builds, as text, for comparing two loads.
std::string DumpModel(const CConfigTestOwner& owner)
{
    std::ostringstream os;
    for (const std::string& str : owner.m_listTabNames) {
        os << "tab " << str << "\n";
    }
    for (const auto& pInstrument : owner.m_apInstruments) {
        if (!pInstrument) {
            // An unused family slot still gets a line, so two models that hold the same family in
            // different slots do not produce the same text.
            os << "none\n";
            continue;
        }
        os << "family " << pInstrument->m_strFamily << " " << pInstrument->m_nProfileTypes << "\n";
        for (int i = 0; i < pInstrument->m_nProfileTypes; ++i) {
            const CProfileType& type = pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)];
            os << "type " << type.m_strName << " " << type.m_strPowerOnInfoType << "\n";
            for (const auto& entry : type.m_mapFileToType) {
                os << " file " << entry.first << "=" << entry.second << "\n";
            }
            for (const std::string& str : type.m_listFilePatterns) {
                os << " pattern " << str << "\n";
            }
            for (const auto& entry : type.m_mapTabRows) {
                os << " rows " << entry.first << "=" << entry.second << "\n";
            }
            for (const auto& entry : type.m_mapSysTabRows) {
                os << " sysrows " << entry.first << "=" << entry.second << "\n";
            }
            // Both lists have the same type, which lets one loop body serve controls and system
            // variables. Within each list the load order is kept, so a change of order shows up as
            // a difference too.
            for (const auto* pList : {&type.m_pControls, &type.m_pSysVars}) {
                for (const auto& p : *pList) {
                    os << " control " << p->m_strInfoType << "|" << p->m_strLabel << "|"
                       << p->m_strInfoTypeId << "|" << p->m_strKey << "|" << p->m_strFeatureKey
                       << "|" << p->m_strDefault << "|" << p->m_strFilePattern << "|" << p->m_nKind
                       << "|" << p->m_nType << "|" << p->m_fMin << "|" << p->m_fMax << "|"
                       << p->m_nChoices << "\n  ";
                    for (const std::string& str : p->m_listChoices) {
                        // at() throws when a label in the list has no entry in the map, so the
                        // dump also needs the list and the map to agree.
                        os << str << "=" << p->m_mapLabelToValue.at(str) << ";";
                    }
                    // The prefixes h and m keep the two lists apart: an hour 5 and a minute 5
                    // would otherwise read the same.
                    for (const std::string& str : p->m_listHours) {
                        os << "h" << str << ";";
                    }
                    for (const std::string& str : p->m_listMinutes) {
                        os << "m" << str << ";";
                    }
                    os << "\n";
                }
            }
        }
    }
    return os.str();
}

// Returns the first match, with ordinary controls searched before system variables. An empty key
// matches every key, so when an info type occurs more than once the earliest one in load order is
// returned.
const CParamControl* FindControl(const CProfileType& type, const std::string& strInfoType,
                                 const std::string& strKey = std::string())
{
    for (const auto* pList : {&type.m_pControls, &type.m_pSysVars}) {
        for (const auto& p : *pList) {
            if (p->m_strInfoType == strInfoType && (strKey.empty() || p->m_strKey == strKey)) {
                return p.get();
            }
        }
    }
    ADD_FAILURE() << "no control " << strInfoType << " in " << type.m_strName;
    // A miss is recorded as a failure, and the caller gets an empty control instead of null, so
    // expressions such as FindControl(...)->m_listChoices can still be evaluated and simply
    // compare unequal. The object is static because its address leaves the function.
    static const CParamControl empty;
    return &empty;
}

std::vector<std::string> Names(const CInstrument* pInstrument)
{
    // A family that was not loaded gives an empty list, so the comparison fails with a readable
    // message instead of following a null pointer.
    return pInstrument != nullptr ? pInstrument->m_listProfileTypeNames
                                  : std::vector<std::string>();
}

TEST(ConfigFileLoader, ShippedFileParsesWithoutMessage)
{
    // Must be created before the load, because the diagnostic lines are written while the loader
    // runs.
    CDiagCapture diag;
    SLoad load(ReadShipped());
    ASSERT_TRUE(load.bLoaded);
    EXPECT_TRUE(load.wnd.Boxes().empty());
    EXPECT_TRUE(diag.Lines().empty());
    EXPECT_EQ(load.pCurrent, load.owner.Instrument("Tavik"));

    // The lists are compared in order, so a type that moves in the file fails as well as one that
    // is missing. Norrim adds one type to the regular five, Morlan adds two, and Quillet has only
    // three.
    const std::vector<std::string> vecRegular = {"Instrument", "User Defined", "Adult", "Neonatal",
                                                 "Pediatric"};
    std::vector<std::string> vecNorrim = vecRegular;
    vecNorrim.push_back("VitalSignsCheck");
    std::vector<std::string> vecMorlan = vecRegular;
    vecMorlan.push_back("CCHD");
    vecMorlan.push_back("VitalSignsCheck");
    EXPECT_EQ(Names(load.owner.Instrument("Tavik")), vecRegular);
    EXPECT_EQ(Names(load.owner.Instrument("Norrim")), vecNorrim);
    EXPECT_EQ(Names(load.owner.Instrument("Morlan")), vecMorlan);
    EXPECT_EQ(Names(load.owner.Instrument("Quillet")),
              (std::vector<std::string>{"Instrument", "User Defined", "Adult"}));

    // Every tab label of the window's table, and the histograms.
    std::vector<std::string> vecTabs = load.owner.m_listTabNames;
    // Tab names are stored in the order in which the loader first meets them. Sorting makes the
    // check independent of the file's line order; it goes by character code, which is why
    // "NiBP-Temp" comes before "Nibp".
    std::sort(vecTabs.begin(), vecTabs.end());
    EXPECT_EQ(vecTabs, (std::vector<std::string>{"Capnography", "Cerevo", "Histograms", "NiBP-Temp",
                                                 "Nibp", "Pevra 7", "Prismo", "System",
                                                 "Ulro Pod A", "Ulro Pod B"}));

    // Every control kind, every type resolved, no control without its four tail fields.
    std::set<int> setKinds;
    for (const auto& pInstrument : load.owner.m_apInstruments) {
        // Each family slot must be filled by the shipped file. The assertion is fatal because the
        // loop below reads through the pointer.
        ASSERT_TRUE(pInstrument);
        for (int i = 0; i < pInstrument->m_nProfileTypes; ++i) {
            const CProfileType& type = pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)];
            EXPECT_EQ(type.m_strPowerOnInfoType, kPO);
            EXPECT_GT(type.m_nControls, 0) << type.m_strName;
            for (const auto* pList : {&type.m_pControls, &type.m_pSysVars}) {
                for (const auto& p : *pList) {
                    setKinds.insert(p->m_nKind);
                    EXPECT_GE(p->m_nType, 1) << p->m_strLabel;
                    EXPECT_FALSE(p->m_strInfoType.empty()) << p->m_strLabel;
                    // InfoType ids are the instrument's 32-bit ids, all eight hex digits.
                    EXPECT_EQ(p->m_strInfoTypeId.size(), 8u) << p->m_strLabel;
                    EXPECT_EQ(p->m_strInfoTypeId.find_first_not_of("0123456789ABCDEF"),
                              std::string::npos)
                        << p->m_strLabel;
                    EXPECT_FALSE(p->m_strKey.empty()) << p->m_strLabel;
                    if (p->m_nKind == KIND_ENUM) {
                        // m_nChoices counts the items written in the file, not the labels made
                        // from them. One range item can give many labels, so the list may be
                        // longer than the count, but a shorter list means that some item gave
                        // nothing.
                        EXPECT_GE(static_cast<int>(p->m_listChoices.size()), p->m_nChoices)
                            << p->m_strLabel;
                        // Labels must be unique within a control: two equal labels stay two list
                        // entries but share one map key, so the sizes would differ.
                        EXPECT_EQ(p->m_listChoices.size(), p->m_mapLabelToValue.size())
                            << p->m_strLabel;
                    }
                }
            }
            // The profile-label control leads every regular type.
            const bool bNoLabel = type.m_strName == "Instrument" || type.m_strName == "CCHD" ||
                                  type.m_strName == "VitalSignsCheck";
            // Comparing two truth values tests both directions: the label control must come first
            // in the regular types and must not come first in the three types named above.
            EXPECT_EQ(type.m_pControls.front()->m_strInfoType == "INFOTYPE_INST_PROFILE_LABEL",
                      !bNoLabel)
                << pInstrument->m_strFamily << " " << type.m_strName;
        }
    }
    EXPECT_EQ(setKinds,
              (std::set<int>{KIND_VALUE, KIND_ENUM, KIND_STRING, KIND_SYSVAR, KIND_NIBP}));

    // Choice lists of each item form.
    const CProfileType& tavikAdult = load.Type("Tavik", "Adult");
    EXPECT_EQ(FindControl(tavikAdult, "INFOTYPE_PARAM_TEMPERATURE_OFFSET")->m_listChoices,
              (std::vector<std::string>{"-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5",
                                        "2.0"}));
    const CParamControl* pDelay = FindControl(tavikAdult, "INFOTYPE_INST_ALARM_DELAY");
    EXPECT_EQ(pDelay->m_listChoices, (std::vector<std::string>{"None", "Short", "Long"}));
    // A value written with ~ is negative. Without a decimal point it gets as many decimals as it
    // has digits, so one digit gives "-5.0" and two digits give "-15.00". Lookups by value need
    // exactly this text.
    EXPECT_EQ(pDelay->m_mapLabelToValue.at("Short"), "-5.0");
    EXPECT_EQ(pDelay->m_mapValueToLabel.at("-15.00"), "Long");
    const CParamControl* pHigh = FindControl(tavikAdult, "INFOTYPE_VD_SPO2_LIMIT_HIGH");
    EXPECT_EQ(pHigh->m_listChoices.size(), 51u);
    EXPECT_EQ(pHigh->m_listChoices.front(), "Off");
    EXPECT_EQ(pHigh->m_listChoices.back(), "100");
    EXPECT_EQ(pHigh->m_mapLabelToValue.at("Off"), "0");
    const CParamControl* pPi = FindControl(tavikAdult, "INFOTYPE_VD_PI_LIMIT_LOW");
    // Index 1 is 0.1 and the last index, 199, is 19.9, so the labels advance by one tenth with no
    // step lost or doubled through rounding.
    EXPECT_EQ(pPi->m_listChoices.size(), 200u);
    EXPECT_EQ(pPi->m_listChoices[1], "0.1");
    EXPECT_EQ(pPi->m_listChoices.back(), "19.9");
    EXPECT_EQ(
        FindControl(load.Type("Tavik", "Instrument"), "INFOTYPE_AUDIO_VOLUME_ALARM")->m_listChoices,
        (std::vector<std::string>{"0", "25", "50", "75", "100"}));
    const CParamControl* pBrightness =
        FindControl(load.Type("Tavik", "Instrument"), "INFOTYPE_INST_BRIGHTNESS");
    EXPECT_EQ(pBrightness->m_nKind, KIND_VALUE);
    EXPECT_EQ(pBrightness->m_fMin, 10.0f);
    EXPECT_EQ(pBrightness->m_fMax, 100.0f);

    const CProfileType& norrimAdult = load.Type("Norrim", "Adult");
    const CParamControl* pHyx = FindControl(norrimAdult, "INFOTYPE_HYX_HISTOGRAM_BIN3_LOW");
    EXPECT_EQ(pHyx->m_listChoices.size(), 100u);
    EXPECT_EQ(pHyx->m_listChoices[0], "0.00");
    EXPECT_EQ(pHyx->m_listChoices[99], "0.99");
    const CProfileType& morlanAdult = load.Type("Morlan", "Adult");
    const CParamControl* pSchedule = FindControl(morlanAdult, "INFOTYPE_NIBP_SCHEDULE_ENTRY_3");
    EXPECT_EQ(pSchedule->m_strInfoTypeId, "C0700A18");
    EXPECT_EQ(pSchedule->m_nType, TYPE_UINT32) << "a packed schedule entry needs 32 bits";
    // Kiv 97's NiBP-Temp tab: fourteen parameter rows, then the five schedule entries.
    EXPECT_EQ(morlanAdult.m_mapTabRows.at("NiBP-Temp"), 19);
    EXPECT_EQ(pSchedule->m_nKind, KIND_NIBP);
    // "Off" and "Stat" lead both the hour list and the minute list. The numbers follow: hours 1 to
    // 24, and minutes 5 to 59, which are 59 - 5 + 1 = 55 entries. The first number is therefore at
    // index 2.
    EXPECT_EQ(pSchedule->m_listHours.size(), 2u + 24u);
    EXPECT_EQ(pSchedule->m_listHours[0], "Off");
    EXPECT_EQ(pSchedule->m_listHours[1], "Stat");
    EXPECT_EQ(pSchedule->m_listHours.back(), "24");
    EXPECT_EQ(pSchedule->m_listMinutes.size(), 2u + 55u);
    EXPECT_EQ(pSchedule->m_listMinutes[2], "5");
    EXPECT_EQ(pSchedule->m_listMinutes.back(), "59");
    // "Off" and "Stat" stand for a whole schedule entry, so they have their own pair maps with the
    // value of the full entry. A plain number such as 12 is only one half of an entry and must
    // stay out of the pair maps.
    EXPECT_EQ(pSchedule->m_mapNibpPairLabelToValue.at("Stat"), "65535");
    EXPECT_EQ(pSchedule->m_mapNibpPairValueToLabel.at("0"), "Off");
    EXPECT_EQ(pSchedule->m_mapNibpLabelToValue.at("12"), "12");
    EXPECT_EQ(pSchedule->m_mapNibpPairLabelToValue.count("12"), 0u);
    EXPECT_EQ(FindControl(load.Type("Morlan", "Adult"), "INFOTYPE_PARAM_TEMPERATURE_OFFSET")
                  ->m_listChoices,
              (std::vector<std::string>{"-1.00", "-0.75", "-0.50", "-0.25", "0.00", "0.25", "0.50",
                                        "0.75", "1.00"}));
    EXPECT_EQ(FindControl(load.Type("Norrim", "Instrument"),
                          "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS")
                  ->m_nKind,
              KIND_STRING);

    // Norrim's Prismo controls live in the RemoteTavik files.
    const CProfileType& norrimCustom = load.Type("Norrim", "User Defined");
    EXPECT_EQ(norrimCustom.m_listFilePatterns,
              (std::vector<std::string>{"Custom%d.prf", "RemoteTavikCustom%d.prf"}));
    // A pattern with %d gives eight file names, so the two patterns give 2 * 8 = 16 entries, all
    // leading to the same type.
    EXPECT_EQ(norrimCustom.m_mapFileToType.size(), 16u);
    EXPECT_EQ(norrimCustom.m_mapFileToType.at("RemoteTavikCustom8.prf"), "User Defined");
    EXPECT_EQ(FindControl(norrimCustom, "INFOTYPE_VD_SPO2_LIMIT_HIGH")->m_strFilePattern,
              "RemoteTavikCustom%d.prf");
    EXPECT_EQ(
        load.Type("Norrim", "VitalSignsCheck").m_mapFileToType.count("RemoteTavikSpotcheck1.prf"),
        1u);
    EXPECT_EQ(norrimAdult.m_mapFileToType.size(), 2u);

    // Rows per tab: a module-key control off the Prismo and Pevra 7 tabs has no row.
    EXPECT_EQ(norrimCustom.m_mapTabRows.at("Nibp"), 0); // the tab was new there
    EXPECT_EQ(norrimAdult.m_mapTabRows.count("Nibp"), 0u);
    EXPECT_EQ(norrimAdult.m_mapTabRows.at("Histograms"), 9);
    EXPECT_EQ(norrimAdult.m_mapTabRows.at("Pevra 7"), 3);
    EXPECT_EQ(norrimAdult.m_mapSysTabRows.at("Prismo"), 2);
    int nRows = 0;
    for (const auto& entry : norrimAdult.m_mapTabRows) {
        nRows += entry.second;
    }
    // System variables are counted apart and play no part in this sum. One of the ordinary
    // controls has no row, hence the 1.
    EXPECT_EQ(nRows, norrimAdult.m_nControls - 1);
}

TEST(ConfigFileLoader, CrLfGivesTheSameModel)
{
    const std::string strLf = ReadShipped();
    std::string strCrLf;
    // Puts a CR before each LF. A CR that survived the line reading would end up in the last field
    // of a control line, the key, and the dump contains that key.
    for (char c : strLf) {
        if (c == '\n') {
            strCrLf += '\r';
        }
        strCrLf += c;
    }
    SLoad lf(strLf);
    SLoad crlf(strCrLf);
    // Checked before the dumps are compared, since two loads that both failed could give equal,
    // empty models.
    ASSERT_TRUE(crlf.bLoaded);
    EXPECT_TRUE(crlf.wnd.Boxes().empty());
    EXPECT_EQ(DumpModel(crlf.owner), DumpModel(lf.owner));
}

TEST(ConfigFileLoader, LoadsTheFileWithoutRegardToCase)
{
    CTempFolder temp;
    // The name on disk differs in case from the one asked for below, so on a case-sensitive file
    // system the loader cannot simply open the given path.
    temp.WriteFile("zokt.CFG", ReadShipped());
    CRecordingOwnerWindow wnd;
    CConfigTestOwner owner;
    CConfigFileLoader loader(owner, &wnd);
    EXPECT_TRUE(loader.LoadConfigFile(temp / "ZOKT.cfg"));
    EXPECT_TRUE(wnd.Boxes().empty());

    // A fresh owner keeps the first load's instruments out of this one. The window is shared, so
    // the single box counted below also confirms that the successful load showed none.
    CConfigTestOwner owner2;
    CConfigFileLoader missing(owner2, &wnd);
    EXPECT_FALSE(missing.LoadConfigFile(temp / "Other.cfg"));
    ASSERT_EQ(wnd.BoxTexts().size(), 1u);
    EXPECT_EQ(wnd.BoxTexts()[0],
              "ZOKT.exe cannot find the configuration file: " + (temp / "Other.cfg"));
    EXPECT_EQ(wnd.Boxes()[0].eIcon, MB_ICON_NONE);
    // A path that names a folder is refused as well, not read as an empty file.
    EXPECT_FALSE(missing.LoadConfigFile(temp.Path()));
}

// A control line of family Tavik with the given middle part (label onward).
std::string Line(const std::string& strType, const std::string& strRest)
{
    // Field order: family, type=file pattern, power-on info type, label, value type, kind, the
    // fields of that kind, then info type, id, a field left empty in these tests, and key. STRING
    // and SYSVAR have one field of their own, VALUE has three, and ENUM and NIBP have a value, an
    // item count and the items.
    return std::string("Tavik,") + strType + "," + kPO + "," + strRest + "\n";
}

TEST(ConfigFileLoader, MalformedTexts)
{
    const std::string strGood =
        Line("Adult=Adult1.prf", "L,TypeUINT8,VALUE,1,0,10,INFOTYPE_A,C1,,10106000");
    std::string strLong = "Tavik,Adult=Adult1.prf,PO,Long,TypeUINT16,ENUM,v0,400";
    for (int i = 0; i < 400; ++i) {
        strLong += ",v" + std::to_string(i) + "=" + std::to_string(i);
    }
    strLong += ",INFOTYPE_LONG,C0100999,,10106000\n";
    std::string strEleven = "Version 3\n";
    for (int i = 1; i <= 11; ++i) {
        strEleven += Line("T" + std::to_string(i) + "=T.prf",
                          "L,TypeUINT8,STRING,x,INFOTYPE_T,C1,,10106000");
    }
    // The list of boxes must match exactly, so an empty list means that the loader stays silent. A
    // box does not imply a failed load: a bad control name is reported and the load goes on, while
    // a bad version line or a text without a known family makes it fail.
    struct Case
    {
        const char* name;
        std::string text;
        bool bLoaded;
        std::vector<std::string> boxes;
    };
    const Case kCases[] = {
        {"empty file", "", false, {"ZOKT.cfg is missing the version number."}},
        {"blank first line",
         "\nVersion 3\n" + strGood,
         false,
         {"ZOKT.cfg is missing the version number."}},
        {"lower-case version",
         "version 3\n" + strGood,
         false,
         {"ZOKT.cfg is missing the version number."}},
        {"Version 0",
         "Version 0\n" + strGood,
         false,
         {"ZOKT.cfg has an incorrect version number."}},
        {"Version abc",
         "Version abc\n" + strGood,
         false,
         {"ZOKT.cfg has an incorrect version number."}},
        {"Version alone",
         "Version\n" + strGood,
         false,
         {"ZOKT.cfg has an incorrect version number."}},
        {"tab and CR LF", "  Version\t3x\r\n" + strGood, true, {}},
        {"bad kind after comments",
         "Version 3\n# one\n\n   \n  # four\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,ENUMX,1,C1"),
         true,
         {"Invalid control name ENUMX on line 5."}},
        {"kind with a trailing blank",
         "Version 3\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,ENUM ,1,1,a=1,I,C1,,1"),
         true,
         {"Invalid control name ENUM  on line 1."}},
        {"kind with printf text",
         "Version 3\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,%s%n%d,1"),
         true,
         {"Invalid control name %s%n%d on line 1."}},
        {"missing fields", "Version 3\nTavik,Adult\n", true, {"Invalid control name  on line 1."}},
        {"unknown family only",
         "Version 3\nTavvik," + strGood.substr(6),
         false,
         {"ZOKT.cfg does not define any instrument family."}},
        {"only comments",
         "Version 3\n# nothing\n",
         false,
         {"ZOKT.cfg does not define any instrument family."}},
        {"unknown family beside a good line", "Version 3\ntavik,Adult=A.prf\n" + strGood, true, {}},
        {"ENUM count past the line",
         "Version 3\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,ENUM,a,2147483647,a=1,b=2"),
         true,
         {}},
        {"step-0 ranges",
         "Version 3\n" +
             Line("Adult=Adult1.prf", "L,TypeUINT8,ENUM,a,3,Auto-Off=3,1-5:0,5-1:~1,I,C1,,1"),
         true,
         {}},
        {"eleven types", strEleven, true, {}},
        {"very long line", "Version 3\n" + strLong, true, {}},
        {"pattern with %s",
         "Version 3\n" + Line("User Defined=Custom%s%n.prf", "L,TypeUINT8,STRING,x,I,C1,,1"),
         true,
         {}},
        {"NUL and backspace end a line",
         std::string("Version 3\n") + Line("Adult=Adult1.prf", "L,TypeUINT8,ENUM").substr(0, 40) +
             std::string("\0junk", 5) + "\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,STRING\bjunk"),
         true,
         {"Invalid control name  on line 1."}},
    };
    for (const Case& c : kCases) {
        SLoad load(c.text);
        EXPECT_EQ(load.bLoaded, c.bLoaded) << c.name;
        EXPECT_EQ(load.wnd.BoxTexts(), c.boxes) << c.name;
        // The current instrument is set exactly when the load reports success.
        EXPECT_EQ(load.pCurrent != nullptr, c.bLoaded) << c.name;
    }
}

TEST(ConfigFileLoader, RulingsOnOddLines)
{
    {
        // A count past the items reads the tail as items and stops at the line's end.
        SLoad load("Version 3\n" + Line("Adult=Adult1.prf",
                                        "L,TypeUINT8,ENUM,a,99,a=1,b=2,INFOTYPE_X,C9,K,10106000"));
        const CParamControl& control = *load.Type("Tavik", "Adult").m_pControls.at(0);
        EXPECT_EQ(control.m_nChoices, 99);
        // Six fields remain after the count, so six items are made. An item without = has an empty
        // label and its whole text as the value, which explains the four empty labels and the
        // empty info type and key below.
        EXPECT_EQ(control.m_listChoices, (std::vector<std::string>{"a", "b", "", "", "", ""}));
        EXPECT_EQ(control.m_mapValueToLabel.at("INFOTYPE_X"), "");
        EXPECT_TRUE(control.m_strInfoType.empty());
        EXPECT_TRUE(control.m_strKey.empty());
    }
    {
        // A line of several thousand characters is one line, not pieces of 511.
        std::string strLine = "Tavik,Adult=Adult1.prf,PO,Long,TypeUINT16,ENUM,v0,400";
        for (int i = 0; i < 400; ++i) {
            strLine += ",v" + std::to_string(i) + "=" + std::to_string(i);
        }
        strLine += ",INFOTYPE_LONG,C0100999,,10106000\n";
        ASSERT_GT(strLine.size(), 3000u);
        // The same long line is given twice, and the second control is inspected: it is whole only
        // if the reader took the first line to its very end.
        SLoad load("Version 3\n" + strLine + strLine);
        const CProfileType& type = load.Type("Tavik", "Adult");
        ASSERT_EQ(type.m_nControls, 2);
        EXPECT_EQ(type.m_pControls[1]->m_listChoices.size(), 400u);
        EXPECT_EQ(type.m_pControls[1]->m_listChoices.back(), "v399");
        EXPECT_EQ(type.m_pControls[1]->m_strInfoType, "INFOTYPE_LONG");
        EXPECT_EQ(type.m_pControls[1]->m_strKey, "10106000");
        EXPECT_TRUE(load.wnd.Boxes().empty());
    }
    {
        // The eleventh type's lines are ignored; the first ten are whole.
        std::string strText = "Version 3\n";
        for (int i = 1; i <= 11; ++i) {
            strText += Line("T" + std::to_string(i) + "=T" + std::to_string(i) + ".prf",
                            "L,TypeUINT8,STRING,x,INFOTYPE_T,C1,,10106000");
        }
        // These two lines come after the limit is reached. T11 is refused again, but T10 already
        // exists and still takes a second control.
        strText += Line("T11=T11.prf", "L,TypeUINT8,STRING,x,INFOTYPE_T,C1,,10106000");
        strText += Line("T10=T10.prf", "L2,TypeUINT8,STRING,x,INFOTYPE_T2,C2,,10106000");
        CDiagCapture diag;
        SLoad load(strText);
        const CInstrument* pInstrument = load.owner.Instrument("Tavik");
        EXPECT_EQ(pInstrument->m_nProfileTypes, 10);
        EXPECT_EQ(pInstrument->m_listProfileTypeNames.size(), 10u);
        EXPECT_EQ(pInstrument->FindProfileTypeIndex("T11"), -1);
        EXPECT_EQ(pInstrument->m_aProfileTypes[9].m_nControls, 2);
        // One diagnostic line for each ignored line: T11 from the loop and T11 from the extra
        // line.
        EXPECT_EQ(diag.Lines().size(), 2u);
    }
    {
        // The pattern is no printf format: "%s" stays, the first "%d" takes the number.
        SLoad load("Version 3\n" +
                   Line("User Defined=Custom%s%n.prf", "L,TypeUINT8,STRING,x,I,C1,,1") +
                   Line("User Defined=C%d_%d%%.prf", "L,TypeUINT8,STRING,x,I,C1,,1"));
        const CProfileType& type = load.Type("Tavik", "User Defined");
        EXPECT_EQ(type.m_mapFileToType.count("Custom%s%n.prf"), 1u);
        // Only the first %d is replaced, the second stays as written, and %% shrinks to a single
        // %.
        EXPECT_EQ(type.m_mapFileToType.count("C8_%d%.prf"), 1u);
        // The pattern without %d gives one name and the other gives eight, together 9.
        EXPECT_EQ(type.m_mapFileToType.size(), 9u);
    }
    {
        // The current instrument is the first family in family order, not the first line.
        SLoad load("Version 3\n" +
                   std::string("Quillet,Adult=Adult1.prf,PO,L,TypeUINT8,STRING,x,I,C1,,1\n") +
                   "Morlan,Adult=Adult1.prf,PO,L,TypeUINT8,STRING,x,I,C1,,1\n");
        EXPECT_TRUE(load.bLoaded);
        EXPECT_EQ(load.pCurrent, load.owner.Instrument("Morlan"));
    }
    {
        // A dropped control leaves what the line did before its kind.
        SLoad load("Version 3\n" + Line("Adult=Adult1.prf", "L,TypeUINT8,BAD,x,I,C1,,1"));
        const CProfileType& type = load.Type("Tavik", "Adult");
        EXPECT_EQ(type.m_nControls, 0);
        EXPECT_EQ(type.m_mapFileToType.at("Adult1.prf"), "Adult");
        EXPECT_EQ(type.m_listFilePatterns, (std::vector<std::string>{"Adult1.prf"}));
        EXPECT_EQ(type.m_strPowerOnInfoType, kPO);
    }
}

TEST(ConfigFileLoader, InterleavedTypesAndRows)
{
    // The lines of the two types alternate, so each control must be filed by its type name and not
    // under the type of the line before. The tab follows from the key, except that A5 goes to
    // Histograms because of its info type. A3 lands on Nibp without a row, A4 gets a row on Pevra
    // 7, and the unknown key 99 of N2 gives a tab with an empty name that still counts a row.
    SLoad load("Version 3\n" +
               Line("Adult=Adult1.prf", "A1,TypeUINT8,STRING,x,INFOTYPE_A1,C1,,10101000") +
               Line("Neonatal=Neonatal1.prf", "N1,TypeUINT8,STRING,x,INFOTYPE_N1,C2,,10101000") +
               Line("Adult=Adult1.prf", "A2,TypeUINT8,SYSVAR,3,INFOTYPE_A2,C3,,10101000") +
               Line("Adult=Adult1.prf", "A3,TypeUINT8,STRING,x,INFOTYPE_VD_X,C4,,10405000") +
               Line("Adult=Adult1.prf", "A4,TypeUINT8,STRING,x,INFOTYPE_VD_Y,C5,,301000") +
               Line("Adult=Adult1.prf", "A5,TypeUINT8,STRING,x,INFOTYPE_X_HISTOGRAM_BIN1,C6,,1") +
               Line("Neonatal=Neonatal1.prf", "N2,TypeUINT8,STRING,x,INFOTYPE_N2,C7,,99"));
    const CProfileType& adult = load.Type("Tavik", "Adult");
    const CProfileType& neonatal = load.Type("Tavik", "Neonatal");
    EXPECT_EQ(adult.m_nControls, 4);
    EXPECT_EQ(adult.m_nSysVars, 1);
    EXPECT_EQ(neonatal.m_nControls, 2);
    EXPECT_EQ(adult.m_mapTabRows,
              (std::map<std::string, int>{
                  {"Prismo", 1}, {"Nibp", 0}, {"Pevra 7", 1}, {"Histograms", 1}}));
    EXPECT_EQ(adult.m_mapSysTabRows, (std::map<std::string, int>{{"Prismo", 1}}));
    // A tab met first by another type starts at 0 there only when the type has a row on it.
    EXPECT_EQ(neonatal.m_mapTabRows, (std::map<std::string, int>{{"Prismo", 1}, {"", 1}}));
    EXPECT_EQ(load.owner.m_listTabNames,
              (std::vector<std::string>{"Prismo", "Nibp", "Pevra 7", "Histograms", ""}));
}

TEST(ConfigFileLoader, ChoiceItems)
{
    // Labels and values are listed side by side, and an empty pair means that the item makes no
    // choice. In label=value the label loses leading blanks. A hyphen after the first character
    // makes the item a range even when it contains =, so "Auto-Off=3" gives nothing, while "-5=x"
    // is an ordinary label.
    struct Case
    {
        const char* item;
        std::vector<std::string> labels;
        std::vector<std::string> values;
    };
    // A range is low-high:step with ~ as the minus sign; without a step, or with a step of zero or
    // less, it gives nothing. Labels show the step's decimals, two at most, so 0.001 gives "0.00"
    // three times. Whole-number ranges stop at 2147483647: after 1073741824 the next value would
    // be 2147483648, and an upper bound of 99999999999 still ends at 2147483640 because 2147483660
    // is too large.
    const Case kCases[] = {
        {"1-5:2", {"1", "3", "5"}, {"1", "3", "5"}},
        {"5-1:1", {}, {}},
        {"~2-2:2", {"-2", "0", "2"}, {"-2", "0", "2"}},
        {"~6-~2:2", {"-6", "-4", "-2"}, {"-6", "-4", "-2"}},
        {"0-0:1", {"0"}, {"0"}},
        {"1-5", {}, {}},
        {"0.5-2.5:0.5", {"0.5", "1.0", "1.5", "2.0", "2.5"}, {"0.5", "1.0", "1.5", "2.0", "2.5"}},
        {"0-1:0.25",
         {"0.00", "0.25", "0.50", "0.75", "1.00"},
         {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {"1-2:0.5", {"1.0", "1.5", "2.0"}, {"1.0", "1.5", "2.0"}},
        {"~0.5-0.5:0.5", {"-0.5", "0.0", "0.5"}, {"-0.5", "0.0", "0.5"}},
        {"1-3:1.", {"1.", "2.", "3."}, {"1.", "2.", "3."}},
        {"0-0.002:0.001", {"0.00", "0.00", "0.00"}, {"0.00", "0.00", "0.00"}},
        {"Off=0", {"Off"}, {"0"}},
        {"Low=~5", {"Low"}, {"-5.0"}},
        {"Half=~0.5", {"Half"}, {"-0.5"}},
        {"Ten=~10", {"Ten"}, {"-10.00"}},
        {"-5=x", {"-5"}, {"x"}},
        {"plain", {""}, {"plain"}},
        {"  Off=0", {"Off"}, {"0"}},
        {"Auto-Off=3", {}, {}},
        {"1-5:0", {}, {}},
        {"1-5:~1", {}, {}},
        {"0.5-2.5:0.0", {}, {}},
        {"0-2147483647:1073741824", {"0", "1073741824"}, {"0", "1073741824"}},
        {"2147483600-99999999999:20",
         {"2147483600", "2147483620", "2147483640"},
         {"2147483600", "2147483620", "2147483640"}},
    };
    for (const Case& c : kCases) {
        SLoad load("Version 3\n" + Line("Adult=Adult1.prf", std::string("L,TypeUINT8,ENUM,x,1,") +
                                                                c.item + ",INFOTYPE_A,C1,,1"));
        const CParamControl& control = *load.Type("Tavik", "Adult").m_pControls.at(0);
        EXPECT_EQ(control.m_listChoices, c.labels) << c.item;
        std::vector<std::string> vecValues;
        for (const std::string& str : control.m_listChoices) {
            vecValues.push_back(control.m_mapLabelToValue.at(str));
        }
        EXPECT_EQ(vecValues, c.values) << c.item;
        // The item count is 1 in each case, so the info type is found only if the item used up
        // exactly one field, even when it made no choice.
        EXPECT_EQ(control.m_strInfoType, "INFOTYPE_A") << c.item;
    }
}

TEST(ConfigFileLoader, HugeRangeIsCut)
{
    CDiagCapture diag;
    SLoad load("Version 3\n" +
               Line("Adult=Adult1.prf", "L,TypeUINT32,ENUM,x,1,0-2000000000:1,INFOTYPE_A,C1,,1"));
    const CParamControl& control = *load.Type("Tavik", "Adult").m_pControls.at(0);
    // Uncut, the range would make 2000000001 labels. The cut is reported in a single diagnostic
    // line, not once for each dropped label.
    EXPECT_EQ(control.m_listChoices.size(), CConfigFileLoader::kMaxChoices);
    EXPECT_EQ(diag.Lines().size(), 1u);

    // The limit holds for the whole control, over many ranges and items.
    std::string strItems = "3,0-99999:1,100000-199999:1,Off=0";
    SLoad load2("Version 3\n" +
                Line("Adult=Adult1.prf", "L,TypeUINT32,ENUM,x," + strItems + ",INFOTYPE_A,C1,,1"));
    const CParamControl& control2 = *load2.Type("Tavik", "Adult").m_pControls.at(0);
    EXPECT_EQ(control2.m_listChoices.size(), CConfigFileLoader::kMaxChoices);
    EXPECT_EQ(control2.m_listChoices.back(), "99999");
    EXPECT_EQ(control2.m_strInfoType, "INFOTYPE_A");
}

TEST(ConfigFileLoader, NibpItems)
{
    struct Case
    {
        const char* item;
        std::vector<std::string> hours;
        std::vector<std::string> minutes;
    };
    std::vector<std::string> vecHours;
    for (int i = 1; i <= 24; ++i) {
        vecHours.push_back(std::to_string(i));
    }
    std::vector<std::string> vecMinutes;
    for (int i = 5; i <= 59; ++i) {
        vecMinutes.push_back(std::to_string(i));
    }
    // A range is given in minutes but feeds two lists. The hours run from the lower bound up to
    // the upper bound divided by 60, so 1440 ends at 24 and 240 at 4; the minutes start at 5
    // whatever the lower bound is. A label=value item goes into both lists.
    const Case kCases[] = {
        {"1-1440:1", vecHours, vecMinutes},
        {".5-10:.5", {}, {}},
        {"0-240:2", {"0", "2", "4"}, {"5", "7", "9"}},
        {"1-1440:0", {}, {}},
        {"Off=0", {"Off"}, {"Off"}},
        {"~1-120:1", {"-1", "0", "1", "2"}, {}},
    };
    for (const Case& c : kCases) {
        SLoad load("Version 3\n" + Line("Adult=Adult1.prf", std::string("L,TypeUINT32,NIBP,x,1,") +
                                                                c.item + ",INFOTYPE_N,C1,,1"));
        const CParamControl& control = *load.Type("Tavik", "Adult").m_pControls.at(0);
        EXPECT_EQ(control.m_listHours, c.hours) << c.item;
        EXPECT_EQ(control.m_listMinutes, c.minutes) << c.item;
        // NIBP controls use the hour and minute lists in place of the ordinary choice list.
        EXPECT_TRUE(control.m_listChoices.empty()) << c.item;
    }
    // "Off" and the hour 0 share the value "0". Both labels keep their own entry, but in the map
    // from value to label the later item wins, so "0" leads back to "0".
    SLoad load("Version 3\n" +
               Line("Adult=Adult1.prf", "L,TypeUINT32,NIBP,x,2,Off=0,0-240:2,INFOTYPE_N,C1,,1"));
    const CParamControl& control = *load.Type("Tavik", "Adult").m_pControls.at(0);
    EXPECT_EQ(
        control.m_mapNibpLabelToValue,
        (std::map<std::string, std::string>{
            {"Off", "0"}, {"0", "0"}, {"2", "2"}, {"4", "4"}, {"5", "5"}, {"7", "7"}, {"9", "9"}}));
    EXPECT_EQ(control.m_mapNibpValueToLabel.at("0"), "0");
    // Ranges do not write to the pair maps, so here the value "0" still leads to "Off" after the
    // range has been read.
    EXPECT_EQ(control.m_mapNibpPairValueToLabel,
              (std::map<std::string, std::string>{{"0", "Off"}}));
    EXPECT_EQ(control.m_mapNibpPairLabelToValue,
              (std::map<std::string, std::string>{{"Off", "0"}}));
}

} // namespace
