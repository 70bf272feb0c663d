#ifndef BLA_MOTIONTWEEN_H
#define BLA_MOTIONTWEEN_H

// Motion tweens: moving the working records of a key frame's shapes toward the
// shapes of the following key frame, or along a path of points.
#include <cstddef>
#include <type_traits>
#include <vector>

#include "BooTypes.h"
#include "Easing.h"

namespace bla {

struct FRAME;
struct SHAPE;

// Number of elements of an array.
template <typename T, size_t N>
constexpr INT32 Countof(const T (&)[N])
{
    return static_cast<INT32>(N);
}

// Applies the key frame's tween at fraction t of the key frame (0 at its start).
// shapes are the working records of the key frame's shapes in display order and
// are changed in place; targets are the next key frame's shapes in display
// order; data is the key frame's motion tween data (path points).
void MakeMotionTween(const FRAME& frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<SHAPE*>& targets,
                     const std::vector<BYTE>& data);
void MakeMotionTween(const FRAME* frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<SHAPE*>& targets,
                     const std::vector<BYTE>& data);
void MakeMotionTween(const FRAME& frame, float t, SHAPE* const* shapes, size_t numShapes, const SHAPE* const* targets,
                     size_t numTargets, const BYTE* data, size_t dataSize);

// The targets are only read, so a caller may hold them as pointers to const.
// A template, so that an empty braced list still picks the overloads above.
template <typename T>
typename std::enable_if<std::is_same<T, SHAPE>::value>::type
MakeMotionTween(const FRAME& frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<const T*>& targets,
                const std::vector<BYTE>& data)
{
    MakeMotionTween(frame, t, shapes.data(), shapes.size(), targets.data(), targets.size(), data.data(), data.size());
}
template <typename T>
typename std::enable_if<std::is_same<T, SHAPE>::value>::type
MakeMotionTween(const FRAME* frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<const T*>& targets,
                const std::vector<BYTE>& data)
{
    MakeMotionTween(*frame, t, shapes.data(), shapes.size(), targets.data(), targets.size(), data.data(), data.size());
}

// One eased step: value = f(t, value, target - value, 1) with f the easing
// function of the tween type. Types below 1 or above 32 break the precondition;
// type 2 (path motion) names no easing function and leaves value unchanged.
// For int values the result is truncated toward zero.
template <typename T>
void Interpolation(T& value, T target, INT32 type, float t);
template <>
void Interpolation<float>(float& value, float target, INT32 type, float t);
template <>
void Interpolation<int>(int& value, int target, INT32 type, float t);

inline void Interpolation(float& value, float target, INT32 type, float t)
{
    Interpolation<float>(value, target, type, t);
}
inline void Interpolation(int& value, int target, INT32 type, float t)
{
    Interpolation<int>(value, target, type, t);
}

// Time after the frame's speed adjustment: with k = speed / 100,
// (k + 1) * t - k * t * t.
float MotionTweenTime(INT32 speed, float t);

}  // namespace bla

// The eased step is also reached from beside the easing functions.
namespace boo {
namespace math {
using bla::Interpolation;
}  // namespace math
}  // namespace boo

#endif
