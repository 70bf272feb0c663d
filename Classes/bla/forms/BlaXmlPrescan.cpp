// Checking XML text against the parser's limits before TinyXML sees it, and
// describing why a text does not parse.
#include "BlaXml.h"

#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <string>

#include "BlaXmlForm.h"
#include "XmlFile.h"

namespace bla {

using xmlform::StartsWith;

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

namespace {

// A "<" inside a frame script starts markup to the parser, which then fails
// at or after it. When a script body holds a "<" before the error's place,
// say how such a script is written.
std::string ScriptHint(const char* text, int row, int column)
{
    const std::string all(text);
    size_t error = 0;
    for (int line = 1; line < row && error != std::string::npos; ++line) {
        error = all.find('\n', error);
        if (error != std::string::npos)
            ++error;
    }
    if (error == std::string::npos)
        return std::string();
    error += column > 0 ? static_cast<size_t>(column - 1) : 0;
    for (size_t open = all.find("<SCRIPT>"); open != std::string::npos && open < error;
         open = all.find("<SCRIPT>", open + 1)) {
        const size_t body = open + 8;
        if (all.compare(body, 9, "<![CDATA[") == 0)
            continue;
        const size_t markup = all.find('<', body);
        if (markup != std::string::npos && markup < error && all.compare(markup, 9, "</SCRIPT>") != 0)
            return " (a frame script holds \"<\": write it as \"&lt;\", or wrap the script in <![CDATA[ ... ]]>)";
    }
    return std::string();
}

}  // namespace

std::string DescribeParseError(const char* text)
{
    ParseOptions options;
    options.detectEncoding = false;
    options.keepWhiteSpace = true;
    TiXmlDocument doc;
    const ParseResult result = ParseText(text, std::strlen(text), doc, options);
    if (result == kTooDeep || result == kTooManyAttributes || result == kOddReference)
        return "elements nested deeper than " + std::to_string(int(kMaxDepth)) + ", more than " +
               std::to_string(int(kMaxAttributes)) + " attributes on one element, or an unusual character reference";
    if (result == kMalformed) {
        // Some failures (an empty or cut-off text) come without a place.
        if (doc.ErrorRow() < 1)
            return doc.ErrorDesc();
        char where[64];
        std::snprintf(where, sizeof(where), "line %d, column %d: ", doc.ErrorRow(), doc.ErrorCol());
        return where + std::string(doc.ErrorDesc()) + ScriptHint(text, doc.ErrorRow(), doc.ErrorCol());
    }
    if (!doc.RootElement())
        return "no root element";
    return std::string();
}

}  // namespace xml

}  // namespace bla
