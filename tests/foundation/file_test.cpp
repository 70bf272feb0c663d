/*
 * Checks an in-memory file whose reads, writes, seeks and line splitting move one shared position.
 * Make supplies the filled buffers, and the tests delete the file object when done. Expectations
 * therefore depend on call order: a read or seek starts where the previous call stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BaseFile.h"

namespace {

// Copies n bytes without a terminator into a new[] array and hands it to the file; the tests
// delete the file and never the array.
boo::CFileBuffer* Make(const char* bytes, unsigned long n)
{
    unsigned char* data = new unsigned char[n];
    std::memcpy(data, bytes, n);
    return new boo::CFileBuffer(data, n);
}

}  // namespace

TEST(FileBuffer, ReadStopsAtTheEnd)
{
    boo::CFileBuffer* f = Make("0123456789", 10);
    EXPECT_EQ(f->GetSize(), 10u);
    char buf[8] = {};
    EXPECT_EQ(f->Seek(8, boo::SEEK_TYPE_BEGIN), 8);
    EXPECT_EQ(f->Read(buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f->GetPosition(), 10);
    EXPECT_EQ(f->Read(buf, 4), 0u);
    delete f;
}

TEST(FileBuffer, SeekOrigins)
{
    boo::CFileBuffer* f = Make("0123456789", 10);
    struct Case {
        long offset;
        int origin;
        long expected;
    } cases[] = {
        {4, 0, 4}, {3, 1, 7}, {-2, 2, 5}, {5, 7, 5}, {20, 0, 20}, {-1, 0, -1},
    };
    // The cases share one file, so each starts where the last ended: 4, then 4 + 3 = 7, then 7 - 2
    // = 5. Positions 20 and -1 are kept, not clamped to the size.
    for (const Case& c : cases)
        EXPECT_EQ(f->Seek(c.offset, static_cast<boo::SEEK_TYPE>(c.origin)), c.expected) << c.offset << "," << c.origin;
    // Outside the file every read and write returns 0.
    char b;
    EXPECT_EQ(f->Read(&b, 1), 0u);
    EXPECT_EQ(f->Write(&b, 1), 0u);
    f->Seek(20, boo::SEEK_TYPE_BEGIN);
    EXPECT_EQ(f->Read(&b, 1), 0u);
    delete f;
}

TEST(FileBuffer, WriteNeverGrows)
{
    boo::CFileBuffer* f = Make("0123456789", 10);
    f->Seek(8, boo::SEEK_TYPE_BEGIN);
    EXPECT_EQ(f->Write("abcdef", 6), 2u);
    EXPECT_EQ(f->GetPosition(), 10);
    EXPECT_EQ(f->GetSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->GetBuffer()), 10), "01234567ab");
    delete f;
}

TEST(FileBuffer, GetLineSplitsAtNewlineAndLength)
{
    boo::CFileBuffer* f = Make("abcd\nlast", 9);
    char line[16];
    // The length counts the terminator, so 4 yields three characters and the next call resumes at
    // "d", keeping its newline.
    ASSERT_NE(f->GetLine(line, 4), nullptr);
    EXPECT_STREQ(line, "abc");
    ASSERT_NE(f->GetLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "d\n");
    ASSERT_NE(f->GetLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(f->GetLine(line, sizeof(line)), nullptr);
    delete f;

    boo::CFileBuffer empty;
    EXPECT_EQ(empty.GetLine(line, sizeof(line)), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);
}
