// The desktop player as a developer's workbench, run as a program: save
// folders, the module path, hot reload, keys in a window, frame statistics,
// recording and replaying input, the surface options.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"
#include "Screenshot.h"
#include "SdlKeyCodes.h"
#include "TestDiskFile.h"
#include "TestFiles.h"

#include <SDL.h>

namespace {

const std::string kBinary = VELMORA_BINARY_DIR;
const std::string kVelmora = kBinary + "/velmora";
const std::string kLeakSuppressions = std::string(VELMORA_TEST_DATA) + "/scenes/velmora-lsan.supp";

using testprog::Outcome;

using testsupport::ReadAll;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool HaveXvfb()
{
    return system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

using testsupport::DiskFile;

// A package folder whose first document has one scene of one key frame
// running script, on a stage of width x height.
bool WriteScriptPackage(const std::string& folder, const char* script, float fps = 30.0f, float width = 64.0f,
                        float height = 64.0f)
{
    mkdir(folder.c_str(), 0755);
    bla::BlaData* data = new bla::BlaData();
    data->fps = fps;
    data->rcBack = boo::TSRECT<float>(0.0f, 0.0f, width, height);
    bla::SceneEntry* scene = new bla::SceneEntry();
    bla::LayerEntry* layer = new bla::LayerEntry();
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = 1;
    frame->script_ = script;
    layer->frames_.push_back(frame);
    scene->layers_.push_back(layer);
    data->scenes_.push_back(scene);
    bool ok = false;
    {
        DiskFile file(folder + "/velmora.bla");
        ok = bla::SaveFile(&file, data, 0) != FALSE;
    }
    delete data;
    return ok;
}

class WorkbenchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(access(kVelmora.c_str(), X_OK), 0) << "build the velmora target first"; }

    std::string Path(const std::string& name) const { return scratch_ / name; }

    // Writes a file below the scratch folder, making its folders.
    void WriteFile(const std::string& name, const std::string& text) { scratch_.Write(name, text); }

    // Runs velmora (through xvfb-run when windowed), with env put in front,
    // capturing both streams. The save folder stays inside the scratch
    // folder unless env says otherwise.
    Outcome Run(const std::vector<std::string>& args, const std::string& env = "", bool windowed = false)
    {
        std::string cmd = "XDG_DATA_HOME=" + testprog::Quote(Path("xdg")) + " " + env + " ";
        // Test programs run side by side: each looks for a free display from
        // a number of its own, so that two servers do not race for one.
        cmd += windowed ? "xvfb-run -a -n " + std::to_string(100 + getpid() % 800) + " " + testprog::Command(kVelmora)
                        : testprog::Command(kVelmora);
        for (const std::string& a : args)
            cmd += " " + testprog::Quote(a);
        return testprog::RunCaptured(cmd, scratch_.Path());
    }

    testsupport::ScratchDir scratch_ {"workbench"};
};

// --- save folder -------------------------------------------------------------------------

// The score is kept in the document folder: the first run saves it, the
// second finds it.
const char kScoreScript[] =
    "local xml = require 'xml'\n"
    "local dir = sys.getDocumentPath()\n"
    "trace(dir)\n"
    "trace(tostring(dir == sys.getTemporaryPath()))\n"
    "local doc = xml.parseFile(dir .. '/score.xml')\n"
    "if doc[1] then trace('loaded ' .. doc[1].best)\n"
    "else trace('saved ' .. tostring(xml.writeFile({{xml = 'score', best = 42}}, dir .. '/score.xml'))) end\n";

TEST_F(WorkbenchTest, AScoreSavedUnderTheDataFolderIsReadBackOnTheNextRun)
{
    ASSERT_TRUE(WriteScriptPackage(Path("game"), kScoreScript));
    const std::string data = Path("saves/deeper");
    const std::vector<std::string> args = {"--headless", "--frames", "2", "--data-dir", data, Path("game")};
    const Outcome first = Run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Lines(first.out), (std::vector<std::string> {data, "true", "saved true"}));
    EXPECT_EQ(ReadAll(data + "/score.xml"), "<score best=\"42\" />\n");
    const Outcome second = Run(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Lines(second.out), (std::vector<std::string> {data, "true", "loaded 42"}));
    EXPECT_EQ(second.err, "");
}

// Without --data-dir the folder is $XDG_DATA_HOME/velmora/NAME, the name from
// --package-name or else the package's own name.
TEST_F(WorkbenchTest, TheDefaultDataFolderIsNamedAfterThePackage)
{
    ASSERT_TRUE(WriteScriptPackage(Path("my game.v2"), "trace(sys.getDocumentPath())"));
    ASSERT_EQ(system((testprog::Command(kBinary + "/blatool") + " pack '" + Path("my game.v2") + "' '" +
                      Path("orbit.zip") + "' >/dev/null")
                         .c_str()),
              0);
    const struct {
        std::vector<std::string> args;
        std::string env;
        std::string folder;
    } cases[] = {
        {{Path("my game.v2")}, "", Path("xdg") + "/velmora/my_game.v2"},
        {{"--package-name", "com.example.orbit", Path("my game.v2")}, "", Path("xdg") + "/velmora/com.example.orbit"},
        {{Path("orbit.zip")}, "", Path("xdg") + "/velmora/orbit"},
        // A relative XDG_DATA_HOME is ignored for ~/.local/share.
        {{Path("orbit.zip")},
         "XDG_DATA_HOME=relative HOME='" + Path("home") + "'",
         Path("home") + "/.local/share/velmora/orbit"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Run(args, c.env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.out), (std::vector<std::string> {c.folder})) << c.folder;
        struct stat st;
        EXPECT_TRUE(stat(c.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << c.folder << " was not made";
    }
}

TEST_F(WorkbenchTest, TheFolderIsOnlyMadeWhenTheGameAsksForIt)
{
    ASSERT_TRUE(WriteScriptPackage(Path("quiet"), "trace('no paths')"));
    const Outcome run = Run({"--headless", "--frames", "1", Path("quiet")});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st;
    EXPECT_NE(stat((Path("xdg") + "/velmora/quiet").c_str(), &st), 0);
}

// --- module path -------------------------------------------------------------------------

TEST_F(WorkbenchTest, OnlyThePackagesScriptFoldersAreSearched)
{
    ASSERT_TRUE(WriteScriptPackage(Path("mods"), "trace(package.path) trace('[' .. package.cpath .. ']')\n"
                                                 "trace(require('helper'))\n"
                                                 "trace(tostring(pcall(require, 'socket')))\n"
                                                 "trace(type(require('socket.core')))\n"
                                                 "trace(type(require('xml')) .. ' ' .. type(require('physics')))\n"));
    WriteFile("mods/media/script/helper.lua", "return 'helper from the package'");
    // A module of the host machine is not found even when the environment
    // names its folder.
    const Outcome run = Run({"--headless", "--frames", "1", Path("mods")},
                            "LUA_PATH='/usr/share/lua/5.1/?.lua' LUA_CPATH='/usr/lib/x86_64-linux-gnu/lua/5.1/?.so'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> {";/media/script/?.lua;/media/script/common/?.lua", "[]",
                                                         "helper from the package", "false", "table", "table table"}));
}

// --- hot reload --------------------------------------------------------------------------

// A running player whose stdout is read line by line as it comes.
class LivePlayer {
public:
    LivePlayer(const std::vector<std::string>& args, const std::string& errPath)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            std::vector<std::string> words = testprog::Argv(kVelmora);
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(&w[0]);
            argv.push_back(nullptr);
            setenv("LSAN_OPTIONS", ("suppressions=" + kLeakSuppressions + ":print_suppressions=0:use_tls=0").c_str(),
                   1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~LivePlayer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }

    // Waits up to timeoutMs for a line equal to text; the lines read on the
    // way are kept.
    bool WaitForLine(const std::string& text, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl;
            while ((nl = pending_.find('\n')) != std::string::npos) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                seen_.push_back(line);
                if (line == text)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return false;
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending_.append(buffer, size_t(n));
        }
    }
    const std::vector<std::string>& Seen() const { return seen_; }
    // Waits for the program to end by itself; its exit status, or -1.
    int Wait()
    {
        int raw = 0;
        if (pid_ <= 0 || waitpid(pid_, &raw, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::vector<std::string> seen_;
};

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// Replaces a file the way editors save: a new file renamed over the old.
void SaveAsEditorsDo(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".new~";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
    }
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

TEST_F(WorkbenchTest, WatchReloadsAnEditedScriptAndRecoversFromABrokenOne)
{
    ASSERT_TRUE(WriteScriptPackage(Path("live"), "trace('version ' .. require('version'))"));
    WriteFile("live/media/script/version.lua", "return 'one'");
    LivePlayer player({"--headless", "--watch", "--size", "64x64", Path("live")}, Path("err.txt"));
    ASSERT_TRUE(player.WaitForLine("version one", 20000)) << Join(player.Seen()) << ReadAll(Path("err.txt"));

    // An edit in place (truncate and write) is picked up.
    WriteFile("live/media/script/version.lua", "return 'two'");
    ASSERT_TRUE(player.WaitForLine("version two", 20000)) << Join(player.Seen()) << ReadAll(Path("err.txt"));

    // A broken edit reports its error and the player waits for the next save.
    SaveAsEditorsDo(Path("live/media/script/version.lua"), "return 'three");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadAll(Path("err.txt")).find("version.lua") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        usleep(20000);
    EXPECT_NE(ReadAll(Path("err.txt")).find("version.lua"), std::string::npos) << ReadAll(Path("err.txt"));
    SaveAsEditorsDo(Path("live/media/script/version.lua"), "return 'four'");
    ASSERT_TRUE(player.WaitForLine("version four", 20000)) << Join(player.Seen()) << ReadAll(Path("err.txt"));
    // Editors' swap, backup, probe and autosave files are not the game's.
    for (const char* scratch : {".version.lua.swp", "version.lua~", "4913", "#version.lua#"})
        WriteFile(std::string("live/media/script/") + scratch, "x");
    EXPECT_FALSE(player.WaitForLine("version four", 1000));
    // Every reload started the game over once.
    EXPECT_EQ(Join(player.Seen()), "version one\nversion two\nversion four\n");
}

// A broken edit shows its error over the stage until the next good save.
TEST_F(WorkbenchTest, WatchShowsABrokenEditOnTheErrorPanelUntilTheNextGoodSave)
{
    ASSERT_TRUE(WriteScriptPackage(Path("panel"), "trace('version ' .. require('version'))"));
    WriteFile("panel/media/script/version.lua", "return 'one'");
    const auto topLeftIsDark = [](const std::string& shot) {
        platform::RgbaPicture picture;
        if (!platform::ReadPngFile(shot.c_str(), picture))
            return -1;
        const unsigned char* p = picture.At(12, 12);
        return int(p[0]) + int(p[1]) + int(p[2]) < 3 * 128 ? 1 : 0;
    };
    for (const bool fixed : {false, true}) {
        const std::string shot = Path(fixed ? "fixed.png" : "broken.png");
        WriteFile("panel/media/script/version.lua", "return 'one'");
        LivePlayer player(
            {"--headless", "--watch", "--size", "128x128", "--frames", "150", "--shot", "150:" + shot, Path("panel")},
            Path("err.txt"));
        ASSERT_TRUE(player.WaitForLine("version one", 20000)) << ReadAll(Path("err.txt"));
        SaveAsEditorsDo(Path("panel/media/script/version.lua"), "return 'two");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadAll(Path("err.txt")).find("version.lua") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            usleep(20000);
        if (fixed) {
            SaveAsEditorsDo(Path("panel/media/script/version.lua"), "return 'three'");
            ASSERT_TRUE(player.WaitForLine("version three", 20000)) << ReadAll(Path("err.txt"));
        }
        ASSERT_EQ(player.Wait(), 0) << ReadAll(Path("err.txt"));
        EXPECT_EQ(topLeftIsDark(shot), fixed ? 0 : 1) << (fixed ? "after the good save" : "after the broken one");
    }
}

// A zip package is watched as one file, however it is rewritten.
TEST_F(WorkbenchTest, WatchReloadsARebuiltZipPackage)
{
    ASSERT_TRUE(WriteScriptPackage(Path("src"), "trace('version ' .. require('version'))"));
    WriteFile("src/media/script/version.lua", "return 'one'");
    const std::string pack = testprog::Command(kBinary + "/blatool") + " pack '" + Path("src") + "' ";
    ASSERT_EQ(system((pack + "'" + Path("game.zip") + "' >/dev/null").c_str()), 0);
    LivePlayer player({"--headless", "--watch", "--size", "64x64", Path("game.zip")}, Path("err.txt"));
    ASSERT_TRUE(player.WaitForLine("version one", 20000)) << Join(player.Seen()) << ReadAll(Path("err.txt"));
    WriteFile("src/media/script/version.lua", "return 'two'");
    ASSERT_EQ(system((pack + "'" + Path("next.zip") + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(rename(Path("next.zip").c_str(), Path("game.zip").c_str()), 0);
    ASSERT_TRUE(player.WaitForLine("version two", 20000)) << Join(player.Seen()) << ReadAll(Path("err.txt"));
    // Files beside the package are not the package.
    WriteFile("notes.txt", "not part of the game");
    EXPECT_FALSE(player.WaitForLine("version two", 1000)) << Join(player.Seen());
}

// Differing channel values in the rows of the demo's title line.
int TitleLineDifference(const platform::RgbaPicture& a, const platform::RgbaPicture& b)
{
    int differing = 0;
    for (int y = 147; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            for (int c = 0; c < 3; ++c)
                differing += std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > 6;
    return differing;
}

// The caches start afresh with the reloaded game: a changed font page shows
// after the reload, though fonts are otherwise kept for the whole run.
TEST_F(WorkbenchTest, WatchShowsAChangedFontPage)
{
    ASSERT_EQ(system(("cp -r '" + kBinary + "/demo/package' '" + Path("demo") + "'").c_str()), 0);
    const std::vector<std::string> still = {"--headless", "--size", "240x160", "--frames", "1", "--quiet"};
    std::vector<std::string> args = still;
    args.insert(args.end(), {"--shot", "1:" + Path("before.png"), Path("demo")});
    ASSERT_EQ(Run(args).status, 0);

    // Every texel of the page opaque magenta: the letters become blocks.
    const std::string page = Path("demo/media/font/title_0.png");
    platform::RgbaPicture picture;
    ASSERT_TRUE(platform::ReadPngFile(page.c_str(), picture));
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = 255;
        picture.pixels[i + 1] = 0;
        picture.pixels[i + 2] = 255;
        picture.pixels[i + 3] = 255;
    }
    LivePlayer player({"--headless", "--watch", "--size", "240x160", "--frames", "150", "--shot",
                       "150:" + Path("after.png"), Path("demo")},
                      Path("err.txt"));
    ASSERT_TRUE(player.WaitForLine("demo loaded", 20000)) << ReadAll(Path("err.txt"));
    ASSERT_TRUE(platform::WritePngFile((page + ".new~").c_str(), picture));
    ASSERT_EQ(rename((page + ".new~").c_str(), page.c_str()), 0);
    ASSERT_TRUE(player.WaitForLine("demo loaded", 20000)) << ReadAll(Path("err.txt"));
    ASSERT_EQ(player.Wait(), 0) << ReadAll(Path("err.txt"));

    args = still;
    args.insert(args.end(), {"--shot", "1:" + Path("fresh.png"), Path("demo")});
    ASSERT_EQ(Run(args).status, 0);
    platform::RgbaPicture before, after, fresh;
    ASSERT_TRUE(platform::ReadPngFile(Path("before.png").c_str(), before));
    ASSERT_TRUE(platform::ReadPngFile(Path("after.png").c_str(), after));
    ASSERT_TRUE(platform::ReadPngFile(Path("fresh.png").c_str(), fresh));
    EXPECT_GT(TitleLineDifference(before, fresh), 100);
    EXPECT_EQ(TitleLineDifference(after, fresh), 0);
}

// --- keys in a window, recording and replaying -------------------------------------------

const char kInputScript[] = "escapes = 0\n"
                            "function this:onKeyDown(k)\n"
                            "  trace('down ' .. k)\n"
                            "  if k == 27 then escapes = escapes + 1 return escapes == 1 end\n"
                            "  return true\n"
                            "end\n"
                            "function this:onKeyUp(k) trace('up ' .. k) end\n"
                            "function this:onMouseDown(x, y) trace(string.format('press %g %g', x, y)) end\n"
                            "function this:onMouseUp(x, y) trace(string.format('release %g %g', x, y)) end\n"
                            "function this:onMouseRDown(x, y) trace(string.format('right press %g %g', x, y)) end\n"
                            "function this:onMouseRUp(x, y) trace(string.format('right release %g %g', x, y)) end\n";

// Played into a window, the input script's events go through the window's
// event queue like a keyboard's and a mouse's; what the player hands on is
// recorded, and the record replays headless to the same trace. The first
// Escape is the game's; the second, unhandled, quits, so the last key never
// comes.
TEST_F(WorkbenchTest, KeysReachTheGameInAWindowAndARecordReplaysHeadless)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "no xvfb-run";
    ASSERT_TRUE(WriteScriptPackage(Path("keys"), kInputScript, 50.0f));
    WriteFile("input.txt", "2 keydown 65\n"
                           "3 keyup 65\n"
                           "4 down 10 20\n"
                           "5 move 12 22\n"
                           "5 up 12 22\n"
                           "6 rdown 30 40\n"
                           "7 rup 30 40\n"
                           "8 keydown 38\n"
                           "8 keyup 38\n"
                           "9 keydown 27\n"
                           "10 keyup 27\n"
                           "12 keydown 27\n"
                           "16 keydown 66\n");
    const std::vector<std::string> expected = {
        "down 65", "up 65",   "press 10 20", "release 12 22", "right press 30 40", "right release 30 40", "down 38",
        "up 38",   "down 27", "up 27",       "down 27"};
    const Outcome window = Run({"--size", "64x64", "--dt", "0.02", "--frames", "30", "--input", Path("input.txt"),
                                "--record", Path("record.txt"), Path("keys")},
                               "", true);
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(Lines(window.out), expected);
    const std::vector<std::string> record = Lines(ReadAll(Path("record.txt")));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0], "# velmora input, replay with: --size 64x64 --dt 0.02 --input FILE");
    EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end()),
              (std::vector<std::string> {"2 keydown 65", "3 keyup 65", "4 down 10 20 0", "5 move 12 22 0",
                                         "5 up 12 22 0", "6 rdown 30 40", "7 rup 30 40", "8 keydown 38", "8 keyup 38",
                                         "9 keydown 27", "10 keyup 27", "12 keydown 27"}));

    const Outcome replay = Run({"--headless", "--size", "64x64", "--dt", "0.02", "--frames", "30", "--input",
                                Path("record.txt"), Path("keys")});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(Lines(replay.out), expected);
}

// Without a display the record is made the same way, from what the run
// handed on: fractional positions and every pointer survive the round trip.
TEST_F(WorkbenchTest, AHeadlessRecordReplaysToTheSameTrace)
{
    ASSERT_TRUE(WriteScriptPackage(Path("keys"), kInputScript, 50.0f));
    WriteFile("input.txt", "# comments and blank lines are not recorded\n"
                           "\n"
                           "3 down 10.25 20.5\n"
                           "3 down 40 41 2\n"
                           "4 up 10.25 20.5 0\n"
                           "4 up 40 41 2\n"
                           "5 keydown 13\n"
                           "6 rdown 1 2\n");
    const std::vector<std::string> common = {"--headless", "--size", "64x64", "--dt", "0.02", "--frames", "8"};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--input", Path("input.txt"), "--record", Path("record.txt"), Path("keys")});
    const Outcome played = Run(first);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(Lines(played.out),
              (std::vector<std::string> {"press 10.25 20.5", "release 10.25 20.5", "down 13", "right press 1 2"}));
    const std::vector<std::string> record = Lines(ReadAll(Path("record.txt")));
    EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end()),
              (std::vector<std::string> {"3 down 10.25 20.5 0", "3 down 40 41 2", "4 up 10.25 20.5 0", "4 up 40 41 2",
                                         "5 keydown 13", "6 rdown 1 2"}));
    std::vector<std::string> second = common;
    second.insert(second.end(), {"--input", Path("record.txt"), Path("keys")});
    const Outcome replayed = Run(second);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, played.out);
}

// Window keys become the scripts' key codes (Windows virtual-key codes), and
// each code plays back as a key that gives it again.
TEST(SdlKeyCodes, MapToTheScriptKeyTableAndBack)
{
    const struct {
        int sdl;
        int code;
    } cases[] = {
        {SDLK_a, 65},
        {SDLK_z, 90},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_KP_0, 96},
        {SDLK_KP_9, 105},
        {SDLK_F1, 112},
        {SDLK_F12, 123},
        {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},
        {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},
        {SDLK_LSHIFT, 16},
        {SDLK_RSHIFT, 16},
        {SDLK_LCTRL, 17},
        {SDLK_LALT, 18},
        {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},
        {SDLK_PAGEUP, 33},
        {SDLK_PAGEDOWN, 34},
        {SDLK_END, 35},
        {SDLK_HOME, 36},
        {SDLK_LEFT, 37},
        {SDLK_UP, 38},
        {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},
        {SDLK_INSERT, 45},
        {SDLK_DELETE, 46},
        {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, 107},
        {SDLK_KP_MINUS, 109},
        {SDLK_KP_PERIOD, 110},
        {SDLK_KP_DIVIDE, 111},
        {SDLK_NUMLOCKCLEAR, 144},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ScriptKeyFromSdl(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
        EXPECT_EQ(platform::ScriptKeyFromSdl(platform::SdlKeyFromScript(c.code)), c.code) << c.code;
    }
    EXPECT_EQ(platform::ScriptKeyFromSdl(SDLK_F13), -1);
    EXPECT_EQ(platform::SdlKeyFromScript(200), int(SDLK_UNKNOWN));
}

TEST_F(WorkbenchTest, InputScriptsNameTheirBadKeyLines)
{
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"3 keydown\n", "want a key CODE"},        {"3 keydown 256\n", "want a key CODE"},
        {"3 keyup 65 66\n", "unexpected \"66\""},  {"3 rdown 10\n", "want X Y"},
        {"3 rdown 10 20 1\n", "unexpected \"1\""},
    };
    for (const auto& c : cases) {
        WriteFile("bad.txt", std::string("1 down 1 1\n") + c.line);
        const Outcome run = Run({"--headless", "--input", Path("bad.txt")});
        EXPECT_NE(run.status, 0) << c.line;
        EXPECT_NE(run.err.find("bad.txt:2: " + std::string(c.says)), std::string::npos) << run.err;
    }
}

// --- frame statistics --------------------------------------------------------------------

TEST_F(WorkbenchTest, StatsPrintASummaryOfTheRun)
{
    const Outcome run = Run({"--headless", "--size", "240x160", "--frames", "30", "--stats", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 10u) << run.out;
    // Last, the one line timing scripts read.
    EXPECT_EQ(lines[9].rfind("velmora: 30 frames (", 0), 0u) << lines[9];
    EXPECT_EQ(lines[9].size() - lines[9].rfind(" ms/frame"), strlen(" ms/frame")) << lines[9];
    // The demo ticks 30 times a second and the step is 1/60 s: about every
    // other frame draws.
    unsigned frames = 0, drawn = 0;
    double perSecond = -1.0;
    ASSERT_EQ(sscanf(lines[0].c_str(), "frame statistics: %u frames, %u drawn, %lf fps (drawn frames per second)",
                     &frames, &drawn, &perSecond),
              3)
        << lines[0];
    EXPECT_EQ(frames, 30u);
    EXPECT_GE(drawn, 14u);
    EXPECT_LE(drawn, 17u);
    EXPECT_GT(perSecond, 0.0);
    std::istringstream header(lines[1]);
    std::string mean, p95, max;
    header >> mean >> p95 >> max;
    EXPECT_EQ(mean + " " + p95 + " " + max, "mean p95 max");
    const char* const rows[] = {"tick ms",    "render ms",     "flush ms",        "frame ms",
                                "draw calls", "display items", "script memory KB"};
    std::vector<double> means;
    for (int i = 0; i < 7; ++i) {
        const std::string& line = lines[2 + i];
        ASSERT_EQ(line.compare(0, strlen(rows[i]), rows[i]), 0) << line;
        double m = -1, p = -1, x = -1;
        ASSERT_EQ(sscanf(line.c_str() + 16, "%lf %lf %lf", &m, &p, &x), 3) << line;
        EXPECT_GE(m, 0.0) << line;
        EXPECT_LE(m, x + 1e-9) << line;
        EXPECT_LE(p, x + 1e-9) << line;
        means.push_back(m);
    }
    // The frame is the sum of its three parts, sample by sample.
    EXPECT_NEAR(means[3], means[0] + means[1] + means[2], 0.002);
    // The demo draws a picture, holds shapes and runs scripts.
    EXPECT_GE(means[4], 1.0);
    EXPECT_GE(means[5], 1.0);
    EXPECT_GT(means[6], 1.0);
}

// A warm-up count leaves the first frames (loading, first uploads) out of
// both the table and the timing line.
TEST_F(WorkbenchTest, StatsLeaveTheWarmUpOut)
{
    const Outcome run = Run({"--headless", "--size", "240x160", "--frames", "30", "--stats", "10", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 10u) << run.out;
    EXPECT_EQ(lines[0].rfind("frame statistics: 20 frames, 10 drawn, ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[9].rfind("velmora: 20 frames (10 drawn), ", 0), 0u) << lines[9];
}

// --- surface -----------------------------------------------------------------------------

TEST_F(WorkbenchTest, ScaleSizesTheSurfaceByTheStageAndFitLetterboxes)
{
    // The demo's stage is 480 x 320.
    const Outcome scaled = Run({"--headless", "--scale", "0.5", "--frames", "1", "--shot", "1:" + Path("half.png")});
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    platform::RgbaPicture half;
    ASSERT_TRUE(platform::ReadPngFile(Path("half.png").c_str(), half));
    EXPECT_EQ(half.width, 240);
    EXPECT_EQ(half.height, 160);

    const Outcome fit =
        Run({"--headless", "--size", "240x240", "--fit", "--frames", "1", "--shot", "1:" + Path("fit.png")});
    ASSERT_EQ(fit.status, 0) << fit.err;
    platform::RgbaPicture boxed;
    ASSERT_TRUE(platform::ReadPngFile(Path("fit.png").c_str(), boxed));
    // 240 x 160 of stage in the middle, 40 rows of black above and below,
    // and the stage itself the same picture as at that size.
    int barPixels = 0, black = 0, differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const unsigned char* p = boxed.At(x, y);
            if (y < 40 || y >= 200) {
                ++barPixels;
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            } else {
                const unsigned char* q = half.At(x, y - 40);
                for (int c = 0; c < 3; ++c)
                    differing += std::abs(int(p[c]) - int(q[c])) > 6;
            }
        }
    EXPECT_EQ(black, barPixels);
    EXPECT_EQ(differing, 0);
}

// The window grows to the scaled stage after the first document is read, and
// maps the document onto all of it: the same picture as headless.
TEST_F(WorkbenchTest, AWindowResizedToTheScaledStageShowsWhatHeadlessShows)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "no xvfb-run";
    const Outcome window =
        Run({"--scale", "1.5", "--frames", "2", "--dt", "0.0333333", "--shot", "2:" + Path("w.png")}, "", true);
    ASSERT_EQ(window.status, 0) << window.err;
    const Outcome headless =
        Run({"--headless", "--scale", "1.5", "--frames", "2", "--dt", "0.0333333", "--shot", "2:" + Path("h.png")});
    ASSERT_EQ(headless.status, 0) << headless.err;
    platform::RgbaPicture w, h;
    ASSERT_TRUE(platform::ReadPngFile(Path("w.png").c_str(), w));
    ASSERT_TRUE(platform::ReadPngFile(Path("h.png").c_str(), h));
    ASSERT_EQ(w.width, 720);
    ASSERT_EQ(w.height, 480);
    ASSERT_EQ(h.width, 720);
    ASSERT_EQ(h.height, 480);
    int differing = 0;
    for (size_t i = 0; i < w.pixels.size(); ++i)
        differing += std::abs(int(w.pixels[i]) - int(h.pixels[i])) > 6;
    EXPECT_EQ(differing, 0);
}

// --- touches -----------------------------------------------------------------------------

TEST_F(WorkbenchTest, ScriptsReadEveryFingerOfAnInputScript)
{
    ASSERT_TRUE(WriteScriptPackage(
        Path("fingers"), "local last = nil\n"
                         "function this:onEnterFrame()\n"
                         "  local parts = {}\n"
                         "  for _, t in ipairs(this:GetTouches()) do\n"
                         "    parts[#parts + 1] = string.format('%d:%g,%g', t.id, t.x, t.y) end\n"
                         "  local x, y = this:GetMousePos()\n"
                         "  local now = '[' .. table.concat(parts, ' ') .. '] ' .. string.format('%g,%g', x, y)\n"
                         "  if now ~= last then trace(now) last = now end\n"
                         "end\n"));
    WriteFile("fingers.txt", "3 down 20 40 0\n"
                             "5 down 60 80 3\n"
                             "7 move 62 84 3\n"
                             "9 up 20 40 0\n"
                             "11 up 62 84 3\n");
    // Twice the stage: document coordinates are half the view's.
    const Outcome run = Run({"--headless", "--size", "128x128", "--frames", "14", "--dt", "0.0333333", "--input",
                             Path("fingers.txt"), Path("fingers")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> {"[] 0,64", "[0:10,20] 10,20", "[0:10,20 3:30,40] 30,40",
                                                         "[0:10,20 3:31,42] 31,42", "[3:31,42] 10,20", "[] 31,42"}));
}

}  // namespace
