// "blatool pack": packages built from a content folder, read back through the
// resource files.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include "ContentTestUtil.h"
#include "TinyFileSystem.h"

#include "Pack.h"

using namespace content_test;

namespace {

// Runs the pack command in the test process and checks its exit status, its two output streams and
// the package it leaves. Most tests build a small content folder, pack it, then point the resource
// files at the result and fetch the files back, so writer and reader are checked against each
// other. A package can hold a second copy of the content as an archive, and the offset that pack
// prints is what the reader needs to find it. The final test starts the built tool as a separate
// process.
struct PackResult {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments by value because the command gets writable char pointers, as main would, and
// these point into the copies. The command name goes in front as argv[0].
PackResult RunPack(std::vector<std::string> args)
{
    args.insert(args.begin(), "pack");
    std::vector<char*> argv;
    // Collect the pointers only after the insert above, which moves the strings.
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    // argv ends with a null pointer that argc does not count, as for main.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PackResult result;
    result.status = PackCommand(static_cast<int>(args.size()), argv.data());
    // stdout is buffered; the text has to reach the captured descriptor before it is read back.
    std::fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}

// Gives the offset from the start of pack's output, or -1 when the output does not begin with that
// line. sscanf matches from the first character, so the line must come first.
long ParseOffset(const std::string& out)
{
    long offset = -1;
    if (std::sscanf(out.c_str(), "archive offset: %ld", &offset) != 1)
        return -1;
    return offset;
}

// Returns the names in a folder without the two dot entries. readdir has no fixed order, so they
// are sorted to compare with a literal list; a folder that cannot be opened gives an empty list.
std::vector<std::string> ListDir(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (struct dirent* item = readdir(dir)) {
            if (std::strcmp(item->d_name, ".") && std::strcmp(item->d_name, ".."))
                names.push_back(item->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetContentState();
        source_ = dir_ / "content";
        for (const NamedData& file : files_)
            WriteFile(source_ + "/" + file.first, file.second);
        // Kept apart from the source folder, so that ListDir on it shows just what pack left
        // behind.
        outDir_ = dir_ / "out";
        mkdir(outDir_.c_str(), 0755);
    }
    void TearDown() override { ResetContentState(); }

    TempDir dir_;
    std::string source_;
    std::string outDir_;
    // The rows cover different cases: a document and a script that check rejects, a name that
    // sorts by upper case, data with zero bytes in it (hence the explicit length 10) and an empty
    // file. The document and util.lua are why most runs pass --force.
    const std::vector<NamedData> files_ = {
        {"velmora.bla", "1ALB document"},
        {"media/script/main.lua", "trace('hi')\n"},
        {"media/script/common/util.lua", std::string(5000, 'u')},
        {"media/image/B.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"media/image/a.png", "lower after upper"},
        {"empty", ""},
    };
};

TEST_F(PackTest, ZipHoldsEveryFileUnderAssets)
{
    const std::string out = outDir_ + "/game.zip";
    // The expected total below is 0 + 10 + 17 + 5000 + 12 + 13 = 5052 bytes of content, while the
    // size in brackets is that of the zip itself.
    const PackResult result = RunPack({source_, out, "--force"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Every file with its size, in the order of the package, then the sum.
    EXPECT_EQ(result.out, "           0  assets/empty\n"
                          "          10  assets/media/image/B.png\n"
                          "          17  assets/media/image/a.png\n"
                          "        5000  assets/media/script/common/util.lua\n"
                          "          12  assets/media/script/main.lua\n"
                          "          13  assets/velmora.bla\n"
                          "6 files, 5052 bytes, in " +
                              out + " (" + std::to_string(ReadWholeFile(out).size()) + " bytes)\n");

    ResourceFiles::SetResourcePath(out.c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
    for (const NamedData& file : files_)
        EXPECT_EQ(Fetch(file.first.c_str()), file.second) << file.first;
    EXPECT_EQ(Fetch(kPackArchiveEntry), "<null>");
    ResourceFiles::SetRelativePath("");
    EXPECT_EQ(Fetch(kPackArchiveEntry), "<null>");  // no archive without --archive
    // No temporary file may stay next to the finished package.
    EXPECT_EQ(ListDir(outDir_), std::vector<std::string> {"game.zip"});
}

TEST_F(PackTest, ArchiveIsSortedAndReadsBackAtThePrintedOffset)
{
    const std::string out = outDir_ + "/game.zip";
    // The option stands between the operands here, so the parser must accept it in that place too.
    const PackResult result = RunPack({source_, "--archive", out, "--force"});
    ASSERT_EQ(result.status, 0) << result.err;
    const long offset = ParseOffset(result.out);
    // Offset 0 tells the resource files that there is no archive, so a real one must lie further
    // in.
    ASSERT_GT(offset, 0) << result.out;

    TinyFileSystem archive;
    ASSERT_TRUE(archive.Load(out.c_str(), offset));
    const std::vector<TinyFileSystem::ENTRY>& entries = archive.GetEntries();
    ASSERT_EQ(entries.size(), files_.size());
    // The lookup in the archive is a binary search, so the names must rise in strcmp order; the
    // strict comparison also rules out duplicates.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(std::strcmp(entries[i - 1].name, entries[i].name), 0) << entries[i].name;
    EXPECT_STREQ(entries[0].name, "empty");
    EXPECT_STREQ(entries[1].name, "media/image/B.png");  // byte order: upper case first
    // The running sum of the sizes: empty and B.png both start at 0, a.png at 10, util.lua at 27,
    // main.lua at 5027 and velmora.bla at 5039.
    unsigned long expectedOffset = 0;
    for (const TinyFileSystem::ENTRY& entry : entries) {
        EXPECT_EQ(entry.offset, expectedOffset) << entry.name;  // packed, uncompressed
        expectedOffset += entry.size;
    }

    // The archive answers alone: with the zip prefix pointing nowhere, every
    // file still comes out of the archive.
    ResourceFiles::SetResourcePath(out.c_str(), offset);
    ResourceFiles::SetRelativePath("nowhere");
    for (const NamedData& file : files_) {
        unsigned long size = 99;
        EXPECT_EQ(Fetch(file.first.c_str(), &size), file.second) << file.first;
        EXPECT_EQ(size, file.second.size());
    }
    // And the zip alone gives the same files.
    ResourceFiles::SetResourcePath(out.c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
    for (const NamedData& file : files_)
        EXPECT_EQ(Fetch(file.first.c_str()), file.second) << file.first;
}

TEST_F(PackTest, SameContentGivesTheSameBytes)
{
    ASSERT_EQ(RunPack({source_, outDir_ + "/one.zip", "--archive", "--force"}).status, 0);
    ASSERT_EQ(RunPack({source_, outDir_ + "/two.zip", "--archive", "--force"}).status, 0);
    // Equal bytes mean that neither the time of packing nor the name of the output gets into the
    // package.
    EXPECT_EQ(ReadWholeFile(outDir_ + "/one.zip"), ReadWholeFile(outDir_ + "/two.zip"));
}

TEST_F(PackTest, PackageWrittenIntoTheFolderIsNotPackedAgain)
{
    const std::string out = source_ + "/game.zip";
    ASSERT_EQ(RunPack({source_, out, "--force"}).status, 0);
    // The second run finds the first run's game.zip in the source folder and has to leave it out.
    ASSERT_EQ(RunPack({source_, out, "--force"}).status, 0);
    ResourceFiles::SetResourcePath(out.c_str(), 0);
    EXPECT_EQ(Fetch("game.zip"), "<null>");
    EXPECT_EQ(Fetch("velmora.bla"), "1ALB document");
}

TEST_F(PackTest, FailuresAreOneLineAndLeaveNothingBehind)
{
    const std::string out = outDir_ + "/game.zip";
    // Every failing case runs against this existing file, which must survive unchanged.
    WriteFile(out, "previous package");
    WriteFile(dir_ / "plain", "not a folder");
    // An archive entry has 80 bytes for the name, so 80 letters would fill it with no room for a
    // terminating zero.
    WriteFile(dir_ / "longname/" + std::string(80, 'n'), "x");

    // The message is only a part of the expected line, because the scratch folder's path differs
    // from run to run. The description also picks out the one case that prints on standard output.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"missing folder", {dir_ / "missing", out}, "missing: No such file or directory"},
        {"a document and a script that do not load", {source_, out}, ": 2 problems found by check; nothing packed"},
        {"not a folder", {dir_ / "plain", out}, "plain: not a directory"},
        {"name too long for the archive", {dir_ / "longname", out, "--archive"}, "name too long for the archive"},
        {"no output", {source_}, "expected DIR and OUT.zip"},
        {"too many operands", {source_, out, "extra"}, "expected DIR and OUT.zip"},
        {"unknown option", {source_, out, "--fast"}, "unknown option --fast"},
        {"output is a folder", {source_, outDir_}, "is a directory"},
    };
    for (const auto& c : cases) {
        const PackResult result = RunPack(c.args);
        EXPECT_NE(result.status, 0) << c.what;
        // The prefix must stand at position 0, and the count of newlines below makes sure that
        // nothing else is printed around that line.
        EXPECT_EQ(result.err.find("blatool pack: "), 0u) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what;
        // Only check prints on standard output: its one line per problem.
        if (std::string(c.what) == "a document and a script that do not load")
            EXPECT_EQ(result.out,
                      "cannot load " + source_ +
                          "/velmora.bla: XML Error document empty.\n"
                          "media/script/common/util.lua:1: the script does not compile: '=' expected near '<eof>'\n");
        else
            EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(ReadWholeFile(out), "previous package") << c.what;
        // This also catches a half-written temporary file, not just a damaged package.
        EXPECT_EQ(ListDir(outDir_), std::vector<std::string> {"game.zip"}) << c.what;
    }

    // The same long name is fine in a zip-only package.
    EXPECT_EQ(RunPack({dir_ / "longname", out}).status, 0);
    ResourceFiles::SetResourcePath(out.c_str(), 0);
    EXPECT_EQ(Fetch(std::string(80, 'n').c_str()), "x");
}

TEST_F(PackTest, UnwritableOutputFolderFails)
{
    // Pack does not create missing parent folders. --force gets it past the check, so the failure
    // comes from the output path.
    const PackResult result = RunPack({source_, dir_ / "no/such/dir/game.zip", "--force"});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.err.find("blatool pack: "), 0u) << result.err;
}

TEST_F(PackTest, SymlinkLoopsEndTheWalk)
{
    // The link points back at the folder that contains it, so a walk that followed it would never
    // end.
    ASSERT_EQ(symlink(source_.c_str(), (source_ + "/media/loop").c_str()), 0);
    const std::string out = outDir_ + "/game.zip";
    const PackResult result = RunPack({source_, out, "--archive", "--force"});
    ASSERT_EQ(result.status, 0) << result.err;
    ResourceFiles::SetResourcePath(out.c_str(), 0);
    EXPECT_EQ(Fetch("velmora.bla"), "1ALB document");
    // The files are packed once under their real names and not again through the link.
    EXPECT_EQ(Fetch("media/loop/velmora.bla"), "<null>");
}

TEST_F(PackTest, HelpGoesToStandardOutput)
{
    // Help needs no operands, and being asked for it is a success, so it goes to standard output.
    const PackResult result = RunPack({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("usage: blatool pack DIR OUT.zip [--archive]"), std::string::npos);
}

}  // namespace

namespace {

// With no files the archive still has its header, so pack prints an offset and Load accepts an
// archive with zero entries. No --force is needed, as there is nothing that check could reject.
TEST(PackEmptyFolder, GivesAnEmptyPackageAndArchive)
{
    TempDir dir;
    mkdir((dir / "content").c_str(), 0755);
    const std::string out = dir / "game.zip";
    const PackResult result = RunPack({dir / "content", out, "--archive"});
    ASSERT_EQ(result.status, 0) << result.err;
    const long offset = ParseOffset(result.out);
    ASSERT_GT(offset, 0);
    TinyFileSystem archive;
    EXPECT_TRUE(archive.Load(out.c_str(), offset));
    EXPECT_TRUE(archive.GetEntries().empty());
}

}  // namespace

namespace {

// The command as the tool's users run it, through the tool's own dispatch.
TEST(PackProgram, BlatoolDispatchesPack)
{
    // The folder is compiled in; when the tool has not been built there, the test is skipped and
    // does not fail.
    const std::string tool = std::string(VELMORA_BINARY_DIR) + "/blatool";
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "blatool is not built in " << VELMORA_BINARY_DIR;
    TempDir dir;
    WriteFile(dir / "content/velmora.bla", "doc");
    const std::string out = dir / "game.zip";
    // The output goes to files because it comes from another process, and the paths are quoted for
    // the shell. "doc" is not a loadable document, hence --force.
    const std::string command = testprog::Command(tool) + " pack '" + (dir / "content") + "' '" + out +
                                "' --archive --force > '" + (dir / "stdout") + "' 2> '" + (dir / "stderr") + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code, so a normal exit has to be
    // confirmed before WEXITSTATUS means anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(dir / "stderr");
    const long offset = ParseOffset(ReadWholeFile(dir / "stdout"));
    ASSERT_GT(offset, 0);
    ResourceFiles::SetResourcePath(out.c_str(), offset);
    EXPECT_EQ(Fetch("velmora.bla"), "doc");
    // There is no fixture here, so the process-wide paths are cleared by hand for the tests that
    // follow.
    ResetContentState();

    const std::string failing =
        testprog::Command(tool) + " pack '" + (dir / "missing") + "' '" + out + "' 2> '" + (dir / "stderr") + "'";
    const int failed = std::system(failing.c_str());
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 1);
    // The redirection empties the file before the second run, so it holds this one message alone.
    EXPECT_EQ(ReadWholeFile(dir / "stderr"), "blatool pack: " + (dir / "missing") + ": No such file or directory\n");
}

}  // namespace
