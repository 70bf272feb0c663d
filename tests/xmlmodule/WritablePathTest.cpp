// Which script-supplied names the module writes to.
#include <gtest/gtest.h>

#include "../../Classes/xml/WritablePath.h"

// Each refusal pins one rule. A folder itself is no file, with or without a trailing slash.
// "com.examplex" shares the folder's leading text but not its whole last segment. "." and ".."
// segments are refused rather than resolved, while "..hidden" is an ordinary name. Repeated
// slashes collapse to one in the result.
TEST(WritablePath, AcceptsOnlyPlainAbsolutePathsBelowAFolder)
{
    const std::vector<std::string> folders = {"/data/data/com.example", "/tmp/game/"};
    struct Case {
        const char* name;
        const char* resolved;  // null: refused
    } const cases[] = {
        {"/data/data/com.example/save.xml", "/data/data/com.example/save.xml"},
        {"/data/data/com.example//a//b.xml", "/data/data/com.example/a/b.xml"},
        {"//data/data/com.example/save.xml", "/data/data/com.example/save.xml"},
        {"/tmp/game/x", "/tmp/game/x"},
        {"/data/data/com.example", nullptr},
        {"/data/data/com.example/", nullptr},
        {"/data/data/com.examplex/save.xml", nullptr},
        {"/data/data/com.example/../other/save.xml", nullptr},
        {"/data/data/com.example/./save.xml", nullptr},
        {"/data/data/com.example/a/..", nullptr},
        {"/data/data/com.example/..hidden", "/data/data/com.example/..hidden"},
        {"data/data/com.example/save.xml", nullptr},
        {"save.xml", nullptr},
        {"", nullptr},
        {"/etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        // Seeded with a marker so that the checks below notice a refusal that still writes to the
        // output string.
        std::string out = "unchanged";
        const bool ok = xmlmodule::IsWritablePath(c.name, folders, out);
        EXPECT_EQ(ok, c.resolved != nullptr) << c.name;
        if (c.resolved)
            EXPECT_EQ(out, c.resolved) << c.name;
        else
            EXPECT_EQ(out, "unchanged") << c.name;
    }
}

TEST(WritablePath, FoldersThatAreNotAbsoluteOrPlainAdmitNothing)
{
    std::string out;
    EXPECT_FALSE(xmlmodule::IsWritablePath("/x/y", {""}, out));
    EXPECT_FALSE(xmlmodule::IsWritablePath("/x/y", {}, out));
    // A relative name is refused even when the folder is spelled the same relative way.
    EXPECT_FALSE(xmlmodule::IsWritablePath("x/y", {"x"}, out));
    EXPECT_FALSE(xmlmodule::IsWritablePath("/x/../y/z", {"/x/../y"}, out));
    // The root folder admits every plain absolute path.
    EXPECT_TRUE(xmlmodule::IsWritablePath("/y", {"/"}, out));
    // The explicit length of 6 keeps the zero byte and the "b" after it in the string; a plain
    // literal would end at "/x/a" and test another name.
    EXPECT_FALSE(xmlmodule::IsWritablePath(std::string("/x/a\0b", 6), {"/x"}, out));
}
