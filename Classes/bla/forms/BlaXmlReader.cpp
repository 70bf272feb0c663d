// Reading the XML form: the parsed tree checked against the parser's limits,
// then the records read through the same attribute lists the writer uses.
#include "BlaXml.h"

#include <tinyxml.h>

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
#include "XmlFile.h"

namespace bla {

using namespace xmlform;

namespace {

// Loading a scene builds its layers aside and hands them over only when all of
// them were read; a failure discards what this call built.
struct PendingLayers {
    std::vector<LayerEntry*> layers;
    ~PendingLayers()
    {
        for (LayerEntry* layer : layers)
            delete layer;
    }
};

BOOL LoadShapes(TiXmlElement* frameElement, FrameEntry* frame, const SymbolIndex& symbols)
{
    for (TiXmlElement* e = FirstInSection(frameElement, "SHAPES"); e; e = e->NextSiblingElement()) {
        const char* typeText = e->Attribute("type");
        DWORD kind = 0;
        if (xml::IsName(typeText))
            xml::ShapeKindFromName(typeText, kind);
        else if (typeText)
            kind = ParseU32(typeText);
        SHAPE* record = CreateShape(static_cast<int>(kind));
        if (!record)
            return FALSE;
        ShapeEntry* shape = new ShapeEntry();
        shape->shape_ = record;
        frame->shapes_.push_back(shape);

        FieldMap f(e, false, &symbols);
        MapShape(f, *record);
        // A label's text may be given as UTF-8 instead of its bytes.
        const char* labelText = record->type == SHAPE_TYPE_LABEL ? e->Attribute("text") : nullptr;
        if (labelText) {
            shape->rawData_ = xml::Utf8ToBytes(labelText);
            shape->rawData_.push_back(0);
        } else if (record->rawDataSize != 0) {
            if (const char* text = ChildText(e, "RAWDATA"))
                TextToBytes(text, shape->rawData_);
        }
        record->rawDataSize = static_cast<DWORD>(shape->rawData_.size());
    }
    frame->frame_.numShapes = static_cast<DWORD>(frame->shapes_.size());
    return TRUE;
}

BOOL LoadFrames(TiXmlElement* layerElement, LayerEntry* layer, const SymbolIndex& symbols)
{
    for (TiXmlElement* e = FirstInSection(layerElement, "FRAMES"); e; e = e->NextSiblingElement()) {
        FrameEntry* frame = new FrameEntry();
        layer->frames_.push_back(frame);
        FRAME& r = frame->frame_;
        FieldMap f(e, false, &symbols);
        MapFrame(f, r);
        if (TiXmlElement* sound = e->FirstChildElement("SOUND")) {
            FieldMap s(sound, false, &symbols);
            MapSound(s, r.sound);
        }
        if (!LoadShapes(e, frame, symbols))
            return FALSE;
        if (r.motionTweenDataSizeTotal != 0) {
            if (const char* text = ChildText(e, "MOTIONTWEENDATA"))
                TextToBytes(text, frame->motionTweenData_);
        }
        if (r.scriptSizeTotal != 0) {
            if (const char* text = ChildText(e, "SCRIPT"))
                frame->script_ = text;
        }
        r.motionTweenDataSizeTotal = static_cast<DWORD>(frame->motionTweenData_.size());
        r.scriptSizeTotal = static_cast<DWORD>(frame->script_.size());
    }
    layer->layer_.numFrames = static_cast<DWORD>(layer->frames_.size());
    return TRUE;
}

// A table entry as the binary reader makes it: shared from import library n,
// or a new symbol of the stored type.
BOOL ResolveSymbol(BlaData* data, const SYMBOL_HEADER& header, SymbolPtr& out)
{
    if (header.libraryIdx >= 1) {
        const size_t index = header.libraryIdx - 1;
        if (index >= data->importLibraries_.size())
            return FALSE;
        out = GetSymbol(data->importLibraries_[index], header.name);
        return out.GetPtr() != nullptr;
    }
    ISymbol* symbol = CreateSymbol(static_cast<int>(header.symbolType));
    if (!symbol)
        return FALSE;
    symbol->SetName(header.name);
    out = SymbolPtr(symbol);
    return TRUE;
}

// The body of an imported symbol repeats what its library holds. It is read
// into scratch, so that it fails the load where the symbol's own LoadXML would
// (a clip without its SCENE element, an unknown shape kind), without touching
// the shared symbol, which belongs to the library: loading it again would add
// its timeline a second time or take a second hold on its media. The binary
// reader treats imported bodies the same way.
BOOL ReadImportedBody(BlaData* data, TiXmlElement* element, ISymbol* symbol)
{
    if (symbol->GetType() != SYMBOL_TYPE_MOVIECLIP)
        return TRUE;  // images and sounds keep their media name in an attribute
    TiXmlElement* scene = element->FirstChildElement();
    if (!scene)
        return FALSE;
    SceneEntry scratch;
    return LoadSceneXML(data, scene, &scratch);
}

// The document form: bytes as they are, spaces kept exactly.
BOOL ParseFile(boo::IBaseFile* file, TiXmlDocument& doc)
{
    xml::ParseOptions options;
    options.detectEncoding = false;
    options.keepWhiteSpace = true;
    return xml::ParseFile(file, doc, options) == xml::kParsed;
}

}  // namespace

BOOL LoadSceneXML(BlaData* data, TiXmlElement* element, SceneEntry* scene)
{
    BOO_ASSERT(data && element && scene);
    IndexFor symbols(data);
    FieldMap f(element, false);
    MapScene(f, scene->scene_);

    PendingLayers pending;
    for (TiXmlElement* e = FirstInSection(element, "LAYERS"); e; e = e->NextSiblingElement()) {
        LayerEntry* layer = new LayerEntry();
        pending.layers.push_back(layer);
        FieldMap lf(e, false);
        MapLayer(lf, layer->layer_);
        if (!LoadFrames(e, layer, *symbols))
            return FALSE;
    }

    scene->layers_.insert(scene->layers_.end(), pending.layers.begin(), pending.layers.end());
    pending.layers.clear();
    scene->scene_.numLayers = static_cast<DWORD>(scene->layers_.size());
    return TRUE;
}

BOOL LoadXMLImpl(boo::IBaseFile* file, BlaData* data)
{
    BOO_ASSERT(file && data);
    TiXmlDocument doc;
    if (!ParseFile(file, doc))
        return FALSE;
    TiXmlElement* root = doc.RootElement();
    FieldMap hf(root, false);
    MapHeader(hf, *data);

    for (TiXmlElement* e = FirstInSection(root, "IMPORT_LIBRARIES"); e; e = e->NextSiblingElement()) {
        if (data->importLibraries_.size() >= static_cast<size_t>(kMaxImportLibraries))
            return FALSE;
        IMPORT_LIBRARY_HEADER record;
        FieldMap f(e, false);
        MapImportLibrary(f, record);
        const BlaHandle handle = LoadLib(record.fileName);
        if (handle.IsNull())
            return FALSE;
        data->importLibraries_.push_back(handle);
    }
    data->numImportLibraries = static_cast<DWORD>(data->importLibraries_.size());

    std::vector<TiXmlElement*> symbolElements;
    for (TiXmlElement* e = FirstInSection(root, "SYMBOLS"); e; e = e->NextSiblingElement()) {
        SYMBOL_HEADER header;
        FieldMap f(e, false);
        MapSymbol(f, header);
        SymbolPtr symbol;
        if (!ResolveSymbol(data, header, symbol))
            return FALSE;
        data->symbols_.push_back(SymbolEntry(header, symbol));
        symbolElements.push_back(e);
    }
    data->numSymbols = static_cast<DWORD>(data->symbols_.size());

    SymbolIndex index(data);
    for (size_t i = 0; i < symbolElements.size(); ++i) {
        ISymbol* symbol = data->symbols_[i].second.GetPtr();
        const BOOL ok = data->symbols_[i].first.libraryIdx >= 1 ? ReadImportedBody(data, symbolElements[i], symbol)
                                                                : symbol->LoadXML(data, symbolElements[i]);
        if (!ok)
            return FALSE;
    }

    for (TiXmlElement* e = FirstInSection(root, "SCENES"); e; e = e->NextSiblingElement()) {
        SceneEntry* scene = new SceneEntry();
        if (!LoadSceneXML(data, e, scene)) {
            delete scene;
            return FALSE;
        }
        data->scenes_.push_back(scene);
    }
    data->numScenes = static_cast<DWORD>(data->scenes_.size());
    return TRUE;
}

}  // namespace bla
