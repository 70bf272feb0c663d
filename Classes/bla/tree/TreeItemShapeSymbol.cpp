#include "TreeItemShapeSymbol.h"

#include "BooAssert.h"
#include "ShapeRenderer.h"
#include "TreeItemFrame.h"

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
    const TreeItemFrame* frame = dynamic_cast<const TreeItemFrame*>(parent_);
    shapeRenderer_->Render(world_, &shape_, renderer, frameArg, frame ? frame->GetFrameLength() : 0);
}

void TreeItemShapeSymbol::SetClipRect(const boo::TSRECT<float>& rect)
{
    GetShape()->rcClip = rect;
    transformDirty_ = true;
    UpdateTransform(false);
}

}  // namespace bla
