#include "TreeItemShapeLabel.h"

#include <cstring>

#include "BooAssert.h"

namespace bla {

TreeItemShapeLabel::TreeItemShapeLabel(TreeItem* parent, TreeItemMovieClip* clip, const ShapeEntry* entry)
    : TreeItemShape(parent, clip, entry)
{
    BOO_ASSERT(entry->shape_->type == SHAPE_TYPE_LABEL);
    // The text is read as a C string: a document whose label data lacks the
    // terminator gets one, so nothing reads past the data.
    if (shape_.rawData_.empty() || shape_.rawData_.back() != 0) {
        shape_.rawData_.push_back(0);
        docShape_.rawData_ = shape_.rawData_;
    }
}

TreeItemShape* TreeItemShapeLabel::Clone()
{
    return new TreeItemShapeLabel(parent_, clip_, &shape_);
}

const char* TreeItemShapeLabel::GetText() const
{
    return reinterpret_cast<const char*>(shape_.rawData_.data());
}

void TreeItemShapeLabel::SetText(const char* text)
{
    BOO_ASSERT(text);
    const size_t size = std::strlen(text) + 1;
    if (size == shape_.rawData_.size() && std::memcmp(text, shape_.rawData_.data(), size) == 0)
        return;
    shapeDirty_ = true;
    shape_.rawData_.assign(text, text + size);
    shape_.shape_->rawDataSize = static_cast<DWORD>(size);
    UpdateShape();
}

}  // namespace bla
