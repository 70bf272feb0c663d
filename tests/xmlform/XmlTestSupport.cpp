/*
 * Builds documents in memory, turns them into bytes and back, and prints them as text, so that two
 * documents can be compared as strings. The Add functions work from the top down: each allocates a
 * record, names it, pushes the pointer onto its parent's list and returns it for the caller to
 * fill in. They write no counts or total sizes, so numLayers, numFrames and the like stay as
 * constructed until other code sets them. MakeSample chains these functions into one document,
 * which Save and Load can take through either form. Describe then walks the records in a fixed
 * order, so the first differing line names the record and field that changed.
 */
#include "XmlTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "BooString.h"

namespace xmltest {

// The open mode is ignored. The returned file holds its own copy of the stored bytes, so later
// changes to files_ do not reach a file that is already open, and nothing here keeps the pointer.
boo::IBaseFile* TestContext::OpenFile(const char* path, boo::OPEN_TYPE)
{
    // Counted before the lookup, so opens that find no file count too.
    ++opened_;
    // A null path is looked up as the empty name, because building a std::string from null is
    // undefined.
    auto it = files_.find(path ? path : "");
    if (it == files_.end())
        return nullptr;
    return new bla::CMemoryFile(std::vector<BYTE>(it->second.begin(), it->second.end()));
}

// A failed save gives an empty string, whatever had reached the memory file by then.
std::string Save(bla::BlaData* data, int asXml)
{
    bla::CMemoryFile file;
    if (!bla::SaveFile(&file, data, asXml))
        return std::string();
    const std::vector<BYTE>& bytes = file.GetBytes();
    // Built from a byte range rather than a C string, so zero bytes in the binary form survive.
    return std::string(bytes.begin(), bytes.end());
}

// The result goes to ok only when the caller passes a pointer. A failed load still hands back the
// document, holding whatever LoadFile left in it.
DocPtr Load(const std::string& bytes, BOOL* ok)
{
    bla::CMemoryFile file(std::vector<BYTE>(bytes.begin(), bytes.end()));
    DocPtr data(new bla::BlaData());
    const BOOL result = bla::LoadFile(&file, data.get());
    if (ok)
        *ok = result;
    return data;
}

bla::SceneEntry* AddScene(bla::BlaData* data, const char* name)
{
    bla::SceneEntry* scene = new bla::SceneEntry();
    // The size is taken from the name field itself, so the copy limit follows the record's layout.
    // The other Add functions do the same.
    boo::StringCopy(scene->scene_.name, name, sizeof scene->scene_.name);
    data->scenes_.push_back(scene);
    return scene;
}

bla::LayerEntry* AddLayer(bla::SceneEntry* scene, const char* name)
{
    bla::LayerEntry* layer = new bla::LayerEntry();
    boo::StringCopy(layer->layer_.name, name, sizeof layer->layer_.name);
    scene->layers_.push_back(layer);
    return layer;
}

bla::FrameEntry* AddFrame(bla::LayerEntry* layer, const char* name, DWORD length)
{
    bla::FrameEntry* frame = new bla::FrameEntry();
    boo::StringCopy(frame->frame_.name, name, sizeof frame->frame_.name);
    frame->frame_.length = length;
    layer->frames_.push_back(frame);
    return frame;
}

// The type picks the concrete record behind shape_. Callers cast shape_ to the struct for that
// type, so the type passed here and the cast must agree. The type must also be one CreateShape
// makes a record for, since the name is written straight away.
bla::ShapeEntry* AddShape(bla::FrameEntry* frame, DWORD type, const char* name)
{
    bla::ShapeEntry* entry = new bla::ShapeEntry();
    entry->shape_ = bla::CreateShape(static_cast<int>(type));
    boo::StringCopy(entry->shape_->name, name, sizeof entry->shape_->name);
    frame->shapes_.push_back(entry);
    return entry;
}

// The name is stored twice, in the symbol and in its header, and Describe prints both. The
// returned pointer is what shapes and frame sounds store in symbolId to refer to the symbol.
bla::ISymbol* AddSymbol(bla::BlaData* data, int type, const char* name, const char* fileName)
{
    bla::ISymbol* symbol = bla::CreateSymbol(type);
    symbol->SetName(name);
    // The casts give null for other kinds, so fileName reaches images and sounds and is ignored
    // for a movie clip.
    if (bla::CBaseSymbolImage* image = dynamic_cast<bla::CBaseSymbolImage*>(symbol))
        image->fileName_ = fileName;
    if (bla::CBaseSymbolSound* sound = dynamic_cast<bla::CBaseSymbolSound*>(symbol))
        sound->fileName_ = fileName;
    bla::SYMBOL_HEADER header;
    boo::StringCopy(header.name, name, sizeof header.name);
    header.symbolType = static_cast<DWORD>(type);
    data->symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(symbol)));
    return symbol;
}

// Symbols come first because the frames and shapes below point at them. The floats used, such as
// -2.25 and 0.125, are exact in binary, so a difference after a round trip is not a rounding error
// of the literals.
DocPtr MakeSample()
{
    DocPtr data(new bla::BlaData());
    data->fps = 24.0f;
    data->frameRate = 2.0f;
    data->rcBack = boo::TSRECT<float>(-10.0f, 0.5f, 480.0f, 320.0f);
    data->clrBack = 0xFF336699u;

    bla::ISymbol* hero = AddSymbol(data.get(), bla::SYMBOL_TYPE_IMAGE, "hero", "hero.png");
    bla::ISymbol* boom = AddSymbol(data.get(), bla::SYMBOL_TYPE_SOUND, "boom", "boom.wav");
    bla::ISymbol* spinner = AddSymbol(data.get(), bla::SYMBOL_TYPE_MOVIECLIP, "spinner");

    // A movie clip already has a timeline of its own, so its scene is filled in here and AddScene,
    // which would list it among the document's scenes, is not used.
    bla::SceneEntry* clipScene = static_cast<bla::CBaseSymbolMovieClip*>(spinner)->GetSceneEntry();
    boo::StringCopy(clipScene->scene_.name, "spin", sizeof clipScene->scene_.name);
    bla::FrameEntry* clipFrame = AddFrame(AddLayer(clipScene, "blade"), "", 4);
    clipFrame->frame_.motionTweenType = 3;
    // A negative value, which Describe prints through its signed helper.
    clipFrame->frame_.motionTweenSpeed = -20;
    bla::SHAPE_SYMBOL* blade =
        static_cast<bla::SHAPE_SYMBOL*>(AddShape(clipFrame, bla::SHAPE_TYPE_SYMBOL, "blade")->shape_);
    blade->symbolId = hero;
    blade->rotateAngle = 45.0f;
    // Goes into the "blade" layer made above, whose pointer was not kept, and gives the clip a
    // second frame.
    AddFrame(clipScene->layers_[0], "end", 1);

    bla::SceneEntry* scene = AddScene(data.get(), "main");
    bla::LayerEntry* back = AddLayer(scene, "background");
    bla::FrameEntry* first = AddFrame(back, "start", 10);
    first->frame_.sound.symbolId = boom;
    first->frame_.sound.effectType = 2;
    first->frame_.sound.looping = 1;
    first->frame_.sound.pan = 7;
    first->frame_.sound.freq = 44100;
    // Holds quotes, angle brackets and an ampersand, which XML has to escape, and a line break, a
    // tab and a double space, which whitespace folding would change.
    first->script_ = "trace(\"<hello> & 'bye'\")\nif a < b then\n\tgoto_and_play(2)  end";
    // Covers the edges of a byte: 0 would end a C string, and 128 and 255 turn negative if read as
    // signed.
    first->motionTweenData_ = {0, 1, 2, 127, 128, 255};

    bla::SHAPE_SYMBOL* s = static_cast<bla::SHAPE_SYMBOL*>(AddShape(first, bla::SHAPE_TYPE_SYMBOL, "hero1")->shape_);
    s->symbolId = hero;
    s->x = 1.5f;
    s->y = -2.25f;
    s->xScale = 0.5f;
    s->yScale = 3.0f;
    s->xShear = 0.125f;
    s->yShear = -0.75f;
    s->rotateAngle = 90.0f;
    s->alphaDepth = 0.25f;
    // The top bit is set, so this value does not fit a signed 32-bit integer.
    s->colorValue = 0x80FF0000u;
    s->hide = 1;
    s->blendType = 200;
    s->rotateOrigin = boo::TPOINT<float>(4.0f, -8.0f);
    s->rcClip = boo::TSRECT<float>(1.0f, 2.0f, 30.0f, 40.0f);

    // Only the symbol is set, so this unnamed shape carries the defaults it was created with.
    bla::SHAPE_SYMBOL* clip = static_cast<bla::SHAPE_SYMBOL*>(AddShape(first, bla::SHAPE_TYPE_SYMBOL, "")->shape_);
    clip->symbolId = spinner;

    bla::SHAPE_LINE* line = static_cast<bla::SHAPE_LINE*>(AddShape(first, bla::SHAPE_TYPE_LINE, "line")->shape_);
    line->thickness = 3;
    line->color = 0xFF00FF00u;
    line->fillColor = 0x11223344u;
    line->cx = 100.0f;
    line->cy = -50.5f;

    bla::ShapeEntry* polyEntry = AddShape(first, bla::SHAPE_TYPE_POLYLINE, "poly");
    bla::SHAPE_POLYLINE* poly = static_cast<bla::SHAPE_POLYLINE*>(polyEntry->shape_);
    // Must match the raw data below: two points of two floats each, 16 bytes in all.
    poly->numPts = 2;
    poly->thickness = 1;
    const float points[4] = {0.0f, 0.0f, 10.0f, 20.0f};
    polyEntry->rawData_.resize(sizeof points);
    std::memcpy(polyEntry->rawData_.data(), points, sizeof points);

    bla::FrameEntry* second = AddFrame(back, "", 5);
    bla::ShapeEntry* labelEntry = AddShape(second, bla::SHAPE_TYPE_LABEL, "score");
    bla::SHAPE_LABEL* label = static_cast<bla::SHAPE_LABEL*>(labelEntry->shape_);
    label->cx = 200.0f;
    label->cy = 30.0f;
    boo::StringCopy(label->fontName, "arial", sizeof label->fontName);
    label->fontSize = 16;
    label->textAlign = 2;
    label->fillColor = 0xFFFFFFFFu;
    const char text[] = "Score: 0";
    // sizeof counts the terminating zero, so the eight characters of the text become nine bytes of
    // raw data.
    labelEntry->rawData_.assign(text, text + sizeof text);

    bla::LayerEntry* front = AddLayer(scene, "front");
    // Lasts 15, the same as the two frames of the background layer together, 10 and 5.
    bla::FrameEntry* only = AddFrame(front, "", 15);
    bla::SHAPE_CIRCLE* circle = static_cast<bla::SHAPE_CIRCLE*>(AddShape(only, bla::SHAPE_TYPE_CIRCLE, "ball")->shape_);
    circle->thickness = 2;
    circle->color = 0xFF0000FFu;
    circle->x = 240.0f;
    circle->y = 160.0f;
    circle->radius = 30.0f;
    return data;
}

namespace {

// Collects one "key = value" line per field. Each level extends the key it was given, so a value
// deep in a timeline reads like "scene0.layer0.frame0.shape1.x". The text is never cleared, so an
// object serves for one Run, and the document is borrowed and must outlive it.
class Describer {
public:
    Describer(const bla::BlaData* data, bool xmlOnly) : data_(data), xmlOnly_(xmlOnly) { }

    void Line(const std::string& key, const std::string& value) { out_ << key << " = " << value << "\n"; }
    void U(const std::string& key, unsigned long v) { Line(key, std::to_string(v)); }
    void I(const std::string& key, long v) { Line(key, std::to_string(v)); }
    void F(const std::string& key, float v)
    {
        char buffer[32];
        // Nine significant digits tell any two different floats apart, so equal text means equal
        // values; 0.1f prints as 0.100000001.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
        Line(key, buffer);
    }
    // The quotes make empty names and outer spaces visible. The pointer must not be null.
    void S(const std::string& key, const char* v) { Line(key, std::string("\"") + v + "\""); }
    void Bytes(const std::string& key, const std::vector<BYTE>& bytes)
    {
        std::string s;
        for (BYTE b : bytes)
            s += std::to_string(b) + " ";
        Line(key, s);
    }
    // Addresses differ between two documents, so a reference prints as its position in the symbol
    // list: hero in the sample gives "symbol #0". A pointer that is set but not in this document's
    // list prints as "foreign symbol".
    void Ref(const std::string& key, const bla::ISymbol* symbol)
    {
        const int index = data_->IndexOfSymbol(symbol);
        Line(key, symbol ? (index >= 0 ? "symbol #" + std::to_string(index) : "foreign symbol") : "none");
    }

    // Serves both the document's scenes and the timelines inside movie clips. The stored counts
    // are printed beside the walked lists, so a count that disagrees with its list shows in the
    // text.
    void Scene(const std::string& at, const bla::SceneEntry* scene)
    {
        S(at + ".name", scene->scene_.name);
        U(at + ".numLayers", scene->scene_.numLayers);
        for (size_t l = 0; l < scene->layers_.size(); ++l) {
            const bla::LayerEntry* layer = scene->layers_[l];
            const std::string lat = at + ".layer" + std::to_string(l);
            S(lat + ".name", layer->layer_.name);
            U(lat + ".numFrames", layer->layer_.numFrames);
            U(lat + ".sizeTotal_", layer->layer_.sizeTotal_);
            for (size_t f = 0; f < layer->frames_.size(); ++f)
                Frame(lat + ".frame" + std::to_string(f), layer->frames_[f]);
        }
    }

    void Frame(const std::string& at, const bla::FrameEntry* frame)
    {
        const bla::FRAME& r = frame->frame_;
        U(at + ".sizeTotal_", r.sizeTotal_);
        S(at + ".name", r.name);
        U(at + ".length", r.length);
        U(at + ".numShapes", r.numShapes);
        I(at + ".motionTweenType", r.motionTweenType);
        I(at + ".motionTweenSpeed", r.motionTweenSpeed);
        U(at + ".motionTweenDataSizeTotal", r.motionTweenDataSizeTotal);
        U(at + ".scriptSizeTotal", r.scriptSizeTotal);
        Ref(at + ".sound.symbolId", r.sound.symbolId);
        U(at + ".sound.effectType", r.sound.effectType);
        U(at + ".sound.looping", r.sound.looping);
        if (!xmlOnly_)
            U(at + ".sound.reserved", r.sound.reserved);
        U(at + ".sound.pan", r.sound.pan);
        U(at + ".sound.freq", r.sound.freq);
        Bytes(at + ".motionTweenData_", frame->motionTweenData_);
        // The brackets mark where the script starts and ends, since it may contain line breaks of
        // its own.
        Line(at + ".script_", "[" + frame->script_ + "]");
        for (size_t s = 0; s < frame->shapes_.size(); ++s)
            Shape(at + ".shape" + std::to_string(s), frame->shapes_[s]);
    }

    // Prints the common fields first, then those of the symbol or drawing tool group, then those
    // of the single type. A line shape thus gets its color from the second step and cx from the
    // third.
    void Shape(const std::string& at, const bla::ShapeEntry* entry)
    {
        const bla::SHAPE& r = *entry->shape_;
        U(at + ".sizeTotal_", r.sizeTotal_);
        U(at + ".type", r.type);
        F(at + ".x", r.x);
        F(at + ".y", r.y);
        F(at + ".xScale", r.xScale);
        F(at + ".yScale", r.yScale);
        F(at + ".xShear", r.xShear);
        F(at + ".yShear", r.yShear);
        F(at + ".rotateAngle", r.rotateAngle);
        F(at + ".alphaDepth", r.alphaDepth);
        U(at + ".colorValue", r.colorValue);
        U(at + ".hide", r.hide);
        U(at + ".blendType", r.blendType);
        F(at + ".rotateOrigin.x", r.rotateOrigin.x);
        F(at + ".rotateOrigin.y", r.rotateOrigin.y);
        S(at + ".name", r.name);
        U(at + ".rawDataSize", r.rawDataSize);
        Bytes(at + ".rawData_", entry->rawData_);
        if (const bla::SHAPE_SYMBOL* s = bla::GetShapeSymbol(&r)) {
            Ref(at + ".symbolId", s->symbolId);
            F(at + ".rcClip.x", s->rcClip.x);
            F(at + ".rcClip.y", s->rcClip.y);
            F(at + ".rcClip.width", s->rcClip.width);
            F(at + ".rcClip.height", s->rcClip.height);
        }
        if (const bla::SHAPE_DRAWINGTOOL* d = bla::GetShapeDrawingTool(&r)) {
            U(at + ".thickness", d->thickness);
            U(at + ".color", d->color);
            U(at + ".fillColor", d->fillColor);
        }
        switch (r.type) {
        case bla::SHAPE_TYPE_LINE: {
            const bla::SHAPE_LINE& s = static_cast<const bla::SHAPE_LINE&>(r);
            F(at + ".cx", s.cx);
            F(at + ".cy", s.cy);
            break;
        }
        case bla::SHAPE_TYPE_POLYLINE:
            U(at + ".numPts", static_cast<const bla::SHAPE_POLYLINE&>(r).numPts);
            break;
        case bla::SHAPE_TYPE_LABEL: {
            const bla::SHAPE_LABEL& s = static_cast<const bla::SHAPE_LABEL&>(r);
            F(at + ".cx", s.cx);
            F(at + ".cy", s.cy);
            S(at + ".fontName", s.fontName);
            U(at + ".fontSize", s.fontSize);
            U(at + ".textAlign", s.textAlign);
            break;
        }
        case bla::SHAPE_TYPE_CIRCLE:
            F(at + ".radius", static_cast<const bla::SHAPE_CIRCLE&>(r).radius);
            break;
        // Symbol shapes end up here, as their own fields are already printed above.
        default:
            break;
        }
    }

    std::string Run()
    {
        const bla::BlaData& d = *data_;
        U("sizeTotal_", d.sizeTotal_);
        U("numImportLibraries", d.numImportLibraries);
        U("numSymbols", d.numSymbols);
        U("numScenes", d.numScenes);
        F("fps", d.fps);
        F("frameRate", d.frameRate);
        F("rcBack.x", d.rcBack.x);
        F("rcBack.y", d.rcBack.y);
        F("rcBack.width", d.rcBack.width);
        F("rcBack.height", d.rcBack.height);
        U("clrBack", d.clrBack);
        // Only the number of imported libraries is printed, not their contents.
        U("imports", d.importLibraries_.size());
        for (size_t i = 0; i < d.symbols_.size(); ++i) {
            const std::string at = "symbol" + std::to_string(i);
            const bla::SYMBOL_HEADER& h = d.symbols_[i].first;
            S(at + ".name", h.name);
            U(at + ".symbolType", h.symbolType);
            U(at + ".guid", h.guid);
            U(at + ".libraryIdx", h.libraryIdx);
            const bla::ISymbol* symbol = d.symbols_[i].second.GetPtr();
            // Read from the symbol itself, while name above comes from the header, so the two can
            // be seen to differ.
            S(at + ".name_", symbol->GetName());
            I(at + ".GetType", symbol->GetType());
            if (const bla::CBaseSymbolImage* image = dynamic_cast<const bla::CBaseSymbolImage*>(symbol))
                S(at + ".fileName_", image->GetFileName());
            if (const bla::CBaseSymbolSound* sound = dynamic_cast<const bla::CBaseSymbolSound*>(symbol))
                S(at + ".fileName_", sound->GetFileName());
            // A clip's timeline is nested under its symbol's key, which keeps it apart from the
            // document's own scenes.
            if (const bla::CBaseSymbolMovieClip* clip = dynamic_cast<const bla::CBaseSymbolMovieClip*>(symbol))
                Scene(at + ".scene", clip->GetSceneEntry());
        }
        for (size_t i = 0; i < d.scenes_.size(); ++i)
            Scene("scene" + std::to_string(i), d.scenes_[i]);
        return out_.str();
    }

private:
    const bla::BlaData* data_;
    bool xmlOnly_;
    std::ostringstream out_;
};

}  // namespace

std::string Describe(const bla::BlaData* data, bool xmlOnly)
{
    return Describer(data, xmlOnly).Run();
}

std::string Fixture(const std::string& name)
{
    // Opened as binary so that line ends and byte order marks arrive unchanged. A file that cannot
    // be opened gives an empty string, the same as an empty file.
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/xmlform/fixtures/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace xmltest
