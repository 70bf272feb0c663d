/*
 * Checks the string helpers on fixed inputs: case-blind comparison, bounded comparison and
 * copying, and taking the file name off a path. The tests share no state. The one that breaks a
 * precondition makes its call in a death test, because the failed assertion ends the process.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BooString.h"

TEST(String, StricmpFoldsAsciiCaseAndOrders)
{
    EXPECT_EQ(stricmp("Abc", "aBC"), 0);
    EXPECT_LT(stricmp("a", "b"), 0);
    EXPECT_GT(stricmp("b", "A"), 0);
    EXPECT_LT(stricmp("", "x"), 0);
    EXPECT_GT(stricmp("x", ""), 0);
    // Bytes above 0x7F compare as unsigned values and are not folded.
    EXPECT_GT(stricmp("\xC3", "a"), 0);
    EXPECT_NE(stricmp("\xC4", "\xE4"), 0);
}

TEST(String, StringMatchICountsCharacters)
{
    // The count bounds the comparison: abcX and ABCy match over 3 characters and differ at the
    // fourth. Results are checked as exactly -1, 0 or 1, not just by sign.
    struct Case {
        const char* a;
        const char* b;
        unsigned long count;
        int expected;
    } cases[] = {
        {"abcX", "ABCy", 3, 0}, {"abcX", "ABCy", 4, -1}, {"ab", "ab", 10, 0}, {"ab", "abc", 10, -1},
        {"abc", "ab", 10, 1},   {"b", "a", 1, 1},        {"a", "B", 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boo::StringMatchI(c.a, c.b, c.count), c.expected) << c.a << " vs " << c.b;
}

TEST(String, StringCopyAlwaysTerminates)
{
    char buf[8];
    std::memset(buf, 'z', sizeof(buf));
    // A size of 1 has room for the terminator alone, and the z left in buf[1] shows that nothing
    // past the size was written.
    boo::StringCopy(buf, "abc", 1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'z');
    boo::StringCopy(buf, "abcdefghijk", sizeof(buf));
    EXPECT_STREQ(buf, "abcdefg");
    boo::StringCopy(buf, "ab", sizeof(buf));
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(boo::StringLength("abcd"), 4u);
    EXPECT_EQ(boo::CharToUpper('q'), 'Q');
    EXPECT_EQ(boo::CharToUpper('#'), '#');
}

TEST(StringDeath, StringCopyOfZeroSizeIsAPrecondition)
{
    char buf[1];
    EXPECT_DEATH(boo::StringCopy(buf, "a", 0),
                 "Classes/Common/BooString:[0-9]+: .*StringCopy.*assertion \"size>0\" failed");
}

TEST(String, GetOnlyFileNameTakesTheLastComponent)
{
    for (const char* path : {"dir/sub\\x.bla", "/x.bla", "x.bla"})
        EXPECT_STREQ(boo::FileUtil::GetOnlyFileName(path), "x.bla") << path;
    EXPECT_STREQ(boo::FileUtil::GetOnlyFileName("dir/"), "");
    EXPECT_TRUE(boo::FileUtil::IsDirSeperator('\\'));
    EXPECT_FALSE(boo::FileUtil::IsDirSeperator(':'));
}
