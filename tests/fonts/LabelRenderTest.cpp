// Drawing laid-out labels: one quad per visible glyph, cut at the label's
// box, queued on the batched renderer; and a label drawn headless.
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "BMFontMgr.h"
#include "BlaRenderer.h"
#include "EglView.h"
#include "FontTestSupport.h"
#include "LabelRenderer.h"
#include "Screenshot.h"
#include "TextureMgr.h"
#include "Transform.h"
#include "GameShell.h"

namespace {

const unsigned int kRed = 0xFF0000FFu, kBlue = 0x0000FFFFu, kGreen = 0x00FF00FFu;

// The page of small.fnt, 32 x 16: glyph A at x 0..9, its left half red and
// its right half blue; glyph B at x 16..25, green; the rest transparent.
std::vector<unsigned int> SmallPage()
{
    std::vector<unsigned int> px(32 * 16, 0u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 10; ++x)
            px[size_t(y * 32 + x)] = x < 5 ? kRed : kBlue;
        for (int x = 16; x < 26; ++x)
            px[size_t(y * 32 + x)] = kGreen;
    }
    return px;
}

// A GL ES 1.1 pbuffer with the state the shell sets for drawing.
class Surface {
public:
    Surface(int width, int height) : width_(width), height_(height)
    {
        if (!view_.Create(width, height))
            return;
        glViewport(0, 0, width, height);
        GameShell::ApplyProjection(float(width), float(height));
        GameShell::ApplyDrawingState();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~Surface() { view_.Destroy(); }
    bool Ok() const { return view_.IsCreated(); }
    platform::RgbaPicture Read() const
    {
        platform::RgbaPicture picture;
        glFinish();
        platform::ReadFramebuffer(0, 0, width_, height_, picture);
        return picture;
    }

private:
    platform::EglView view_;
    int width_, height_;
};

unsigned int Pixel(const platform::RgbaPicture& p, int x, int y)
{
    const unsigned char* c = p.At(x, y);
    return (unsigned(c[0]) << 24) | (unsigned(c[1]) << 16) | (unsigned(c[2]) << 8) | c[3];
}

bla::Transform At(float x, float y)
{
    bla::Transform t;
    boo::math::Matrix3Translate(t.matrix, x, y);
    return t;
}

class LabelRender : public ::testing::Test {
protected:
    // Content that must be there before the texture manager starts: the
    // page image as a file of its own or as a frame of a texture pack.
    explicit LabelRender(bool packed = false) : surface(64, 32), dir("render"), context((Prepare(packed), dir)) { }

    void Prepare(bool packed);
    void SetUp() override { ASSERT_TRUE(surface.Ok()); }

    const std::vector<BlaRenderer::SPRITE>& Draw(const fonttest::Label& label,
                                                 const bla::Transform& t = bla::Transform())
    {
        renderer.m_vSprite.clear();
        LabelRenderer r(&label.entry);
        r.Render(t, &label.entry, &renderer, 0, 0);
        return renderer.GetSprites();
    }

    Surface surface;
    fonttest::ContentDir dir;
    fonttest::GameContext context;
    BlaRenderer renderer;
};

void ExpectQuad(const BlaRenderer::SPRITE& s, float l, float t, float r, float b)
{
    EXPECT_FLOAT_EQ(s.pos[0].x, l);
    EXPECT_FLOAT_EQ(s.pos[0].y, t);
    EXPECT_FLOAT_EQ(s.pos[2].x, r);
    EXPECT_FLOAT_EQ(s.pos[2].y, b);
}

// Texture coordinates of a source rectangle in the 32 x 16 page.
void ExpectSource(const BlaRenderer::SPRITE& s, int l, int t, int r, int b)
{
    EXPECT_FLOAT_EQ(s.uv[0].x, float(l) / 32.0f);
    EXPECT_FLOAT_EQ(s.uv[0].y, float(t) / 16.0f);
    EXPECT_FLOAT_EQ(s.uv[2].x, float(r) / 32.0f);
    EXPECT_FLOAT_EQ(s.uv[2].y, float(b) / 16.0f);
}

}  // namespace

TEST_F(LabelRender, OneQuadPerGlyphWithPixelsFromThePen)
{
    // Block at (-1, -1): A lies at x -1 and is cut at the left edge by one
    // column; the space moves by base 6; B lies at 16 + 1.
    fonttest::Label label("small", 100.0f, 50.0f, "A B");
    const std::vector<BlaRenderer::SPRITE>& s = Draw(label, At(100.0f, 200.0f));
    ASSERT_EQ(s.size(), 2u);
    ExpectQuad(s[0], 100.0f, 201.0f, 109.0f, 217.0f);
    ExpectSource(s[0], 1, 0, 10, 16);
    ExpectQuad(s[1], 117.0f, 201.0f, 127.0f, 217.0f);
    ExpectSource(s[1], 16, 0, 26, 16);
    // Both glyphs come from one page image and batch together.
    EXPECT_NE(s[0].pImage, nullptr);
    EXPECT_EQ(s[0].pImage, s[1].pImage);
    EXPECT_EQ(s[0].rgba, 0xFFFFFFFFu);
}

TEST_F(LabelRender, LineFeedReturnsThePenToTheBlocksLeft)
{
    fonttest::Label label("small", 100.0f, 50.0f, "B\nB", 2);
    const std::vector<BlaRenderer::SPRITE>& s = Draw(label);
    ASSERT_EQ(s.size(), 2u);
    // Right aligned: left = 100 - 11; the second line is lineHeight lower.
    ExpectQuad(s[0], 90.0f, 1.0f, 100.0f, 17.0f);
    ExpectQuad(s[1], 90.0f, 21.0f, 100.0f, 37.0f);
}

TEST_F(LabelRender, GlyphsAreCutAtTheBoxNotSqueezed)
{
    struct Case {
        float cx, cy;
        float right, bottom;  // where the drawn quad ends
        int srcRight, srcBottom;
    } const cases[] = {
        {5.0f, 50.0f, 5.0f, 17.0f, 6, 16},  // right half outside: half the width
        {100.0f, 9.0f, 9.0f, 9.0f, 10, 8},  // lower half outside
        {5.5f, 9.5f, 5.0f, 9.0f, 6, 8},     // box edges truncate
    };
    for (const Case& c : cases) {
        fonttest::Label label("small", c.cx, c.cy, "A");
        const std::vector<BlaRenderer::SPRITE>& s = Draw(label);
        ASSERT_EQ(s.size(), 1u) << c.cx << "x" << c.cy;
        ExpectQuad(s[0], 0.0f, 1.0f, c.right, c.bottom);
        ExpectSource(s[0], 1, 0, c.srcRight, c.srcBottom);
    }
}

TEST_F(LabelRender, GlyphsWhollyOutsideTheBoxMakeNoQuad)
{
    // B starts at x 11 in a box 11 wide; bottom-aligned in a box 0 high,
    // nothing is inside.
    fonttest::Label narrow("small", 11.0f, 50.0f, "AB");
    EXPECT_EQ(Draw(narrow).size(), 1u);
    fonttest::Label flat("small", 100.0f, 0.0f, "AB");
    EXPECT_EQ(Draw(flat).size(), 0u);
    fonttest::Label above("small", 100.0f, 50.0f, "\n\n\nA");
    EXPECT_EQ(Draw(above).size(), 0u);
}

TEST_F(LabelRender, FillColourTintsAndWorldOpacityFades)
{
    fonttest::Label label("small", 100.0f, 50.0f, "A");
    label.shape.fillColor = 0x00336699u;
    bla::Transform t = At(0.0f, 0.0f);
    t.alpha = 0.5f;
    const std::vector<BlaRenderer::SPRITE>& s = Draw(label, t);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].rgba, BlaRenderer::ToGLColor(0x7F336699u));
    // A parent tint is combined with the fill colour.
    t.color = 0xFF00FFFFu;
    t.alpha = 1.0f;
    EXPECT_EQ(Draw(label, t)[0].rgba, BlaRenderer::ToGLColor(0xFF006699u));
}

TEST_F(LabelRender, GlyphOnAMissingPageDrawsNothing)
{
    dir.Write("media/font/pageless.fnt",
              "info outline=0\ncommon lineHeight=20 base=6 scaleW=32 scaleH=16 pages=1\n"
              "page id=0 file=\"small_0.png\"\n"
              "char id=65 x=0 y=0 width=10 height=16 xoffset=0 yoffset=0 xadvance=11 page=1\n"
              "char id=66 x=0 y=0 width=10 height=16 xoffset=0 yoffset=0 xadvance=11 page=-1\n"
              "char id=67 x=0 y=0 width=10 height=16 xoffset=0 yoffset=0 xadvance=11 page=0\n");
    fonttest::Label label("pageless", 100.0f, 50.0f, "ABC");
    const std::vector<BlaRenderer::SPRITE>& s = Draw(label);
    ASSERT_EQ(s.size(), 1u);
    // Invisible glyphs still advance the pen.
    EXPECT_FLOAT_EQ(s[0].pos[0].x, 21.0f);
}

TEST_F(LabelRender, WithoutFontOrLabelNothingIsDrawn)
{
    fonttest::Label missing("missing", 100.0f, 50.0f, "A");
    EXPECT_EQ(Draw(missing).size(), 0u);

    fonttest::Label label("small", 100.0f, 50.0f, "A");
    LabelRenderer r(&label.entry);
    bla::SHAPE_LINE line;
    bla::ShapeEntryRef other(&line);
    r.Render(bla::Transform(), &other, &renderer, 0, 0);
    r.Render(bla::Transform(), nullptr, &renderer, 0, 0);
    r.Render(bla::Transform(), &label.entry, nullptr, 0, 0);
    EXPECT_EQ(renderer.GetSprites().size(), 0u);
}

TEST_F(LabelRender, ExtremeMetricsDrawNothingOutOfRange)
{
    dir.Write("media/font/far.fnt",
              "info outline=0\ncommon lineHeight=2147483647 base=-2147483648 scaleW=1 scaleH=1 pages=1\n"
              "page id=0 file=\"small_0.png\"\n"
              "char id=65 x=2147483647 y=-2147483648 width=2147483647 height=2147483647 "
              "xoffset=-2147483648 yoffset=2147483647 xadvance=2147483647 page=0\n");
    // Whatever is drawn stays inside the box, however far pens and offsets
    // run.
    const float sizes[] = {1.0e30f, 1000.0f, 1.0f};
    for (float size : sizes) {
        fonttest::Label label("far", size, size, "AAA\n A\nA", 5);
        for (const BlaRenderer::SPRITE& sprite : Draw(label)) {
            EXPECT_GE(sprite.pos[0].x, 0.0f);
            EXPECT_GE(sprite.pos[0].y, 0.0f);
            EXPECT_LE(sprite.pos[2].x, size);
            EXPECT_LE(sprite.pos[2].y, size);
        }
    }
}

TEST_F(LabelRender, HeadlessPictureOfALabel)
{
    // Drawn into a 64 x 32 surface, top side up, at (8, 0): "AB" in a box 14
    // wide, so A loses its first column at the left edge and B keeps only
    // its first three columns at the right edge.
    fonttest::Label label("small", 14.0f, 30.0f, "AB");
    bla::Transform t;
    boo::math::Matrix3Scale(t.matrix, 1.0f, -1.0f);
    boo::math::Matrix3Translate(t.matrix, 8.0f, 32.0f);
    Draw(label, t);
    renderer.Flush();
    const platform::RgbaPicture picture = surface.Read();
    const std::string out = std::string(VELMORA_BINARY_DIR) + "/test-pictures";
    mkdir(out.c_str(), 0755);
    platform::WritePngFile((out + "/label-ab.png").c_str(), picture);

    // A's columns 1..9 land at x 8..16, rows 0..15 at y 1..16; B's columns
    // 0..2 at x 19..21.
    const unsigned int kWhite = 0xFFFFFFFFu;
    struct Probe {
        int x, y;
        unsigned int rgba;
    } const probes[] = {
        {8, 1, kRed},    {11, 16, kRed},  {12, 8, kBlue},   {16, 8, kBlue},  {17, 8, kWhite},
        {18, 8, kWhite}, {19, 8, kGreen}, {21, 16, kGreen}, {22, 8, kWhite}, {8, 0, kWhite},
        {8, 17, kWhite}, {7, 8, kWhite},  {19, 17, kWhite},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(picture, p.x, p.y), p.rgba) << p.x << "," << p.y;
}

void LabelRender::Prepare(bool packed)
{
    dir.CopyFixture("small.fnt", "media/font/small.fnt");
    if (!packed) {
        dir.WritePng("media/font/small_0.png", 32, 16, SmallPage());
        return;
    }
    // The frame sits at (8, 4) in a 64 x 32 atlas, untrimmed.
    std::vector<unsigned int> atlas(64 * 32, 0u);
    const std::vector<unsigned int> page = SmallPage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            atlas[size_t((y + 4) * 64 + x + 8)] = page[size_t(y * 32 + x)];
    dir.WritePng("media/imagepack/fonts.png", 64, 32, atlas);
    dir.Write("media/imagepack/fonts.plist",
              "<plist><dict><key>frames</key><dict><key>small_0.png</key><dict>"
              "<key>frame</key><string>{{8,4},{32,16}}</string>"
              "<key>offset</key><string>{0,0}</string>"
              "<key>sourceColorRect</key><string>{{0,0},{32,16}}</string>"
              "<key>sourceSize</key><string>{32,16}</string></dict></dict>"
              "<key>metadata</key><dict><key>textureFileName</key><string>fonts.png</string>"
              "<key>size</key><string>{64,32}</string></dict></dict></plist>");
    const std::string list = "<packs><list fileName=\"fonts.plist\" root=\"media/font/\"/></packs>";
    dir.Write("media/imagepack/pack.xml", list);
    dir.Write("media/imagepack/pack@half.xml", list);
}

namespace {

class PackedLabelRender : public LabelRender {
protected:
    PackedLabelRender() : LabelRender(true) { }
};

}  // namespace

TEST_F(PackedLabelRender, PagesMayBeFramesOfATexturePack)
{
    fonttest::Label label("small", 5.0f, 50.0f, "A");
    const std::vector<BlaRenderer::SPRITE>& s = Draw(label);
    ASSERT_EQ(s.size(), 1u);
    ExpectQuad(s[0], 0.0f, 1.0f, 5.0f, 17.0f);
    // The glyph's source columns 1..6 of the page are 9..14 of the atlas.
    EXPECT_FLOAT_EQ(s[0].uv[0].x, 9.0f / 64.0f);
    EXPECT_FLOAT_EQ(s[0].uv[0].y, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(s[0].uv[2].x, 14.0f / 64.0f);
    EXPECT_FLOAT_EQ(s[0].uv[2].y, 20.0f / 32.0f);
}
