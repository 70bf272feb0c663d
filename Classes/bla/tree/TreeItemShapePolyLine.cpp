#include "TreeItemShapePolyLine.h"

#include <cstring>

#include "BooAssert.h"

namespace bla {

TreeItemShapePolyLine::TreeItemShapePolyLine(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry)
    : TreeItemShape(parent, clip, entry)
{
    BOO_ASSERT(entry->shape_->type == SHAPE_TYPE_POLYLINE);
}

TreeItemShape* TreeItemShapePolyLine::Clone()
{
    return new TreeItemShapePolyLine(parent_, clip_, &shape_);
}

int TreeItemShapePolyLine::GetNumLines() const
{
    return static_cast<int>(static_cast<const SHAPE_POLYLINE*>(shape_.shape_)->numPts);
}

boo::TPOINT<float> TreeItemShapePolyLine::GetLinePoint(int index) const
{
    boo::TPOINT<float> p;
    const size_t size = sizeof(SHAPE_POLYLINE::DATA);
    // The count and the data come from the document separately; never read
    // past the data whatever the count says.
    if (index < 0 || index >= GetNumLines() || (static_cast<size_t>(index) + 1) * size > shape_.rawData_.size())
        return p;
    std::memcpy(&p, shape_.rawData_.data() + index * size, size);
    return p;
}

}  // namespace bla
