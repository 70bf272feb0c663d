#include "BlaBinary.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "BlaRsrcMgr.h"
#include "BooAssert.h"
#include "BooString.h"
#include "Symbol.h"

namespace bla {

// --- little-endian fields ------------------------------------------------------------

namespace {

inline void Put32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

inline DWORD Get32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

inline void PutF(BYTE* p, float v)
{
    DWORD bits;
    std::memcpy(&bits, &v, 4);
    Put32(p, bits);
}

inline float GetF(const BYTE* p)
{
    const DWORD bits = Get32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void PutI(BYTE* p, INT32 v) { Put32(p, static_cast<DWORD>(v)); }
inline INT32 GetI(const BYTE* p) { return static_cast<INT32>(Get32(p)); }

// Strings are written up to their terminator and zero-padded; the last
// character is always a terminator, in memory as in the file.
inline void PutStr(BYTE* p, const char* s, size_t size)
{
    size_t n = 0;
    while (n + 1 < size && s[n])
        ++n;
    std::memcpy(p, s, n);
    std::memset(p + n, 0, size - n);
}

inline void GetStr(char* s, const BYTE* p, size_t size)
{
    std::memcpy(s, p, size);
    s[size - 1] = '\0';
}

inline void PutRect(BYTE* p, const boo::TSRECT<float>& r)
{
    PutF(p, r.x);
    PutF(p + 4, r.y);
    PutF(p + 8, r.width);
    PutF(p + 12, r.height);
}

inline void GetRect(boo::TSRECT<float>& r, const BYTE* p)
{
    r.x = GetF(p);
    r.y = GetF(p + 4);
    r.width = GetF(p + 8);
    r.height = GetF(p + 12);
}

}  // namespace

// --- record layouts ---------------------------------------------------------------------

namespace record {

void Encode(const FILE_HEADER& r, BYTE* out)
{
    Put32(out + 0, FILE_HEADER::FILE_SIZE);
    Put32(out + 4, r.version);
    Put32(out + 8, r.numImportLibraries);
    Put32(out + 12, r.numSymbols);
    Put32(out + 16, r.numScenes);
    PutF(out + 20, r.fps);
    PutF(out + 24, r.frameRate);
    PutRect(out + 28, r.rcBack);
    Put32(out + 44, r.clrBack);
}

void Decode(FILE_HEADER& r, const BYTE* in)
{
    r.sizeTotal_ = Get32(in + 0);
    r.version = Get32(in + 4);
    r.numImportLibraries = Get32(in + 8);
    r.numSymbols = Get32(in + 12);
    r.numScenes = Get32(in + 16);
    r.fps = GetF(in + 20);
    r.frameRate = GetF(in + 24);
    GetRect(r.rcBack, in + 28);
    r.clrBack = Get32(in + 44);
}

void Encode(const IMPORT_LIBRARY_HEADER& r, BYTE* out)
{
    Put32(out + 0, IMPORT_LIBRARY_HEADER::FILE_SIZE);
    PutStr(out + 4, r.fileName, IMPORT_LIBRARY_HEADER::NAME_SIZE);
}

void Decode(IMPORT_LIBRARY_HEADER& r, const BYTE* in)
{
    r.sizeTotal_ = Get32(in + 0);
    GetStr(r.fileName, in + 4, IMPORT_LIBRARY_HEADER::NAME_SIZE);
}

void Encode(const SYMBOL_HEADER& r, BYTE* out)
{
    Put32(out + 0, SYMBOL_HEADER::FILE_SIZE);
    PutStr(out + 4, r.name, SYMBOL_HEADER::NAME_SIZE);
    Put32(out + 68, r.symbolType);
    Put32(out + 72, r.guid);
    Put32(out + 76, r.libraryIdx);
}

void Decode(SYMBOL_HEADER& r, const BYTE* in)
{
    r.sizeTotal_ = Get32(in + 0);
    GetStr(r.name, in + 4, SYMBOL_HEADER::NAME_SIZE);
    r.symbolType = Get32(in + 68);
    r.guid = Get32(in + 72);
    r.libraryIdx = Get32(in + 76);
}

void Encode(const SCENE& r, BYTE* out)
{
    Put32(out + 0, SCENE::FILE_SIZE);
    PutStr(out + 4, r.name, SCENE::NAME_SIZE);
    Put32(out + 68, r.numLayers);
}

void Decode(SCENE& r, const BYTE* in)
{
    r.sizeTotal_ = Get32(in + 0);
    GetStr(r.name, in + 4, SCENE::NAME_SIZE);
    r.numLayers = Get32(in + 68);
}

void Encode(const LAYER& r, BYTE* out)
{
    Put32(out + 0, LAYER::FILE_SIZE);
    PutStr(out + 4, r.name, LAYER::NAME_SIZE);
    Put32(out + 68, r.numFrames);
}

void Decode(LAYER& r, const BYTE* in)
{
    r.sizeTotal_ = Get32(in + 0);
    GetStr(r.name, in + 4, LAYER::NAME_SIZE);
    r.numFrames = Get32(in + 68);
}

void Encode(const FRAME& r, BYTE* out, DWORD soundId)
{
    Put32(out + 0, FRAME::FILE_SIZE);
    PutStr(out + 4, r.name, FRAME::NAME_SIZE);
    Put32(out + 68, r.length);
    Put32(out + 72, r.numShapes);
    PutI(out + 76, r.motionTweenType);
    PutI(out + 80, r.motionTweenSpeed);
    Put32(out + 84, r.motionTweenDataSizeTotal);
    Put32(out + 88, r.scriptSizeTotal);
    Put32(out + 92, SOUND_DATA::FILE_SIZE);
    Put32(out + 96, soundId);
    Put32(out + 100, r.sound.effectType);
    Put32(out + 104, r.sound.looping);
    Put32(out + 108, r.sound.reserved);
    Put32(out + 112, r.sound.pan);
    Put32(out + 116, r.sound.freq);
}

void Encode(const FRAME& r, BYTE* out) { Encode(r, out, SymbolRefToId(r.sound.symbolId)); }

void Decode(FRAME& r, const BYTE* in, DWORD& soundId)
{
    r.sizeTotal_ = Get32(in + 0);
    GetStr(r.name, in + 4, FRAME::NAME_SIZE);
    r.length = Get32(in + 68);
    r.numShapes = Get32(in + 72);
    r.motionTweenType = GetI(in + 76);
    r.motionTweenSpeed = GetI(in + 80);
    r.motionTweenDataSizeTotal = Get32(in + 84);
    r.scriptSizeTotal = Get32(in + 88);
    // The embedded sound record has no size of its own to honour.
    r.sound.sizeTotal_ = SOUND_DATA::FILE_SIZE;
    soundId = Get32(in + 96);
    r.sound.effectType = Get32(in + 100);
    r.sound.looping = Get32(in + 104);
    r.sound.reserved = Get32(in + 108);
    r.sound.pan = Get32(in + 112);
    r.sound.freq = Get32(in + 116);
}

void Decode(FRAME& r, const BYTE* in)
{
    DWORD soundId = 0;
    Decode(r, in, soundId);
    r.sound.symbolId = IdToSymbolRef(soundId);
}

namespace {

inline void EncodeDrawingTool(const SHAPE_DRAWINGTOOL& r, BYTE* out)
{
    Put32(out + 124, r.thickness);
    Put32(out + 128, r.color);
    Put32(out + 132, r.fillColor);
}

}  // namespace

void Encode(const SHAPE& r, BYTE* out, DWORD symbolId)
{
    const DWORD size = ShapeSizeOfType(r.type);
    std::memset(out, 0, size > SHAPE::FILE_SIZE ? size : static_cast<DWORD>(SHAPE::FILE_SIZE));
    Put32(out + 0, size);
    Put32(out + 4, r.type);
    PutF(out + 8, r.x);
    PutF(out + 12, r.y);
    PutF(out + 16, r.xScale);
    PutF(out + 20, r.yScale);
    PutF(out + 24, r.xShear);
    PutF(out + 28, r.yShear);
    PutF(out + 32, r.rotateAngle);
    PutF(out + 36, r.alphaDepth);
    Put32(out + 40, r.colorValue);
    out[44] = r.hide;
    out[45] = r.blendType;
    PutF(out + 48, r.rotateOrigin.x);
    PutF(out + 52, r.rotateOrigin.y);
    PutStr(out + 56, r.name, SHAPE::NAME_SIZE);
    Put32(out + 120, r.rawDataSize);
    switch (r.type) {
    case SHAPE_TYPE_SYMBOL: {
        const SHAPE_SYMBOL& s = static_cast<const SHAPE_SYMBOL&>(r);
        Put32(out + 124, symbolId);
        PutRect(out + 128, s.rcClip);
        break;
    }
    case SHAPE_TYPE_LINE: {
        const SHAPE_LINE& s = static_cast<const SHAPE_LINE&>(r);
        EncodeDrawingTool(s, out);
        PutF(out + 136, s.cx);
        PutF(out + 140, s.cy);
        break;
    }
    case SHAPE_TYPE_POLYLINE: {
        const SHAPE_POLYLINE& s = static_cast<const SHAPE_POLYLINE&>(r);
        EncodeDrawingTool(s, out);
        Put32(out + 136, s.numPts);
        break;
    }
    case SHAPE_TYPE_LABEL: {
        const SHAPE_LABEL& s = static_cast<const SHAPE_LABEL&>(r);
        EncodeDrawingTool(s, out);
        PutF(out + 136, s.cx);
        PutF(out + 140, s.cy);
        PutStr(out + 144, s.fontName, SHAPE_LABEL::FONT_NAME_SIZE);
        Put32(out + 176, s.fontSize);
        Put32(out + 180, s.textAlign);
        break;
    }
    case SHAPE_TYPE_CIRCLE: {
        const SHAPE_CIRCLE& s = static_cast<const SHAPE_CIRCLE&>(r);
        EncodeDrawingTool(s, out);
        PutF(out + 136, s.radius);
        break;
    }
    default:
        break;
    }
}

void Encode(const SHAPE& r, BYTE* out)
{
    const SHAPE_SYMBOL* s = GetShapeSymbol(&r);
    Encode(r, out, s ? SymbolRefToId(s->symbolId) : 0);
}

void Decode(SHAPE& r, const BYTE* in, DWORD size, DWORD& symbolId)
{
    // A field is taken only when the stored record holds all of it.
    auto has = [size](DWORD end) { return size >= end; };
    symbolId = 0;
    if (has(4))
        r.sizeTotal_ = Get32(in + 0);
    if (has(8))
        r.type = Get32(in + 4);
    if (has(12))
        r.x = GetF(in + 8);
    if (has(16))
        r.y = GetF(in + 12);
    if (has(20))
        r.xScale = GetF(in + 16);
    if (has(24))
        r.yScale = GetF(in + 20);
    if (has(28))
        r.xShear = GetF(in + 24);
    if (has(32))
        r.yShear = GetF(in + 28);
    if (has(36))
        r.rotateAngle = GetF(in + 32);
    if (has(40))
        r.alphaDepth = GetF(in + 36);
    if (has(44))
        r.colorValue = Get32(in + 40);
    if (has(45))
        r.hide = in[44];
    if (has(46))
        r.blendType = in[45];
    if (has(48)) {
        r.pad_[0] = 0;
        r.pad_[1] = 0;
    }
    if (has(52))
        r.rotateOrigin.x = GetF(in + 48);
    if (has(56))
        r.rotateOrigin.y = GetF(in + 52);
    if (has(120))
        GetStr(r.name, in + 56, SHAPE::NAME_SIZE);
    if (has(124))
        r.rawDataSize = Get32(in + 120);

    SHAPE_DRAWINGTOOL* tool = GetShapeDrawingTool(&r);
    if (tool) {
        if (has(128))
            tool->thickness = Get32(in + 124);
        if (has(132))
            tool->color = Get32(in + 128);
        if (has(136))
            tool->fillColor = Get32(in + 132);
    }
    switch (r.type) {
    case SHAPE_TYPE_SYMBOL: {
        SHAPE_SYMBOL& s = static_cast<SHAPE_SYMBOL&>(r);
        if (has(128))
            symbolId = Get32(in + 124);
        if (has(132))
            s.rcClip.x = GetF(in + 128);
        if (has(136))
            s.rcClip.y = GetF(in + 132);
        if (has(140))
            s.rcClip.width = GetF(in + 136);
        if (has(144))
            s.rcClip.height = GetF(in + 140);
        break;
    }
    case SHAPE_TYPE_LINE: {
        SHAPE_LINE& s = static_cast<SHAPE_LINE&>(r);
        if (has(140))
            s.cx = GetF(in + 136);
        if (has(144))
            s.cy = GetF(in + 140);
        break;
    }
    case SHAPE_TYPE_POLYLINE: {
        SHAPE_POLYLINE& s = static_cast<SHAPE_POLYLINE&>(r);
        if (has(140))
            s.numPts = Get32(in + 136);
        break;
    }
    case SHAPE_TYPE_LABEL: {
        SHAPE_LABEL& s = static_cast<SHAPE_LABEL&>(r);
        if (has(140))
            s.cx = GetF(in + 136);
        if (has(144))
            s.cy = GetF(in + 140);
        if (has(176))
            GetStr(s.fontName, in + 144, SHAPE_LABEL::FONT_NAME_SIZE);
        if (has(180))
            s.fontSize = Get32(in + 176);
        if (has(184))
            s.textAlign = Get32(in + 180);
        break;
    }
    case SHAPE_TYPE_CIRCLE: {
        SHAPE_CIRCLE& s = static_cast<SHAPE_CIRCLE&>(r);
        if (has(140))
            s.radius = GetF(in + 136);
        break;
    }
    default:
        break;
    }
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

// --- reading ---------------------------------------------------------------------------

namespace {

// Bytes left between the position and the end; a position outside the file
// leaves none. Byte runs whose length a file states are checked against this
// before anything is allocated for them.
unsigned long Remaining(boo::IBaseFile* file)
{
    const long pos = file->Seek(0, boo::SEEK_TYPE_CURRENT);
    const unsigned long size = file->GetSize();
    if (pos < 0 || static_cast<unsigned long>(pos) >= size)
        return 0;
    return size - static_cast<unsigned long>(pos);
}

bool ReadExact(boo::IBaseFile* file, void* buffer, unsigned long count)
{
    return count == 0 || file->Read(buffer, count) == count;
}

bool ReadRun(boo::IBaseFile* file, std::vector<BYTE>& out, DWORD count)
{
    out.clear();
    if (count == 0)
        return true;
    if (count > Remaining(file))
        return false;
    out.resize(count);
    return ReadExact(file, out.data(), count);
}

bool ReadText(boo::IBaseFile* file, std::string& out, DWORD count)
{
    out.clear();
    if (count == 0)
        return true;
    if (count > Remaining(file))
        return false;
    out.resize(count);
    return ReadExact(file, &out[0], count);
}

bool Skip(boo::IBaseFile* file, DWORD count)
{
    if (count != 0)
        file->Seek(static_cast<long>(count), boo::SEEK_TYPE_CURRENT);
    return true;
}

// A fixed record of known size K: K bytes, then whatever a larger stored record
// holds beyond them is skipped. A stored size below K cannot be a record of
// this kind (the position would move backwards), so it fails the load.
template <size_t K>
bool ReadFixed(boo::IBaseFile* file, BYTE (&buffer)[K])
{
    if (!ReadExact(file, buffer, K))
        return false;
    const DWORD stored = Get32(buffer);
    if (stored < K)
        return false;
    return Skip(file, stored - static_cast<DWORD>(K));
}

// Symbol lookups by guid while one document's scenes are read.
struct LoadIndex {
    const BlaData* data;
    std::unordered_map<DWORD, ISymbol*> byId;
    LoadIndex* previous;
};
LoadIndex* s_loadIndex = nullptr;

class ScopedLoadIndex {
public:
    explicit ScopedLoadIndex(const BlaData* data)
    {
        m_index.data = data;
        for (const SymbolEntry& entry : data->symbols_)
            m_index.byId.emplace(entry.first.guid, entry.second.GetPtr());  // first match wins
        m_index.previous = s_loadIndex;
        s_loadIndex = &m_index;
    }
    ~ScopedLoadIndex() { s_loadIndex = m_index.previous; }

private:
    LoadIndex m_index;
};

ISymbol* FindSymbol(const BlaData* data, DWORD id)
{
    if (id == 0)
        return nullptr;
    if (s_loadIndex && s_loadIndex->data == data) {
        auto it = s_loadIndex->byId.find(id);
        return it == s_loadIndex->byId.end() ? nullptr : it->second;
    }
    return data->FindSymbolById(id);
}

// A frame sound must be a sound: the player starts it as one.
ISymbol* FindSound(const BlaData* data, DWORD id)
{
    ISymbol* symbol = FindSymbol(data, id);
    return symbol && symbol->GetType() == SYMBOL_TYPE_SOUND ? symbol : nullptr;
}

bool ReadShape(BlaData* data, boo::IBaseFile* file, FrameEntry* frame)
{
    // The common part first, to learn the kind.
    BYTE common[SHAPE::FILE_SIZE];
    if (!ReadExact(file, common, SHAPE::FILE_SIZE))
        return false;
    const DWORD stored = Get32(common);
    // A record must at least hold its size and code; anything shorter would
    // leave the reader where it was and read the same bytes again.
    if (stored < 8)
        return false;
    SHAPE* shape = CreateShape(static_cast<int>(Get32(common + 4)));
    if (!shape)
        return false;
    ShapeEntry* entry = new ShapeEntry();
    entry->shape_ = shape;
    frame->shapes_.push_back(entry);

    // The stored bytes are laid over the new record byte for byte: a record
    // stored shorter than its kind keeps the defaults in its tail (also in the
    // unread bytes of a field it cuts), a longer one is skipped to its end.
    const DWORD kind = shape->sizeTotal_;
    const DWORD taken = stored < kind ? stored : kind;
    BYTE buffer[record::kMaxShapeSize];
    record::Encode(*shape, buffer, 0);
    if (taken <= SHAPE::FILE_SIZE) {
        std::memcpy(buffer, common, taken);
        file->Seek(static_cast<long>(taken) - SHAPE::FILE_SIZE, boo::SEEK_TYPE_CURRENT);
    } else {
        std::memcpy(buffer, common, SHAPE::FILE_SIZE);
        if (!ReadExact(file, buffer + SHAPE::FILE_SIZE, taken - SHAPE::FILE_SIZE))
            return false;
    }
    DWORD symbolId = 0;
    record::Decode(*shape, buffer, kind, symbolId);
    Skip(file, stored - taken);
    shape->sizeTotal_ = kind;
    if (SHAPE_SYMBOL* s = GetShapeSymbol(shape))
        s->symbolId = FindSymbol(data, symbolId);
    return ReadRun(file, entry->rawData_, shape->rawDataSize);
}

bool ReadFrame(BlaData* data, boo::IBaseFile* file, LayerEntry* layer)
{
    BYTE buffer[FRAME::FILE_SIZE];
    if (!ReadFixed(file, buffer))
        return false;
    FrameEntry* frame = new FrameEntry();
    layer->frames_.push_back(frame);
    DWORD soundId = 0;
    record::Decode(frame->frame_, buffer, soundId);
    frame->frame_.sizeTotal_ = FRAME::FILE_SIZE;
    frame->frame_.sound.symbolId = FindSound(data, soundId);
    for (DWORD i = 0; i < frame->frame_.numShapes; ++i)
        if (!ReadShape(data, file, frame))
            return false;
    if (!ReadRun(file, frame->motionTweenData_, frame->frame_.motionTweenDataSizeTotal))
        return false;
    return ReadText(file, frame->script_, frame->frame_.scriptSizeTotal);
}

bool ReadLayer(BlaData* data, boo::IBaseFile* file, SceneEntry* scene)
{
    BYTE buffer[LAYER::FILE_SIZE];
    if (!ReadFixed(file, buffer))
        return false;
    LayerEntry* layer = new LayerEntry();
    scene->layers_.push_back(layer);
    record::Decode(layer->layer_, buffer);
    layer->layer_.sizeTotal_ = LAYER::FILE_SIZE;
    for (DWORD i = 0; i < layer->layer_.numFrames; ++i)
        if (!ReadFrame(data, file, layer))
            return false;
    return true;
}

// The body of an imported symbol repeats what the library holds. It is read
// past without touching the shared symbol, which belongs to the library:
// loading it again would add its timeline a second time or take a second
// hold on its media.
BOOL SkipImportedBody(BlaData* data, boo::IBaseFile* file, ISymbol* symbol)
{
    switch (symbol->GetType()) {
    case SYMBOL_TYPE_IMAGE:
    case SYMBOL_TYPE_SOUND: {
        BYTE length = 0;
        if (file->Read(&length, 1) < 1)
            return FALSE;
        std::vector<BYTE> name;
        return ReadRun(file, name, length) ? TRUE : FALSE;
    }
    case SYMBOL_TYPE_MOVIECLIP: {
        SceneEntry scratch;
        return LoadScene(data, file, &scratch);
    }
    default:
        return symbol->LoadRaw(data, file);
    }
}

// GetSymbol for the symbol records of one document: the same answer (the
// library's first symbol of that name, the library loaded if needed), from a
// name index per library instead of a walk of its table per record, so that a
// table of many imported symbols loads in linear time. A library's table only
// grows while this document loads (it may be this very document, or one that
// imports it), so the index takes in new entries as they appear.
class ImportedSymbols {
public:
    SymbolPtr Find(const std::vector<BlaHandle>& libraries, size_t position, const char* name)
    {
        BlaData* library = libraries[position].IsNull() ? nullptr : GetBlaRsrcMgr()->Get(libraries[position]);
        if (!library)
            return SymbolPtr();
        if (position >= m_index.size())
            m_index.resize(position + 1);
        Index& index = m_index[position];
        if (index.library != library || index.indexed > library->symbols_.size())
            index = Index{library, 0, {}};
        for (; index.indexed < library->symbols_.size(); ++index.indexed) {
            const char* entry = library->symbols_[index.indexed].first.name;
            index.byName.emplace(std::string(entry, strnlen(entry, SYMBOL_HEADER::NAME_SIZE)), index.indexed);
        }
        auto found = index.byName.find(name);
        return found == index.byName.end() ? SymbolPtr() : library->symbols_[found->second].second;
    }

private:
    struct Index {
        const BlaData* library;
        size_t indexed;
        std::unordered_map<std::string, size_t> byName;  // first position of each name
    };
    std::vector<Index> m_index;
};

}  // namespace

BOOL LoadScene(BlaData* data, boo::IBaseFile* file, SceneEntry* scene)
{
    if (!data || !file || !scene)
        return FALSE;
    BYTE buffer[SCENE::FILE_SIZE];
    if (!ReadFixed(file, buffer))
        return FALSE;
    record::Decode(scene->scene_, buffer);
    scene->scene_.sizeTotal_ = SCENE::FILE_SIZE;
    const size_t before = scene->layers_.size();
    for (DWORD i = 0; i < scene->scene_.numLayers; ++i) {
        if (!ReadLayer(data, file, scene)) {
            for (size_t j = before; j < scene->layers_.size(); ++j)
                delete scene->layers_[j];
            scene->layers_.resize(before);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL LoadFileImpl(boo::IBaseFile* file, BlaData* data)
{
    BYTE header[FILE_HEADER::FILE_SIZE];
    if (!ReadFixed(file, header))
        return FALSE;
    record::Decode(static_cast<FILE_HEADER&>(*data), header);
    data->sizeTotal_ = FILE_HEADER::FILE_SIZE;

    for (DWORD i = 0; i < data->numImportLibraries; ++i) {
        BYTE buffer[IMPORT_LIBRARY_HEADER::FILE_SIZE];
        if (i >= kMaxImportLibraries || !ReadFixed(file, buffer))
            return FALSE;
        IMPORT_LIBRARY_HEADER library;
        record::Decode(library, buffer);
        const BlaHandle handle = LoadLib(library.fileName);
        if (handle.IsNull())
            return FALSE;
        data->importLibraries_.push_back(handle);
    }

    ImportedSymbols imported;
    for (DWORD i = 0; i < data->numSymbols; ++i) {
        BYTE buffer[SYMBOL_HEADER::FILE_SIZE];
        if (!ReadFixed(file, buffer))
            return FALSE;
        SYMBOL_HEADER header;
        record::Decode(header, buffer);
        header.sizeTotal_ = SYMBOL_HEADER::FILE_SIZE;
        if (header.libraryIdx >= 1) {
            if (header.libraryIdx > data->importLibraries_.size())
                return FALSE;
            SymbolPtr symbol = imported.Find(data->importLibraries_, header.libraryIdx - 1, header.name);
            if (!symbol.GetPtr())
                return FALSE;
            data->symbols_.emplace_back(header, symbol);
        } else {
            ISymbol* symbol = CreateSymbol(static_cast<int>(header.symbolType));
            if (!symbol)
                return FALSE;
            symbol->SetName(header.name);
            data->symbols_.emplace_back(header, SymbolPtr(symbol));
        }
    }

    ScopedLoadIndex index(data);
    for (size_t i = 0; i < data->symbols_.size(); ++i) {
        ISymbol* symbol = data->symbols_[i].second.GetPtr();
        const BOOL ok = data->symbols_[i].first.libraryIdx >= 1 ? SkipImportedBody(data, file, symbol)
                                                                : symbol->LoadRaw(data, file);
        if (!ok)
            return FALSE;
    }

    for (DWORD i = 0; i < data->numScenes; ++i) {
        SceneEntry* scene = new SceneEntry();
        if (!LoadScene(data, file, scene)) {
            delete scene;
            return FALSE;
        }
        data->scenes_.push_back(scene);
    }
    return TRUE;
}

BOOL LoadFile(boo::IBaseFile* file, BlaData* data)
{
    if (!file || !data)
        return FALSE;
    BYTE words[8] = {};
    const unsigned long got = file->Read(words, sizeof(words));
    file->Seek(0, boo::SEEK_TYPE_BEGIN);
    const BOOL ok = (got == sizeof(words) && Get32(words + 4) == kBlaMagic) ? LoadFileImpl(file, data)
                                                                              : LoadXMLImpl(file, data);
    LimitClipNesting(data);
    return ok;
}

// --- symbol references -------------------------------------------------------------------

ISymbol* FindSymbolById(const BlaData* data, DWORD id) { return data ? data->FindSymbolById(id) : nullptr; }

int IndexOfSymbol(const BlaData* data, const ISymbol* symbol) { return data ? data->IndexOfSymbol(symbol) : -1; }

void SymbolPtrToSymbolId(BlaData* data, SceneEntry* scene)
{
    auto toId = [data](ISymbol* symbol) -> ISymbol* {
        if (!symbol)
            return nullptr;
        const int idx = data->IndexOfSymbol(symbol);
        BOO_ASSERT_IN("Classes/bla/Bla", idx >= 0);
        return IdToSymbolRef(data->symbols_[idx].first.guid);
    };
    for (LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        for (FrameEntry* frame : layer->frames_) {
            if (!frame)
                continue;
            frame->frame_.sound.symbolId = toId(frame->frame_.sound.symbolId);
            for (ShapeEntry* entry : frame->shapes_)
                if (SHAPE_SYMBOL* s = entry ? GetShapeSymbol(entry->shape_) : nullptr)
                    s->symbolId = toId(s->symbolId);
        }
    }
}

void SymbolIdToSymbolPtr(BlaData* data, SceneEntry* scene)
{
    for (LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        for (FrameEntry* frame : layer->frames_) {
            if (!frame)
                continue;
            SOUND_DATA& sound = frame->frame_.sound;
            sound.symbolId = FindSound(data, SymbolRefToId(sound.symbolId));
            for (ShapeEntry* entry : frame->shapes_)
                if (SHAPE_SYMBOL* s = entry ? GetShapeSymbol(entry->shape_) : nullptr)
                    s->symbolId = FindSymbol(data, SymbolRefToId(s->symbolId));
        }
    }
}

void AssignSymbolIds(BlaData* data)
{
    std::unordered_set<DWORD> used;
    for (const SymbolEntry& entry : data->symbols_)
        used.insert(entry.first.guid);
    for (SymbolEntry& entry : data->symbols_) {
        if (entry.first.guid != 0)
            continue;
        DWORD candidate = 0;
        do {
            const unsigned long long r1 = static_cast<unsigned long long>(lrand48());
            const unsigned long long r2 = static_cast<unsigned long long>(lrand48());
            candidate = static_cast<DWORD>((r1 << 16) | r2);
        } while (candidate == 0 || used.count(candidate));
        entry.first.guid = candidate;
        used.insert(candidate);
    }
}

// --- writing -----------------------------------------------------------------------------

namespace {

// The guids of one document's symbols while it is written. References are
// turned into guids as records are encoded, so the records in memory keep
// their pointers throughout, whatever happens to the save.
struct SaveIndex {
    const BlaData* data;
    std::unordered_map<const ISymbol*, DWORD> guidOf;
    // Writing the body of an imported movie clip: its timeline belongs to the
    // library and may use symbols this document does not list; those are
    // written as no symbol.
    bool imported;
    SaveIndex* previous;
};
SaveIndex* s_saveIndex = nullptr;

class ScopedSaveIndex {
public:
    explicit ScopedSaveIndex(const BlaData* data)
    {
        m_index.data = data;
        for (const SymbolEntry& entry : data->symbols_)
            m_index.guidOf.emplace(entry.second.GetPtr(), entry.first.guid);  // first match wins
        m_index.imported = false;
        m_index.previous = s_saveIndex;
        s_saveIndex = &m_index;
    }
    ~ScopedSaveIndex() { s_saveIndex = m_index.previous; }
    SaveIndex& Get() { return m_index; }

private:
    SaveIndex m_index;
};

DWORD GuidOf(const BlaData* data, const ISymbol* symbol)
{
    if (!symbol)
        return 0;
    int idx = -1;
    if (s_saveIndex && s_saveIndex->data == data) {
        auto it = s_saveIndex->guidOf.find(symbol);
        if (it != s_saveIndex->guidOf.end())
            return it->second;
        if (s_saveIndex->imported)
            return 0;
    } else {
        idx = data->IndexOfSymbol(symbol);
    }
    BOO_ASSERT_IN("Classes/bla/Bla", idx >= 0);
    return data->symbols_[idx].first.guid;
}

bool WriteAll(boo::IBaseFile* file, const void* buffer, unsigned long count)
{
    return count == 0 || file->Write(buffer, count) == count;
}

template <typename T>
size_t CountLive(const std::vector<T*>& items)
{
    size_t n = 0;
    for (T* item : items)
        n += item ? 1 : 0;
    return n;
}

bool WriteShape(const BlaData* data, boo::IBaseFile* file, ShapeEntry* entry)
{
    SHAPE* shape = entry->shape_;
    const DWORD size = shape ? ShapeSizeOfType(shape->type) : 0;
    if (size == 0)
        return false;
    shape->rawDataSize = static_cast<DWORD>(entry->rawData_.size());
    const SHAPE_SYMBOL* s = GetShapeSymbol(shape);
    BYTE buffer[record::kMaxShapeSize];
    record::Encode(*shape, buffer, s ? GuidOf(data, s->symbolId) : 0);
    return WriteAll(file, buffer, size) && WriteAll(file, entry->rawData_.data(), entry->rawData_.size());
}

bool WriteFrame(const BlaData* data, boo::IBaseFile* file, FrameEntry* frame)
{
    FRAME& r = frame->frame_;
    r.numShapes = static_cast<DWORD>(CountLive(frame->shapes_));
    r.motionTweenDataSizeTotal = static_cast<DWORD>(frame->motionTweenData_.size());
    r.scriptSizeTotal = static_cast<DWORD>(frame->script_.size());
    // Only a sound is written as the frame's sound: the reader would drop any
    // other symbol there, and the saved bytes would then not survive a reload.
    const DWORD soundId = GuidOf(data, r.sound.symbolId);
    BYTE buffer[FRAME::FILE_SIZE];
    record::Encode(r, buffer, r.sound.symbolId && r.sound.symbolId->GetType() == SYMBOL_TYPE_SOUND ? soundId : 0);
    if (!WriteAll(file, buffer, sizeof(buffer)))
        return false;
    for (ShapeEntry* entry : frame->shapes_)
        if (entry && !WriteShape(data, file, entry))
            return false;
    return WriteAll(file, frame->motionTweenData_.data(), frame->motionTweenData_.size()) &&
           WriteAll(file, frame->script_.data(), frame->script_.size());
}

bool WriteScene(const BlaData* data, boo::IBaseFile* file, SceneEntry* scene)
{
    scene->scene_.numLayers = static_cast<DWORD>(CountLive(scene->layers_));
    BYTE buffer[SCENE::FILE_SIZE];
    record::Encode(scene->scene_, buffer);
    if (!WriteAll(file, buffer, sizeof(buffer)))
        return false;
    for (LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        layer->layer_.numFrames = static_cast<DWORD>(CountLive(layer->frames_));
        BYTE layerBuffer[LAYER::FILE_SIZE];
        record::Encode(layer->layer_, layerBuffer);
        if (!WriteAll(file, layerBuffer, sizeof(layerBuffer)))
            return false;
        for (FrameEntry* frame : layer->frames_)
            if (frame && !WriteFrame(data, file, frame))
                return false;
    }
    return true;
}

}  // namespace

BOOL SaveScene(BlaData* data, boo::IBaseFile* file, SceneEntry* scene)
{
    if (!data || !file || !scene)
        return FALSE;
    return WriteScene(data, file, scene) ? TRUE : FALSE;
}

BOOL SaveFileImpl(boo::IBaseFile* file, BlaData* data)
{
    ScopedSaveIndex index(data);

    FILE_HEADER header = *data;
    header.version = kBlaMagic;
    header.numImportLibraries = static_cast<DWORD>(data->importLibraries_.size());
    header.numSymbols = static_cast<DWORD>(data->symbols_.size());
    header.numScenes = static_cast<DWORD>(CountLive(data->scenes_));
    BYTE headerBuffer[FILE_HEADER::FILE_SIZE];
    record::Encode(header, headerBuffer);
    if (!WriteAll(file, headerBuffer, sizeof(headerBuffer)))
        return FALSE;

    for (BlaHandle handle : data->importLibraries_) {
        IMPORT_LIBRARY_HEADER library;
        if (!handle.IsNull()) {
            BlaRsrc* entry = GetBlaRsrcMgr()->Acquire(handle);
            if (entry)
                boo::StringCopy(library.fileName, boo::FileUtil::GetOnlyFileName(entry->GetFileName()),
                                IMPORT_LIBRARY_HEADER::NAME_SIZE);
        }
        BYTE buffer[IMPORT_LIBRARY_HEADER::FILE_SIZE];
        record::Encode(library, buffer);
        if (!WriteAll(file, buffer, sizeof(buffer)))
            return FALSE;
    }

    for (const SymbolEntry& entry : data->symbols_) {
        BYTE buffer[SYMBOL_HEADER::FILE_SIZE];
        record::Encode(entry.first, buffer);
        if (!WriteAll(file, buffer, sizeof(buffer)))
            return FALSE;
    }

    for (SymbolEntry& entry : data->symbols_) {
        index.Get().imported = entry.first.libraryIdx >= 1;
        const BOOL ok = entry.second->SaveRaw(data, file);
        index.Get().imported = false;
        if (!ok)
            return FALSE;
    }

    for (SceneEntry* scene : data->scenes_)
        if (scene && !SaveScene(data, file, scene))
            return FALSE;
    return TRUE;
}

BOOL SaveFile(boo::IBaseFile* file, BlaData* data, int asXml)
{
    if (!file || !data)
        return FALSE;
    AssignSymbolIds(data);
    // The document's own counts follow its lists once it has been saved, in
    // either form, like the counts of its scenes, layers and frames.
    data->numImportLibraries = static_cast<DWORD>(data->importLibraries_.size());
    data->numSymbols = static_cast<DWORD>(data->symbols_.size());
    data->numScenes = static_cast<DWORD>(CountLive(data->scenes_));
    return asXml ? SaveXMLImpl(file, data) : SaveFileImpl(file, data);
}

// --- clip nesting ---------------------------------------------------------------------------

namespace {

class NestingLimiter {
public:
    // Height of a clip: 1 + the largest height among the clips it instances.
    int Visit(CBaseSymbolMovieClip* clip, int depth)
    {
        auto done = m_height.find(clip);
        if (done != m_height.end())
            return done->second;
        m_onPath.insert(clip);
        int height = 1;
        for (LayerEntry* layer : clip->sceneEntry_.layers_) {
            if (!layer)
                continue;
            for (FrameEntry* frame : layer->frames_) {
                if (!frame)
                    continue;
                for (ShapeEntry* entry : frame->shapes_) {
                    SHAPE_SYMBOL* s = entry ? GetShapeSymbol(entry->shape_) : nullptr;
                    CBaseSymbolMovieClip* child = s ? AsClip(s->symbolId) : nullptr;
                    if (!child)
                        continue;
                    if (m_onPath.count(child) || depth + 1 >= kMaxClipNesting) {
                        s->symbolId = nullptr;
                        continue;
                    }
                    const int h = Visit(child, depth + 1);
                    if (depth + 1 + h > kMaxClipNesting) {
                        s->symbolId = nullptr;
                        continue;
                    }
                    if (h + 1 > height)
                        height = h + 1;
                }
            }
        }
        m_onPath.erase(clip);
        m_height[clip] = height;
        return height;
    }

    static CBaseSymbolMovieClip* AsClip(ISymbol* symbol)
    {
        if (!symbol || symbol->GetType() != SYMBOL_TYPE_MOVIECLIP)
            return nullptr;
        return dynamic_cast<CBaseSymbolMovieClip*>(symbol);
    }

private:
    std::unordered_map<CBaseSymbolMovieClip*, int> m_height;
    std::unordered_set<CBaseSymbolMovieClip*> m_onPath;
};

}  // namespace

void LimitClipNesting(BlaData* data)
{
    if (!data)
        return;
    NestingLimiter limiter;
    for (SymbolEntry& entry : data->symbols_)
        if (CBaseSymbolMovieClip* clip = NestingLimiter::AsClip(entry.second.GetPtr()))
            limiter.Visit(clip, 0);
}

}  // namespace bla
