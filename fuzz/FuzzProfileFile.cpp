// Loads arbitrary bytes as received profile files into a small configured Norrim instrument
// (whose read also copies settings between the files). The input is split at "\n====\n"; the
// first byte of each part picks the file name, the rest is its text. Whatever the files hold,
// the read ends, and the model keeps its counts and array sizes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "instrument/ConfigFileLoader.h"
#include "instrument/TavikInstrument.h"
#include "platform/Files.h"

namespace {

// The first byte of a part, modulo the number of entries, picks the name: 'A' is 65, and 65 % 8 =
// 1 gives Adult1.prf. Adding, removing or reordering entries therefore changes what the inputs
// already in a corpus mean.
const char* const kaszNames[] = {
    "Instrument1.prf",        "Adult1.prf",     "Custom1.prf",
    "RemoteTavikCustom1.prf", "SpotCheck1.prf", "RemoteTavikSpotcheck1.prf",
    "defaultprofile.prf",     "Default1.prf",
};

// The literals join into one text, and only "\n" ends an entry, so most entries span two or three
// source lines; losing a "\n" would run two of them together. The entries mix the ENUM, STRING,
// VALUE and SYSVAR kinds. The id C070021C appears for Instrument1.prf, Adult1.prf and
// SpotCheck1.prf, and the target's copy step relies on it.
const char* const kszConfig =
    "Version 3\n"
    "Norrim,Instrument=Instrument1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Volume,TypeUINT8,ENUM,"
    "50,1,0-100:25,INFOTYPE_AUDIO_VOLUME_ALARM,C0100210,,10206000\n"
    "Norrim,Instrument=Instrument1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,ZRS,TypeUINT32,STRING,"
    "0.0.0.0,INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS,C0F00120,,10206000\n"
    "Norrim,Instrument=Instrument1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Interval,TypeUINT16,"
    "ENUM,15 min,2,5 min=5,15 min=15,INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,"
    "10204000\n"
    "Norrim,Adult=Adult1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Interval,TypeUINT16,ENUM,15 min,"
    "2,5 min=5,15 min=15,INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,10204000\n"
    "Norrim,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Name,TypeSTRING,STRING,"
    "Custom,INFOTYPE_INST_PROFILE_LABEL,C0100400,,306000\n"
    "Norrim,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,PI,TypeUFIXED32_10,ENUM,"
    "Off,2,Off=0,0.2-2.0:0.1,INFOTYPE_VD_PI_LIMIT_HIGH,C0B00308,MODULE_KEY_SPO2,301000\n"
    "Norrim,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Offset,TypeFIXED32_10,"
    "VALUE,0.50,0,5,INFOTYPE_PARAM_TEMPERATURE_OFFSET,C2100B30,,306000\n"
    "Norrim,User Defined=Custom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Alarms,TypeUINT8,SYSVAR,"
    "3,INFOTYPE_VD_SPO2_LIMIT_CONTROL,C0B00104,MODULE_KEY_SPO2,301000\n"
    "Norrim,User Defined=RemoteTavikCustom%d.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Low,TypeUINT8,"
    "ENUM,90,2,Off=0,50-99:1,INFOTYPE_VD_SPO2_LIMIT_LOW,C0B0010C,SKARN_KEY_VEYRA_GASVO,10101000\n"
    "Norrim,VitalSignsCheck=SpotCheck1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Interval,TypeUINT16,"
    "ENUM,15 min,2,5 min=5,15 min=15,INFOTYPE_PARAM_NIBP_INTERVAL,C070021C,SKARN_KEY_VEYRA_NIBP,"
    "10204000\n"
    "Norrim,VitalSignsCheck=RemoteTavikSpotcheck1.prf,INFOTYPE_INST_POWER_ON_PATIENT_MODE,Low,"
    "TypeUINT8,ENUM,90,2,Off=0,50-99:1,INFOTYPE_VD_SPO2_LIMIT_LOW,C0B0010C,SKARN_KEY_VEYRA_GASVO,"
    "10101000\n";

// Gives the config loader its only instrument. It keeps a reference and owns nothing, so the
// instrument must outlive it; Instrument() uses it just for the one load.
class COwner : public CConfigFileOwner
{
public:
    explicit COwner(CTavikInstrument& instrument) : m_instrument(instrument) {}
    CInstrument* GetInstrument(const std::string& strCodename) override
    {
        // Every line of kszConfig starts with "Norrim", so each finds the instrument; any other
        // codename gets null.
        return strCodename == "Norrim" ? &m_instrument : nullptr;
    }
    std::string GetTabName(const std::string& strKey) override
    {
        return LookupModuleTabName(strKey);
    }
    void StripControlChars(std::string& strLine) override { CutAtControlChars(strLine); }

private:
    CTavikInstrument& m_instrument;
};

// Set once by Instrument() and then shared by the target, which writes the files there, and by the
// exit handler. It is a global because std::atexit takes a function without arguments.
std::string g_strFolder;

void RemoveFolder()
{
    RemoveFolderTree(g_strFolder);
}

// Builds the configured instrument on the first call and returns the same one afterwards.
// Configuring is thus paid for once per process, but the model still holds the profiles of the
// previous input when the next one is loaded.
CTavikInstrument& Instrument()
{
    static std::unique_ptr<CTavikInstrument> s_pInstrument;
    if (!s_pInstrument) {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/zokt-fuzz-prf-XXXXXX";
        const char* pszFolder = ::mkdtemp(szTemplate);
        if (pszFolder == nullptr) {
            std::abort();
        }
        g_strFolder = pszFolder;
        // Registered after g_strFolder was constructed, so at exit the handler runs before that
        // string is destroyed.
        std::atexit(RemoveFolder);
        s_pInstrument = std::make_unique<CTavikInstrument>();
        s_pInstrument->m_strModel = "Norrim";
        s_pInstrument->m_strFamily = "Norrim";
        s_pInstrument->m_strInDir = g_strFolder;
        s_pInstrument->BuildProfileFileMaps();
        COwner owner(*s_pInstrument);
        CConfigFileLoader loader(owner, nullptr);
        // The text is fixed, so a failure here is no finding about the input; without this stop,
        // every later input would run against an instrument that was not configured.
        if (!loader.LoadConfigText("ZOKT.cfg", kszConfig)) {
            std::abort();
        }
    }
    return *s_pInstrument;
}

// Checks that the stored profile count equals the list size, and that each profile has one value
// and one key per control, and likewise per system variable. These arrays run parallel to the
// control lists, so a different size would make an index valid in one and out of range in the
// other.
bool CountsHold(const CTavikInstrument& instrument)
{
    for (const CProfileType& type : instrument.m_aProfileTypes) {
        if (type.m_nProfiles != static_cast<int>(type.m_listProfiles.size())) {
            return false;
        }
        for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
            // The map is checked as well: each profile in the list must be found under its own
            // file name.
            if (pProfile->m_aValues.size() != type.m_pControls.size() ||
                pProfile->m_aKeys.size() != type.m_pControls.size() ||
                pProfile->m_aSysValues.size() != type.m_pSysVars.size() ||
                pProfile->m_aSysKeys.size() != type.m_pSysVars.size() ||
                type.m_mapFileToProfile.count(pProfile->m_strFileName) != 1) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CTavikInstrument& instrument = Instrument();
    // The folder is shared by all inputs, so files left by the previous one must go first;
    // otherwise a result would depend on the order of the inputs.
    instrument.DeleteProfileFiles(g_strFolder);

    const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
    const std::string strSeparator = "\n====\n";
    std::size_t nStart = 0;
    // For "A1\n====\nB2" the separator is found at 2, so the first part is "A1" and the next
    // starts at 2 + 6 = 8. No separator follows, so nEnd becomes 10, the part is "B2", and nStart
    // moves to 16, which ends the loop.
    while (nStart < strInput.size()) {
        std::size_t nEnd = strInput.find(strSeparator, nStart);
        if (nEnd == std::string::npos) {
            nEnd = strInput.size();
        }
        const std::string strPart = strInput.substr(nStart, nEnd - nStart);
        // Two separators in a row, or one at the very start, give an empty part, which has no
        // first byte to pick a name with.
        if (!strPart.empty()) {
            // The cast keeps bytes from 0x80 up positive: 0xFF is 255, and 255 % 8 = 7 gives
            // Default1.prf.
            const std::size_t nName =
                static_cast<unsigned char>(strPart[0]) % (sizeof(kaszNames) / sizeof(kaszNames[0]));
            const std::string strText = strPart.substr(1);
            WriteFileBytes(JoinPath(g_strFolder, kaszNames[nName]),
                           std::vector<unsigned char>(strText.begin(), strText.end()));
        }
        nStart = nEnd + strSeparator.size();
    }

    instrument.LoadInstrumentProfiles();
    if (!CountsHold(instrument)) {
        std::abort();
    }
    instrument.ReadDefaultProfileModes();
    // The id is that of the Interval entries in kszConfig, so the copy has a configured setting to
    // work on.
    instrument.CopySettingToProfiles(0xC070021C, "Adult", "ALL", g_strFolder);
    // The copy works on the folder, so the files are read again and the counts checked a second
    // time, now for a model that already held the profiles of the first load.
    instrument.LoadInstrumentProfiles();
    if (!CountsHold(instrument)) {
        std::abort();
    }
    return 0;
}
