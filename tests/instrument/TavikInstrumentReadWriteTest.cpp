#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "instrument/CustomProfileCount.h"
#include "instrument/PlainMessage.h"
#include "support/PermissionBound.h"
#include "tests/instrument/OperationRig.h"

using namespace oprig;

namespace {

const std::string kDefaultText = "#Version 2\n#InfoType,Type,Value,Sticky,Changeable\n"
                                 "INFOTYPE_INST_POWER_ON_PATIENT_MODE,6,2,1,1\n"
                                 "INFOTYPE_INST_SYSTEM_MODE,6,0,1,1\n";

// What a Tavik instrument keeps: two of its own profiles, its modes and one file that is in
// none of the program's tables.
SimFileList TavikStore()
{
    return {
        {"Adult1.prf", Bytes(kProfileText + "INFOTYPE_A,6,1,1,1\n")},
        {"Custom1.prf", Bytes(kProfileText + "INFOTYPE_C,6,2,1,1\n")},
        {"Unlisted.prf", Bytes(kProfileText)},
        {"defaultprofile.prf", Bytes(kDefaultText)},
    };
}

std::string FileText(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    ReadFileBytes(strPath, vec);
    return std::string(vec.begin(), vec.end());
}

std::string Unframed(CInstrumentSim& sim)
{
    const std::vector<unsigned char> vec = sim.UnframedBytes();
    return std::string(vec.begin(), vec.end());
}

const std::string kCapacityBox = "Please check the device compatibility, Cannot write more than "
                                 "5 custom profiles to this device.";

CProfileType* TypeNamed(CTavikInstrument& instrument, const std::string& strName)
{
    const int nIndex = instrument.FindProfileTypeIndex(strName);
    return nIndex < 0 ? nullptr : &instrument.m_aProfileTypes[static_cast<std::size_t>(nIndex)];
}

CProfile* ProfileFile(CProfileType& type, const std::string& strFile)
{
    auto it = type.m_mapFileToProfile.find(strFile);
    return it == type.m_mapFileToProfile.end() ? nullptr : it->second;
}

std::string* ValueOf(CProfileType& type, CProfile& profile, const std::string& strInfoType)
{
    for (std::size_t i = 0; i < type.m_pControls.size(); ++i) {
        if (type.m_pControls[i]->m_strInfoType == strInfoType) {
            return &profile.m_aValues[i];
        }
    }
    return nullptr;
}

class ProfileOperation : public ::testing::TestWithParam<ELink>
{
protected:
    void SetUp() override { g_nCustomProfileCount = 0; }
    void TearDown() override { g_nCustomProfileCount = 0; }
};

} // namespace

// Read over every link: the input folder holds exactly the instrument's files of the model's
// table (an old file there is gone), the user saw no box, the link is closed.
TEST_P(ProfileOperation, ReadFetchesTheModelsProfilesIntoInDir)
{
    const std::string strFamily = GetParam() == ELink::Tls ? "Norrim" : "Tavik";
    COperationRig rig(GetParam(), strFamily, 57600);
    rig.Config().vecProfiles = TavikStore();
    ASSERT_TRUE(rig.Start());
    rig.PutFile("InDir/Stale.prf", "old");
    rig.PutFile("InDir/notes.txt", "kept");

    EXPECT_EQ(rig.Instrument().OnRead(), 1);
    EXPECT_TRUE(rig.LinkClosed());
    rig.Stop();

    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
    EXPECT_EQ(rig.FilesIn("InDir"), (std::vector<std::string>{"Adult1.prf", "Custom1.prf",
                                                              "defaultprofile.prf", "notes.txt"}));
    EXPECT_EQ(FileText(rig.WorkPath("InDir/Custom1.prf")), kProfileText + "INFOTYPE_C,6,2,1,1\n");
    EXPECT_EQ(rig.Instrument().m_nProtocolVersion, 0x1035);
    const std::vector<std::string> vecPosted = rig.Wnd().PostedLines();
    EXPECT_NE(std::find(vecPosted.begin(), vecPosted.end(),
                        "Reading profiles to " + rig.WorkPath("InDir") + "."),
              vecPosted.end());
    // The revision is asked first; the mode commands precede it and the profile read at 57600.
    const std::vector<std::pair<int, int>> vecCodes = rig.RequestCodes();
    ASSERT_FALSE(vecCodes.empty());
    EXPECT_EQ(vecCodes.front().first, 0x10);
    EXPECT_EQ(Unframed(rig.Sim()), GetParam() == ELink::Pty ? "GWVNQJBQZGWVNQJBQZ" : "");
}

// Write over every link after a read on the same instrument, with the shipped configuration:
// "defaultprofile.prf" is fetched again, the written profiles of OutDir reach the instrument
// byte for byte, and the link is closed after each operation.
TEST_P(ProfileOperation, WriteSendsTheOutputFolder)
{
    const std::string strFamily = GetParam() == ELink::Tls ? "Norrim" : "Tavik";
    COperationRig rig(GetParam(), strFamily, 57600);
    rig.Config().vecProfiles = TavikStore();
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(LoadShippedConfiguration(rig));
    ASSERT_EQ(rig.Instrument().OnRead(), 1);
    EXPECT_TRUE(rig.LinkClosed());
    const std::string strDefaultRead = FileText(rig.WorkPath("InDir/defaultprofile.prf"));
    DeleteFileAt(rig.WorkPath("InDir/defaultprofile.prf"));
    g_nCustomProfileCount = 1;

    EXPECT_EQ(rig.Instrument().OnWrite(), 1);
    EXPECT_TRUE(rig.LinkClosed());
    rig.Stop();

    EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
    EXPECT_TRUE(rig.Wnd().BoxTexts().empty());
    EXPECT_EQ(FileText(rig.WorkPath("InDir/defaultprofile.prf")), strDefaultRead);
    const std::vector<std::string> vecOut = rig.FilesIn("OutDir");
    EXPECT_NE(std::find(vecOut.begin(), vecOut.end(), "Custom1.prf"), vecOut.end());
    EXPECT_NE(std::find(vecOut.begin(), vecOut.end(), "defaultprofile.prf"), vecOut.end());
    const std::vector<SSimUpload> vecUploads = rig.Sim().Uploads();
    ASSERT_EQ(vecUploads.size(), vecOut.size());
    for (std::size_t i = 0; i < vecOut.size(); ++i) {
        SCOPED_TRACE(vecOut[i]);
        EXPECT_EQ(vecUploads[i].strName, vecOut[i]);
        EXPECT_TRUE(vecUploads[i].bComplete);
        EXPECT_EQ(std::string(vecUploads[i].vecBytes.begin(), vecUploads[i].vecBytes.end()),
                  FileText(rig.WorkPath("OutDir/" + vecOut[i])));
    }
    EXPECT_EQ(rig.Wnd().ProgressPositions().back(), 0);
    EXPECT_EQ(rig.Sim().ClientCount(), 2);
    EXPECT_EQ(Unframed(rig.Sim()), GetParam() == ELink::Pty ? "GWVNQJBQZGWVNQJBQZGWVNQJBQZ" : "");
}

INSTANTIATE_TEST_SUITE_P(Links, ProfileOperation,
                         ::testing::Values(ELink::Pty, ELink::Tcp, ELink::Tls), LinkName);

// Revision 0: a read fails silently, a write shows the time-out box; neither asks for profiles.
TEST(ProfileOperationFailures, RevisionZero)
{
    for (bool bWrite : {false, true}) {
        SCOPED_TRACE(bWrite ? "write" : "read");
        COperationRig rig(ELink::Tcp, "Tavik");
        rig.Config().wProtocolRev = 0;
        rig.Config().vecProfiles = TavikStore();
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(bWrite ? rig.Instrument().OnWrite() : rig.Instrument().OnRead(), 0);
        EXPECT_TRUE(rig.LinkClosed());
        rig.Stop();
        EXPECT_EQ(rig.RequestCodes(), (std::vector<std::pair<int, int>>{{0x10, -1}}));
        EXPECT_EQ(rig.Wnd().BoxTexts(),
                  bWrite ? std::vector<std::string>{kszTimeoutBox} : std::vector<std::string>{});
        EXPECT_TRUE(rig.FilesIn("InDir").empty());
    }
}

// A silent instrument: the waits time out with their box, the operations fail, the link goes.
TEST(ProfileOperationFailures, SilentInstrument)
{
    for (bool bWrite : {false, true}) {
        SCOPED_TRACE(bWrite ? "write" : "read");
        COperationRig rig(ELink::Tcp, "Tavik");
        rig.Config().vecFaults.push_back(SilenceAll());
        rig.Session().m_nAnswerLimitMs = 400; // every wait here runs out
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(bWrite ? rig.Instrument().OnWrite() : rig.Instrument().OnRead(), 0);
        EXPECT_EQ(g_nCommStatus, COMM_TIMEOUT);
        // The wait's own box; the write shows it once more for the missing revision.
        EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>(bWrite ? 2 : 1, kszTimeoutBox));
        EXPECT_TRUE(rig.LinkClosed());
    }
}

// Connection failures: the box of the status, result 0, nothing open, nothing sent.
TEST(ProfileOperationFailures, ConnectRefusedAndCredentialsMissing)
{
    for (bool bWrite : {false, true}) {
        SCOPED_TRACE(bWrite ? "write" : "read");
        {
            COperationRig rig(ELink::Tcp, "Tavik"); // nothing listens
            const int nFds = OpenDescriptorCount();
            EXPECT_EQ(bWrite ? rig.Instrument().OnWrite() : rig.Instrument().OnRead(), 0);
            EXPECT_EQ(g_nCommStatus, COMM_CONNECTION_FAILED);
            EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kszTimeoutBox});
            EXPECT_LE(OpenDescriptorCount(), nFds);
        }
        {
            COperationRig rig(ELink::Tls, "Morlan");
            ASSERT_TRUE(rig.Start(false));
            const int nFds = OpenDescriptorCount();
            EXPECT_EQ(bWrite ? rig.Instrument().OnWrite() : rig.Instrument().OnRead(), 0);
            EXPECT_EQ(g_nCommStatus, COMM_AUTH_MISSING);
            EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kszAuthenticationBox});
            EXPECT_LE(OpenDescriptorCount(), nFds);
            rig.Stop();
            EXPECT_EQ(rig.Sim().ClientCount(), 0);
        }
    }
}

// An instrument of another family than the one chosen: the session's refusal, nothing read or
// written.
TEST(ProfileOperationFailures, WrongModelForTheFamily)
{
    for (bool bWrite : {false, true}) {
        SCOPED_TRACE(bWrite ? "write" : "read");
        COperationRig rig(ELink::Tcp, "Morlan");
        rig.Config() = SSimConfig::ForFamily("Tavik");
        rig.Config().vecProfiles = TavikStore();
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(bWrite ? rig.Instrument().OnWrite() : rig.Instrument().OnRead(), 0);
        EXPECT_TRUE(rig.LinkClosed());
        rig.Stop();
        EXPECT_EQ(
            rig.Wnd().BoxTexts(),
            std::vector<std::string>{"Please setup your connection to communicate with Talvex 7"});
        EXPECT_TRUE(rig.FilesIn("InDir").empty());
        EXPECT_TRUE(rig.Sim().Uploads().empty());
    }
}

// A profile file of InDir that cannot be deleted would be loaded after the read as if the
// instrument had sent it: the read stops with the file's name before it connects, and the
// profiles shown stay those of the earlier read. The file is another user's, in a sticky input
// folder that everyone may write to.
TEST(ProfileOperationFailures, FileThatCannotBeDeletedStopsTheRead)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's file needs root to make";
    }
    COperationRig rig(ELink::Tcp, "Tavik");
    rig.Config().vecProfiles = TavikStore();
    ASSERT_TRUE(LoadShippedConfiguration(rig));
    CTavikInstrument& I = rig.Instrument();
    // The earlier read's file, which this read may delete, and the other user's.
    rig.PutFile("InDir/Custom1.prf", kProfileText + "INFOTYPE_INST_PROFILE_LABEL,10,Ward A,1,1\n");
    I.LoadInstrumentProfiles();
    const std::string strStale = rig.PutFile(
        "InDir/Custom2.prf", kProfileText + "INFOTYPE_INST_PROFILE_LABEL,10,Stale,1,1\n");
    const std::string strInDir = rig.WorkPath("InDir");
    const uid_t nOther = 65534;
    ASSERT_EQ(::chown(strStale.c_str(), nOther, nOther), 0);
    ASSERT_EQ(::chown(strInDir.c_str(), nOther, nOther), 0);
    ASSERT_EQ(::chmod(strInDir.c_str(), 01777), 0);
    rig.Wnd().Clear();

    // The simulator runs in the child, which has no threads but its own.
    const int nResult = RunBoundByPermissions([&] {
        if (!rig.Start()) {
            return 255;
        }
        const int nRead = I.OnRead();
        rig.Stop();
        const bool bTold =
            rig.Wnd().StatusLines() ==
            std::vector<std::string>{"Custom2.prf could not be deleted; nothing is read."};
        const bool bNotConnected = rig.Sim().ClientCount() == 0 && rig.RequestCodes().empty();
        CProfileType* pCustom = TypeNamed(I, "User Defined");
        const bool bAsBefore = pCustom != nullptr && pCustom->m_nProfiles == 1 &&
                               ProfileFile(*pCustom, "Custom1.prf") != nullptr &&
                               ProfileFile(*pCustom, "Custom1.prf")->m_strName == "Ward A";
        return nRead | (bTold ? 2 : 0) | (bNotConnected ? 4 : 0) | (bAsBefore ? 8 : 0);
    });
    ::chmod(strInDir.c_str(), 0755);
    ::chown(strInDir.c_str(), 0, 0);
    EXPECT_EQ(nResult, 14)
        << "bit 0: the result, bit 1: the line, bit 2: not connected, bit 3: profiles kept";
    EXPECT_EQ(rig.FilesIn("InDir"), std::vector<std::string>{"Custom2.prf"});
}

// Six custom profiles for an instrument of the smaller profile set: the capacity box and
// nothing written, except on a Quillet.
TEST(ProfileOperationFailures, CapacityExceeded)
{
    struct Case
    {
        const char* pszFamily;
        unsigned char nProfileSet;
        int nCustom;
        bool bRefused;
    };
    const Case kCases[] = {
        {"Tavik", 10, 6, true}, {"Tavik", 10, 5, false},   {"Tavik", 11, 8, false},
        {"Tavik", 11, 9, true}, {"Quillet", 10, 6, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszFamily) + " set " + std::to_string(c.nProfileSet) + " with " +
                     std::to_string(c.nCustom));
        COperationRig rig(ELink::Tcp, c.pszFamily);
        rig.Config().nProfileSet = c.nProfileSet;
        rig.Config().vecProfiles = TavikStore();
        ASSERT_TRUE(rig.Start());
        g_nCustomProfileCount = c.nCustom;
        const int nResult = rig.Instrument().OnWrite();
        g_nCustomProfileCount = 0;
        EXPECT_TRUE(rig.LinkClosed());
        rig.Stop();
        if (c.bRefused) {
            EXPECT_EQ(nResult, 0);
            ASSERT_EQ(rig.Wnd().Boxes().size(), 1u);
            EXPECT_EQ(rig.Wnd().Boxes()[0].strText, kCapacityBox);
            EXPECT_EQ(rig.Wnd().Boxes()[0].strCaption, "Error");
            EXPECT_EQ(rig.Wnd().Boxes()[0].eIcon, MB_ICON_NONE);
            EXPECT_TRUE(rig.Sim().Uploads().empty());
            EXPECT_TRUE(rig.FilesIn("OutDir").empty());
        } else {
            EXPECT_EQ(
                std::count(rig.Wnd().BoxTexts().begin(), rig.Wnd().BoxTexts().end(), kCapacityBox),
                0);
        }
    }
}

// The whole road with the shipped configuration: read an instrument's profiles into the
// model, change a value, write them back, and read them again from the instrument.
TEST(ProfileRoundTrip, ReadEditWriteAndReadAgain)
{
    for (ELink eLink : {ELink::Tcp, ELink::Pty}) {
        SCOPED_TRACE(eLink == ELink::Tcp ? "tcp" : "pty");
        COperationRig rig(eLink, "Tavik", 57600);
        rig.Config().vecProfiles = {
            {"Custom1.prf", Bytes(kProfileText + "INFOTYPE_INST_PROFILE_LABEL,10,Ward A,1,1\n"
                                                 "INFOTYPE_VD_SPO2_LIMIT_HIGH,6,97,1,1\n"
                                                 "INFOTYPE_VD_SPO2_LIMIT_CONTROL,6,1,1,1\n")},
            {"Custom2.prf", Bytes(kProfileText + "INFOTYPE_INST_PROFILE_LABEL,10,Ward B,1,1\n")},
            {"Adult1.prf", Bytes(kProfileText + "INFOTYPE_INST_PROFILE_LABEL,10,Adult,1,1\n")},
            {"defaultprofile.prf", Bytes(kDefaultText)},
        };
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(LoadShippedConfiguration(rig));
        CTavikInstrument& instrument = rig.Instrument();

        ASSERT_EQ(instrument.OnRead(), 1);
        CProfileType* pCustom = TypeNamed(instrument, "User Defined");
        ASSERT_NE(pCustom, nullptr);
        ASSERT_EQ(pCustom->m_nProfiles, 2);
        CProfile* pWardA = ProfileFile(*pCustom, "Custom1.prf");
        ASSERT_NE(pWardA, nullptr);
        EXPECT_EQ(pWardA->m_strName, "Ward A");
        std::string* pHigh = ValueOf(*pCustom, *pWardA, "INFOTYPE_VD_SPO2_LIMIT_HIGH");
        ASSERT_NE(pHigh, nullptr);
        EXPECT_EQ(*pHigh, "97");

        *pHigh = "93";
        g_nCustomProfileCount = pCustom->m_nProfiles;
        EXPECT_EQ(instrument.OnWrite(), 1);
        g_nCustomProfileCount = 0;
        EXPECT_TRUE(rig.LinkClosed());
        const std::vector<std::string> vecUploads = rig.UploadNames();
        EXPECT_EQ(vecUploads, rig.FilesIn("OutDir"));
        for (const char* pszName : {"Custom1.prf", "Custom2.prf", "defaultprofile.prf"}) {
            EXPECT_NE(std::find(vecUploads.begin(), vecUploads.end(), pszName), vecUploads.end())
                << pszName;
        }
        EXPECT_NE(
            FileText(rig.WorkPath("OutDir/Custom1.prf")).find("INFOTYPE_VD_SPO2_LIMIT_HIGH,6,93,"),
            std::string::npos);

        // What the instrument now keeps reads back into the model.
        instrument.DeleteAllProfiles();
        ASSERT_EQ(instrument.OnRead(), 1);
        pCustom = TypeNamed(instrument, "User Defined");
        pWardA = ProfileFile(*pCustom, "Custom1.prf");
        ASSERT_NE(pWardA, nullptr);
        EXPECT_EQ(*ValueOf(*pCustom, *pWardA, "INFOTYPE_VD_SPO2_LIMIT_HIGH"), "93");
        EXPECT_TRUE(rig.LinkClosed());
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        EXPECT_TRUE(rig.Wnd().BoxTexts().empty()) << rig.Wnd().BoxTexts().front();
        rig.Stop();
        // Every operation sent the mode commands after its connect: read, write, read.
        EXPECT_EQ(Unframed(rig.Sim()),
                  eLink == ELink::Pty ? "GWVNQJBQZGWVNQJBQZGWVNQJBQZGWVNQJBQZGWVNQJBQZ" : "");
    }
}

// A ZRS send refused by an instrument that does not take ZRS leaves the session's
// configuration type at ZRS; the profile and trend operations that follow must not be refused
// for it.
TEST(ProfileOperationFailures, NoZrsRefusalAfterAZrsSend)
{
    const char* const kZrsBox =
        "Please check the device compatibility, Cannot write ZRS Config to this device.";
    for (const char* pszOperation : {"read", "write", "trend"}) {
        SCOPED_TRACE(pszOperation);
        COperationRig rig(ELink::Tcp, "Norrim");
        rig.Config().bZrsCapable = false;
        rig.Config().vecProfiles = TavikStore();
        rig.Config().vecTrendArchives = {{"Trend.zip", Bytes("zip")}};
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(LoadShippedConfiguration(rig));
        rig.PutFile("ZRS/Client/CACert/root.pem", "ca");
        EXPECT_EQ(rig.Instrument().PrepareForZRSSSLConfig(true), -1);
        EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kZrsBox});
        EXPECT_EQ(rig.Session().m_nConfigType, 3);

        int nResult = 0;
        if (std::string(pszOperation) == "read") {
            nResult = rig.Instrument().OnRead();
        } else if (std::string(pszOperation) == "write") {
            ASSERT_EQ(rig.Instrument().OnRead(), 1);
            g_nCustomProfileCount = 1;
            nResult = rig.Instrument().OnWrite();
            g_nCustomProfileCount = 0;
        } else {
            nResult = rig.Instrument().OnGetTrendData(rig.WorkPath("Trend"), false);
        }
        EXPECT_EQ(nResult, 1);
        EXPECT_EQ(rig.Wnd().BoxTexts(), std::vector<std::string>{kZrsBox});
        EXPECT_EQ(rig.Session().m_nConfigType, 3); // still what was sent last
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        EXPECT_TRUE(rig.LinkClosed());
    }
}
