// Reading content through the resource files: zip entries under the folder
// prefix, the archive taking precedence, the development content folder, and
// the writable folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "AllocationProbe.h"
#include "ContentTestUtil.h"
#include "TinyFileSystem.h"

using namespace content_test;

namespace {

class ResourceFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetContentState(); }
    void TearDown() override { ResetContentState(); }

    TempDir dir_;
};

TEST_F(ResourceFilesTest, RelativePathAlwaysEndsWithOneSlash)
{
    const struct {
        const char* folder;
        const char* stored;
    } cases[] = {{"assets", "assets/"}, {"assets/", "assets/"}, {"", "/"}, {"a/b", "a/b/"}};
    for (const auto& c : cases) {
        ResourceFiles::SetRelativePath(c.folder);
        EXPECT_EQ(ResourceFiles::GetRelativePath(), c.stored) << c.folder;
    }
}

TEST_F(ResourceFilesTest, NullRelativePathIsAProgrammingError)
{
    EXPECT_DEATH(ResourceFiles::SetRelativePath(nullptr),
                 "Classes/framework/FileUtils_android:[0-9]+: .*SetRelativePath.*: assertion "
                 "\"pszRelativePath != __null\" failed");
}

TEST_F(ResourceFilesTest, ReadsZipEntriesUnderTheFolderPrefix)
{
    const std::string zip = dir_ / "game.apk";
    ASSERT_TRUE(WriteZip(zip, {{"assets/velmora.bla", "document"},
                               {"assets/media/script/main.lua", "print(1)"},
                               {"assets/Empty", ""},
                               {"velmora.bla", "outside the folder"},
                               {"res/raw.bin", "raw"}}));
    ResourceFiles::SetResourcePath(zip.c_str(), 0);

    unsigned long size = 0;
    EXPECT_EQ(Fetch("velmora.bla", &size), "document");
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(Fetch("media/script/main.lua"), "print(1)");
    EXPECT_EQ(Fetch("Empty", &size), "");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Fetch("res/raw.bin"), "<null>");
    EXPECT_EQ(Fetch("VELMORA.BLA", &size), "<null>");  // names compare case-sensitively
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Fetch("missing"), "<null>");

    ResourceFiles::SetRelativePath("res");
    EXPECT_EQ(Fetch("raw.bin"), "raw");
    ResourceFiles::SetRelativePath("");
    EXPECT_EQ(Fetch("velmora.bla"), "<null>");  // "/velmora.bla" is no entry
}

TEST_F(ResourceFilesTest, StoredEntriesReadToo)
{
    const std::string zip = dir_ / "stored.zip";
    ASSERT_TRUE(WriteZip(zip, {{"assets/a.txt", std::string(1000, 'q')}}, false));
    ResourceFiles::SetResourcePath(zip.c_str(), 0);
    EXPECT_EQ(Fetch("a.txt"), std::string(1000, 'q'));
}

TEST_F(ResourceFilesTest, NothingIsFoundBeforeThePathsAreSet)
{
    unsigned long size = 5;
    EXPECT_EQ(ResourceFiles::GetFileData("velmora.bla", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ResourceFiles::GetFileData(nullptr, "rb", &size), nullptr);

    ResourceFiles::SetResourcePath((dir_ / "no-such.apk").c_str(), 0);
    EXPECT_EQ(Fetch("velmora.bla"), "<null>");
    WriteFile(dir_ / "not-a-zip.apk", "plain text");
    ResourceFiles::SetResourcePath((dir_ / "not-a-zip.apk").c_str(), 0);
    EXPECT_EQ(Fetch("velmora.bla"), "<null>");
}

TEST_F(ResourceFilesTest, ArchiveWinsAndUnsortedEntriesFallThroughToTheZip)
{
    // The package: a zip with the archive stored inside it, the way a package
    // carries it at an offset.
    const std::string archive = BuildArchive({{"media/x", "archive x"}, {"b", "archive b"}, {"c", "archive c"}});
    const std::string sorted = BuildArchive({{"b", "sorted b"}, {"media/x", "sorted x"}});
    const std::string zip = dir_ / "game.apk";
    ASSERT_TRUE(WriteZip(zip,
                         {{"assets/b", "zip b"},
                          {"assets/media/x", "zip x"},
                          {"assets/only-zip", "zip only"},
                          {"content", archive},
                          {"sorted", sorted}},
                         false));
    const std::string bytes = ReadWholeFile(zip);
    const size_t at = bytes.find(archive);
    const size_t sortedAt = bytes.find(sorted);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(sortedAt, std::string::npos);

    ResourceFiles::SetResourcePath(zip.c_str(), static_cast<long>(sortedAt));
    EXPECT_EQ(Fetch("b"), "sorted b");
    EXPECT_EQ(Fetch("media/x"), "sorted x");
    EXPECT_EQ(Fetch("only-zip"), "zip only");

    ResourceFiles::SetResourcePath(zip.c_str(), static_cast<long>(at));
    ResourceFiles::SetRelativePath("assets");
    // Unsorted: the binary search over (media/x, b, c) still finds c, but
    // misses media/x and b, which then come from the zip.
    EXPECT_EQ(Fetch("c"), "archive c");
    EXPECT_EQ(Fetch("b"), "zip b");
    EXPECT_EQ(Fetch("media/x"), "zip x");
    EXPECT_EQ(Fetch("only-zip"), "zip only");
}

// Patches the sizes (and optionally the CRC) of the only entry of a zip in
// both its local header and its central directory record.
std::string PatchEntry(std::string zip, unsigned int compressed, unsigned int uncompressed, bool patchCompressed)
{
    const size_t local = zip.find(std::string("PK\x03\x04", 4));
    const size_t central = zip.find(std::string("PK\x01\x02", 4));
    if (patchCompressed) {
        PutU32(zip, local + 18, compressed);
        PutU32(zip, central + 20, compressed);
    }
    PutU32(zip, local + 22, uncompressed);
    PutU32(zip, central + 24, uncompressed);
    return zip;
}

TEST_F(ResourceFilesTest, EntriesThatLieAboutTheirSizeAreRefused)
{
    const std::string text(300, 'w');
    const std::string deflated = dir_ / "deflated.zip";
    const std::string stored = dir_ / "stored.zip";
    ASSERT_TRUE(WriteZip(deflated, {{"assets/f", text}}));
    ASSERT_TRUE(WriteZip(stored, {{"assets/f", text}}, false));
    const std::string deflatedBytes = ReadWholeFile(deflated);
    const std::string storedBytes = ReadWholeFile(stored);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"deflated, far larger than deflate can expand", PatchEntry(deflatedBytes, 0, 0xFFFFFF00u, false)},
        {"deflated, a little larger", PatchEntry(deflatedBytes, 0, 400, false)},
        {"deflated, smaller", PatchEntry(deflatedBytes, 0, 100, false)},
        {"stored, sizes disagree", PatchEntry(storedBytes, 300, 0x7FFFFFFFu, false)},
        {"stored, both huge", PatchEntry(storedBytes, 0x7FFFFFFFu, 0x7FFFFFFFu, true)},
        {"stored, both smaller", PatchEntry(storedBytes, 10, 10, true)},
        {"truncated", storedBytes.substr(0, storedBytes.size() / 2)},
    };
    for (const auto& c : cases) {
        const std::string path = dir_ / "patched.zip";
        WriteFile(path, c.bytes);
        ResourceFiles::SetResourcePath(path.c_str(), 0);
        unsigned long size = 1;
        allocation_probe::Reset();
        EXPECT_EQ(Fetch("f", &size), "<null>") << c.what;
        EXPECT_EQ(size, 0u) << c.what;
        EXPECT_LT(allocation_probe::LargestArrayRequest(), 1u << 20) << c.what;
    }
    // The unpatched packages read.
    ResourceFiles::SetResourcePath(deflated.c_str(), 0);
    EXPECT_EQ(Fetch("f"), text);
}

TEST_F(ResourceFilesTest, ContentFolderStandsForTheAssetsFolder)
{
    WriteFile(dir_ / "content/velmora.bla", "doc");
    WriteFile(dir_ / "content/media/font/a.fnt", "font");
    WriteFile(dir_ / "content/empty", "");
    WriteFile(dir_ / "content/assets/velmora.bla", "nested");
    WriteFile(dir_ / "secret", "outside");
    const std::string folder = dir_ / "content";
    ResourceFiles::SetResourcePath(folder.c_str(), 0);

    unsigned long size = 9;
    EXPECT_EQ(Fetch("velmora.bla"), "doc");  // the folder prefix does not apply
    EXPECT_EQ(Fetch("media/font/a.fnt"), "font");
    EXPECT_EQ(Fetch("./media/font/a.fnt"), "font");
    EXPECT_EQ(Fetch("empty", &size), "");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Fetch("missing"), "<null>");
    EXPECT_EQ(Fetch("media"), "<null>");  // a folder is no file

    // Nothing that a caller passes reaches outside the folder.
    const std::string escapes[] = {"../secret",     "media/../../secret", "..", "/etc/passwd",
                                   dir_ / "secret", "media/..",           ""};
    for (const std::string& path : escapes)
        EXPECT_EQ(Fetch(path.c_str()), "<null>") << path;

    // An archive offset does not turn the folder into an archive.
    ResourceFiles::SetResourcePath(folder.c_str(), 4);
    EXPECT_TRUE(ResourceFiles::GetArchive().GetEntries().empty());
    EXPECT_EQ(Fetch("velmora.bla"), "doc");
}

TEST_F(ResourceFilesTest, ContentFolderRefusesSpecialFiles)
{
    const std::string folder = dir_ / "content";
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
    ResourceFiles::SetResourcePath(folder.c_str(), 0);
    EXPECT_EQ(Fetch("pipe"), "<null>");  // and does not block
}

TEST_F(ResourceFilesTest, WriteablePathFollowsThePackageName)
{
    EXPECT_EQ(ResourceFiles::GetWriteablePath(), "");
    setPackageNameJNI("com.orvatine.wenvarlock");
    EXPECT_STREQ(getPackageNameJNI(), "com.orvatine.wenvarlock");
    EXPECT_EQ(ResourceFiles::GetWriteablePath(), "/data/data/com.orvatine.wenvarlock");

    // A name that would point the folder elsewhere is not used.
    const char* unusable[] = {"..", ".", "../../tmp", "a/b", "a b", "/abs", ""};
    for (const char* name : unusable) {
        setPackageNameJNI(name);
        EXPECT_EQ(ResourceFiles::GetWriteablePath(), "") << name;
    }
    setPackageNameJNI(nullptr);
    EXPECT_STREQ(getPackageNameJNI(), "");
}

// A host that names its own folder gets it back, made with its parents when
// it is asked for, whatever the package name says.
TEST_F(ResourceFilesTest, AHostsWriteableFolderIsMadeWhenAskedFor)
{
    setPackageNameJNI("com.orvatine.wenvarlock");
    const std::string folder = dir_ / "data/velmora/game";
    ResourceFiles::SetWriteableFolder((folder + "//").c_str());
    struct stat st;
    EXPECT_NE(stat(folder.c_str(), &st), 0);  // not before it is asked for
    EXPECT_EQ(ResourceFiles::GetWriteablePath(), folder);
    EXPECT_TRUE(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    // A folder that cannot be made is still the answer; writing there fails.
    const std::string blocked = dir_ / "file";
    ASSERT_TRUE(testsupport::WriteFile(blocked, "x"));
    ResourceFiles::SetWriteableFolder((blocked + "/below").c_str());
    EXPECT_EQ(ResourceFiles::GetWriteablePath(), blocked + "/below");
    ResourceFiles::SetWriteableFolder(nullptr);
    EXPECT_EQ(ResourceFiles::GetWriteablePath(), "/data/data/com.orvatine.wenvarlock");
    setPackageNameJNI(nullptr);
}

}  // namespace
