/*
 * Keeps a shape's working record, transforms, renderer and script table in step. Activation
 * measures the bound, updates transform and renderer, joins the clip's display list and registers
 * a named shape with scripts; deactivation undoes the last two and restores the document's record.
 * Setters for position, scale, shear, rotation and alpha write the record, mark the transform
 * dirty and call UpdateTransform, which rebuilds the local transform and then combines it with the
 * clip's. Without a renderer, UpdateTransform does nothing and the mark stays set.
 */
#include "TreeItemShape.h"

#include <cstring>

#include "BooAssert.h"
#include "Context.h"
#include "ShapeRenderer.h"
#include "TreeItemMovieClip.h"
#include "LasObjectTable.h"

namespace bla {

namespace {

IShapeRenderer* NewShapeRenderer(const ShapeEntry* entry)
{
    IContext* context = GetContext();
    return context ? context->CreateShapeRenderer(entry) : nullptr;
}

}  // namespace

TreeItemShape::TreeItemShape(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry)
    : TreeItem(parent, clip), docShape_(entry), shape_(entry), zOrder_(0), shapeDirty_(true), transformDirty_(true),
      scriptTable_(false), shapeRenderer_(nullptr), listedIn_(nullptr)
{
    BOO_ASSERT(entry && entry->shape_);
    shapeRenderer_ = NewShapeRenderer(&docShape_);
}

TreeItemShape::~TreeItemShape()
{
    if (shapeRenderer_)
        shapeRenderer_->Release();
}

TreeItemShape* TreeItemShape::Clone()
{
    // The copy takes the working record as its document record, so changes scripts made here
    // become the state the copy returns to on deactivation.
    return new TreeItemShape(parent_, clip_, &shape_);
}

void TreeItemShape::OnMsg(int message, int, int)
{
    switch (message) {
    case MSG_ACTIVATE:
        // The bound must be measured first: UpdateTransform derives the clip-space bound from it.
        ownBound_ = GetShapeBoundOrg(&shape_);
        UpdateTransform(true);
        UpdateShape();
        if (clip_)
            clip_->AddShape(this);
        if (shape_.shape_->name[0])
            CreateScriptTable();
        break;
    case MSG_DEACTIVATE:
        // Detach under the name the table was registered with, before the
        // record (and with it a renamed name) returns to the document's.
        RemoveScriptTable();
        if (clip_)
            clip_->RemoveShape(this);
        // Script and tween changes end here; both marks are set so the next activation recomputes
        // the transform and updates the renderer from the restored record.
        shape_ = docShape_;
        transformDirty_ = true;
        shapeDirty_ = true;
        userMatrix_ = boo::TMATRIX3D<float>();
        break;
    case MSG_REMOVE:
        remove();
        break;
    default:
        break;
    }
}

void TreeItemShape::CreateScriptTable()
{
    lua_State* L = GetLuaState();
    if (!L)
        return;
    lasCreateShape(L, -1, this, StrShapeType(shape_.shape_->type), GetName());
    scriptTable_ = true;
}

void TreeItemShape::RemoveScriptTable()
{
    if (!scriptTable_)
        return;
    // The mark is cleared even when there is no script state, so a later call has nothing to
    // detach.
    scriptTable_ = false;
    if (lua_State* L = GetLuaState())
        lasRemoveShape(L, -1, this, GetName());
}

void TreeItemShape::UpdateLocalTransform(bool force)
{
    if (transformDirty_) {
        local_ = Transform();
        local_.matrix = userMatrix_;
        bla::GetLocalTransform(shape_.shape_, local_);
        bound_ = CalcShapeBound(local_, ownBound_);
        if (clip_)
            clip_->AddBound(bound_);
    }
    // Marking after the local step makes UpdateTransform rebuild only the world transform when
    // just the clip has moved; the shape's own local transform and bound are kept.
    if (force || (clip_ && clip_->IsTransformDirty()))
        transformDirty_ = true;
}

void TreeItemShape::UpdateTransform(bool force)
{
    if (!shapeRenderer_)
        return;
    UpdateLocalTransform(force);
    if (transformDirty_) {
        if (clip_)
            bla::GetWorldTransform(&clip_->GetWorldTransform(), local_, world_);
        else
            world_ = local_;
        transformDirty_ = false;
    }
}

void TreeItemShape::Render(int, IRenderer* renderer)
{
    if (shapeRenderer_)
        shapeRenderer_->Render(world_, &shape_, renderer, 0, 0);
}

void TreeItemShape::UpdateShape()
{
    if (!shapeDirty_)
        return;
    if (shapeRenderer_)
        shapeRenderer_->Update(&shape_);
    shapeDirty_ = false;
}

void TreeItemShape::SetField(float& field, float value)
{
    if (field == value)
        return;
    field = value;
    transformDirty_ = true;
    UpdateTransform(false);
}

void TreeItemShape::GetPos(float& x, float& y) const
{
    x = shape_.shape_->x;
    y = shape_.shape_->y;
}

void TreeItemShape::SetX(float x)
{
    SetField(shape_.shape_->x, x);
}
void TreeItemShape::SetY(float y)
{
    SetField(shape_.shape_->y, y);
}

void TreeItemShape::SetPos(float x, float y)
{
    SHAPE* s = shape_.shape_;
    if (s->x == x && s->y == y)
        return;
    s->x = x;
    s->y = y;
    transformDirty_ = true;
    UpdateTransform(false);
}

void TreeItemShape::SetScaleX(float v)
{
    SetField(shape_.shape_->xScale, v);
}
void TreeItemShape::SetScaleY(float v)
{
    SetField(shape_.shape_->yScale, v);
}
void TreeItemShape::SetShearX(float v)
{
    SetField(shape_.shape_->xShear, v);
}
void TreeItemShape::SetShearY(float v)
{
    SetField(shape_.shape_->yShear, v);
}
void TreeItemShape::SetRotate(float degrees)
{
    SetField(shape_.shape_->rotateAngle, degrees);
}

// The record stores degrees: 90 comes back as about 1.5708, and SetAngle turns that into 90 again.
float TreeItemShape::GetAngle() const
{
    return shape_.shape_->rotateAngle * 3.1415927f / 180.0f;
}

void TreeItemShape::SetAngle(float radians)
{
    SetRotate(radians * 180.0f / 3.1415927f);
}

void TreeItemShape::SetAlphaDepth(float v)
{
    SetField(shape_.shape_->alphaDepth, v);
}

void TreeItemShape::SetAlphaColor(unsigned int colour)
{
    if (shape_.shape_->colorValue == colour)
        return;
    shape_.shape_->colorValue = colour;
    transformDirty_ = true;
    UpdateTransform(false);
}

void TreeItemShape::SetBlendType(int type)
{
    shape_.shape_->blendType = static_cast<BYTE>(type);
}

void TreeItemShape::SetOrigin(const boo::TPOINT<float>& origin)
{
    shape_.shape_->rotateOrigin = origin;
    transformDirty_ = true;
    UpdateTransform(false);
}

// The centre is the rotation origin moved by the position: x 10 with an origin x of 5 gives 15.
void TreeItemShape::GetCenter(float& x, float& y) const
{
    const SHAPE* s = shape_.shape_;
    x = s->x + s->rotateOrigin.x;
    y = s->y + s->rotateOrigin.y;
}

void TreeItemShape::SetCenter(float x, float y)
{
    SHAPE* s = shape_.shape_;
    s->rotateOrigin = boo::TPOINT<float>(x - s->x, y - s->y);
}

void TreeItemShape::SetMatrix(const boo::TMATRIX3D<float>& m)
{
    userMatrix_ = m;
    transformDirty_ = true;
    UpdateTransform(false);
}

bool TreeItemShape::GetVisible() const
{
    return !removed_ && !shape_.shape_->hide;
}

void TreeItemShape::SetVisible(bool visible)
{
    shape_.shape_->hide = visible ? 0 : 1;
}

void TreeItemShape::SetZOrder(int z)
{
    zOrder_ = z;
    // Only a shape found in the clip's list is put back, so changing the order of an inactive one
    // does not make it appear.
    if (clip_ && clip_->RemoveShape(this))
        clip_->AddShape(this);
}

void TreeItemShape::SetName(const char* name)
{
    char* field = shape_.shape_->name;
    if (!name)
        name = "";
    size_t n = std::strlen(name);
    // A longer name is cut to leave room for the terminator; the fill below zeroes at least one
    // byte.
    if (n > SHAPE::NAME_SIZE - 1)
        n = SHAPE::NAME_SIZE - 1;
    // memmove allows the name to point into the field itself.
    std::memmove(field, name, n);
    std::memset(field + n, 0, SHAPE::NAME_SIZE - n);
}

TreeItemShape* TreeItemShape::Duplicate(const char* name)
{
    TreeItemMovieClip* clip = clip_;
    if (!clip)
        return nullptr;
    TreeItemShape* copy = Clone();
    clip->AddChild(copy);
    // The name has to be set before activation, which registers the script table under it and
    // makes none for an empty name.
    copy->SetName(name);
    copy->OnMsg(MSG_ACTIVATE, 0, 0);
    copy->OnMsg(MSG_LOAD, 0, 0);
    return copy;
}

void TreeItemShape::remove()
{
    if (!clip_ || parent_ != static_cast<TreeItem*>(clip_))
        return;
    if (GetName()[0])
        if (lua_State* L = GetLuaState())
            lasDropNameEntry(L, this, GetName());
    // GetVisible reports false from here on, though the item itself still exists.
    removed_ = true;
}

}  // namespace bla
