#include "MotionTween.h"

#include <cmath>
#include <cstring>

#include "BlaTypes.h"
#include "BooAssert.h"

namespace bla {

namespace {

const INT32 kLinear = 1;
const INT32 kPathMotion = 2;

// Types that ease a value: 1 and 3 to 32. Documents may hold anything, and a
// type outside that range must not reach the precondition of Interpolation.
bool IsEasingType(INT32 type)
{
    return type > 0 && type < Countof(easeFunctions_) && type != kPathMotion;
}

// Overshooting curves (back, elastic) can leave the channel range; a wrapped
// channel would flash the opposite colour, so the result is held at the edges.
BYTE ClampChannel(int v)
{
    return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

DWORD InterpolateColor(DWORD from, DWORD to, INT32 type, float t)
{
    int r = GetR(from), g = GetG(from), b = GetB(from), a = GetA(from);
    Interpolation(r, static_cast<int>(GetR(to)), type, t);
    Interpolation(g, static_cast<int>(GetG(to)), type, t);
    Interpolation(b, static_cast<int>(GetB(to)), type, t);
    Interpolation(a, static_cast<int>(GetA(to)), type, t);
    return MakeRGBA(ClampChannel(r), ClampChannel(g), ClampChannel(b), ClampChannel(a));
}

// The 124-byte common part of the record, without the record's own size and
// kind: those stay, so a pair of different kinds never changes a shape's kind.
void CopyCommonPart(SHAPE* s, const SHAPE* g)
{
    s->x = g->x;
    s->y = g->y;
    s->xScale = g->xScale;
    s->yScale = g->yScale;
    s->xShear = g->xShear;
    s->yShear = g->yShear;
    s->rotateAngle = g->rotateAngle;
    s->alphaDepth = g->alphaDepth;
    s->colorValue = g->colorValue;
    s->hide = g->hide;
    s->blendType = g->blendType;
    std::memcpy(s->pad_, g->pad_, sizeof(s->pad_));
    s->rotateOrigin = g->rotateOrigin;
    std::memcpy(s->name, g->name, sizeof(s->name));
    s->rawDataSize = g->rawDataSize;
}

void TweenBaseFields(SHAPE* s, const SHAPE* g, INT32 type, float t)
{
    if (t <= 0.0f)
        return;
    if (t >= 1.0f) {
        CopyCommonPart(s, g);
        return;
    }
    if (!IsEasingType(type))
        return;
    Interpolation(s->x, g->x, type, t);
    Interpolation(s->y, g->y, type, t);
    Interpolation(s->xScale, g->xScale, type, t);
    Interpolation(s->yScale, g->yScale, type, t);
    Interpolation(s->xShear, g->xShear, type, t);
    Interpolation(s->yShear, g->yShear, type, t);
    Interpolation(s->alphaDepth, g->alphaDepth, type, t);
    Interpolation(s->rotateAngle, g->rotateAngle, type, t);
    s->colorValue = InterpolateColor(s->colorValue, g->colorValue, type, t);
}

void TweenDrawingTool(SHAPE* shape, const SHAPE* target, INT32 type, float t)
{
    SHAPE_DRAWINGTOOL* s = GetShapeDrawingTool(shape);
    const SHAPE_DRAWINGTOOL* g = GetShapeDrawingTool(target);
    if (!s || !g || t <= 0.0f)
        return;
    if (t >= 1.0f) {
        CopyCommonPart(s, g);
        s->thickness = g->thickness;
        s->color = g->color;
        s->fillColor = g->fillColor;
        return;
    }
    if (!IsEasingType(type))
        return;
    s->color = InterpolateColor(s->color, g->color, type, t);
}

void PathMotion(SHAPE* s, float t, const BYTE* data, size_t dataSize)
{
    const size_t count = data ? dataSize / 4 : 0;
    if (count == 0)
        return;
    // Point indices are ints; a path that long is beyond any document.
    const int n = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
    int index = 0;
    Interpolation(index, n, kLinear, t);
    if (index < 0)
        index = 0;
    if (index > n - 1)
        index = n - 1;
    const BYTE* p = data + static_cast<size_t>(index) * 4;
    const INT16 px = static_cast<INT16>(static_cast<UINT16>(p[0] | (p[1] << 8)));
    const INT16 py = static_cast<INT16>(static_cast<UINT16>(p[2] | (p[3] << 8)));
    s->x = static_cast<float>(px) + s->x;
    s->y = static_cast<float>(py) + s->y;
}

// Pairs the shapes of one kind by their position among the shapes of that kind.
void TweenKind(DWORD kind, SHAPE* const* shapes, size_t numShapes, const SHAPE* const* targets, size_t numTargets,
               INT32 type, float t)
{
    size_t j = 0;
    for (size_t i = 0; i < numShapes; ++i) {
        SHAPE* s = shapes[i];
        if (!s || s->type != kind)
            continue;
        while (j < numTargets && (!targets[j] || targets[j]->type != kind))
            ++j;
        if (j == numTargets)
            return;
        TweenDrawingTool(s, targets[j], type, t);
        ++j;
    }
}

}  // namespace

float MotionTweenTime(INT32 speed, float t)
{
    const float k = static_cast<float>(speed) / 100.0f;
    return (k + 1.0f) * t - k * t * t;
}

template <>
void Interpolation<float>(float& value, float target, INT32 type, float t)
{
    if (value == target)
        return;
    BOO_ASSERT(type > 0 && type < Countof(easeFunctions_));
    const EaseFunction f = easeFunctions_[type];
    if (!f)
        return;
    value = f(t, value, target - value, 1.0f);
}

template <>
void Interpolation<int>(int& value, int target, INT32 type, float t)
{
    if (value == target)
        return;
    BOO_ASSERT(type > 0 && type < Countof(easeFunctions_));
    const EaseFunction f = easeFunctions_[type];
    if (!f)
        return;
    const float change = static_cast<float>(static_cast<long long>(target) - value);
    const float result = f(t, static_cast<float>(value), change, 1.0f);
    // Converting a float outside the int range is undefined; such times only come
    // from absurd speeds, and the nearest int is the sensible answer.
    if (std::isnan(result))
        return;
    if (result >= 2147483648.0f) {
        value = 0x7FFFFFFF;
    } else if (result <= -2147483648.0f) {
        value = -0x7FFFFFFF - 1;
    } else {
        value = static_cast<int>(result);
    }
}

void MakeMotionTween(const FRAME& frame, float t, SHAPE* const* shapes, size_t numShapes, const SHAPE* const* targets,
                     size_t numTargets, const BYTE* data, size_t dataSize)
{
    const INT32 type = frame.motionTweenType;
    t = MotionTweenTime(frame.motionTweenSpeed, t);
    if (type == 0)
        return;

    const size_t pairs = numShapes < numTargets ? numShapes : numTargets;
    for (size_t i = 0; i < pairs; ++i) {
        SHAPE* s = shapes[i];
        const SHAPE* g = targets[i];
        if (!s || !g)
            continue;
        if (type == kPathMotion) {
            PathMotion(s, t, data, dataSize);
        } else {
            TweenBaseFields(s, g, type, t);
        }
    }
    if (type == kPathMotion)
        return;

    const DWORD kinds[] = {SHAPE_TYPE_LINE, SHAPE_TYPE_POLYLINE, SHAPE_TYPE_CIRCLE};
    for (DWORD kind : kinds)
        TweenKind(kind, shapes, numShapes, targets, numTargets, type, t);
}

void MakeMotionTween(const FRAME& frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<SHAPE*>& targets,
                     const std::vector<BYTE>& data)
{
    MakeMotionTween(frame, t, shapes.data(), shapes.size(), targets.data(), targets.size(), data.data(), data.size());
}

void MakeMotionTween(const FRAME* frame, float t, const std::vector<SHAPE*>& shapes, const std::vector<SHAPE*>& targets,
                     const std::vector<BYTE>& data)
{
    BOO_ASSERT(frame);
    MakeMotionTween(*frame, t, shapes, targets, data);
}

}  // namespace bla
