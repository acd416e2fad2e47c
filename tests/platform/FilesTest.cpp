/*
 * Fixes the rules of the path and folder helpers on a real file system. Lookups ignore case and
 * accept a backslash as a separator, while removals and the exact listing take a name just as it
 * lies on disk, so that a loose match cannot delete the wrong entry. The tests that touch the disk
 * work in a temporary folder of their own, and many set up near-identical names to show which one
 * a call picks.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace {

std::vector<std::string> Names(const std::vector<SFileEntry>& vec)
{
    std::vector<std::string> vecNames;
    for (const SFileEntry& e : vec) {
        vecNames.push_back(e.strName);
    }
    return vecNames;
}

TEST(Files, ListingIsSortedCaseInsensitivelyAndFiltered)
{
    CTempFolder temp;
    for (const char* psz : {"b.txt", "A.TXT", "c.prf", "a_b.txt", "ab.txt"}) {
        temp.WriteFile(psz, "x");
    }
    CreateFolder(temp / "Sub");
    // The underscore shows which case is compared: it sorts after "B" but before "b", so "ab.txt"
    // comes before "a_b.txt" only if names are compared in upper case.
    EXPECT_EQ(Names(ListFolder(temp.Path())),
              (std::vector<std::string>{"A.TXT", "ab.txt", "a_b.txt", "b.txt", "c.prf", "Sub"}));
    EXPECT_EQ(Names(ListFolder(temp.Path(), "*.txt")),
              (std::vector<std::string>{"A.TXT", "ab.txt", "a_b.txt", "b.txt"}));
    // Counts "Sub" too: "*.*" also takes names without a dot, and folders are listed along with
    // files.
    EXPECT_EQ(Names(ListFolder(temp.Path(), "*.*")).size(), 6u);
    EXPECT_TRUE(ListFolder("").empty());
    EXPECT_TRUE(ListFolder(temp / "missing").empty());
}

TEST(Files, WildcardMatch)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool bMatch;
    };
    // A question mark stands for exactly one character, so "?.txt" rejects "ab.txt". The pattern
    // has to cover the whole name, which is why "*.prf" rejects "x.prf.bak".
    const Case kCases[] = {
        {"*", "anything", true},
        {"*.*", "noext", true},
        {"*.PRF", "x.prf", true},
        {"C040*.dat", "c0401.DAT", true},
        {"?.txt", "ab.txt", false},
        {"*.prf", "x.prf.bak", false},
        {"Custom?.prf", "Custom3.prf", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.bMatch) << c.pattern << " " << c.name;
    }
}

TEST(Files, CaseInsensitiveLookup)
{
    CTempFolder temp;
    temp.WriteFile("WPA/key/client.pem", "k");
    EXPECT_EQ(ResolvePathNoCase(temp / "wpa\\Key//CLIENT.pem"), temp / "WPA/key/client.pem");
    EXPECT_TRUE(FileExists(temp / "wpa/KEY/client.pem"));
    EXPECT_TRUE(FolderExists(temp / "Wpa/KEY"));
    EXPECT_FALSE(FileExists(temp / "wpa/KEY"));
    // The part that exists takes its spelling from the disk, "wpa" becoming "WPA", and the rest
    // stays as given, so the path can be used to create a new file.
    EXPECT_EQ(ResolvePathNoCase(temp / "wpa/new/file"), temp / "WPA/new/file");
    EXPECT_EQ(NormalizePath(".//ZOKT_Auth//client_cert.pem"), "./ZOKT_Auth/client_cert.pem");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
}

TEST(Files, RemoveFolderTreeDoesNotFollowLinks)
{
    CTempFolder temp;
    temp.WriteFile("keep/precious.txt", "p");
    temp.WriteFile("tree/sub/f.txt", "f");
    // Following this link while removing the tree would empty "keep"; only the link itself may go.
    ASSERT_EQ(::symlink((temp / "keep").c_str(), (temp / "tree/link").c_str()), 0);
    EXPECT_TRUE(RemoveFolderTree(temp / "tree"));
    EXPECT_FALSE(PathExists(temp / "tree"));
    EXPECT_TRUE(FileExists(temp / "keep/precious.txt"));
}

// Lookups find a name in any case, removals only the name exactly: removing what is gone never
// takes a file or folder whose name differs from it in case, or one '\\' reads as a folder of.
TEST(Files, RemovalsTakeTheExactPath)
{
    CTempFolder temp;
    temp.WriteFile("USERDATA/keep.txt", "k");
    temp.WriteFile("Profile.PRF", "k");
    temp.WriteFile("a/b", "k");
    EXPECT_FALSE(RemoveFolderTree(temp / "userdata"));
    EXPECT_FALSE(DeleteFileAt(temp / "profile.prf"));
    // Read as a lookup this would name the existing file "b" in folder "a", so it must fail.
    EXPECT_FALSE(DeleteFileAt(temp / "a\\b"));
    EXPECT_FALSE(RemoveFolderTree(temp / "a\\b"));
    EXPECT_FALSE(DeleteFileAt(""));
    EXPECT_TRUE(FileExists(temp / "USERDATA/keep.txt"));
    EXPECT_TRUE(FileExists(temp / "Profile.PRF"));
    EXPECT_TRUE(FileExists(temp / "a/b"));

    // Now a file whose name really contains the backslash exists, and removing it must leave a/b
    // in place.
    temp.WriteFile("a\\b", "mine");
    EXPECT_TRUE(DeleteFileAt(temp / "a\\b"));
    EXPECT_TRUE(FileExists(temp / "a/b"));
    EXPECT_TRUE(RemoveFolderTree(temp / "USERDATA"));
    EXPECT_FALSE(PathExists(temp / "USERDATA"));
}

// On disk a name may hold or begin with a backslash. A tree is listed and removed as it lies:
// "\x" inside a folder named "\" is no "x" of the folder above.
TEST(Files, ExactListingAndRemovalTakeNamesWhole)
{
    CTempFolder temp;
    const std::string strTree = temp / "tree";
    for (const std::string& strFolder : {strTree, strTree + "/\\", strTree + "/a\\b"}) {
        ASSERT_EQ(::mkdir(strFolder.c_str(), 0777), 0) << strFolder;
    }
    temp.WriteFile("tree/x", "not to be confused");
    // A file named "\x" in a folder named "\". If backslashes were taken as separators, the path
    // would shrink to tree/x, the file written just before.
    temp.WriteFile("tree/\\/\\x", "k");
    EXPECT_EQ(JoinEntryPath(strTree, "\\x"), strTree + "/\\x");
    // A slash already at the end is not doubled, and the backslash in the entry's name is left
    // alone.
    EXPECT_EQ(JoinEntryPath(strTree + "/", "\\x"), strTree + "/\\x");

    const std::vector<SFileEntry> vecEntries = ListFolderExact(strTree);
    // Sorted as the upper-case names compare: the backslash after the letters.
    ASSERT_EQ(Names(vecEntries), (std::vector<std::string>{"a\\b", "x", "\\"}));
    EXPECT_TRUE(vecEntries[0].bFolder);
    EXPECT_TRUE(vecEntries[1].bRegular);
    EXPECT_TRUE(vecEntries[2].bFolder);
    EXPECT_EQ(Names(ListFolderExact(strTree + "/\\")), std::vector<std::string>{"\\x"});
    EXPECT_TRUE(ListFolderExact(strTree + "/a\\b").empty());

    EXPECT_TRUE(RemoveFolderTree(strTree));
    EXPECT_FALSE(PathExists(strTree));
}

TEST(Files, CurrentFolderAndWholeFiles)
{
    CTempFolder temp;
    // The current folder belongs to the whole process, so it is put back at the end for later
    // tests and before the temporary folder is removed.
    const std::string strBefore = GetCurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(temp.Path()));
    EXPECT_TRUE(WriteFileBytes("f.bin", {1, 2, 3}));
    std::vector<unsigned char> vec;
    // Lookup without regard to case holds for relative paths as well.
    EXPECT_TRUE(ReadFileBytes("F.BIN", vec));
    EXPECT_EQ(vec, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(FileSize("f.bin"), 3u);
    EXPECT_TRUE(DeleteFileAt("f.bin"));
    EXPECT_FALSE(ReadFileBytes("f.bin", vec));
    ASSERT_TRUE(SetCurrentFolder(strBefore));
}

} // namespace
