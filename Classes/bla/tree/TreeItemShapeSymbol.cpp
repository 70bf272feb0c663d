/*
 * Draws a symbol instance, handing the renderer the frame argument and the length of the parent's
 * key frame besides the transform and working record.
 */
#include "TreeItemShapeSymbol.h"

#include "BooAssert.h"
#include "ShapeRenderer.h"

namespace bla {

TreeItemShapeSymbol::TreeItemShapeSymbol(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry)
    : TreeItemShape(parent, clip, entry)
{
    BOO_ASSERT(GetShapeSymbol(entry->shape_));
}

TreeItemShape* TreeItemShapeSymbol::Clone()
{
    return new TreeItemShapeSymbol(parent_, clip_, &shape_);
}

void TreeItemShapeSymbol::Render(int frameArg, IRenderer* renderer)
{
    if (!shapeRenderer_)
        return;
    // Items a script placed have no key frame; they pass a length of 0.
    shapeRenderer_->Render(world_, &shape_, renderer, frameArg, parent_ ? parent_->GetKeyFrameLength() : 0);
}

void TreeItemShapeSymbol::SetClipRect(const boo::TSRECT<float>& rect)
{
    // The clip rectangle counts as a transform change, so the local transform and bound are
    // rebuilt at once, even for an equal rectangle.
    GetShape()->rcClip = rect;
    transformDirty_ = true;
    UpdateTransform(false);
}

}  // namespace bla
