#ifndef BLA_TYPES_H
#define BLA_TYPES_H

// The animation document in memory: the records of the file forms, the entries
// that own their variable-length parts and children, colours and shape
// creation. Records keep the field order and widths of the binary form, but in
// memory a symbol reference is a pointer, so records are never copied to or
// from files as raw memory: BlaBinary does that field by field.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BlaObject.h"
#include "BooMath.h"
#include "BooTypes.h"
#include "Handle.h"
#include "SmartPtr.h"

namespace bla {

class ISymbol;

// Marker of the document library's handles.
struct tagBla { };
typedef boo::Handle<tagBla> BlaHandle;
typedef boo::SmartPtr<ISymbol, boo::DeallocatorDelete> SymbolPtr;

// --- enumerations -------------------------------------------------------------

enum SymbolType {
    SYMBOL_TYPE_IMAGE = 0,
    SYMBOL_TYPE_MOVIECLIP = 1,
    SYMBOL_TYPE_SOUND = 2,
};

// Shape kind codes: four bytes read as one 32-bit value.
enum ShapeType : DWORD {
    SHAPE_TYPE_SYMBOL = 0x53594D00u,
    SHAPE_TYPE_LINE = 0x4D494E00u,
    SHAPE_TYPE_POLYLINE = 0x5E4C4900u,
    SHAPE_TYPE_LABEL = 0x4D414200u,
    SHAPE_TYPE_CIRCLE = 0x43495200u,
};

// The bytes "1ALB" in file order, read as one little-endian word.
const DWORD kBlaMagic = 0x424C4131u;

const char* StrSymbolType(int type);
const char* StrShapeType(DWORD type);

// --- colours: 32-bit ARGB -------------------------------------------------------

inline DWORD MakeRGBA(DWORD r, DWORD g, DWORD b, DWORD a)
{
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
inline BYTE GetA(DWORD c)
{
    return static_cast<BYTE>(c >> 24);
}
inline BYTE GetR(DWORD c)
{
    return static_cast<BYTE>(c >> 16);
}
inline BYTE GetG(DWORD c)
{
    return static_cast<BYTE>(c >> 8);
}
inline BYTE GetB(DWORD c)
{
    return static_cast<BYTE>(c);
}

// --- symbol references ------------------------------------------------------------
// While a document is in memory a reference holds the symbol's address; only
// while it is being written does it hold the symbol's guid instead.
inline DWORD SymbolRefToId(const ISymbol* ref)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(ref));
}
inline ISymbol* IdToSymbolRef(DWORD id)
{
    return reinterpret_cast<ISymbol*>(static_cast<uintptr_t>(id));
}

// --- records ----------------------------------------------------------------------
// FILE_SIZE is each record's size in the binary form; sizeTotal_ holds it.

struct FILE_HEADER : public BlaObject {
    enum { FILE_SIZE = 48 };
    DWORD sizeTotal_ = FILE_SIZE;
    DWORD version = 0;
    DWORD numImportLibraries = 0;
    DWORD numSymbols = 0;
    DWORD numScenes = 0;
    float fps = 30.0f;
    float frameRate = 1.0f;
    boo::TSRECT<float> rcBack;
    DWORD clrBack = 0;
};

struct IMPORT_LIBRARY_HEADER : public BlaObject {
    enum { FILE_SIZE = 260, NAME_SIZE = 256 };
    DWORD sizeTotal_ = FILE_SIZE;
    char fileName[NAME_SIZE] = {};
};

struct SYMBOL_HEADER : public BlaObject {
    enum { FILE_SIZE = 80, NAME_SIZE = 64 };
    DWORD sizeTotal_ = FILE_SIZE;
    char name[NAME_SIZE] = {};
    DWORD symbolType = 0;
    DWORD guid = 0;
    DWORD libraryIdx = 0;
};

struct SOUND_DATA : public BlaObject {
    enum { FILE_SIZE = 28 };
    DWORD sizeTotal_ = FILE_SIZE;
    ISymbol* symbolId = nullptr;
    DWORD effectType = 0;
    DWORD looping = 0;
    DWORD reserved = 0;
    DWORD pan = 0;
    DWORD freq = 0;
};

struct SCENE : public BlaObject {
    enum { FILE_SIZE = 72, NAME_SIZE = 64 };
    DWORD sizeTotal_ = FILE_SIZE;
    char name[NAME_SIZE] = {};
    DWORD numLayers = 0;
};

struct LAYER : public BlaObject {
    enum { FILE_SIZE = 72, NAME_SIZE = 64 };
    DWORD sizeTotal_ = FILE_SIZE;
    char name[NAME_SIZE] = {};
    DWORD numFrames = 0;
};

struct FRAME : public BlaObject {
    enum { FILE_SIZE = 120, NAME_SIZE = 64 };
    DWORD sizeTotal_ = FILE_SIZE;
    char name[NAME_SIZE] = {};
    DWORD length = 0;
    DWORD numShapes = 0;
    INT32 motionTweenType = 0;
    INT32 motionTweenSpeed = 0;
    DWORD motionTweenDataSizeTotal = 0;
    DWORD scriptSizeTotal = 0;
    SOUND_DATA sound;
};

// Base of all shape records. Records of every kind are created with
// CreateShape and destroyed with DestroyShape. The records stay flat (no
// virtual table), so a kind without a symbol reference has exactly the size
// of its file form in memory as well.
struct SHAPE : public BlaObject {
    enum { FILE_SIZE = 124, NAME_SIZE = 64 };
    DWORD sizeTotal_ = FILE_SIZE;
    DWORD type = 0;
    float x = 0.0f;
    float y = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float xShear = 0.0f;
    float yShear = 0.0f;
    float rotateAngle = 0.0f;
    float alphaDepth = 1.0f;
    DWORD colorValue = 0;
    BYTE hide = 0;
    BYTE blendType = 0;
    BYTE pad_[2] = {};
    boo::TPOINT<float> rotateOrigin;
    char name[NAME_SIZE] = {};
    DWORD rawDataSize = 0;

    // A bare common part (used as scratch by readers); kinds use CreateShape.
    SHAPE() { }
    SHAPE(const SHAPE&) = default;
    SHAPE& operator=(const SHAPE&) = default;

protected:
    SHAPE(DWORD size, DWORD code) : sizeTotal_(size), type(code) { }
};

struct SHAPE_SYMBOL : public SHAPE {
    enum { FILE_SIZE = 144 };
    ISymbol* symbolId = nullptr;
    boo::TSRECT<float> rcClip;
    SHAPE_SYMBOL() : SHAPE(FILE_SIZE, SHAPE_TYPE_SYMBOL) { }
};

// Lines, polylines, labels and circles; never created by itself.
struct SHAPE_DRAWINGTOOL : public SHAPE {
    DWORD thickness = 0;
    DWORD color = 0;
    DWORD fillColor = 0;

protected:
    SHAPE_DRAWINGTOOL(DWORD size, DWORD code) : SHAPE(size, code) { }
};

struct SHAPE_LINE : public SHAPE_DRAWINGTOOL {
    enum { FILE_SIZE = 144 };
    float cx = 0.0f;
    float cy = 0.0f;
    SHAPE_LINE() : SHAPE_DRAWINGTOOL(FILE_SIZE, SHAPE_TYPE_LINE) { }
};

struct SHAPE_POLYLINE : public SHAPE_DRAWINGTOOL {
    enum { FILE_SIZE = 140 };
    // One point of the raw data: x then y, 8 bytes in the file forms.
    typedef boo::TPOINT<float> DATA;
    DWORD numPts = 0;
    SHAPE_POLYLINE() : SHAPE_DRAWINGTOOL(FILE_SIZE, SHAPE_TYPE_POLYLINE) { }
};

struct SHAPE_LABEL : public SHAPE_DRAWINGTOOL {
    enum { FILE_SIZE = 184, FONT_NAME_SIZE = 32 };
    float cx = 0.0f;
    float cy = 0.0f;
    char fontName[FONT_NAME_SIZE] = {};
    DWORD fontSize = 0;
    DWORD textAlign = 0;
    SHAPE_LABEL() : SHAPE_DRAWINGTOOL(FILE_SIZE, SHAPE_TYPE_LABEL) { }
};

struct SHAPE_CIRCLE : public SHAPE_DRAWINGTOOL {
    enum { FILE_SIZE = 140 };
    float radius = 0.0f;
    SHAPE_CIRCLE() : SHAPE_DRAWINGTOOL(FILE_SIZE, SHAPE_TYPE_CIRCLE) { }
};

// A new default record of the kind with that code, or null for an unknown code.
SHAPE* CreateShape(int type);
// A new record of s's kind holding a copy of s.
SHAPE* CreateShape(const SHAPE* s);
// Copies the whole record; both must be of the same size.
void CopyShape(SHAPE* dst, const SHAPE* src);
// Deletes a record made by CreateShape as the kind its code names.
void DestroyShape(SHAPE* shape);
SHAPE_SYMBOL* GetShapeSymbol(SHAPE* shape);
const SHAPE_SYMBOL* GetShapeSymbol(const SHAPE* shape);
SHAPE_DRAWINGTOOL* GetShapeDrawingTool(SHAPE* shape);
const SHAPE_DRAWINGTOOL* GetShapeDrawingTool(const SHAPE* shape);
// Size of the record of a kind in the binary form; 0 for an unknown code.
DWORD ShapeSizeOfType(DWORD type);

// --- entries -------------------------------------------------------------------

struct ShapeEntry : public BlaObject {
    SHAPE* shape_ = nullptr;
    std::vector<BYTE> rawData_;

    ShapeEntry() { }
    explicit ShapeEntry(const SHAPE* shape);
    explicit ShapeEntry(const ShapeEntry* other);
    ShapeEntry& operator=(const ShapeEntry& other);
    virtual ~ShapeEntry();

    ShapeEntry(const ShapeEntry&) = delete;
};

// An entry over a record owned elsewhere; it never frees the record.
struct ShapeEntryRef : public ShapeEntry {
    explicit ShapeEntryRef(SHAPE* shape) { shape_ = shape; }
    ~ShapeEntryRef() override { shape_ = nullptr; }
};

struct FrameEntry : public BlaObject {
    FRAME frame_;
    std::vector<ShapeEntry*> shapes_;
    std::vector<BYTE> motionTweenData_;
    std::string script_;

    FrameEntry() { }
    ~FrameEntry();
    FrameEntry(const FrameEntry&) = delete;
    FrameEntry& operator=(const FrameEntry&) = delete;
};

struct LayerEntry : public BlaObject {
    LAYER layer_;
    std::vector<FrameEntry*> frames_;

    LayerEntry() { }
    ~LayerEntry();
    LayerEntry(const LayerEntry&) = delete;
    LayerEntry& operator=(const LayerEntry&) = delete;
};

struct SceneEntry : public BlaObject {
    SCENE scene_;
    std::vector<LayerEntry*> layers_;

    SceneEntry() { }
    ~SceneEntry();
    // Destroys the layers and empties the list.
    void Clear();
    SceneEntry(const SceneEntry&) = delete;
    SceneEntry& operator=(const SceneEntry&) = delete;
};

// Lists may hold null entries, which are skipped; counts are of the others.
template <typename T>
DWORD CountLive(const std::vector<T*>& items)
{
    DWORD n = 0;
    for (T* item : items)
        n += item ? 1 : 0;
    return n;
}

// The walks over a timeline. Lists may hold null entries, which are skipped.
// visit(FrameEntry&) for every frame of every layer of the scene:
template <class Visit>
void ForEachFrame(SceneEntry& scene, Visit&& visit)
{
    for (LayerEntry* layer : scene.layers_) {
        if (!layer)
            continue;
        for (FrameEntry* frame : layer->frames_)
            if (frame)
                visit(*frame);
    }
}

// visit(SHAPE_SYMBOL&) for every symbol shape of the frame:
template <class Visit>
void ForEachSymbolShape(FrameEntry& frame, Visit&& visit)
{
    for (ShapeEntry* entry : frame.shapes_)
        if (SHAPE_SYMBOL* shape = entry ? GetShapeSymbol(entry->shape_) : nullptr)
            visit(*shape);
}

// --- the document ------------------------------------------------------------------

// One row of the symbol table: the header as stored and the shared symbol.
typedef std::pair<SYMBOL_HEADER, SymbolPtr> SymbolEntry;

// What a file form knows of a document while it reads or writes it (the
// symbols by guid, the guids by symbol). Only the forms look inside.
struct FormIndex {
    enum Kind { BINARY_LOAD, BINARY_SAVE, XML };
    explicit FormIndex(Kind k) : kind(k) { }
    virtual ~FormIndex() { }
    const Kind kind;
};

struct BlaData : public FILE_HEADER {
    std::vector<BlaHandle> importLibraries_;
    std::vector<SymbolEntry> symbols_;
    std::vector<SceneEntry*> scenes_;
    // The form's index of this document while a read or write of it runs, null
    // otherwise. Symbols call back into the scene loaders and savers, whose
    // signatures are fixed, so the index travels with the document instead of
    // through a global; a nested read of another document has its own.
    mutable FormIndex* formIndex_ = nullptr;
    // Symbol shapes whose movie clip loading took out (the shapes keep no
    // symbol, so the tree never expands them): the clip they named, and
    // whether it contains itself (otherwise it nests deeper than allowed).
    struct CutClip {
        const ISymbol* clip;
        bool containsItself;
    };
    std::map<const SHAPE*, CutClip> cutClips_;

    BlaData() { }
    // Scenes first, then the import libraries (through the library manager),
    // then the symbol table.
    ~BlaData();
    BlaData(const BlaData&) = delete;
    BlaData& operator=(const BlaData&) = delete;

    // First symbol whose guid is id, or null.
    ISymbol* FindSymbolById(DWORD id) const;
    // Position of the symbol object in the table, or -1.
    int IndexOfSymbol(const ISymbol* symbol) const;
};

}  // namespace bla

// Symbols complete the model; including either header gives both.
#include "Symbol.h"

#endif
