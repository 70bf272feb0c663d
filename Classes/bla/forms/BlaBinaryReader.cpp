// Reading the binary form: records in file order, every count and length
// checked against what the file still holds before anything is allocated.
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

// A skip past the end lands one byte beyond it, where every later read fails
// as it would at the far position: a file offset is a 32-bit long on 32-bit
// hosts, and a count above its range would move the position backwards.
bool Skip(boo::IBaseFile* file, DWORD count)
{
    if (count == 0)
        return true;
    const unsigned long left = Remaining(file);
    file->Seek(static_cast<long>(count <= left ? count : left + 1), boo::SEEK_TYPE_CURRENT);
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
    const DWORD stored = record::Get32(buffer);
    if (stored < K)
        return false;
    return Skip(file, stored - static_cast<DWORD>(K));
}

// Symbol lookups by guid while one document's scenes are read. It sits in
// the document's form-index slot for the length of the read.
struct LoadIndex : FormIndex {
    LoadIndex() : FormIndex(BINARY_LOAD) { }
    std::unordered_map<DWORD, ISymbol*> byId;
};

class ScopedLoadIndex {
public:
    explicit ScopedLoadIndex(const BlaData* data) : m_data(data), m_previous(data->formIndex_)
    {
        for (const SymbolEntry& entry : data->symbols_)
            m_index.byId.emplace(entry.first.guid, entry.second.GetPtr());  // first match wins
        data->formIndex_ = &m_index;
    }
    ~ScopedLoadIndex() { m_data->formIndex_ = m_previous; }
    ScopedLoadIndex(const ScopedLoadIndex&) = delete;
    ScopedLoadIndex& operator=(const ScopedLoadIndex&) = delete;

private:
    const BlaData* m_data;
    FormIndex* m_previous;
    LoadIndex m_index;
};

ISymbol* FindSymbol(const BlaData* data, DWORD id)
{
    if (id == 0)
        return nullptr;
    if (data->formIndex_ && data->formIndex_->kind == FormIndex::BINARY_LOAD) {
        const LoadIndex* index = static_cast<const LoadIndex*>(data->formIndex_);
        auto it = index->byId.find(id);
        return it == index->byId.end() ? nullptr : it->second;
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
    const DWORD stored = record::Get32(common);
    // A record must at least hold its size and code; anything shorter would
    // leave the reader where it was and read the same bytes again.
    if (stored < 8)
        return false;
    SHAPE* shape = CreateShape(static_cast<int>(record::Get32(common + 4)));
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
            index = Index {library, 0, {}};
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
    const BOOL ok = (got == sizeof(words) && record::Get32(words + 4) == kBlaMagic) ? LoadFileImpl(file, data)
                                                                                    : LoadXMLImpl(file, data);
    LimitClipNesting(data);
    return ok;
}

// --- symbol references -------------------------------------------------------------------

ISymbol* FindSymbolById(const BlaData* data, DWORD id)
{
    return data ? data->FindSymbolById(id) : nullptr;
}

int IndexOfSymbol(const BlaData* data, const ISymbol* symbol)
{
    return data ? data->IndexOfSymbol(symbol) : -1;
}

void SymbolPtrToSymbolId(BlaData* data, SceneEntry* scene)
{
    auto toId = [data](ISymbol* symbol) -> ISymbol* {
        if (!symbol)
            return nullptr;
        const int idx = data->IndexOfSymbol(symbol);
        BOO_ASSERT_IN("Classes/bla/Bla", idx >= 0);
        return IdToSymbolRef(data->symbols_[idx].first.guid);
    };
    ForEachFrame(*scene, [&](FrameEntry& frame) {
        frame.frame_.sound.symbolId = toId(frame.frame_.sound.symbolId);
        ForEachSymbolShape(frame, [&](SHAPE_SYMBOL& s) { s.symbolId = toId(s.symbolId); });
    });
}

void SymbolIdToSymbolPtr(BlaData* data, SceneEntry* scene)
{
    ForEachFrame(*scene, [&](FrameEntry& frame) {
        SOUND_DATA& sound = frame.frame_.sound;
        sound.symbolId = FindSound(data, SymbolRefToId(sound.symbolId));
        ForEachSymbolShape(frame, [&](SHAPE_SYMBOL& s) { s.symbolId = FindSymbol(data, SymbolRefToId(s.symbolId)); });
    });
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

}  // namespace bla
