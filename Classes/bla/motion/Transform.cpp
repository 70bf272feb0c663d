/*
 * Builds a shape's matrix, opacity and tint, chains them under a parent, and uses the result to
 * measure bounds or draw a single shape. Measuring takes the bound in the shape's own coordinates
 * first, then carries its corners through the world transform; a scene joins these results. A
 * symbol shape showing a movie clip leads back into the scene measurement, so a shared list of
 * clips in progress ends the recursion.
 */
#include "Transform.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "BlaTypes.h"
#include "BooAssert.h"
#include "Context.h"
#include "ShapeRenderer.h"
#include "Symbol.h"

namespace bla {

namespace {

using boo::TPOINT;
using boo::TRECT;
using boo::TSRECT;

// Bounds start from these edges so that the first point sets them; coordinates
// beyond them are held at them.
const float kFar = 100000.0f;

// The rectangle only grows, so its starting value matters: GetShapeBoundOrg starts from zeros,
// which keeps the shape's own origin inside the bound.
void AddPoint(TRECT<float>& r, float x, float y)
{
    r.left = boo::Min(r.left, x);
    r.top = boo::Min(r.top, y);
    r.right = boo::Max(r.right, x);
    r.bottom = boo::Max(r.bottom, y);
}

// Movie clips whose scene bound is being measured, outermost first. A clip that
// instances itself, directly or through others, would otherwise recurse until
// the stack runs out; its inner instances count as empty instead.
std::vector<const ISymbol*>& ClipsInProgress()
{
    // Nested measurements share this one list because no parameter carries it, so bounds may be
    // measured on only one thread at a time.
    static std::vector<const ISymbol*> clips;
    return clips;
}

TSRECT<float> ClipSceneBound(const CBaseSymbolMovieClip* clip)
{
    std::vector<const ISymbol*>& active = ClipsInProgress();
    if (std::find(active.begin(), active.end(), clip) != active.end())
        return TSRECT<float>();
    // The clip must be listed before its scene is measured, since the nested calls look it up, and
    // taken off afterwards: a second instance beside the first is then measured in full rather
    // than counted as empty.
    active.push_back(clip);
    const TSRECT<float> bound = GetSceneShapeBound(clip->GetSceneEntry());
    active.pop_back();
    return bound;
}

TSRECT<float> SymbolBound(const SHAPE_SYMBOL* shape)
{
    const ISymbol* symbol = shape->symbolId;
    // A clip rectangle replaces the symbol's own bound only when both sides are positive: 100 by
    // 50 is used as it is, 100 by 0 has the symbol measured. Without a symbol the clip size is all
    // there is.
    if (!symbol || (shape->rcClip.width > 0.0f && shape->rcClip.height > 0.0f))
        return TSRECT<float>(0.0f, 0.0f, shape->rcClip.width, shape->rcClip.height);
    if (symbol->GetType() == SYMBOL_TYPE_MOVIECLIP) {
        if (const CBaseSymbolMovieClip* clip = dynamic_cast<const CBaseSymbolMovieClip*>(symbol))
            return ClipSceneBound(clip);
    }
    return symbol->GetBound();
}

}  // namespace

// The order of steps is fixed: the rotate origin moves to 0, 0, then shear, scale and rotation act
// around it, and the last translation puts it back and adds the position. With origin x 10, xScale
// 2 and x 5, the point 12 goes to 2, 4 and then 19, while the origin itself lands on 15.
void GetLocalTransform(const SHAPE* shape, Transform& t)
{
    BOO_ASSERT(shape);
    using namespace boo::math;
    const float ox = shape->rotateOrigin.x;
    const float oy = shape->rotateOrigin.y;
    Matrix3Translate(t.matrix, -ox, -oy);
    if (shape->xShear != 0.0f)
        Matrix3ShearX(t.matrix, shape->xShear);
    if (shape->yShear != 0.0f)
        Matrix3ShearY(t.matrix, shape->yShear);
    if (shape->xScale != 1.0f || shape->yScale != 1.0f)
        Matrix3Scale(t.matrix, shape->xScale, shape->yScale);
    if (shape->rotateAngle != 0.0f)
        Matrix3Rotate(t.matrix, DegreeToRadian(shape->rotateAngle));
    Matrix3Translate(t.matrix, shape->x + ox, shape->y + oy);
    t.alpha = shape->alphaDepth;
    t.color = shape->colorValue;
}

void GetWorldTransform(const Transform* parent, const Transform& local, Transform& out)
{
    if (!parent) {
        out = local;
        return;
    }
    // out may be either input, so every input is read before out is written.
    const float alpha = local.alpha * parent->alpha;
    const DWORD color = parent->color != 0 ? (parent->color & local.color) : local.color;
    boo::math::Matrix3Multiply(out.matrix, local.matrix, parent->matrix);
    out.alpha = alpha;
    out.color = color;
}

void GetWorldTransform(const Transform* parent, const SHAPE* shape, Transform& out)
{
    // GetLocalTransform multiplies onto the matrix it is given, so it gets a fresh one here.
    // Building into out instead would also overwrite the parent when both are the same object.
    Transform local;
    GetLocalTransform(shape, local);
    GetWorldTransform(parent, local, out);
}

TSRECT<float> GetShapeBoundOrg(const ShapeEntry* entry)
{
    BOO_ASSERT(entry && entry->shape_);
    const SHAPE* shape = entry->shape_;
    TRECT<float> r(0.0f, 0.0f, 0.0f, 0.0f);
    switch (shape->type) {
    case SHAPE_TYPE_SYMBOL:
        return SymbolBound(static_cast<const SHAPE_SYMBOL*>(shape));
    case SHAPE_TYPE_LINE: {
        const SHAPE_LINE* line = static_cast<const SHAPE_LINE*>(shape);
        // With the start at zero, an end point of -30, 20 gives left -30, top 0, right 0 and
        // bottom 20.
        AddPoint(r, line->cx, line->cy);
        break;
    }
    case SHAPE_TYPE_LABEL: {
        const SHAPE_LABEL* label = static_cast<const SHAPE_LABEL*>(shape);
        AddPoint(r, label->cx, label->cy);
        break;
    }
    case SHAPE_TYPE_POLYLINE: {
        const SHAPE_POLYLINE* poly = static_cast<const SHAPE_POLYLINE*>(shape);
        // The raw data may be shorter than the count claims; only the points
        // that are there can be measured.
        const size_t stored = entry->rawData_.size() / sizeof(SHAPE_POLYLINE::DATA);
        // A count of 10 with bytes for 4 points measures 4; the division also drops an incomplete
        // last point.
        const size_t count = std::min<size_t>(poly->numPts, stored);
        for (size_t i = 0; i < count; ++i) {
            SHAPE_POLYLINE::DATA p;
            // Copied out because raw bytes need not be aligned for the point type.
            std::memcpy(&p, entry->rawData_.data() + i * sizeof(p), sizeof(p));
            AddPoint(r, p.x, p.y);
        }
        break;
    }
    case SHAPE_TYPE_CIRCLE: {
        const float radius = static_cast<const SHAPE_CIRCLE*>(shape)->radius;
        r = TRECT<float>(-radius, -radius, radius, radius);
        break;
    }
    default:
        break;
    }
    return boo::RectToSRect(r);
}

TSRECT<float> CalcShapeBound(const Transform& t, const TSRECT<float>& r)
{
    if (r.width <= 0.0f || r.height <= 0.0f)
        return TSRECT<float>(t.matrix._31, t.matrix._32, 0.0f, 0.0f);
    // All four corners are needed, since rotation or shear can make any of them the outermost: a
    // 10 by 4 box turned by 90 degrees measures 4 by 10.
    const TPOINT<float> corners[4] = {
        TPOINT<float>(r.x, r.y),
        TPOINT<float>(r.x + r.width, r.y),
        TPOINT<float>(r.x + r.width, r.y + r.height),
        TPOINT<float>(r.x, r.y + r.height),
    };
    TRECT<float> b(kFar, kFar, -kFar, -kFar);
    for (const TPOINT<float>& c : corners) {
        TPOINT<float> p;
        boo::math::Vec2Transform(p, c, t.matrix);
        AddPoint(b, p.x, p.y);
    }
    return boo::RectToSRect(b);
}

TSRECT<float> GetShapeBound(const Transform* parent, const ShapeEntry* entry)
{
    BOO_ASSERT(entry && entry->shape_);
    Transform world;
    GetWorldTransform(parent, entry->shape_, world);
    return CalcShapeBound(world, GetShapeBoundOrg(entry));
}

TSRECT<float> GetSceneShapeBound(const SceneEntry* scene)
{
    BOO_ASSERT(scene);
    TRECT<float> r(kFar, kFar, -kFar, -kFar);
    for (const LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        for (const FrameEntry* frame : layer->frames_) {
            if (!frame)
                continue;
            for (const ShapeEntry* shape : frame->shapes_) {
                if (!shape || !shape->shape_)
                    continue;
                // With no parent the bounds are in scene coordinates. An empty shape still counts
                // with its position, because CalcShapeBound returns a point for it.
                const TRECT<float> b = boo::SRectToRect(GetShapeBound(nullptr, shape));
                r.left = boo::Min(r.left, b.left);
                r.top = boo::Min(r.top, b.top);
                r.right = boo::Max(r.right, b.right);
                r.bottom = boo::Max(r.bottom, b.bottom);
            }
        }
    }
    return boo::RectToSRect(r);
}

void RenderChildShape(const Transform& parent, const ShapeEntry* entry, IRenderer* renderer, int a, int b)
{
    BOO_ASSERT(entry && entry->shape_);
    Transform world;
    GetWorldTransform(&parent, entry->shape_, world);
    // The renderer draws a private copy, so nothing it does to the entry reaches
    // the caller's shape.
    ShapeEntry copy(entry);
    IContext* context = GetContext();
    BOO_ASSERT(context);
    IShapeRenderer* shapeRenderer = context->CreateShapeRenderer(entry);
    if (!shapeRenderer)
        return;
    shapeRenderer->Render(world, &copy, renderer, a, b);
    // Each call creates its own renderer and gives it up here; the early return above has none to
    // release.
    shapeRenderer->Release();
}

}  // namespace bla
