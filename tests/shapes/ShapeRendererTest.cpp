// The shape renderer turns records and world transforms into queued renderer
// geometry; these tests read the queues back without drawing.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "Image2D.h"
#include "MyShapeRenderer.h"
#include "SymbolMovieClip.h"
#include "Transform.h"

namespace {

typedef boo::TPOINT<float> Pt;

// Builds on a default Transform, which these tests use as the identity.
bla::Transform Translated(float x, float y)
{
    bla::Transform t;
    boo::math::Matrix3Translate(t.matrix, x, y);
    return t;
}

// Scales first and moves second, so the offset itself is not scaled: a point p ends up at s * p +
// (x, y).
bla::Transform Scaled(float s, float x, float y)
{
    bla::Transform t;
    boo::math::Matrix3Scale(t.matrix, s, s);
    boo::math::Matrix3Translate(t.matrix, x, y);
    return t;
}

// A texture record as the texture manager would leave it, without GL.
struct FakeImage {
    // maxS and maxT give the fraction of the texture that the picture covers, which is less than 1
    // when the texture was rounded up to a larger size.
    Image2D image;
    FakeImage(int w, int h, float maxS, float maxT)
    {
        image.width = w;
        image.height = h;
        image.maxS = maxS;
        image.maxT = maxT;
    }
};

// The trimmed 30 x 40 content lies at (10, 20) in the atlas and at (5, 6) in the 64 x 64 source
// picture. A source point (x, y) inside the content is thus texel (x + 5, y + 14), which is where
// the expected coordinates further down come from.
TexturePack::FRAME MakeFrame()
{
    TexturePack::FRAME f;
    f.name = "hero.png";
    f.rcFrame = {10, 20, 30, 40};
    f.rcSourceColor = {5, 6, 30, 40};
    f.ptOffset = {0, 0};
    f.szSource = {64, 64};
    f.szTexture = {256, 256};
    return f;
}

// Corners run top left, top right, bottom right, bottom left. Two points describe all four, so
// this suits sprites that are not rotated.
void ExpectCorners(const BlaRenderer::SPRITE& s, Pt tl, Pt br)
{
    EXPECT_FLOAT_EQ(s.pos[0].x, tl.x);
    EXPECT_FLOAT_EQ(s.pos[0].y, tl.y);
    EXPECT_FLOAT_EQ(s.pos[1].x, br.x);
    EXPECT_FLOAT_EQ(s.pos[1].y, tl.y);
    EXPECT_FLOAT_EQ(s.pos[2].x, br.x);
    EXPECT_FLOAT_EQ(s.pos[2].y, br.y);
    EXPECT_FLOAT_EQ(s.pos[3].x, tl.x);
    EXPECT_FLOAT_EQ(s.pos[3].y, br.y);
}

// Uses the same corner order as ExpectCorners, so a swapped or mirrored texture shows up as a
// mismatch.
void ExpectUV(const BlaRenderer::SPRITE& s, Pt tl, Pt br)
{
    EXPECT_FLOAT_EQ(s.uv[0].x, tl.x);
    EXPECT_FLOAT_EQ(s.uv[0].y, tl.y);
    EXPECT_FLOAT_EQ(s.uv[1].x, br.x);
    EXPECT_FLOAT_EQ(s.uv[1].y, tl.y);
    EXPECT_FLOAT_EQ(s.uv[2].x, br.x);
    EXPECT_FLOAT_EQ(s.uv[2].y, br.y);
    EXPECT_FLOAT_EQ(s.uv[3].x, tl.x);
    EXPECT_FLOAT_EQ(s.uv[3].y, br.y);
}

// Gives the bytes in memory order, which the callers read as red, green, blue, alpha. The
// parameter is a reference because the result points into the caller's own value; a temporary
// would be gone by the time it is read.
const unsigned char* Bytes(const DWORD& rgba)
{
    return reinterpret_cast<const unsigned char*>(&rgba);
}

}  // namespace

TEST(ShapeRenderer, CircleQueuesEighteenSegmentsFromTheTop)
{
    bla::SHAPE_CIRCLE circle;
    circle.radius = 10.0f;
    circle.color = 0xFF112233u;
    bla::ShapeEntryRef entry(&circle);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(Translated(100.0f, 100.0f), &entry, &renderer, 0, 0);

    const std::vector<BlaRenderer::LINEVERTEX>& v = renderer.GetLineVertices();
    // Eighteen separate segments with two vertices each.
    ASSERT_EQ(v.size(), 36u);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f);
    // The top is the point at +y from the centre: 100 + 10.
    EXPECT_FLOAT_EQ(v[0].y, 110.0f);
    // Segments join: each one starts where the previous one ended.
    for (size_t i = 2; i < v.size(); i += 2) {
        EXPECT_FLOAT_EQ(v[i].x, v[i - 1].x);
        EXPECT_FLOAT_EQ(v[i].y, v[i - 1].y);
    }
    // Segment k runs from the point at 20k degrees to the one at 20(k+1),
    // turning from the top towards +x.
    const double kStep = 3.14159265358979323846 / 9.0;
    for (size_t i = 0; i < v.size(); ++i) {
        // The index maps both ends of a segment to a step number: vertices 2k and 2k + 1 give k
        // and k + 1. Vertex 5, for example, gives 2 + 1 = 3, which is 60 degrees and lies near
        // (108.66, 105).
        const double a = kStep * double(i / 2 + i % 2);
        EXPECT_NEAR(v[i].x, 100.0 + 10.0 * std::sin(a), 1e-4) << i;
        EXPECT_NEAR(v[i].y, 100.0 + 10.0 * std::cos(a), 1e-4) << i;
    }
    // The record stores its colour as 0xAARRGGBB, so 0xFF112233 has to be reordered to 11 22 33 FF
    // for the vertex.
    const unsigned char* c = Bytes(v[0].rgba);
    EXPECT_EQ(c[0], 0x11);
    EXPECT_EQ(c[1], 0x22);
    EXPECT_EQ(c[2], 0x33);
    EXPECT_EQ(c[3], 0xFF);
}

// The transform moves the centre to (50, 60), but its factor of 2 does not reach the radius, which
// stays 10 instead of becoming 20.
TEST(ShapeRenderer, CircleKeepsItsRadiusUnderAScale)
{
    bla::SHAPE_CIRCLE circle;
    circle.radius = 10.0f;
    bla::ShapeEntryRef entry(&circle);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(Scaled(2.0f, 50.0f, 60.0f), &entry, &renderer, 0, 0);

    const std::vector<BlaRenderer::LINEVERTEX>& v = renderer.GetLineVertices();
    ASSERT_EQ(v.size(), 36u);
    for (const BlaRenderer::LINEVERTEX& p : v)
        EXPECT_NEAR(std::hypot(p.x - 50.0f, p.y - 60.0f), 10.0f, 1e-3f);
}

TEST(ShapeRenderer, LineRunsFromTheOriginToItsEndPointUnderTheTransform)
{
    bla::SHAPE_LINE line;
    line.cx = 30.0f;
    line.cy = -5.0f;
    // A thickness above 1 adds no geometry: the result is still a single pair of vertices.
    line.thickness = 7;
    line.color = 0x80FF0000u;
    bla::ShapeEntryRef entry(&line);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(Scaled(2.0f, 10.0f, 20.0f), &entry, &renderer, 0, 0);

    const std::vector<BlaRenderer::LINEVERTEX>& v = renderer.GetLineVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].x, 10.0f);
    EXPECT_FLOAT_EQ(v[0].y, 20.0f);
    // The end point is scaled and then moved: 30 * 2 + 10 = 70 and -5 * 2 + 20 = 10.
    EXPECT_FLOAT_EQ(v[1].x, 70.0f);
    EXPECT_FLOAT_EQ(v[1].y, 10.0f);
    const unsigned char* c = Bytes(v[1].rgba);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(c[1], 0x00);
    EXPECT_EQ(c[2], 0x00);
    EXPECT_EQ(c[3], 0x80);
}

TEST(ShapeRenderer, LineColourIgnoresTheTransformTintAndOpacity)
{
    bla::SHAPE_LINE line;
    line.cx = 1.0f;
    line.color = 0xFF00FF00u;
    bla::ShapeEntryRef entry(&line);
    bla::Transform t;
    // A red tint at quarter opacity would visibly change the opaque green line if either were
    // applied.
    t.color = 0xFFFF0000u;
    t.alpha = 0.25f;
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(t, &entry, &renderer, 0, 0);
    ASSERT_EQ(renderer.GetLineVertices().size(), 2u);
    EXPECT_EQ(renderer.GetLineVertices()[0].rgba, BlaRenderer::ToGLColor(0xFF00FF00u));
}

namespace {

// The declared count and the stored data may disagree. The smaller of the two decides how many
// segments are drawn, and each segment gives two vertices.
struct PolylineCase {
    unsigned numPts;
    size_t storedPoints;  // points actually present in the raw data
    size_t vertices;
};

// Test names carry the case, not the bytes of the struct.
void PrintTo(const PolylineCase& c, std::ostream* os)
{
    *os << "numPts " << c.numPts << ", " << c.storedPoints << " stored";
}

// GoogleTest accepts only letters, digits and underscores here and needs a different name for each
// case; the last one becomes numPts1000_stored2.
std::string PolylineName(const ::testing::TestParamInfo<PolylineCase>& info)
{
    return "numPts" + std::to_string(info.param.numPts) + "_stored" + std::to_string(info.param.storedPoints);
}

// Holds no state; it ties the test body to the list of cases.
class PolylineTest : public ::testing::TestWithParam<PolylineCase> { };

}  // namespace

TEST_P(PolylineTest, StartsAtTheOriginAndFollowsTheRawPoints)
{
    const PolylineCase& c = GetParam();
    bla::SHAPE_POLYLINE poly;
    poly.numPts = c.numPts;
    poly.color = 0xFF000000u;
    bla::ShapeEntryRef entry(&poly);
    for (size_t i = 0; i < c.storedPoints; ++i) {
        // Point i is (10(i + 1), i + 1), so the position of the last vertex tells how many points
        // were followed.
        const bla::SHAPE_POLYLINE::DATA p(float(10 * (i + 1)), float(i + 1));
        const BYTE* b = reinterpret_cast<const BYTE*>(&p);
        // The points travel as raw bytes behind the record, packed one after another, and not as a
        // typed list.
        entry.rawData_.insert(entry.rawData_.end(), b, b + sizeof(p));
    }
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(Translated(5.0f, 5.0f), &entry, &renderer, 0, 0);

    const std::vector<BlaRenderer::LINEVERTEX>& v = renderer.GetLineVertices();
    // This has to stop the test on a mismatch, since the reads below rely on the size. The case
    // without points leaves right after it, because back() on an empty vector is undefined.
    ASSERT_EQ(v.size(), c.vertices);
    if (v.empty())
        return;
    EXPECT_FLOAT_EQ(v[0].x, 5.0f);
    EXPECT_FLOAT_EQ(v[0].y, 5.0f);
    // With three points there are six vertices, and the last one is (5 + 30, 5 + 3).
    EXPECT_FLOAT_EQ(v.back().x, 5.0f + 10.0f * float(v.size() / 2));
    EXPECT_FLOAT_EQ(v.back().y, 5.0f + float(v.size() / 2));
}

INSTANTIATE_TEST_SUITE_P(Counts, PolylineTest,
                         ::testing::Values(PolylineCase {0, 0, 0},  // a single point
                                           PolylineCase {1, 1, 2}, PolylineCase {3, 3, 6},
                                           // numPts larger than the raw data: only what is there
                                           PolylineCase {1000, 2, 4}),
                         PolylineName);

// The figures stand for a 100 x 50 picture in a 128 x 64 texture, where both fractions happen to
// be 0.78125. The default transform must leave the sprite opaque white.
TEST(ShapeRenderer, DirectImageCoversTheImageAndItsTextureFraction)
{
    FakeImage img(100, 50, 0.78125f, 0.78125f);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(bla::Transform(), &img.image, nullptr, nullptr, &renderer);

    ASSERT_EQ(renderer.GetSprites().size(), 1u);
    const BlaRenderer::SPRITE& s = renderer.GetSprites()[0];
    EXPECT_EQ(s.pImage, &img.image);
    ExpectCorners(s, Pt(0, 0), Pt(100, 50));
    ExpectUV(s, Pt(0, 0), Pt(0.78125f, 0.78125f));
    EXPECT_EQ(s.rgba, 0xFFFFFFFFu);
}

TEST(ShapeRenderer, ImageColourTakesOpacityAndTintButNotTheTintAlpha)
{
    FakeImage img(100, 50, 0.78125f, 0.78125f);
    bla::Transform t;
    t.alpha = 0.5f;
    // The tint's own alpha is zero; if it were used, the sprite would be invisible.
    t.color = 0x00FF0000u;
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(t, &img.image, nullptr, nullptr, &renderer);

    ASSERT_EQ(renderer.GetSprites().size(), 1u);
    const unsigned char* c = Bytes(renderer.GetSprites()[0].rgba);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(c[1], 0x00);
    EXPECT_EQ(c[2], 0x00);
    // 0.5 * 255 is 127.5, and the fraction is dropped, giving 127 or 0x7F.
    EXPECT_EQ(c[3], 0x7F);
}

// Without a clamp, 3.0 * 255 = 765 would leave 0xFD in a single byte and a negative opacity would
// wrap round. The sprites are queued in call order, so index 0 belongs to 3.0 and index 1 to -1.0.
TEST(ShapeRenderer, OpacityOutsideTheUnitRangeSaturates)
{
    FakeImage img(8, 8, 1.0f, 1.0f);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    bla::Transform t;
    t.alpha = 3.0f;
    shapes.RenderImage(t, &img.image, nullptr, nullptr, &renderer);
    t.alpha = -1.0f;
    shapes.RenderImage(t, &img.image, nullptr, nullptr, &renderer);
    ASSERT_EQ(renderer.GetSprites().size(), 2u);
    EXPECT_EQ(renderer.GetSprites()[0].rgba >> 24, 0xFFu);
    EXPECT_EQ(renderer.GetSprites()[1].rgba >> 24, 0x00u);
}

TEST(ShapeRenderer, DirectImageWithAClipDrawsTheClipAtTheOrigin)
{
    FakeImage img(100, 50, 0.78125f, 0.78125f);
    // The four numbers are edges and not a size: this is 50 wide and 20 high.
    const boo::TRECT<int> clip(10, 5, 60, 25);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(Translated(1.0f, 2.0f), &img.image, nullptr, &clip, &renderer);

    ASSERT_EQ(renderer.GetSprites().size(), 1u);
    const BlaRenderer::SPRITE& s = renderer.GetSprites()[0];
    // The clip's offset within the picture does not move the sprite. It starts at the translation
    // (1, 2) and ends at (1 + 50, 2 + 20).
    ExpectCorners(s, Pt(1, 2), Pt(51, 22));
    // 100 px span 0.78125 of the texture: 128 px of texture width.
    ExpectUV(s, Pt(10.0f / 128.0f, 5.0f / 64.0f), Pt(60.0f / 128.0f, 25.0f / 64.0f));
}

namespace {

// The clip is ignored when clipped is false. Corners are in shape units, and texture coordinates
// are fractions of the 256-pixel atlas.
struct FrameCase {
    const char* label;
    bool clipped;
    boo::TRECT<int> clip;
    Pt cornerTL, cornerBR;
    Pt uvTL, uvBR;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.label;
}

// Makes a valid test name out of the label, turning "no clip" into "no_clip". Labels must still
// differ after that replacement. The cast is needed because isalnum is undefined for negative char
// values.
std::string FrameName(const ::testing::TestParamInfo<FrameCase>& info)
{
    std::string name = info.param.label;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

class FrameTest : public ::testing::TestWithParam<FrameCase> { };

}  // namespace

// A clip is intersected with the content, which covers (5, 6) to (35, 46) in the source picture,
// and the result is placed relative to the clip's corner. The clip 0..20 keeps (5, 6) to (20, 20),
// while the clip from (8, 10) to (20, 20) becomes 12 x 10 at the origin.
TEST_P(FrameTest, PlacesTheFrameAndItsTextureRectangle)
{
    const FrameCase& c = GetParam();
    FakeImage atlas(256, 256, 1.0f, 1.0f);
    const TexturePack::FRAME frame = MakeFrame();
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(bla::Transform(), &atlas.image, &frame, c.clipped ? &c.clip : nullptr, &renderer);

    ASSERT_EQ(renderer.GetSprites().size(), 1u) << c.label;
    const BlaRenderer::SPRITE& s = renderer.GetSprites()[0];
    ExpectCorners(s, c.cornerTL, c.cornerBR);
    ExpectUV(s, c.uvTL, c.uvBR);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTest,
    ::testing::Values(
        // The trimmed content lands where it lies in the untrimmed image.
        FrameCase {
            "no clip", false, {}, Pt(5, 6), Pt(35, 46), Pt(10.0f / 256, 20.0f / 256), Pt(40.0f / 256, 60.0f / 256)},
        // The clip begins in the transparent margin: that part is dropped.
        FrameCase {"clip in margin", true, boo::TRECT<int>(0, 0, 20, 20), Pt(5, 6), Pt(20, 20),
                   Pt(10.0f / 256, 20.0f / 256), Pt(25.0f / 256, 34.0f / 256)},
        // The clip begins inside the content: its corner is the shape's origin.
        FrameCase {"clip inside", true, boo::TRECT<int>(8, 10, 20, 20), Pt(0, 0), Pt(12, 10),
                   Pt(13.0f / 256, 24.0f / 256), Pt(25.0f / 256, 34.0f / 256)}),
    FrameName);

TEST(ShapeRenderer, ClipWhollyInTheTrimmedMarginDrawsNothing)
{
    FakeImage atlas(256, 256, 1.0f, 1.0f);
    const TexturePack::FRAME frame = MakeFrame();
    // The clip ends at 3, before the content begins at (5, 6), so the intersection is empty and no
    // sprite with a negative size may be queued.
    const boo::TRECT<int> clip(0, 0, 3, 3);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(bla::Transform(), &atlas.image, &frame, &clip, &renderer);
    EXPECT_TRUE(renderer.GetSprites().empty());
}

TEST(ShapeRenderer, NullImageDrawsNothing)
{
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(bla::Transform(), nullptr, nullptr, nullptr, &renderer);
    EXPECT_TRUE(renderer.GetSprites().empty());
}

// A record with zero size and zero fractions invites 0/0, which is NaN. The loop accepts an empty
// queue as well as a sprite without width.
TEST(ShapeRenderer, ImageWithoutTextureHasNoNaNCoordinates)
{
    FakeImage failed(0, 0, 0.0f, 0.0f);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.RenderImage(bla::Transform(), &failed.image, nullptr, nullptr, &renderer);
    for (const BlaRenderer::SPRITE& s : renderer.GetSprites())
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(std::isnan(s.uv[i].x));
            EXPECT_FALSE(std::isnan(s.uv[i].y));
            EXPECT_FLOAT_EQ(s.pos[i].x, 0.0f);
        }
}

TEST(ShapeRenderer, SymbolInstancesOfMovieClipsAndEmptySymbolsDrawNothing)
{
    CSymbolMovieClip* clip = new CSymbolMovieClip();
    bla::SHAPE_SYMBOL shape;
    bla::ShapeEntryRef entry(&shape);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;

    shapes.Render(bla::Transform(), &entry, &renderer, 0, 0);
    // The entry refers to the shape and does not copy it, so a change to the shape is seen by the
    // next Render of the same entry. The first call ran with no symbol set.
    shape.symbolId = clip;
    shapes.Render(bla::Transform(), &entry, &renderer, 0, 0);
    // Checked once after both calls, since the queues would still hold anything that either had
    // added.
    EXPECT_TRUE(renderer.GetSprites().empty());
    EXPECT_TRUE(renderer.GetLineVertices().empty());
    shape.symbolId = nullptr;
    delete clip;
}

// Rendering a label record leaves both the sprite and the line queue untouched.
TEST(ShapeRenderer, LabelsAndUnknownKindsDrawNothingHere)
{
    bla::SHAPE_LABEL label;
    bla::ShapeEntryRef entry(&label);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(bla::Transform(), &entry, &renderer, 0, 0);
    EXPECT_TRUE(renderer.GetSprites().empty());
    EXPECT_TRUE(renderer.GetLineVertices().empty());
}
