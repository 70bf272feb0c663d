// The content archive: directory loading, lookups in the sorted directory,
// reads, and directories that are truncated, forged or unsorted.
#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "ContentTestUtil.h"
#include "TinyFileSystem.h"

using namespace content_test;

namespace {

// Packages whose archive starts after some leading bytes, as it does inside a
// real package file.
const std::string kLead = "PKG-LEAD-BYTES";

class ArchiveTest : public ::testing::Test {
protected:
    // Tests set the package through static functions of ResourceFiles, whose state outlives the
    // fixture, so it is reset on both sides of each test.
    void SetUp() override { ResetContentState(); }
    void TearDown() override { ResetContentState(); }

    // The archive lands behind the 14 bytes of kLead, so it has to be loaded with kLead.size() as
    // the offset.
    std::string WritePackage(const std::string& archive, const std::string& tail = std::string())
    {
        const std::string path = dir_ / "package.bin";
        WriteFile(path, kLead + archive + tail);
        return path;
    }

    TempDir dir_;
};

TEST_F(ArchiveTest, FindsExactNamesInSortedDirectory)
{
    const std::string path = WritePackage(BuildArchive({{"a", "A!"}, {"b/c", "in b/c"}, {"media/x", "xx"}}));
    TinyFileSystem archive;
    ASSERT_TRUE(archive.Load(path.c_str(), static_cast<long>(kLead.size())));
    // The data area follows a 4-byte header and one 88-byte record per entry: 14 + 4 + 3 * 88 =
    // 282.
    EXPECT_EQ(archive.GetDataBase(), static_cast<long>(kLead.size() + 4 + 3 * 88));

    struct Case {
        const char* name;
        bool found;
        unsigned long offset;
        unsigned long size;
    };
    // Offsets count from the data base, with contents packed in order: 2 bytes at 0, 6 at 2, 2 at
    // 8. The misses cover prefixes of a name, a longer name, different case, an empty name, and
    // names sorting before the first and after the last entry.
    const Case cases[] = {
        {"a", true, 0, 2},   {"b/c", true, 2, 6},       {"media/x", true, 8, 2}, {"b", false, 0, 0},
        {"b/", false, 0, 0}, {"media/x2", false, 0, 0}, {"", false, 0, 0},       {"A", false, 0, 0},
        {"0", false, 0, 0},  {"zzz", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at 99 shows that a hit really writes both values, even an offset of 0.
        unsigned long offset = 99, size = 99;
        EXPECT_EQ(archive.GetFileInfo(c.name, offset, size), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(offset, c.offset) << c.name;
            EXPECT_EQ(size, c.size) << c.name;
        }
    }

    unsigned long offset = 0, size = 0;
    ASSERT_TRUE(archive.GetFileInfo("b/c", offset, size));
    char buffer[6];
    ASSERT_TRUE(archive.ReadFile(offset, size, buffer));
    EXPECT_EQ(std::string(buffer, 6), "in b/c");
}

TEST_F(ArchiveTest, ReadOpensThePackageAnewAndClosesIt)
{
    const std::string path = WritePackage(BuildArchive({{"a", "abc"}}));
    ResourceFiles::SetResourcePath(path.c_str(), static_cast<long>(kLead.size()));
    // Counted after the directory was loaded, so the comparison covers the fetch alone.
    const int before = CountOpenFiles();
    EXPECT_EQ(Fetch("a"), "abc");
    EXPECT_EQ(CountOpenFiles(), before);

    // Reads see the file as it is now, not as it was when the directory was loaded.
    std::string changed = ReadWholeFile(path);
    // The package has no tail, so its last byte is the "c" of "abc". File size and directory stay
    // the same, and the entry loaded earlier still fits.
    changed[changed.size() - 1] = 'Z';
    WriteFile(path, changed);
    EXPECT_EQ(Fetch("a"), "abZ");
}

TEST_F(ArchiveTest, ReadFailsWhenShort)
{
    const std::string path = WritePackage(BuildArchive({{"a", "abc"}}));
    TinyFileSystem archive;
    ASSERT_TRUE(archive.Load(path.c_str(), static_cast<long>(kLead.size())));
    char buffer[8];
    // The 3 data bytes end the file: offset 1 with length 2 stops exactly at the end, while length
    // 3 needs one byte more.
    EXPECT_TRUE(archive.ReadFile(1, 2, buffer));
    EXPECT_FALSE(archive.ReadFile(1, 3, buffer));
    EXPECT_FALSE(archive.ReadFile(100, 1, buffer));
    // Because each read opens the package again, removing the file makes even a valid range fail.
    unlink(path.c_str());
    EXPECT_FALSE(archive.ReadFile(0, 1, buffer));
}

TEST_F(ArchiveTest, LoadFailures)
{
    TinyFileSystem archive;
    EXPECT_FALSE(archive.Load((dir_ / "missing").c_str(), 1));
    EXPECT_FALSE(archive.Load(dir_.Path().c_str(), 1));  // a directory is no package

    const std::string path = WritePackage("\0\0", "");  // two bytes of header only
    EXPECT_FALSE(archive.Load(path.c_str(), static_cast<long>(kLead.size())));
    EXPECT_FALSE(archive.Load(path.c_str(), 1 << 20));  // offset past the end
    EXPECT_FALSE(archive.Load(path.c_str(), -4));
    EXPECT_TRUE(archive.GetEntries().empty());
}

TEST_F(ArchiveTest, TruncatedDirectoryKeepsTheEntriesReadSoFar)
{
    std::string archive = BuildArchive({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // This leaves 220 bytes, so the file ends at 14 + 220 = 234, while three announced entries put
    // the data base at 282.
    archive.resize(4 + 88 * 2 + 40);  // the third entry is cut in half
    const std::string path = WritePackage(archive);

    TinyFileSystem fs;
    // Load reports the failure but keeps the two whole entries, and lookups go on working with
    // them.
    EXPECT_FALSE(fs.Load(path.c_str(), static_cast<long>(kLead.size())));
    ASSERT_EQ(fs.GetEntries().size(), 2u);
    unsigned long offset = 0, size = 0;
    EXPECT_TRUE(fs.GetFileInfo("b", offset, size));
    EXPECT_FALSE(fs.GetFileInfo("c", offset, size));

    // The data area would start past the end of the file, so the listed
    // entries cannot be read; they are reported missing, not as garbage.
    ResourceFiles::SetResourcePath(path.c_str(), static_cast<long>(kLead.size()));
    // Starts at 7 so that the 0 expected below must have been written by the failed fetch.
    unsigned long fetched = 7;
    EXPECT_EQ(Fetch("a", &fetched), "<null>");
    EXPECT_EQ(fetched, 0u);
}

TEST_F(ArchiveTest, HugeCountOverShortFileFailsWithoutReadingPastIt)
{
    std::string archive = BuildArchive({{"a", "1"}});
    // Bytes 2 and 3 of the header hold the entry count.
    archive[2] = '\xff';
    archive[3] = '\xff';  // 65535 entries announced, one present
    const std::string path = WritePackage(archive);
    TinyFileSystem fs;
    EXPECT_FALSE(fs.Load(path.c_str(), static_cast<long>(kLead.size())));
    EXPECT_EQ(fs.GetEntries().size(), 1u);
    // Space for 65535 entries would mean over 5 MB of records alone; the small capacity shows that
    // the vector grew with the entries read, not with the announced count.
    EXPECT_LT(fs.GetEntries().capacity(), 16u);
}

TEST_F(ArchiveTest, EntriesPointingPastTheEndAreMissing)
{
    std::string archive = BuildArchive({{"big", "12345"}, {"far", "x"}, {"ok", "fine"}});
    // In each 88-byte record the name takes 80 bytes, the offset sits at 80 and the size at 84.
    // The first record starts at 4 and the second at 92.
    PutU32(archive, 4 + 80 + 4, 0xFFFFFFF0u);   // big: size near 4 GiB
    PutU32(archive, 4 + 88 + 80, 0x7FFFFFFFu);  // far: offset past the end
    const std::string path = WritePackage(archive);
    ResourceFiles::SetResourcePath(path.c_str(), static_cast<long>(kLead.size()));
    // Reset after loading, so only requests made by the fetches count. A missing result alone
    // would prove little, as the probe refuses anything above 256 MiB anyway; the largest request
    // shows that the forged size was never asked for.
    allocation_probe::Reset();
    EXPECT_EQ(Fetch("big"), "<null>");
    EXPECT_EQ(Fetch("far"), "<null>");
    EXPECT_LT(allocation_probe::LargestArrayRequest(), 1u << 20);
    // One bad entry must not spoil its neighbours.
    EXPECT_EQ(Fetch("ok"), "fine");
}

TEST_F(ArchiveTest, UnterminatedNameFieldIsNeverMatched)
{
    const std::string full(80, 'n');  // fills the whole field, no terminator
    const std::string path = WritePackage(BuildArchive({{full, "data"}, {"o", "o!"}}));
    TinyFileSystem fs;
    ASSERT_TRUE(fs.Load(path.c_str(), static_cast<long>(kLead.size())));
    unsigned long offset = 0, size = 0;
    EXPECT_FALSE(fs.GetFileInfo(full.c_str(), offset, size));
    // The first 79 characters must not match either, which they would if the loader cut the name
    // to make room for a terminator.
    EXPECT_FALSE(fs.GetFileInfo(full.substr(0, 79).c_str(), offset, size));
    // "o" sorts after the unterminated name, so the search still has to order that entry correctly
    // to get past it.
    EXPECT_TRUE(fs.GetFileInfo("o", offset, size));
}

TEST_F(ArchiveTest, NamesOfEightyCharactersOrMoreFallThroughToTheZip)
{
    const std::string longName(80, 'L');
    // With its terminator, a 79-character name just fills the 80-byte field. It equals the start
    // of longName, so a lookup that shortened longName would wrongly find it.
    const std::string name79(79, 'L');
    const std::string zip = dir_ / "package.zip";
    ASSERT_TRUE(WriteZip(zip, {{"assets/" + longName, "from zip"}}));
    const std::string archive = dir_ / "archive.bin";
    WriteFile(archive, kLead + BuildArchive({{name79, "from archive"}}));

    TinyFileSystem fs;
    ASSERT_TRUE(fs.Load(archive.c_str(), static_cast<long>(kLead.size())));
    unsigned long offset = 0, size = 0;
    EXPECT_TRUE(fs.GetFileInfo(name79.c_str(), offset, size));
    EXPECT_FALSE(fs.GetFileInfo(longName.c_str(), offset, size));

    // Offset 0 means there is no archive, so the fetch goes to the zip, where the entry carries
    // the "assets/" prefix that the caller leaves out.
    ResourceFiles::SetResourcePath(zip.c_str(), 0);
    EXPECT_EQ(Fetch(longName.c_str()), "from zip");
}

TEST_F(ArchiveTest, ZeroLengthEntryGivesValidEmptyBuffer)
{
    const std::string path = WritePackage(BuildArchive({{"empty", ""}, {"z", "z"}}));
    ResourceFiles::SetResourcePath(path.c_str(), static_cast<long>(kLead.size()));
    unsigned long size = 99;
    unsigned char* data = ResourceFiles::GetFileData("empty", "rb", &size);
    // Non-null is what tells an empty entry from a missing one, and the caller frees the buffer
    // with delete[] even at size 0.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST_F(ArchiveTest, SetResourcePathRemembersPathAndOffset)
{
    const std::string path = WritePackage(BuildArchive({{"a", "1"}}));
    ResourceFiles::SetResourcePath(path.c_str(), 14);
    EXPECT_EQ(ResourceFiles::GetResourcePath(), path);
    EXPECT_EQ(ResourceFiles::GetResourceOffset(), 14);
    EXPECT_EQ(ResourceFiles::GetArchive().GetEntries().size(), 1u);

    // Offset 0: no archive at all, even though the file holds one at 14.
    ResourceFiles::SetResourcePath(path.c_str(), 0);
    // The entry loaded by the first call must be gone, not left over from the earlier offset.
    EXPECT_TRUE(ResourceFiles::GetArchive().GetEntries().empty());
    EXPECT_EQ(Fetch("a"), "<null>");
}

}  // namespace
