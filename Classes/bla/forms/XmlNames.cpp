/*
 * Translates between the words of a hand-written document and the numbers the records store, and
 * between 8-bit label bytes and UTF-8. Words are matched without regard to case against constant
 * tables, which also supply the names for the way back, so both directions stay in step when a
 * table changes. A failed lookup leaves the caller's output variable untouched: the shape reader
 * relies on this, keeping kind 0 for a word it does not know. Nothing here keeps state between
 * calls.
 */
#include "XmlNames.h"

#include <cctype>
#include <cstring>

namespace bla {
namespace xml {
namespace {

struct Named {
    const char* name;
    DWORD value;
};

const Named kShapeKinds[] = {
    {"symbol", SHAPE_TYPE_SYMBOL}, {"line", SHAPE_TYPE_LINE},     {"polyline", SHAPE_TYPE_POLYLINE},
    {"label", SHAPE_TYPE_LABEL},   {"circle", SHAPE_TYPE_CIRCLE},
};

// Indexed by the tween type: the easing functions in the order files store.
const char* const kTweenTypes[] = {
    "none",          "LinearEaseIn",   "path",
    "QuadEaseIn",    "QuadEaseOut",    "QuadEaseInOut",
    "QuartEaseIn",   "QuartEaseOut",   "QuartEaseInOut",
    "QuintEaseIn",   "QuintEaseOut",   "QuintEaseInOut",
    "SineEaseIn",    "SineEaseOut",    "SineEaseInOut",
    "ExpoEaseIn",    "ExpoEaseOut",    "ExpoEaseInOut",
    "ElasticEaseIn", "ElasticEaseOut", "ElasticEaseInOut",
    "CubicEaseIn",   "CubicEaseOut",   "CubicEaseInOut",
    "CircEaseIn",    "CircEaseOut",    "CircEaseInOut",
    "BounceEaseIn",  "BounceEaseOut",  "BounceEaseInOut",
    "BackEaseIn",    "BackEaseOut",    "BackEaseInOut",
};

// Other blend values have no name and give null.
const Named kBlendTypes[] = {{"normal", 0}};

// Horizontal words use bits 1 and 2, vertical words bits 4 and 8, so one of each can be combined
// with OR: right and bottom give 2 | 8 = 10.
const Named kAlignWords[] = {
    {"left", 0}, {"center", 1}, {"centre", 1}, {"right", 2}, {"top", 0}, {"middle", 4}, {"bottom", 8},
};

// Here a need not end at length, since it may point into a longer text, while b is a whole table
// name. Comparing lengths first keeps "lin" from matching "line".
bool SameName(const char* a, const char* b, size_t length)
{
    if (std::strlen(b) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The name without surrounding blanks.
bool Trimmed(const char* name, const char*& start, size_t& length)
{
    if (!name)
        return false;
    while (std::isspace(static_cast<unsigned char>(*name)))
        ++name;
    length = std::strlen(name);
    while (length > 0 && std::isspace(static_cast<unsigned char>(name[length - 1])))
        --length;
    start = name;
    return length > 0;
}

template <size_t N>
bool Lookup(const Named (&table)[N], const char* name, DWORD& value)
{
    const char* start;
    size_t length;
    if (!Trimmed(name, start, length))
        return false;
    for (const Named& n : table)
        if (SameName(start, n.name, length)) {
            value = n.value;
            return true;
        }
    return false;
}

template <size_t N>
const char* NameOf(const Named (&table)[N], DWORD value)
{
    // The first entry with the value wins, so a preferred spelling has to stand before its
    // synonyms.
    for (const Named& n : table)
        if (n.value == value)
            return n.name;
    return nullptr;
}

}  // namespace

const char* AlignmentWord(size_t i, DWORD& bits)
{
    if (i >= sizeof kAlignWords / sizeof kAlignWords[0])
        return nullptr;
    bits = kAlignWords[i].value;
    return kAlignWords[i].name;
}

bool IsName(const char* value)
{
    if (!value)
        return false;
    while (std::isspace(static_cast<unsigned char>(*value)))
        ++value;
    return std::isalpha(static_cast<unsigned char>(*value)) || *value == '_';
}

bool ShapeKindFromName(const char* name, DWORD& kind)
{
    return Lookup(kShapeKinds, name, kind);
}

bool TweenTypeFromName(const char* name, INT32& type)
{
    const char* start;
    size_t length;
    if (!Trimmed(name, start, length))
        return false;
    // A short form accepted on reading only; type 1 is written back as "LinearEaseIn".
    if (SameName(start, "linear", length)) {
        type = 1;
        return true;
    }
    // The position is the stored value, "path" being 2 and "QuadEaseOut" 4, so inserting a name in
    // the middle would change what existing documents mean.
    for (size_t i = 0; i < sizeof kTweenTypes / sizeof kTweenTypes[0]; ++i)
        if (SameName(start, kTweenTypes[i], length)) {
            type = static_cast<INT32>(i);
            return true;
        }
    return false;
}

bool BlendTypeFromName(const char* name, DWORD& type)
{
    return Lookup(kBlendTypes, name, type);
}

bool AlignmentFromName(const char* name, DWORD& align)
{
    if (!name)
        return false;
    DWORD bits = 0;
    bool any = false;
    const char* p = name;
    while (*p) {
        while (*p && (*p == '|' || *p == ',' || *p == '+' || std::isspace(static_cast<unsigned char>(*p))))
            ++p;
        const char* word = p;
        while (*p && !(*p == '|' || *p == ',' || *p == '+' || std::isspace(static_cast<unsigned char>(*p))))
            ++p;
        // Only separators were left, as in "left|", which is accepted.
        if (p == word)
            break;
        bool known = false;
        for (const Named& n : kAlignWords)
            if (SameName(word, n.name, size_t(p - word))) {
                bits |= n.value;
                known = true;
                break;
            }
        // One unknown word rejects the whole value, and align keeps what it held.
        if (!known)
            return false;
        any = true;
    }
    // The bits cannot tell this case: "left|top" is valid and gives 0, while an empty text must
    // fail.
    if (!any)
        return false;
    align = bits;
    return true;
}

const char* ShapeKindName(DWORD kind)
{
    return NameOf(kShapeKinds, kind);
}

const char* TweenTypeName(INT32 type)
{
    // The sign is tested before the cast, which would turn a negative type into a huge index.
    if (type < 0 || static_cast<size_t>(type) >= sizeof kTweenTypes / sizeof kTweenTypes[0])
        return nullptr;
    return kTweenTypes[type];
}

const char* BlendTypeName(DWORD type)
{
    return NameOf(kBlendTypes, type);
}

std::string AlignmentName(DWORD align)
{
    // Refuses bits above 8, center together with right (3), and middle together with bottom (12).
    // So 10 becomes "right|bottom" and 0 "left|top", but 3 gives an empty string.
    if ((align & ~DWORD(15)) != 0 || (align & 3) == 3 || (align & 12) == 12)
        return std::string();
    const char* horizontal = (align & 1) ? "center" : (align & 2) ? "right" : "left";
    const char* vertical = (align & 4) ? "middle" : (align & 8) ? "bottom" : "top";
    return std::string(horizontal) + "|" + vertical;
}

std::string BytesToUtf8(const std::vector<BYTE>& bytes)
{
    std::string out;
    for (BYTE b : bytes) {
        if (b == 0)
            break;
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Two bytes are enough for values up to 255: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::vector<BYTE> Utf8ToBytes(const char* text)
{
    std::vector<BYTE> out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const unsigned char c = *p;
        // The lead byte tells the sequence length; a stray continuation byte counts as a single
        // byte.
        size_t need = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c >= 0xF8)
            need = 1;
        unsigned long code = c;
        if (need > 1) {
            // Keeps the payload bits of the lead: the mask is 0x1F for two bytes, 0x0F for three
            // and 0x07 for four.
            code = c & (0x7F >> need);
            for (size_t k = 1; k < need; ++k) {
                // The closing zero fails this test too, so a sequence cut off by the end of the
                // text is never read past it. The lead is then taken as a plain byte and the scan
                // goes on right after it.
                if ((p[k] & 0xC0) != 0x80) {
                    need = 1;
                    code = c;
                    break;
                }
                code = (code << 6) | (p[k] & 0x3F);
            }
        }
        // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9, one byte. 0xE2 0x82 0xAC gives 0x20AC, which
        // does not fit and becomes a single '?' for all three bytes.
        out.push_back(code > 0xFF ? static_cast<BYTE>('?') : static_cast<BYTE>(code));
        p += need;
    }
    return out;
}

}  // namespace xml
}  // namespace bla
