#ifndef BLA_TREE_ITEM_SHAPE_POLYLINE_H
#define BLA_TREE_ITEM_SHAPE_POLYLINE_H

// A polyline; its points, relative to the shape's position, are the raw data.
#include "TreeItemShape.h"

namespace bla {

class TreeItemShapePolyLine : public TreeItemShape {
public:
    TreeItemShapePolyLine(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry);

    TreeItemShape* Clone() override;

    int GetNumLines() const;
    // (0, 0) past the last point.
    boo::TPOINT<float> GetLinePoint(int index) const;
};

}  // namespace bla

#endif
