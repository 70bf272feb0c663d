// Laying label text out with its bitmap font: the measured block, its
// padding and its alignment in the label's box.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "BMFontMgr.h"
#include "Context.h"
#include "FontTestSupport.h"
#include "LabelRenderer.h"

namespace {

class LabelLayout : public ::testing::Test {
protected:
    LabelLayout() : dir("layout"), context(dir)
    {
        dir.CopyFixture("small.fnt", "media/font/small.fnt");
        dir.CopyFixture("small_xml.fnt", "media/font/outlined.fnt");
    }

    static std::string Rect(const LabelRenderer& r)
    {
        const boo::TSRECT<int>& rc = r.GetTextRect();
        return std::to_string(rc.x) + "," + std::to_string(rc.y) + "," + std::to_string(rc.width) + "," +
               std::to_string(rc.height);
    }

    fonttest::ContentDir dir;
    fonttest::GameContext context;
};

}  // namespace

TEST(Utf8ToUtf16Test, OneUnitPerByteWithoutDecoding)
{
    EXPECT_EQ(Utf8ToUtf16(""), u"");
    EXPECT_EQ(Utf8ToUtf16(nullptr), u"");
    EXPECT_EQ(Utf8ToUtf16("A\nb"), u"A\nb");
    const std::u16string latin = Utf8ToUtf16("\xE9");
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0], 233);
    const std::u16string utf8 = Utf8ToUtf16("\xC3\xA9\xFF");
    ASSERT_EQ(utf8.size(), 3u);
    EXPECT_EQ(utf8[0], 195);
    EXPECT_EQ(utf8[1], 169);
    EXPECT_EQ(utf8[2], 255);
}

TEST_F(LabelLayout, MeasuresAdvancesSpacesAndPadding)
{
    // A is 10 wide advancing 11, the space has no pixels and moves by base 6,
    // outline 0 pads by -1.
    fonttest::Label label("small", 100.0f, 50.0f, "A A");
    LabelRenderer r(&label.entry);
    ASSERT_NE(r.GetFont(), nullptr);
    EXPECT_EQ(r.GetText(), u"A A");
    EXPECT_EQ(Rect(r), "-1,-1,27,19");
}

TEST_F(LabelLayout, AlignmentBitsInTheBox)
{
    struct Case {
        DWORD align;
        const char* rect;
    } const cases[] = {
        {0, "-1,-1,27,19"},  {1, "36,-1,27,19"},  // int((100 - 27) / 2)
        {2, "73,-1,27,19"},                       // int(100 - 27)
        {3, "36,-1,27,19"},                       // centring wins over right
        {4, "-1,15,27,19"},                       // int((50 - 19) / 2)
        {8, "-1,31,27,19"},                       // int(50 - 19)
        {12, "-1,15,27,19"},                      // centring wins over bottom
        {5, "36,15,27,19"},  {10, "73,31,27,19"},
    };
    for (const Case& c : cases) {
        fonttest::Label label("small", 100.0f, 50.0f, "A A", c.align);
        LabelRenderer r(&label.entry);
        EXPECT_EQ(Rect(r), c.rect) << "textAlign " << c.align;
    }
    // Truncation goes toward zero, also for a box smaller than the text.
    fonttest::Label small("small", 20.0f, 10.0f, "A A", 5);
    EXPECT_EQ(Rect(LabelRenderer(&small.entry)), "-3,-4,27,19");
}

TEST_F(LabelLayout, LineFeedsStartLinesAndTheWidestLineCounts)
{
    struct Case {
        const char* text;
        const char* rect;
    } const cases[] = {
        {"A\nA", "-1,-1,10,39"},                                  // block height 40 before the pad
        {"A\n", "-1,-1,10,39"},                                   // a trailing line feed adds a line
        {"A\nAAA\nA", "-1,-1,32,59"},                             // widest 33
        {"", "-1,-1,-1,19"},          {"\x01?A", "-1,-1,10,19"},  // codes without a glyph do not move the pen
    };
    for (const Case& c : cases) {
        fonttest::Label label("small", 100.0f, 50.0f, c.text);
        LabelRenderer r(&label.entry);
        EXPECT_EQ(Rect(r), c.rect) << c.text;
    }
}

TEST_F(LabelLayout, BytesAreLookedUpAsCodesOfTheirOwn)
{
    // 233 advances 7; its UTF-8 form is two glyphs, 195 (3) and 169 (5).
    fonttest::Label latin("small", 100.0f, 50.0f, "\xE9");
    EXPECT_EQ(Rect(LabelRenderer(&latin.entry)), "-1,-1,6,19");
    fonttest::Label utf8("small", 100.0f, 50.0f, "\xC3\xA9");
    EXPECT_EQ(Rect(LabelRenderer(&utf8.entry)), "-1,-1,7,19");
}

TEST_F(LabelLayout, OutlinePadsTheBlock)
{
    // The XML form carries outline 2: pad 1.
    fonttest::Label label("outlined", 100.0f, 50.0f, "A A");
    LabelRenderer r(&label.entry);
    EXPECT_EQ(Rect(r), "1,1,29,21");
}

TEST_F(LabelLayout, TextStopsAtTheFirstZeroOrTheEndOfTheData)
{
    fonttest::Label label("small", 100.0f, 50.0f, "AA");
    label.entry.rawData_ = {'A', 0, 'A', 'A', 0};
    LabelRenderer r(&label.entry);
    EXPECT_EQ(r.GetText(), u"A");
    // Data without its terminator ends where the data ends.
    label.entry.rawData_ = {'A', 'A'};
    r.Update(&label.entry);
    EXPECT_EQ(r.GetText(), u"AA");
    label.entry.rawData_.clear();
    r.Update(&label.entry);
    EXPECT_EQ(r.GetText(), u"");
}

TEST_F(LabelLayout, UpdateFollowsTextAndFontChanges)
{
    fonttest::Label label("small", 100.0f, 50.0f, "A");
    LabelRenderer r(&label.entry);
    EXPECT_EQ(Rect(r), "-1,-1,10,19");
    label.SetText("AA");
    r.Update(&label.entry);
    EXPECT_EQ(r.GetText(), u"AA");
    EXPECT_EQ(Rect(r), "-1,-1,21,19");
    const BMFont* small = r.GetFont();

    // A font that cannot be had: null font, text and box kept.
    std::strncpy(label.shape.fontName, "missing", sizeof(label.shape.fontName));
    label.SetText("AAA");
    r.Update(&label.entry);
    EXPECT_EQ(r.GetFont(), nullptr);
    EXPECT_EQ(r.GetText(), u"AA");
    EXPECT_EQ(Rect(r), "-1,-1,21,19");

    std::strncpy(label.shape.fontName, "small", sizeof(label.shape.fontName));
    r.Update(&label.entry);
    EXPECT_EQ(r.GetFont(), small);
    EXPECT_EQ(r.GetText(), u"AAA");
}

TEST_F(LabelLayout, AnUpdateWithoutTheFontManagerLetsGoOfTheFont)
{
    fonttest::Label label("small", 100.0f, 50.0f, "A");
    LabelRenderer r(&label.entry);
    ASSERT_NE(r.GetFont(), nullptr);
    // The manager deletes its fonts; the renderer must not keep one of them.
    delete GetBMFontMgr();
    r.Update(&label.entry);
    EXPECT_EQ(r.GetFont(), nullptr);
    EXPECT_EQ(Rect(r), "-1,-1,10,19");
    new BMFontMgr();
    r.Update(&label.entry);
    EXPECT_NE(r.GetFont(), nullptr);
}

TEST_F(LabelLayout, NewRendererWithoutItsFontIsEmpty)
{
    fonttest::Label label("missing", 100.0f, 50.0f, "A");
    LabelRenderer r(&label.entry);
    EXPECT_EQ(r.GetFont(), nullptr);
    EXPECT_EQ(r.GetText(), u"");
    EXPECT_EQ(Rect(r), "0,0,0,0");
}

TEST_F(LabelLayout, AFontNameFillingTheWholeFieldIsReadWithinIt)
{
    const std::string name(bla::SHAPE_LABEL::FONT_NAME_SIZE, 'f');
    dir.CopyFixture("small.fnt", "media/font/" + name + ".fnt");
    fonttest::Label label("", 100.0f, 50.0f, "A");
    std::memcpy(label.shape.fontName, name.data(), name.size());
    LabelRenderer r(&label.entry);
    ASSERT_NE(r.GetFont(), nullptr);
    // The font of exactly that name, not of a name read on past the field.
    EXPECT_EQ(r.GetFont(), GetBMFontMgr()->GetFont(name.c_str()));
    EXPECT_EQ(r.GetFont()->lineHeight, 20);
}

TEST_F(LabelLayout, ExtremeMetricsAndBoxesSaturate)
{
    dir.Write("media/font/huge.fnt",
              "info outline=0\n"
              "common lineHeight=2147483647 base=2147483647 scaleW=1 scaleH=1 pages=1\n"
              "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=2147483647 page=0\n");
    fonttest::Label label("huge", 1.0e30f, -1.0e30f, "AAAA\nA A\n\n", 10);
    LabelRenderer r(&label.entry);
    const boo::TSRECT<int>& rc = r.GetTextRect();
    EXPECT_EQ(rc.width, 2147483647);
    EXPECT_EQ(rc.height, 2147483647);
    EXPECT_EQ(rc.x, 2147483647);
    EXPECT_EQ(rc.y, -2147483647 - 1);
    label.shape.cx = std::numeric_limits<float>::quiet_NaN();
    r.Update(&label.entry);
    EXPECT_EQ(r.GetTextRect().x, 0);
}

TEST_F(LabelLayout, ContextCreatesARendererPerLabel)
{
    fonttest::Label label("small", 100.0f, 50.0f, "A A");
    bla::IShapeRenderer* a = bla::GetContext()->CreateShapeRenderer(&label.entry);
    bla::IShapeRenderer* b = bla::GetContext()->CreateShapeRenderer(&label.entry);
    ASSERT_NE(a, b);
    LabelRenderer* label_renderer = dynamic_cast<LabelRenderer*>(a);
    ASSERT_NE(label_renderer, nullptr);
    EXPECT_EQ(Rect(*label_renderer), "-1,-1,27,19");
    a->Release();
    b->Release();
}
