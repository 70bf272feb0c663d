// Tween evaluation between key frames and along paths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BlaTypes.h"
#include "MotionTween.h"

using bla::FRAME;
using bla::SHAPE;
using bla::SHAPE_CIRCLE;
using bla::SHAPE_LINE;
using bla::SHAPE_SYMBOL;

namespace {

// Speed defaults to 0, which leaves the time unbent, so a test that names only a type sees the
// plain curve.
FRAME TweenFrame(INT32 type, INT32 speed = 0)
{
    FRAME f;
    f.motionTweenType = type;
    f.motionTweenSpeed = speed;
    return f;
}

// Packs each point into four bytes, x before y and low byte first. For x = -300 the 16-bit pattern
// is 0xFED4, so the bytes are D4 FE.
std::vector<BYTE> Path(const std::vector<std::pair<int, int>>& points)
{
    std::vector<BYTE> data;
    for (const auto& p : points) {
        const UINT16 x = static_cast<UINT16>(static_cast<INT16>(p.first));
        const UINT16 y = static_cast<UINT16>(static_cast<INT16>(p.second));
        data.push_back(static_cast<BYTE>(x & 0xFF));
        data.push_back(static_cast<BYTE>(x >> 8));
        data.push_back(static_cast<BYTE>(y & 0xFF));
        data.push_back(static_cast<BYTE>(y >> 8));
    }
    return data;
}

// The vectors hold pointers, so passing them by value still changes the caller's shapes in place,
// and the tests read the results from there. Leaving out data means no path points.
void Tween(const FRAME& frame, float t, std::vector<SHAPE*> shapes, std::vector<SHAPE*> targets,
           const std::vector<BYTE>& data = std::vector<BYTE>())
{
    bla::MakeMotionTween(frame, t, shapes, targets, data);
}

TEST(MotionTweenTime, SpeedBendsTheTime)
{
    struct Case {
        INT32 speed;
        float t;
        float expected;
    };
    // The rows fit t + speed / 100 * t * (1 - t): speed 50 at 0.5 gives 0.5 + 0.5 * 0.25 = 0.625.
    // Times 0 and 1 stay fixed, while speed 200 already reaches 1 at halfway, which later tests
    // use to hit the end.
    const Case cases[] = {
        {0, 0.5f, 0.5f}, {100, 0.5f, 0.75f}, {-100, 0.5f, 0.25f}, {50, 0.5f, 0.625f},
        {0, 0.0f, 0.0f}, {100, 0.0f, 0.0f},  {-100, 1.0f, 1.0f},  {200, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(bla::MotionTweenTime(c.speed, c.t), c.expected) << c.speed << " " << c.t;
}

TEST(MotionTween, LinearHalfwayMovesEveryBaseField)
{
    SHAPE_SYMBOL s, g;
    s.x = 0;
    g.x = 10;
    s.y = 4;
    g.y = -4;
    s.xScale = 1;
    g.xScale = 3;
    s.yScale = 2;
    g.yScale = 1;
    s.xShear = 0;
    g.xShear = 1;
    s.yShear = -1;
    g.yShear = 0;
    s.alphaDepth = 1;
    g.alphaDepth = 0;
    s.rotateAngle = 0;
    g.rotateAngle = 90;
    s.colorValue = bla::MakeRGBA(0, 255, 10, 200);
    // Green runs 255 -> 0 and must also give 127. The finished value 127.5 is truncated;
    // truncating the step of -127.5 first would leave 128.
    g.colorValue = bla::MakeRGBA(255, 0, 20, 100);
    Tween(TweenFrame(1), 0.5f, {&s}, {&g});
    EXPECT_FLOAT_EQ(s.x, 5);
    EXPECT_FLOAT_EQ(s.y, 0);
    EXPECT_FLOAT_EQ(s.xScale, 2);
    EXPECT_FLOAT_EQ(s.yScale, 1.5f);
    EXPECT_FLOAT_EQ(s.xShear, 0.5f);
    EXPECT_FLOAT_EQ(s.yShear, -0.5f);
    EXPECT_FLOAT_EQ(s.alphaDepth, 0.5f);
    EXPECT_FLOAT_EQ(s.rotateAngle, 45);
    // Channels move as integers and truncate: 0 -> 255 at half gives 127.
    EXPECT_EQ(bla::GetR(s.colorValue), 127);
    EXPECT_EQ(bla::GetG(s.colorValue), 127);
    EXPECT_EQ(bla::GetB(s.colorValue), 15);
    EXPECT_EQ(bla::GetA(s.colorValue), 150);
}

TEST(MotionTween, EasedRotationScaleAndAlphaFollowTheCurve)
{
    struct Case {
        INT32 type;
        float t;
        float expected;
    };
    // From 0 toward 100.
    const Case cases[] = {
        {1, 0.25f, 25.0f}, {3, 0.5f, 25.0f},       {4, 0.5f, 75.0f},   {21, 0.5f, 12.5f},    {6, 0.5f, 6.25f},
        {9, 0.5f, 3.125f}, {13, 0.5f, 70.710678f}, {15, 0.5f, 3.125f}, {30, 0.2f, -4.6450f},
    };
    for (const Case& c : cases) {
        SHAPE_SYMBOL s, g;
        s.rotateAngle = 0;
        g.rotateAngle = 100;
        s.xScale = 0;
        g.xScale = 100;
        s.alphaDepth = 0;
        g.alphaDepth = 100;
        Tween(TweenFrame(c.type), c.t, {&s}, {&g});
        EXPECT_NEAR(s.rotateAngle, c.expected, 1e-3f) << "type " << c.type;
        EXPECT_NEAR(s.xScale, c.expected, 1e-3f) << "type " << c.type;
        EXPECT_NEAR(s.alphaDepth, c.expected, 1e-3f) << "type " << c.type;
    }
}

TEST(MotionTween, SpeedIsAppliedBeforeEasing)
{
    SHAPE_SYMBOL s, g;
    g.x = 100;
    Tween(TweenFrame(1, 100), 0.5f, {&s}, {&g});
    EXPECT_FLOAT_EQ(s.x, 75);
    // A fresh shape is needed because the tween starts from the shape's current values and
    // overwrites them. Reusing s would start at 75 and end at 81.25.
    SHAPE_SYMBOL s2;
    Tween(TweenFrame(1, -100), 0.5f, {&s2}, {&g});
    EXPECT_FLOAT_EQ(s2.x, 25);
}

TEST(MotionTween, NameHideBlendAndPivotKeepTheirValuesUntilTheEnd)
{
    SHAPE_SYMBOL s, g;
    std::strcpy(s.name, "start");
    std::strcpy(g.name, "end");
    g.hide = 1;
    g.blendType = 3;
    g.rotateOrigin = boo::TPOINT<float>(5, 6);
    g.rawDataSize = 9;
    g.x = 10;
    // At 0.9 the position has already moved to 9, yet the fields without in-between values must
    // still be those of the starting shape.
    Tween(TweenFrame(1), 0.9f, {&s}, {&g});
    EXPECT_STREQ(s.name, "start");
    EXPECT_EQ(s.hide, 0);
    EXPECT_EQ(s.blendType, 0);
    EXPECT_FLOAT_EQ(s.rotateOrigin.x, 0);
    EXPECT_EQ(s.rawDataSize, 0u);
    EXPECT_FLOAT_EQ(s.x, 9);
}

TEST(MotionTween, ReachingTheEndCopiesTheCommonPartButNotTheKind)
{
    // Speed 200 gives t' = 1 at t = 0.5.
    SHAPE_CIRCLE s;
    s.radius = 4;
    s.thickness = 2;
    SHAPE_SYMBOL g;
    std::strcpy(g.name, "end");
    g.hide = 1;
    g.blendType = 3;
    g.rotateOrigin = boo::TPOINT<float>(5, 6);
    g.x = 10;
    g.y = 11;
    g.xScale = 2;
    g.rotateAngle = 30;
    g.colorValue = 0x80FF0000u;
    g.rawDataSize = 7;
    Tween(TweenFrame(3, 200), 0.5f, {&s}, {&g});
    EXPECT_STREQ(s.name, "end");
    EXPECT_EQ(s.hide, 1);
    EXPECT_EQ(s.blendType, 3);
    EXPECT_FLOAT_EQ(s.rotateOrigin.x, 5);
    EXPECT_FLOAT_EQ(s.rotateOrigin.y, 6);
    EXPECT_FLOAT_EQ(s.x, 10);
    EXPECT_FLOAT_EQ(s.y, 11);
    EXPECT_FLOAT_EQ(s.xScale, 2);
    EXPECT_FLOAT_EQ(s.rotateAngle, 30);
    EXPECT_EQ(s.colorValue, 0x80FF0000u);
    EXPECT_EQ(s.rawDataSize, 7u);
    // type and sizeTotal_ describe the object that s really is. Copying them from the target with
    // the rest would label a circle as a symbol.
    EXPECT_EQ(s.type, static_cast<DWORD>(bla::SHAPE_TYPE_CIRCLE));
    EXPECT_EQ(s.sizeTotal_, static_cast<DWORD>(SHAPE_CIRCLE::FILE_SIZE));
    EXPECT_FLOAT_EQ(s.radius, 4);
    EXPECT_EQ(s.thickness, 2u);
}

TEST(MotionTween, ShapesWithoutPartnerKeepTheirValues)
{
    SHAPE_SYMBOL a, b, c, ga, gb;
    c.x = 7;
    ga.x = 10;
    gb.x = 20;
    // Base fields pair by list index: a with ga, b with gb. The third shape has no index in the
    // shorter target list, so it must be skipped instead of reading past the end.
    Tween(TweenFrame(1), 0.5f, {&a, &b, &c}, {&ga, &gb});
    EXPECT_FLOAT_EQ(a.x, 5);
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(c.x, 7);
}

TEST(MotionTween, NoTweenTypeLeavesShapes)
{
    SHAPE_SYMBOL s, g;
    g.x = 10;
    std::strcpy(g.name, "end");
    // Speed 200 bends 0.5 to 1, the time at which a curve type copies the target. Type 0 must stop
    // before that copy, so the name stays empty too.
    Tween(TweenFrame(0, 200), 0.5f, {&s}, {&g});
    EXPECT_FLOAT_EQ(s.x, 0);
    EXPECT_STREQ(s.name, "");
}

// Time zero of a known curve, and any time of a type that names no curve,
// leave the shape as it was.
TEST(MotionTween, TimeZeroAndUnknownTypesInterpolateNothing)
{
    // MakeMotionTween has to filter the unknown types itself, since Interpolation aborts on a type
    // outside its table, as the death test shows for 33.
    const struct {
        INT32 type;
        float time;
    } cases[] = {{1, 0.0f}, {33, 0.5f}, {40, 0.5f}, {-1, 0.5f}, {1000, 0.5f}};
    for (const auto& c : cases) {
        SHAPE_LINE s, g;
        g.x = 10;
        g.color = 0xFFFFFFFFu;
        Tween(TweenFrame(c.type), c.time, {&s}, {&g});
        EXPECT_FLOAT_EQ(s.x, 0) << c.type << " at " << c.time;
        EXPECT_EQ(s.color, 0u) << c.type << " at " << c.time;
    }
}

TEST(MotionTween, DrawingToolsPairByPositionAmongTheirKind)
{
    // Display order differs between the frames: the line is second here and
    // first there, but both are the first line.
    SHAPE_CIRCLE c;
    SHAPE_LINE l;
    SHAPE_CIRCLE gc;
    SHAPE_LINE gl;
    l.color = bla::MakeRGBA(0, 0, 0, 0);
    gl.color = bla::MakeRGBA(200, 100, 50, 255);
    gl.thickness = 9;
    gl.fillColor = 0x12345678u;
    c.color = bla::MakeRGBA(100, 100, 100, 100);
    gc.color = bla::MakeRGBA(0, 0, 0, 0);
    // Pairing by list index would match the circle with the line and give it red 150, halfway from
    // 100 to 200, where 50 is expected.
    Tween(TweenFrame(1), 0.5f, {&c, &l}, {&gl, &gc});
    EXPECT_EQ(l.color, bla::MakeRGBA(100, 50, 25, 127));
    EXPECT_EQ(c.color, bla::MakeRGBA(50, 50, 50, 50));
    // Thickness and fill keep the key frame's values until the end.
    EXPECT_EQ(l.thickness, 0u);
    EXPECT_EQ(l.fillColor, 0u);
}

TEST(MotionTween, DrawingToolsTakeThicknessAndColoursAtTheEnd)
{
    SHAPE_LINE l, gl;
    gl.color = 0xFF00FF00u;
    gl.thickness = 9;
    gl.fillColor = 0x12345678u;
    gl.x = 3;
    // The bent time is 1 here, where thickness and fill, which take no in-between steps, are
    // copied together with the exact target colour.
    Tween(TweenFrame(1, 200), 0.5f, {&l}, {&gl});
    EXPECT_EQ(l.color, 0xFF00FF00u);
    EXPECT_EQ(l.thickness, 9u);
    EXPECT_EQ(l.fillColor, 0x12345678u);
    EXPECT_FLOAT_EQ(l.x, 3);
    EXPECT_FLOAT_EQ(l.cx, 0);
}

TEST(MotionTween, DrawingToolWithoutPartnerOfItsKindKeepsItsColour)
{
    SHAPE_CIRCLE c;
    c.color = 0x11111111u;
    SHAPE_LINE gl;
    gl.color = 0xFFFFFFFFu;
    // Both shapes sit at index 0, which is enough for base fields such as x, but the drawing
    // colour needs a target of the same kind.
    Tween(TweenFrame(1), 0.5f, {&c}, {&gl});
    EXPECT_EQ(c.color, 0x11111111u);
}

TEST(MotionTween, OvershootingCurvesHoldColourChannelsInRange)
{
    // Back easing dips below the start: a channel going 0 -> 255 would reach
    // about -11 at t = 0.2 and must not wrap to a bright value.
    SHAPE_SYMBOL s, g;
    s.colorValue = bla::MakeRGBA(0, 255, 0, 0);
    // Green goes the other way and overshoots to about 266. Cut to one byte that would be 10, so
    // the upper limit matters as much as the lower one.
    g.colorValue = bla::MakeRGBA(255, 0, 0, 0);
    Tween(TweenFrame(30), 0.2f, {&s}, {&g});
    EXPECT_EQ(bla::GetR(s.colorValue), 0);
    EXPECT_EQ(bla::GetG(s.colorValue), 255);
}

TEST(PathMotion, PicksThePointAtTheTimeFraction)
{
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({i * 10, -i});
    const std::vector<BYTE> data = Path(points);
    struct Case {
        float t;
        INT32 speed;
        int point;
    };
    // The index is the bent time times the point count, rounded down and held to the list. 0.55 *
    // 10 gives 5; speed 200 gives 1 * 10 = 10, held to 9; speed -300 turns 0.3 into -0.33, held to
    // 0.
    const Case cases[] = {{0.55f, 0, 5}, {0.5f, 200, 9}, {0.0f, 0, 0}, {0.99f, 0, 9}, {0.3f, -300, 0}};
    for (const Case& c : cases) {
        SHAPE_SYMBOL s, g;
        s.x = 100;
        s.y = 50;
        // The far-off target x must have no effect: the path point is added to the shape's own
        // position.
        g.x = 999;
        Tween(TweenFrame(2, c.speed), c.t, {&s}, {&g}, data);
        EXPECT_FLOAT_EQ(s.x, 100.0f + c.point * 10) << c.t << " " << c.speed;
        EXPECT_FLOAT_EQ(s.y, 50.0f - c.point) << c.t << " " << c.speed;
    }
}

TEST(PathMotion, ReadsSignedLittleEndianPointsAndIgnoresTrailingBytes)
{
    std::vector<BYTE> data = Path({{-300, 1000}, {32767, -32768}});
    // Three extra bytes make 11 in all, still two whole points. Counting a partial third one would
    // send time 0.75 to index 2 and read past the data.
    data.push_back(0x7F);
    data.push_back(0x7F);
    data.push_back(0x7F);
    SHAPE_SYMBOL s, g;
    Tween(TweenFrame(2), 0.25f, {&s}, {&g}, data);
    EXPECT_FLOAT_EQ(s.x, -300);
    EXPECT_FLOAT_EQ(s.y, 1000);
    SHAPE_SYMBOL s2;
    Tween(TweenFrame(2), 0.75f, {&s2}, {&g}, data);
    EXPECT_FLOAT_EQ(s2.x, 32767);
    EXPECT_FLOAT_EQ(s2.y, -32768);
}

TEST(PathMotion, OnlyShapesWithPartnersMove)
{
    const std::vector<BYTE> data = Path({{5, 5}, {6, 6}});
    SHAPE_SYMBOL a, b, g;
    // Time 0.5 of two points picks index 1, the point (6, 6). Path motion needs nothing from the
    // partner's fields, but it still requires that one exists at the same index.
    Tween(TweenFrame(2), 0.5f, {&a, &b}, {&g}, data);
    EXPECT_FLOAT_EQ(a.x, 6);
    EXPECT_FLOAT_EQ(b.x, 0);
    SHAPE_SYMBOL c;
    Tween(TweenFrame(2), 0.5f, {&c}, {}, data);
    EXPECT_FLOAT_EQ(c.x, 0);
}

TEST(PathMotion, NoPointsOrTooFewBytesMeanNoMotion)
{
    SHAPE_SYMBOL s, g;
    g.x = 50;
    std::strcpy(g.name, "end");
    // Three bytes are less than one four-byte point, so there is no point to pick.
    Tween(TweenFrame(2), 0.5f, {&s}, {&g}, {1, 2, 3});
    EXPECT_FLOAT_EQ(s.x, 0);
    // Path motion never interpolates toward the target nor copies it.
    Tween(TweenFrame(2, 200), 0.5f, {&s}, {&g});
    EXPECT_FLOAT_EQ(s.x, 0);
    EXPECT_STREQ(s.name, "");
}

TEST(PathMotion, LeavesDrawingToolColours)
{
    SHAPE_LINE l, gl;
    gl.color = 0xFFFFFFFFu;
    Tween(TweenFrame(2), 0.5f, {&l}, {&gl}, Path({{1, 1}}));
    EXPECT_EQ(l.color, 0u);
    EXPECT_FLOAT_EQ(l.x, 1);
}

TEST(MotionTween, FramePointerFormAndPointerArraysAgree)
{
    FRAME f = TweenFrame(5);
    SHAPE_SYMBOL a, b, g;
    g.x = 10;
    bla::MakeMotionTween(&f, 0.25f, std::vector<SHAPE*> {&a}, std::vector<SHAPE*> {&g}, std::vector<BYTE>());
    SHAPE* shapes[] = {&b};
    const SHAPE* targets[] = {&g};
    // The array form takes explicit counts, and a null data pointer goes with a length of 0.
    bla::MakeMotionTween(f, 0.25f, shapes, 1, targets, 1, nullptr, 0);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.x, boo::math::QuadEaseInOut(0.25f, 0, 10, 1));
}

TEST(MotionTween, ReadOnlyTargetListsAreAccepted)
{
    FRAME f = TweenFrame(1);
    SHAPE_SYMBOL a, b, c, g;
    g.x = 10;
    // There is no conversion from vector<const SHAPE*> to vector<SHAPE*>, so read-only lists need
    // overloads of their own.
    const std::vector<const SHAPE*> targets {&g};
    bla::MakeMotionTween(f, 0.5f, std::vector<SHAPE*> {&a}, targets, std::vector<BYTE>());
    bla::MakeMotionTween(&f, 0.5f, std::vector<SHAPE*> {&b}, targets, std::vector<BYTE>());
    // An empty braced list still names the mutable form, as before.
    bla::MakeMotionTween(f, 0.5f, std::vector<SHAPE*> {&c}, {}, {});
    EXPECT_FLOAT_EQ(a.x, 5);
    EXPECT_FLOAT_EQ(b.x, 5);
    EXPECT_FLOAT_EQ(c.x, 0);
}

TEST(Interpolation, FloatAndIntSteps)
{
    float f = 0;
    bla::Interpolation(f, 10.0f, 1, 0.5f);
    EXPECT_FLOAT_EQ(f, 5);
    int i = 0;
    bla::Interpolation(i, 255, 1, 0.5f);
    EXPECT_EQ(i, 127);
    // Truncation goes toward zero, not down.
    int n = 0;
    bla::Interpolation(n, -255, 1, 0.5f);
    EXPECT_EQ(n, -127);
    float q = 2;
    bla::Interpolation<float>(q, 4.0f, 3, 0.5f);
    EXPECT_FLOAT_EQ(q, 2.5f);
    float r = 2;
    boo::math::Interpolation(r, 4, 3, 0.5f);  // an int target for a float value
    EXPECT_FLOAT_EQ(r, 2.5f);
}

TEST(Interpolation, PathTypeNamesNoCurve)
{
    float f = 1;
    // Type 2 does not trip the table check, yet no curve moves the value; a linear step would have
    // given 5.5.
    bla::Interpolation(f, 10.0f, 2, 0.5f);
    EXPECT_FLOAT_EQ(f, 1);
    int i = 1;
    bla::Interpolation(i, 10, 2, 0.5f);
    EXPECT_EQ(i, 1);
}

TEST(Interpolation, EqualValuesNeedNoCurve)
{
    float f = 3;
    // Types 0 and 99 lie outside the table. Equal values must return before the type is checked,
    // or these calls would abort.
    bla::Interpolation(f, 3.0f, 0, 0.5f);
    EXPECT_FLOAT_EQ(f, 3);
    int i = 3;
    bla::Interpolation(i, 3, 99, 0.5f);
    EXPECT_EQ(i, 3);
}

TEST(Interpolation, HugeTimesSaturateInts)
{
    int i = 0;
    // 1000 * 1e30 does not fit an int, and C++ leaves such a float conversion undefined, so the
    // result must be held to the int limits first.
    bla::Interpolation(i, 1000, 1, 1e30f);
    EXPECT_EQ(i, 0x7FFFFFFF);
    int j = 0;
    bla::Interpolation(j, 1000, 1, -1e30f);
    EXPECT_EQ(j, -0x7FFFFFFF - 1);
}

TEST(InterpolationDeathTest, TypeOutsideTheTableBreaksThePrecondition)
{
    float f = 0;
    // EXPECT_DEATH matches the error output of a child process, so the pattern depends on the
    // literal text of the check. The target must differ from the value, or the early return for
    // equal values skips the check.
    EXPECT_DEATH(bla::Interpolation(f, 1.0f, 0, 0.5f),
                 "Classes/bla/MotionTween:[0-9]+: .*Interpolation.*type > 0 && type < Countof\\(easeFunctions_\\)");
    int i = 0;
    EXPECT_DEATH(bla::Interpolation(i, 1, 33, 0.5f), "type > 0 && type < Countof\\(easeFunctions_\\)");
    EXPECT_DEATH(bla::Interpolation(i, 1, -5, 0.5f), "type > 0 && type < Countof\\(easeFunctions_\\)");
}

}  // namespace
