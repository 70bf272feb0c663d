#include "BlaXml.h"

#include <tinyxml.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "BlaRsrcMgr.h"
#include "BooAssert.h"
#include "BooString.h"
#include "Symbol.h"

namespace bla {

namespace {
inline bool StartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

// ---------------------------------------------------------------------------------
// Parser limits. The scan follows TinyXML's own reading closely enough that its
// depth count never falls below the parser's: the places where TinyXML skips
// text (comments, CDATA, quoted values, declarations and unknown tags) are
// skipped here the same way, and numeric character references, which TinyXML
// resolves by jumping to the next ';' wherever it is, are accepted only in
// their plain forms. Where TinyXML would stop with an error the scan stops
// too, since the parser reads nothing after that point.
// ---------------------------------------------------------------------------------
namespace xml {
namespace {

inline bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}
// TinyXML takes every byte from 127 up as a letter.
inline bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalpha(u) != 0 : true) || c == '_';
}
inline bool IsNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalnum(u) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':';
}
inline const char* SkipSpace(const char* p)
{
    while (*p && IsSpace(*p))
        ++p;
    return p;
}
inline bool StartsWithI(const char* p, const char* prefix)
{
    for (; *prefix; ++p, ++prefix)
        if (!*p || std::tolower(static_cast<unsigned char>(*p)) != *prefix)
            return false;
    return true;
}

// p is at '&'. TinyXML resolves "&#..." by jumping to the next ';' in the whole
// text, which can hide markup from a scan; only the plain forms are accepted.
// Returns the position after the reference, or null to refuse the text.
const char* SkipReference(const char* p)
{
    if (p[1] != '#')
        return p + 1;
    const char* q = p + 2;
    const char* digits;
    if (*q == 'x') {
        digits = ++q;
        while (std::isxdigit(static_cast<unsigned char>(*q)))
            ++q;
    } else {
        digits = q;
        while (std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
    }
    if (q == digits || *q != ';')
        return nullptr;
    return q + 1;
}

enum Step { kGoOn, kParserStops, kRefused };

// Text up to the terminator (the next '<', or a closing quote).
Step SkipText(const char*& p, char end)
{
    while (*p && *p != end) {
        if (*p == '&') {
            p = SkipReference(p);
            if (!p)
                return kRefused;
        } else {
            ++p;
        }
    }
    return *p ? kGoOn : kParserStops;
}

// One attribute: name, '=', a quoted or bare value.
Step SkipAttribute(const char*& p)
{
    p = SkipSpace(p);
    if (!IsNameStart(*p))
        return kParserStops;
    while (IsNameChar(*p))
        ++p;
    p = SkipSpace(p);
    if (*p != '=')
        return kParserStops;
    p = SkipSpace(p + 1);
    if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        const Step step = SkipText(p, quote);
        if (step != kGoOn)
            return step;
        ++p;
        return kGoOn;
    }
    while (*p && !IsSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'')
            return kParserStops;
        ++p;
    }
    return *p ? kGoOn : kParserStops;
}

// "<?xml ...>": TinyXML reads quoted values only after these three names.
Step SkipDeclaration(const char*& p)
{
    p += 5;
    while (*p) {
        if (*p == '>') {
            ++p;
            return kGoOn;
        }
        p = SkipSpace(p);
        if (StartsWithI(p, "version") || StartsWithI(p, "encoding") || StartsWithI(p, "standalone")) {
            const Step step = SkipAttribute(p);
            if (step != kGoOn)
                return step;
        } else {
            while (*p && *p != '>' && !IsSpace(*p))
                ++p;
        }
    }
    return kParserStops;
}

Step SkipPast(const char*& p, const char* from, const char* end)
{
    const char* q = std::strstr(from, end);
    if (!q)
        return kParserStops;
    p = q + std::strlen(end);
    return kGoOn;
}

}  // namespace

BOOL WithinParserLimits(const char* text)
{
    return WithinParserLimits(text, kMaxDepth, kMaxAttributes);
}

BOOL WithinParserLimits(const char* text, int maxDepth, int maxAttributes)
{
    const char* p = text;
    int depth = 0;
    for (;;) {
        if (depth == 0) {
            // Outside the elements TinyXML stops at anything but markup.
            p = SkipSpace(p);
            if (*p != '<')
                return TRUE;
        } else {
            const Step step = SkipText(p, '<');
            if (step == kRefused)
                return FALSE;
            if (step == kParserStops)
                return TRUE;
        }

        Step step;
        if (p[1] == '/') {
            // An end tag inside an element; an unknown tag outside.
            step = SkipPast(p, p + 1, ">");
            if (step == kGoOn && depth > 0)
                --depth;
        } else if (StartsWithI(p, "<?xml")) {
            step = SkipDeclaration(p);
        } else if (StartsWith(p, "<!--")) {
            step = SkipPast(p, p + 4, "-->");
        } else if (StartsWith(p, "<![CDATA[")) {
            step = SkipPast(p, p + 9, "]]>");
        } else if (IsNameStart(p[1])) {
            ++p;
            while (IsNameChar(*p))
                ++p;
            if (++depth > maxDepth)
                return FALSE;
            int attributes = 0;
            step = kParserStops;
            for (;;) {
                p = SkipSpace(p);
                if (!*p)
                    break;
                if (*p == '/') {
                    if (p[1] == '>') {
                        p += 2;
                        --depth;
                        step = kGoOn;
                    }
                    break;
                }
                if (*p == '>') {
                    ++p;
                    step = kGoOn;
                    break;
                }
                if (++attributes > maxAttributes)
                    return FALSE;
                const Step attribute = SkipAttribute(p);
                if (attribute != kGoOn) {
                    step = attribute;
                    break;
                }
            }
        } else {
            // "<!DOCTYPE ...>", "<?other ...>" and the like run to the next '>'.
            step = SkipPast(p, p + 1, ">");
        }
        if (step == kRefused)
            return FALSE;
        if (step == kParserStops)
            return TRUE;
    }
}

std::string DescribeParseError(const char* text)
{
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text += 3;
    if (!WithinParserLimits(text))
        return "elements nested deeper than " + std::to_string(int(kMaxDepth)) + ", more than " +
               std::to_string(int(kMaxAttributes)) +
               " attributes on one element, or an unusual character reference";
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument doc;
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    if (doc.Error()) {
        // Some failures (an empty or cut-off text) come without a place.
        if (doc.ErrorRow() < 1)
            return doc.ErrorDesc();
        char where[64];
        std::snprintf(where, sizeof(where), "line %d, column %d: ", doc.ErrorRow(), doc.ErrorCol());
        return where + std::string(doc.ErrorDesc());
    }
    if (!doc.RootElement())
        return "no root element";
    return std::string();
}

}  // namespace xml

namespace {

// ---------------------------------------------------------------------------------
// Value kinds
// ---------------------------------------------------------------------------------

DWORD ParseU32(const char* s)
{
    return static_cast<DWORD>(std::strtoul(s, nullptr, 0));
}

// atoi, without its undefined behaviour on overflow.
INT32 ParseInt(const char* s)
{
    return static_cast<INT32>(static_cast<DWORD>(std::strtol(s, nullptr, 10)));
}

// Out-of-range doubles become infinities, as a float conversion in hardware
// would make them, instead of undefined behaviour.
float NarrowToFloat(double d)
{
    if (d > FLT_MAX)
        return HUGE_VALF;
    if (d < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(d);
}

float ParseFloat(const char* s)
{
    return NarrowToFloat(std::strtod(s, nullptr));
}

// Comma-separated floats into out[0..count); pieces that are missing leave
// their values alone.
void ParseFloatList(const char* s, float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i] = ParseFloat(s);
        s = std::strchr(s, ',');
        if (!s)
            return;
        ++s;
    }
}

// The stream output of a float: six significant digits, shortest form.
int FormatFloat(char* buffer, size_t size, float v)
{
    return std::snprintf(buffer, size, "%g", static_cast<double>(v));
}

// Bytes as unsigned decimals joined by ",".
std::string BytesToText(const std::vector<BYTE>& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        const unsigned b = bytes[i];
        if (b >= 100)
            out += static_cast<char>('0' + b / 100);
        if (b >= 10)
            out += static_cast<char>('0' + b / 10 % 10);
        out += static_cast<char>('0' + b % 10);
    }
    return out;
}

// Every piece between commas is one byte (an empty piece is 0), except an empty
// last piece. The byte count is bounded by the text's length.
void TextToBytes(const char* text, std::vector<BYTE>& out)
{
    out.clear();
    size_t pieces = 1;
    for (const char* p = text; (p = std::strchr(p, ',')) != nullptr; ++p)
        ++pieces;
    out.reserve(pieces);
    const char* p = text;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        if (!comma) {
            if (*p)
                out.push_back(static_cast<BYTE>(ParseU32(p) & 0xFFu));
            return;
        }
        out.push_back(static_cast<BYTE>(ParseU32(p) & 0xFFu));
        p = comma + 1;
    }
}

// ---------------------------------------------------------------------------------
// Symbol references. The XML form refers to symbols by guid. References are
// turned into guids as attributes are written and into symbols as they are
// read, through one index of the table per document, so the records in memory
// hold symbols throughout and a large scene costs no table search per shape.
// ---------------------------------------------------------------------------------

class SymbolIndex {
public:
    explicit SymbolIndex(const BlaData* data) : data_(data), previous_(s_current)
    {
        byId_.reserve(data->symbols_.size());
        guidOf_.reserve(data->symbols_.size());
        // The first entry of a guid or of a symbol wins, as in a table search.
        for (const SymbolEntry& entry : data->symbols_) {
            byId_.emplace(entry.first.guid, entry.second.GetPtr());
            guidOf_.emplace(entry.second.GetPtr(), entry.first.guid);
        }
        s_current = this;
    }
    ~SymbolIndex() { s_current = previous_; }
    SymbolIndex(const SymbolIndex&) = delete;
    SymbolIndex& operator=(const SymbolIndex&) = delete;

    // The index in force for data, or null.
    static SymbolIndex* For(const BlaData* data)
    {
        return s_current && s_current->data_ == data ? s_current : nullptr;
    }

    // An id that names no symbol is no reference. A frame sound must be a
    // sound (the player starts it as one), as in the binary form.
    ISymbol* Find(DWORD id, bool sound) const
    {
        if (id == 0)
            return nullptr;
        auto it = byId_.find(id);
        ISymbol* symbol = it == byId_.end() ? nullptr : it->second;
        if (symbol && sound && symbol->GetType() != SYMBOL_TYPE_SOUND)
            return nullptr;
        return symbol;
    }

    DWORD GuidOf(const ISymbol* symbol) const
    {
        if (!symbol)
            return 0;
        auto it = guidOf_.find(symbol);
        if (it != guidOf_.end())
            return it->second;
        // An imported clip's timeline belongs to its library and may use
        // symbols this document does not list; they are written as none.
        if (writingImported_)
            return 0;
        const int idx = -1;
        BOO_ASSERT_IN("Classes/bla/Bla", idx >= 0);
        return 0;
    }

    void SetWritingImported(bool imported) { writingImported_ = imported; }

private:
    const BlaData* data_;
    SymbolIndex* previous_;
    std::unordered_map<DWORD, ISymbol*> byId_;
    std::unordered_map<const ISymbol*, DWORD> guidOf_;
    bool writingImported_ = false;

    static SymbolIndex* s_current;
};

SymbolIndex* SymbolIndex::s_current = nullptr;

// The index in force for data, or one made for this call.
class IndexFor {
public:
    explicit IndexFor(const BlaData* data) : index_(SymbolIndex::For(data))
    {
        if (!index_) {
            own_.reset(new SymbolIndex(data));
            index_ = own_.get();
        }
    }
    SymbolIndex& operator*() const { return *index_; }

private:
    SymbolIndex* index_;
    std::unique_ptr<SymbolIndex> own_;
};

// ---------------------------------------------------------------------------------
// Attribute mapping: one routine per record serves both directions, so reader
// and writer agree on names, order and formats.
// ---------------------------------------------------------------------------------

class FieldMap {
public:
    FieldMap(TiXmlElement* element, bool saving, const SymbolIndex* symbols = nullptr)
        : element_(element), saving_(saving), symbols_(symbols), next_(saving ? nullptr : element->FirstAttribute())
    {
    }

    bool Saving() const { return saving_; }

    void U32(const char* name, DWORD& v)
    {
        if (saving_) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(v));
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseU32(s);
        }
    }

    void Int(const char* name, INT32& v)
    {
        if (saving_) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v));
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseInt(s);
        }
    }

    void Byte(const char* name, BYTE& v)
    {
        DWORD wide = v;
        U32(name, wide);
        v = static_cast<BYTE>(wide & 0xFFu);
    }

    void Float(const char* name, float& v)
    {
        if (saving_) {
            char buffer[32];
            FormatFloat(buffer, sizeof buffer, v);
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseFloat(s);
        }
    }

    void Rect(const char* name, boo::TSRECT<float>& r)
    {
        float v[4] = {r.x, r.y, r.width, r.height};
        FloatList(name, v, 4);
        r = boo::TSRECT<float>(v[0], v[1], v[2], v[3]);
    }

    void Point(const char* name, boo::TPOINT<float>& pt)
    {
        float v[2] = {pt.x, pt.y};
        FloatList(name, v, 2);
        pt = boo::TPOINT<float>(v[0], v[1]);
    }

    // A fixed array of size characters: at most size - 1 are kept.
    void Text(const char* name, char* s, size_t size)
    {
        if (saving_) {
            element_->SetAttribute(name, s);
        } else if (const char* value = Lookup(name)) {
            std::memset(s, 0, size);
            boo::StringCopy(s, value, static_cast<unsigned long>(size));
        }
    }

    // A symbol reference, as the referenced symbol's guid written signed.
    void SymbolRef(const char* name, ISymbol*& ref, bool sound)
    {
        BOO_ASSERT(symbols_);
        if (saving_) {
            INT32 id = static_cast<INT32>(symbols_->GuidOf(ref));
            Int(name, id);
        } else {
            INT32 id = 0;
            Int(name, id);
            ref = symbols_->Find(static_cast<DWORD>(id), sound);
        }
    }

private:
    void FloatList(const char* name, float* v, int count)
    {
        if (saving_) {
            char buffer[4 * 32];
            int n = 0;
            for (int i = 0; i < count; ++i) {
                if (i)
                    buffer[n++] = ',';
                n += FormatFloat(buffer + n, sizeof buffer - n, v[i]);
            }
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            ParseFloatList(s, v, count);
        }
    }

    // The attribute's value, or null. Files written here list the attributes in
    // mapping order, so the one after the last match is tried first.
    const char* Lookup(const char* name)
    {
        const TiXmlAttribute* a = next_;
        if (!a || std::strcmp(a->Name(), name) != 0) {
            for (a = element_->FirstAttribute(); a; a = a->Next())
                if (std::strcmp(a->Name(), name) == 0)
                    break;
            if (!a)
                return nullptr;
        }
        next_ = a->Next();
        return a->Value();
    }

    TiXmlElement* element_;
    bool saving_;
    const SymbolIndex* symbols_;
    const TiXmlAttribute* next_;
};

void MapHeader(FieldMap& f, FILE_HEADER& r)
{
    f.U32("version", r.version);
    f.Float("fps", r.fps);
    f.Float("frameRate", r.frameRate);
    f.Rect("rcBack", r.rcBack);
    f.U32("clrBack", r.clrBack);
}

void MapImportLibrary(FieldMap& f, IMPORT_LIBRARY_HEADER& r)
{
    f.Text("fileName", r.fileName, sizeof r.fileName);
}

void MapSymbol(FieldMap& f, SYMBOL_HEADER& r)
{
    f.Text("name", r.name, sizeof r.name);
    f.U32("symbolType", r.symbolType);
    f.U32("libraryIdx", r.libraryIdx);
    f.U32("guid", r.guid);
}

void MapScene(FieldMap& f, SCENE& r)
{
    f.Text("name", r.name, sizeof r.name);
}

void MapLayer(FieldMap& f, LAYER& r)
{
    f.Text("name", r.name, sizeof r.name);
}

void MapFrame(FieldMap& f, FRAME& r)
{
    f.Text("name", r.name, sizeof r.name);
    f.U32("length", r.length);
    f.Int("motionTweenType", r.motionTweenType);
    f.Int("motionTweenSpeed", r.motionTweenSpeed);
    f.U32("motionTweenDataSizeTotal", r.motionTweenDataSizeTotal);
    f.U32("scriptSizeTotal", r.scriptSizeTotal);
}

// The reserved word is not part of the XML form.
void MapSound(FieldMap& f, SOUND_DATA& r)
{
    f.SymbolRef("symbolId", r.symbolId, true);
    f.U32("effectType", r.effectType);
    f.U32("looping", r.looping);
    f.U32("pan", r.pan);
    f.U32("freq", r.freq);
}

void MapDrawingTool(FieldMap& f, SHAPE_DRAWINGTOOL& r)
{
    f.U32("thickness", r.thickness);
    f.U32("color", r.color);
    f.U32("fillColor", r.fillColor);
}

// The record must be of the kind its type names (CreateShape made it). A
// circle's radius has no attribute.
void MapShape(FieldMap& f, SHAPE& r)
{
    const DWORD kind = r.type;
    f.U32("type", r.type);
    r.type = kind;
    f.Float("x", r.x);
    f.Float("y", r.y);
    f.Float("xScale", r.xScale);
    f.Float("yScale", r.yScale);
    f.Float("xShear", r.xShear);
    f.Float("yShear", r.yShear);
    f.Float("rotateAngle", r.rotateAngle);
    f.Float("alphaDepth", r.alphaDepth);
    f.U32("colorValue", r.colorValue);
    f.Byte("hide", r.hide);
    f.Byte("blendType", r.blendType);
    f.Point("rotateOrigin", r.rotateOrigin);
    f.Text("name", r.name, sizeof r.name);
    f.U32("rawDataSize", r.rawDataSize);
    switch (kind) {
    case SHAPE_TYPE_SYMBOL: {
        SHAPE_SYMBOL& s = static_cast<SHAPE_SYMBOL&>(r);
        f.SymbolRef("symbolId", s.symbolId, false);
        f.Rect("rcClip", s.rcClip);
        break;
    }
    case SHAPE_TYPE_LINE: {
        SHAPE_LINE& s = static_cast<SHAPE_LINE&>(r);
        MapDrawingTool(f, s);
        f.Float("cx", s.cx);
        f.Float("cy", s.cy);
        break;
    }
    case SHAPE_TYPE_POLYLINE: {
        SHAPE_POLYLINE& s = static_cast<SHAPE_POLYLINE&>(r);
        MapDrawingTool(f, s);
        f.U32("numPts", s.numPts);
        break;
    }
    case SHAPE_TYPE_LABEL: {
        SHAPE_LABEL& s = static_cast<SHAPE_LABEL&>(r);
        MapDrawingTool(f, s);
        f.Float("cx", s.cx);
        f.Float("cy", s.cy);
        f.Text("fontName", s.fontName, sizeof s.fontName);
        f.U32("fontSize", s.fontSize);
        f.U32("textAlign", s.textAlign);
        break;
    }
    case SHAPE_TYPE_CIRCLE:
        MapDrawingTool(f, static_cast<SHAPE_DRAWINGTOOL&>(r));
        break;
    default:
        break;
    }
}

// Lists may hold null entries, which are skipped; counts are of the others.
template <typename T>
DWORD CountLive(const std::vector<T*>& items)
{
    DWORD n = 0;
    for (T* item : items)
        n += item ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------
// Tree helpers
// ---------------------------------------------------------------------------------

TiXmlElement* AddChild(TiXmlNode* parent, const char* name)
{
    TiXmlElement* child = new TiXmlElement(name);
    parent->LinkEndChild(child);
    return child;
}

// The first element inside the named section; a missing section is empty.
TiXmlElement* FirstInSection(TiXmlElement* parent, const char* section)
{
    TiXmlElement* s = parent->FirstChildElement(section);
    return s ? s->FirstChildElement() : nullptr;
}

// The text of the named child, or null when it has none.
const char* ChildText(TiXmlElement* parent, const char* name)
{
    TiXmlElement* child = parent->FirstChildElement(name);
    return child ? child->GetText() : nullptr;
}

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
        SHAPE* record = CreateShape(static_cast<int>(typeText ? ParseU32(typeText) : 0));
        if (!record)
            return FALSE;
        ShapeEntry* shape = new ShapeEntry();
        shape->shape_ = record;
        frame->shapes_.push_back(shape);

        FieldMap f(e, false, &symbols);
        MapShape(f, *record);
        if (record->rawDataSize != 0) {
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
        FieldMap f(e, false);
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

void SaveFrame(TiXmlElement* frames, FrameEntry* frame, const SymbolIndex& symbols)
{
    FRAME& r = frame->frame_;
    DWORD shapeCount = 0;
    for (ShapeEntry* shape : frame->shapes_)
        shapeCount += shape && shape->shape_ ? 1 : 0;
    r.numShapes = shapeCount;
    r.motionTweenDataSizeTotal = static_cast<DWORD>(frame->motionTweenData_.size());
    r.scriptSizeTotal = static_cast<DWORD>(frame->script_.size());

    TiXmlElement* e = AddChild(frames, "FRAME");
    FieldMap f(e, true);
    MapFrame(f, r);
    FieldMap s(AddChild(e, "SOUND"), true, &symbols);
    MapSound(s, r.sound);

    TiXmlElement* shapes = AddChild(e, "SHAPES");
    for (ShapeEntry* shape : frame->shapes_) {
        if (!shape || !shape->shape_)
            continue;
        shape->shape_->rawDataSize = static_cast<DWORD>(shape->rawData_.size());
        TiXmlElement* se = AddChild(shapes, "SHAPE");
        FieldMap sf(se, true, &symbols);
        MapShape(sf, *shape->shape_);
        if (!shape->rawData_.empty())
            AddChild(se, "RAWDATA")->LinkEndChild(new TiXmlText(BytesToText(shape->rawData_).c_str()));
    }
    if (!frame->motionTweenData_.empty())
        AddChild(e, "MOTIONTWEENDATA")->LinkEndChild(new TiXmlText(BytesToText(frame->motionTweenData_).c_str()));
    if (!frame->script_.empty())
        AddChild(e, "SCRIPT")->LinkEndChild(new TiXmlText(frame->script_.c_str()));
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

// The parser copies what it keeps, so the file's bytes live only while parsing.
BOOL ParseFile(boo::IBaseFile* file, TiXmlDocument& doc)
{
    const unsigned long size = file->GetSize();
    if (size == static_cast<unsigned long>(-1))
        return FALSE;
    char* text = new (std::nothrow) char[size + 1];
    if (!text)
        return FALSE;
    if (file->Read(text, size) != size) {
        delete[] text;
        return FALSE;
    }
    text[size] = '\0';

    // A byte order mark is not text in the byte-for-byte reading used here.
    const char* start = text;
    if (StartsWith(start, "\xEF\xBB\xBF"))
        start += 3;

    BOOL ok = xml::WithinParserLimits(start);
    if (ok) {
        // Scripts and names keep their spaces exactly; the setting is global in
        // TinyXML, so it is put back for its other users. Strings are 8-bit
        // bytes, so no encoding is applied to them.
        const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
        TiXmlBase::SetCondenseWhiteSpace(false);
        doc.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
        TiXmlBase::SetCondenseWhiteSpace(condensed);
        ok = !doc.Error() && doc.RootElement() != nullptr;
    }
    delete[] text;
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------

BOOL SaveXMLImpl(boo::IBaseFile* file, BlaData* data)
{
    BOO_ASSERT(file && data);
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = AddChild(&doc, "FILE_HEADER");

    FILE_HEADER header = static_cast<const FILE_HEADER&>(*data);
    header.version = kBlaMagic;
    header.numImportLibraries = static_cast<DWORD>(data->importLibraries_.size());
    header.numSymbols = static_cast<DWORD>(data->symbols_.size());
    header.numScenes = CountLive(data->scenes_);
    FieldMap hf(root, true);
    MapHeader(hf, header);

    TiXmlElement* imports = AddChild(root, "IMPORT_LIBRARIES");
    for (BlaHandle handle : data->importLibraries_) {
        IMPORT_LIBRARY_HEADER record;
        if (BlaRsrc* library = handle.IsNull() ? nullptr : GetBlaRsrcMgr()->Acquire(handle))
            boo::StringCopy(record.fileName, boo::FileUtil::GetOnlyFileName(library->GetFileName()),
                            sizeof record.fileName);
        FieldMap f(AddChild(imports, "IMPORT_LIBRARY"), true);
        MapImportLibrary(f, record);
    }

    SymbolIndex index(data);
    TiXmlElement* symbols = AddChild(root, "SYMBOLS");
    for (SymbolEntry& entry : data->symbols_) {
        TiXmlElement* e = AddChild(symbols, "SYMBOL");
        FieldMap f(e, true);
        MapSymbol(f, entry.first);
        ISymbol* symbol = entry.second.GetPtr();
        index.SetWritingImported(entry.first.libraryIdx >= 1);
        const BOOL ok = symbol && symbol->SaveXML(data, e);
        index.SetWritingImported(false);
        if (!ok)
            return FALSE;
    }

    TiXmlElement* scenes = AddChild(root, "SCENES");
    for (SceneEntry* scene : data->scenes_) {
        if (scene && !SaveSceneXML(data, AddChild(scenes, "SCENE"), scene))
            return FALSE;
    }

    TiXmlPrinter printer;
    printer.SetIndent("\t");
    doc.Accept(&printer);
    const unsigned long size = static_cast<unsigned long>(printer.Size());
    return file->Write(printer.CStr(), size) == size;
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
