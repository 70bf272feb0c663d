// The game's file object: whole files from the package served from memory.
#include <gtest/gtest.h>

#include <cstring>

#include "ContentTestUtil.h"
#include "BooTypes.h"
#include "MyFile.h"

using namespace content_test;

namespace {

// Tests the file object that loads a whole packaged file into memory on Open and then serves
// reads, seeks, lines and writes from that buffer. The fixture writes three small files into a
// scratch folder and makes it the resource path, so Open finds them by name. Everything after Open
// depends on the current position, which Read, Write, Seek and GetLine share. The last test looks
// at how the object is allocated.
class MyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetContentState();
        WriteFile(dir_ / "content/ten.bin", "0123456789");
        WriteFile(dir_ / "content/lines.txt", "abcd\nxy\nlast");
        WriteFile(dir_ / "content/empty", "");
        ResourceFiles::SetResourcePath((dir_ / "content").c_str(), 0);
    }
    void TearDown() override { ResetContentState(); }

    TempDir dir_;
};

TEST_F(MyFileTest, OpenReadsTheWholeFile)
{
    MyFile file;
    ASSERT_TRUE(file.Open("ten.bin", boo::OPEN_TYPE_READ));
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.GetPosition(), 0);
    // The length is given explicitly, so the check does not depend on a terminator behind the ten
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 10), "0123456789");
}

TEST_F(MyFileTest, OpenStripsEveryLeadingSlash)
{
    const char* paths[] = {"/ten.bin", "//ten.bin", "///ten.bin"};
    for (const char* path : paths) {
        MyFile file;
        ASSERT_TRUE(file.Open(path, boo::OPEN_TYPE_READ)) << path;
        EXPECT_EQ(file.GetSize(), 10u) << path;
    }
}

TEST_F(MyFileTest, OpenOfAMissingFileFails)
{
    MyFile file;
    EXPECT_FALSE(file.Open("nope.bin", boo::OPEN_TYPE_READ));
    // Stripping the slash leaves an empty name, which must fail like a missing file.
    EXPECT_FALSE(file.Open("/", boo::OPEN_TYPE_READ));
    EXPECT_FALSE(file.Open(nullptr, boo::OPEN_TYPE_READ));
    EXPECT_EQ(file.GetSize(), 0u);
    char byte;
    // Reading from an object that never opened anything is allowed and gives no bytes.
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

TEST_F(MyFileTest, EmptyFileOpensWithNothingToRead)
{
    MyFile file;
    // An empty file is not a missing one: Open succeeds although the size is 0.
    ASSERT_TRUE(file.Open("empty", boo::OPEN_TYPE_READ));
    EXPECT_EQ(file.GetSize(), 0u);
    char line[8];
    EXPECT_EQ(file.GetLine(line, sizeof(line)), nullptr);
}

TEST_F(MyFileTest, ReadStopsAtTheEnd)
{
    MyFile file;
    ASSERT_TRUE(file.Open("ten.bin", boo::OPEN_TYPE_READ));
    char buffer[8] = {};
    EXPECT_EQ(file.Seek(8, boo::SEEK_TYPE_BEGIN), 8);
    // Position 8 plus 4 would end at 12 in a file of 10, so the read is cut to the 2 bytes left.
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST_F(MyFileTest, SeekOrigins)
{
    MyFile file;
    ASSERT_TRUE(file.Open("ten.bin", boo::OPEN_TYPE_READ));
    const struct {
        long offset;
        int origin;
        long expected;
    } steps[] = {
        {3, 1, 7},                           // counts backwards from the end
        {2, 2, 9},                           // relative
        {5, 7, 9},                           // unknown origin: nothing changes
        {-1, 2, 8}, {4, 0, 4}, {-3, 0, -3},  // not clamped
    };
    // The steps build on each other from position 0: 10 - 3 = 7, 7 + 2 = 9, 9 kept, 9 - 1 = 8,
    // then 4 and -3 set from the start. Reordering the rows changes the expected values.
    for (const auto& s : steps)
        EXPECT_EQ(file.Seek(s.offset, static_cast<boo::SEEK_TYPE>(s.origin)), s.expected)
            << s.offset << "," << s.origin;
    char byte;
    // The position is still -3 from the last step; Read must refuse it and not index in front of
    // the buffer.
    EXPECT_EQ(file.Read(&byte, 1), 0u);  // before the start
    EXPECT_EQ(file.Seek(11, boo::SEEK_TYPE_BEGIN), 11);
    EXPECT_EQ(file.Read(&byte, 1), 0u);  // past the end
    EXPECT_EQ(file.Write(&byte, 1), 0u);
}

TEST_F(MyFileTest, WriteStaysInsideTheBuffer)
{
    MyFile file;
    ASSERT_TRUE(file.Open("ten.bin", boo::OPEN_TYPE_READ));
    file.Seek(8, boo::SEEK_TYPE_BEGIN);
    // Only A and B fit at positions 8 and 9. The buffer does not grow, so the size stays 10.
    EXPECT_EQ(file.Write("ABCDEF", 6), 2u);
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 10), "01234567AB");
    // The package itself is not written.
    EXPECT_EQ(ReadWholeFile(dir_ / "content/ten.bin"), "0123456789");
}

TEST_F(MyFileTest, GetLine)
{
    MyFile file;
    ASSERT_TRUE(file.Open("lines.txt", boo::OPEN_TYPE_READ));
    char line[16];
    // The size counts the terminating zero, so 4 leaves room for "abc", and the next call goes on
    // with the rest of the same line.
    ASSERT_NE(file.GetLine(line, 4), nullptr);  // room for three bytes
    EXPECT_STREQ(line, "abc");
    ASSERT_NE(file.GetLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "d\n");
    ASSERT_NE(file.GetLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "xy\n");
    ASSERT_NE(file.GetLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "last");  // the last line has no newline
    EXPECT_EQ(file.GetLine(line, sizeof(line)), nullptr);
}

TEST_F(MyFileTest, ReopeningReplacesTheContents)
{
    MyFile file;
    ASSERT_TRUE(file.Open("ten.bin", boo::OPEN_TYPE_READ));
    // Move away from the start, so that position 0 after the second Open shows a reset.
    file.Seek(5, boo::SEEK_TYPE_BEGIN);
    ASSERT_TRUE(file.Open("lines.txt", boo::OPEN_TYPE_READ));
    // 5 bytes for "abcd\n", 3 for "xy\n" and 4 for "last".
    EXPECT_EQ(file.GetSize(), 12u);
    EXPECT_EQ(file.GetPosition(), 0);
    // A failed open keeps what the file held.
    EXPECT_FALSE(file.Open("nope", boo::OPEN_TYPE_READ));
    EXPECT_EQ(file.GetSize(), 12u);
}

TEST_F(MyFileTest, FreedThroughTheInterfaceWithTheEngineAllocator)
{
    boo::IBaseFile* file = new MyFile();
    // An engine pool block: its size with the tag's four bytes, under the tag's
    // mark, just before the object.
    DWORD tag;
    // The cast to MyFile gives the start of the whole object, where the block's tag ends. memcpy
    // reads the four bytes without alignment or aliasing trouble.
    std::memcpy(&tag, reinterpret_cast<const BYTE*>(static_cast<MyFile*>(file)) - 4, 4);
    // If the object had 32 bytes, the tag would be 36 (0x24) with the mark in the upper half:
    // 0xCFCF0024.
    EXPECT_EQ(static_cast<DWORD>(sizeof(MyFile) + 4) | 0xCFCF0000u, tag);
    ASSERT_TRUE(static_cast<MyFile*>(file)->Open("ten.bin", boo::OPEN_TYPE_READ));
    EXPECT_EQ(file->GetSize(), 10u);
    delete file;  // leak detection checks that the data went with it
}

}  // namespace
