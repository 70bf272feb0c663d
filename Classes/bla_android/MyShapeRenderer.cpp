#include "MyShapeRenderer.h"

#include <cstring>
#include <vector>

#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "Image2D.h"
#include "SymbolImage.h"
#include "Symbol.h"
#include "Transform.h"

namespace {

BlaRenderer* AsBlaRenderer(bla::IRenderer* renderer)
{
    // The display tree hands every shape renderer the game's one renderer.
    return static_cast<BlaRenderer*>(renderer);
}

// Truncation as int() does it, for document values that may lie outside the
// range of int (where the plain conversion is undefined).
int Truncate(float v)
{
    if (!(v > -1.0e9f))
        return v != v ? 0 : -1000000000;
    if (v > 1.0e9f)
        return 1000000000;
    return int(v);
}

boo::TPOINT<float> Map(const boo::TMATRIX3D<float>& m, float x, float y)
{
    boo::TPOINT<float> out;
    boo::math::Vec2Transform(out, boo::TPOINT<float>(x, y), m);
    return out;
}

}  // namespace

void CMyShapeRenderer::Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer, int, int)
{
    if (!entry || !entry->shape_ || !renderer)
        return;
    const bla::SHAPE* shape = entry->shape_;
    BlaRenderer* out = AsBlaRenderer(renderer);

    if (const bla::SHAPE_SYMBOL* symbolShape = bla::GetShapeSymbol(shape)) {
        bla::ISymbol* symbol = symbolShape->symbolId;
        // Movie clips are drawn by their own tree items.
        if (!symbol || symbol->GetType() != bla::SYMBOL_TYPE_IMAGE)
            return;
        // The game's context creates every image symbol as a CSymbolImage
        // (the tools' contexts never render), so no run-time check per
        // sprite is needed.
        const CSymbolImage* image = static_cast<const CSymbolImage*>(symbol);
        const boo::TSRECT<float>& rc = symbolShape->rcClip;
        boo::TRECT<int> clip;
        const bool clipped = rc.width > 0.0f && rc.height > 0.0f;
        if (clipped)
            clip =
                boo::TRECT<int>(Truncate(rc.x), Truncate(rc.y), Truncate(rc.x + rc.width), Truncate(rc.y + rc.height));
        RenderImage(t, image->GetImg(), image->GetFrame(), clipped ? &clip : nullptr, renderer);
        return;
    }

    switch (shape->type) {
    case bla::SHAPE_TYPE_LINE: {
        const bla::SHAPE_LINE* line = static_cast<const bla::SHAPE_LINE*>(shape);
        const boo::TPOINT<float> pts[2] = {Map(t.matrix, 0.0f, 0.0f), Map(t.matrix, line->cx, line->cy)};
        out->DrawLines(pts, 2, line->color, float(line->thickness));
        break;
    }
    case bla::SHAPE_TYPE_POLYLINE: {
        const bla::SHAPE_POLYLINE* poly = static_cast<const bla::SHAPE_POLYLINE*>(shape);
        // numPts comes from the document; never read past the raw data.
        const size_t stored = entry->rawData_.size() / sizeof(bla::SHAPE_POLYLINE::DATA);
        const size_t count = poly->numPts < stored ? poly->numPts : stored;
        // Rendering runs on the GL thread only; one scratch list, kept at its
        // largest size, spares a heap allocation per polyline per frame.
        static std::vector<boo::TPOINT<float>> pts;
        pts.clear();
        pts.reserve(count + 1);
        pts.push_back(Map(t.matrix, 0.0f, 0.0f));
        const BYTE* raw = entry->rawData_.data();
        for (size_t i = 0; i < count; ++i) {
            bla::SHAPE_POLYLINE::DATA p;
            memcpy(&p, raw + i * sizeof(p), sizeof(p));
            pts.push_back(Map(t.matrix, p.x, p.y));
        }
        out->DrawLines(pts.data(), (unsigned int)pts.size(), poly->color, float(poly->thickness));
        break;
    }
    case bla::SHAPE_TYPE_CIRCLE: {
        const bla::SHAPE_CIRCLE* circle = static_cast<const bla::SHAPE_CIRCLE*>(shape);
        // The stored radius is drawn as it is: the transform only moves the centre.
        out->DrawCircle(Map(t.matrix, 0.0f, 0.0f), circle->radius, circle->color, float(circle->thickness));
        break;
    }
    default:
        break;
    }
}

void CMyShapeRenderer::RenderImage(const bla::Transform& t, Image2D* image, const TexturePack::FRAME* frame,
                                   const boo::TRECT<int>* clip, bla::IRenderer* renderer)
{
    if (!image || !renderer)
        return;

    boo::TRECT<int> src(0, 0, image->width, image->height);
    float W = float(image->width), H = float(image->height);
    int ox = 0, oy = 0;

    // Opacity outside [0, 1] (a script can set any value) saturates instead
    // of wrapping into the neighbouring byte.
    float alpha = t.alpha * 255.0f;
    if (!(alpha > 0.0f))
        alpha = 0.0f;
    else if (alpha > 255.0f)
        alpha = 255.0f;
    const DWORD a = DWORD(int(alpha));
    const DWORD rgb = t.color == 0 ? 0xFFFFFFu : (t.color & 0xFFFFFFu);
    const DWORD color = a << 24 | rgb;

    if (frame) {
        src = boo::TRECT<int>(frame->rcFrame.x, frame->rcFrame.y, frame->rcFrame.x + frame->rcFrame.w,
                              frame->rcFrame.y + frame->rcFrame.h);
        W = float(frame->szTexture.w);
        H = float(frame->szTexture.h);
        if (!clip) {
            ox = frame->rcSourceColor.x;
            oy = frame->rcSourceColor.y;
        } else {
            const int dx = clip->left - frame->rcSourceColor.x;
            int cw = clip->right - clip->left;
            if (dx < 0) {
                ox = -dx;
                cw += dx;
            } else {
                src.left += dx;
            }
            if (src.left + cw < src.right)
                src.right = src.left + cw;

            const int dy = clip->top - frame->rcSourceColor.y;
            int ch = clip->bottom - clip->top;
            if (dy < 0) {
                oy = -dy;
                ch += dy;
            } else {
                src.top += dy;
            }
            if (src.top + ch < src.bottom)
                src.bottom = src.top + ch;
        }
    } else if (clip) {
        src = *clip;
    }

    const int w = src.right - src.left;
    const int h = src.bottom - src.top;
    // A clip that lies wholly in a frame's trimmed margin leaves inverted
    // edges: nothing of the image is inside it.
    if (w < 0 || h < 0)
        return;

    const float x0 = float(ox), y0 = float(oy), x1 = float(ox + w), y1 = float(oy + h);
    boo::TPOINT<float> pos[4] = {Map(t.matrix, x0, y0), Map(t.matrix, x1, y0), Map(t.matrix, x1, y1),
                                 Map(t.matrix, x0, y1)};

    // An image without texture has no covered fraction; its quad has no size
    // and its coordinates do not matter, but they must not be NaN.
    const float sx = image->maxS > 0.0f ? W / image->maxS : 0.0f;
    const float sy = image->maxT > 0.0f ? H / image->maxT : 0.0f;
    const float sl = sx > 0.0f ? float(src.left) / sx : 0.0f;
    const float sr = sx > 0.0f ? float(src.right) / sx : 0.0f;
    const float tt = sy > 0.0f ? float(src.top) / sy : 0.0f;
    const float tb = sy > 0.0f ? float(src.bottom) / sy : 0.0f;
    boo::TPOINT<float> uv[4] = {boo::TPOINT<float>(sl, tt), boo::TPOINT<float>(sr, tt), boo::TPOINT<float>(sr, tb),
                                boo::TPOINT<float>(sl, tb)};

    AsBlaRenderer(renderer)->DrawTexture(image, pos, uv, color);
}
