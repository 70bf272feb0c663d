// Texture-pack pages: the packer's placements, the pages the atlas command
// draws, the property list as the engine reads it, and the frames as the
// player draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Atlas.h"
#include "RectPacker.h"
#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

// Edges are half-open, so rectangles that only touch do not overlap: x 0 with width 32 beside x 32
// gives 32 < 32, which is false. Rectangles on different pages cannot collide, whatever their
// coordinates.
bool Overlap(const blatool::PackRect& a, const blatool::PackRect& b)
{
    return a.page == b.page && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(RectPacker, PlacesEveryRectangleInsideItsPageWithoutOverlap)
{
    // The page counts follow from the sizes. Two 40 x 40 squares side by side need 80 pixels, more
    // than 64, so five squares take five pages. Two 64 x 30 strips stacked need 60 of the 64 rows
    // and a third would need 90, so four strips take two pages.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        int maxSize;
        size_t pages;
    } cases[] = {
        {"one", {{10, 20}}, 2048, 1},
        {"equal squares fill a page exactly", {{32, 32}, {32, 32}, {32, 32}, {32, 32}}, 64, 1},
        {"mixed", {{100, 30}, {30, 100}, {64, 64}, {5, 5}, {120, 8}, {8, 120}, {50, 50}}, 2048, 1},
        {"too many for one page", {{40, 40}, {40, 40}, {40, 40}, {40, 40}, {40, 40}}, 64, 5},
        {"two per page", {{64, 30}, {64, 30}, {64, 30}, {64, 30}}, 64, 2},
    };
    for (const auto& c : cases) {
        std::vector<blatool::PackRect> rects;
        for (const auto& s : c.sizes) {
            // Only the size is set here; PackPages writes the page, x and y back into the same
            // element, which is why the checks below read rects again.
            blatool::PackRect r;
            r.width = s.first;
            r.height = s.second;
            rects.push_back(r);
        }
        std::vector<blatool::PageSize> pages;
        std::string error;
        ASSERT_TRUE(blatool::PackPages(rects, c.maxSize, pages, error)) << c.what << ": " << error;
        EXPECT_EQ(pages.size(), c.pages) << c.what;
        for (const blatool::PageSize& p : pages) {
            EXPECT_TRUE(blatool::IsPowerOfTwo(p.width) && blatool::IsPowerOfTwo(p.height)) << c.what;
            EXPECT_LE(p.width, c.maxSize) << c.what;
            EXPECT_LE(p.height, c.maxSize) << c.what;
        }
        for (size_t i = 0; i < rects.size(); ++i) {
            const blatool::PackRect& r = rects[i];
            // These two stop the test on failure because the page number indexes pages further
            // down. The position checks after them can fail without harm to the loop, so they only
            // record it.
            ASSERT_GE(r.page, 0) << c.what;
            ASSERT_LT(size_t(r.page), pages.size()) << c.what;
            EXPECT_GE(r.x, 0) << c.what;
            EXPECT_GE(r.y, 0) << c.what;
            EXPECT_LE(r.x + r.width, pages[size_t(r.page)].width) << c.what << " rect " << i;
            EXPECT_LE(r.y + r.height, pages[size_t(r.page)].height) << c.what << " rect " << i;
            // Comparing with the earlier rectangles only takes each pair once and never sets a
            // rectangle against itself, which would count as an overlap.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(Overlap(r, rects[j])) << c.what << ": rects " << j << " and " << i;
        }
    }
}

TEST(RectPacker, PagesAreTheSmallestPowerOfTwoThatHolds)
{
    // 4 x (32 x 32) fill 64 x 64 exactly; one more pixel of width does not
    // fit there any more.
    std::vector<blatool::PackRect> rects(4);
    for (blatool::PackRect& r : rects)
        r.width = r.height = 32;
    std::vector<blatool::PageSize> pages;
    std::string error;
    ASSERT_TRUE(blatool::PackPages(rects, 2048, pages, error));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 64);
    EXPECT_EQ(pages[0].height, 64);
    // rects and pages still hold the results of the first call. Had the second call merely
    // appended to pages, pages[0] would still be 64 x 64 and the area below would come out as 4096
    // instead of 8192.
    rects[0].width = 33;
    ASSERT_TRUE(blatool::PackPages(rects, 2048, pages, error));
    // 33 + 32 is 65, one more than 64, so one side has to double. The area is compared and not the
    // sides, because 128 x 64 and 64 x 128 are equally small.
    EXPECT_EQ(long(pages[0].width) * pages[0].height, 128L * 64);
}

TEST(RectPacker, RefusesARectangleLargerThanAPage)
{
    std::vector<blatool::PackRect> rects(1);
    // One pixel too wide while the height fits easily, so a single side over the limit is enough
    // to refuse. The error has to give the size of the rectangle.
    rects[0].width = 65;
    rects[0].height = 10;
    std::vector<blatool::PageSize> pages;
    std::string error;
    EXPECT_FALSE(blatool::PackPages(rects, 64, pages, error));
    EXPECT_NE(error.find("65x10"), std::string::npos) << error;
}

// An opaque block with a transparent margin.
platform::RgbaPicture Sprite(int w, int h, int left, int top, int innerW, int innerH, unsigned rgba)
{
    // The picture starts wholly transparent and only the inner block is filled. Alpha is the
    // lowest byte of a colour, so 0x20C040FF is opaque and 0 is transparent.
    platform::RgbaPicture p = Picture(w, h, 0);
    Fill(p, left, top, innerW, innerH, rgba);
    return p;
}

TEST(BuildAtlas, TrimsMarginsAndKeepsWhereTheContentLay)
{
    std::vector<blatool::AtlasImage> images(2);
    images[0].name = "a.png";
    // The 10 x 12 block at (7, 5) is all that should reach the page. The frame must still remember
    // that offset and the full 40 x 30 size, from which the trimmed margin can be restored.
    images[0].picture = Sprite(40, 30, 7, 5, 10, 12, 0xFF0000FF);
    images[1].name = "empty.png";
    images[1].picture = Picture(8, 8, 0);
    blatool::AtlasOptions options;
    blatool::AtlasResult result;
    std::string error;
    ASSERT_TRUE(blatool::BuildAtlas(images, options, result, error)) << error;
    ASSERT_EQ(result.frames.size(), 2u);
    const blatool::AtlasFrame& a = result.frames[0];
    EXPECT_EQ(a.name, "a.png");
    EXPECT_EQ(a.w, 10);
    EXPECT_EQ(a.h, 12);
    EXPECT_EQ(a.sourceX, 7);
    EXPECT_EQ(a.sourceY, 5);
    EXPECT_EQ(a.sourceW, 40);
    EXPECT_EQ(a.sourceH, 30);
    // A wholly transparent image keeps one pixel.
    EXPECT_EQ(result.frames[1].w, 1);
    EXPECT_EQ(result.frames[1].h, 1);
    EXPECT_EQ(result.frames[1].sourceW, 8);

    // The frame's x and y name the first pixel of the content itself, so every pixel from there
    // over w x h must have the block's colour.
    const platform::RgbaPicture& page = result.pages[size_t(a.page)];
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            ASSERT_EQ(PixelAt(page, a.x + x, a.y + y), 0xFF0000FFu) << x << "," << y;
}

TEST(BuildAtlas, EdgesAreExtrudedAndFramesPadded)
{
    // Four frames with a different colour in each corner pixel of the first.
    std::vector<blatool::AtlasImage> images(4);
    for (int i = 0; i < 4; ++i) {
        images[size_t(i)].name = std::to_string(i) + ".png";
        // The multiplication binds before the OR, so the second image is 0x20406080 | 0xFF =
        // 0x204060FF. All four are opaque to the edge, so there is no margin to trim and the
        // frames stay 6 x 5.
        images[size_t(i)].picture = Picture(6, 5, 0x10203040u * unsigned(i + 1) | 0xFF);
    }
    // Two opposite corners, (0, 0) and (5, 4), get colours that occur nowhere else, so the checks
    // below can tell a repeated corner pixel from its neighbours.
    Fill(images[0].picture, 0, 0, 1, 1, 0xFF0000FF);
    Fill(images[0].picture, 5, 4, 1, 1, 0x00FF00FF);
    blatool::AtlasOptions options;
    options.padding = 3;
    options.extrude = 2;
    blatool::AtlasResult result;
    std::string error;
    ASSERT_TRUE(blatool::BuildAtlas(images, options, result, error)) << error;
    const blatool::AtlasFrame& f = result.frames[0];
    const platform::RgbaPicture& page = result.pages[size_t(f.page)];
    // The corners repeat outward over the extrusion.
    for (int d = 1; d <= 2; ++d) {
        EXPECT_EQ(PixelAt(page, f.x - d, f.y - d), 0xFF0000FFu) << d;
        EXPECT_EQ(PixelAt(page, f.x - d, f.y), 0xFF0000FFu) << d;
        EXPECT_EQ(PixelAt(page, f.x + 5 + d, f.y + 4 + d), 0x00FF00FFu) << d;
    }
    // Extruded areas stay apart by the padding.
    for (size_t i = 0; i < result.frames.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const blatool::AtlasFrame& a = result.frames[i];
            const blatool::AtlasFrame& b = result.frames[j];
            if (a.page != b.page)
                continue;
            // A gap is negative where the frames' spans overlap on that axis. With b at x 5, 6
            // wide, and a at x 20, also 6 wide, the two terms are 20 - 11 = 9 and 5 - 26 = -21, so
            // gapX is 9.
            const int gapX = std::max(a.x - (b.x + b.w), b.x - (a.x + a.w));
            const int gapY = std::max(a.y - (b.y + b.h), b.y - (a.y + a.h));
            // Being apart on one axis is enough, hence the larger gap. It must hold the 2 extruded
            // pixels of each frame plus the padding of 3, 7 in all.
            EXPECT_GE(std::max(gapX, gapY), 2 * 2 + 3) << a.name << " and " << b.name;
        }
}

// Runs the built command line tool. A skip in SetUp keeps the test body from running, so a build
// without the tool reports these tests as skipped, not failed.
class AtlasCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(kBlatool))
            GTEST_SKIP() << kBlatool << " is not built";
    }
    // GoogleTest builds a new fixture object for each test, so the tests do not see one another's
    // output.
    Scratch dir_;
};

// Sprites of different sizes and colours, each with a transparent margin.
void WriteSprites(const std::string& folder)
{
    // The ASSERT macros return from the function they stand in, so this helper has to return void.
    ASSERT_TRUE(testsupport::MakeDirs(folder + "/ui"));
    ASSERT_TRUE(platform::WritePngFile((folder + "/red.png").c_str(), Sprite(40, 30, 4, 3, 30, 20, 0xE03020FF)));
    ASSERT_TRUE(platform::WritePngFile((folder + "/green.png").c_str(), Sprite(24, 24, 0, 0, 24, 24, 0x20C040FF)));
    ASSERT_TRUE(platform::WritePngFile((folder + "/ui/blue.png").c_str(), Sprite(50, 16, 10, 2, 20, 12, 0x2040E0FF)));
    // Dark bands two rows high alternate with white ones, from row 2 to row 45. A frame drawn even
    // one row too high or too low then differs from its source.
    platform::RgbaPicture striped = Sprite(16, 48, 2, 2, 12, 44, 0xFFFFFFFF);
    for (int y = 2; y < 46; y += 4)
        Fill(striped, 2, y, 12, 2, 0x202020FF);
    ASSERT_TRUE(platform::WritePngFile((folder + "/striped.png").c_str(), striped));
    // Not a PNG, so the command would fail on it as it does on broken.png in ProblemsAreOneLine.
    // The run succeeds only if files with a leading dot are passed over.
    WriteFile(folder + "/.hidden.png", "not read");
}

TEST_F(AtlasCommand, FramesDrawAsTheirSourceImages)
{
    const std::string pkg = dir_ / "pkg";
    WriteSprites(dir_ / "art");
    const Outcome atlas = Blatool({"atlas", pkg + "/media/imagepack/sprites.plist", dir_ / "art"}, dir_.Path());
    ASSERT_EQ(atlas.status, 0) << atlas.err;
    // The package's pack list names the pack under the image folder's root.
    EXPECT_NE(
        ReadFile(pkg + "/media/imagepack/pack.xml").find("<list fileName=\"sprites.plist\" root=\"media/image/\" />"),
        std::string::npos)
        << ReadFile(pkg + "/media/imagepack/pack.xml");
    // No loose images lie in the package, so what the player draws has to come from the pages.
    EXPECT_FALSE(Exists(pkg + "/media/image"));

    // Each frame drawn 1:1 at its place, the stage at the surface's size.
    const struct {
        const char* file;
        float x, y;
    } placed[] = {{"red.png", 10, 10}, {"green.png", 70, 10}, {"ui/blue.png", 10, 70}, {"striped.png", 110, 10}};
    std::vector<Placed> images;
    for (const auto& p : placed)
        images.push_back(Placed {p.file, p.x, p.y});
    ASSERT_TRUE(WriteImageDocument(pkg + "/velmora.bla", 160, 120, images));
    const Outcome check = Blatool({"check", pkg + "/velmora.bla"}, dir_.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const Outcome play =
        Exec(kVelmora, {"--headless", "--size", "160x120", "--frames", "2", "--shot", "2:" + (dir_ / "shot.png"), pkg},
             dir_.Path());
    ASSERT_EQ(play.status, 0) << play.err;
    const platform::RgbaPicture shot = ReadPng(dir_ / "shot.png");
    ASSERT_EQ(shot.width, 160);
    int worst = 0;
    for (const auto& p : placed) {
        const platform::RgbaPicture source = ReadPng(dir_ / "art/" + p.file);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                // Transparent pixels show the white stage.
                const unsigned char* s = source.At(x, y);
                const unsigned char* d = shot.At(int(p.x) + x, int(p.y) + y);
                for (int k = 0; k < 3; ++k) {
                    // The sprites' alpha is either 0 or 255, so no blending has to be worked out:
                    // a pixel shows its own colour or the stage.
                    const int expected = s[3] ? s[k] : 255;
                    worst = std::max(worst, std::abs(expected - int(d[k])));
                }
            }
        // worst is carried on from image to image, so the first file reported is the one that went
        // over the limit; those after it fail along with it.
        EXPECT_LE(worst, 2) << p.file;
    }
}

TEST_F(AtlasCommand, ManyImagesGoOnSeveralPagesOfOnePack)
{
    ASSERT_TRUE(testsupport::MakeDirs(dir_ / "art"));
    // The red byte grows by 0x20 per image, from 0x10 to 0x90, which gives five different
    // pictures. Two of 40 pixels do not fit side by side in 64, so each needs its own page.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(platform::WritePngFile((dir_ / "art/s" + std::to_string(i) + ".png").c_str(),
                                           Picture(40, 40, 0x102030FFu + unsigned(i) * 0x20000000u)));
    const std::string out = dir_ / "out/many.plist";
    const Outcome run = Blatool({"atlas", out, dir_ / "art", "--max-size", "64"}, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string plist = ReadFile(out);
    // One dictionary per page, each naming its own page image.
    for (int page = 0; page < 5; ++page) {
        const std::string file = "many_" + std::to_string(page) + ".png";
        EXPECT_NE(plist.find("<string>" + file + "</string>"), std::string::npos) << file;
        const platform::RgbaPicture p = ReadPng(dir_ / "out/" + file);
        EXPECT_EQ(p.width, 64) << file;
        EXPECT_EQ(p.height, 64) << file;
    }
    // Pages are numbered from 0, so a missing many_5.png shows that there are exactly five.
    EXPECT_FALSE(Exists(dir_ / "out/many_5.png"));
    EXPECT_FALSE(Exists(dir_ / "out/pack.xml"));  // not in a package's pack folder

    // The same images give the same bytes.
    const std::string again = dir_ / "again/many.plist";
    ASSERT_EQ(Blatool({"atlas", again, dir_ / "art", "--max-size", "64"}, dir_.Path()).status, 0);
    EXPECT_EQ(ReadFile(again), plist);
    for (int page = 0; page < 5; ++page) {
        const std::string file = "/many_" + std::to_string(page) + ".png";
        EXPECT_EQ(ReadFile(dir_ / "again" + file), ReadFile(dir_ / "out" + file)) << file;
    }
}

TEST_F(AtlasCommand, ProblemsAreOneLine)
{
    ASSERT_TRUE(testsupport::MakeDirs(dir_ / "art"));
    ASSERT_TRUE(platform::WritePngFile((dir_ / "art/big.png").c_str(), Picture(100, 10, 0xFFFFFFFF)));
    WriteFile(dir_ / "art/broken.png", "not a png");
    const struct {
        const char* what;
        std::vector<std::string> args;
        // The status is 1 when an image is at fault and 2 when the command line is. The page size
        // case names a folder that also holds broken.png, yet the option is what must be reported.
        int status;
        const char* message;
    } cases[] = {
        {"larger than a page", {"atlas", dir_ / "o.plist", dir_ / "art/big.png", "--max-size", "64"}, 1, "big.png: "},
        {"not a PNG", {"atlas", dir_ / "o.plist", dir_ / "art/broken.png"}, 1, "broken.png: not a PNG"},
        {"missing image", {"atlas", dir_ / "o.plist", dir_ / "art/none.png"}, 1, "none.png: no such image"},
        {"page size not a power of two",
         {"atlas", dir_ / "o.plist", dir_ / "art", "--max-size", "100"},
         2,
         "power of two"},
        {"no images", {"atlas", dir_ / "o.plist"}, 2, "expected OUT.plist"},
    };
    for (const auto& c : cases) {
        const Outcome run = Blatool(c.args, dir_.Path());
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(Lines(run.err).size(), 1u) << c.what << ": " << run.err;
        // Position 0 means that the line begins with the command's name, not just that it contains
        // it.
        EXPECT_EQ(run.err.find("blatool atlas: "), 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // No case may leave a property list behind. All of them share this output path, so a file
        // written by one would also fail those after it.
        EXPECT_FALSE(Exists(dir_ / "o.plist")) << c.what;
    }
}

}  // namespace
