/*
 * Image and sound symbols persist only a media file name and, when read back, pass it to
 * LoadFromFileName, so their load succeeds only if that call does. Movie clips hand their one
 * scene to the shared scene readers and writers, raw or XML. The second half walks clips inside
 * clips: listing checks only the chain of clips now open, so repeated instances stay in the list,
 * while removal keeps a set of visited clips and edits each nested one once. Both stop descending
 * at kMaxClipNesting.
 */
#include "Symbol.h"

#include <tinyxml.h>

#include <algorithm>
#include <unordered_set>

#include "BlaBinary.h"
#include "BlaXml.h"
#include "Context.h"
#include "Transform.h"

namespace bla {

namespace {

// The whole raw form of image and sound symbols: one length byte, then the
// media file name without terminator.
BOOL SaveNameRecord(const std::string& name, boo::IBaseFile* file)
{
    // The length byte cannot describe a longer name; cutting it would change
    // which media the symbol names.
    if (name.size() > 255)
        return FALSE;
    const BYTE length = static_cast<BYTE>(name.size());
    if (file->Write(&length, 1) != 1)
        return FALSE;
    // An empty name is complete after its zero length byte. A partial write of the name fails the
    // save.
    return length == 0 || file->Write(name.data(), length) == length;
}

BOOL LoadNameRecord(std::string& name, boo::IBaseFile* file)
{
    BYTE length = 0;
    if (file->Read(&length, 1) < 1)
        return FALSE;
    name.clear();
    // A BYTE is at most 255, so the buffer holds any length the file can state. The name is
    // cleared before the read, so a truncated record leaves it empty.
    char buffer[255];
    if (length != 0 && file->Read(buffer, length) != length)
        return FALSE;
    name.assign(buffer, length);
    return TRUE;
}

// Gives an empty string instead of null, because the callers assign the result to a std::string,
// which must not be given null. A missing attribute therefore reaches LoadFromFileName as an empty
// name.
const char* FileNameAttribute(TiXmlElement* element)
{
    const char* value = element ? element->Attribute("fileName") : nullptr;
    return value ? value : "";
}

}  // namespace

// --- images ---------------------------------------------------------------------

BOOL CBaseSymbolImage::SaveRaw(BlaData*, boo::IBaseFile* file)
{
    return SaveNameRecord(fileName_, file);
}

BOOL CBaseSymbolImage::LoadRaw(BlaData*, boo::IBaseFile* file)
{
    if (!LoadNameRecord(fileName_, file))
        return FALSE;
    // fileName_ is already replaced at this point, and a failed media load does not restore the
    // old name.
    return LoadFromFileName(fileName_.c_str());
}

BOOL CBaseSymbolImage::SaveXML(BlaData*, TiXmlElement* element)
{
    element->SetAttribute("fileName", fileName_.c_str());
    return TRUE;
}

BOOL CBaseSymbolImage::LoadXML(BlaData*, TiXmlElement* element)
{
    fileName_ = FileNameAttribute(element);
    return LoadFromFileName(fileName_.c_str());
}

// --- sounds ---------------------------------------------------------------------

BOOL CBaseSymbolSound::SaveRaw(BlaData*, boo::IBaseFile* file)
{
    return SaveNameRecord(fileName_, file);
}

BOOL CBaseSymbolSound::LoadRaw(BlaData*, boo::IBaseFile* file)
{
    if (!LoadNameRecord(fileName_, file))
        return FALSE;
    return LoadFromFileName(fileName_.c_str());
}

BOOL CBaseSymbolSound::SaveXML(BlaData*, TiXmlElement* element)
{
    element->SetAttribute("fileName", fileName_.c_str());
    return TRUE;
}

BOOL CBaseSymbolSound::LoadXML(BlaData*, TiXmlElement* element)
{
    fileName_ = FileNameAttribute(element);
    return LoadFromFileName(fileName_.c_str());
}

// --- movie clips ------------------------------------------------------------------

boo::TSRECT<float> CBaseSymbolMovieClip::GetBound() const
{
    return GetSceneShapeBound(&sceneEntry_);
}

BOOL CBaseSymbolMovieClip::SaveRaw(BlaData* data, boo::IBaseFile* file)
{
    return SaveScene(data, file, &sceneEntry_);
}

// Sound and shape references in the scene are looked up by guid in data, so the symbols they name
// must already be in its table. LoadFileImpl therefore creates all symbol objects before it loads
// the first body; a clip may then refer to one that comes later.
BOOL CBaseSymbolMovieClip::LoadRaw(BlaData* data, boo::IBaseFile* file)
{
    return LoadScene(data, file, &sceneEntry_);
}

BOOL CBaseSymbolMovieClip::SaveXML(BlaData* data, TiXmlElement* element)
{
    TiXmlElement* scene = new TiXmlElement("SCENE");
    // The element owns the node once it is linked, so a failed scene save has nothing to free
    // here.
    element->LinkEndChild(scene);
    return SaveSceneXML(data, scene, &sceneEntry_);
}

BOOL CBaseSymbolMovieClip::LoadXML(BlaData* data, TiXmlElement* element)
{
    // The first child element is taken whatever its tag; a clip without one fails to load.
    TiXmlElement* scene = element ? element->FirstChildElement() : nullptr;
    if (!scene)
        return FALSE;
    return LoadSceneXML(data, scene, &sceneEntry_);
}

// --- creation and symbol trees ------------------------------------------------------

ISymbol* CreateSymbol(int type)
{
    IContext* context = GetContext();
    if (!context)
        return nullptr;
    switch (type) {
    case SYMBOL_TYPE_IMAGE:
        return context->CreateSymbolImage();
    case SYMBOL_TYPE_MOVIECLIP:
        return context->CreateSymbolMovieClip();
    case SYMBOL_TYPE_SOUND:
        return context->CreateSymbolSound();
    default:
        return nullptr;
    }
}

namespace {

CBaseSymbolMovieClip* AsMovieClip(ISymbol* symbol)
{
    if (!symbol || symbol->GetType() != SYMBOL_TYPE_MOVIECLIP)
        return nullptr;
    return dynamic_cast<CBaseSymbolMovieClip*>(symbol);
}

bool OnPath(const std::vector<ISymbol*>& path, ISymbol* symbol)
{
    return std::find(path.begin(), path.end(), symbol) != path.end();
}

// The list repeats a clip's symbols once per instance of the clip, so a few
// clips instancing each other several times over would describe a list
// exponential in their nesting; the walk stops when the list is this long.
const size_t kMaxChildSymbols = 1u << 20;

// limit is a total size for out, not a count of additions. If a clip's frame has sound S and two
// instances of clip B, and B shows image I, the result is S, B, I, B, I.
void CollectChildSymbols(CBaseSymbolMovieClip* clip, std::vector<ISymbol*>& out, std::vector<ISymbol*>& path,
                         size_t limit)
{
    if (out.size() >= limit)
        return;
    path.push_back(clip);
    ForEachFrame(clip->sceneEntry_, [&](FrameEntry& frame) {
        if (frame.frame_.sound.symbolId && out.size() < limit)
            out.push_back(frame.frame_.sound.symbolId);
        ForEachSymbolShape(frame, [&](SHAPE_SYMBOL& shape) {
            if (!shape.symbolId || out.size() >= limit)
                return;
            out.push_back(shape.symbolId);
            CBaseSymbolMovieClip* child = AsMovieClip(shape.symbolId);
            // path already includes the current clip, so its size is 1 in the outermost clip and a
            // child is entered only while fewer than kMaxClipNesting clips are open.
            if (child && !OnPath(path, child) && path.size() < kMaxClipNesting)
                CollectChildSymbols(child, out, path, limit);
        });
    });
    path.pop_back();
}

void RemoveSymbolFrom(SceneEntry& scene, ISymbol* symbol, std::unordered_set<ISymbol*>& visited, size_t depth)
{
    ForEachFrame(scene, [&](FrameEntry& frame) {
        if (frame.frame_.sound.symbolId == symbol)
            frame.frame_.sound.symbolId = nullptr;
        std::vector<ShapeEntry*>& shapes = frame.shapes_;
        // Survivors are moved down in place: kept never passes i, so no unread entry is
        // overwritten, and drawing order is preserved. With the middle one of three shapes
        // removed, the third moves to position 1 and the list shrinks to 2. Null entries are kept.
        // A removed instance is skipped before the descent, so the removed clip's own scene is not
        // entered through it.
        size_t kept = 0;
        for (size_t i = 0; i < shapes.size(); ++i) {
            ShapeEntry* entry = shapes[i];
            SHAPE_SYMBOL* shape = entry ? GetShapeSymbol(entry->shape_) : nullptr;
            if (shape && shape->symbolId == symbol) {
                delete entry;
                continue;
            }
            shapes[kept++] = entry;
            // Removing is idempotent, so each nested clip is visited once,
            // however often it is instanced and even if it contains itself.
            CBaseSymbolMovieClip* child = shape ? AsMovieClip(shape->symbolId) : nullptr;
            if (child && depth < kMaxClipNesting && visited.insert(child).second)
                RemoveSymbolFrom(child->sceneEntry_, symbol, visited, depth + 1);
        }
        shapes.resize(kept);
    });
}

}  // namespace

void GetChildSymbol(ISymbol* symbol, std::vector<ISymbol*>& out)
{
    CBaseSymbolMovieClip* clip = AsMovieClip(symbol);
    if (!clip)
        return;
    std::vector<ISymbol*> path;
    // The allowance is added to what out already holds, so earlier entries do not use it up.
    CollectChildSymbols(clip, out, path, out.size() + kMaxChildSymbols);
}

void RemoveSymbol(SceneEntry& scene, ISymbol* symbol)
{
    std::unordered_set<ISymbol*> visited;
    RemoveSymbolFrom(scene, symbol, visited, 0);
}

}  // namespace bla
