/*
 * Creates, copies, measures and deletes shape records by switching on their kind code, and tears
 * down the document tree that holds them. The records have no virtual table, so the code in type
 * alone tells which struct a SHAPE pointer really addresses, and it must stay as the constructor
 * set it. Deleting a document runs down through scenes, layers, frames and shapes. After that its
 * import libraries go back to the library manager, through one queue shared by the documents being
 * destroyed at that moment.
 */
#include "BlaTypes.h"

#include "BlaRsrcMgr.h"
#include "BooAssert.h"

namespace bla {

const char* StrSymbolType(int type)
{
    switch (type) {
    case SYMBOL_TYPE_IMAGE:
        return "Image";
    case SYMBOL_TYPE_MOVIECLIP:
        return "MovieClip";
    case SYMBOL_TYPE_SOUND:
        return "Sound";
    default:
        return "Unknown";
    }
}

const char* StrShapeType(DWORD type)
{
    switch (type) {
    case SHAPE_TYPE_SYMBOL:
        return "Symbol";
    case SHAPE_TYPE_LINE:
        return "Line";
    case SHAPE_TYPE_POLYLINE:
        return "Polyline";
    case SHAPE_TYPE_LABEL:
        return "Label";
    case SHAPE_TYPE_CIRCLE:
        return "Circle";
    default:
        return "Unknown";
    }
}

// These are file sizes, not sizeof: a symbol record is 124 common bytes, a 4-byte reference and a
// 16-byte rectangle, 144 in all, but in memory the reference is a pointer and may be wider.
DWORD ShapeSizeOfType(DWORD type)
{
    switch (type) {
    case SHAPE_TYPE_SYMBOL:
        return SHAPE_SYMBOL::FILE_SIZE;
    case SHAPE_TYPE_LINE:
        return SHAPE_LINE::FILE_SIZE;
    case SHAPE_TYPE_POLYLINE:
        return SHAPE_POLYLINE::FILE_SIZE;
    case SHAPE_TYPE_LABEL:
        return SHAPE_LABEL::FILE_SIZE;
    case SHAPE_TYPE_CIRCLE:
        return SHAPE_CIRCLE::FILE_SIZE;
    default:
        return 0;
    }
}

SHAPE* CreateShape(int type)
{
    switch (static_cast<DWORD>(type)) {
    case SHAPE_TYPE_SYMBOL:
        return new SHAPE_SYMBOL();
    case SHAPE_TYPE_LINE:
        return new SHAPE_LINE();
    case SHAPE_TYPE_POLYLINE:
        return new SHAPE_POLYLINE();
    case SHAPE_TYPE_LABEL:
        return new SHAPE_LABEL();
    case SHAPE_TYPE_CIRCLE:
        return new SHAPE_CIRCLE();
    default:
        return nullptr;
    }
}

SHAPE* CreateShape(const SHAPE* src)
{
    SHAPE* s = src ? CreateShape(static_cast<int>(src->type)) : nullptr;
    BOO_ASSERT_IN("Classes/bla/Bla", s);
    // The fresh record carries its kind's FILE_SIZE in sizeTotal_, so src must still hold that
    // same value to meet the size check in CopyShape.
    CopyShape(s, src);
    return s;
}

namespace {

// Assigns through the real struct, because assigning through SHAPE would copy the common part and
// leave out the kind's own fields. Both records must really be of type KIND.
template <typename KIND>
void CopyKind(SHAPE* dst, const SHAPE* src)
{
    *static_cast<KIND*>(dst) = *static_cast<const KIND*>(src);
}

}  // namespace

void CopyShape(SHAPE* dst, const SHAPE* src)
{
    // Equal sizes do not prove equal kinds: lines and symbols both have 144, polylines and circles
    // both 140. The codes are therefore compared as well.
    BOO_ASSERT_IN("Classes/bla/Bla", dst->sizeTotal_ == src->sizeTotal_);
    if (dst == src)
        return;
    if (dst->type != src->type) {
        // Two kinds of the same size: the record cannot change its kind in
        // memory, so only the common part (all but the code) is taken over.
        const DWORD type = dst->type;
        *dst = *src;
        // The assignment brought in the source's code. With the old one back, DestroyShape still
        // deletes the struct that was allocated.
        dst->type = type;
        return;
    }
    switch (src->type) {
    case SHAPE_TYPE_SYMBOL:
        CopyKind<SHAPE_SYMBOL>(dst, src);
        break;
    case SHAPE_TYPE_LINE:
        CopyKind<SHAPE_LINE>(dst, src);
        break;
    case SHAPE_TYPE_POLYLINE:
        CopyKind<SHAPE_POLYLINE>(dst, src);
        break;
    case SHAPE_TYPE_LABEL:
        CopyKind<SHAPE_LABEL>(dst, src);
        break;
    case SHAPE_TYPE_CIRCLE:
        CopyKind<SHAPE_CIRCLE>(dst, src);
        break;
    default:
        *dst = *src;
        break;
    }
}

void DestroyShape(SHAPE* shape)
{
    if (!shape)
        return;
    // SHAPE has no virtual destructor, so delete must be given the same type that new created.
    switch (shape->type) {
    case SHAPE_TYPE_SYMBOL:
        delete static_cast<SHAPE_SYMBOL*>(shape);
        break;
    case SHAPE_TYPE_LINE:
        delete static_cast<SHAPE_LINE*>(shape);
        break;
    case SHAPE_TYPE_POLYLINE:
        delete static_cast<SHAPE_POLYLINE*>(shape);
        break;
    case SHAPE_TYPE_LABEL:
        delete static_cast<SHAPE_LABEL*>(shape);
        break;
    case SHAPE_TYPE_CIRCLE:
        delete static_cast<SHAPE_CIRCLE*>(shape);
        break;
    default:
        delete shape;
        break;
    }
}

SHAPE_SYMBOL* GetShapeSymbol(SHAPE* shape)
{
    return shape && shape->type == SHAPE_TYPE_SYMBOL ? static_cast<SHAPE_SYMBOL*>(shape) : nullptr;
}

const SHAPE_SYMBOL* GetShapeSymbol(const SHAPE* shape)
{
    return GetShapeSymbol(const_cast<SHAPE*>(shape));
}

SHAPE_DRAWINGTOOL* GetShapeDrawingTool(SHAPE* shape)
{
    if (!shape)
        return nullptr;
    // SHAPE_DRAWINGTOOL has no code of its own, so its kinds are listed; a further drawing kind
    // has to be added here and in the other switches.
    switch (shape->type) {
    case SHAPE_TYPE_LINE:
    case SHAPE_TYPE_POLYLINE:
    case SHAPE_TYPE_LABEL:
    case SHAPE_TYPE_CIRCLE:
        return static_cast<SHAPE_DRAWINGTOOL*>(shape);
    default:
        return nullptr;
    }
}

const SHAPE_DRAWINGTOOL* GetShapeDrawingTool(const SHAPE* shape)
{
    return GetShapeDrawingTool(const_cast<SHAPE*>(shape));
}

// --- entries -------------------------------------------------------------------

ShapeEntry::ShapeEntry(const SHAPE* shape) : shape_(shape ? CreateShape(shape) : nullptr) { }

ShapeEntry::ShapeEntry(const ShapeEntry* other) : shape_(other && other->shape_ ? CreateShape(other->shape_) : nullptr)
{
    // An entry without a record still passes on its raw bytes; a null other gives an empty entry.
    if (other)
        rawData_ = other->rawData_;
}

ShapeEntry& ShapeEntry::operator=(const ShapeEntry& other)
{
    if (this == &other)
        return *this;
    if (other.shape_) {
        // An existing record is overwritten in place, so pointers to it stay valid, but both
        // records must then have the same size.
        if (shape_)
            CopyShape(shape_, other.shape_);
        else
            shape_ = CreateShape(other.shape_);
    }
    rawData_ = other.rawData_;
    return *this;
}

ShapeEntry::~ShapeEntry()
{
    // For a ShapeEntryRef the pointer is already null here, since the derived destructor runs
    // first, and the borrowed record survives.
    DestroyShape(shape_);
}

namespace {

// Null items are harmless to delete. The swap gives back the vector's storage too, which clear
// would keep.
template <typename T>
void DestroyAll(std::vector<T*>& items)
{
    for (T* item : items)
        delete item;
    std::vector<T*>().swap(items);
}

}  // namespace

FrameEntry::~FrameEntry()
{
    DestroyAll(shapes_);
}

LayerEntry::~LayerEntry()
{
    DestroyAll(frames_);
}

SceneEntry::~SceneEntry()
{
    Clear();
}

void SceneEntry::Clear()
{
    DestroyAll(layers_);
}

// --- the document ------------------------------------------------------------------

namespace {

// Libraries still to be released by the outermost document being destroyed.
// Releasing a library can delete its document, which releases its own
// libraries in turn; a chain of libraries holding each other would otherwise
// go one level deeper per library.
std::vector<BlaHandle>* s_pendingLibraries = nullptr;

}  // namespace

BlaData::~BlaData()
{
    // Shapes hold plain pointers to symbols, so they go before the symbol table drops its
    // references.
    DestroyAll(scenes_);
    // A queue already in place means that this destructor was reached from the FreeLib loop of
    // another document, which will release these handles too.
    if (s_pendingLibraries) {
        s_pendingLibraries->insert(s_pendingLibraries->end(), importLibraries_.begin(), importLibraries_.end());
    } else {
        // In file order, then those of the libraries that this unloads.
        std::vector<BlaHandle> pending(importLibraries_.begin(), importLibraries_.end());
        s_pendingLibraries = &pending;
        // FreeLib can append to pending, so the loop uses an index and reads the size anew each
        // time. If the document imports B and C, and freeing B unloads a document that imports D,
        // the queue grows from B, C to B, C, D.
        for (size_t i = 0; i < pending.size(); ++i)
            FreeLib(pending[i]);
        // Reset while pending still exists; otherwise the next document destroyed would append to
        // a dead vector.
        s_pendingLibraries = nullptr;
    }
    importLibraries_.clear();
    symbols_.clear();
}

ISymbol* BlaData::FindSymbolById(DWORD id) const
{
    for (const SymbolEntry& entry : symbols_)
        if (entry.first.guid == id)
            return entry.second.GetPtr();
    return nullptr;
}

// Compares addresses, not guids. A null symbol matches the first row whose pointer is null.
int BlaData::IndexOfSymbol(const ISymbol* symbol) const
{
    for (size_t i = 0; i < symbols_.size(); ++i)
        if (symbols_[i].second.GetPtr() == symbol)
            return static_cast<int>(i);
    return -1;
}

}  // namespace bla
