// The dropzone example game, played headless from its package folder with a
// touch script: its traces show the level read through the xml module, the
// crates falling under physics, taps adding crates, the labelled blinker,
// the camera and the deliberate script error. Pictures are not compared.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestFiles.h"

namespace {

const std::string kBinary = VELMORA_BINARY_DIR;
const std::string kVelmora = kBinary + "/velmora";
const std::string kBlatool = kBinary + "/blatool";
const std::string kExample = std::string(VELMORA_SOURCE_DIR) + "/examples/dropzone";
const std::string kLeakSuppressions = std::string(VELMORA_TEST_DATA) + "/scenes/velmora-lsan.supp";

const char* const kExpectedTraces = "level first: 2 crates, debug false\n"
                                    "loaded, canvas true, crates 2\n"
                                    "begin scene\n"
                                    "blink off 11\n"
                                    "drop 1 at 100,66\n"
                                    "blinker at 11\n"
                                    "drop 2 at 400,75\n"
                                    "blink off 11\n"
                                    "crate 1 rests at y 264, camera 15\n"
                                    "blink off 11\n"
                                    "end scene 1 after 60 ticks\n"
                                    "begin scene\n";

using testsupport::ReadAll;

class DropzoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.reset(new testsupport::ScratchDir("dropzone"));
        dir_ = scratch_->Path();
        ASSERT_EQ(access(kVelmora.c_str(), X_OK), 0) << "build the velmora target first";
    }

    // Runs a command line inside the package folder (the xml module opens
    // the level as a device path relative to it); stdout and stderr are kept.
    int Run(const std::string& line)
    {
        const std::string cmd = "cd '" + kExample + "/package' && LSAN_OPTIONS='suppressions=" + kLeakSuppressions +
                                ":print_suppressions=0:use_tls=0' " + line + " >'" + dir_ + "/out.txt' 2>'" + dir_ +
                                "/err.txt'";
        const int raw = system(cmd.c_str());
        out_ = ReadAll(dir_ + "/out.txt");
        err_ = ReadAll(dir_ + "/err.txt");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    void ExpectGamePlayed(const std::string& package, const std::string& extra = "")
    {
        ASSERT_EQ(0, Run(testprog::Command(kVelmora) + " --headless --frames 120 --trace --input ../input.txt " +
                         extra + " '" + package + "'"))
            << err_;
        EXPECT_EQ(kExpectedTraces, out_) << err_;
        // The second tap breaks on purpose; the error names the script line
        // and comes with its call stack. The score goes to the host.
        const size_t error = err_.find("media/script/game.lua:125: ");
        ASSERT_NE(std::string::npos, error) << err_;
        EXPECT_NE(std::string::npos, err_.find(": attempt to index field 'noSuchTable' (a nil value)", error)) << err_;
        EXPECT_NE(std::string::npos, err_.find("\t<call stack>")) << err_;
        EXPECT_NE(std::string::npos, err_.find("command: score")) << err_;
    }

    std::unique_ptr<testsupport::ScratchDir> scratch_;
    std::string dir_, out_, err_;
};

TEST_F(DropzoneTest, PlaysFromItsFolderAsXml)
{
    // The document, its frame scripts and the media it names pass the check.
    EXPECT_EQ(0, Run(testprog::Command(kBlatool) + " check velmora.bla")) << out_ << err_;
    EXPECT_EQ("", out_);
    ExpectGamePlayed(".");
}

TEST_F(DropzoneTest, PlaysTheSameInBinaryFormAndFromBothPackageZips)
{
    // The folder copy with the document converted to the binary form.
    ASSERT_EQ(0, Run("cp -r . '" + dir_ + "/binary' && " + testprog::Command(kBlatool) + " convert velmora.bla '" +
                     dir_ + "/binary/velmora.bla' --binary"))
        << err_;
    ExpectGamePlayed(dir_ + "/binary");

    ASSERT_EQ(0, Run(testprog::Command(kBlatool) + " pack . '" + dir_ + "/plain.zip'")) << err_;
    ExpectGamePlayed(dir_ + "/plain.zip");

    ASSERT_EQ(0, Run(testprog::Command(kBlatool) + " pack . '" + dir_ + "/archive.zip' --archive")) << err_;
    const std::string marker = "archive offset: ";
    const size_t at = out_.find(marker);
    ASSERT_NE(std::string::npos, at) << out_;
    const long offset = strtol(out_.c_str() + at + marker.size(), nullptr, 10);
    ASSERT_GT(offset, 0);
    ExpectGamePlayed(dir_ + "/archive.zip", "--archive-offset " + std::to_string(offset));
}

TEST_F(DropzoneTest, ABrokenDocumentNamesWhereItsXmlBreaks)
{
    // The end tag of the scene list, misspelt in a copy of the package.
    const std::string broken = dir_ + "/broken";
    ASSERT_EQ(0, Run("cp -r . '" + broken + "' && sed -i 's|</SCENES>|</SCENESX>|' '" + broken + "/velmora.bla'"))
        << err_;
    for (const std::string& line : {testprog::Command(kVelmora) + " --headless --frames 1 '" + broken + "'",
                                    testprog::Command(kBlatool) + " check '" + broken + "/velmora.bla'"}) {
        EXPECT_EQ(1, Run(line)) << line;
        EXPECT_NE(std::string::npos, err_.find("XML line 3, column ")) << err_;
        EXPECT_NE(std::string::npos, err_.find(": Error reading end tag.")) << err_;
    }
}

}  // namespace
