// The byte layout of every record of the binary form, written once.
//
// Each record has one field list (a Fields function) that names every field
// with its offset in the file form. The same list serves both directions: a
// Writer puts each field at its offset, a Reader takes it from there. Values
// are little-endian; strings are fixed-size and NUL-padded. A Reader is bounded
// by the size the file gives the record: a field is taken only when the stored
// record holds all of it, so short (older) shape records keep the defaults of
// the fields they lack.
#include "BlaBinary.h"

#include <cstring>
#include <type_traits>

namespace bla {

namespace record {

namespace {

inline void Put32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// Puts fields of an in-memory record into its file form.
class Writer {
public:
    explicit Writer(BYTE* out) : out_(out) { }

    void u32(DWORD at, DWORD v) { Put32(out_ + at, v); }
    void i32(DWORD at, INT32 v) { Put32(out_ + at, static_cast<DWORD>(v)); }
    void u8(DWORD at, BYTE v) { out_[at] = v; }
    void f32(DWORD at, float v)
    {
        DWORD bits;
        std::memcpy(&bits, &v, 4);
        Put32(out_ + at, bits);
    }
    // Written up to the terminator and zero-padded; the last character is
    // always a terminator, in memory as in the file.
    void str(DWORD at, const char* s, DWORD size)
    {
        DWORD n = 0;
        while (n + 1 < size && s[n])
            ++n;
        std::memcpy(out_ + at, s, n);
        std::memset(out_ + at + n, 0, size - n);
    }
    void rect(DWORD at, const boo::TSRECT<float>& r)
    {
        f32(at, r.x);
        f32(at + 4, r.y);
        f32(at + 8, r.width);
        f32(at + 12, r.height);
    }
    // The record's own size field: the file form's size of the record.
    void size(DWORD at, DWORD, DWORD fileSize) { u32(at, fileSize); }
    // A size the file carries but the reader does not honour.
    void fixed(DWORD at, DWORD, DWORD value) { u32(at, value); }
    void pad(DWORD at, const BYTE*, DWORD count) { std::memset(out_ + at, 0, count); }

private:
    BYTE* out_;
};

// Takes fields of a record's file form, as far as the stored record reaches.
class Reader {
public:
    Reader(const BYTE* in, DWORD size) : in_(in), size_(size) { }

    void u32(DWORD at, DWORD& v)
    {
        if (Holds(at, 4))
            v = Get32(in_ + at);
    }
    void i32(DWORD at, INT32& v)
    {
        if (Holds(at, 4))
            v = static_cast<INT32>(Get32(in_ + at));
    }
    void u8(DWORD at, BYTE& v)
    {
        if (Holds(at, 1))
            v = in_[at];
    }
    void f32(DWORD at, float& v)
    {
        if (Holds(at, 4)) {
            const DWORD bits = Get32(in_ + at);
            std::memcpy(&v, &bits, 4);
        }
    }
    void str(DWORD at, char* s, DWORD size)
    {
        if (Holds(at, size)) {
            std::memcpy(s, in_ + at, size);
            s[size - 1] = '\0';
        }
    }
    void rect(DWORD at, boo::TSRECT<float>& r)
    {
        f32(at, r.x);
        f32(at + 4, r.y);
        f32(at + 8, r.width);
        f32(at + 12, r.height);
    }
    void size(DWORD at, DWORD& v, DWORD) { u32(at, v); }
    // The embedded sound record has no size of its own to honour.
    void fixed(DWORD, DWORD& v, DWORD value) { v = value; }
    void pad(DWORD at, BYTE* p, DWORD count)
    {
        if (Holds(at, count))
            std::memset(p, 0, count);
    }

private:
    bool Holds(DWORD at, DWORD width) const { return size_ >= at + width; }

    const BYTE* in_;
    DWORD size_;
};

// The derived record a shape is, const when the shape is.
template <class T, class R>
typename std::conditional<std::is_const<R>::value, const T, T>::type& As(R& r)
{
    return static_cast<typename std::conditional<std::is_const<R>::value, const T, T>::type&>(r);
}

// --- the field lists ---------------------------------------------------------------------

template <class Io, class R>
void FileHeaderFields(Io& io, R& r)
{
    io.size(0, r.sizeTotal_, FILE_HEADER::FILE_SIZE);
    io.u32(4, r.version);
    io.u32(8, r.numImportLibraries);
    io.u32(12, r.numSymbols);
    io.u32(16, r.numScenes);
    io.f32(20, r.fps);
    io.f32(24, r.frameRate);
    io.rect(28, r.rcBack);
    io.u32(44, r.clrBack);
}

template <class Io, class R>
void ImportLibraryFields(Io& io, R& r)
{
    io.size(0, r.sizeTotal_, IMPORT_LIBRARY_HEADER::FILE_SIZE);
    io.str(4, r.fileName, IMPORT_LIBRARY_HEADER::NAME_SIZE);
}

template <class Io, class R>
void SymbolHeaderFields(Io& io, R& r)
{
    io.size(0, r.sizeTotal_, SYMBOL_HEADER::FILE_SIZE);
    io.str(4, r.name, SYMBOL_HEADER::NAME_SIZE);
    io.u32(68, r.symbolType);
    io.u32(72, r.guid);
    io.u32(76, r.libraryIdx);
}

template <class Io, class R>
void SceneFields(Io& io, R& r)
{
    io.size(0, r.sizeTotal_, SCENE::FILE_SIZE);
    io.str(4, r.name, SCENE::NAME_SIZE);
    io.u32(68, r.numLayers);
}

template <class Io, class R>
void LayerFields(Io& io, R& r)
{
    io.size(0, r.sizeTotal_, LAYER::FILE_SIZE);
    io.str(4, r.name, LAYER::NAME_SIZE);
    io.u32(68, r.numFrames);
}

// The sound reference travels as a guid (soundId), which the caller turns
// into or out of the in-memory reference.
template <class Io, class R, class Id>
void FrameFields(Io& io, R& r, Id& soundId)
{
    io.size(0, r.sizeTotal_, FRAME::FILE_SIZE);
    io.str(4, r.name, FRAME::NAME_SIZE);
    io.u32(68, r.length);
    io.u32(72, r.numShapes);
    io.i32(76, r.motionTweenType);
    io.i32(80, r.motionTweenSpeed);
    io.u32(84, r.motionTweenDataSizeTotal);
    io.u32(88, r.scriptSizeTotal);
    io.fixed(92, r.sound.sizeTotal_, SOUND_DATA::FILE_SIZE);
    io.u32(96, soundId);
    io.u32(100, r.sound.effectType);
    io.u32(104, r.sound.looping);
    io.u32(108, r.sound.reserved);
    io.u32(112, r.sound.pan);
    io.u32(116, r.sound.freq);
}

// The common part (124 bytes), then the drawing tool of the drawn kinds, then
// the kind's own fields. A symbol shape's reference travels as a guid.
template <class Io, class R, class Id>
void ShapeFields(Io& io, R& r, Id& symbolId)
{
    io.size(0, r.sizeTotal_, ShapeSizeOfType(r.type));
    io.u32(4, r.type);
    io.f32(8, r.x);
    io.f32(12, r.y);
    io.f32(16, r.xScale);
    io.f32(20, r.yScale);
    io.f32(24, r.xShear);
    io.f32(28, r.yShear);
    io.f32(32, r.rotateAngle);
    io.f32(36, r.alphaDepth);
    io.u32(40, r.colorValue);
    io.u8(44, r.hide);
    io.u8(45, r.blendType);
    io.pad(46, r.pad_, 2);
    io.f32(48, r.rotateOrigin.x);
    io.f32(52, r.rotateOrigin.y);
    io.str(56, r.name, SHAPE::NAME_SIZE);
    io.u32(120, r.rawDataSize);

    switch (r.type) {
    case SHAPE_TYPE_LINE:
    case SHAPE_TYPE_POLYLINE:
    case SHAPE_TYPE_LABEL:
    case SHAPE_TYPE_CIRCLE: {
        auto& tool = As<SHAPE_DRAWINGTOOL>(r);
        io.u32(124, tool.thickness);
        io.u32(128, tool.color);
        io.u32(132, tool.fillColor);
        break;
    }
    default:
        break;
    }

    switch (r.type) {
    case SHAPE_TYPE_SYMBOL: {
        auto& s = As<SHAPE_SYMBOL>(r);
        io.u32(124, symbolId);
        io.rect(128, s.rcClip);
        break;
    }
    case SHAPE_TYPE_LINE: {
        auto& s = As<SHAPE_LINE>(r);
        io.f32(136, s.cx);
        io.f32(140, s.cy);
        break;
    }
    case SHAPE_TYPE_POLYLINE:
        io.u32(136, As<SHAPE_POLYLINE>(r).numPts);
        break;
    case SHAPE_TYPE_LABEL: {
        auto& s = As<SHAPE_LABEL>(r);
        io.f32(136, s.cx);
        io.f32(140, s.cy);
        io.str(144, s.fontName, SHAPE_LABEL::FONT_NAME_SIZE);
        io.u32(176, s.fontSize);
        io.u32(180, s.textAlign);
        break;
    }
    case SHAPE_TYPE_CIRCLE:
        io.f32(136, As<SHAPE_CIRCLE>(r).radius);
        break;
    default:
        break;
    }
}

}  // namespace

DWORD Get32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// --- the two directions -----------------------------------------------------------------

void Encode(const FILE_HEADER& r, BYTE* out)
{
    Writer io(out);
    FileHeaderFields(io, r);
}

void Decode(FILE_HEADER& r, const BYTE* in)
{
    Reader io(in, FILE_HEADER::FILE_SIZE);
    FileHeaderFields(io, r);
}

void Encode(const IMPORT_LIBRARY_HEADER& r, BYTE* out)
{
    Writer io(out);
    ImportLibraryFields(io, r);
}

void Decode(IMPORT_LIBRARY_HEADER& r, const BYTE* in)
{
    Reader io(in, IMPORT_LIBRARY_HEADER::FILE_SIZE);
    ImportLibraryFields(io, r);
}

void Encode(const SYMBOL_HEADER& r, BYTE* out)
{
    Writer io(out);
    SymbolHeaderFields(io, r);
}

void Decode(SYMBOL_HEADER& r, const BYTE* in)
{
    Reader io(in, SYMBOL_HEADER::FILE_SIZE);
    SymbolHeaderFields(io, r);
}

void Encode(const SCENE& r, BYTE* out)
{
    Writer io(out);
    SceneFields(io, r);
}

void Decode(SCENE& r, const BYTE* in)
{
    Reader io(in, SCENE::FILE_SIZE);
    SceneFields(io, r);
}

void Encode(const LAYER& r, BYTE* out)
{
    Writer io(out);
    LayerFields(io, r);
}

void Decode(LAYER& r, const BYTE* in)
{
    Reader io(in, LAYER::FILE_SIZE);
    LayerFields(io, r);
}

void Encode(const FRAME& r, BYTE* out, DWORD soundId)
{
    Writer io(out);
    FrameFields(io, r, soundId);
}

void Encode(const FRAME& r, BYTE* out)
{
    Encode(r, out, SymbolRefToId(r.sound.symbolId));
}

void Decode(FRAME& r, const BYTE* in, DWORD& soundId)
{
    Reader io(in, FRAME::FILE_SIZE);
    FrameFields(io, r, soundId);
}

void Decode(FRAME& r, const BYTE* in)
{
    DWORD soundId = 0;
    Decode(r, in, soundId);
    r.sound.symbolId = IdToSymbolRef(soundId);
}

void Encode(const SHAPE& r, BYTE* out, DWORD symbolId)
{
    // Bytes no field covers (the pad, unused tails) are zero.
    const DWORD size = ShapeSizeOfType(r.type);
    std::memset(out, 0, size > SHAPE::FILE_SIZE ? size : static_cast<DWORD>(SHAPE::FILE_SIZE));
    Writer io(out);
    ShapeFields(io, r, symbolId);
}

void Encode(const SHAPE& r, BYTE* out)
{
    const SHAPE_SYMBOL* s = GetShapeSymbol(&r);
    Encode(r, out, s ? SymbolRefToId(s->symbolId) : 0);
}

void Decode(SHAPE& r, const BYTE* in, DWORD size, DWORD& symbolId)
{
    symbolId = 0;
    Reader io(in, size);
    ShapeFields(io, r, symbolId);
}

void Decode(SHAPE& r, const BYTE* in, DWORD size)
{
    DWORD symbolId = 0;
    Decode(r, in, size, symbolId);
    if (SHAPE_SYMBOL* s = GetShapeSymbol(&r))
        if (size >= 128)
            s->symbolId = IdToSymbolRef(symbolId);
}

}  // namespace record

}  // namespace bla
