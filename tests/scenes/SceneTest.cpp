// Scene tests: the desktop player renders headless and its pictures are
// compared with golden images; traces and errors are read from its output.
// VELMORA_UPDATE_GOLDEN=1 rewrites the goldens from the current pictures.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <algorithm>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"
#include "Screenshot.h"
#include "TestDiskFile.h"
#include "TestFiles.h"

namespace {

const std::string kBinary = VELMORA_BINARY_DIR;
const std::string kVelmora = kBinary + "/velmora";
const std::string kBlatool = kBinary + "/blatool";
const std::string kDemo = kBinary + "/demo/package";
const std::string kGolden = std::string(VELMORA_TEST_DATA) + "/scenes/golden";

// Largest difference allowed in any channel of any pixel.
const int kTolerance = 6;

using testprog::Outcome;

using testsupport::ReadAll;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.reset(new testsupport::ScratchDir("scene"));
        dir_ = scratch_->Path();
        ASSERT_EQ(access(kVelmora.c_str(), X_OK), 0) << "build the velmora target first";
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs a command (shell words) with arguments (each quoted), capturing both streams.
    Outcome Exec(const std::string& program, const std::vector<std::string>& args)
    {
        std::string line = program;
        for (const std::string& a : args)
            line += " " + testprog::Quote(a);
        return testprog::RunCaptured(line, dir_);
    }
    // A program of this build, under the emulator in a cross build.
    Outcome Run(const std::string& program, const std::vector<std::string>& args)
    {
        return testprog::RunProgram(program, args, dir_);
    }
    Outcome Velmora(const std::vector<std::string>& args) { return Run(kVelmora, args); }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << text;
    }

    // Compares the picture at path with the golden of that name.
    void ExpectMatchesGolden(const std::string& path, const std::string& golden)
    {
        platform::RgbaPicture actual;
        ASSERT_TRUE(platform::ReadPngFile(path.c_str(), actual)) << path;
        const std::string goldenPath = kGolden + "/" + golden;
        const char* update = getenv("VELMORA_UPDATE_GOLDEN");
        if (update && strcmp(update, "1") == 0) {
            mkdir(kGolden.c_str(), 0755);
            ASSERT_TRUE(platform::WritePngFile(goldenPath.c_str(), actual)) << goldenPath;
            return;
        }
        platform::RgbaPicture expected;
        ASSERT_TRUE(platform::ReadPngFile(goldenPath.c_str(), expected))
            << goldenPath << " is missing (VELMORA_UPDATE_GOLDEN=1 writes it)";
        ASSERT_EQ(actual.width, expected.width);
        ASSERT_EQ(actual.height, expected.height);
        int worst = 0, wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int d = std::abs(int(actual.At(x, y)[c]) - int(expected.At(x, y)[c]));
                    if (d > worst)
                        worst = d;
                    if (d > kTolerance && wrong++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
        if (wrong) {
            const std::string kept = kBinary + "/scene-failed-" + golden;
            platform::WritePngFile(kept.c_str(), actual);
            ADD_FAILURE() << golden << ": " << wrong << " channel values differ by more than " << kTolerance
                          << " (worst " << worst << ", first at " << firstX << "," << firstY
                          << "); the picture is kept as " << kept;
        }
    }

    std::unique_ptr<testsupport::ScratchDir> scratch_;

    std::string dir_;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

using testsupport::DiskFile;

// A document of one key frame whose script is given, written into a package folder.
// A null script writes a document without scenes.
bool WriteScriptDocument(const std::string& folder, const char* script, float fps = 30.0f)
{
    mkdir(folder.c_str(), 0755);
    bla::BlaData* data = new bla::BlaData();
    data->fps = fps;
    data->rcBack = boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f);
    if (script) {
        bla::SceneEntry* scene = new bla::SceneEntry();
        bla::LayerEntry* layer = new bla::LayerEntry();
        bla::FrameEntry* frame = new bla::FrameEntry();
        frame->frame_.length = 1;
        frame->script_ = script;
        layer->frames_.push_back(frame);
        scene->layers_.push_back(layer);
        data->scenes_.push_back(scene);
    }
    bool ok = false;
    {
        DiskFile file(folder + "/velmora.bla");
        ok = bla::SaveFile(&file, data, 0) != FALSE;
    }
    delete data;
    return ok;
}

}  // namespace

TEST_F(SceneTest, DemoMatchesItsGoldenPictures)
{
    const Outcome run = Velmora({"--headless", "--size", "480x320", "--frames", "60", "--shot", "1:" + Path("a.png"),
                                 "--shot", "60:" + Path("b.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectMatchesGolden(Path("a.png"), "demo-0001.png");
    ExpectMatchesGolden(Path("b.png"), "demo-0060.png");
    // The demo blends a half-transparent shadow over the sky; the shot is the
    // picture as shown, opaque everywhere, not the surface's alpha channel.
    platform::RgbaPicture shot;
    ASSERT_TRUE(platform::ReadPngFile(Path("b.png").c_str(), shot));
    int translucent = 0;
    for (size_t i = 3; i < shot.pixels.size(); i += 4)
        translucent += shot.pixels[i] != 255;
    EXPECT_EQ(translucent, 0);
}

TEST_F(SceneTest, DemoScalesToALargerSurface)
{
    const Outcome run = Velmora({"--headless", "--size", "960x640", "--frames", "1", "--shot", "1:" + Path("a.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectMatchesGolden(Path("a.png"), "demo-960x640-0001.png");
}

TEST_F(SceneTest, TouchSessionDragsTheBallAndTogglesTheSwitch)
{
    WriteFile("touch.txt", "# drag the ball, then tap the switch\n"
                           "5 down 300 100\n"
                           "8 move 320 110\n"
                           "10 up 320 110\n"
                           "\n"
                           "20 down 60 250\n"
                           "22 up 60 250 0\n");
    const Outcome run = Velmora({"--headless", "--size", "480x320", "--frames", "40", "--trace", "--input",
                                 Path("touch.txt"), "--shot", "40:" + Path("t.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> {"demo loaded", "down 300 100", "up 320 110", "down 60 250",
                                                         "button on", "up 60 250"}));
    EXPECT_EQ(run.err, "");
    ExpectMatchesGolden(Path("t.png"), "demo-touch-0040.png");
}

// In a window (a virtual X server here) the same fixed steps give the same
// pictures as headless, also for a shot after a frame that fell between two
// ticks: a window does not present such a frame, and its shot is the last
// picture drawn. The demo ticks 30 times a second, the step is 1/60 s.
TEST_F(SceneTest, WindowShotsMatchTheHeadlessOnes)
{
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xvfb-run";
    const std::vector<std::string> common = {"--size", "240x160", "--frames", "24", "--dt", "0.0166667", "--trace"};
    std::vector<std::string> window = {"-a"}, headless = common;
    for (const std::string& word : testprog::Argv(kVelmora))
        window.push_back(word);
    window.insert(window.end(), common.begin(), common.end());
    for (const char* frame : {"23", "24"}) {
        window.insert(window.end(), {"--shot", std::string(frame) + ":" + Path(std::string("w") + frame + ".png")});
        headless.insert(headless.end(), {"--shot", std::string(frame) + ":" + Path(std::string("h") + frame + ".png")});
    }
    headless.push_back("--headless");
    const Outcome w = Exec("xvfb-run", window);
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, "");
    const Outcome h = Velmora(headless);
    ASSERT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(w.out, h.out);
    for (const char* frame : {"23", "24"}) {
        platform::RgbaPicture a, b;
        ASSERT_TRUE(platform::ReadPngFile(Path(std::string("w") + frame + ".png").c_str(), a)) << frame;
        ASSERT_TRUE(platform::ReadPngFile(Path(std::string("h") + frame + ".png").c_str(), b)) << frame;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int differing = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differing += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > kTolerance;
        EXPECT_EQ(differing, 0) << "frame " << frame;
    }
}

// How a picture reaches the screen (deferred or at once, paced or back to
// back) changes neither the pictures nor the traces; a timed run adds its
// statistics and, last, one line counting the frames after its warm-up. The demo ticks 30 times a second and
// the step is 1/60 s, so 20 timed frames draw 10 pictures.
TEST_F(SceneTest, PresentModesKeepPicturesAndTracesAndTimedRunsReportTheirFrames)
{
    const std::vector<std::string> common = {"--size", "240x160", "--frames", "24", "--dt", "0.0166667", "--trace"};
    struct Mode {
        const char* name;
        std::vector<std::string> args;
        bool window;
    };
    std::vector<Mode> modes = {
        {"headless", {"--headless"}, false},
        {"headless-low-latency", {"--headless", "--low-latency"}, false},
        {"headless-timed", {"--headless", "--unpaced", "--stats", "4"}, false},
    };
    const bool haveX = system("command -v xvfb-run >/dev/null 2>&1") == 0;
    if (haveX) {
        modes.push_back({"window", {}, true});
        modes.push_back({"window-low-latency", {"--low-latency"}, true});
        modes.push_back({"window-timed", {"--unpaced", "--stats", "4"}, true});
        modes.push_back({"window-timed-no-overlay", {"--unpaced", "--stats", "4", "--no-overlay"}, true});
    }
    std::string referenceOut;
    platform::RgbaPicture reference;
    for (const Mode& mode : modes) {
        std::vector<std::string> args = common;
        args.insert(args.end(), mode.args.begin(), mode.args.end());
        args.insert(args.end(), {"--shot", "23:" + Path(std::string(mode.name) + ".png")});
        Outcome run;
        if (mode.window) {
            const std::vector<std::string> velmora = testprog::Argv(kVelmora);
            args.insert(args.begin(), velmora.begin(), velmora.end());
            args.insert(args.begin(), "-a");
            run = Exec("xvfb-run", args);
        } else {
            run = Velmora(args);
        }
        ASSERT_EQ(run.status, 0) << mode.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << mode.name;
        std::string traces = run.out;
        const bool timed = std::find(mode.args.begin(), mode.args.end(), "--stats") != mode.args.end();
        if (timed) {
            std::vector<std::string> lines = Lines(run.out);
            ASSERT_FALSE(lines.empty()) << mode.name;
            const std::string last = lines.back();
            EXPECT_EQ(last.rfind("velmora: 20 frames (10 drawn), ", 0), 0u) << mode.name << ": " << last;
            EXPECT_EQ(last.size() - last.rfind(" ms/frame"), strlen(" ms/frame")) << last;
            traces.resize(traces.size() - last.size() - 1);
            // The summary table stands between the traces and that line.
            const size_t table = traces.find("frame statistics: 20 frames, 10 drawn, ");
            ASSERT_NE(table, std::string::npos) << mode.name << ": " << traces;
            EXPECT_EQ(Lines(traces.substr(table)).size(), 9u) << traces.substr(table);
            traces.resize(table);
        }
        platform::RgbaPicture shot;
        ASSERT_TRUE(platform::ReadPngFile(Path(std::string(mode.name) + ".png").c_str(), shot)) << mode.name;
        if (reference.pixels.empty()) {
            reference = shot;
            referenceOut = traces;
            EXPECT_NE(referenceOut, "");
            continue;
        }
        EXPECT_EQ(traces, referenceOut) << mode.name;
        ASSERT_EQ(shot.width, reference.width) << mode.name;
        ASSERT_EQ(shot.height, reference.height) << mode.name;
        int differing = 0;
        for (size_t i = 0; i < shot.pixels.size(); ++i)
            differing += std::abs(int(shot.pixels[i]) - int(reference.pixels[i])) > kTolerance;
        EXPECT_EQ(differing, 0) << mode.name;
    }
}

TEST_F(SceneTest, TracesGoToStdoutUnlessQuiet)
{
    const Outcome plain = Velmora({"--headless", "--size", "64x64", "--frames", "3"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(Lines(plain.out), (std::vector<std::string> {"demo loaded"}));
    const Outcome quiet = Velmora({"--headless", "--size", "64x64", "--frames", "3", "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    // Errors stay on stderr whatever is asked.
    ASSERT_TRUE(WriteScriptDocument(Path("broken"), "trace('t') error('boom')"));
    const Outcome broken = Velmora({"--headless", "--size", "64x64", "--frames", "2", "--quiet", Path("broken")});
    EXPECT_EQ(broken.out, "");
    EXPECT_NE(broken.err.find("boom"), std::string::npos) << broken.err;
}

TEST_F(SceneTest, RunsAreReproducible)
{
    for (const char* name : {"1.png", "2.png"}) {
        const Outcome run = Velmora(
            {"--headless", "--size", "240x160", "--frames", "45", "--dt", "0.02", "--shot", "45:" + Path(name)});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    platform::RgbaPicture a, b;
    ASSERT_TRUE(platform::ReadPngFile(Path("1.png").c_str(), a));
    ASSERT_TRUE(platform::ReadPngFile(Path("2.png").c_str(), b));
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST_F(SceneTest, ZipPackagesPlayLikeTheFolder)
{
    ASSERT_EQ(Run(kBlatool, {"pack", kDemo, Path("demo.zip")}).status, 0);
    const Outcome archived = Run(kBlatool, {"pack", kDemo, Path("archived.zip"), "--archive"});
    ASSERT_EQ(archived.status, 0) << archived.err;
    const size_t at = archived.out.find("archive offset: ");
    ASSERT_NE(at, std::string::npos) << archived.out;
    const std::string offset = std::to_string(atol(archived.out.c_str() + at + strlen("archive offset: ")));

    const std::vector<std::string> common = {"--headless", "--size", "240x160", "--frames", "30"};
    std::vector<std::string> folder = common, zip = common, archive = common;
    folder.insert(folder.end(), {"--shot", "30:" + Path("folder.png"), kDemo});
    zip.insert(zip.end(), {"--shot", "30:" + Path("zip.png"), Path("demo.zip")});
    archive.insert(archive.end(),
                   {"--shot", "30:" + Path("archive.png"), "--archive-offset", offset, Path("archived.zip")});
    for (const auto& args : {folder, zip, archive}) {
        const Outcome run = Velmora(args);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    platform::RgbaPicture f, z, a;
    ASSERT_TRUE(platform::ReadPngFile(Path("folder.png").c_str(), f));
    ASSERT_TRUE(platform::ReadPngFile(Path("zip.png").c_str(), z));
    ASSERT_TRUE(platform::ReadPngFile(Path("archive.png").c_str(), a));
    EXPECT_EQ(f.pixels, z.pixels);
    EXPECT_EQ(f.pixels, a.pixels);
}

// A package that cannot be read says why, in one line, instead of claiming
// it has no first document; a blatool dump of it says the same.
TEST_F(SceneTest, DamagedPackagesSayWhatIsWrong)
{
    ASSERT_EQ(Run(kBlatool, {"pack", kDemo, Path("demo.zip")}).status, 0);
    const std::string zip = ReadAll(Path("demo.zip"));
    // The first local header's data: the entry's bytes start after the fixed
    // 30-byte header, the name and the extra field.
    const size_t entry = zip.find("assets/velmora.bla");
    ASSERT_NE(entry, std::string::npos);
    const size_t header = entry - 30;
    const size_t data = entry + (unsigned char)zip[header + 26] + 256 * (unsigned char)zip[header + 27] +
                        (unsigned char)zip[header + 28] + 256 * (unsigned char)zip[header + 29];
    std::string flipped = zip;
    flipped[data + 40] = static_cast<char>(flipped[data + 40] ^ 0x5A);
    WriteFile("crc.zip", flipped);
    WriteFile("cut.zip", zip.substr(0, zip.size() / 2));

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"bad CRC",
         {Path("crc.zip")},
         "velmora: the package " + Path("crc.zip") +
             " cannot be read: the package entry \"assets/velmora.bla\" is damaged (cut short, or its CRC does not "
             "match)"},
        {"truncated",
         {Path("cut.zip")},
         "velmora: the package " + Path("cut.zip") +
             " cannot be read: the package is not a readable zip (its directory is missing or damaged)"},
        {"offset outside",
         {"--archive-offset", "99999999", Path("demo.zip")},
         "velmora: the package " + Path("demo.zip") +
             " cannot be read: the archive offset 99999999 lies outside the "
             "package (" +
             std::to_string(zip.size()) + " bytes)"},
        {"no archive there",
         {"--archive-offset", "40", Path("demo.zip")},
         "velmora: the package " + Path("demo.zip") +
             " cannot be read: there is no archive at offset 40 of the "
             "package"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Velmora(args);
        EXPECT_EQ(run.status, 1) << c.label;
        EXPECT_EQ(Lines(run.err), std::vector<std::string> {c.line}) << c.label;
    }
    const Outcome dumped = Run(kBlatool, {"dump", Path("crc.zip")});
    EXPECT_EQ(dumped.status, 1);
    EXPECT_EQ(Lines(dumped.err),
              std::vector<std::string> {"blatool: cannot read " + Path("crc.zip") +
                                        ": the package entry \"assets/velmora.bla\" is damaged (cut short, or its CRC "
                                        "does not match)"});
}

// A warning is printed once, from where the script asked, and leaves the
// stage alone: the game is not broken, so no panel covers it.
TEST_F(SceneTest, WarningsArePrintedOnceWithoutThePanel)
{
    ASSERT_TRUE(WriteScriptDocument(Path("warned"), "this:GotoAndPlay('nowhere')", 60.0f));
    const Outcome run =
        Velmora({"--headless", "--size", "64x64", "--frames", "4", "--shot", "4:" + Path("w.png"), Path("warned")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string> {
                  "velmora.bla: scene \"\", layer \"\", key frame 1:1: GotoAndPlay(\"nowhere\"): no key "
                  "frame of the clip's current scene has the label \"nowhere\"; the play head stays "
                  "where it is"});
    platform::RgbaPicture shot;
    ASSERT_TRUE(platform::ReadPngFile(Path("w.png").c_str(), shot));
    const unsigned char* corner = shot.At(63, 63);
    EXPECT_EQ(int(corner[0]) + int(corner[1]) + int(corner[2]), 3 * 255);
}

// The player says once, at the start, what the reader passed over in a first
// document in the XML form; the game goes on.
TEST_F(SceneTest, HandWrittenXmlProblemsAreWarnedOfAtTheStart)
{
    mkdir(Path("hand").c_str(), 0755);
    WriteFile("hand/velmora.bla",
              "<FILE_HEADER fps=\"30\" rcBack=\"0,0,64,64\">\n<SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"l\">"
              "<FRAMES>\n<FRAME length=\"1\" scriptSizeTotal=\"1\"><SCRIPT>trace('on')</SCRIPT></FRAME>"
              "<FRAME length=\"fifteen\"/>\n</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>");
    const Outcome run = Velmora({"--headless", "--frames", "3", "--trace", Path("hand")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The second key frame reads as 0 frames long: the scene is the first alone.
    EXPECT_EQ(Lines(run.out), std::vector<std::string> {"on"});
    EXPECT_EQ(Lines(run.err), std::vector<std::string> {"velmora.bla: line 3: FRAME attribute length=\"fifteen\" is "
                                                        "not a whole number (it reads as 0 or as its leading digits)"});
}

// A document file is played from its folder, and a package zip is dumped as
// its first document.
TEST_F(SceneTest, DocumentFilesPlayAndPackagesDump)
{
    ASSERT_TRUE(WriteScriptDocument(Path("game"), "trace('level two')"));
    ASSERT_EQ(rename(Path("game/velmora.bla").c_str(), Path("game/level2.bla").c_str()), 0);
    const Outcome run = Velmora({"--headless", "--frames", "2", "--trace", Path("game/level2.bla")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), std::vector<std::string> {"level two"});
    EXPECT_EQ(run.err, "");

    ASSERT_EQ(Run(kBlatool, {"pack", kDemo, Path("demo.zip")}).status, 0);
    const Outcome packed = Run(kBlatool, {"dump", Path("demo.zip")});
    const Outcome folder = Run(kBlatool, {"dump", kDemo + "/velmora.bla"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    ASSERT_EQ(folder.status, 0) << folder.err;
    // The same outline, apart from the first line naming the input.
    const std::vector<std::string> a = Lines(packed.out), b = Lines(folder.out);
    ASSERT_GT(a.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.end()), std::vector<std::string>(b.begin() + 1, b.end()));
}

TEST_F(SceneTest, ScriptErrorsGoToStderrWithTheirCallStack)
{
    ASSERT_TRUE(WriteScriptDocument(Path("broken"), "trace(\"before\")\nlocal t = nil\nt.field = 1\n"));
    const Outcome run = Velmora({"--headless", "--size", "64x64", "--frames", "2", "--trace", Path("broken")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> {"before"}));
    EXPECT_NE(run.err.find("attempt to index"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("<call stack>"), std::string::npos) << run.err;
}

// An error raised on every tick is printed once with its call stack and then
// counted; the panel shows it over the stage in a headless shot until a touch
// dismisses it, and the repeats that follow do not bring it back.
TEST_F(SceneTest, RepeatedErrorsPrintOnceAndThePanelShowsUntilDismissed)
{
    ASSERT_TRUE(
        WriteScriptDocument(Path("every-tick"), "function this:onEnterFrame(dt) local t = nil; t.x = 1 end", 60.0f));
    WriteFile("touch.txt", "4 down 10 10\n5 up 10 10\n");
    const Outcome run =
        Velmora({"--headless", "--size", "64x64", "--frames", "8", "--input", Path("touch.txt"), "--shot",
                 "3:" + Path("panel.png"), "--shot", "8:" + Path("dismissed.png"), Path("every-tick")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_GE(lines.size(), 3u) << run.err;
    EXPECT_NE(lines.front().find("attempt to index local 't' (a nil value)"), std::string::npos) << run.err;
    EXPECT_EQ(lines[1], "\t<call stack>");
    size_t stacks = 0;
    for (const std::string& line : lines)
        stacks += line == "\t<call stack>";
    EXPECT_EQ(stacks, 1u) << run.err;
    // The handler runs once per frame at this rate: one report, seven repeats.
    EXPECT_EQ(lines.back(), "(repeated 7 times)") << run.err;

    platform::RgbaPicture panel, dismissed;
    ASSERT_TRUE(platform::ReadPngFile(Path("panel.png").c_str(), panel));
    ASSERT_TRUE(platform::ReadPngFile(Path("dismissed.png").c_str(), dismissed));
    const unsigned char* corner = panel.At(63, 63);
    EXPECT_LT(int(corner[0]), 0x60) << "no panel over the white stage";
    const unsigned char* stage = dismissed.At(63, 63);
    EXPECT_EQ(int(stage[0]) + int(stage[1]) + int(stage[2]), 3 * 255) << "the panel is still shown";
}

TEST_F(SceneTest, FixedStepsAreWholeMillisecondsThatDoNotDrift)
{
    // One tick per frame at 20 ticks a second and a 50 ms step; at 30 ticks a
    // second and the default 1/60 s step (17, 17, 16 ms ...) the clock still
    // reaches 0.1 s after 6 frames.
    const char* script = "this.onEnterFrame = function(self, dt) trace(string.format('%.3f', getTime())) end";
    ASSERT_TRUE(WriteScriptDocument(Path("clock20"), script, 20.0f));
    ASSERT_TRUE(WriteScriptDocument(Path("clock30"), script, 30.0f));
    const Outcome a =
        Velmora({"--headless", "--size", "64x64", "--frames", "4", "--dt", "0.05", "--trace", Path("clock20")});
    ASSERT_EQ(a.status, 0) << a.err;
    // The clock starts owing nothing, so the first frame steps a tick at once
    // and another for its 50 ms.
    EXPECT_EQ(Lines(a.out), (std::vector<std::string> {"0.050", "0.050", "0.100", "0.150", "0.200"}));
    const Outcome b = Velmora({"--headless", "--size", "64x64", "--frames", "6", "--trace", Path("clock30")});
    ASSERT_EQ(b.status, 0) << b.err;
    const std::vector<std::string> lines = Lines(b.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0.100");
}

namespace {

struct BadStart {
    const char* label;
    const char* setup;    // what the package folder gets: "none", "empty", "garbage", "refused"
    const char* message;  // part of the one line on stderr
};

// Test names carry the case, not the bytes of the struct.
void PrintTo(const BadStart& c, std::ostream* os)
{
    *os << c.label;
}

std::string BadStartName(const ::testing::TestParamInfo<BadStart>& info)
{
    std::string name = info.param.label;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

class BadStartTest : public SceneTest, public ::testing::WithParamInterface<BadStart> { };

}  // namespace

TEST_P(BadStartTest, IsOneClearLineAndAFailingExit)
{
    const BadStart& c = GetParam();
    const std::string package = Path("package");
    if (strcmp(c.setup, "none") != 0)
        mkdir(package.c_str(), 0755);
    if (strcmp(c.setup, "garbage") == 0) {
        std::ofstream out(package + "/velmora.bla", std::ios::binary);
        out << "this is not a document at all, not even XML";
    }
    // A well-formed document the player will not show: its clock never ticks.
    if (strcmp(c.setup, "refused") == 0) {
        ASSERT_TRUE(WriteScriptDocument(package, "trace('never')", 0.0f));
    }
    const Outcome run = Velmora({"--headless", "--frames", "1", "--trace", package});
    EXPECT_NE(run.status, 0) << c.label;
    EXPECT_EQ(run.out, "") << c.label;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << c.label << ":\n" << run.err;
    EXPECT_NE(lines.back().find(c.message), std::string::npos) << lines.back();
    EXPECT_EQ(lines.back().rfind("velmora: ", 0), 0u) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Packages, BadStartTest,
                         ::testing::Values(BadStart {"missing", "none", "package not found"},
                                           BadStart {"no document", "empty", "has no first document"},
                                           BadStart {"broken document", "garbage", "cannot be loaded"},
                                           BadStart {"refused document", "refused", "tick rate (fps 0)"}),
                         BadStartName);

TEST_F(SceneTest, MalformedTouchScriptNamesItsLine)
{
    // The second line is the bad one; a pointer out of the int range must not
    // pass as pointer 0.
    const char* const bad[] = {
        "2 jump 10 10",    "2 down 10 10 2147483648", "2 up 10 10 99999999999999999999", "2 move 10 10 -2147483649",
        "2 down 10 10 1x", "2 down 10 10 1 2"};
    for (const char* line : bad) {
        WriteFile("touch.txt", std::string("1 down 10 10 3\n") + line + "\n");
        const Outcome run = Velmora({"--headless", "--input", Path("touch.txt")});
        EXPECT_NE(run.status, 0) << line;
        EXPECT_NE(run.err.find("touch.txt:2:"), std::string::npos) << line << ": " << run.err;
    }
}

TEST_F(SceneTest, RunawayScriptIsStoppedByTheWatchdog)
{
    ASSERT_TRUE(
        WriteScriptDocument(Path("runaway"), "this.onEnterFrame = function() trace('tick') while true do end end"));
    const Outcome run = Velmora(
        {"--headless", "--size", "64x64", "--frames", "3", "--script-timeout", "0.2", "--trace", Path("runaway")});
    EXPECT_EQ(run.status, 0) << run.err;
    // Three frames at 60 a second are two ticks at 30: each handler call is stopped
    // and the next tick calls it again.
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> {"tick", "tick"}));
    EXPECT_NE(run.err.find("script ran longer than 0.2 s"), std::string::npos) << run.err;
}

TEST_F(SceneTest, FirstDocumentWithoutScenesIsWarnedAbout)
{
    ASSERT_TRUE(WriteScriptDocument(Path("sceneless"), nullptr));
    const Outcome run = Velmora({"--headless", "--size", "64x64", "--frames", "2", Path("sceneless")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err), (std::vector<std::string> {"velmora: warning: the first document \"velmora.bla\" has no "
                                                         "scenes: only its background is shown"}));
}

TEST_F(SceneTest, BadCommandLinesAreRefused)
{
    // Each refusal is one line naming the option it refuses.
    const struct {
        std::vector<std::string> args;
        const char* names;
    } cases[] = {
        {{"--size", "0x10"}, "--size"},
        {{"--size", "wide"}, "--size"},
        {{"--shot", "7"}, "--shot"},
        {{"--frames", "-2"}, "--frames"},
        {{"--dt", "0"}, "--dt"},
        {{"--script-timeout", "-1"}, "--script-timeout"},
        {{"--script-timeout", "soon"}, "--script-timeout"},
        {{"--script-memory", "lots"}, "--script-memory"},
        {{"--no-such-option"}, "--no-such-option"},
        {{"--frames", "10", "--shot", "20:x.png"}, "--shot 20"},
        {{"--stats", "-1"}, "--stats"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "2", "--size", "10x10"}, "--scale"},
        {{"--package-name", "a/b"}, "--package-name"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--record"}, "--record"},
    };
    for (const auto& c : cases) {
        const Outcome run = Velmora(c.args);
        EXPECT_NE(run.status, 0) << c.args[0];
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << c.args[0] << ":\n" << run.err;
        EXPECT_EQ(lines[0].rfind("velmora: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.names), std::string::npos) << lines[0];
    }
}

TEST_F(SceneTest, HelpDescribesTheOptions)
{
    const Outcome run = Velmora({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--headless",
                               "--size",
                               "--frames",
                               "--dt",
                               "--shot",
                               "--input",
                               "--trace",
                               "--archive-offset",
                               "--unpaced",
                               "--low-latency",
                               "--stats",
                               "--no-overlay",
                               "FRAME down|move|up X Y [POINTER]",
                               "--quiet",
                               "--watch",
                               "--scale",
                               "--fit",
                               "--record",
                               "--data-dir",
                               "--package-name",
                               "FRAME keydown|keyup CODE",
                               "FRAME rdown|rup X Y",
                               "Ctrl+Q"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}
