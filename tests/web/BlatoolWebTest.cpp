// "blatool web": the static folder of page, runtime and game, and what it
// refuses before writing anything. The folder playing in a browser is the
// business of run-web-tests.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unzip.h>

#include "TestFiles.h"
#include "TestPrograms.h"

namespace {

// The program is taken from the build tree and the example package from the source tree; the build
// has to define both macros.
const std::string kBlatool = std::string(VELMORA_BINARY_DIR) + "/blatool";
const std::string kDropzone = std::string(VELMORA_SOURCE_DIR) + "/examples/dropzone/package";
// The fixture writes one fake file per name and ExpectRuntimeCopied compares the same list, so a
// name added here is covered by both.
const char* const kRuntimeFiles[] = {"index.html", "velmora-page.js", "velmora.js", "velmora.wasm"};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True for a folder as well as a file, which the checks on the output folder rely on.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The bytes of one zip entry, or "<missing>".
std::string ZipEntry(const std::string& zip, const char* name)
{
    unzFile z = unzOpen(zip.c_str());
    if (!z)
        return "<missing>";
    std::string bytes = "<missing>";
    unz_file_info info;
    // The order matters: locating the entry makes it the current one, which the info and open
    // calls then work on. The 1 asks for a case-sensitive match of the name.
    if (unzLocateFile(z, name, 1) == UNZ_OK &&
        unzGetCurrentFileInfo(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(z) == UNZ_OK) {
        bytes.assign(info.uncompressed_size, '\0');
        // The read returns the count of bytes or a negative error, so a cut or damaged entry
        // becomes "<short>" and can be told from an absent one.
        if (unzReadCurrentFile(z, &bytes[0], unsigned(bytes.size())) != int(bytes.size()))
            bytes = "<short>";
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return bytes;
}

class BlatoolWeb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test goes on without
        // the program.
        ASSERT_EQ(access(kBlatool.c_str(), X_OK), 0) << "build the blatool target first";
        scratch_.reset(new testsupport::ScratchDir("blatool-web"));
        dir_ = scratch_->Path();
        // A stand-in runtime: distinct bytes per file show each copied to its name.
        runtime_ = dir_ + "/runtime";
        mkdir(runtime_.c_str(), 0755);
        for (const char* name : kRuntimeFiles)
            std::ofstream(runtime_ + "/" + name, std::ios::binary) << "runtime file " << name << '\n';
    }
    // The shell splits args, so callers put single quotes round each path. Both redirections
    // truncate, so out_ and err_ hold the latest run only.
    int Run(const std::string& args)
    {
        // In a cross build the target's blatool runs under the emulator.
        const std::string cmd =
            testprog::Command(kBlatool) + " web " + args + " >'" + dir_ + "/out.txt' 2>'" + dir_ + "/err.txt'";
        // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512 and WEXITSTATUS turns it back into 2. Anything but a normal exit becomes -1.
        const int raw = system(cmd.c_str());
        out_ = ReadFile(dir_ + "/out.txt");
        err_ = ReadFile(dir_ + "/err.txt");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    void ExpectRuntimeCopied(const std::string& site)
    {
        for (const char* name : kRuntimeFiles)
            EXPECT_EQ(ReadFile(runtime_ + "/" + name), ReadFile(site + "/" + name)) << name;
    }

    // GoogleTest builds a new fixture for each test, so every test gets a scratch folder of its
    // own, held until the fixture is destroyed.
    std::unique_ptr<testsupport::ScratchDir> scratch_;

    std::string dir_, runtime_, out_, err_;
};

TEST_F(BlatoolWeb, AFolderIsPackedAsTheGameBesideThePageAndRuntime)
{
    const std::string site = dir_ + "/site";
    ASSERT_EQ(0, Run("'" + kDropzone + "' '" + site + "' --runtime '" + runtime_ + "'")) << err_;
    ExpectRuntimeCopied(site);
    // Entries under "assets/", as a device package holds them.
    const std::string game = site + "/game.zip";
    // The package's root maps to "assets/", so velmora.bla is looked up as assets/velmora.bla.
    EXPECT_EQ(ReadFile(kDropzone + "/velmora.bla"), ZipEntry(game, "assets/velmora.bla"));
    EXPECT_EQ(ReadFile(kDropzone + "/media/script/game.lua"), ZipEntry(game, "assets/media/script/game.lua"));
    EXPECT_NE(std::string::npos, out_.find(site)) << out_;
}

TEST_F(BlatoolWeb, AZipIsCopiedAsItIsAndTheRuntimeComesFromTheEnvironment)
{
    const std::string zip = dir_ + "/mine.zip";
    // This is no readable archive, so equal bytes at the end show a plain copy rather than a
    // repacking. The space after \x06 ends the escape, which would otherwise take in the "a" of
    // "any" as a hex digit.
    std::ofstream(zip, std::ios::binary) << "PK\x05\x06 any bytes of a package";
    const std::string site = dir_ + "/site";
    setenv("VELMORA_WEB_RUNTIME", runtime_.c_str(), 1);
    const int status = Run("'" + zip + "' '" + site + "'");
    // Unset before the assertion, which returns on failure and would leave the variable set for
    // later tests in this process.
    unsetenv("VELMORA_WEB_RUNTIME");
    ASSERT_EQ(0, status) << err_;
    ExpectRuntimeCopied(site);
    EXPECT_EQ(ReadFile(zip), ReadFile(site + "/game.zip"));
}

TEST_F(BlatoolWeb, RefusesBeforeWritingAnything)
{
    const std::string empty = dir_ + "/empty";
    mkdir(empty.c_str(), 0755);
    const std::string noDocument = dir_ + "/nodoc";
    mkdir(noDocument.c_str(), 0755);
    std::ofstream(noDocument + "/readme.txt") << "no document here\n";
    // The test never makes this folder itself, so finding it after a run means blatool did.
    const std::string site = dir_ + "/site";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 1 goes with a missing runtime, document or package, and status 2 with a malformed
    // command line.
    const std::vector<Case> cases = {
        {"'" + kDropzone + "' '" + site + "' --runtime '" + empty + "'", 1,
         "blatool web: no web runtime in " + empty +
             " (index.html is missing; build it with make web, or name its "
             "folder with --runtime DIR)\n"},
        {"'" + noDocument + "' '" + site + "' --runtime '" + runtime_ + "'", 1,
         "blatool web: the package folder has no first document \"velmora.bla\": " + noDocument + "\n"},
        {"'" + dir_ + "/absent.zip' '" + site + "' --runtime '" + runtime_ + "'", 1,
         "blatool web: package not found: " + dir_ + "/absent.zip\n"},
        {"'" + kDropzone + "'", 2,
         "blatool web: expected PACKAGE and OUTDIR (usage: blatool web PACKAGE OUTDIR [--runtime DIR])\n"},
        {"'" + kDropzone + "' '" + site + "' --runtime", 2,
         "blatool web: --runtime needs a folder (usage: blatool web PACKAGE OUTDIR [--runtime DIR])\n"},
        {"'" + kDropzone + "' '" + site + "' --gzip", 2,
         "blatool web: unknown option --gzip (usage: blatool web PACKAGE OUTDIR [--runtime DIR])\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, Run(c.args)) << c.args;
        EXPECT_EQ(c.message, err_) << c.args;
        EXPECT_FALSE(Exists(site)) << c.args;
    }
}

}  // namespace
