// The XML form's value kinds, the attribute list of every record (one list
// for reading and writing) and the tree helpers.
#include "BlaXmlForm.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bla {
namespace xmlform {

// ---------------------------------------------------------------------------------
// Value kinds
// ---------------------------------------------------------------------------------

// Numbers are converted in 64 bits and then cut to the field, so that a value
// beyond 32 bits reads the same where long is 32 bits wide (where strtoul and
// strtol would saturate) as where it is 64.
DWORD ParseU32(const char* s)
{
    return static_cast<DWORD>(std::strtoull(s, nullptr, 0));
}

// atoi, without its undefined behaviour on overflow.
INT32 ParseInt(const char* s)
{
    return static_cast<INT32>(static_cast<DWORD>(std::strtoll(s, nullptr, 10)));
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
    f.TweenType("motionTweenType", r.motionTweenType);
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
// circle's radius follows the attributes every drawing tool has.
void MapShape(FieldMap& f, SHAPE& r)
{
    const DWORD kind = r.type;
    f.Kind("type", r.type);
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
    f.BlendType("blendType", r.blendType);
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
        f.Alignment("textAlign", s.textAlign);
        break;
    }
    case SHAPE_TYPE_CIRCLE: {
        SHAPE_CIRCLE& s = static_cast<SHAPE_CIRCLE&>(r);
        MapDrawingTool(f, s);
        f.Float("radius", s.radius);
        break;
    }
    default:
        break;
    }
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

}  // namespace xmlform
}  // namespace bla
