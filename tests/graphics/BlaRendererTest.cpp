/*
 * Tests a renderer that queues sprites and lines and turns them into GL draw calls on a flush. The
 * queue tests look at the stored sprites and line vertices and use no GL context. Tests on the
 * RendererGL fixture run in a headless context and check a flush through the calls a GlRecorder
 * collects, the pixels read back, or the renderer's own queues and capacity. Where calls are
 * checked, the order is to queue, start the recorder, flush, and inspect the draws while the
 * recorder is still alive. Death tests cover null corner arrays and a vertex buffer that cannot be
 * allocated.
 */
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <cstring>
#include <memory>

#include "BlaRenderer.h"
#include "GLTextureService.h"
#include "GlRecorder.h"
#include "GraphicsTestSupport.h"
#include "Image2D.h"
#include "TestPrograms.h"

using boo::TPOINT;
using gfxtest::GlCall;
using gfxtest::GlRecorder;

namespace {

typedef TPOINT<float> P;

// A solid-coloured texture image (premultiplied RGBA bytes r, g, b, a).
class SolidImage {
public:
    // Writes the same four bytes to each pixel, uploads the result and copies the size and texture
    // extents into the Image2D, as the renderer takes an Image2D and not a bare texture. The
    // colour must already be premultiplied, since the bytes are stored as given.
    SolidImage(unsigned char r, unsigned char g, unsigned char b, unsigned char a, int w = 4, int h = 4)
    {
        platform::Image image;
        image.Reset(w, h, true, 8, true);
        for (int i = 0; i < w * h; ++i) {
            unsigned char* p = image.GetData() + 4 * i;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
        image_.pTexture = service_.CreateTexture(image);
        image_.width = w;
        image_.height = h;
        // Without a texture both extents are 0, so a failed upload shows up in the test's own
        // checks and not as a null dereference here.
        image_.maxS = image_.pTexture ? image_.pTexture->GetMaxS() : 0.0f;
        image_.maxT = image_.pTexture ? image_.pTexture->GetMaxT() : 0.0f;
    }
    Image2D* Get() { return &image_; }
    GLuint Name() const { return image_.GetHandle(); }

private:
    // Members are destroyed in reverse order, so the service outlives image_, which holds the
    // texture the service made.
    platform::GLTextureService service_;
    Image2D image_;
};

// Queues an axis-aligned quad from (x0, y0) to (x1, y1) in GL coordinates.
void Quad(BlaRenderer& r, Image2D* image, float x0, float y0, float x1, float y1, unsigned long color)
{
    // GL's y axis points up, so with y1 above y0 the corners run top left, top right, bottom
    // right, bottom left. Texture coordinate (0, 0) goes with the top left corner, which puts
    // image row 0 at the top.
    const P pos[4] = {P(x0, y1), P(x1, y1), P(x1, y0), P(x0, y0)};
    const P uv[4] = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    r.DrawTexture(image, pos, uv, color);
}

// Each test gets its own headless context. A failed assertion in SetUp keeps the test body from
// running, so the bodies can use GL without checking for it again.
class RendererGL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.Ok()); }
    gfxtest::HeadlessGL gl;
};

}  // namespace

TEST(BlaRendererColour, ArgbBecomesGlByteOrder)
{
    // Alpha and green keep their places while red and blue trade theirs: in 0xFF112233 red 11 and
    // blue 33 swap, giving 0xFF332211.
    EXPECT_EQ(0xFF332211u, BlaRenderer::ToGLColor(0xFF112233ul));
    EXPECT_EQ(0x80FF0000u, BlaRenderer::ToGLColor(0x800000FFul));
    EXPECT_EQ(0x00000000u, BlaRenderer::ToGLColor(0ul));
    // Bytes in memory: red, green, blue, alpha.
    const DWORD rgba = BlaRenderer::ToGLColor(0xFF112233ul);
    unsigned char bytes[4];
    // On a little-endian machine the lowest byte of 0xFF332211 is stored first, so memory reads
    // 11, 22, 33, FF, the order in which GL reads four unsigned colour bytes.
    memcpy(bytes, &rgba, 4);
    EXPECT_EQ(0x11, bytes[0]);
    EXPECT_EQ(0x22, bytes[1]);
    EXPECT_EQ(0x33, bytes[2]);
    EXPECT_EQ(0xFF, bytes[3]);
}

TEST(BlaRendererQueue, NullImageQueuesNothing)
{
    BlaRenderer r;
    const P pos[4], uv[4];
    r.DrawTexture(nullptr, pos, uv, 0xFFFFFFFF);
    EXPECT_TRUE(r.GetSprites().empty());
}

TEST(BlaRendererQueue, SpriteKeepsCornersCoordinatesAndConvertedColour)
{
    BlaRenderer r;
    Image2D image;
    const P pos[4] = {P(1, 2), P(3, 4), P(5, 6), P(7, 8)};
    const P uv[4] = {P(.1f, .2f), P(.3f, .4f), P(.5f, .6f), P(.7f, .8f)};
    r.DrawTexture(&image, pos, uv, 0x7F102030);
    ASSERT_EQ(1u, r.GetSprites().size());
    const BlaRenderer::SPRITE& s = r.GetSprites()[0];
    // The sprite holds the image's address and not a copy, so an image has to stay alive until the
    // flush that draws it.
    EXPECT_EQ(&image, s.pImage);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pos[i].x, s.pos[i].x);
        EXPECT_EQ(pos[i].y, s.pos[i].y);
        EXPECT_EQ(uv[i].x, s.uv[i].x);
        EXPECT_EQ(uv[i].y, s.uv[i].y);
    }
    EXPECT_EQ(0x7F302010u, s.rgba);
}

TEST(BlaRendererQueue, LinesQueueOneSegmentPerPairOfNeighbours)
{
    BlaRenderer r;
    const P pts[4] = {P(0, 0), P(10, 0), P(10, 5), P(-2, 7)};
    // A segment needs two points, so a count of 0 or 1 must add nothing.
    r.DrawLines(pts, 0, 0xFFFFFFFF, 3.0f);
    r.DrawLines(pts, 1, 0xFFFFFFFF, 3.0f);
    EXPECT_TRUE(r.GetLineVertices().empty());
    r.DrawLines(pts, 4, 0xFF112233, 3.0f);
    const auto& v = r.GetLineVertices();
    // Four points make three segments of two vertices each. The inner points 1 and 2 appear twice,
    // because GL_LINES shares no vertices between segments.
    ASSERT_EQ(6u, v.size());
    const int order[6] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pts[order[i]].x, v[i].x);
        EXPECT_EQ(pts[order[i]].y, v[i].y);
        EXPECT_EQ(0.0f, v[i].z);
        EXPECT_EQ(0xFF332211u, v[i].rgba);
    }
}

TEST(BlaRendererQueue, CircleIsEighteenSegmentsFromTheTop)
{
    BlaRenderer r;
    r.DrawCircle(P(100, 100), 10, 0xFF00FF00, 1.0f);
    const auto& v = r.GetLineVertices();
    // 18 segments with two vertices each.
    ASSERT_EQ(36u, v.size());
    EXPECT_EQ(100.0f, v[0].x);
    EXPECT_EQ(110.0f, v[0].y);
    // Segment k runs from the point at 20k degrees to the one at 20(k+1),
    // turning from the top towards +x.
    const double kStep = 3.14159265358979323846 / 9.0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Vertex i belongs to segment i / 2, and an odd i is that segment's far end. For i = 5
        // this is 2 + 1 = 3 steps, or 60 degrees.
        const double a = kStep * double(i / 2 + i % 2);
        EXPECT_NEAR(100.0 + 10.0 * std::sin(a), v[i].x, 1e-4) << i;
        EXPECT_NEAR(100.0 + 10.0 * std::cos(a), v[i].y, 1e-4) << i;
    }
    // Each segment starts where the previous one ended.
    for (int i = 1; i < 18; ++i) {
        EXPECT_EQ(v[2 * i - 1].x, v[2 * i].x);
        EXPECT_EQ(v[2 * i - 1].y, v[2 * i].y);
    }
    // The last point is computed from 18 steps, not copied from the first.
    const float step = 0.34906587f;
    // Eighteen float steps do not add up to an exact full turn. The exact comparison therefore
    // repeats the calculation in float, while the comparison with the top point below needs a
    // tolerance.
    EXPECT_EQ(100.0f + 10.0f * std::sin(18.0f * step), v[35].x);
    EXPECT_EQ(100.0f + 10.0f * std::cos(18.0f * step), v[35].y);
    EXPECT_NEAR(100.0f, v[35].x, 1e-4);
    EXPECT_NEAR(110.0f, v[35].y, 1e-4);
    for (const auto& lv : v)
        EXPECT_EQ(0xFF00FF00u, lv.rgba);
}

TEST_F(RendererGL, EmptyFlushOnlySetsBlending)
{
    BlaRenderer r;
    GlRecorder rec;
    r.Flush();
    // The recorder keeps enable, blend, bind and draw calls, so a count of two also shows that no
    // texture was bound and nothing was drawn.
    ASSERT_EQ(2u, rec.Calls().size());
    EXPECT_EQ(GlCall::kEnable, rec.Calls()[0].kind);
    EXPECT_EQ(GLenum(GL_BLEND), rec.Calls()[0].a);
    EXPECT_EQ(GlCall::kBlendFunc, rec.Calls()[1].kind);
    EXPECT_EQ(GLenum(GL_SRC_ALPHA), rec.Calls()[1].a);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), rec.Calls()[1].b);
}

TEST_F(RendererGL, RunsSplitByImageAndTranslucency)
{
    SolidImage a(255, 0, 0, 255), b(0, 255, 0, 255);
    BlaRenderer r;
    // The five quads make three runs: two opaque sprites of a, one of b, then two translucent ones
    // of a. At six vertices a sprite the counts are 12, 6 and 12, and the runs start at sprites 0,
    // 2 and 3. Queue order is kept, so the later quads of a do not join the first run.
    Quad(r, a.Get(), 0, 0, 8, 8, 0xFFFFFFFF);
    Quad(r, a.Get(), 8, 0, 16, 8, 0xFFFFFFFF);
    Quad(r, b.Get(), 16, 0, 24, 8, 0xFFFFFFFF);
    Quad(r, a.Get(), 24, 0, 32, 8, 0x80FFFFFF);
    Quad(r, a.Get(), 32, 0, 40, 8, 0x80FFFFFF);
    GlRecorder rec;
    r.Flush();
    const auto draws = rec.Draws();
    ASSERT_EQ(3u, draws.size());
    const struct {
        GLsizei count;
        GLuint texture;
        GLenum src;
        int firstSprite;
    } expected[3] = {{12, a.Name(), GL_ONE, 0}, {6, b.Name(), GL_ONE, 2}, {12, a.Name(), GL_SRC_ALPHA, 3}};
    const unsigned char* base = static_cast<const unsigned char*>(draws[0]->vertexPointer);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GLenum(GL_TRIANGLES), draws[i]->a);
        // The first index stays 0 because the vertex pointer itself is moved to the start of each
        // run.
        EXPECT_EQ(0, draws[i]->first);
        EXPECT_EQ(expected[i].count, draws[i]->count);
        EXPECT_EQ(expected[i].texture, draws[i]->boundTexture);
        EXPECT_EQ(expected[i].src, draws[i]->blendSrc);
        EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), draws[i]->blendDst);
        // A sprite vertex takes 24 bytes: three position floats (12), four colour bytes and two
        // texture coordinate floats (8). Six of them make the 144 bytes per sprite used below.
        EXPECT_EQ(24, draws[i]->vertexStride);
        EXPECT_EQ(24, draws[i]->colorStride);
        EXPECT_EQ(24, draws[i]->texStride);
        // Each run points at its first sprite's six vertices in the one buffer.
        EXPECT_EQ(base + 144 * expected[i].firstSprite, draws[i]->vertexPointer);
        // The run's sprites sit side by side, 8 pixels apart.
        EXPECT_EQ(8.0f * float(expected[i].firstSprite), draws[i]->vertices[0].x);
    }
    EXPECT_TRUE(r.GetSprites().empty());
}

TEST_F(RendererGL, SameTextureOnTwoImagesBreaksTheRun)
{
    SolidImage a(255, 0, 0, 255);
    Image2D alias;
    alias.pTexture = a.Get()->pTexture;  // borrowed, returned below
    BlaRenderer r;
    Quad(r, a.Get(), 0, 0, 8, 8, 0xFFFFFFFF);
    Quad(r, &alias, 8, 0, 16, 8, 0xFFFFFFFF);
    GlRecorder rec;
    r.Flush();
    // Drops the borrowed texture before alias is destroyed, which leaves a as its one holder.
    alias.pTexture = nullptr;
    const auto draws = rec.Draws();
    // Runs are split by the address of the image and not by texture name, so two images on one
    // texture still cost two draws.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(draws[0]->boundTexture, draws[1]->boundTexture);
}

TEST_F(RendererGL, SpriteVerticesAreCorners012302WithColourBytesAndCoordinates)
{
    SolidImage a(255, 255, 255, 255);
    BlaRenderer r;
    // The corners and coordinates are all different and form no exact rectangle, so a swapped
    // corner or axis cannot pass by chance.
    const P pos[4] = {P(1, 2), P(30, 3), P(31, 40), P(2, 41)};
    const P uv[4] = {P(.1f, .2f), P(.9f, .25f), P(.8f, .7f), P(.15f, .75f)};
    r.DrawTexture(a.Get(), pos, uv, 0xFF112233);
    GlRecorder rec;
    r.Flush();
    const auto draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    ASSERT_EQ(6u, draws[0]->vertices.size());
    // Two triangles, 0-1-2 and 3-0-2, share the diagonal from corner 0 to corner 2.
    const int corner[6] = {0, 1, 2, 3, 0, 2};
    for (int i = 0; i < 6; ++i) {
        const gfxtest::RecordedVertex& v = draws[0]->vertices[i];
        EXPECT_EQ(pos[corner[i]].x, v.x) << i;
        EXPECT_EQ(pos[corner[i]].y, v.y) << i;
        EXPECT_EQ(uv[corner[i]].x, v.u) << i;
        EXPECT_EQ(uv[corner[i]].y, v.v) << i;
        EXPECT_EQ(0x11, v.color[0]);
        EXPECT_EQ(0x22, v.color[1]);
        EXPECT_EQ(0x33, v.color[2]);
        EXPECT_EQ(0xFF, v.color[3]);
    }
    // The unused third float of each vertex is 0.
    const float* raw = static_cast<const float*>(draws[0]->vertexPointer);
    // The 24-byte stride is six floats, so the third position float of vertex i is at i * 6 + 2.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0.0f, raw[i * 6 + 2]);
}

TEST_F(RendererGL, LinesGoOutInOneUntexturedCallAfterTheSprites)
{
    SolidImage a(0, 0, 255, 255);
    BlaRenderer r;
    const P line[3] = {P(0, 32.5f), P(64, 32.5f), P(64, 0)};
    // The lines are queued before the sprite on purpose: the flush sends sprites first, whatever
    // the order of the calls.
    r.DrawLines(line, 3, 0xFFFF0000, 1.0f);
    Quad(r, a.Get(), 0, 0, 64, 64, 0xFFFFFFFF);
    r.DrawCircle(P(32, 32), 10, 0xFF00FF00, 1.0f);
    GlRecorder rec;
    r.Flush();
    const auto draws = rec.Draws();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(GLenum(GL_TRIANGLES), draws[0]->a);
    EXPECT_EQ(GLenum(GL_LINES), draws[1]->a);
    // The three-point path gives two segments, or 4 vertices, and the circle gives 36. Both go
    // into a single draw.
    EXPECT_EQ(4 + 36, draws[1]->count);
    EXPECT_EQ(0u, draws[1]->boundTexture);
    // Texture name 0 is no texture: sampling it is undefined (black in
    // WebGL), so texturing is off for the lines and on again afterwards.
    EXPECT_TRUE(draws[0]->textured);
    EXPECT_FALSE(draws[1]->textured);
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_TEXTURE_2D));
    // A line vertex takes 16 bytes: three position floats and four colour bytes, with no texture
    // coordinates.
    EXPECT_EQ(16, draws[1]->vertexStride);
    EXPECT_EQ(16, draws[1]->colorStride);
    ASSERT_EQ(40u, draws[1]->vertices.size());
    EXPECT_EQ(0xFF, draws[1]->vertices[0].color[0]);
    EXPECT_EQ(0x00, draws[1]->vertices[0].color[2]);
    // The red path fills vertices 0 to 3, so vertex 4 is the first of the green circle.
    EXPECT_EQ(0xFF, draws[1]->vertices[4].color[1]);
    EXPECT_TRUE(r.GetLineVertices().empty());

    // The line queued first is drawn over the sprite.
    const platform::RgbaPicture picture = gl.Read();
    gl.Save("renderer-line-over-sprite");
    EXPECT_TRUE(gfxtest::Near(0x0000FFFF, gfxtest::PixelAt(picture, 5, 5), 1));
    // The line at GL height 32.5 runs through the centres of pixel row 32 counted from the bottom.
    // In the picture, which counts its 64 rows from the top, that is row 63 - 32 = 31.
    EXPECT_TRUE(gfxtest::Near(0xFF0000FF, gfxtest::PixelAt(picture, 5, 31), 1))
        << std::hex << gfxtest::PixelAt(picture, 5, 31);
}

TEST_F(RendererGL, BlendFollowsVertexAlphaOverPremultipliedTexels)
{
    // Texel: red at alpha 0.5, premultiplied to (128, 0, 0, 128).
    SolidImage half(128, 0, 0, 128);
    SolidImage opaque(0, 0, 255, 255);
    BlaRenderer r;
    Quad(r, half.Get(), 0, 0, 16, 16, 0xFFFFFFFF);     // opaque vertex: ONE, 1 - src alpha
    Quad(r, opaque.Get(), 16, 0, 32, 16, 0x80FFFFFF);  // translucent vertex: src alpha
    Quad(r, opaque.Get(), 32, 0, 48, 16, 0x80FF0000);  // tinted: red channel only
    r.Flush();
    // Picture row 56 is 8 rows above the bottom edge, the middle of quads that span GL heights 0
    // to 16. The checks below set the low byte with | 0xFF, so the surface's alpha plays no part
    // and only the colour is compared.
    const platform::RgbaPicture picture = gl.Read();
    gl.Save("renderer-blend");
    // Over white: 128 + 255 * (1 - 128/255) = 255 red, 127 green and blue.
    EXPECT_TRUE(gfxtest::Near(0xFF7F7FFF, gfxtest::PixelAt(picture, 8, 56) | 0xFF, 2))
        << std::hex << gfxtest::PixelAt(picture, 8, 56);
    // Half-transparent vertex over opaque blue texel: half blue, half white.
    EXPECT_TRUE(gfxtest::Near(0x7F7FFFFF, gfxtest::PixelAt(picture, 24, 56) | 0xFF, 2))
        << std::hex << gfxtest::PixelAt(picture, 24, 56);
    // Vertex colour modulates the texel: (255,0,0) x (0,0,255) is black at half alpha.
    EXPECT_TRUE(gfxtest::Near(0x7F7F7FFF, gfxtest::PixelAt(picture, 40, 56) | 0xFF, 2))
        << std::hex << gfxtest::PixelAt(picture, 40, 56);
}

TEST_F(RendererGL, TextureCoordinatesSelectTheImageInsideItsPaddedTexture)
{
    // A 3 x 2 image in a 4 x 2 texture, one colour per pixel.
    platform::Image image;
    image.Reset(3, 2, false, 8, false);
    const unsigned char colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                         {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Copies all 18 bytes at once, three per pixel, which relies on rows of 9 bytes following each
    // other without padding.
    memcpy(image.GetData(), colours, sizeof(colours));
    platform::GLTextureService service;
    Image2D img;
    img.pTexture = service.CreateTexture(image);
    ASSERT_TRUE(img.pTexture);
    img.maxS = img.pTexture->GetMaxS();
    img.maxT = img.pTexture->GetMaxT();
    // Three of the four texture columns hold the image, so its right edge is at 3 / 4 = 0.75.
    ASSERT_FLOAT_EQ(0.75f, img.maxS);

    // Scaled up 5 times, image row 0 at the top of the quad: the middle pixel
    // of each 5 x 5 block has its centre on a texel centre.
    BlaRenderer r;
    const P pos[4] = {P(0, 64), P(15, 64), P(15, 54), P(0, 54)};
    // The coordinates stop at maxS and maxT, not at 1, which keeps the padding column out of the
    // quad.
    const P uv[4] = {P(0, 0), P(img.maxS, 0), P(img.maxS, img.maxT), P(0, img.maxT)};
    r.DrawTexture(&img, pos, uv, 0xFFFFFFFF);
    r.Flush();
    const platform::RgbaPicture picture = gl.Read();
    gl.Save("renderer-texcoords");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* c = colours[y * 3 + x];
            const unsigned int expected =
                (unsigned(c[0]) << 24) | (unsigned(c[1]) << 16) | (unsigned(c[2]) << 8) | 0xFF;
            // Pixels 2, 7 and 12 are the middles of the three blocks, where filtering between
            // texels adds nothing from a neighbour.
            const unsigned int got = gfxtest::PixelAt(picture, x * 5 + 2, y * 5 + 2);
            EXPECT_TRUE(gfxtest::Near(expected, got, 1)) << x << "," << y << ": " << std::hex << got;
        }
    // Outside the quad the white background stays.
    EXPECT_EQ(0xFFFFFFFFu, gfxtest::PixelAt(picture, 20, 5));
    // The quad is 15 pixels wide and 10 high, so x = 20 is to its right and y = 12 is below it.
    EXPECT_EQ(0xFFFFFFFFu, gfxtest::PixelAt(picture, 5, 12));
}

TEST_F(RendererGL, ImageWithoutTextureBindsNameZero)
{
    Image2D empty;
    BlaRenderer r;
    Quad(r, &empty, 0, 0, 4, 4, 0xFFFFFFFF);
    GlRecorder rec;
    r.Flush();
    const auto draws = rec.Draws();
    ASSERT_EQ(1u, draws.size());
    // A sprite whose image has no texture is still drawn and not dropped, with name 0 bound.
    EXPECT_EQ(0u, draws[0]->boundTexture);
}

TEST_F(RendererGL, VertexBufferGrowsToThePeakAndIsReused)
{
    SolidImage a(255, 255, 255, 255);
    BlaRenderer r;
    EXPECT_EQ(0u, r.GetVertexCapacity());
    for (int i = 0; i < 5; ++i)
        Quad(r, a.Get(), 0, 0, 1, 1, 0xFFFFFFFF);
    r.Flush();
    // Five sprites of six vertices. The capacity counts vertices, not bytes or sprites.
    EXPECT_EQ(30u, r.GetVertexCapacity());
    const void* buffer = nullptr;
    {
        Quad(r, a.Get(), 0, 0, 1, 1, 0xFFFFFFFF);
        // Recorders share one state, and the end of one stops recording and clears the list. This
        // one has its own scope so that it is gone before the next one starts.
        GlRecorder rec;
        r.Flush();
        // Only the address is kept, to compare with the later flush. An equal address and capacity
        // show that smaller flushes of one and three sprites reuse the buffer made for five.
        buffer = rec.Draws().at(0)->vertexPointer;
    }
    EXPECT_EQ(30u, r.GetVertexCapacity());
    for (int i = 0; i < 3; ++i)
        Quad(r, a.Get(), 0, 0, 1, 1, 0xFFFFFFFF);
    GlRecorder rec;
    r.Flush();
    EXPECT_EQ(buffer, rec.Draws().at(0)->vertexPointer);
    EXPECT_EQ(30u, r.GetVertexCapacity());
}

TEST_F(RendererGL, UnflushedGeometryIsDrawnByTheNextFlush)
{
    SolidImage a(255, 255, 255, 255);
    BlaRenderer r;
    Quad(r, a.Get(), 0, 0, 1, 1, 0xFFFFFFFF);
    // No lines are queued here, and flushing them must leave the sprite queue alone.
    r.FlushLines();
    EXPECT_EQ(1u, r.GetSprites().size());
    GlRecorder rec;
    r.Flush();
    EXPECT_EQ(1u, rec.Draws().size());
}

// 0 when a flush without vertex memory keeps the queue and a later, smaller
// flush recovers.
[[maybe_unused]] static int FlushWithoutVertexMemory()
{
    BlaRenderer r;
    Image2D image;
    const P pos[4], uv[4];
    // 8000 sprites * 6 vertices * 24 bytes = 1,152,000 bytes, more than the 1,048,576 that the
    // child process may allocate at once.
    for (int i = 0; i < 8000; ++i)
        r.DrawTexture(&image, pos, uv, 0xFFFFFFFF);
    r.FlushSpr();
    // A failed allocation must leave a consistent state: no buffer, a capacity of 0 to match, and
    // the whole queue still there for another try.
    const bool kept = r.m_pVertex == nullptr && r.m_nVertexCapacity == 0 && r.m_vSprite.size() == 8000;
    // Ten sprites need 60 vertices, or 1440 bytes, which fits the limit, so the same renderer can
    // allocate and empty its queue.
    r.m_vSprite.resize(10);
    r.FlushSpr();
    const bool recovered = r.m_pVertex != nullptr && r.m_nVertexCapacity == 60 && r.m_vSprite.empty();
    // The result becomes the exit status of the child process, where 0 means success.
    return kept && recovered ? 0 : 1;
}

TEST(BlaRendererDeathTest, VertexBufferThatCannotBeAllocatedKeepsTheQueue)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer's allocation limit";
#else
    // The child process runs with a 1 MiB allocation limit that makes malloc
    // return null; 8000 sprites need a vertex buffer of 1.15 MB.
    const char* old = getenv("ASAN_OPTIONS");
    // The value is copied before setenv, which may change or replace the storage that old points
    // to. Later old only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1:max_allocation_size_mb=1").c_str(), 1);
    // The sanitizer reads its options when a process starts. The threadsafe style runs the test
    // program anew for the child, so the limit applies there and not in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _exit skips the exit handlers and static destructors, so nothing that runs at exit can
    // replace the status.
    EXPECT_EXIT(_exit(FlushWithoutVertexMemory()), ::testing::ExitedWithCode(0), "");
    if (old)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
#endif
}

TEST(BlaRendererDeathTest, SpriteNeedsCornersAndCoordinates)
{
    BlaRenderer r;
    Image2D image;
    const P corners[4];
    testprog::UseReexecutingDeathTests();
    // One assertion covers both pointers, so each call leaves out a different one and expects the
    // same text.
    EXPECT_DEATH(r.DrawTexture(&image, nullptr, corners, 0), "pos && uv");
    EXPECT_DEATH(r.DrawTexture(&image, corners, nullptr, 0), "pos && uv");
}
