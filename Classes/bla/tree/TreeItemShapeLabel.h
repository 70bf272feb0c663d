#ifndef BLA_TREE_ITEM_SHAPE_LABEL_H
#define BLA_TREE_ITEM_SHAPE_LABEL_H

// A text label; its text lives in the raw data of the working shape.
#include "TreeItemShape.h"

namespace bla {

class TreeItemShapeLabel : public TreeItemShape {
public:
    TreeItemShapeLabel(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry);

    TreeItemShape* Clone() override;

    const char* GetText() const;
    // Equal text leaves the renderer alone; other text rebuilds its glyphs now.
    void SetText(const char* text);
};

}  // namespace bla

#endif
