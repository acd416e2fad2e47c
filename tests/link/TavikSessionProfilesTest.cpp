// Reading profile files from the simulated instrument into InDir, and removing a profile: which
// names each model and revision asks for and stores, both command generations, and the faults
// that must leave no partial file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "TcpSimSession.h"
#include "link/IapFrame.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"
#include "sim/SimBytes.h"

using namespace simsession;

namespace {

// "<strPrefix>1.prf" to "<strPrefix>8.prf".
std::vector<std::string> Numbered1To8(const std::string& strPrefix)
{
    std::vector<std::string> vec;
    for (int i = 1; i <= 8; ++i) {
        vec.push_back(strPrefix + std::to_string(i) + ".prf");
    }
    return vec;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> vec;
    for (const std::vector<std::string>& part : parts) {
        vec.insert(vec.end(), part.begin(), part.end());
    }
    return vec;
}

// The names a model asks for, in the order it asks: indices 0 to 11 are the same for every
// table.
const std::vector<std::string> kFirst12 = Joined(
    {{"Instrument1.prf", "Adult1.prf", "Neonatal1.prf", "Pediatric1.prf"}, Numbered1To8("Custom")});
const std::vector<std::string> kTavik13 = Joined({kFirst12, {"defaultprofile.prf"}});
const std::vector<std::string> kMorlan14 = Joined({kTavik13, {"CCHD1.prf"}});
const std::vector<std::string> kMorlan15 = Joined({kMorlan14, {"SpotCheck1.prf"}});
const std::vector<std::string> kNorrim24 =
    Joined({kFirst12,
            {"RemoteTavikAdult1.prf", "RemoteTavikNeonatal1.prf", "RemoteTavikPediatric1.prf"},
            Numbered1To8("RemoteTavikCustom"),
            {"defaultprofile.prf"}});
const std::vector<std::string> kNorrim26 =
    Joined({kNorrim24, {"SpotCheck1.prf", "RemoteTavikSpotcheck1.prf"}});

std::vector<std::string> Sorted(std::vector<std::string> vec)
{
    std::sort(vec.begin(), vec.end(), [](const std::string& a, const std::string& b) {
        const int n = CompareNoCase(a, b);
        return n != 0 ? n < 0 : a < b;
    });
    return vec;
}

// Every name of every table, and one no table knows, each 130 bytes (two chunks).
SimFileList EveryProfile()
{
    const std::vector<std::string> vecNames = Joined({kNorrim26, {"CCHD1.prf", "Foreign.prf"}});
    SimFileList vec;
    for (const std::string& strName : vecNames) {
        vec.emplace_back(strName, Content(strName, 130));
    }
    return vec;
}

// The names of the old open-file requests (71 00 slot name).
std::vector<std::string> OldOpened(STcpSimSession& s)
{
    std::vector<std::string> vec;
    for (const Bytes& frame : s.Frames(0x71)) {
        if (frame[3] == 0x00) {
            vec.emplace_back(frame.begin() + 5, frame.end() - 2);
        }
    }
    return vec;
}

// New-generation chunk requests for offset 0: one per file transferred.
std::size_t NewFilesRead(STcpSimSession& s)
{
    std::size_t n = 0;
    for (const Bytes& frame : s.Frames(0x73)) {
        n += frame[3] == 0x05 && frame[5] == 0 && frame[6] == 0 && frame[7] == 0 && frame[8] == 0;
    }
    return n;
}

// The offset a new-generation chunk request (73 05 session offset) asks for.
std::uint32_t ChunkOffset(const SSimRequest& request)
{
    const Bytes& p = request.vecPayload;
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) |
           p[6];
}

// The answer to a chunk request: up to nStep bytes of the file from the offset asked for.
Bytes ChunkAnswer(const SSimRequest& request, const Bytes& vecFile, std::size_t nStep)
{
    const std::size_t nOffset = std::min<std::size_t>(ChunkOffset(request), vecFile.size());
    const std::size_t nTake = std::min(nStep, vecFile.size() - nOffset);
    const bool bLast = nOffset + nTake >= vecFile.size();
    const Bytes vecChunk(vecFile.begin() + static_cast<long>(nOffset),
                         vecFile.begin() + static_cast<long>(nOffset + nTake));
    return SimHeadAndData(
        {0x73, static_cast<unsigned char>(bLast ? 0x08 : 0x06), request.vecPayload[2], 0x00},
        vecChunk);
}

} // namespace

TEST(ReadProfiles, NamesByModelAndRevision)
{
    struct Case
    {
        const char* pszFamily;
        std::uint16_t wRev;
        std::vector<std::string> vecStored; // empty with a box: the family check failed
        int nRange;
        const char* pszBox;
    };
    const char* const kOther = "Please setup your connection to communicate with instrument";
    const Case kCases[] = {
        // Below 0x1020 the model is asked by text, which only Tavik and Norrim answer with a
        // known name.
        {"Tavik", 0x1016, kTavik13, 13, nullptr},
        {"Tavik", 0x1017, kTavik13, 13, nullptr},
        {"Tavik", 0x1028, kTavik13, 13, nullptr},
        {"Tavik", 0x1029, kTavik13, 13, nullptr},
        {"Tavik", 0x1032, kTavik13, 13, nullptr},
        {"Tavik", 0x1033, kTavik13, 13, nullptr},
        {"Tavik", 0x1035, kTavik13, 13, nullptr},
        {"Norrim", 0x1016, kNorrim24, 24, nullptr},
        {"Norrim", 0x1017, kNorrim24, 24, nullptr},
        {"Norrim", 0x1028, kNorrim24, 24, nullptr},
        {"Norrim", 0x1029, kNorrim24, 24, nullptr},
        {"Norrim", 0x1032, kNorrim24, 24, nullptr},
        {"Norrim", 0x1033, kNorrim26, 26, nullptr},
        {"Norrim", 0x1035, kNorrim26, 26, nullptr},
        {"Morlan", 0x1016, {}, 0, kOther},
        {"Morlan", 0x1017, {}, 0, kOther},
        {"Morlan", 0x1028, kTavik13, 14, nullptr},
        {"Morlan", 0x1029, kTavik13, 14, nullptr},
        {"Morlan", 0x1032, kMorlan14, 14, nullptr},
        {"Morlan", 0x1033, kMorlan14, 14, nullptr},
        {"Morlan", 0x1035, kMorlan15, 14, nullptr},
        {"Quillet", 0x1016, {}, 0, kOther},
        {"Quillet", 0x1017, {}, 0, kOther},
        {"Quillet", 0x1028, {"Instrument1.prf"}, 1, nullptr},
        {"Quillet", 0x1029, {"Instrument1.prf"}, 1, nullptr},
        {"Quillet", 0x1032, {"Instrument1.prf"}, 1, nullptr},
        {"Quillet", 0x1033, {"Instrument1.prf"}, 1, nullptr},
        {"Quillet", 0x1035, {"Instrument1.prf"}, 1, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Format("%s %04X", c.pszFamily, c.wRev));
        STcpSimSession s(c.pszFamily, c.wRev);
        s.Config().vecProfiles = EveryProfile();
        ASSERT_TRUE(s.Start());
        const int nResult = s.session.ReadProfiles(24);
        s.Finish();

        const bool bNew = c.wRev >= 0x1029;
        if (c.pszBox != nullptr) {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(s.window.BoxTexts(), std::vector<std::string>{c.pszBox});
            EXPECT_TRUE(s.Frames(0x71).empty());
            EXPECT_TRUE(s.Frames(0x73).empty());
            EXPECT_TRUE(s.InDirNames().empty());
            continue;
        }
        EXPECT_EQ(nResult, 1);
        EXPECT_TRUE(s.window.BoxTexts().empty());
        EXPECT_EQ(s.window.ProgressRanges(), std::vector<int>{c.nRange});
        EXPECT_EQ(s.window.PostedLines(),
                  std::vector<std::string>{s.Line("Reading profiles to %W/InDir.")});
        if (bNew) {
            // The instrument lists everything it keeps; every listed file is transferred.
            EXPECT_EQ(NewFilesRead(s), EveryProfile().size());
            EXPECT_TRUE(s.Frames(0x71).empty());
        } else {
            EXPECT_EQ(OldOpened(s), c.vecStored);
            EXPECT_TRUE(s.Frames(0x73).empty());
        }
        EXPECT_EQ(s.InDirNames(), Sorted(c.vecStored));
        for (const std::string& strName : c.vecStored) {
            EXPECT_EQ(s.InDirFile(strName), Content(strName, 130)) << strName;
        }
    }
}

TEST(ReadProfiles, EdgesOfTheRequest)
{
    struct Case
    {
        const char* name;
        const char* pszFamily; // also m_strModel; "instrument" is a model of no family
        std::uint16_t wRev;
        int nWhich;
        SimFileList vecProfiles;
        int nResult;
        std::vector<std::string> vecStored;
        std::vector<int> vecRanges;
        std::vector<std::string> vecBoxes;
    };
    const SimFileList kSome = {{"Adult1.prf", Content("a", 300)},
                               {"defaultprofile.prf", Content("d", 40)},
                               {"Custom1.prf", Content("c", 10)}};
    const Case kCases[] = {
        {"revision 0 reads nothing", "Tavik", 0x0000, 24, kSome, 0, {}, {}, {}},
        {"an index outside the table", "Tavik", 0x1035, 26, kSome, 0, {}, {}, {}},
        {"a negative index", "Tavik", 0x1035, -1, kSome, 0, {}, {}, {}},
        {"defaultprofile alone, new: no range, the list stops once it came",
         "Tavik",
         0x1035,
         23,
         kSome,
         1,
         {"defaultprofile.prf"},
         {},
         {}},
        {"defaultprofile alone, old",
         "Tavik",
         0x1028,
         23,
         kSome,
         1,
         {"defaultprofile.prf"},
         {},
         {}},
        {"one Norrim name on a Tavik instrument",
         "Tavik",
         0x1035,
         12,
         {{"RemoteTavikAdult1.prf", Content("r", 5)}},
         1,
         {"RemoteTavikAdult1.prf"},
         {13},
         {}},
        {"a model of no family: nothing stored, every file still read",
         "instrument",
         0x1035,
         24,
         kSome,
         1,
         {},
         {},
         {}},
        {"a model of no family, old: nothing asked",
         "instrument",
         0x1028,
         24,
         kSome,
         0,
         {},
         {},
         {}},
        {"new: an empty instrument ends its list at once",
         "Tavik",
         0x1035,
         24,
         {},
         1,
         {},
         {13},
         {}},
        {"old: the last name refused fails the read",
         "Tavik",
         0x1028,
         24,
         {{"Instrument1.prf", Content("i", 3)},
          {"Adult1.prf", Content("a", 3)},
          {"Neonatal1.prf", Content("n", 3)},
          {"Pediatric1.prf", Content("p", 3)},
          {"Custom1.prf", Content("1", 3)},
          {"Custom2.prf", Content("2", 3)},
          {"Custom3.prf", Content("3", 3)},
          {"Custom4.prf", Content("4", 3)},
          {"Custom5.prf", Content("5", 3)},
          {"Custom6.prf", Content("6", 3)},
          {"Custom7.prf", Content("7", 3)},
          {"Custom8.prf", Content("8", 3)}},
         0,
         kFirst12,
         {13},
         {}},
        {"old: five refused names in a row end the list",
         "Tavik",
         0x1028,
         24,
         {{"Instrument1.prf", Content("i", 3)}, {"Custom8.prf", Content("8", 3)}},
         0,
         {"Instrument1.prf"},
         {13},
         {kszTimeoutBox}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        STcpSimSession s(c.pszFamily, c.wRev);
        s.Config().vecProfiles = c.vecProfiles;
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.session.ReadProfiles(c.nWhich), c.nResult);
        s.Finish();
        EXPECT_EQ(s.InDirNames(), Sorted(c.vecStored));
        EXPECT_EQ(s.window.ProgressRanges(), c.vecRanges);
        EXPECT_EQ(s.window.BoxTexts(), c.vecBoxes);
        for (const std::string& strName : c.vecStored) {
            for (const auto& file : c.vecProfiles) {
                if (file.first == strName) {
                    EXPECT_EQ(s.InDirFile(strName), file.second) << strName;
                }
            }
        }
        if (c.nWhich < 0 || c.nWhich > 25 || c.wRev == 0) {
            EXPECT_TRUE(s.Frames(0x71).empty());
            EXPECT_TRUE(s.Frames(0x73).empty());
        }
    }
}

TEST(ReadProfiles, ModelOfNoFamilyReadsEveryListedFile)
{
    STcpSimSession s("instrument", 0x1035);
    s.Config().vecProfiles = {{"Adult1.prf", Content("a", 300)}, {"x.prf", Content("x", 1)}};
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.ReadProfiles(24), 1);
    s.Finish();
    EXPECT_EQ(NewFilesRead(s), 2u);
    EXPECT_TRUE(s.InDirNames().empty());
    EXPECT_EQ(s.window.ProgressPositions(), (std::vector<int>{0, 0, 0, 0}));
}

// Chunks that do not come in whole steps of 128 bytes: the next request asks for the offset
// behind what actually arrived, and the stored file is the instrument's byte for byte.
TEST(ReadProfiles, OffsetFollowsTheDataReceived)
{
    STcpSimSession s("Tavik", 0x1035);
    const Bytes vecFile = Content("Adult1.prf", 250);
    s.Config().vecProfiles = {{"Adult1.prf", vecFile}};
    std::vector<std::uint32_t> vecOffsets;
    s.Sim().SetHandler(0x73, 0x05, [&](const SSimRequest& request) {
        vecOffsets.push_back(ChunkOffset(request));
        s.Sim().Answer(ChunkAnswer(request, vecFile, 100));
    });
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.ReadProfiles(1), 1);
    s.Finish();
    EXPECT_EQ(vecOffsets, (std::vector<std::uint32_t>{0, 100, 200}));
    EXPECT_EQ(s.InDirFile("Adult1.prf"), vecFile);
}

// Every fault in the middle of a file fails the read and leaves no partial file in InDir.
TEST(ReadProfiles, FaultsMidFileLeaveNoPartialFile)
{
    struct Case
    {
        const char* name;
        std::uint16_t wRev;
        SSimFault fault;
        int nStatus;
    };
    // The faults hit the second chunk of the second file: the first file is whole.
    SSimFault shortNew = Fault(ESimFault::Replace, 0x73, 0x05, 2);
    shortNew.vecBytes = {0x73, 0x06};
    SSimFault shortOld = Fault(ESimFault::Replace, 0x71, 0x01, 2);
    shortOld.vecBytes = {0x71, 0x01};
    SSimFault emptyMore = Fault(ESimFault::Replace, 0x73, 0x05, 2);
    emptyMore.vecBytes = {0x73, 0x06, 0x21, 0x01};
    SSimFault noMore = Fault(ESimFault::ErrorCode, 0x73, 0x05, 2);
    noMore.nCode = 4;
    const Case kCases[] = {
        {"new, link dropped", 0x1035, Fault(ESimFault::Drop, 0x73, 0x05, 2), COMM_TIMEOUT},
        {"old, link dropped", 0x1028, Fault(ESimFault::Drop, 0x71, 0x01, 2), COMM_TIMEOUT},
        {"new, bad checksum", 0x1035, Fault(ESimFault::BadChecksum, 0x73, 0x05, 2), COMM_TIMEOUT},
        {"old, bad checksum", 0x1028, Fault(ESimFault::BadChecksum, 0x71, 0x01, 2), COMM_TIMEOUT},
        {"new, answer too short for a chunk", 0x1035, shortNew, COMM_CHECKSUM_ERROR},
        {"old, answer too short for a chunk", 0x1028, shortOld, COMM_CHECKSUM_ERROR},
        {"new, more follows without data", 0x1035, emptyMore, COMM_CHECKSUM_ERROR},
        {"new, no further file during a read", 0x1035, noMore, COMM_SUCCESS},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        STcpSimSession s("Tavik", c.wRev);
        s.session.m_nAnswerLimitMs = 300; // a damaged answer is waited out
        s.Config().vecProfiles = {{"Instrument1.prf", Content("i", 20)},
                                  {"Adult1.prf", Content("a", 300)}};
        s.Config().vecFaults.push_back(c.fault);
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.session.ReadProfiles(24), 0);
        EXPECT_EQ(g_nCommStatus, c.nStatus);
        s.Finish();
        // The first file was whole and stays; the broken one is gone.
        EXPECT_EQ(s.InDirNames(), std::vector<std::string>{"Instrument1.prf"});
        EXPECT_FALSE(s.session.m_fileDownload.is_open());
    }
}

// An error answer that is no failure, with the chunk behind it in the same write: the wait
// that follows finds the chunk among the bytes already read, and the file arrives whole at
// once instead of failing after a time-out.
TEST(ReadProfiles, ChunkBehindAnErrorAnswerInOneReadIsKept)
{
    for (const std::size_t nSkip : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(nSkip == 0 ? "first chunk" : "second chunk");
        STcpSimSession s("Tavik", 0x1035);
        const Bytes vecFile = Content("Adult1.prf", 300);
        s.Config().vecProfiles = {{"Adult1.prf", vecFile}};
        SSimFault fault = Fault(ESimFault::UnrelatedFirst, 0x73, 0x05, static_cast<int>(nSkip));
        fault.vecBytes = {0x73, 0x0B, kSimCodeBadOffset};
        s.Config().vecFaults.push_back(fault);
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.session.ReadProfiles(24), 1);
        EXPECT_EQ(g_nCommStatus, COMM_SUCCESS);
        s.Finish();
        EXPECT_EQ(s.InDirFile("Adult1.prf"), vecFile);
        EXPECT_TRUE(s.window.BoxTexts().empty());
    }
}

// Five answers that are neither data nor a failure end the file as a failure, whether each
// arrives in a read of its own or all in one.
TEST(ReadProfiles, FiveRefusedChunksFailTheFile)
{
    for (const bool bSpaced : {true, false}) {
        SCOPED_TRACE(bSpaced ? "spaced" : "in one write");
        STcpSimSession s("Tavik", 0x1035);
        const Bytes vecFile = Content("Adult1.prf", 300);
        s.Config().vecProfiles = {{"Adult1.prf", vecFile}};
        s.Sim().SetHandler(0x73, 0x05, [&](const SSimRequest& request) {
            if (ChunkOffset(request) == 0) {
                s.Sim().Answer(ChunkAnswer(request, vecFile, 128));
                return;
            }
            const Bytes vecError = BuildIapFrame({0x73, 0x0B, 0x03});
            Bytes vecBurst;
            for (int i = 0; i < 5; ++i) {
                if (bSpaced) {
                    s.harness->Tcp().Write(vecError.data(), vecError.size());
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                } else {
                    vecBurst.insert(vecBurst.end(), vecError.begin(), vecError.end());
                }
            }
            if (!bSpaced) {
                s.harness->Tcp().Write(vecBurst.data(), vecBurst.size());
            }
        });
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.session.ReadProfiles(24), 0);
        s.Finish();
        EXPECT_TRUE(s.InDirNames().empty());
        // The fifth refusal ends the file, not a time-out.
        EXPECT_TRUE(s.window.BoxTexts().empty());
    }
}

// An answer to a list request that is no list entry (an error answer that is not "no further
// file") names no file: what the instrument then sends is read and dropped, and the file read
// before keeps its own bytes.
TEST(ReadProfiles, ListAnswerWithoutANameStoresNothing)
{
    STcpSimSession s("Tavik", 0x1035);
    const Bytes vecAdult = Content("Adult1.prf", 200);
    const Bytes vecOther = Content("Other", 150);
    const Bytes* pServed = &vecAdult;
    int nListed = 0;
    s.Sim().SetHandler(0x73, 0x01, [&](const SSimRequest& request) {
        const unsigned char nSession = request.vecPayload[2];
        switch (nListed++) {
        case 0: {
            Bytes vec = {0x73, 0x02, nSession, 0, 0, 0, 200, 0};
            const std::string strName = "Adult1.prf";
            vec.insert(vec.end(), strName.begin(), strName.end());
            s.Sim().Answer(vec);
            break;
        }
        case 1:
            // The instrument moves on to a file it does not name.
            pServed = &vecOther;
            s.Sim().AnswerError(0x73, 0x05);
            break;
        default:
            s.Sim().AnswerError(0x73, kSimCodeNoMoreFiles);
            break;
        }
    });
    s.Sim().SetHandler(0x73, 0x05, [&](const SSimRequest& request) {
        s.Sim().Answer(ChunkAnswer(request, *pServed, 128));
    });
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.ReadProfiles(24), 1);
    s.Finish();
    EXPECT_EQ(nListed, 3);
    EXPECT_EQ(NewFilesRead(s), 2u); // the unnamed file was read to its end all the same
    EXPECT_EQ(s.InDirNames(), std::vector<std::string>{"Adult1.prf"});
    EXPECT_EQ(s.InDirFile("Adult1.prf"), vecAdult);
}

// The input folder is found whatever its case; a file that cannot be created there fails the
// read (and what stands in its place is left alone).
TEST(ReadProfiles, TheInputFolder)
{
    struct Case
    {
        const char* name;
        std::uint16_t wRev;
        const char* pszMade; // made before the read
        int nResult;
        const char* pszFile; // the stored file
    };
    const Case kCases[] = {
        {"a folder of another case, new", 0x1035, "indir", 1, "indir/Instrument1.prf"},
        {"a folder of another case, old", 0x1028, "INDIR", 1, "INDIR/Instrument1.prf"},
        {"a folder where the file goes, new", 0x1035, "InDir/Instrument1.prf", 0, nullptr},
        {"a folder where the file goes, old", 0x1028, "InDir/Instrument1.prf", 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        STcpSimSession s("Quillet", c.wRev);
        s.Config().vecProfiles = {{"Instrument1.prf", Content("i", 20)}};
        s.MakeFolders(s.work / c.pszMade);
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.session.ReadProfiles(24), c.nResult);
        s.Finish();
        if (c.pszFile != nullptr) {
            EXPECT_EQ(s.InDirFile("Instrument1.prf"), Content("i", 20));
            EXPECT_TRUE(FileExists(s.work / c.pszFile));
        } else {
            EXPECT_TRUE(FolderExists(s.work / c.pszMade));
        }
    }
}

TEST(RemoveProfile, AskedByNameWithTheOldCommand)
{
    STcpSimSession s("Norrim", 0x1035);
    s.Config().vecProfiles = {{"Custom3.prf", Content("c", 5)}};
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.session.RemoveProfile("Custom3.prf"), 1);
    EXPECT_EQ(s.session.RemoveProfile("Custom4.prf"), 0); // the instrument has none
    EXPECT_EQ(s.session.m_nNakCode, kSimCodeNoSuchFile);
    s.Finish();
    const std::vector<Bytes> vecFrames = s.Frames(0x70);
    ASSERT_EQ(vecFrames.size(), 2u);
    Bytes vecPayload = {0x70, 0x02};
    const std::string strName = "Custom3.prf";
    vecPayload.insert(vecPayload.end(), strName.begin(), strName.end());
    EXPECT_EQ(vecFrames[0], BuildIapFrame(vecPayload));
    EXPECT_EQ(s.Sim().RemovedProfiles(), std::vector<std::string>{"Custom3.prf"});
    EXPECT_TRUE(s.Sim().ProfileFiles().empty());
}

TEST(CountFiles, EntriesOfAFolder)
{
    CTempFolder temp;
    temp.WriteFile("three/a.prf", "1");
    temp.WriteFile("three/b.prf", "1");
    temp.WriteFile("three/C.PRF", "1");
    temp.WriteFile("mixed/a.txt", "1");
    temp.WriteFile("mixed/noext", "1");
    temp.WriteFile("mixed/sub/x.prf", "1");
    CreateFolder(temp / "empty");
    temp.WriteFile("ZRS/Client/key/k.pem", "1");
    struct Case
    {
        const char* pszFolder;
        const char* pszPattern;
        int nCount;
    };
    const Case kCases[] = {
        {"three", ".prf", 3}, {"three", ".*", 3},          {"mixed", ".*", 3},
        {"mixed", ".prf", 0}, {"empty", ".*", 0},          {"empty", ".prf", 0},
        {"missing", ".*", 0}, {"zrs/client/Key", ".*", 1},
    };
    CTavikSession session;
    for (const Case& c : kCases) {
        EXPECT_EQ(session.CountFiles(temp / c.pszFolder, c.pszPattern), c.nCount)
            << c.pszFolder << " " << c.pszPattern;
    }
    EXPECT_EQ(session.CountFiles("", ".*"), 0);
}
