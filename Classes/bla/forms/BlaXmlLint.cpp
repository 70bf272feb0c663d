// The XML form's own rules, checked over a parsed document: which elements
// and attributes it defines, which attributes are numbers, and how byte lists
// are written. The reader is lenient on purpose (it reads what it can); this
// says what it passed over, for the developer who wrote the file by hand.
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BlaTypes.h"
#include "BlaXml.h"
#include "XmlNames.h"

namespace bla {
namespace xml {

namespace {

// Value kinds; the named ones take a number or one of their names.
enum Kind { kText, kWhole, kSigned, kNumber, kNumbers, kShapeKind, kTween, kBlend, kAlign, kSymbol };

// One attribute the form defines. The strings are literals, so copying an entry copies just the
// pointer and the kind.
struct Attribute {
    const char* name;
    Kind kind;
};

// One element of the form: the attributes it may carry and the elements allowed directly inside
// it. Every name listed in children needs an entry of its own in Elements(), because Walk uses the
// entry of an allowed child without checking it for null.
struct Element {
    const char* name;
    std::vector<Attribute> attributes;
    std::vector<const char*> children;
};

// The attributes accepted on a SHAPE whatever its type; ShapeAttributes copies this list and
// appends those of the particular kind.
const std::vector<Attribute> kShapeCommon = {
    {"type", kShapeKind},       {"x", kNumber},         {"y", kNumber},          {"xScale", kNumber},
    {"yScale", kNumber},        {"xShear", kNumber},    {"yShear", kNumber},     {"rotateAngle", kNumber},
    {"alphaDepth", kNumber},    {"colorValue", kWhole}, {"hide", kWhole},        {"blendType", kBlend},
    {"rotateOrigin", kNumbers}, {"name", kText},        {"rawDataSize", kWhole},
};
// Shared by the line, polyline, label and circle kinds, and added before their own attributes.
const std::vector<Attribute> kDrawingTool = {{"thickness", kWhole}, {"color", kWhole}, {"fillColor", kWhole}};

const std::vector<Element>& Elements()
{
    // Built on the first call and constant from then on, so the pointers Find hands out stay
    // valid. SHAPE has an empty attribute list here because Walk asks ShapeAttributes for it
    // instead.
    static const std::vector<Element> elements = {
        {"FILE_HEADER",
         {{"version", kWhole}, {"fps", kNumber}, {"frameRate", kNumber}, {"rcBack", kNumbers}, {"clrBack", kWhole}},
         {"IMPORT_LIBRARIES", "SYMBOLS", "SCENES"}},
        {"IMPORT_LIBRARIES", {}, {"IMPORT_LIBRARY"}},
        {"IMPORT_LIBRARY", {{"fileName", kText}}, {}},
        {"SYMBOLS", {}, {"SYMBOL"}},
        {"SYMBOL",
         {{"name", kText}, {"symbolType", kWhole}, {"libraryIdx", kWhole}, {"guid", kWhole}, {"fileName", kText}},
         {"SCENE"}},
        {"SCENES", {}, {"SCENE"}},
        {"SCENE", {{"name", kText}}, {"LAYERS"}},
        {"LAYERS", {}, {"LAYER"}},
        {"LAYER", {{"name", kText}}, {"FRAMES"}},
        {"FRAMES", {}, {"FRAME"}},
        {"FRAME",
         {{"name", kText},
          {"length", kWhole},
          {"motionTweenType", kTween},
          {"motionTweenSpeed", kSigned},
          {"motionTweenDataSizeTotal", kWhole},
          {"scriptSizeTotal", kWhole}},
         {"SOUND", "SHAPES", "MOTIONTWEENDATA", "SCRIPT"}},
        {"SOUND",
         {{"symbolId", kSymbol}, {"effectType", kWhole}, {"looping", kWhole}, {"pan", kWhole}, {"freq", kWhole}},
         {}},
        {"SHAPES", {}, {"SHAPE"}},
        {"SHAPE", {}, {"RAWDATA"}},
        {"RAWDATA", {}, {}},
        {"MOTIONTWEENDATA", {}, {}},
        {"SCRIPT", {}, {}},
    };
    return elements;
}

// Compares names exactly, case included, and returns null for an element the form does not define.
const Element* Find(const char* name)
{
    for (const Element& e : Elements())
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// The attributes of a shape depend on its kind.
std::vector<Attribute> ShapeAttributes(const TiXmlElement* shape)
{
    std::vector<Attribute> list = kShapeCommon;
    const char* type = shape->Attribute("type");
    // Stays 0 when the shape has no type attribute. A type that is not a name is read for its
    // leading digits, so a faulty value still selects a list while Walk reports the value itself.
    DWORD kind = 0;
    if (type && IsName(type))
        ShapeKindFromName(type, kind);
    else if (type)
        kind = static_cast<DWORD>(std::strtoul(type, nullptr, 10));
    auto add = [&list](const std::vector<Attribute>& more) { list.insert(list.end(), more.begin(), more.end()); };
    switch (kind) {
    case SHAPE_TYPE_SYMBOL:
        add({{"symbolId", kSymbol}, {"rcClip", kNumbers}});
        break;
    case SHAPE_TYPE_LINE:
        add(kDrawingTool);
        add({{"cx", kNumber}, {"cy", kNumber}});
        break;
    case SHAPE_TYPE_POLYLINE:
        add(kDrawingTool);
        add({{"numPts", kWhole}});
        break;
    case SHAPE_TYPE_LABEL:
        add(kDrawingTool);
        add({{"cx", kNumber},
             {"cy", kNumber},
             {"fontName", kText},
             {"fontSize", kWhole},
             {"textAlign", kAlign},
             {"text", kText}});
        break;
    case SHAPE_TYPE_CIRCLE:
        add(kDrawingTool);
        add({{"radius", kNumber}});
        break;
    // A kind without a case keeps the common attributes alone, so a radius on such a shape is
    // reported as an attribute it does not have.
    default:
        break;
    }
    return list;
}

// Decimal digits only, with one leading minus if sign is set: "-12" passes then, while "+12",
// "1.0" and " 12" never do.
bool IsInteger(const char* s, bool sign)
{
    if (sign && *s == '-')
        ++s;
    // Tested after the sign is skipped, so that a lone "-" is refused as well as an empty text.
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

bool IsNumber(const char* s)
{
    char* end = nullptr;
    std::strtod(s, &end);
    // The first test refuses text with no number in it, the second anything left over: "1.5" and
    // "1e3" pass, "1.5px" stops at the "p" and fails.
    return end != s && *end == '\0';
}

// Each piece between commas must be a number, so "1,,2" and "1,2," both fail on their empty piece.
// The count is not checked: a rectangle with three numbers passes. Since strtod skips leading
// white space, "1, 2" is accepted.
bool IsNumberList(const char* s)
{
    std::string text(s);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        if (!IsNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str()))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Stricter than the reader, which takes an empty piece as 0: "1,,2" is refused here, as is white
// space around a value.
bool IsByteList(const char* s)
{
    // An element without text gives null, which stands for an empty list.
    if (!s || !*s)
        return true;
    std::string text(s);
    // One trailing comma is allowed, so "1,2," is checked as "1,2". A text of just "," leaves one
    // empty piece and is refused.
    if (text.back() == ',')
        text.pop_back();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The order matters: once the piece is known to be one to three digits, atoi cannot
        // overflow. "255" passes, "256" fails on its value and "0255" on its length.
        if (!IsInteger(piece.c_str(), false) || piece.size() > 3 || std::atoi(piece.c_str()) > 255)
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

class Linter {
public:
    // Checks one element and then, recursively, its children; parent is the name of the enclosing
    // element, or null for the root.
    void Walk(const TiXmlElement* e, const char* parent)
    {
        const Element* known = Find(e->Value());
        const Element* outer = parent ? Find(parent) : nullptr;
        // With no parent to restrict it, the root may be any element of the form, so a fragment
        // starting at SCENE can be checked too. Below the root, the parent's list of children
        // decides.
        bool allowed = known != nullptr;
        if (outer) {
            allowed = false;
            for (const char* child : outer->children)
                allowed = allowed || std::strcmp(child, e->Value()) == 0;
        }
        if (!allowed) {
            Note(e, std::string("unknown element <") + e->Value() + ">" +
                        (parent ? std::string(" in ") + parent : std::string()) + " (ignored)");
            // Nothing below an unknown element is visited, so a whole foreign subtree yields a
            // single note.
            return;
        }
        const std::vector<Attribute> attributes =
            std::strcmp(e->Value(), "SHAPE") == 0 ? ShapeAttributes(e) : known->attributes;
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            const Attribute* defined = nullptr;
            for (const Attribute& candidate : attributes)
                if (std::strcmp(candidate.name, a->Name()) == 0)
                    defined = &candidate;
            if (!defined) {
                Note(e, std::string(e->Value()) + " has no attribute \"" + a->Name() + "\" (ignored)");
                continue;
            }
            bool ok = true;
            const char* v = a->Value();
            const bool named = IsName(v);
            // The name lookups need somewhere to put their result; only whether they succeed is
            // used here.
            DWORD code = 0;
            INT32 signedCode = 0;
            switch (defined->kind) {
            case kText:
                break;
            case kShapeKind:
                ok = named ? ShapeKindFromName(v, code) : IsInteger(v, false);
                break;
            case kTween:
                ok = named ? TweenTypeFromName(v, signedCode) : IsInteger(v, true);
                break;
            case kBlend:
                ok = named ? BlendTypeFromName(v, code) : IsInteger(v, false);
                break;
            case kAlign:
                ok = named ? AlignmentFromName(v, code) : IsInteger(v, false);
                break;
            // A minus sign is accepted because references are written as signed guids: 4294967295
            // appears as -1.
            case kSymbol:
                // Symbol names are checked against the table by the reader.
                ok = named || IsInteger(v, true);
                break;
            case kWhole:
                ok = IsInteger(a->Value(), false);
                break;
            case kSigned:
                ok = IsInteger(a->Value(), true);
                break;
            case kNumber:
                ok = IsNumber(a->Value());
                break;
            case kNumbers:
                ok = IsNumberList(a->Value());
                break;
            }
            // Relies on the order of Kind: the kinds that take names start at kShapeKind, so a
            // plain kind must be added before it. A word given for a kWhole attribute therefore
            // falls to the second message.
            if (!ok && named && defined->kind >= kShapeKind)
                Note(e, std::string(e->Value()) + " attribute " + a->Name() + "=\"" + v +
                            "\" is no name the form "
                            "knows for it (it reads as 0)");
            else if (!ok)
                Note(e, std::string(e->Value()) + " attribute " + a->Name() + "=\"" + v + "\" is not " +
                            (defined->kind == kNumbers  ? "a list of numbers"
                             : defined->kind == kNumber ? "a number"
                                                        : "a whole number") +
                            " (it reads as 0 or as its leading digits)");
        }
        if (std::strcmp(e->Value(), "RAWDATA") == 0 || std::strcmp(e->Value(), "MOTIONTWEENDATA") == 0) {
            if (!IsByteList(e->GetText()))
                Note(e, std::string("the ") + e->Value() + " of " + (parent ? parent : "?") +
                            " is not byte values 0 to 255 joined by commas");
        }
        for (const TiXmlElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement())
            Walk(child, e->Value());
    }

    // In document order, with an element's own notes ahead of those for its children.
    std::vector<std::string> notes;

private:
    void Note(const TiXmlElement* e, const std::string& what)
    {
        notes.push_back("line " + std::to_string(e->Row()) + ": " + what);
    }
};

}  // namespace

// Returns one note per finding. The list is also empty for null text or text that does not parse,
// so a caller must use DescribeParseError to tell that from a document without findings.
std::vector<std::string> LintDocument(const char* text)
{
    // This runs before the parse below, so text beyond the depth limit never reaches the recursion
    // in Walk.
    if (!text || !DescribeParseError(text).empty())
        return std::vector<std::string>();
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    // The white space setting is global to TinyXML, so it is saved here and put back right after
    // the parse; otherwise later parses elsewhere would keep white space too.
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument doc;
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    Linter linter;
    if (const TiXmlElement* root = doc.RootElement())
        linter.Walk(root, nullptr);
    return linter.notes;
}

}  // namespace xml
}  // namespace bla
