/*
 * Gives profile-file tests an instrument that has been configured through the real loader.
 * MiniConfig composes the configuration text, CConfigFileLoader reads it, and the bench's owner
 * creates the instrument on the bench's own links and window. Tests then write files into the
 * input folder, run an operation and compare folders as maps from file name to content. Connect is
 * a separate step for tests that need an answering instrument, and it must come before the
 * operation that talks to it.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instrument/ConfigFileLoader.h"
#include "instrument/TavikInstrument.h"
#include "link/SerialConnection.h"
#include "link/TcpConnection.h"
#include "platform/Files.h"
#include "sim/SimHarness.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"
#include "tests/instrument/ConfigTestOwner.h"

// A small configuration of one family for the profile-file tests: an "Instrument" type, a
// "User Defined" and an "Adult" type, and the family's extra types (Norrim: the "RemoteTavik"
// patterns and "VitalSignsCheck"; Morlan: "CCHD" and "VitalSignsCheck"). Every kind is there:
// a profile label, ENUMs of integer, fixed-point, negative and volume choices, a histogram
// bin, VALUEs, STRINGs, the ZRS server address and system variables. Keys are the ones Norrim
// sends in its own files (the Prismo controls use the keys of the "RemoteTavik" files).
inline std::string MiniConfig(const std::string& strFamily)
{
    // Follows the file name in every line; its commas at both ends let the pieces be joined
    // directly.
    const std::string P = ",INFOTYPE_INST_POWER_ON_PATIENT_MODE,";
    // In an ENUM line the number after the default counts the choice entries that follow: Language
    // has default English, then 2, then its two entries. A range such as 0-100:25 counts as one
    // entry.
    std::vector<std::string> vec = {
        "Instrument=Instrument1.prf" + P +
            "Language,TypeUINT8,ENUM,English,2,English=0,Deutsch=1,INFOTYPE_INST_LANGUAGE,"
            "C0100104,,10206000",
        "Instrument=Instrument1.prf" + P +
            "Alarm Volume,TypeUINT8,ENUM,50,1,0-100:25,INFOTYPE_AUDIO_VOLUME_ALARM,C0100210,,"
            "10206000",
        "Instrument=Instrument1.prf" + P +
            "Device Name,TypeSTRING,STRING,Monitor,INFOTYPE_INST_DEVICE_NAME,C0100300,,10206000",
        "Instrument=Instrument1.prf" + P +
            "ZRS Server Address,TypeUINT32,STRING,0.0.0.0,"
            "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,C0F00120,,10206000",
        "Instrument=Instrument1.prf" + P +
            "NIBP Interval,TypeUINT16,ENUM,15 min,3,5 min=5,15 min=15,30 min=30,"
            "INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,10204000",
    };
    // Both types get the same controls, once under a numbered file pattern and once under a fixed
    // file name, so tests can compare the two.
    for (const char* pszType : {"User Defined=Custom%d.prf", "Adult=Adult1.prf"}) {
        const std::string T = pszType;
        // The part before the equals sign, "User Defined" or "Adult"; it decides the default label
        // and the extra Norrim pattern below.
        const std::string strName = T.substr(0, T.find('='));
        vec.push_back(T + P + "Profile Name,TypeSTRING,STRING," +
                      (strName == "Adult" ? "Adult" : "Custom") +
                      ",INFOTYPE_INST_PROFILE_LABEL,C0100400,,306000");
        vec.push_back(T + P +
                      "Profile Color,TypeUINT8,ENUM,White,3,White=0,Red=1,Teal=8,"
                      "INFOTYPE_INST_PROFILE_COLOR,C0100404,,306000");
        vec.push_back(T + P +
                      "SpO2 High Limit,TypeUINT8,ENUM,Off,2,Off=0,51-100:1,"
                      "INFOTYPE_VD_SPO2_LIMIT_HIGH,C0B00108,MODULE_KEY_SPO2,301000");
        vec.push_back(T + P +
                      "PI High Limit,TypeUFIXED32_10,ENUM,Off,2,Off=0,0.2-20.0:0.1,"
                      "INFOTYPE_VD_PI_LIMIT_HIGH,C0B00308,MODULE_KEY_SPO2,301000");
        // A VALUE line has two numbers after its default in place of a count and choices.
        vec.push_back(T + P +
                      "Brightness,TypeUINT8,VALUE,80,10,100,INFOTYPE_INST_BRIGHTNESS,C0100220,,"
                      "306000");
        vec.push_back(T + P +
                      "Temperature Offset,TypeFIXED32_10,VALUE,0.50,0,5,"
                      "INFOTYPE_PARAM_TEMPERATURE_OFFSET,C2100B30,,306000");
        // Negative choices are written with a tilde, since a hyphen already separates the ends of
        // a range, as in 51-100:1.
        vec.push_back(T + P +
                      "Alarm Delay,TypeINT8,ENUM,None,3,None=0,Short=~5,Long=~15,"
                      "INFOTYPE_INST_ALARM_DELAY,C0100410,,306000");
        vec.push_back(T + P +
                      "SpO2 Bin 1 High,TypeUINT8,ENUM,59,1,50-100:1,"
                      "INFOTYPE_SPO2_HISTOGRAM_BIN1_HIGH,C0B015C,MODULE_KEY_SPO2,301000");
        // The id C070021C also appears under Instrument and in the VitalSignsCheck types, which
        // lets a test copy this one setting from type to type.
        vec.push_back(T + P +
                      "NIBP Interval,TypeUINT16,ENUM,15 min,3,5 min=5,15 min=15,30 min=30,"
                      "INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,10204000");
        // A SYSVAR line has a default but neither count nor choices; the InfoType name follows at
        // once.
        vec.push_back(T + P +
                      "SpO2 Alarms,TypeUINT8,SYSVAR,3,INFOTYPE_VD_SPO2_LIMIT_CONTROL,C0B00104,"
                      "MODULE_KEY_SPO2,301000");
        vec.push_back(T + P +
                      "HEMX Alt2 Alarms,TypeUINT8,SYSVAR,1,INFOTYPE_VD_HEMX_ALT2_SETTING,C0B00740,"
                      "MODULE_KEY_HEMX,301000");
        // Adds a second file pattern to the same type name, so for Norrim one type covers two sets
        // of files with different controls.
        if (strFamily == "Norrim") {
            const std::string R = strName == "Adult" ? "Adult=RemoteTavikAdult1.prf"
                                                     : "User Defined=RemoteTavikCustom%d.prf";
            vec.push_back(R + P +
                          "Prismo SpO2 Low,TypeUINT8,ENUM,90,2,Off=0,50-99:1,"
                          "INFOTYPE_VD_SPO2_LIMIT_LOW,C0B0010C,SKARN_KEY_VEYRA_GASVO,10101000");
        }
    }
    // Kept outside the loop, which runs once per type name and would add these lines twice.
    if (strFamily == "Norrim") {
        vec.push_back("VitalSignsCheck=SpotCheck1.prf" + P +
                      "Spot Check Interval,TypeUINT16,ENUM,15 min,3,5 min=5,15 min=15,30 min=30,"
                      "INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,10204000");
        vec.push_back("VitalSignsCheck=RemoteTavikSpotcheck1.prf" + P +
                      "Spot Check SpO2 Low,TypeUINT8,ENUM,90,2,Off=0,50-99:1,"
                      "INFOTYPE_VD_SPO2_LIMIT_LOW,C0B0010C,SKARN_KEY_VEYRA_GASVO,10101000");
    }
    if (strFamily == "Morlan") {
        vec.push_back("CCHD=CCHD1.prf" + P +
                      "CCHD Mode,TypeUINT8,ENUM,Off,2,Off=0,On=1,INFOTYPE_CCHD_MODE,C0E00100,,"
                      "10403000");
        vec.push_back("VitalSignsCheck=SpotCheck1.prf" + P +
                      "Spot Check Interval,TypeUINT16,ENUM,15 min,3,5 min=5,15 min=15,30 min=30,"
                      "INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_MORLAN_NIBP,10405000");
    }
    // The version line comes first and carries no family name; each line after it starts with the
    // family, as in "Norrim,Instrument=Instrument1.prf,...".
    std::string strText = "Version 3\n";
    for (const std::string& strLine : vec) {
        strText += strFamily + "," + strLine + "\n";
    }
    return strText;
}

// Makes a folder current for the life of the object.
class CProfileCurrentFolder
{
public:
    // The previous folder is saved before the change. A failed change is recorded as a test
    // failure, and the destructor still goes back to the saved folder.
    explicit CProfileCurrentFolder(const std::string& strFolder) : m_strPrevious(GetCurrentFolder())
    {
        EXPECT_TRUE(SetCurrentFolder(strFolder));
    }
    ~CProfileCurrentFolder() { SetCurrentFolder(m_strPrevious); }
    // A copy would restore the folder a second time, at the end of its own life.
    CProfileCurrentFolder(const CProfileCurrentFolder&) = delete;
    CProfileCurrentFolder& operator=(const CProfileCurrentFolder&) = delete;

private:
    std::string m_strPrevious;
};

// One instrument of a family with the small configuration (or another), its working folder in
// a temporary folder, and, for the writer, a simulated instrument on TCP that answers the
// capacity query.
struct SProfileBench
{
    class COwner : public CConfigTestOwner
    {
    public:
        // Only the reference is stored here. The owner is built while the bench is still under
        // construction, and the links are first used when the loader runs.
        explicit COwner(SProfileBench& bench) : m_bench(bench) {}
        std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename) override
        {
            // The instrument receives plain pointers to the bench's members, so it must not
            // outlive the bench.
            return std::make_unique<CTavikInstrument>(&m_bench.serial, &m_bench.tcp, strCodename,
                                                      &m_bench.wnd);
        }
        SProfileBench& m_bench;
    };

    // An empty strConfig selects MiniConfig; another text must define strFamily, since that
    // instrument is looked up after loading.
    explicit SProfileBench(const std::string& strFamily, const std::string& strConfig = "")
        : owner(*this)
    {
        // Relative paths used during loading resolve below the temporary folder. The previous
        // folder is current again when the constructor ends.
        CProfileCurrentFolder current(temp.Path());
        CConfigFileLoader loader(owner, &wnd);
        EXPECT_TRUE(loader.LoadConfigText("ZOKT.cfg",
                                          strConfig.empty() ? MiniConfig(strFamily) : strConfig));
        pInstrument = dynamic_cast<CTavikInstrument*>(owner.Instrument(strFamily));
        EXPECT_NE(pInstrument, nullptr);
        // Drops what loading reported, so that a test sees only the calls it caused itself.
        wnd.Clear();
    }
    // Runs before the members are destroyed, so the link closes while the simulator and the window
    // still exist.
    ~SProfileBench() { tcp.Disconnect(); }

    CTavikInstrument& I() { return *pInstrument; }
    CProfileType& Type(const std::string& strName)
    {
        const int n = I().FindProfileTypeIndex(strName);
        EXPECT_GE(n, 0) << strName;
        // An unknown name has already been recorded as a failure; index 0 then lets the test run
        // on with the first type instead of throwing.
        return I().m_aProfileTypes.at(static_cast<std::size_t>(n < 0 ? 0 : n));
    }
    // Null when the type holds no profile under this file name. Unlike an unknown type, that is
    // not a test failure, so a test can check for absence.
    CProfile* Profile(const std::string& strType, const std::string& strFile)
    {
        CProfileType& type = Type(strType);
        const auto it = type.m_mapFileToProfile.find(strFile);
        return it == type.m_mapFileToProfile.end() ? nullptr : it->second;
    }

    std::string InPath(const std::string& strName) { return JoinPath(I().m_strInDir, strName); }
    void WriteInput(const std::string& strName, const std::string& strText)
    {
        WriteFileBytes(InPath(strName), std::vector<unsigned char>(strText.begin(), strText.end()));
    }
    void WriteInputs(const std::map<std::string, std::string>& mapFiles)
    {
        for (const auto& [strName, strText] : mapFiles) {
            WriteInput(strName, strText);
        }
    }
    // Contents are taken byte for byte, line ends included, and the map orders by name, so a
    // comparison does not depend on the listing order.
    static std::map<std::string, std::string> Folder(const std::string& strFolder)
    {
        std::map<std::string, std::string> mapFiles;
        for (const SFileEntry& entry : ListFolder(strFolder)) {
            std::vector<unsigned char> vec;
            ReadFileBytes(JoinPath(strFolder, entry.strName), vec);
            mapFiles[entry.strName] = std::string(vec.begin(), vec.end());
        }
        return mapFiles;
    }
    std::map<std::string, std::string> Output() { return Folder(I().m_strOutDir); }
    std::map<std::string, std::string> Input() { return Folder(I().m_strInDir); }

    // Starts a simulated instrument of the family and connects the instrument's TCP link to it.
    ::testing::AssertionResult Connect(const std::function<void(SSimConfig&)>& fnConfigure = {})
    {
        // Family defaults are assigned first and fnConfigure adjusts them afterwards; in the other
        // order they would wipe its changes. Both come before Start.
        harness.Sim().Config() = SSimConfig::ForFamily(I().m_strModel);
        if (fnConfigure) {
            fnConfigure(harness.Sim().Config());
        }
        if (!harness.Start()) {
            return ::testing::AssertionFailure() << "simulator did not start";
        }
        tcp.m_strAddress = "127.0.0.1";
        // Read after Start, when the simulator is listening.
        tcp.m_nPort = harness.Port();
        tcp.m_pWnd = &wnd;
        I().SetConnectionType("TCP");
        I().m_session.m_nAnswerLimitMs = 1500;
        if (!tcp.Connect()) {
            return ::testing::AssertionFailure() << "connect failed";
        }
        // Calls made while connecting are dropped, so the test starts with an empty record.
        wnd.Clear();
        return ::testing::AssertionSuccess();
    }

    // Members are destroyed in reverse order: the owner goes before the harness, the links and the
    // window its instruments point to, and the temporary folder goes last.
    CTempFolder temp;
    CRecordingOwnerWindow wnd;
    CSerialConnection serial;
    CTcpConnection tcp;
    CSimHarness harness{ESimLink::Tcp};
    COwner owner;
    // Does not own the instrument; it is valid as long as the owner keeps it.
    CTavikInstrument* pInstrument = nullptr;
};
