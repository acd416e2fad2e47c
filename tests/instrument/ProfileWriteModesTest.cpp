// The format and modes a write uses come from the instrument's "defaultprofile.prf" of this
// write, never from a copy an earlier read left in the input folder.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "instrument/ConfigFileLoader.h"
#include "instrument/CustomProfileCount.h"
#include "support/PermissionBound.h"
#include "tests/instrument/OperationRig.h"
#include "tests/instrument/ProfileFileBench.h"

using namespace oprig;

namespace {

std::string FileText(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    ReadFileBytes(strPath, vec);
    return std::string(vec.begin(), vec.end());
}

// Hands the rig's instrument to the configuration loader.
class CRigInstrumentOwner : public CConfigTestOwner
{
public:
    explicit CRigInstrumentOwner(CTavikInstrument& instrument) : m_instrument(instrument) {}
    CInstrument* GetInstrument(const std::string& strCodename) override
    {
        return strCodename == m_instrument.m_strModel
                   ? &m_instrument
                   : CConfigTestOwner::GetInstrument(strCodename);
    }

private:
    CTavikInstrument& m_instrument;
};

const std::string kAdult2 = "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n"
                            "INFOTYPE_INST_PROFILE_LABEL,10,Adult,1,1\n"
                            "INFOTYPE_VD_SPO2_LIMIT_HIGH,6,97,1,1\n";
// A format-3 "defaultprofile.prf" with power-on and system-mode lines.
std::string Default3(const std::string& strSystemMode)
{
    return "#Version 3\n#InfoType,Type,Value,Sticky,Changeable,Comment\n"
           "C0100500,10206000,2,2,1,1,#INFOTYPE_INST_POWER_ON_PATIENT_MODE,\n"
           "C0100504,10206000,2," +
           strSystemMode + ",1,1,#INFOTYPE_INST_SYSTEM_MODE,\n";
}

// Loads the small Norrim configuration into the rig's instrument and gives it one profile, the
// Adult profile of format 2 read from InDir, as its power-on profile.
::testing::AssertionResult LoadPowerOnAdult(COperationRig& rig)
{
    CTavikInstrument& I = rig.Instrument();
    {
        CRigInstrumentOwner owner(I);
        CConfigFileLoader loader(owner, &rig.Wnd());
        if (!loader.LoadConfigText("ZOKT.cfg", MiniConfig("Norrim"))) {
            return ::testing::AssertionFailure() << "the configuration did not load";
        }
    }
    rig.PutFile("InDir/Adult1.prf", kAdult2);
    if (!I.LoadProfileFile("Adult1.prf")) {
        return ::testing::AssertionFailure() << "Adult1.prf did not load";
    }
    const int nAdult = I.FindProfileTypeIndex("Adult");
    if (nAdult < 0) {
        return ::testing::AssertionFailure() << "no Adult type";
    }
    CProfileType& adult = I.m_aProfileTypes[static_cast<std::size_t>(nAdult)];
    if (adult.m_listProfiles.size() != 1u) {
        return ::testing::AssertionFailure() << adult.m_listProfiles.size() << " Adult profiles";
    }
    adult.m_listProfiles.front()->m_bPowerOn = 1;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ProfileWriteModes, CopyLeftInInputFolderIsNotTakenForTheInstrumentsModes)
{
    struct Case
    {
        const char* pszCase;
        const char* pszVersionHeld; // the version the model holds before the write
        bool bInstrumentSendsModes; // the instrument lists its own "defaultprofile.prf"
        int nResult;
        const char* pszVersionWritten; // nullptr: nothing written
        const char* pszCopy;           // the name the copy is left under
    };
    const Case kCases[] = {
        // An earlier read gave format 2, the copy of some other day says 3: neither is the
        // instrument's own now, so nothing is written.
        {"read in format 2, instrument sends none", "2", false, 0, nullptr, "defaultprofile.prf"},
        // The reading would find the copy under any spelling of its name.
        {"a copy spelled otherwise, instrument sends none", "2", false, 0, nullptr,
         "DefaultProfile.PRF"},
        // Nothing read since start-up: no format is known, so nothing is written.
        {"nothing read, instrument sends none", "", false, 0, nullptr, "defaultprofile.prf"},
        // The instrument's own file decides, whatever the copy said.
        {"instrument sends its modes", "2", true, 1, "3", "defaultprofile.prf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszCase);
        COperationRig rig(ELink::Tcp, "Norrim");
        SimFileList store = {{"Adult1.prf", Bytes(kAdult2)}};
        if (c.bInstrumentSendsModes) {
            store.push_back({"defaultprofile.prf", Bytes(Default3("7"))});
        }
        rig.Config().vecProfiles = store;
        ASSERT_TRUE(rig.Start());
        CTavikInstrument& I = rig.Instrument();
        ASSERT_TRUE(LoadPowerOnAdult(rig));
        I.m_strProfileVersion = c.pszVersionHeld;
        rig.PutFile(std::string("InDir/") + c.pszCopy, Default3("1"));
        rig.PutFile("OutDir/Custom1.prf", "kept from the last write");
        rig.Wnd().Clear();
        g_nCustomProfileCount = 0;

        EXPECT_EQ(I.OnWrite(), c.nResult);
        rig.Stop();

        if (c.pszVersionWritten == nullptr) {
            EXPECT_EQ(rig.Wnd().StatusLines(),
                      std::vector<std::string>{"Incompatible file version on this instrument."});
            EXPECT_TRUE(rig.Sim().Uploads().empty());
            EXPECT_EQ(rig.FilesIn("OutDir"), std::vector<std::string>{"Custom1.prf"});
            EXPECT_FALSE(FileExists(rig.WorkPath("InDir/defaultprofile.prf")));
            continue;
        }
        const std::string strVersion = std::string("#Version ") + c.pszVersionWritten + "\n";
        EXPECT_EQ(FileText(rig.WorkPath("OutDir/Adult1.prf")).substr(0, strVersion.size()),
                  strVersion);
        // Only the instrument's own file gives a format.
        ASSERT_TRUE(c.bInstrumentSendsModes);
        EXPECT_EQ(FileText(rig.WorkPath("InDir/defaultprofile.prf")), Default3("7"));
        EXPECT_EQ(FileText(rig.WorkPath("OutDir/defaultprofile.prf")), Default3("7"));
        EXPECT_EQ(rig.UploadNames(), rig.FilesIn("OutDir"));
    }
}

// A copy that cannot be deleted would be read as the instrument's modes of this write when the
// instrument sends none, and keeps the instrument's own from being stored when it sends one.
// The write stops with the copy's name before anything is fetched, written or sent. The copy
// is another user's, in a sticky input folder that everyone may write to.
TEST(ProfileWriteModes, CopyThatCannotBeDeletedStopsTheWrite)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's file needs root to make";
    }
    for (const bool bInstrumentSendsModes : {false, true}) {
        SCOPED_TRACE(bInstrumentSendsModes ? "instrument sends its modes"
                                           : "instrument sends none");
        COperationRig rig(ELink::Tcp, "Norrim");
        SimFileList store = {{"Adult1.prf", Bytes(kAdult2)}};
        if (bInstrumentSendsModes) {
            store.push_back({"defaultprofile.prf", Bytes(Default3("7"))});
        }
        rig.Config().vecProfiles = store;
        CTavikInstrument& I = rig.Instrument();
        ASSERT_TRUE(LoadPowerOnAdult(rig));
        I.m_strProfileVersion = "2";
        const std::string strCopy = rig.PutFile("InDir/defaultprofile.prf", Default3("1"));
        const std::string strInDir = rig.WorkPath("InDir");
        rig.PutFile("OutDir/Custom1.prf", "kept from the last write");
        const uid_t nOther = 65534;
        ASSERT_EQ(::chown(strCopy.c_str(), nOther, nOther), 0);
        ASSERT_EQ(::chmod(strCopy.c_str(), 0644), 0);
        ASSERT_EQ(::chown(strInDir.c_str(), nOther, nOther), 0);
        ASSERT_EQ(::chmod(strInDir.c_str(), 01777), 0);
        rig.Wnd().Clear();
        g_nCustomProfileCount = 0;

        // The simulator runs in the child, which has no threads but its own.
        const int nResult = RunBoundByPermissions([&] {
            if (!rig.Start()) {
                return 255;
            }
            const int nWritten = I.OnWrite();
            rig.Stop();
            const bool bTold = rig.Wnd().StatusLines() ==
                               std::vector<std::string>{
                                   "defaultprofile.prf could not be deleted; nothing is written."};
            // Only the queries went out: no file read (0x73), no upload (0x72).
            bool bNothingFetched = rig.Sim().Uploads().empty();
            for (const std::pair<int, int>& code : rig.RequestCodes()) {
                bNothingFetched = bNothingFetched && code.first != 0x73 && code.first != 0x72;
            }
            return nWritten | (bTold ? 2 : 0) | (bNothingFetched ? 4 : 0);
        });
        ::chmod(strInDir.c_str(), 0755);
        ::chown(strInDir.c_str(), 0, 0);
        EXPECT_EQ(nResult, 6) << "bit 0: the result, bit 1: the line, bit 2: nothing fetched";
        EXPECT_EQ(rig.FilesIn("OutDir"), std::vector<std::string>{"Custom1.prf"});
        EXPECT_EQ(FileText(rig.WorkPath("OutDir/Custom1.prf")), "kept from the last write");
        EXPECT_EQ(FileText(strCopy), Default3("1"));
    }
}
