// Shape transforms, chaining and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BlaTypes.h"
#include "Context.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "Transform.h"

using bla::Transform;
using boo::TPOINT;
using boo::TSRECT;

namespace {

// Maps one point through the matrix alone; opacity and tint play no part. Following points shows
// the order of the steps, which comparing matrix cells would hide.
TPOINT<float> Apply(const Transform& t, float x, float y)
{
    TPOINT<float> p;
    boo::math::Vec2Transform(p, TPOINT<float>(x, y), t.matrix);
    return p;
}

// The argument is evaluated once into q_, so a call inside it is not repeated for each coordinate,
// and do/while (0) makes the macro a single statement.
#define EXPECT_POINT(p, ex, ey)                                                                                        \
    do {                                                                                                               \
        const TPOINT<float> q_ = (p);                                                                                  \
        EXPECT_NEAR(q_.x, (ex), 1e-4f);                                                                                \
        EXPECT_NEAR(q_.y, (ey), 1e-4f);                                                                                \
    } while (0)

// Takes position and size, not two corners. A negative size is a legal expectation: it marks an
// inside-out rectangle in the scene tests.
#define EXPECT_RECT(r, ex, ey, ew, eh)                                                                                 \
    do {                                                                                                               \
        const TSRECT<float> s_ = (r);                                                                                  \
        EXPECT_NEAR(s_.x, (ex), 1e-3f);                                                                                \
        EXPECT_NEAR(s_.y, (ey), 1e-3f);                                                                                \
        EXPECT_NEAR(s_.width, (ew), 1e-3f);                                                                            \
        EXPECT_NEAR(s_.height, (eh), 1e-3f);                                                                           \
    } while (0)

Transform Local(const bla::SHAPE& s)
{
    // GetLocalTransform builds on the matrix it is given, so a fresh identity is needed to get the
    // shape's transform alone.
    Transform t;
    bla::GetLocalTransform(&s, t);
    return t;
}

TEST(Transform, DefaultsAreIdentityNoTintFullOpacity)
{
    Transform t;
    // Colour 0 stands for no tint, not for black; GetWorldTransform's handling of an untinted
    // parent depends on this.
    EXPECT_EQ(t.color, 0u);
    EXPECT_FLOAT_EQ(t.alpha, 1.0f);
    EXPECT_POINT(Apply(t, 3, 4), 3, 4);
}

TEST(LocalTransform, RotationAboutTheOrigin)
{
    bla::SHAPE_SYMBOL s;
    s.x = 10;
    s.y = 20;
    s.rotateAngle = 90;
    // (1, 0) turns to (0, 1), then the position moves it to (10, 21).
    EXPECT_POINT(Apply(Local(s), 1, 0), 10, 21);
}

TEST(LocalTransform, ThePivotStaysFixed)
{
    bla::SHAPE_SYMBOL s;
    s.x = 10;
    s.y = 20;
    s.rotateAngle = 90;
    s.rotateOrigin = TPOINT<float>(1, 0);
    // The pivot lands at position plus pivot, (11, 20), as it would without rotation. The point
    // (2, 0) lies (1, 0) from the pivot, which turns to (0, 1), so it ends at (11, 21).
    EXPECT_POINT(Apply(Local(s), 1, 0), 11, 20);
    EXPECT_POINT(Apply(Local(s), 2, 0), 11, 21);
}

TEST(LocalTransform, ScaleAppliesOnlyToTheScaledAxis)
{
    bla::SHAPE_SYMBOL s;
    s.xScale = 2;
    EXPECT_POINT(Apply(Local(s), 1, 1), 2, 1);
    bla::SHAPE_SYMBOL u;  // scales 1 and 1: a pure translation
    u.x = 5;
    EXPECT_POINT(Apply(Local(u), 1, 1), 6, 1);
}

TEST(LocalTransform, ShearsScaleRotationAndPositionApplyInThatOrder)
{
    bla::SHAPE_SYMBOL s;
    s.xShear = 0.5f;  // x' = x + 0.5 y
    EXPECT_POINT(Apply(Local(s), 0, 2), 1, 2);
    bla::SHAPE_SYMBOL v;
    v.yShear = 2;  // y' = 2 x + y
    EXPECT_POINT(Apply(Local(v), 1, 0), 1, 2);

    // With all parts set, the order becomes visible: scaling before the shears would send (2, 1)
    // to (99, 53).
    bla::SHAPE_SYMBOL all;
    all.x = 100;
    all.y = 50;
    all.xShear = 1;
    all.yShear = 1;
    all.xScale = 2;
    all.yScale = 3;
    all.rotateAngle = 90;
    all.rotateOrigin = TPOINT<float>(1, 1);
    // (2, 1): pivot -> (1, 0); shear x -> (1, 0); shear y -> (1, 1);
    // scale -> (2, 3); rotate 90 -> (-3, 2); back and position -> (98, 53).
    EXPECT_POINT(Apply(Local(all), 2, 1), 98, 53);
}

TEST(LocalTransform, TakesOpacityAndTint)
{
    bla::SHAPE_CIRCLE s;
    s.alphaDepth = 0.3f;
    // The tint comes from colorValue, a field shared with the other kinds, not from the circle's
    // own drawing colour.
    s.colorValue = 0x11223344u;
    const Transform t = Local(s);
    EXPECT_FLOAT_EQ(t.alpha, 0.3f);
    EXPECT_EQ(t.color, 0x11223344u);
}

TEST(LocalTransform, AStartingMatrixAppliesBeforeTheShapeTransform)
{
    bla::SHAPE_SYMBOL s;
    s.xScale = 2;
    s.yScale = 2;
    s.x = 1;
    Transform t;
    // Applied after the shape transform, the same translation would give 1 * 2 + 1 + 100 = 103 for
    // x.
    boo::math::Matrix3Translate(t.matrix, 100, 0);
    bla::GetLocalTransform(&s, t);
    // (1, 0) -> user matrix (101, 0) -> scale (202, 0) -> position (203, 0).
    EXPECT_POINT(Apply(t, 1, 0), 203, 0);
}

TEST(WorldTransform, WithoutParentIsTheLocalTransform)
{
    bla::SHAPE_SYMBOL s;
    s.x = 4;
    s.alphaDepth = 0.5f;
    s.colorValue = 0x00ABCDEFu;
    Transform out;
    // A null parent contributes nothing, so matrix, opacity and tint all come through from the
    // local transform.
    bla::GetWorldTransform(nullptr, Local(s), out);
    EXPECT_POINT(Apply(out, 0, 0), 4, 0);
    EXPECT_FLOAT_EQ(out.alpha, 0.5f);
    EXPECT_EQ(out.color, 0x00ABCDEFu);
}

TEST(WorldTransform, ChildAppliesFirstThenParent)
{
    Transform parent;
    boo::math::Matrix3Rotate(parent.matrix, 3.1415927f / 2);
    Transform child;
    boo::math::Matrix3Translate(child.matrix, 10, 0);
    Transform out;
    // The origin moves to (10, 0) first, then the parent's quarter turn brings it to (0, 10). In
    // the reverse chain the turn leaves the origin in place and just the move remains.
    bla::GetWorldTransform(&parent, child, out);
    EXPECT_POINT(Apply(out, 0, 0), 0, 10);
    // The reverse chain gives a different point.
    bla::GetWorldTransform(&child, parent, out);
    EXPECT_POINT(Apply(out, 0, 0), 10, 0);
}

TEST(WorldTransform, OpacitiesMultiplyAndTintsCombine)
{
    struct Case {
        DWORD parent;
        DWORD child;
        DWORD expected;
    };
    // In these rows a channel of FF keeps the other side's value and 00 clears it. A parent of 0
    // is the exception: it passes the child's tint through, where plain combining would give 0. An
    // untinted child gets no such exception.
    const Case cases[] = {
        {0x00FFFF00u, 0x00FF00FFu, 0x00FF0000u}, {0x00FFFF00u, 0u, 0u},  // no tint under a tinted parent: no tint
        {0u, 0x00123456u, 0x00123456u},          {0u, 0u, 0u},          {0xFF808080u, 0x80FFFFFFu, 0x80808080u},
    };
    for (const Case& c : cases) {
        Transform parent, child, out;
        parent.alpha = 0.5f;
        parent.color = c.parent;
        child.alpha = 0.5f;
        child.color = c.child;
        bla::GetWorldTransform(&parent, child, out);
        EXPECT_FLOAT_EQ(out.alpha, 0.25f);
        EXPECT_EQ(out.color, c.expected) << std::hex << c.parent << " " << c.child;
    }
}

TEST(WorldTransform, OutMayBeTheLocalOrTheParent)
{
    Transform parent;
    boo::math::Matrix3Translate(parent.matrix, 0, 7);
    parent.alpha = 0.5f;
    parent.color = 0x0000FF00u;
    Transform child;
    boo::math::Matrix3Scale(child.matrix, 2, 2);
    child.color = 0x00FFFFFFu;
    child.alpha = 0.5f;
    Transform expected;
    bla::GetWorldTransform(&parent, child, expected);

    Transform inPlace = child;
    // Here out is also an input, so a result written too early would be read back as a source. The
    // point (1, 1) scales to (2, 2) and the parent's move of 7 makes it (2, 9).
    bla::GetWorldTransform(&parent, inPlace, inPlace);
    Transform parentInPlace = parent;
    bla::GetWorldTransform(&parentInPlace, child, parentInPlace);
    for (const Transform* t : {&inPlace, &parentInPlace}) {
        EXPECT_POINT(Apply(*t, 1, 1), 2, 9);
        EXPECT_FLOAT_EQ(t->alpha, 0.25f);
        EXPECT_EQ(t->color, 0x0000FF00u);
        // Byte equality is stricter than the point check: writing in place must not change even
        // the last bit.
        EXPECT_EQ(std::memcmp(&t->matrix, &expected.matrix, sizeof(expected.matrix)), 0);
    }
}

TEST(WorldTransform, OfAShapeUnderAParent)
{
    Transform parent;
    boo::math::Matrix3Translate(parent.matrix, 100, 200);
    parent.alpha = 0.5f;
    bla::SHAPE_SYMBOL s;
    s.x = 1;
    s.y = 2;
    s.alphaDepth = 0.5f;
    Transform out;
    bla::GetWorldTransform(&parent, &s, out);
    EXPECT_POINT(Apply(out, 0, 0), 101, 202);
    EXPECT_FLOAT_EQ(out.alpha, 0.25f);
    // out still holds the previous result. Getting (1, 2) shows that it is overwritten, not built
    // upon as GetLocalTransform does with its matrix.
    bla::GetWorldTransform(nullptr, &s, out);
    EXPECT_POINT(Apply(out, 0, 0), 1, 2);
}

TEST(CalcShapeBound, EmptyRectangleGivesTheTranslation)
{
    Transform t;
    boo::math::Matrix3Translate(t.matrix, 5, 7);
    // A width or height that is not positive means no extent, and the rectangle's own origin (1,
    // 1) is dropped as well: the answer is (5, 7), not (6, 8).
    EXPECT_RECT(bla::CalcShapeBound(t, TSRECT<float>(1, 1, 0, 10)), 5, 7, 0, 0);
    EXPECT_RECT(bla::CalcShapeBound(t, TSRECT<float>(1, 1, 10, -1)), 5, 7, 0, 0);
}

TEST(CalcShapeBound, RotatedRectangles)
{
    struct Case {
        float degrees;
        float ex, ey, ew, eh;
    };
    const float r2 = std::sqrt(2.0f);
    // At 45 degrees the corners (4, 0), (0, 2) and (4, 2) land at x = 2 * r2, -r2 and r2 before
    // the move, so the box is 3 * r2 wide and starts at 10 - r2.
    const Case cases[] = {
        {0, 10, 0, 4, 2},
        {90, 8, 0, 2, 4},
        {180, 6, -2, 4, 2},
        {45, 10 - r2, 0, 3 * r2, 3 * r2},
    };
    for (const Case& c : cases) {
        Transform t;
        // Each matrix call applies after the ones before it, so the rectangle turns about the
        // origin and is then moved by 10. Swapping the calls would turn the offset too.
        boo::math::Matrix3Rotate(t.matrix, boo::math::DegreeToRadian(c.degrees));
        boo::math::Matrix3Translate(t.matrix, 10, 0);
        EXPECT_RECT(bla::CalcShapeBound(t, TSRECT<float>(0, 0, 4, 2)), c.ex, c.ey, c.ew, c.eh);
    }
}

TEST(CalcShapeBound, CoordinatesBeyondTheRangeAreHeld)
{
    Transform t;
    // The rectangle spans 200000 to 200010 in x, so the left edge stays at its limit and the width
    // becomes 100010. In y the top is -300000 and the bottom stays at -100000, 200000 apart.
    boo::math::Matrix3Translate(t.matrix, 200000, -300000);
    // The left edge cannot start right of 100000 and the bottom edge not above
    // -100000.
    EXPECT_RECT(bla::CalcShapeBound(t, TSRECT<float>(0, 0, 10, 10)), 100000, -300000, 100010, 200000);
}

struct EntryDeleter {
    void operator()(bla::ShapeEntry* e) const { delete e; }
};
typedef std::unique_ptr<bla::ShapeEntry, EntryDeleter> EntryPtr;

// The returned pointer owns the entry. In Entry(s).get() the temporary lives until the end of the
// full expression, long enough for one call, so the raw pointer must not be kept.
EntryPtr Entry(const bla::SHAPE& s)
{
    return EntryPtr(new bla::ShapeEntry(&s));
}

TEST(ShapeBoundOrg, ByKind)
{
    bla::SHAPE_CIRCLE circle;
    circle.radius = 3;
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(circle).get()), -3, -3, 6, 6);

    bla::SHAPE_LINE line;
    // The end point lies left of the start, so the box must begin at -4 with width 4 instead of
    // having a negative width.
    line.cx = -4;
    line.cy = 6;
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(line).get()), -4, 0, 4, 6);

    bla::SHAPE_LABEL label;
    label.cx = 50;
    label.cy = 20;
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(label).get()), 0, 0, 50, 20);

    bla::SHAPE_SYMBOL empty;
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(empty).get()), 0, 0, 0, 0);

    bla::SHAPE_SYMBOL clipped;
    clipped.rcClip = TSRECT<float>(7, 8, 30, 40);  // the clip's origin is not used
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(clipped).get()), 0, 0, 30, 40);
}

// The claimed count is set apart from the stored points, so a test can make the two disagree.
EntryPtr PolylineEntry(const std::vector<TPOINT<float>>& points, DWORD claimed)
{
    bla::SHAPE_POLYLINE poly;
    poly.numPts = claimed;
    EntryPtr e = Entry(poly);
    // The size is counted in DATA records while the bytes are copied from the points, so both
    // types must share one size and layout.
    e->rawData_.resize(points.size() * sizeof(bla::SHAPE_POLYLINE::DATA));
    // An empty vector's data() may be null, which memcpy must not receive even for zero bytes.
    if (!points.empty())
        std::memcpy(e->rawData_.data(), points.data(), e->rawData_.size());
    return e;
}

TEST(ShapeBoundOrg, PolylineSpansTheOriginAndItsPoints)
{
    EXPECT_RECT(bla::GetShapeBoundOrg(PolylineEntry({{3, -2}, {-1, 5}}, 2).get()), -1, -2, 4, 7);
    // Both points lie away from the origin, yet the box starts at (0, 0), because the origin
    // counts as a point. With a count of 1 the second point is ignored.
    EXPECT_RECT(bla::GetShapeBoundOrg(PolylineEntry({{3, 2}, {4, 6}}, 2).get()), 0, 0, 4, 6);
    EXPECT_RECT(bla::GetShapeBoundOrg(PolylineEntry({{3, 2}, {4, 6}}, 1).get()), 0, 0, 3, 2);
    // A count beyond the stored points measures only the stored ones.
    EXPECT_RECT(bla::GetShapeBoundOrg(PolylineEntry({{3, 2}}, 1000).get()), 0, 0, 3, 2);
}

// An image symbol whose bound the test sets, so an instance can be measured without loading a
// file.
class FixedImage : public bla::CBaseSymbolImage {
public:
    explicit FixedImage(TSRECT<float> bound) : bound_(bound) { }
    TSRECT<float> GetBound() const override { return bound_; }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
    TSRECT<float> bound_;
};

TEST(ShapeBoundOrg, SymbolInstanceUsesTheSymbolBoundUnlessClipped)
{
    FixedImage image(TSRECT<float>(-5, -6, 10, 12));
    bla::SHAPE_SYMBOL s;
    s.symbolId = &image;
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(s).get()), -5, -6, 10, 12);
    // Both sides of the clip must be positive to count; a width of 3 with a height of 0 is treated
    // like no clip.
    s.rcClip = TSRECT<float>(1, 1, 3, 0);  // not a positive size: the symbol's bound
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(s).get()), -5, -6, 10, 12);
    s.rcClip = TSRECT<float>(1, 1, 3, 4);
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(s).get()), 0, 0, 3, 4);
}

// Creates layers up to the given index, then appends a key frame to that layer. The tests fill the
// returned frame and leave it to the scene, never deleting it themselves.
bla::FrameEntry* AddFrame(bla::SceneEntry& scene, size_t layerIndex)
{
    while (scene.layers_.size() <= layerIndex)
        scene.layers_.push_back(new bla::LayerEntry);
    bla::FrameEntry* f = new bla::FrameEntry;
    scene.layers_[layerIndex]->frames_.push_back(f);
    return f;
}

TEST(SceneShapeBound, EmptySceneIsInsideOut)
{
    bla::SceneEntry scene;
    // Nothing has narrowed the start values, left and top at 100000, right and bottom at -100000,
    // so both sizes are -200000. Starting inside out lets the first shape set the edges; a caller
    // has to recognise the negative size as empty.
    EXPECT_RECT(bla::GetSceneShapeBound(&scene), 100000, 100000, -200000, -200000);
    AddFrame(scene, 0);  // a key frame without shapes adds nothing
    EXPECT_RECT(bla::GetSceneShapeBound(&scene), 100000, 100000, -200000, -200000);
}

TEST(SceneShapeBound, UnitesEveryShapeOfEveryKeyFrame)
{
    bla::SceneEntry scene;
    bla::SHAPE_CIRCLE circle;
    circle.radius = 3;
    circle.x = 10;
    circle.y = 10;
    AddFrame(scene, 0)->shapes_.push_back(new bla::ShapeEntry(&circle));
    EXPECT_RECT(bla::GetShapeBound(nullptr, scene.layers_[0]->frames_[0]->shapes_[0]), 7, 7, 6, 6);
    EXPECT_RECT(bla::GetSceneShapeBound(&scene), 7, 7, 6, 6);

    // A later key frame of the same layer counts too.
    bla::SHAPE_LINE line;
    line.x = 20;
    line.y = 0;
    line.cx = 5;
    line.cy = 5;
    AddFrame(scene, 0)->shapes_.push_back(new bla::ShapeEntry(&line));
    EXPECT_RECT(bla::GetSceneShapeBound(&scene), 7, 0, 18, 13);

    // An empty shape still adds its position.
    bla::SHAPE_SYMBOL point;
    point.x = -30;
    point.y = 40;
    bla::FrameEntry* other = AddFrame(scene, 1);
    // The scene walk has to step over a null slot and still reach the shape after it.
    other->shapes_.push_back(nullptr);
    other->shapes_.push_back(new bla::ShapeEntry(&point));
    EXPECT_RECT(bla::GetSceneShapeBound(&scene), -30, 0, 55, 40);
}

TEST(ShapeBound, UnderAParentTransform)
{
    bla::SHAPE_CIRCLE circle;
    circle.radius = 1;
    circle.x = 2;
    circle.xScale = 3;
    EntryPtr e = Entry(circle);
    Transform parent;
    boo::math::Matrix3Translate(parent.matrix, 0, 100);
    // Scale 3 widens the circle's -1 to 1 into -3 to 3 before x = 2 moves it, giving -1 to 5. The
    // parent then adds 100 to y.
    EXPECT_RECT(bla::GetShapeBound(&parent, e.get()), -1, 99, 6, 2);
    EXPECT_RECT(bla::GetShapeBound(nullptr, e.get()), -1, -1, 6, 2);
}

TEST(ShapeBoundOrg, MovieClipUsesItsSceneBound)
{
    bla::CBaseSymbolMovieClip clip;
    bla::SHAPE_CIRCLE circle;
    circle.radius = 2;
    circle.x = 5;
    AddFrame(clip.sceneEntry_, 0)->shapes_.push_back(new bla::ShapeEntry(&circle));
    bla::SHAPE_SYMBOL s;
    s.symbolId = &clip;
    s.x = 100;
    EntryPtr e = Entry(s);
    // GetShapeBoundOrg measures in the instance's own coordinates, so its x of 100 is absent here
    // and appears in GetShapeBound.
    EXPECT_RECT(bla::GetShapeBoundOrg(e.get()), 3, -2, 4, 4);
    EXPECT_RECT(bla::GetShapeBound(nullptr, e.get()), 103, -2, 4, 4);
}

TEST(ShapeBoundOrg, AClipThatInstancesItselfEnds)
{
    bla::CBaseSymbolMovieClip clip;
    bla::SHAPE_CIRCLE circle;
    circle.radius = 1;
    bla::SHAPE_SYMBOL self;
    // The clip now contains an instance of itself, so measuring must notice a clip that is already
    // being measured, or it would recurse without end.
    self.symbolId = &clip;
    self.x = 50;
    bla::FrameEntry* f = AddFrame(clip.sceneEntry_, 0);
    f->shapes_.push_back(new bla::ShapeEntry(&circle));
    f->shapes_.push_back(new bla::ShapeEntry(&self));
    // The instance at x = 50 is measured once; inside it, the clip meets itself
    // again and that instance only adds its position (50 further on).
    EXPECT_RECT(bla::GetSceneShapeBound(&clip.sceneEntry_), -1, -1, 101, 2);
    bla::SHAPE_SYMBOL outer;
    outer.symbolId = &clip;
    // Starting from an instance, the clip is already being measured when it meets itself at 50, so
    // the span is -1 to 50. Starting from the scene goes one level deeper and reaches 100.
    EXPECT_RECT(bla::GetShapeBoundOrg(Entry(outer).get()), -1, -1, 51, 2);
}

// Records what the single-shape rendering hands to the shape renderer.
class RecordingShapeRenderer : public bla::IShapeRenderer {
public:
    // Counts without deleting, because the object is a member of RecordingContext and the test
    // reads it after the release.
    void Release() override { ++releases; }
    void Update(const bla::ShapeEntry*) override { }
    void Render(const Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* r, int a, int b) override
    {
        ++renders;
        world = t;
        rendered = entry;
        // Read during the call, since the copy need not exist once RenderChildShape has returned.
        // The pointer kept in rendered is therefore used for comparison alone.
        renderedX = entry->shape_->x;
        renderer = r;
        argA = a;
        argB = b;
    }
    int renders = 0, releases = 0, argA = 0, argB = 0;
    Transform world;
    const bla::ShapeEntry* rendered = nullptr;
    float renderedX = 0;
    bla::IRenderer* renderer = nullptr;
};

class RecordingContext : public bla::BaseContext {
public:
    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override { return nullptr; }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry* entry) override
    {
        asked = entry;
        // Every request gets the same member, so the counts add up in one place and the context
        // must outlive the use of the renderer.
        return &shapeRenderer;
    }
    bla::ISymbol* CreateSymbolImage() override { return nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return ""; }
    std::string GetTemporaryPath() override { return ""; }
    std::string GetResourcePath() override { return ""; }
    void GetDeviceResolution(float& w, float& h) override { w = h = 0; }
    RecordingShapeRenderer shapeRenderer;
    const bla::ShapeEntry* asked = nullptr;
};

TEST(RenderChildShape, RendersACopyUnderTheParentAndReleasesTheRenderer)
{
    RecordingContext context;
    // SetContext changes state shared with other tests. The previous context is put back before
    // the local one goes out of scope, or a dangling pointer would remain.
    bla::IContext* previous = bla::GetContext();
    bla::SetContext(&context);

    bla::SHAPE_CIRCLE circle;
    circle.x = 3;
    circle.alphaDepth = 0.5f;
    EntryPtr e = Entry(circle);
    Transform parent;
    boo::math::Matrix3Translate(parent.matrix, 10, 0);
    parent.alpha = 0.5f;
    bla::IRenderer* renderer = reinterpret_cast<bla::IRenderer*>(&context);  // only passed through
    bla::RenderChildShape(parent, e.get(), renderer, 4, 5);
    bla::SetContext(previous);

    const RecordingShapeRenderer& r = context.shapeRenderer;
    EXPECT_EQ(context.asked, e.get());
    EXPECT_EQ(r.renders, 1);
    EXPECT_EQ(r.releases, 1);
    // The renderer is created for the original entry but is given a different one to draw, so the
    // two pointers are checked separately.
    EXPECT_NE(r.rendered, e.get());
    EXPECT_FLOAT_EQ(r.renderedX, 3);
    // The transform reaches the renderer already combined: 10 from the parent plus 3 from the
    // circle, and opacity 0.5 * 0.5 = 0.25.
    EXPECT_POINT(Apply(r.world, 0, 0), 13, 0);
    EXPECT_FLOAT_EQ(r.world.alpha, 0.25f);
    EXPECT_EQ(r.renderer, renderer);
    EXPECT_EQ(r.argA, 4);
    EXPECT_EQ(r.argB, 5);
}

}  // namespace
