// Drawing on a clip's canvas, its camera and viewport, its transform update and
// its rendering.
#include <cmath>

#include "TreeItemMovieClip.h"

namespace bla {

namespace {

// Rounds half up by adding 0.5 and truncating: 2.5 becomes 3, 1.4 becomes 1 and 0.3 becomes 0.
DWORD Thickness(float width)
{
    const float t = width + 0.5f;
    // Written as a negated test so that NaN, which fails every comparison, ends here with the
    // negative widths instead of reaching the integer cast.
    if (!(t > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2^32. Anything from there up, infinity included, is
    // clamped to it, so the cast below fits a DWORD.
    if (t >= 4294967040.0f)
        return 4294967040u;
    return static_cast<DWORD>(static_cast<long long>(t));
}

}  // namespace

// --- drawing --------------------------------------------------------------------------------

void TreeItemMovieClip::AddCanvasShape(const SHAPE& record)
{
    ShapeEntry entry(&record);
    TreeItemShape* shape = new TreeItemShape(this, this, &entry);
    shape->UpdateTransform(false);
    // The canvas owns its shapes until ClearCanvas deletes them. Their order here is the order
    // Render draws them in, and LineTo relies on the newest being last.
    canvas_.push_back(shape);
}

void TreeItemMovieClip::SetLineStyle(float width, unsigned int colour)
{
    lineWidth_ = width;
    lineColor_ = colour;
}

void TreeItemMovieClip::MoveTo(float x, float y)
{
    // Moving to where the pen already is changes nothing, so an open polygon stays open. Any other
    // move ends it, and the next LineTo draws a separate line.
    if (pen_.x == x && pen_.y == y)
        return;
    pen_ = boo::TPOINT<float>(x, y);
    polygonOpen_ = false;
}

void TreeItemMovieClip::LineTo(float x, float y)
{
    if (!polygonOpen_) {
        SHAPE_LINE line;
        line.x = pen_.x;
        line.y = pen_.y;
        // Lines store their extent, not their end point: from (10, 10) to (25, 4) gives cx 15 and
        // cy -6. The pen may move only after this, and then the next line starts where this one
        // ended.
        line.cx = x - pen_.x;
        line.cy = y - pen_.y;
        line.thickness = Thickness(lineWidth_);
        line.color = lineColor_;
        pen_ = boo::TPOINT<float>(x, y);
        AddCanvasShape(line);
        return;
    }
    TreeItemShape* last = canvas_.empty() ? nullptr : canvas_.back();
    // The open polyline has to be the newest canvas shape. After a Circle, or with an emptied
    // canvas, it no longer is: this call then draws nothing and closes the polygon, and the next
    // LineTo makes a plain line.
    if (!last || last->GetShape()->type != SHAPE_TYPE_POLYLINE) {
        polygonOpen_ = false;
        return;
    }
    ShapeEntry* entry = last->GetShapeEntry();
    SHAPE_POLYLINE* poly = static_cast<SHAPE_POLYLINE*>(entry->shape_);
    // Points are relative to the polygon's start: with a start of (10, 20), LineTo(15, 18) stores
    // (5, -2). The pen stays put in this branch.
    const SHAPE_POLYLINE::DATA point(x - poly->x, y - poly->y);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&point);
    entry->rawData_.insert(entry->rawData_.end(), bytes, bytes + sizeof point);
    // The point count and byte size must grow together with the raw data, since the record
    // describes that buffer.
    ++poly->numPts;
    poly->rawDataSize = static_cast<DWORD>(entry->rawData_.size());
}

void TreeItemMovieClip::Circle(float radius)
{
    SHAPE_CIRCLE circle;
    circle.x = pen_.x;
    circle.y = pen_.y;
    circle.radius = radius;
    circle.thickness = Thickness(lineWidth_);
    circle.color = lineColor_;
    AddCanvasShape(circle);
}

// The polyline joins the canvas at once and later LineTo calls extend it in place, so it keeps the
// line style and drawing position it has now.
void TreeItemMovieClip::BeginPolygon()
{
    polygonOpen_ = true;
    SHAPE_POLYLINE poly;
    poly.x = pen_.x;
    poly.y = pen_.y;
    poly.thickness = Thickness(lineWidth_);
    poly.color = lineColor_;
    AddCanvasShape(poly);
}

void TreeItemMovieClip::EndPolygon()
{
    // Only stops LineTo from extending the polyline; no closing segment is added.
    polygonOpen_ = false;
}

void TreeItemMovieClip::ClearCanvas()
{
    for (TreeItemShape* shape : canvas_)
        delete shape;
    canvas_.clear();
}

// --- camera and viewport -----------------------------------------------------------------------

void TreeItemMovieClip::SetTRS(TRS& trs, const boo::TPOINT<float>* scale, const float* rotation,
                               const boo::TPOINT<float>* translation)
{
    // Callers pass exactly one non-null pointer. An exactly equal value returns early and spares
    // the subtree update below.
    if (scale) {
        if (trs.scale.x == scale->x && trs.scale.y == scale->y)
            return;
        trs.scale = *scale;
    } else if (rotation) {
        if (trs.rotation == *rotation)
            return;
        trs.rotation = *rotation;
    } else if (translation) {
        if (trs.translation.x == translation->x && trs.translation.y == translation->y)
            return;
        trs.translation = *translation;
    }
    // If UpdateTransform returns early for want of a shape renderer, this flag stays set and the
    // new value is applied by a later update.
    trs.dirty = true;
    UpdateTransform(false);
}

void TreeItemMovieClip::SetCameraScale(const boo::TPOINT<float>& scale)
{
    SetTRS(camera_, &scale, nullptr, nullptr);
}
void TreeItemMovieClip::SetCameraRotate(float rotation)
{
    SetTRS(camera_, nullptr, &rotation, nullptr);
}
void TreeItemMovieClip::SetCameraTranslation(const boo::TPOINT<float>& translation)
{
    SetTRS(camera_, nullptr, nullptr, &translation);
}
void TreeItemMovieClip::SetViewportScale(const boo::TPOINT<float>& scale)
{
    SetTRS(viewport_, &scale, nullptr, nullptr);
}
void TreeItemMovieClip::SetViewportRotate(float rotation)
{
    SetTRS(viewport_, nullptr, &rotation, nullptr);
}
void TreeItemMovieClip::SetViewportTranslation(const boo::TPOINT<float>& translation)
{
    SetTRS(viewport_, nullptr, nullptr, &translation);
}

// --- transform ----------------------------------------------------------------------------------

void TreeItemMovieClip::UpdateTransform(bool force)
{
    if (!shapeRenderer_)
        return;
    UpdateLocalTransform(force);

    // A clip's world transform also carries its camera and viewport.
    if (camera_.dirty) {
        // The camera matrix is built from negated and reciprocal values, because content moves
        // against the camera: a scale of 2 gives 0.5, a translation of 100 gives -100.
        camera_.active = !camera_.IsIdentity();
        if (camera_.active)
            boo::math::Matrix3CreateTRS(camera_.matrix, -camera_.translation.x, -camera_.translation.y,
                                        -camera_.rotation, 1.0f / camera_.scale.x, 1.0f / camera_.scale.y);
        // Also when the camera went back to identity: the world transform
        // must drop the old camera matrix.
        transformDirty_ = true;
        camera_.dirty = false;
    }
    // The viewport uses its values as they are, applied as scale, rotation, then translation. The
    // matrix is reset first so that earlier settings don't accumulate.
    if (viewport_.dirty) {
        viewport_.active = !viewport_.IsIdentity();
        if (viewport_.active) {
            boo::TMATRIX3D<float>& m = viewport_.matrix;
            m = boo::TMATRIX3D<float>();
            if (viewport_.scale.x != 1.0f || viewport_.scale.y != 1.0f)
                boo::math::Matrix3Scale(m, viewport_.scale.x, viewport_.scale.y);
            if (viewport_.rotation != 0.0f)
                boo::math::Matrix3Rotate(m, viewport_.rotation);
            if (viewport_.translation.x != 0.0f || viewport_.translation.y != 0.0f)
                boo::math::Matrix3Translate(m, viewport_.translation.x, viewport_.translation.y);
        }
        transformDirty_ = true;
        viewport_.dirty = false;
    }

    if (transformDirty_) {
        const Transform* parent = clip_ ? &clip_->GetWorldTransform() : nullptr;
        if (camera_.active || viewport_.active) {
            // Works on a copy because local_ must stay free of camera and viewport; the bound
            // below is calculated from it.
            Transform m = local_;
            if (camera_.active)
                boo::math::Matrix3Multiply(m.matrix, m.matrix, camera_.matrix);
            if (viewport_.active)
                boo::math::Matrix3Multiply(m.matrix, m.matrix, viewport_.matrix);
            if (parent)
                bla::GetWorldTransform(parent, m, world_);
            else
                world_ = m;
        } else if (parent) {
            bla::GetWorldTransform(parent, local_, world_);
        } else {
            world_ = local_;
        }
        invWorldDirty_ = true;
    }

    // Children come after the world transform because they build theirs on it through clip_.
    for (TreeItemShape* shape : displayList_)
        shape->UpdateTransform(false);
    for (TreeItemShape* shape : canvas_)
        shape->UpdateTransform(false);

    // Comes after the display list, since a child clip with a changed bound reports it through
    // AddBound during that loop.
    if (boundDirty_) {
        bound_ = CalcShapeBound(local_, ownBound_);
        if (clip_)
            clip_->AddBound(bound_);
        boundDirty_ = false;
    }
    transformDirty_ = false;
}

// The reference is to a cache that a later call overwrites once the clip has moved; copy the
// matrix to keep it.
const boo::TMATRIX3D<float>& TreeItemMovieClip::GetInvWorldMatrix() const
{
    if (invWorldDirty_) {
        boo::math::Matrix3Inverse(invWorld_, world_.matrix);
        invWorldDirty_ = false;
    }
    return invWorld_;
}

// --- rendering ------------------------------------------------------------------------------------

void TreeItemMovieClip::Render(int frameArg, IRenderer* renderer)
{
    if (!GetVisible())
        return;
    // Drawn front to back of the list, so the last shape ends up on top; UpdateInput walks the
    // same list backwards to offer events to the top-most first. Canvas shapes follow and cover
    // the whole display list.
    for (TreeItemShape* shape : displayList_)
        if (shape->GetVisible())
            shape->Render(frameArg, renderer);
    for (TreeItemShape* shape : canvas_)
        if (shape->GetVisible())
            shape->Render(frameArg, renderer);
}

}  // namespace bla
