/*
 * Computes easing curves and gathers them in a table for lookup by number. Most functions first
 * scale t by the duration, so d must not be 0, then shape that fraction and apply c and b last.
 * The InOut forms scale time to 0..2 or double it, and switch formula at the midpoint, where both
 * pieces meet at b + c/2. No function clamps t; callers keep it within 0..d.
 */
#include "Easing.h"

#include <cmath>

// The expressions keep the operand order of the classic C versions of these
// equations: documents were authored against their exact float results.

namespace boo {
namespace math {

namespace {

const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
// Sets how far the Back curves overshoot: this value gives about 10 percent of c. The InOut form
// squeezes each swing into half the range, so it needs the larger constant below to overshoot by
// about as much.
const float kBack = 1.70158f;
const float kBackInOut = 1.70158f * 1.525f;

}  // namespace

float LinearEaseIn(float t, float b, float c, float d)
{
    return c * t / d + b;
}

float QuadEaseIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t + b;
}

float QuadEaseOut(float t, float b, float c, float d)
{
    t /= d;
    // Halfway through, t = 0.5 gives -0.5 * -1.5 = 0.75 of the change.
    return -c * t * (t - 2.0f) + b;
}

float QuadEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t + b;
    // Restarting t at 0 makes this piece begin at -c/2 * -1 = c/2, where the first one ended.
    t -= 1.0f;
    return -c / 2.0f * (t * (t - 2.0f) - 1.0f) + b;
}

float CubicEaseIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t + b;
}

float CubicEaseOut(float t, float b, float c, float d)
{
    // Time now runs from -1 to 0, so the cube climbs from -1 to 0 and the added 1 lifts it to
    // 0..1. At half time that is 1 - 0.125 = 0.875.
    t = t / d - 1.0f;
    return c * (t * t * t + 1.0f) + b;
}

float CubicEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t + 2.0f) + b;
}

float QuartEaseIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t + b;
}

float QuartEaseOut(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    // An even power loses the sign of t and falls from 1 to 0, hence the negated factor and the
    // -1, unlike the cubic and quintic forms.
    return -c * (t * t * t * t - 1.0f) + b;
}

float QuartEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t + b;
    t -= 2.0f;
    return -c / 2.0f * (t * t * t * t - 2.0f) + b;
}

float QuintEaseIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t * t + b;
}

float QuintEaseOut(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return c * (t * t * t * t * t + 1.0f) + b;
}

float QuintEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t * t * t + 2.0f) + b;
}

float SineEaseIn(float t, float b, float c, float d)
{
    // The cosine falls from 1 to 0 over a quarter turn, so adding c makes the curve start at b.
    return -c * cosf(t / d * kHalfPi) + c + b;
}

float SineEaseOut(float t, float b, float c, float d)
{
    return c * sinf(t / d * kHalfPi) + b;
}

float SineEaseInOut(float t, float b, float c, float d)
{
    return -c / 2.0f * (cosf(kPi * (t / d)) - 1.0f) + b;
}

float ExpoEaseIn(float t, float b, float c, float d)
{
    // The power never reaches zero: at t = 0 it would still leave c/1024, so the start is returned
    // exactly.
    if (t == 0.0f)
        return b;
    return c * powf(2.0f, 10.0f * (t / d - 1.0f)) + b;
}

float ExpoEaseOut(float t, float b, float c, float d)
{
    // Likewise the formula would stop c/1024 short of the end.
    if (t == d)
        return b + c;
    return c * (-powf(2.0f, -10.0f * (t / d)) + 1.0f) + b;
}

float ExpoEaseInOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * powf(2.0f, 10.0f * (t - 1.0f)) + b;
    t -= 1.0f;
    return c / 2.0f * (-powf(2.0f, -10.0f * t) + 2.0f) + b;
}

float CircEaseIn(float t, float b, float c, float d)
{
    t /= d;
    // A t beyond d would make the root's argument negative and the result NaN.
    return -c * (sqrtf(1.0f - t * t) - 1.0f) + b;
}

float CircEaseOut(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return c * sqrtf(1.0f - t * t) + b;
}

float CircEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return -c / 2.0f * (sqrtf(1.0f - t * t) - 1.0f) + b;
    t -= 2.0f;
    return c / 2.0f * (sqrtf(1.0f - t * t) + 1.0f) + b;
}

float ElasticEaseIn(float t, float b, float c, float d)
{
    // Both ends return early because the damped sine does not settle exactly on b there.
    if (t == 0.0f)
        return b;
    t /= d;
    if (t == 1.0f)
        return b + c;
    const float p = d * 0.3f;
    // A quarter period of phase shift puts the sine at -1 when the shifted t is 0, so the swing
    // ends on b + c.
    const float s = p / 4.0f;
    t -= 1.0f;
    const float postFix = c * powf(2.0f, 10.0f * t);
    return -(postFix * sinf((t * d - s) * kTwoPi / p)) + b;
}

float ElasticEaseOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    t /= d;
    if (t == 1.0f)
        return b + c;
    const float p = d * 0.3f;
    const float s = p / 4.0f;
    // At the start the sine is -1 at full strength and cancels the added c; the swing then decays
    // around b + c.
    return c * powf(2.0f, -10.0f * t) * sinf((t * d - s) * kTwoPi / p) + c + b;
}

float ElasticEaseInOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    t /= d / 2.0f;
    if (t == 2.0f)
        return b + c;
    const float p = d * 0.45000002f;
    const float s = p / 4.0f;
    if (t < 1.0f) {
        t -= 1.0f;
        const float postFix = c * powf(2.0f, 10.0f * t);
        return -0.5f * (postFix * sinf((t * d - s) * kTwoPi / p)) + b;
    }
    // At the midpoint t is 0 and the sine -1, so this gives -c/2 + c = c/2, matching the first
    // half.
    t -= 1.0f;
    const float postFix = c * powf(2.0f, -10.0f * t);
    return postFix * sinf((t * d - s) * kTwoPi / p) * 0.5f + c + b;
}

float BounceEaseOut(float t, float b, float c, float d)
{
    t /= d;
    // Each piece is a parabola scaled by 7.5625 = 2.75 * 2.75 that touches 1 where the next
    // begins. The second is centred on 1.5/2.75 with floor 0.75; at 2/2.75 it adds 7.5625 *
    // (0.5/2.75)^2 = 0.25 and reaches 1.
    if (t < 1.0f / 2.75f)
        return c * (7.5625f * t * t) + b;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    // The third threshold has always been compared in double precision; keeping
    // it that way keeps the switch to the last bounce on the same float.
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}

float BounceEaseIn(float t, float b, float c, float d)
{
    // Plays the Out curve backwards and upside down. It is asked for with a start of 0 so that b
    // is added only once.
    return c - BounceEaseOut(d - t, 0.0f, c, d) + b;
}

// Both halves ease in: the second half repeats the first, lifted by c/2. Stored
// documents rely on this shape, so it is not the mirrored curve.
float BounceEaseInOut(float t, float b, float c, float d)
{
    if (t < d / 2.0f)
        return BounceEaseIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    return BounceEaseIn(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

float BackEaseIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * ((kBack + 1.0f) * t - kBack) + b;
}

float BackEaseOut(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    // Here t is negative, so the sign of kBack flips and the curve passes beyond b + c before
    // settling.
    return c * (t * t * ((kBack + 1.0f) * t + kBack) + 1.0f) + b;
}

float BackEaseInOut(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * (t * t * ((kBackInOut + 1.0f) * t - kBackInOut)) + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * ((kBackInOut + 1.0f) * t + kBackInOut) + 2.0f) + b;
}

// The position is the lookup key and differs from the declaration order: the cubic forms sit at 21
// to 23, after the elastic ones. Test an entry for null before calling it.
const EaseFunction easeFunctions_[kEaseFunctionCount] = {
    nullptr,       LinearEaseIn,    nullptr,        QuadEaseIn,    QuadEaseOut,    QuadEaseInOut,  QuartEaseIn,
    QuartEaseOut,  QuartEaseInOut,  QuintEaseIn,    QuintEaseOut,  QuintEaseInOut, SineEaseIn,     SineEaseOut,
    SineEaseInOut, ExpoEaseIn,      ExpoEaseOut,    ExpoEaseInOut, ElasticEaseIn,  ElasticEaseOut, ElasticEaseInOut,
    CubicEaseIn,   CubicEaseOut,    CubicEaseInOut, CircEaseIn,    CircEaseOut,    CircEaseInOut,  BounceEaseIn,
    BounceEaseOut, BounceEaseInOut, BackEaseIn,     BackEaseOut,   BackEaseInOut,
};

}  // namespace math
}  // namespace boo
