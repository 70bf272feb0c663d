// The authoring pipeline from an empty folder: a new package plays at once;
// art packed with atlas and a font baked with font replace its loose files;
// check and pack accept the result, and the packed game plays like the folder.
#include <gtest/gtest.h>

#include <cstdio>

#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

class NewPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(kBlatool) || !Exists(kVelmora))
            GTEST_SKIP() << "blatool and velmora are not built";
    }

    // Plays the package headless with a touch at (100, 250) on frame 20;
    // returns the traces and leaves the picture of frame 40 at shot.
    Outcome Play(const std::string& package, const std::string& shot)
    {
        WriteFile(dir_ / "touch.txt", "20 down 100 250\n22 up 100 250\n");
        return Exec(
            kVelmora,
            {"--headless", "--trace", "--frames", "40", "--input", dir_ / "touch.txt", "--shot", "40:" + shot, package},
            dir_.Path());
    }

    Scratch dir_;
};

const unsigned kWhite = 0xFFFFFFFF;

// What the new package shows: the title's ink in the upper strip, and the
// logo (a blue ring with an orange dot) where the touch moved it.
void ExpectTitleAndLogoAtTheTouch(const platform::RgbaPicture& shot)
{
    ASSERT_EQ(shot.width, 480);
    const Box title = InkBox(shot, kWhite, 80, 0, 0, 480, 110);
    EXPECT_GT(title.w, 100) << "no title";
    EXPECT_NEAR(title.x + title.w / 2, 240, 4) << "the title is centred";
    const unsigned char* dot = shot.At(100, 250);
    EXPECT_GT(dot[0], 200) << "the logo's dot lies under the touch";
    EXPECT_LT(dot[2], 100);
    const unsigned char* ring = shot.At(100 + 26, 250);
    EXPECT_GT(ring[2], 180) << "the logo's ring";
    EXPECT_LT(ring[0], 100);
    // The logo left its first place (the circle drawn around it stays).
    EXPECT_EQ(PixelAt(shot, 240, 182), kWhite);
}

TEST_F(NewPackage, PlaysAtOnceWithItsTraceAndPicture)
{
    const std::string pkg = dir_ / "game";
    const Outcome made = Blatool({"new", pkg}, dir_.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* file : {"velmora.bla", "README.md", "media/script/main.lua", "media/image/logo.png",
                             "media/font/pixel.fnt", "media/font/pixel_0.png"})
        EXPECT_TRUE(Exists(pkg + "/" + file)) << file;
    // The first document is in the XML form, readable by hand.
    const std::string doc = ReadFile(pkg + "/velmora.bla");
    EXPECT_EQ(doc.find("<?xml"), 0u);
    EXPECT_NE(doc.find("type=\"label\""), std::string::npos);
    EXPECT_NE(doc.find("text=\"HELLO VELMORA\""), std::string::npos);
    EXPECT_NE(doc.find("type=\"circle\""), std::string::npos);
    EXPECT_NE(doc.find("radius=\"48\""), std::string::npos);

    const Outcome check = Blatool({"check", pkg + "/velmora.bla"}, dir_.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    const Outcome play = Play(pkg, dir_ / "shot.png");
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.err, "");
    EXPECT_EQ(Lines(play.out), (std::vector<std::string> {"hello from velmora", "touch at 100 250"}));
    ExpectTitleAndLogoAtTheTouch(ReadPng(dir_ / "shot.png"));

    // The circle around the logo's first place is drawn: its radius survived
    // the XML form.
    const Outcome still =
        Exec(kVelmora, {"--headless", "--frames", "2", "--shot", "2:" + (dir_ / "start.png"), pkg}, dir_.Path());
    ASSERT_EQ(still.status, 0) << still.err;
    const platform::RgbaPicture start = ReadPng(dir_ / "start.png");
    EXPECT_GT(InkBox(start, kWhite, 40, 180, 120, 300, 240).w, 90);
}

TEST_F(NewPackage, RefusesAFolderThatHoldsSomething)
{
    WriteFile(dir_ / "keep.txt", "mine");
    const Outcome run = Blatool({"new", dir_.Path()}, dir_.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.find("blatool new: "), 0u) << run.err;
    EXPECT_FALSE(Exists(dir_ / "velmora.bla"));
    EXPECT_EQ(ReadFile(dir_ / "keep.txt"), "mine");
}

TEST_F(NewPackage, ArtAndFontFromTheToolsCheckPackAndPlay)
{
    const std::string pkg = dir_ / "game";
    ASSERT_EQ(Blatool({"new", pkg}, dir_.Path()).status, 0);

    // The loose logo becomes a frame of a texture pack.
    ASSERT_TRUE(testsupport::MakeDirs(dir_ / "art"));
    ASSERT_EQ(std::rename((pkg + "/media/image/logo.png").c_str(), (dir_ / "art/logo.png").c_str()), 0);
    const Outcome atlas = Blatool({"atlas", pkg + "/media/imagepack/art.plist", dir_ / "art"}, dir_.Path());
    ASSERT_EQ(atlas.status, 0) << atlas.err;
    // The bundled font is replaced by one baked from an outline font.
    const Outcome font = Blatool({"font", kDejaVu, "20", pkg + "/media/font/pixel.fnt"}, dir_.Path());
    ASSERT_EQ(font.status, 0) << font.err;
    EXPECT_NE(ReadFile(pkg + "/media/font/pixel.fnt").find("face=\"DejaVu Sans\""), std::string::npos);

    const Outcome check = Blatool({"check", pkg + "/velmora.bla"}, dir_.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    WriteFile(pkg + "/media/script/main.lua~", "editor backup");
    const Outcome pack = Blatool({"pack", pkg, dir_ / "game.zip"}, dir_.Path());
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    EXPECT_NE(pack.out.find("assets/media/imagepack/art.png\n"), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("assets/media/imagepack/pack.xml\n"), std::string::npos) << pack.out;
    EXPECT_EQ(pack.out.find("main.lua~"), std::string::npos) << pack.out;

    const Outcome folder = Play(pkg, dir_ / "folder.png");
    ASSERT_EQ(folder.status, 0) << folder.err;
    const Outcome zip = Play(dir_ / "game.zip", dir_ / "zip.png");
    ASSERT_EQ(zip.status, 0) << zip.err;
    EXPECT_EQ(Lines(zip.out), (std::vector<std::string> {"hello from velmora", "touch at 100 250"}));
    const platform::RgbaPicture shot = ReadPng(dir_ / "zip.png");
    ExpectTitleAndLogoAtTheTouch(shot);
    EXPECT_EQ(shot.pixels, ReadPng(dir_ / "folder.png").pixels);
}

TEST_F(NewPackage, PackRefusesWhatCheckFinds)
{
    const std::string pkg = dir_ / "game";
    ASSERT_EQ(Blatool({"new", pkg}, dir_.Path()).status, 0);
    WriteFile(pkg + "/media/script/common/broken.lua", "-- fine so far\n\nx = = 1\n");
    WriteFile(pkg + "/media/script/.main.lua.swp", "swap");
    WriteFile(pkg + "/.DS_Store", "finder");

    const Outcome check = Blatool({"check", pkg + "/velmora.bla"}, dir_.Path());
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(Lines(check.out),
              (std::vector<std::string> {"media/script/common/broken.lua:3: the script does not compile: unexpected "
                                         "symbol near '='"}));

    const Outcome refused = Blatool({"pack", pkg, dir_ / "game.zip"}, dir_.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, check.out);
    EXPECT_EQ(refused.err,
              "blatool pack: " + pkg + ": 1 problem found by check; nothing packed (--force packs without checking)\n");
    EXPECT_FALSE(Exists(dir_ / "game.zip"));

    const Outcome forced = Blatool({"pack", pkg, dir_ / "game.zip", "--force"}, dir_.Path());
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("assets/media/script/common/broken.lua\n"), std::string::npos);
    EXPECT_EQ(forced.out.find(".swp"), std::string::npos) << forced.out;
    EXPECT_EQ(forced.out.find(".DS_Store"), std::string::npos) << forced.out;
    EXPECT_NE(Lines(forced.out).back().find("7 files, "), std::string::npos) << forced.out;
}

}  // namespace
