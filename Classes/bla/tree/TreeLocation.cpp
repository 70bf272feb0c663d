/*
 * Builds the text that tells where a frame or shape was authored. The tree versions climb from the
 * item through its parents to find layer and scene, work out which document defines the clip's
 * symbol, and hand the pieces to the plain string version, which does the formatting. A shape
 * outside a frame is described by document and clip only. Absent parts turn into empty text or are
 * left out.
 */
#include "TreeLocation.h"

#include <cctype>

#include "BlaPlayer.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "TreeItemFrame.h"
#include "TreeItemLayer.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"
#include "TreeItemScene.h"

namespace bla {

namespace {

const char* FileNameOf(BlaHandle handle)
{
    const BlaRsrc* entry = GetBlaRsrcMgr()->GetData(handle);
    return entry ? entry->GetFileName() : "";
}

// The clip's symbol when the clip shows one (the root and empty clips made by
// scripts show none).
const ISymbol* ClipSymbol(const TreeItemMovieClip* clip)
{
    if (!clip || clip == clip->GetRoot())
        return nullptr;
    return clip->GetShape()->symbolId;
}

// The document that defines the symbol: the player's own, or the import
// library the symbol table says it comes from.
std::string DocumentOf(const TreeItem* item, const ISymbol* symbol)
{
    const CBlaPlayer* player = item->GetPlayer();
    if (!player)
        return std::string();
    std::string name = player->GetDocumentName();
    const BlaData* data = player->GetData();
    if (symbol && data) {
        const int index = data->IndexOfSymbol(symbol);
        // Library numbers count from 1, so 2 selects importLibraries_[1]. The number 0, also used
        // for a symbol not in the table, keeps the player's document, as does a number beyond the
        // list.
        const DWORD library = index >= 0 ? data->symbols_[index].first.libraryIdx : 0;
        if (library >= 1 && library <= data->importLibraries_.size())
            name = FileNameOf(data->importLibraries_[library - 1]);
    }
    return name;
}

std::string Quoted(const char* text)
{
    return std::string("\"") + (text ? text : "") + "\"";
}

}  // namespace

std::string DescribeFrame(const char* document, const char* clipSymbol, const char* scene, const char* layer,
                          int keyFrame)
{
    std::string out = std::string(document ? document : "") + ": ";
    if (clipSymbol)
        out += "movie clip " + Quoted(clipSymbol) + ", ";
    out += "scene " + Quoted(scene) + ", layer " + Quoted(layer) + ", key frame " + std::to_string(keyFrame);
    return out;
}

std::string DescribeFrame(const TreeItemFrame* frame)
{
    const TreeItemLayer* layer = dynamic_cast<const TreeItemLayer*>(frame->GetParent());
    const TreeItemScene* scene = layer ? dynamic_cast<const TreeItemScene*>(layer->GetParent()) : nullptr;
    // 0 stays when no layer or matching entry is found; a match at index 2 gives key frame 3.
    int keyFrame = 0;
    if (layer) {
        const std::vector<FrameEntry*>& frames = layer->GetLayer()->frames_;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == frame->GetFrame())
                keyFrame = static_cast<int>(i) + 1;
    }
    const ISymbol* symbol = ClipSymbol(frame->GetClip());
    // The temporary string from DocumentOf lives until this whole call ends, so its c_str pointer
    // stays valid.
    return DescribeFrame(DocumentOf(frame, symbol).c_str(), symbol ? symbol->GetName() : nullptr,
                         scene ? scene->GetName() : "", layer ? layer->GetLayer()->layer_.name : "", keyFrame);
}

std::string DescribeShape(const TreeItemShape* shape)
{
    const SHAPE* record = shape->GetShape();
    // "Circle" as a word in a sentence: "circle".
    std::string what = std::string(StrShapeType(record->type)) + " " + Quoted(record->name);
    // The string holds at least a space and two quotes, so index 0 exists; the unsigned char cast
    // keeps tolower's argument in its defined range.
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    if (const TreeItemFrame* frame = dynamic_cast<const TreeItemFrame*>(shape->GetParent()))
        return DescribeFrame(frame) + ", " + what;
    const TreeItemMovieClip* clip = shape->GetClip();
    const ISymbol* symbol = ClipSymbol(clip);
    std::string owner = DocumentOf(shape, symbol) + ": ";
    // Without a symbol the clip's own name identifies the place; without a clip only the document
    // is left.
    if (symbol)
        owner += "movie clip " + Quoted(symbol->GetName()) + ", ";
    else if (clip)
        owner += "clip " + Quoted(clip->GetName()) + ", ";
    return owner + what;
}

}  // namespace bla
