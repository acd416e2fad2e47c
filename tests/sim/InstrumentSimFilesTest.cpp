/*
 * Plays the client side of the simulator's file conversations over a pty or TCP link: reading and
 * removing profiles, uploading files and fetching trend archives. The old commands are 0x70 and
 * 0x71; the new ones, 0x72 and 0x73, work within a session that an open request starts. Small
 * helpers build request payloads and take answers apart, and contents are compared after being put
 * together from 128-byte chunks. Upload results and the remaining profiles are read from the
 * simulator after it has stopped.
 */
#include <gtest/gtest.h>

#include "sim/SimFrameReader.h"
#include "sim/SimTestLinks.h"

namespace {

// Byte i is nSeed + 7 * i modulo 256, so Pattern(300, 1) starts 1, 8, 15 and has 129 at index 128.
// Bytes 128 apart differ, so a chunk repeated or swapped with its neighbour shows up in a
// comparison. The pattern repeats after 256 bytes.
Bytes Pattern(std::size_t nSize, unsigned char nSeed)
{
    Bytes vec(nSize);
    for (std::size_t i = 0; i < nSize; ++i) {
        vec[i] = static_cast<unsigned char>(nSeed + i * 7);
    }
    return vec;
}

// Most significant byte first, the order of offsets and sizes in these commands: 300 becomes 00 00
// 01 2C.
Bytes Be32(std::uint32_t n)
{
    return {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
            static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
}

// The first argument is taken by value and extended, so calls can be nested and the caller's bytes
// stay unchanged.
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& str)
{
    return Bytes(str.begin(), str.end());
}

// The payload of an answer frame (short form).
Bytes Payload(const Bytes& frame)
{
    // C3, the length, the checksum and C6 make four bytes. Anything shorter, such as the empty
    // result of a missing answer, would make the iterators below cross, so it becomes an empty
    // payload that fails the caller's comparison.
    if (frame.size() < 4) {
        return {};
    }
    return Bytes(frame.begin() + 2, frame.end() - 2);
}

// Reads a listed file with the new chunk requests; returns the data and the sub-commands.
Bytes ReadNewFile(CSimTestPeer& peer, unsigned char nSession, std::vector<int>& vecSubs)
{
    Bytes data;
    // The loop has no limit of its own: it ends when an answer carries a sub-command other than
    // 06, or on a failure. The offset grows by a full chunk whatever the amount of data received.
    for (std::uint32_t nOffset = 0;; nOffset += 128) {
        Bytes answer = Payload(peer.Ask(Join({0x73, 0x05, nSession}, Be32(nOffset))));
        // Chunk data starts at payload byte 4, so an empty file still gives a four-byte answer. An
        // error answer (73 0B code) has three bytes and ends up here.
        if (answer.size() < 4 || answer[0] != 0x73) {
            ADD_FAILURE() << "no chunk at " << nOffset;
            return data;
        }
        vecSubs.push_back(answer[1]);
        data.insert(data.end(), answer.begin() + 4, answer.end());
        if (answer[1] != 0x06) {
            return data;
        }
    }
}

class SimFiles : public ::testing::TestWithParam<ESimLink>
{};

TEST_P(SimFiles, NewReadsListAndServeEveryProfileInChunksOf128)
{
    SSimTestLink link(GetParam());
    link.Config().vecProfiles = {{"Adult1.prf", Pattern(300, 1)},
                                 {"defaultprofile.prf", Pattern(128, 2)},
                                 {"Empty1.prf", {}}};
    ASSERT_TRUE(link.Start());
    // C3 04 73 03 01 02 79 C6 opens the profile transfer; session 0x21 comes back.
    ASSERT_TRUE(link.peer.Write({0xC3, 0x04, 0x73, 0x03, 0x01, 0x02, 0x79, 0xC6}));
    EXPECT_EQ(link.peer.ReadFrame(2000), (Bytes{0xC3, 0x03, 0x73, 0x04, 0x21, 0x98, 0xC6}));

    struct Expect
    {
        std::string name;
        Bytes data;
        std::vector<int> subs;
    };
    // The sub-commands show where a file ends: 6 means more follows, 8 marks the last chunk. 300
    // bytes come as 128 + 128 + 44. A file of exactly 128 bytes needs one chunk with no empty one
    // after it, and an empty file still gets one last chunk.
    const Expect kExpect[] = {{"Adult1.prf", Pattern(300, 1), {6, 6, 8}},
                              {"defaultprofile.prf", Pattern(128, 2), {8}},
                              {"Empty1.prf", {}, {8}}};
    for (const Expect& e : kExpect) {
        // Each list request moves on to the next profile, and the chunk requests then read the
        // file just listed. Listing and reading must therefore alternate.
        Bytes entry = Payload(link.peer.Ask({0x73, 0x01, 0x21}));
        ASSERT_GE(entry.size(), 8u) << e.name;
        EXPECT_EQ(entry[1], 0x02);
        // Frame byte 10 on (payload byte 8 on) is the name, without a terminator.
        EXPECT_EQ(std::string(entry.begin() + 8, entry.end()), e.name);
        // Payload bytes 3 to 6 hold the file size, high byte first.
        EXPECT_EQ(Bytes(entry.begin() + 3, entry.begin() + 7),
                  Be32(static_cast<std::uint32_t>(e.data.size())));
        std::vector<int> vecSubs;
        EXPECT_EQ(ReadNewFile(link.peer, 0x21, vecSubs), e.data) << e.name;
        EXPECT_EQ(vecSubs, e.subs) << e.name;
    }
    // With all three profiles listed, a further list request gets error code 04 as the end of the
    // list.
    EXPECT_EQ(link.peer.Ask({0x73, 0x01, 0x21}), (Bytes{0xC3, 0x03, 0x73, 0x0B, 0x04, 0x82, 0xC6}));
    // Close: not answered.
    ASSERT_TRUE(link.peer.Write(SimBuildFrame({0x73, 0x09, 0x21})));
    EXPECT_TRUE(link.peer.ReadBytes(1, 200).empty());
    // After the close the session is gone.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x01, 0x21})), (Bytes{0x73, 0x0B, kSimCodeNoTransfer}));
}

TEST_P(SimFiles, NewReadErrors)
{
    SSimTestLink link(GetParam());
    link.Config().vecProfiles = {{"Adult1.prf", Pattern(10, 1)}};
    ASSERT_TRUE(link.Start());
    // The order of these requests matters: no session is open yet, so even the number that the
    // next open will hand out is refused.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x01, 0x21})), (Bytes{0x73, 0x0B, kSimCodeNoTransfer}));
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x03, 0x01, 0x02})), (Bytes{0x73, 0x04, 0x21}));
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x01, 0x22})), (Bytes{0x73, 0x0B, kSimCodeBadSession}));
    // The session is right, but no file has been listed in it, so there is nothing to read from.
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x73, 0x05, 0x21}, Be32(0)))),
              (Bytes{0x73, 0x0B, kSimCodeNoTransfer}));
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x01, 0x21})).at(1), 0x02);
    // The profile has 10 bytes, so offset 11 lies beyond its end.
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x73, 0x05, 0x21}, Be32(11)))),
              (Bytes{0x73, 0x0B, kSimCodeBadOffset}));
    // A second open starts a new session.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x03, 0x01, 0x02})), (Bytes{0x73, 0x04, 0x22}));
}

TEST_P(SimFiles, OldReadsOpenByNameAndServeChunks)
{
    SSimTestLink link(GetParam());
    // A revision at which the instrument does not know the 0x73 commands, as the end of the test
    // confirms.
    link.Config().wProtocolRev = 0x1028;
    link.Config().vecProfiles = {{"Custom3.prf", Pattern(200, 3)}};
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask(Join({0x71, 0x00, 0x00}, Text("Custom3.prf"))),
              (Bytes{0xC3, 0x02, 0x01, 0x71, 0x72, 0xC6}));
    // Old chunk answers have a head of three bytes and no session. The 200 bytes come as 128 with
    // sub-command 01, then 72 with 02 for the last chunk.
    Bytes first = Payload(link.peer.Ask(Join({0x71, 0x01, 0x00}, Be32(0))));
    ASSERT_EQ(first.size(), 3u + 128u);
    EXPECT_EQ(first[1], 0x01);
    Bytes last = Payload(link.peer.Ask(Join({0x71, 0x01, 0x00}, Be32(128))));
    ASSERT_EQ(last.size(), 3u + 72u);
    EXPECT_EQ(last[1], 0x02);
    Bytes data = Join(Bytes(first.begin() + 3, first.end()), Bytes(last.begin() + 3, last.end()));
    EXPECT_EQ(data, Pattern(200, 3));
    // Names are compared with regard to case: the lower-case spelling is refused although
    // Custom3.prf exists.
    EXPECT_EQ(link.peer.Ask(Join({0x71, 0x00, 0x00}, Text("custom3.prf"))),
              (Bytes{0xC3, 0x02, 0x02, 0x03, 0x05, 0xC6}));
    // The new read commands are unknown at this revision.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x03, 0x01, 0x02})),
              (Bytes{0x02, kSimCodeUnknownCommand}));
}

TEST_P(SimFiles, RemovalTakesAProfileOutOfTheStore)
{
    SSimTestLink link(GetParam());
    link.Config().vecProfiles = {{"Adult1.prf", {1}}, {"Custom2.prf", {2}}};
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(link.peer.Ask(Join({0x70, 0x02}, Text("Custom2.prf"))),
              (Bytes{0xC3, 0x02, 0x01, 0x70, 0x71, 0xC6}));
    // Removing the same name again fails, which shows that the first request really took the file
    // out.
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x70, 0x02}, Text("Custom2.prf")))),
              (Bytes{0x02, kSimCodeNoSuchFile}));
    link.Sim().Stop();
    SimFileList vecLeft = link.Sim().ProfileFiles();
    ASSERT_EQ(vecLeft.size(), 1u);
    EXPECT_EQ(vecLeft[0].first, "Adult1.prf");
    EXPECT_EQ(link.Sim().RemovedProfiles(), std::vector<std::string>{"Custom2.prf"});
    // A restart keeps the store as it is.
    ASSERT_TRUE(link.Sim().Start());
    // Stop ended the old connection, so the peer has to connect again before it can ask.
    ASSERT_TRUE(link.Connect());
    // If Start loaded the configured profiles again, Custom2.prf would be back and this would be
    // acknowledged.
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x70, 0x02}, Text("Custom2.prf")))),
              (Bytes{0x02, kSimCodeNoSuchFile}));
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x70, 0x02}, Text("Adult1.prf")))), (Bytes{0x01, 0x70}));
}

TEST_P(SimFiles, NewUploadsAreReassembledFromTheirChunks)
{
    SSimTestLink link(GetParam());
    link.Config().vecProfiles = {{"Adult1.prf", {9}}};
    ASSERT_TRUE(link.Start());
    const Bytes kFile = Pattern(300, 5);
    // Opens an upload of class 2, subclass 5; both are found again in the upload log below.
    EXPECT_EQ(link.peer.Ask({0x72, 0x03, 0x02, 0x05, 0x00, 0x00}),
              (Bytes{0xC3, 0x03, 0x72, 0x04, 0x21, 0x97, 0xC6}));
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x01, 0x21}, Text("Adult1.prf")), Be32(300)))),
              (Bytes{0x72, 0x02, 0x21}));
    for (std::uint32_t nOffset : {0u, 128u, 256u}) {
        bool bLast = nOffset == 256;
        // The last chunk starts at 256 and ends at 300, so it carries 44 bytes; taking 128 there
        // would run past the end of kFile.
        Bytes chunk(kFile.begin() + nOffset, kFile.begin() + (bLast ? 300 : nOffset + 128));
        // Sub-command 05 carries a chunk with more to follow, 07 the last one. Each is answered
        // with the next higher number, 06 or 08.
        Bytes request =
            Join(Join({0x72, static_cast<unsigned char>(bLast ? 0x07 : 0x05), 0x21}, Be32(nOffset)),
                 chunk);
        EXPECT_EQ(Payload(link.peer.Ask(request)),
                  (Bytes{0x72, static_cast<unsigned char>(bLast ? 0x08 : 0x06), 0x21}));
    }
    // An empty file: one last chunk that carries 128 filler bytes.
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x01, 0x21}, Text("Empty1.prf")), Be32(0)))),
              (Bytes{0x72, 0x02, 0x21}));
    // The declared size of 0 decides, not the chunk's length: the filler is dropped and the upload
    // is complete with no bytes. The same session takes this second file without a new open.
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x07, 0x21}, Be32(0)), Bytes(128, 0xEE)))),
              (Bytes{0x72, 0x08, 0x21}));
    // Closing an upload is answered, unlike closing a read transfer.
    EXPECT_EQ(Payload(link.peer.Ask({0x72, 0x09, 0x21})), (Bytes{0x72, 0x0A, 0x21}));
    link.Sim().Stop();

    std::vector<SSimUpload> vecUploads = link.Sim().Uploads();
    ASSERT_EQ(vecUploads.size(), 2u);
    EXPECT_EQ(vecUploads[0].strName, "Adult1.prf");
    EXPECT_TRUE(vecUploads[0].bComplete);
    EXPECT_TRUE(vecUploads[0].bNewCommands);
    EXPECT_EQ(vecUploads[0].nClass, 2);
    EXPECT_EQ(vecUploads[0].nSubclass, 5);
    EXPECT_EQ(vecUploads[0].vecBytes, kFile);
    EXPECT_EQ(vecUploads[0].vecChunkSizes, (std::vector<std::size_t>{128, 128, 44}));
    EXPECT_EQ(vecUploads[0].vecChunkOffsets, (std::vector<std::uint32_t>{0, 128, 256}));
    EXPECT_EQ(vecUploads[1].strName, "Empty1.prf");
    EXPECT_TRUE(vecUploads[1].bComplete);
    EXPECT_TRUE(vecUploads[1].vecBytes.empty());
    // Complete profiles join the store.
    SimFileList vecStore = link.Sim().ProfileFiles();
    // Adult1.prf was in the store with other contents and is replaced in its place. Empty1.prf is
    // new and goes to the end, so there are two entries and not three.
    ASSERT_EQ(vecStore.size(), 2u);
    EXPECT_EQ(vecStore[0].second, kFile);
    EXPECT_EQ(vecStore[1].first, "Empty1.prf");
}

TEST_P(SimFiles, UploadsWithAGapOrWithoutTheLastChunkAreIncomplete)
{
    SSimTestLink link(GetParam());
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(Payload(link.peer.Ask({0x72, 0x03, 0x04, 0x02, 0x00, 0x00})).at(1), 0x04);
    // The answers to these uploads are not looked at; the log at the end decides.
    link.peer.Ask(Join(Join({0x72, 0x01, 0x21}, Text("wifi.cfg")), Be32(300)));
    link.peer.Ask(Join(Join({0x72, 0x05, 0x21}, Be32(0)), Bytes(128, 1)));
    // Bytes 128 to 255 are never sent. This chunk is marked as the last and reaches the declared
    // end, 256 + 44 = 300, yet the gap keeps the file incomplete.
    link.peer.Ask(Join(Join({0x72, 0x07, 0x21}, Be32(256)), Bytes(44, 3)));
    link.peer.Ask(Join(Join({0x72, 0x01, 0x21}, Text("ca.crt")), Be32(10)));
    // Half of the declared 10 bytes, and no last chunk follows before the close. The upload still
    // has to appear in the log, as incomplete.
    link.peer.Ask(Join(Join({0x72, 0x05, 0x21}, Be32(0)), Bytes(5, 1)));
    // Beyond the declared size: refused.
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x05, 0x21}, Be32(4096)), Bytes(5, 1)))),
              (Bytes{0x72, 0x0B, kSimCodeBadOffset}));
    link.peer.Ask({0x72, 0x09, 0x21});
    link.Sim().Stop();
    std::vector<SSimUpload> vecUploads = link.Sim().Uploads();
    ASSERT_EQ(vecUploads.size(), 2u);
    EXPECT_EQ(vecUploads[0].strName, "wifi.cfg");
    EXPECT_FALSE(vecUploads[0].bComplete);
    EXPECT_EQ(vecUploads[0].vecChunkOffsets, (std::vector<std::uint32_t>{0, 256}));
    EXPECT_EQ(vecUploads[1].strName, "ca.crt");
    EXPECT_FALSE(vecUploads[1].bComplete);
}

TEST_P(SimFiles, RefusedUploadsByKindAndByName)
{
    SSimTestLink link(GetParam());
    // A pair of class and subclass is refused when the transfer is opened, a name only when its
    // header arrives.
    link.Config().setRefusedUploadClasses = {{0x0A, 0x01}};
    link.Config().setRefusedUploadNames = {"vpntap.cfg"};
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(Payload(link.peer.Ask({0x72, 0x03, 0x0A, 0x01, 0x00, 0x00})),
              (Bytes{0x72, 0x0B, kSimCodeRefused}));
    // The refused open used up no session number: this one still gets 0x21.
    EXPECT_EQ(Payload(link.peer.Ask({0x72, 0x03, 0x04, 0x02, 0x00, 0x00})),
              (Bytes{0x72, 0x04, 0x21}));
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x01, 0x21}, Text("vpntap.cfg")), Be32(3)))),
              (Bytes{0x72, 0x0B, kSimCodeRefused}));
    // Chunks without an accepted header have nowhere to go.
    EXPECT_EQ(Payload(link.peer.Ask(Join(Join({0x72, 0x07, 0x21}, Be32(0)), Bytes(3, 1)))),
              (Bytes{0x72, 0x0B, kSimCodeNoTransfer}));
    // Old header of a refused name.
    EXPECT_EQ(Payload(link.peer.Ask(
                  Join(Join(Join({0x70, 0x00, 0x00}, Text("vpntap.cfg")), {0x00, 0x00}), Be32(3)))),
              (Bytes{0x02, kSimCodeRefused}));
    link.Sim().Stop();
    // Refused files leave no entry at all, not even an incomplete one.
    EXPECT_TRUE(link.Sim().Uploads().empty());
}

TEST_P(SimFiles, OldUploadsAreReassembledFromTheirChunks)
{
    SSimTestLink link(GetParam());
    link.Config().wProtocolRev = 0x1020;
    ASSERT_TRUE(link.Start());
    const Bytes kFile = Pattern(130, 7);
    // The old commands acknowledge header, chunk and last chunk alike with 01 70, so the same
    // frame is expected three times.
    const Bytes kAck = {0xC3, 0x02, 0x01, 0x70, 0x71, 0xC6};
    EXPECT_EQ(link.peer.Ask(Join(Join(Join({0x70, 0x00, 0x00}, Text("Custom1.prf")), {0x00, 0x00}),
                                 Be32(130))),
              kAck);
    // 130 bytes go as 128 with sub-command 01, then 2 with sub-command 03, which marks the last
    // chunk.
    EXPECT_EQ(link.peer.Ask(Join(Join({0x70, 0x01, 0x00}, Be32(0)),
                                 Bytes(kFile.begin(), kFile.begin() + 128))),
              kAck);
    EXPECT_EQ(link.peer.Ask(Join(Join({0x70, 0x03, 0x00}, Be32(128)),
                                 Bytes(kFile.begin() + 128, kFile.end()))),
              kAck);
    // The new write commands are unknown at this revision.
    EXPECT_EQ(Payload(link.peer.Ask({0x72, 0x03, 0x02, 0x05, 0x00, 0x00})),
              (Bytes{0x02, kSimCodeUnknownCommand}));
    link.Sim().Stop();
    std::vector<SSimUpload> vecUploads = link.Sim().Uploads();
    ASSERT_EQ(vecUploads.size(), 1u);
    EXPECT_FALSE(vecUploads[0].bNewCommands);
    EXPECT_TRUE(vecUploads[0].bComplete);
    EXPECT_EQ(vecUploads[0].vecBytes, kFile);
    EXPECT_EQ(vecUploads[0].strName, "Custom1.prf");
}

TEST_P(SimFiles, TrendArchivesWithTheNewCommands)
{
    SSimTestLink link(GetParam());
    link.Config().vecTrendArchives = {{"Trend.zip", Pattern(1000, 4)}, {"Second", Pattern(5, 6)}};
    // A profile is stored as well, to show that it does not turn up in the trend list.
    link.Config().vecProfiles = {{"Adult1.prf", {1}}};
    ASSERT_TRUE(link.Start());
    // The bytes after 73 03 choose what is listed: 05 02 for trend archives, 01 02 for profiles.
    // Listing and reading then work the same way.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x03, 0x05, 0x02})), (Bytes{0x73, 0x04, 0x21}));
    for (const auto& archive : link.Config().vecTrendArchives) {
        Bytes entry = Payload(link.peer.Ask({0x73, 0x01, 0x21}));
        ASSERT_GE(entry.size(), 8u);
        EXPECT_EQ(std::string(entry.begin() + 8, entry.end()), archive.first);
        std::vector<int> vecSubs;
        EXPECT_EQ(ReadNewFile(link.peer, 0x21, vecSubs), archive.second);
    }
    // The list ends after the two archives.
    EXPECT_EQ(Payload(link.peer.Ask({0x73, 0x01, 0x21})), (Bytes{0x73, 0x0B, 0x04}));
}

TEST_P(SimFiles, TrendArchivesWithTheOldCommands)
{
    SSimTestLink link(GetParam());
    link.Config().wProtocolRev = 0x1017;
    link.Config().vecTrendArchives = {{"Trend.zip", Pattern(150, 4)}};
    ASSERT_TRUE(link.Start());
    // Starts the old trend list; the entry requests that follow step through it.
    EXPECT_EQ(Payload(link.peer.Ask({0x71, 0x03, 0x00})), (Bytes{0x71, 0x03, 0x01}));
    Bytes entry = Payload(link.peer.Ask({0x71, 0x02}));
    // The name fills LEN - 7 bytes from frame byte 5 (payload byte 3).
    ASSERT_EQ(entry.size(), 7u + 9u);
    EXPECT_EQ(std::string(entry.begin() + 3, entry.begin() + 3 + (entry.size() - 7)), "Trend.zip");
    // No open by name is needed here: the entry just listed is the file that the chunk requests
    // read.
    Bytes first = Payload(link.peer.Ask(Join({0x71, 0x01, 0x00}, Be32(0))));
    Bytes last = Payload(link.peer.Ask(Join({0x71, 0x01, 0x00}, Be32(128))));
    // 150 bytes come as 128 + 22, each behind a head of three bytes, which gives 131 and 25.
    ASSERT_EQ(first.size(), 131u);
    ASSERT_EQ(last.size(), 25u);
    EXPECT_EQ(first[1], 0x01);
    EXPECT_EQ(last[1], 0x02);
    EXPECT_EQ(Join(Bytes(first.begin() + 3, first.end()), Bytes(last.begin() + 3, last.end())),
              Pattern(150, 4));
    // The end of the list is a NAK with code 04 here, not an error answer as with the new
    // commands.
    EXPECT_EQ(link.peer.Ask({0x71, 0x02}), (Bytes{0xC3, 0x02, 0x02, 0x04, 0x06, 0xC6}));
}

TEST_P(SimFiles, ErrorCodeFaultDuringARead)
{
    SSimTestLink link(GetParam());
    link.Config().vecProfiles = {{"Adult1.prf", Pattern(300, 1)}};
    SSimFault fault;
    fault.eFault = ESimFault::ErrorCode;
    fault.nCmd = 0x73;
    // Limits the fault to chunk requests, so the open and list requests do not use up the skip.
    // The first chunk passes and the second gets the error.
    fault.nSub = 0x05;
    fault.nSkip = 1;
    fault.nCode = 0x04;
    link.Config().vecFaults.push_back(fault);
    ASSERT_TRUE(link.Start());
    link.peer.Ask({0x73, 0x03, 0x01, 0x02});
    link.peer.Ask({0x73, 0x01, 0x21});
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x73, 0x05, 0x21}, Be32(0)))).at(1), 0x06);
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x73, 0x05, 0x21}, Be32(128)))),
              (Bytes{0x73, 0x0B, 0x04}));
    // The same offset works when asked again, so an injected error does not end the transfer.
    // Bytes 128 to 255 of 300 are not the last ones, hence 06.
    EXPECT_EQ(Payload(link.peer.Ask(Join({0x73, 0x05, 0x21}, Be32(128)))).at(1), 0x06);
}

INSTANTIATE_TEST_SUITE_P(Links, SimFiles, ::testing::Values(ESimLink::Pty, ESimLink::Tcp),
                         SimLinkName);

} // namespace
