// Writing the binary form: the document's records in file order, references
// written as the guids of the symbols they name.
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

// --- writing -----------------------------------------------------------------------------

namespace {

// The guids of one document's symbols while it is written. References are
// turned into guids as records are encoded, so the records in memory keep
// their pointers throughout, whatever happens to the save.
// It sits in the document's form-index slot for the length of the write.
struct SaveIndex : FormIndex {
    SaveIndex() : FormIndex(BINARY_SAVE) { }
    std::unordered_map<const ISymbol*, DWORD> guidOf;
    // Writing the body of an imported movie clip: its timeline belongs to the
    // library and may use symbols this document does not list; those are
    // written as no symbol.
    bool imported = false;
};

class ScopedSaveIndex {
public:
    explicit ScopedSaveIndex(const BlaData* data) : m_data(data), m_previous(data->formIndex_)
    {
        for (const SymbolEntry& entry : data->symbols_)
            m_index.guidOf.emplace(entry.second.GetPtr(), entry.first.guid);  // first match wins
        data->formIndex_ = &m_index;
    }
    ~ScopedSaveIndex() { m_data->formIndex_ = m_previous; }
    ScopedSaveIndex(const ScopedSaveIndex&) = delete;
    ScopedSaveIndex& operator=(const ScopedSaveIndex&) = delete;
    SaveIndex& Get() { return m_index; }

private:
    const BlaData* m_data;
    FormIndex* m_previous;
    SaveIndex m_index;
};

DWORD GuidOf(const BlaData* data, const ISymbol* symbol)
{
    if (!symbol)
        return 0;
    int idx = -1;
    if (data->formIndex_ && data->formIndex_->kind == FormIndex::BINARY_SAVE) {
        const SaveIndex* index = static_cast<const SaveIndex*>(data->formIndex_);
        auto it = index->guidOf.find(symbol);
        if (it != index->guidOf.end())
            return it->second;
        if (index->imported)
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
    r.numShapes = CountLive(frame->shapes_);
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
    scene->scene_.numLayers = CountLive(scene->layers_);
    BYTE buffer[SCENE::FILE_SIZE];
    record::Encode(scene->scene_, buffer);
    if (!WriteAll(file, buffer, sizeof(buffer)))
        return false;
    for (LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        layer->layer_.numFrames = CountLive(layer->frames_);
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
    header.numScenes = CountLive(data->scenes_);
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
    data->numScenes = CountLive(data->scenes_);
    return asXml ? SaveXMLImpl(file, data, asXml == kXmlReadable) : SaveFileImpl(file, data);
}

}  // namespace bla
