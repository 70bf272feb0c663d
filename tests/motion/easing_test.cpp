// Easing curves against reference formulas evaluated in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Easing.h"
#include "MotionTween.h"

using namespace boo::math;

namespace {

const double kPi = 3.14159265358979323846;

// Four arcs of the same parabola. 7.5625 is 2.75 squared, so the first arc reaches 1 at x = 1 /
// 2.75. Each later arc is moved to its own centre and raised so that it starts at 1 again: the
// second begins 0.5 / 2.75 before its centre, which gives 0.25 + 0.75 = 1.
double RefBounceOut(double x)
{
    if (x < 1 / 2.75)
        return 7.5625 * x * x;
    if (x < 2 / 2.75) {
        x -= 1.5 / 2.75;
        return 7.5625 * x * x + 0.75;
    }
    if (x < 2.5 / 2.75) {
        x -= 2.25 / 2.75;
        return 7.5625 * x * x + 0.9375;
    }
    x -= 2.625 / 2.75;
    return 7.5625 * x * x + 0.984375;
}
// The ease-out curve turned by half a turn: time runs backwards and the value is taken from 1.
double RefBounceIn(double x)
{
    return 1 - RefBounceOut(1 - x);
}

// The ends are answered directly because the formula misses one of them: at x = 0 it gives about
// -0.0005 instead of 0. The shift by p / 4 puts the sine at its extreme for x = 1, where the value
// is exactly 1.
double RefElasticIn(double x)
{
    if (x == 0 || x == 1)
        return x;
    const double p = 0.3, v = x - 1;
    return -std::pow(2, 10 * v) * std::sin((v - p / 4) * 2 * kPi / p);
}
// Here it is x = 1 that the formula misses, with about 1.0005.
double RefElasticOut(double x)
{
    if (x == 0 || x == 1)
        return x;
    const double p = 0.3;
    return std::pow(2, -10 * x) * std::sin((x - p / 4) * 2 * kPi / p) + 1;
}
// The halves meet at u = 1, where the sine is -1: the first gives 0.5 and the second -0.5 + 1 =
// 0.5.
double RefElasticInOut(double x)
{
    if (x == 0 || x == 1)
        return x;
    const double p = 0.45, u = 2 * x, v = u - 1;
    if (u < 1)
        return -0.5 * std::pow(2, 10 * v) * std::sin((v - p / 4) * 2 * kPi / p);
    return 0.5 * std::pow(2, -10 * v) * std::sin((v - p / 4) * 2 * kPi / p) + 1;
}

// Normalised reference curve r(x) with x = t/d in [0, 1]; the functions compute
// b + c * r(x).
struct Curve {
    const char* name;
    EaseFunction f;
    // Position of the function in easeFunctions_.
    int tableIndex;
    // True if the curve never falls between start and end; it switches on the step-by-step check
    // in the turning test.
    bool monotonic;
    std::function<double(double)> ref;
};

std::vector<Curve> Curves()
{
    // S is s times 1.525, about 2.595, and serves the in-out form of the back curve.
    const double s = 1.70158, S = 1.70158 * 1.525;
    // Makes an in-out curve from an ease-in curve: the first half runs it at double speed and half
    // height, the second is the same turned by half a turn. With squares, x = 0.75 gives 1 - 0.25
    // / 2 = 0.875.
    auto inOut = [](std::function<double(double)> in) {
        // The inner function is captured by value, since the returned one outlives the parameter.
        return [in](double x) { return x < 0.5 ? in(2 * x) / 2 : 1 - in(2 - 2 * x) / 2; };
    };
    auto pw = [](double k) { return [k](double x) { return std::pow(x, k); }; };
    return {
        {"LinearEaseIn", LinearEaseIn, 1, true, [](double x) { return x; }},
        {"QuadEaseIn", QuadEaseIn, 3, true, pw(2)},
        {"QuadEaseOut", QuadEaseOut, 4, true, [](double x) { return 1 - (1 - x) * (1 - x); }},
        {"QuadEaseInOut", QuadEaseInOut, 5, true, inOut(pw(2))},
        {"QuartEaseIn", QuartEaseIn, 6, true, pw(4)},
        {"QuartEaseOut", QuartEaseOut, 7, true, [](double x) { return 1 - std::pow(1 - x, 4); }},
        {"QuartEaseInOut", QuartEaseInOut, 8, true, inOut(pw(4))},
        {"QuintEaseIn", QuintEaseIn, 9, true, pw(5)},
        {"QuintEaseOut", QuintEaseOut, 10, true, [](double x) { return 1 - std::pow(1 - x, 5); }},
        {"QuintEaseInOut", QuintEaseInOut, 11, true, inOut(pw(5))},
        {"SineEaseIn", SineEaseIn, 12, true, [](double x) { return 1 - std::cos(x * kPi / 2); }},
        {"SineEaseOut", SineEaseOut, 13, true, [](double x) { return std::sin(x * kPi / 2); }},
        {"SineEaseInOut", SineEaseInOut, 14, true, [](double x) { return (1 - std::cos(kPi * x)) / 2; }},
        {"ExpoEaseIn", ExpoEaseIn, 15, true, [](double x) { return x == 0 ? 0 : std::pow(2, 10 * (x - 1)); }},
        {"ExpoEaseOut", ExpoEaseOut, 16, true, [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
        {"ExpoEaseInOut", ExpoEaseInOut, 17, true,
         [](double x) {
             // The formula alone would start at 2^-10 / 2, about 0.0005, and end as far below 1.
             if (x == 0 || x == 1)
                 return x;
             const double u = 2 * x;
             return u < 1 ? std::pow(2, 10 * (u - 1)) / 2 : (2 - std::pow(2, -10 * (u - 1))) / 2;
         }},
        {"ElasticEaseIn", ElasticEaseIn, 18, false, RefElasticIn},
        {"ElasticEaseOut", ElasticEaseOut, 19, false, RefElasticOut},
        {"ElasticEaseInOut", ElasticEaseInOut, 20, false, RefElasticInOut},
        {"CubicEaseIn", CubicEaseIn, 21, true, pw(3)},
        {"CubicEaseOut", CubicEaseOut, 22, true, [](double x) { return 1 - std::pow(1 - x, 3); }},
        {"CubicEaseInOut", CubicEaseInOut, 23, true, inOut(pw(3))},
        {"CircEaseIn", CircEaseIn, 24, true, [](double x) { return 1 - std::sqrt(1 - x * x); }},
        {"CircEaseOut", CircEaseOut, 25, true, [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
        {"CircEaseInOut", CircEaseInOut, 26, true, inOut([](double x) { return 1 - std::sqrt(1 - x * x); })},
        {"BounceEaseIn", BounceEaseIn, 27, false, RefBounceIn},
        {"BounceEaseOut", BounceEaseOut, 28, false, RefBounceOut},
        // Both halves ease in.
        {"BounceEaseInOut", BounceEaseInOut, 29, false,
         [](double x) { return x < 0.5 ? RefBounceIn(2 * x) / 2 : RefBounceIn(2 * x - 1) / 2 + 0.5; }},
        {"BackEaseIn", BackEaseIn, 30, false, [s](double x) { return x * x * ((s + 1) * x - s); }},
        {"BackEaseOut", BackEaseOut, 31, false,
         [s](double x) {
             const double v = x - 1;
             return v * v * ((s + 1) * v + s) + 1;
         }},
        {"BackEaseInOut", BackEaseInOut, 32, false,
         [S](double x) {
             const double u = 2 * x;
             if (u < 1)
                 return u * u * ((S + 1) * u - S) / 2;
             // v runs from -1 to 0 in the second half. At v = -1 the bracket is -(S + 1) + S = -1,
             // so the value is (-1 + 2) / 2 = 0.5, where the first half ends.
             const double v = u - 2;
             return (v * v * ((S + 1) * v + S) + 2) / 2;
         }},
    };
}

void PrintTo(const Curve& c, std::ostream* os)
{
    *os << c.name;
}

class EasingCurve : public ::testing::TestWithParam<Curve> { };

TEST_P(EasingCurve, EndpointsAreBeginAndBeginPlusChange)
{
    const Curve& e = GetParam();
    // Begin, change and duration, among them a negative change and durations other than 1. The
    // tolerance grows with the change, because rounding errors of the curve are multiplied by it.
    const float cases[][3] = {{0, 1, 1}, {3, 7, 2}, {-4, -10, 0.5f}, {100, 255, 1}};
    for (const auto& k : cases) {
        const float b = k[0], c = k[1], d = k[2];
        EXPECT_NEAR(e.f(0.0f, b, c, d), b, 1e-5f * std::fabs(c)) << e.name << " b=" << b;
        EXPECT_NEAR(e.f(d, b, c, d), b + c, 1e-5f * std::fabs(c)) << e.name << " b=" << b;
    }
}

TEST_P(EasingCurve, MatchesReferenceFormula)
{
    const Curve& e = GetParam();
    const float b = 2.0f, c = 10.0f, d = 4.0f;
    for (int i = 0; i <= 40; ++i) {
        const double x = i / 40.0;
        const float t = static_cast<float>(x * d);
        // The reference is evaluated at the time after rounding to float, not at x, so that this
        // rounding does not count as an error of the curve.
        const double expected = b + c * e.ref(static_cast<double>(t) / d);
        EXPECT_NEAR(e.f(t, b, c, d), expected, 2e-4) << e.name << " at t/d=" << x;
    }
}

TEST_P(EasingCurve, SitsAtItsTableIndex)
{
    const Curve& e = GetParam();
    // Compares function addresses, so a reordered table fails here even if the curves themselves
    // are right.
    EXPECT_EQ(easeFunctions_[e.tableIndex], e.f) << e.name;
}

INSTANTIATE_TEST_SUITE_P(All, EasingCurve, ::testing::ValuesIn(Curves()),
                         [](const ::testing::TestParamInfo<Curve>& info) { return std::string(info.param.name); });

// Elastic, bounce and back curves overshoot or bounce by design, so each turns
// back somewhere; the others never do.
TEST_P(EasingCurve, TurnsBackOnlyIfItOvershootsOrBounces)
{
    const Curve& e = GetParam();
    // With begin 0 and change 1 over a duration of 1, the function returns the bare curve.
    float previous = e.f(0.0f, 0.0f, 1.0f, 1.0f);
    int turns = 0;
    for (int i = 1; i <= 200; ++i) {
        const float v = e.f(i / 200.0f, 0.0f, 1.0f, 1.0f);
        if (e.monotonic) {
            EXPECT_GE(v, previous - 1e-6f) << e.name << " at " << i / 200.0f;
        }
        // Adds one for each step that falls by more than the rounding slack. This counts falling
        // steps and not changes of direction, so only zero or non-zero has a meaning.
        turns += v < previous - 1e-6f;
        previous = v;
    }
    const std::string name = e.name;
    // rfind with position 0 can match only at the start, which makes it a prefix test. The
    // expectation comes from the name, independently of the monotonic flag.
    const bool overshoots = name.rfind("Elastic", 0) == 0 || name.rfind("Bounce", 0) == 0 || name.rfind("Back", 0) == 0;
    EXPECT_EQ(turns > 0, overshoots) << e.name;
}

TEST(EasingTable, HasThirtyThreeEntriesWithGapsForNoTweenAndPath)
{
    EXPECT_EQ(kEaseFunctionCount, 33);
    EXPECT_EQ(bla::Countof(bla::easeFunctions_), 33);
    // The two empty slots hold null, so an index must be checked before the function is called.
    // The remaining 31 are as many as the reference curves, which ties the size of that list to
    // the table.
    EXPECT_EQ(easeFunctions_[0], nullptr);
    EXPECT_EQ(easeFunctions_[2], nullptr);
    int filled = 0;
    for (int i = 0; i < kEaseFunctionCount; ++i)
        filled += easeFunctions_[i] != nullptr;
    EXPECT_EQ(filled, 31);
    EXPECT_EQ(Curves().size(), 31u);
}

// Known values that do not rely on the reference formulas. A power k gives 0.5^k at half time when
// easing in and 1 - 0.5^k when easing out; the exponential curve gives 2^-5 = 0.03125.
TEST(Easing, MidpointValues)
{
    struct Case {
        const char* name;
        EaseFunction f;
        float expected;
    };
    const Case cases[] = {
        {"Linear", LinearEaseIn, 0.5f},         {"QuadIn", QuadEaseIn, 0.25f},
        {"QuadOut", QuadEaseOut, 0.75f},        {"QuadInOut", QuadEaseInOut, 0.5f},
        {"CubicIn", CubicEaseIn, 0.125f},       {"CubicOut", CubicEaseOut, 0.875f},
        {"QuartIn", QuartEaseIn, 0.0625f},      {"QuartOut", QuartEaseOut, 0.9375f},
        {"QuintIn", QuintEaseIn, 0.03125f},     {"QuintOut", QuintEaseOut, 0.96875f},
        {"SineInOut", SineEaseInOut, 0.5f},     {"ExpoIn", ExpoEaseIn, 0.03125f},
        {"ExpoOut", ExpoEaseOut, 0.96875f},     {"ExpoInOut", ExpoEaseInOut, 0.5f},
        {"CircInOut", CircEaseInOut, 0.5f},     {"BackInOut", BackEaseInOut, 0.5f},
        {"BounceInOut", BounceEaseInOut, 0.5f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(k.f(0.5f, 0.0f, 1.0f, 1.0f), k.expected, 1e-6f) << k.name;
}

TEST(Easing, BounceEaseInOutHalfwayIsHalfTheChange)
{
    // Half of the change of 20 on top of 10.
    EXPECT_NEAR(BounceEaseInOut(1.0f, 10.0f, 20.0f, 2.0f), 20.0f, 1e-5f);
    // Both halves are the ease-in curve: just past halfway the value sits near the
    // middle and rises slowly, as at the very start.
    EXPECT_NEAR(BounceEaseInOut(0.51f, 0.0f, 1.0f, 1.0f) - 0.5f, BounceEaseInOut(0.01f, 0.0f, 1.0f, 1.0f), 1e-6f);
}

TEST(Easing, BackEaseInOvershootsBelowTheStart)
{
    const float v = BackEaseIn(0.2f, 10.0f, 100.0f, 1.0f);
    // 0.04 * (2.70158 * 0.2 - 1.70158) is about -0.04645, and times the change of 100 it is
    // -4.645.
    EXPECT_NEAR(v, 10.0f - 4.645f, 0.01f);
    EXPECT_LT(v, 10.0f);
    EXPECT_GT(BackEaseOut(0.8f, 0.0f, 1.0f, 1.0f), 1.0f);
}

TEST(Easing, ElasticOvershootsAroundTheTarget)
{
    float lo = 1.0f, hi = 0.0f;
    // The ends are left out: the curve is 0 at the start, which would fail the check that it stays
    // above 0. The peak is near 0.15, at about 1.35.
    for (int i = 1; i < 100; ++i) {
        const float v = ElasticEaseOut(i / 100.0f, 0.0f, 1.0f, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(hi, 1.3f);
    EXPECT_GT(lo, 0.0f);
}

TEST(Easing, BounceThresholdsSwitchBetweenBounces)
{
    // Just below and above each threshold the curve stays continuous.
    const float thresholds[] = {0.36363637f, 0.72727275f, 0.90909094f};
    for (float x : thresholds) {
        const float below = BounceEaseOut(std::nextafter(x, 0.0f), 0.0f, 1.0f, 1.0f);
        const float above = BounceEaseOut(std::nextafter(x, 1.0f), 0.0f, 1.0f, 1.0f);
        EXPECT_NEAR(below, above, 1e-4f) << x;
    }
    // At the last threshold the final, smallest bounce starts.
    EXPECT_NEAR(BounceEaseOut(0.90909094f, 0.0f, 1.0f, 1.0f), 0.984375f + 7.5625f * 0.0454545f * 0.0454545f, 1e-5f);
}

}  // namespace
