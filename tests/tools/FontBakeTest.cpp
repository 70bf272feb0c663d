// Bitmap fonts baked from an outline font: the glyph records agree with
// FreeType's metrics, kerning pairs are kept, and a label drawn with the font
// puts each glyph where the records say.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <map>

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "MemoryFile.h"
#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

// One char line of the text description: x, y, width and height give the glyph's cell on the page
// picture, the offsets place that cell relative to the pen, and xadvance moves the pen on. The
// fields start unset, so a record means something only once all nine values were read.
struct CharRecord {
    int x, y, width, height, xoffset, yoffset, xadvance, page;
};

// Both maps are keyed by character code, kernings by the pair (first, second), so a later line for
// the same key replaces the earlier one.
struct FontFile {
    int lineHeight = 0, base = 0;
    std::map<int, CharRecord> chars;
    std::map<std::pair<int, int>, int> kernings;
};

// Tries each line against three fixed formats and skips what fits none, such as the "chars count"
// and "kernings count" headers. An XML description fits none of them and comes back empty, which
// is why the label test bakes a text copy for its XML round.
FontFile ParseText(const std::string& text)
{
    FontFile f;
    for (const std::string& line : Lines(text)) {
        int id = 0, a = 0, b = 0;
        CharRecord c;
        if (std::sscanf(line.c_str(), "common lineHeight=%d base=%d", &f.lineHeight, &f.base) == 2)
            continue;
        // A space in the format matches padding of any width, but the fields must come in this
        // order. Unless all nine values are read, the half-filled record is dropped.
        if (std::sscanf(line.c_str(),
                        "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d", &id, &c.x,
                        &c.y, &c.width, &c.height, &c.xoffset, &c.yoffset, &c.xadvance, &c.page) == 9)
            f.chars[id] = c;
        else if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &id, &a, &b) == 3)
            f.kernings[std::make_pair(id, a)] = b;
    }
    return f;
}

// The outline font at the same size, to compare with.
class Face {
public:
    explicit Face(int size)
    {
        // The chain stops at the first failure, so face_ stays null when the font can't be opened,
        // and Ok() must be checked before Get() or Ascender() is used. A width of 0 tells FreeType
        // to use the same size as the height.
        ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, kDejaVu.c_str(), 0, &face_) == 0 &&
              FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size)) == 0;
    }
    ~Face()
    {
        // The face belongs to the library, so it has to be released first. The null checks cover a
        // constructor that stopped halfway.
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    bool Ok() const { return ok_; }
    FT_Face Get() const { return face_; }
    // FreeType counts in 64ths of a pixel. Adding 63 before the shift rounds up: 1901, or 29.7
    // pixels, becomes 1964 >> 6 = 30.
    int Ascender() const { return int((face_->size->metrics.ascender + 63) >> 6); }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

class FontCommand : public ::testing::Test {
protected:
    // A tool that isn't built skips the tests, but a missing outline font fails them. Either way
    // the test body does not run.
    void SetUp() override
    {
        if (!Exists(kBlatool))
            GTEST_SKIP() << kBlatool << " is not built";
        ASSERT_TRUE(Exists(kDejaVu)) << "install fonts-dejavu-core";
    }
    Scratch dir_;
};

TEST_F(FontCommand, GlyphRecordsFollowTheOutlineFontsMetrics)
{
    const std::string out = dir_ / "media/font/sans.fnt";
    const Outcome run = Blatool({"font", kDejaVu, "32", out}, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const FontFile font = ParseText(ReadFile(out));
    EXPECT_EQ(font.chars.size(), 95u);  // 32 to 126 by default
    Face face(32);
    ASSERT_TRUE(face.Ok());
    EXPECT_EQ(font.base, face.Ascender());
    // The line height is rounded up to whole pixels in the same way as the ascender.
    EXPECT_EQ(font.lineHeight, int((face.Get()->size->metrics.height + 63) >> 6));
    // The sample mixes capitals, letters that reach below the baseline, a small dot and a tall
    // bar, so sizes and offsets differ between the records.
    for (int code : {'A', 'H', 'g', 'j', 'Q', '.', '|'}) {
        // Rendering is what fills in the bitmap and its left and top bearings. The glyph slot is
        // reused by the next load, so g is valid only within this round.
        ASSERT_EQ(FT_Load_Char(face.Get(), FT_ULong(code), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face.Get()->glyph;
        ASSERT_TRUE(font.chars.count(code)) << code;
        const CharRecord& c = font.chars.at(code);
        EXPECT_EQ(c.width, int(g->bitmap.width)) << char(code);
        EXPECT_EQ(c.height, int(g->bitmap.rows)) << char(code);
        EXPECT_EQ(c.xoffset, g->bitmap_left) << char(code);
        // FreeType measures bitmap_top upwards from the baseline, while yoffset runs down from the
        // top of the line. With an ascender of 30 and a bitmap_top of 23, the glyph starts 7
        // pixels down.
        EXPECT_EQ(c.yoffset, face.Ascender() - g->bitmap_top) << char(code);
        // The advance is rounded to the nearest pixel, not up: 1250 is 19.5 pixels, and (1250 +
        // 32) >> 6 gives 20.
        EXPECT_EQ(c.xadvance, int((g->advance.x + 32) >> 6)) << char(code);
    }
    // A space has no pixels of its own, but a cell, so the label advances it
    // by its own width and not by the font's base.
    ASSERT_TRUE(font.chars.count(' '));
    EXPECT_GT(font.chars.at(' ').width, 0);

    // The page holds each glyph's coverage in alpha, white.
    const platform::RgbaPicture page = ReadPng(dir_ / "media/font/sans_0.png");
    const CharRecord& h = font.chars.at('H');
    // The colour check below looks only at pixels with some alpha, so an empty cell would pass it.
    // Requiring a strongest alpha of 255 proves that the letter was really drawn.
    unsigned char most = 0;
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            const unsigned char* px = page.At(h.x + x, h.y + y);
            most = std::max(most, px[3]);
            // The bitwise AND is 255 only when red, green and blue are all 255.
            if (px[3]) {
                ASSERT_EQ(px[0] & px[1] & px[2], 255) << x << "," << y;
            }
        }
    EXPECT_EQ(most, 255);
}

// With the range limited to A to Z, the double loop covers all 26 * 26 pairs the file may hold, so
// missing pairs, surplus pairs and the declared count can all be checked.
TEST_F(FontCommand, KerningPairsAreThoseOfTheFont)
{
    const std::string out = dir_ / "kern.fnt";
    ASSERT_EQ(Blatool({"font", kDejaVu, "40", out, "--range", "65-90"}, dir_.Path()).status, 0);
    const FontFile font = ParseText(ReadFile(out));
    EXPECT_EQ(font.chars.size(), 26u);
    Face face(40);
    ASSERT_TRUE(face.Ok());
    ASSERT_TRUE(FT_HAS_KERNING(face.Get()));
    int pairs = 0;
    for (int a = 'A'; a <= 'Z'; ++a)
        for (int b = 'A'; b <= 'Z'; ++b) {
            FT_Vector v;
            // Kerning is looked up by glyph index, not by character code, hence the two
            // conversions.
            FT_Get_Kerning(face.Get(), FT_Get_Char_Index(face.Get(), FT_ULong(a)),
                           FT_Get_Char_Index(face.Get(), FT_ULong(b)), FT_KERNING_DEFAULT, &v);
            // Rounds to the nearest pixel, with halves going away from zero. A negative value is
            // negated first because a plain shift rounds halves upwards: -96, or -1.5 pixels,
            // gives -2 here, where (-96 + 32) >> 6 would give -1.
            const int amount = v.x >= 0 ? int((v.x + 32) >> 6) : -int((-v.x + 32) >> 6);
            const auto found = font.kernings.find(std::make_pair(a, b));
            // A pair whose amount rounds to zero must be left out of the file, not written with
            // amount 0.
            if (amount == 0) {
                EXPECT_TRUE(found == font.kernings.end()) << char(a) << char(b);
            } else {
                ++pairs;
                ASSERT_TRUE(found != font.kernings.end()) << char(a) << char(b);
                EXPECT_EQ(found->second, amount) << char(a) << char(b);
            }
        }
    EXPECT_GT(pairs, 0);
    EXPECT_LT(font.kernings.at(std::make_pair('A', 'V')), 0);
    // The line break in the searched text pins the whole number, so a count of 12 is not found in
    // 120.
    EXPECT_NE(ReadFile(out).find("kernings count=" + std::to_string(pairs) + "\n"), std::string::npos);
}

// A document with one label of the font, black on the white stage.
void WriteLabelDocument(const std::string& path, const char* font, const char* text, float x, float y)
{
    // Builds the smallest tree that shows a label, one scene with one layer with one frame, and
    // saves it from memory. The function returns void because ASSERT_TRUE can only be used in such
    // functions.
    bla::BlaData* data = new bla::BlaData();
    data->fps = 30.0f;
    data->rcBack = boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 80.0f);
    bla::SceneEntry* scene = new bla::SceneEntry();
    bla::LayerEntry* layer = new bla::LayerEntry();
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = 1;
    bla::SHAPE_LABEL label;
    label.x = x;
    label.y = y;
    label.cx = 180.0f;
    label.cy = 60.0f;
    std::strncpy(label.fontName, font, sizeof label.fontName - 1);
    label.fillColor = 0xFF000000u;
    bla::ShapeEntry* entry = new bla::ShapeEntry(&label);
    // The text is stored with its terminating zero, so "HT" takes three bytes.
    entry->rawData_.assign(text, text + std::strlen(text) + 1);
    frame->shapes_.push_back(entry);
    layer->frames_.push_back(frame);
    scene->layers_.push_back(layer);
    data->scenes_.push_back(scene);
    boo::CMemoryFile file;
    ASSERT_TRUE(bla::SaveFile(&file, data, 0));
    delete data;
    WriteFile(path, std::string(file.GetBytes().begin(), file.GetBytes().end()));
}

TEST_F(FontCommand, LabelsPlaceEachGlyphWhereItsRecordSays)
{
    const std::string pkg = dir_ / "pkg";
    // Both forms of the description give the same glyphs.
    for (const char* form : {"text", "xml"}) {
        std::vector<std::string> args = {"font", kDejaVu, "32", pkg + "/media/font/sans.fnt", "--range", "32-126"};
        if (std::string(form) == "xml")
            args.push_back("--xml");
        ASSERT_EQ(Blatool(args, dir_.Path()).status, 0) << form;
        if (std::string(form) == "xml") {
            EXPECT_EQ(ReadFile(pkg + "/media/font/sans.fnt").find("<?xml"), 0u);
            // ParseText reads only the text form, so the same font is baked again as text. Size 32
            // and the default range match the arguments above, so its records describe the XML
            // glyphs too.
            ASSERT_EQ(Blatool({"font", kDejaVu, "32", dir_ / "plain.fnt"}, dir_.Path()).status, 0);
        }
        const FontFile font =
            ParseText(ReadFile(std::string(form) == "xml" ? dir_ / "plain.fnt" : pkg + "/media/font/sans.fnt"));
        WriteLabelDocument(pkg + "/velmora.bla", "sans", "HT", 10.0f, 10.0f);
        const std::string shot = dir_ / (std::string(form) + ".png");
        // The window has the size of the document's stage, 200 by 80, so picture pixels can be
        // compared with document coordinates directly.
        const Outcome play = Exec(
            kVelmora, {"--headless", "--size", "200x80", "--frames", "2", "--shot", "2:" + shot, pkg}, dir_.Path());
        ASSERT_EQ(play.status, 0) << play.err;
        const platform::RgbaPicture picture = ReadPng(shot);
        // The text block starts one pixel up and left of the box (outline 0).
        const CharRecord& h = font.chars.at('H');
        const CharRecord& t = font.chars.at('T');
        const int penX = 10 - 1, penY = 10 - 1;
        // The T starts after the H's full advance, with no kerning added for the pair. With an
        // advance of 24 and a T offset of 0, it would start at 9 + 24 + 0 = 33.
        const int hLeft = penX + h.xoffset, tLeft = penX + h.xadvance + t.xoffset;
        // Each search window leaves out the other letter: the first ends just before the T's left
        // edge, the second begins at the H's right edge.
        const Box hBox = InkBox(picture, 0xFFFFFFFF, 60, 0, 0, tLeft, 80);
        const Box tBox = InkBox(picture, 0xFFFFFFFF, 60, hLeft + h.width, 0, 200, 80);
        // A width of 0 means no ink was found, and the positions below would then say nothing.
        ASSERT_GT(hBox.w, 0) << form;
        ASSERT_GT(tBox.w, 0) << form;
        // Anti-aliased edges may stay below the threshold: a pixel of slack.
        EXPECT_NEAR(hBox.x, hLeft, 1) << form;
        // x + w is one past the last inked column, just as hLeft + h.width is one past the cell.
        EXPECT_NEAR(hBox.x + hBox.w, hLeft + h.width, 1) << form;
        EXPECT_NEAR(hBox.y, penY + h.yoffset, 1) << form;
        EXPECT_NEAR(hBox.y + hBox.h, penY + h.yoffset + h.height, 1) << form;
        EXPECT_NEAR(tBox.x, tLeft, 1) << form;
        EXPECT_NEAR(tBox.y, penY + t.yoffset, 1) << form;
        // Capitals stand on one baseline.
        EXPECT_NEAR(hBox.y + hBox.h, tBox.y + tBox.h, 1) << form;
    }
}

TEST_F(FontCommand, CharactersComeFromAUtf8File)
{
    WriteFile(dir_ / "chars.txt", "Aé\xE2\x82\xAC\nA");  // A, e acute, the euro sign
    const std::string out = dir_ / "few.fnt";
    const Outcome run = Blatool({"font", kDejaVu, "20", out, "--chars", dir_ / "chars.txt"}, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const FontFile font = ParseText(ReadFile(out));
    std::vector<int> codes;
    for (const auto& c : font.chars)
        codes.push_back(c.first);
    // The map runs in ascending order of code, so the list needs no sorting. The line break in the
    // file must not turn up as a character.
    EXPECT_EQ(codes, (std::vector<int> {65, 233, 0x20AC}));
}

TEST_F(FontCommand, ProblemsAreOneLine)
{
    WriteFile(dir_ / "not.ttf", "no font here");
    // Status 1 stands for an input file that can't be used, status 2 for a command line that is
    // wrong.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"font", dir_ / "not.ttf", "20", dir_ / "o.fnt"}, 1, "not a font FreeType can read"},
        {{"font", kDejaVu, "0", dir_ / "o.fnt"}, 2, "SIZE"},
        {{"font", kDejaVu, "20", dir_ / "o.fnt", "--range", "90-65"}, 2, "--range"},
        {{"font", kDejaVu, "20", dir_ / "o.fnt", "--range", "65-70", "--chars", dir_ / "not.ttf"}, 2, "exclude"},
        {{"font", kDejaVu, "20"}, 2, "expected TTF, SIZE and OUT.fnt"},
    };
    // Each failure must give exactly one line that starts with the command's name, and leave no
    // description behind.
    for (const auto& c : cases) {
        const Outcome run = Blatool(c.args, dir_.Path());
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.find("blatool font: "), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(dir_ / "o.fnt"));
    }
}

}  // namespace
