#ifndef BLA_TREE_ITEM_SHAPE_SYMBOL_H
#define BLA_TREE_ITEM_SHAPE_SYMBOL_H

// An instance of an image symbol, and the base of movie clips: a shape that
// shows part of its symbol through a clip rectangle.
#include "TreeItemShape.h"

namespace bla {

class TreeItemShapeSymbol : public TreeItemShape {
public:
    TreeItemShapeSymbol(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry);

    TreeItemShape* Clone() override;
    void Render(int frameArg, IRenderer* renderer) override;

    SHAPE_SYMBOL* GetShape() { return static_cast<SHAPE_SYMBOL*>(shape_.shape_); }
    const SHAPE_SYMBOL* GetShape() const { return static_cast<const SHAPE_SYMBOL*>(shape_.shape_); }
    void SetClipRect(const boo::TSRECT<float>& rect);
    boo::TSRECT<float> GetClipRect() const { return GetShape()->rcClip; }
};

}  // namespace bla

#endif
