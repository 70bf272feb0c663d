#ifndef BLA_EASING_H
#define BLA_EASING_H

// Penner's easing equations in single precision. Every function maps the time t
// of a duration d onto a value that starts at b and changes by c. The tween table
// indexes them by the key frame's tween type, which documents store, so the table
// order can never change.
#include "BooTypes.h"

namespace boo {
namespace math {

typedef float (*EaseFunction)(float t, float b, float c, float d);

float LinearEaseIn(float t, float b, float c, float d);

float QuadEaseIn(float t, float b, float c, float d);
float QuadEaseOut(float t, float b, float c, float d);
float QuadEaseInOut(float t, float b, float c, float d);

float CubicEaseIn(float t, float b, float c, float d);
float CubicEaseOut(float t, float b, float c, float d);
float CubicEaseInOut(float t, float b, float c, float d);

float QuartEaseIn(float t, float b, float c, float d);
float QuartEaseOut(float t, float b, float c, float d);
float QuartEaseInOut(float t, float b, float c, float d);

float QuintEaseIn(float t, float b, float c, float d);
float QuintEaseOut(float t, float b, float c, float d);
float QuintEaseInOut(float t, float b, float c, float d);

float SineEaseIn(float t, float b, float c, float d);
float SineEaseOut(float t, float b, float c, float d);
float SineEaseInOut(float t, float b, float c, float d);

float ExpoEaseIn(float t, float b, float c, float d);
float ExpoEaseOut(float t, float b, float c, float d);
float ExpoEaseInOut(float t, float b, float c, float d);

float CircEaseIn(float t, float b, float c, float d);
float CircEaseOut(float t, float b, float c, float d);
float CircEaseInOut(float t, float b, float c, float d);

float ElasticEaseIn(float t, float b, float c, float d);
float ElasticEaseOut(float t, float b, float c, float d);
float ElasticEaseInOut(float t, float b, float c, float d);

float BounceEaseIn(float t, float b, float c, float d);
float BounceEaseOut(float t, float b, float c, float d);
float BounceEaseInOut(float t, float b, float c, float d);

float BackEaseIn(float t, float b, float c, float d);
float BackEaseOut(float t, float b, float c, float d);
float BackEaseInOut(float t, float b, float c, float d);

// Indexed by the tween type: entry 0 (no tween) and entry 2 (path motion) are
// null because those types do not ease a value.
const int kEaseFunctionCount = 33;
extern const EaseFunction easeFunctions_[kEaseFunctionCount];

}  // namespace math
}  // namespace boo

namespace bla {
using boo::math::EaseFunction;
using boo::math::easeFunctions_;
}  // namespace bla

#endif
