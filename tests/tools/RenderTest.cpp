// Review pictures: numbered PNGs, a contact sheet and an animated GIF of the
// same ticks show the same pictures.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include "Render.h"
#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

// Gives each test a freshly made package to render. The pictures come from blatool itself, so
// velmora need not be built.
class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(kBlatool))
            GTEST_SKIP() << kBlatool << " is not built";
        pkg_ = dir_ / "game";
        ASSERT_EQ(Blatool({"new", pkg_}, dir_.Path()).status, 0);
    }
    Scratch dir_;
    std::string pkg_;
};

// Largest channel difference between two pictures of one size.
int Difference(const platform::RgbaPicture& a, const platform::RgbaPicture& b, int bx = 0, int by = 0)
{
    // Compares a with the part of b whose top left corner is (bx, by), so b must reach at least
    // a's size beyond that point. Alpha is left out, and 0 means the colours are identical.
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(a.At(x, y)[k]) - int(b.At(bx + x, by + y)[k])));
    return worst;
}

TEST_F(RenderCommand, FramesSheetAndGifShowTheSameTicks)
{
    const Outcome frames =
        Blatool({"render", pkg_, "--frames", "1-4", "--size", "240x160", dir_ / "frames"}, dir_.Path());
    ASSERT_EQ(frames.status, 0) << frames.err;
    std::vector<platform::RgbaPicture> pictures;
    // The file number is the tick, padded to four digits. The fixed "000" works here because i
    // stays below 10.
    for (int i = 1; i <= 4; ++i) {
        pictures.push_back(ReadPng(dir_ / ("frames/frame_000" + std::to_string(i) + ".png")));
        ASSERT_EQ(pictures.back().width, 240) << i;
        ASSERT_EQ(pictures.back().height, 160) << i;
    }
    // The range includes its last tick and ends there.
    EXPECT_FALSE(Exists(dir_ / "frames/frame_0005.png"));
    // The title grows tick by tick.
    EXPECT_NE(pictures[0].pixels, pictures[3].pixels);

    // A later range starts from the same run: its first picture is tick 3.
    ASSERT_EQ(Blatool({"render", pkg_, "--frames", "3-4", "--size", "240x160", dir_ / "later"}, dir_.Path()).status, 0);
    EXPECT_EQ(ReadPng(dir_ / "later/frame_0003.png").pixels, pictures[2].pixels);

    const Outcome sheet = Blatool(
        {"render", pkg_, "--frames", "1-4", "--size", "240x160", "--columns", "3", dir_ / "sheet.png"}, dir_.Path());
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const platform::RgbaPicture s = ReadPng(dir_ / "sheet.png");
    // Three columns have four gaps of 2 pixels around them, 728 in all. Four pictures need a
    // second row, so the height is 2 * 160 + 3 * 2 = 326.
    EXPECT_EQ(s.width, 3 * 240 + 4 * 2);
    EXPECT_EQ(s.height, 2 * 160 + 3 * 2);
    EXPECT_EQ(Difference(pictures[0], s, 2, 2), 0);
    // The fourth picture opens the second row, below the top gap, one picture and another gap: y =
    // 164.
    EXPECT_EQ(Difference(pictures[3], s, 2, 2 + 160 + 2), 0);

    const Outcome gif =
        Blatool({"render", pkg_, "--frames", "1-4", "--size", "240x160", dir_ / "anim.gif"}, dir_.Path());
    ASSERT_EQ(gif.status, 0) << gif.err;
    int error = 0;
    GifFileType* file = DGifOpenFileName((dir_ / "anim.gif").c_str(), &error);
    ASSERT_NE(file, nullptr);
    // Opening reads only the file's header; this call decodes all the frames into SavedImages.
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->SWidth, 240);
    EXPECT_EQ(file->SHeight, 160);
    ASSERT_EQ(file->ImageCount, 4);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(file, 0, &control), GIF_OK);
    // 100 / 30 is 3.33, and the format stores whole hundredths only.
    EXPECT_EQ(control.DelayTime, 3);  // 30 ticks a second, in hundredths
    // Every frame close to its PNG: the palette is the pictures' own colours.
    for (int i = 0; i < 4; ++i) {
        const SavedImage& image = file->SavedImages[i];
        // A frame's own palette takes precedence over the one shared by the file.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        int worst = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x) {
                // The raster holds one palette index per pixel, row by row, so (5, 2) is entry 2 *
                // 240 + 5 = 485. This relies on each frame covering the whole 240 by 160 picture.
                const GifColorType& c = map->Colors[image.RasterBits[y * 240 + x]];
                const unsigned char* p = pictures[size_t(i)].At(x, y);
                worst = std::max({worst, std::abs(c.Red - p[0]), std::abs(c.Green - p[1]), std::abs(c.Blue - p[2])});
            }
        // A GIF palette has at most 256 colours, so a small deviation per channel is allowed here,
        // while the PNG and sheet comparisons are exact.
        EXPECT_LE(worst, 24) << "frame " << i;
    }
    DGifCloseFile(file, &error);
}

TEST_F(RenderCommand, ADocumentOtherThanTheFirstPlaysFromItsFolder)
{
    // The copy has the same bytes, so naming it directly must draw the same picture as naming the
    // folder, media included.
    ASSERT_EQ(system(("cp '" + pkg_ + "/velmora.bla' '" + pkg_ + "/other.bla'").c_str()), 0);
    ASSERT_EQ(Blatool({"render", pkg_, "--frames", "2-2", dir_ / "a"}, dir_.Path()).status, 0);
    const Outcome other = Blatool({"render", pkg_ + "/other.bla", "--frames", "2-2", dir_ / "b"}, dir_.Path());
    ASSERT_EQ(other.status, 0) << other.err;
    const platform::RgbaPicture a = ReadPng(dir_ / "a/frame_0002.png");
    EXPECT_EQ(a.width, 480);  // the document's stage size
    EXPECT_EQ(a.pixels, ReadPng(dir_ / "b/frame_0002.png").pixels);
}

TEST_F(RenderCommand, ProblemsAreOneLine)
{
    // A faulty command line ends with status 2, a package that does not exist with status 1. In
    // neither case may the output folder appear.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"render", pkg_, dir_ / "out"}, 2, "--frames is required"},
        {{"render", pkg_, "--frames", "0-3", dir_ / "out"}, 2, "--frames"},
        {{"render", pkg_, "--frames", "1-2", "--size", "0x10", dir_ / "out"}, 2, "--size"},
        {{"render", dir_ / "none", "--frames", "1-2", dir_ / "out"}, 1, "no such package or document"},
    };
    for (const auto& c : cases) {
        const Outcome run = Blatool(c.args, dir_.Path());
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.find("blatool render: "), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(dir_ / "out"));
    }
}

// Calls the layout function directly, so this test runs even when blatool is not built.
TEST(ContactSheet, LaysFramesOutInRows)
{
    std::vector<platform::RgbaPicture> frames;
    // Each frame gets its own red value, from 0x10 to 0x50, with full alpha, so a misplaced frame
    // is noticed.
    for (unsigned i = 0; i < 5; ++i)
        frames.push_back(Picture(3, 2, 0x10000000u * (i + 1) | 0xFF));
    const platform::RgbaPicture sheet = blatool::ContactSheet(frames, 2, 1);
    // Five frames in two columns make three rows. With gaps of 1 the sheet is 2 * 3 + 3 = 9 wide
    // and 3 * 2 + 4 = 10 high.
    EXPECT_EQ(sheet.width, 2 * 3 + 3);
    EXPECT_EQ(sheet.height, 3 * 2 + 4);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(PixelAt(sheet, 1 + int(i % 2) * 4, 1 + int(i / 2) * 3), 0x10000000u * (i + 1) | 0xFF) << i;
    EXPECT_EQ(PixelAt(sheet, 0, 0), 0x808080FFu);
    EXPECT_EQ(PixelAt(sheet, 5, 7), 0x808080FFu);  // the empty sixth cell
}

}  // namespace
