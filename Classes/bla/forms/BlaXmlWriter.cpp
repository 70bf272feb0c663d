// Writing the XML form: one element per record, its fields as attributes in
// the order of the record's attribute list.
#include "BlaXml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BlaRsrcMgr.h"
#include "BlaXmlForm.h"
#include "BooAssert.h"
#include "BooString.h"
#include "Symbol.h"

namespace bla {

using namespace xmlform;

namespace {

// Raw data that the text attribute holds without loss: characters ended by
// the one zero byte.
bool IsPlainLabelText(const ShapeEntry& shape)
{
    // The last byte is left out of the search, so bytes 72 105 0 pass and 72 0 105 0 do not: the
    // text form stops at the first zero and would lose what follows. Empty data is refused first,
    // since back() needs an element.
    const std::vector<BYTE>& raw = shape.rawData_;
    if (shape.shape_->type != SHAPE_TYPE_LABEL || raw.empty() || raw.back() != 0)
        return false;
    return std::find(raw.begin(), raw.end() - 1, BYTE(0)) == raw.end() - 1;
}

// Updates the counts and sizes in the live record, so saving changes the frame it is given. They
// must be set before MapFrame turns them into attributes: the reader looks for MOTIONTWEENDATA and
// SCRIPT only where the size it read is not zero.
void SaveFrame(TiXmlElement* frames, FrameEntry* frame, const SymbolIndex& symbols)
{
    FRAME& r = frame->frame_;
    // Null entries and entries without a record get no SHAPE element below, so they are not
    // counted either.
    DWORD shapeCount = 0;
    for (ShapeEntry* shape : frame->shapes_)
        shapeCount += shape && shape->shape_ ? 1 : 0;
    r.numShapes = shapeCount;
    r.motionTweenDataSizeTotal = static_cast<DWORD>(frame->motionTweenData_.size());
    r.scriptSizeTotal = static_cast<DWORD>(frame->script_.size());

    TiXmlElement* e = AddChild(frames, "FRAME");
    FieldMap f(e, true, &symbols);
    MapFrame(f, r);
    FieldMap s(AddChild(e, "SOUND"), true, &symbols);
    MapSound(s, r.sound);

    TiXmlElement* shapes = AddChild(e, "SHAPES");
    for (ShapeEntry* shape : frame->shapes_) {
        if (!shape || !shape->shape_)
            continue;
        // Must come before MapShape: a size of zero makes the reader pass over RAWDATA.
        shape->shape_->rawDataSize = static_cast<DWORD>(shape->rawData_.size());
        TiXmlElement* se = AddChild(shapes, "SHAPE");
        FieldMap sf(se, true, &symbols);
        MapShape(sf, *shape->shape_);
        if (symbols.Readable() && IsPlainLabelText(*shape)) {
            // Takes the place of RAWDATA. The closing zero byte is not written; the reader appends
            // it again.
            se->SetAttribute("text", xml::BytesToUtf8(shape->rawData_).c_str());
            continue;
        }
        if (!shape->rawData_.empty())
            AddChild(se, "RAWDATA")->LinkEndChild(new TiXmlText(BytesToText(shape->rawData_).c_str()));
    }
    if (!frame->motionTweenData_.empty())
        AddChild(e, "MOTIONTWEENDATA")->LinkEndChild(new TiXmlText(BytesToText(frame->motionTweenData_).c_str()));
    if (!frame->script_.empty())
        AddChild(e, "SCRIPT")->LinkEndChild(new TiXmlText(frame->script_.c_str()));
}

}  // namespace

BOOL SaveSceneXML(BlaData* data, TiXmlElement* element, SceneEntry* scene)
{
    BOO_ASSERT(data && element && scene);
    IndexFor symbols(data);
    scene->scene_.numLayers = CountLive(scene->layers_);
    FieldMap f(element, true);
    MapScene(f, scene->scene_);

    TiXmlElement* layers = AddChild(element, "LAYERS");
    for (LayerEntry* layer : scene->layers_) {
        if (!layer)
            continue;
        layer->layer_.numFrames = CountLive(layer->frames_);
        TiXmlElement* le = AddChild(layers, "LAYER");
        FieldMap lf(le, true);
        MapLayer(lf, layer->layer_);
        TiXmlElement* frames = AddChild(le, "FRAMES");
        for (FrameEntry* frame : layer->frames_) {
            if (frame)
                SaveFrame(frames, frame, *symbols);
        }
    }
    return TRUE;
}

BOOL SaveXMLImpl(boo::IBaseFile* file, BlaData* data, bool readable)
{
    BOO_ASSERT(file && data);
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = AddChild(&doc, "FILE_HEADER");

    // The magic and the current counts are set in a copy of the header part, not in data itself.
    // Scene, layer, frame and shape records, by contrast, are updated in place.
    FILE_HEADER header = static_cast<const FILE_HEADER&>(*data);
    header.version = kBlaMagic;
    header.numImportLibraries = static_cast<DWORD>(data->importLibraries_.size());
    header.numSymbols = static_cast<DWORD>(data->symbols_.size());
    header.numScenes = CountLive(data->scenes_);
    FieldMap hf(root, true);
    MapHeader(hf, header);

    TiXmlElement* imports = AddChild(root, "IMPORT_LIBRARIES");
    // Each handle gets an element, even when its library cannot be acquired, because a symbol's
    // libraryIdx counts positions in this list from 1. Were the second library left out, a
    // libraryIdx of 3 would no longer find the third.
    for (BlaHandle handle : data->importLibraries_) {
        IMPORT_LIBRARY_HEADER record;
        if (BlaRsrc* library = handle.IsNull() ? nullptr : GetBlaRsrcMgr()->Acquire(handle))
            boo::StringCopy(record.fileName, boo::FileUtil::GetOnlyFileName(library->GetFileName()),
                            sizeof record.fileName);
        FieldMap f(AddChild(imports, "IMPORT_LIBRARY"), true);
        MapImportLibrary(f, record);
    }

    SymbolIndex index(data);
    index.SetReadable(readable);
    TiXmlElement* symbols = AddChild(root, "SYMBOLS");
    for (SymbolEntry& entry : data->symbols_) {
        TiXmlElement* e = AddChild(symbols, "SYMBOL");
        FieldMap f(e, true);
        MapSymbol(f, entry.first);
        ISymbol* symbol = entry.second.GetPtr();
        index.SetWritingImported(entry.first.libraryIdx >= 1);
        // An entry without a symbol object fails the whole save, whereas null scenes, layers and
        // frames are passed over.
        const BOOL ok = symbol && symbol->SaveXML(data, e);
        // Cleared before the result is tested, so the failing path resets it too.
        index.SetWritingImported(false);
        if (!ok)
            return FALSE;
    }

    TiXmlElement* scenes = AddChild(root, "SCENES");
    for (SceneEntry* scene : data->scenes_) {
        if (scene && !SaveSceneXML(data, AddChild(scenes, "SCENE"), scene))
            return FALSE;
    }

    // The document is printed to memory and written in one call at the end, so a failure above
    // returns before this function writes to the file. A short write counts as failure.
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    doc.Accept(&printer);
    const unsigned long size = static_cast<unsigned long>(printer.Size());
    return file->Write(printer.CStr(), size) == size;
}

}  // namespace bla
