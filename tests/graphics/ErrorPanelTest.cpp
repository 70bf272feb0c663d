// The error panel: its text layout, its pixels over a stage, the state it
// leaves behind, and the collapsing of errors that repeat on every tick.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <string>
#include <vector>

#include "ErrorPanel.h"
#include "ErrorRepeats.h"
#include "GraphicsTestSupport.h"
#include "PanelFont.h"

namespace {

using Lines = std::vector<std::string>;

// One row of the parameterised test: the lines reported, and the lines expected to come out. The
// label also supplies the test's name, so it must stay unique after the replacement of characters
// at the end of the table.
struct RepeatCase {
    const char* label;
    Lines in;
    Lines out;  // after Flush
};

// GoogleTest finds this function by argument lookup and prints the label in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.label;
}

class ErrorRepeatsTest : public ::testing::TestWithParam<RepeatCase> { };

TEST_P(ErrorRepeatsTest, PrintsEachCauseOnceWithItsCount)
{
    Lines out;
    // The callback holds a reference to out, so out is declared first and outlives repeats.
    platform::ErrorRepeats repeats([&out](const std::string& line) { out.push_back(line); });
    for (const std::string& line : GetParam().in)
        repeats.Report(line.c_str());
    // A count that is still pending comes out only when the error changes or on Flush. Without
    // this call the case with three equal reports would lack its last line.
    repeats.Flush();
    EXPECT_EQ(out, GetParam().out);
}

const Lines kStack = {"\t<call stack>", "->\tunknown : line 3 [@game.lua : line 1]",
                      "\tupdate() : line 9 [@game.lua : line 8]"};

// Builds a whole report as the four lines it arrives in: the message, then the three lines of
// kStack. Cases that differ only in the message therefore have identical stacks.
Lines Report(const std::string& message)
{
    Lines lines = {message};
    lines.insert(lines.end(), kStack.begin(), kStack.end());
    return lines;
}

// Puts reports and single lines together in order, so that a table row reads as a sequence of
// reports.
Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The count leaves out the report already shown: three equal reports print one in full and then
// "repeated 2 times". Only neighbouring repeats are joined, so a, b, a prints all three.
INSTANTIATE_TEST_SUITE_P(
    Reports, ErrorRepeatsTest,
    ::testing::Values(
        RepeatCase {"single report passes whole", Report("game.lua:3: boom"), Report("game.lua:3: boom")},
        RepeatCase {"every tick the same: one stack and the count at exit",
                    Join({Report("game.lua:3: boom"), Report("game.lua:3: boom"), Report("game.lua:3: boom")}),
                    Join({Report("game.lua:3: boom"), {"(repeated 2 times)"}})},
        RepeatCase {"the count comes when the error changes", Join({Report("a"), Report("a"), Report("b")}),
                    Join({Report("a"), {"(repeated 1 times)"}, Report("b")})},
        RepeatCase {"a cause that comes back after another is shown again",
                    Join({Report("a"), Report("b"), Report("a")}), Join({Report("a"), Report("b"), Report("a")})},
        RepeatCase {"messages without a call stack repeat the same way",
                    {"get ParentTable failed.", "get ParentTable failed.", "get ParentTable failed."},
                    {"get ParentTable failed.", "(repeated 2 times)"}}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) {
        std::string name = info.param.label;
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces and
        // punctuation are replaced. The cast is needed because isalnum is undefined for negative
        // char values.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ErrorPanel, LaysOutHintReportTabsAndWrapsWithinTheSurface)
{
    platform::ErrorPanel panel;
    EXPECT_FALSE(panel.IsShown());
    EXPECT_TRUE(panel.Layout(480, 320).empty());
    panel.AddLine("game.lua:3: boom");
    panel.AddLine("\t<call stack>");
    panel.AddLine("->\tx");
    EXPECT_TRUE(panel.IsShown());
    // 480 pixels at scale 1: (480 - 16) / 6 = 77 columns.
    const Lines expected = {"click or press a key to go on", "", "game.lua:3: boom", "    <call stack>", "->  x"};
    // A tab moves on to the next multiple of four columns: at the start of a line it gives four
    // spaces, and after the two characters of -> it gives two.
    EXPECT_EQ(panel.Layout(480, 320), expected);

    platform::ErrorPanel narrow;
    narrow.SetHint("h");
    narrow.AddLine("abcdefghij");
    // 16 + 4 cells of 6 pixels: four columns.
    EXPECT_EQ(narrow.Layout(40, 320), (Lines {"h", "", "abcd", "efgh", "ij"}));

    // Dismissing also drops the lines, so the layout is empty again and not merely hidden.
    panel.Dismiss();
    EXPECT_FALSE(panel.IsShown());
    EXPECT_TRUE(panel.Layout(480, 320).empty());
}

TEST(ErrorPanel, CountsTheLinesThatDoNotFit)
{
    platform::ErrorPanel panel;
    for (int i = 0; i < 300; ++i)
        panel.AddLine(("line " + std::to_string(i)).c_str());
    // 100 pixels high: (100 - 16) / 9 = 9 rows: hint, blank, 6 lines, count.
    const Lines shown = panel.Layout(480, 100);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[2], "line 0");
    EXPECT_EQ(shown[7], "line 5");
    // The last row is given up for the count: 300 lines less the 6 shown leaves 294.
    EXPECT_EQ(shown[8], "... 294 more lines");
}

// The glyph of each character cell is drawn pixel for pixel: lit pixels in
// the text colour, the rest in the backing blended over the stage.
TEST(ErrorPanel, DrawsTheBuiltInGlyphsOverTheStageAndRestoresTheState)
{
    gfxtest::HeadlessGL gl(200, 60);
    ASSERT_TRUE(gl.Ok());
    gl.Clear();
    platform::ErrorPanel panel;
    panel.SetHint("Hi");
    panel.AddLine("x=1;");
    panel.Draw(200, 60);
    const platform::RgbaPicture picture = gl.Read();

    const unsigned int text = 0xFFFFFFFF, hint = 0xC0C0C0FF;
    // White stage under the backing 0x300808 at alpha 0xE0; the surface's
    // alpha is not part of the picture shown.
    const unsigned int backing = 0x492626FF;
    // Setting the low byte takes the surface's alpha out of the comparison.
    auto shown = [&picture](int x, int y) { return gfxtest::PixelAt(picture, x, y) | 0xFFu; };
    struct Row {
        const char* text;
        int line;
        unsigned int colour;
    };
    // The hint is on row 0 and the first reported line on row 2, because row 1 is the blank one
    // between them.
    for (const Row& row : {Row {"Hi", 0, hint}, Row {"x=1;", 2, text}}) {
        for (int i = 0; row.text[i]; ++i) {
            for (int y = 0; y < platform::PanelFont::kCellHeight; ++y)
                for (int x = 0; x < platform::PanelFont::kCellWidth; ++x) {
                    const int px = platform::ErrorPanel::kMargin + i * platform::PanelFont::kCellWidth + x;
                    const int py = platform::ErrorPanel::kMargin + row.line * platform::PanelFont::kCellHeight + y;
                    // Unlit pixels show the blended backing. For red, 0x30 is 48, and 48 * 224 /
                    // 255 + 255 * 31 / 255 is about 73, or 0x49. Green and blue come to about 38,
                    // or 0x26, in the same way.
                    const unsigned int want = platform::PanelFont::IsLit(row.text[i], x, y) ? row.colour : backing;
                    ASSERT_TRUE(gfxtest::Near(shown(px, py), want, 3))
                        << row.text[i] << " at " << x << "," << y << ": " << std::hex << shown(px, py);
                }
        }
    }
    // The corner pixel lies far from the text and still has the backing colour, so the backing
    // covers the whole surface and not just the rows in use.
    EXPECT_TRUE(gfxtest::Near(shown(199, 59), backing, 3));

    // The shell's state is as it was, so the next frame draws the stage as before.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 60);
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Element 5 of the column-major matrix scales y. It is 2 / 60 for a 60-pixel height with y up,
    // and a projection with y down would make it negative.
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 60.0f);  // the shell's y-up projection, not the panel's
}

// A screen full of text is far more triangles than one draw call is given:
// the last line is drawn as the first, and state other than the shell's
// (texturing and the colour array off, a scissor, premultiplied blending) is
// what remains afterwards.
TEST(ErrorPanel, DrawsAFullReportToItsLastLineAndPutsBackTheStateItFound)
{
    const int width = 480, height = 320;
    gfxtest::HeadlessGL gl(width, height);
    ASSERT_TRUE(gl.Ok());
    gl.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    platform::ErrorPanel panel;
    // The scale comes from the panel and is applied to the expected positions, so the test follows
    // the panel's own sizing. At scale 1 the width gives (480 - 16) / 6 = 77 columns.
    const int scale = platform::ErrorPanel::Scale(height);
    const size_t columns =
        size_t((width - 2 * platform::ErrorPanel::kMargin) / (platform::PanelFont::kCellWidth * scale));
    for (int i = 0; i < 20; ++i)
        panel.AddLine(std::string(columns, '#').c_str());
    const std::vector<std::string> shown = panel.Layout(width, height);
    // Hint, blank row and 20 reported lines. A line of exactly the full width must not wrap, or
    // there would be more than 22 rows.
    ASSERT_EQ(shown.size(), 22u);
    ASSERT_EQ(shown.back(), std::string(columns, '#'));
    panel.Draw(width, height);
    const platform::RgbaPicture picture = gl.Read();

    const int last = int(shown.size()) - 1;
    const unsigned int text = 0xFFFFFFFF;
    int lit = 0;
    for (size_t i = 0; i < columns; ++i)
        for (int y = 0; y < platform::PanelFont::kGlyphHeight; ++y)
            for (int x = 0; x < platform::PanelFont::kGlyphWidth; ++x) {
                // Only lit pixels are compared here. The backing between them is left to the test
                // above.
                if (!platform::PanelFont::IsLit('#', x, y))
                    continue;
                // Takes the top left pixel of the scale by scale block that stands for one glyph
                // pixel.
                const int px = platform::ErrorPanel::kMargin + (int(i) * platform::PanelFont::kCellWidth + x) * scale;
                const int py = platform::ErrorPanel::kMargin + (last * platform::PanelFont::kCellHeight + y) * scale;
                ASSERT_TRUE(gfxtest::Near(gfxtest::PixelAt(picture, px, py) | 0xFFu, text, 3))
                    << "column " << i << " at " << x << "," << y;
                ++lit;
            }
    // If the glyph had no lit pixel, the loop above would compare nothing and still pass.
    EXPECT_GT(lit, 0);

    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint src = 0, dst = 0;
    // The panel blends its backing with factors of its own, so the pair set before Draw is read
    // back from GL to show that it was restored.
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(PanelFont, EveryPrintableCharacterHasAGlyphAndOthersShowAQuestionMark)
{
    // Starts after the space, the one printable character whose glyph is blank, as checked below.
    for (int c = '!'; c <= '~'; ++c) {
        int lit = 0;
        for (int y = 0; y < platform::PanelFont::kGlyphHeight; ++y)
            for (int x = 0; x < platform::PanelFont::kGlyphWidth; ++x)
                lit += platform::PanelFont::IsLit(char(c), x, y);
        EXPECT_GT(lit, 0) << char(c);
    }
    for (int y = 0; y < platform::PanelFont::kGlyphHeight; ++y)
        for (int x = 0; x < platform::PanelFont::kGlyphWidth; ++x) {
            EXPECT_FALSE(platform::PanelFont::IsLit(' ', x, y));
            // The delete character and bytes above 0x7F have no glyph. They must match the
            // question mark pixel for pixel, including its unlit ones.
            EXPECT_EQ(platform::PanelFont::IsLit('\x7f', x, y), platform::PanelFont::IsLit('?', x, y));
            EXPECT_EQ(platform::PanelFont::IsLit('\xc3', x, y), platform::PanelFont::IsLit('?', x, y));
        }
}

}  // namespace
