// Fuzzes the XML document reader. The input is read as an XML document; every
// library it imports is the input again, so documents that import themselves
// are reached. A document that loads must save as XML, and its XML must be
// stable from the first rewrite on (a rewrite may drop what the form cannot
// hold, such as a script of spaces only, but a second one changes nothing);
// when it also saves in the binary form (which refuses media names longer than
// 255 bytes), that must load back, imports again aside. Before all that, the pre-parse scan that
// guards the parser is checked against the parser itself: with small limits,
// any text the scan accepts must parse into a tree within them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tinyxml.h>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaObject.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "BlaXml.h"
#include "Context.h"
#include "Symbol.h"
#include "FuzzContext.h"

namespace {

struct FuzzContext : fuzz::Context {
    FuzzContext()
    {
        missingName = "missing.xml";
        makeSymbols = true;
    }
};

std::vector<BYTE> Save(bla::BlaData& data, int asXml)
{
    bla::CMemoryFile file;
    if (!bla::SaveFile(&file, &data, asXml))
        __builtin_trap();
    return file.GetBytes();
}

// Loads XML that this reader's own writer produced; it must load.
std::vector<BYTE> Rewrite(const std::vector<BYTE>& xml)
{
    bla::BlaData doc;
    bla::CMemoryFile file(xml);
    if (!bla::LoadXMLImpl(&file, &doc))
        __builtin_trap();
    return Save(doc, 1);
}

// The deepest element nesting and the longest attribute list of a tree,
// walked without recursion.
void Measure(const TiXmlNode* top, int& depth, int& attributes)
{
    depth = 0;
    attributes = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack(1, std::make_pair(top, 0));
    while (!stack.empty()) {
        const TiXmlNode* node = stack.back().first;
        const int level = stack.back().second;
        stack.pop_back();
        if (const TiXmlElement* e = node->ToElement()) {
            int n = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                ++n;
            attributes = n > attributes ? n : attributes;
            depth = level > depth ? level : depth;
        }
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            stack.push_back(std::make_pair(c, level + 1));
    }
}

void CheckScanAgainstParser(const std::vector<BYTE>& input)
{
    enum { kDepth = 3, kAttributes = 2 };
    std::string text(input.begin(), input.end());
    const char* start = text.c_str();
    if (std::strncmp(start, "\xEF\xBB\xBF", 3) == 0)
        start += 3;
    if (!bla::xml::WithinParserLimits(start, kDepth, kAttributes))
        return;
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument doc;
    doc.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    int depth = 0, attributes = 0;
    Measure(&doc, depth, attributes);
    if (depth > kDepth || attributes > kAttributes)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    bla::SetContext(&context);
    context.input.assign(data, data + size);
    CheckScanAgainstParser(context.input);

    bla::BlaData doc;
    bla::CMemoryFile file(context.input);
    if (!bla::LoadXMLImpl(&file, &doc))
        return 0;

    // What an import resolves to depends on the libraries already loaded and
    // on its name, which is written without directories, so only documents
    // without imports must rewrite stably.
    const std::vector<BYTE> first = Save(doc, 1);
    if (doc.importLibraries_.empty()) {
        const std::vector<BYTE> second = Rewrite(first);
        if (Rewrite(second) != second)
            __builtin_trap();
    }

    bla::CMemoryFile binary;
    if (!bla::SaveFile(&binary, &doc, 0) || !doc.importLibraries_.empty())
        return 0;
    bla::BlaData again;
    bla::CMemoryFile reread(binary.GetBytes());
    if (!bla::LoadFile(&reread, &again))
        __builtin_trap();
    return 0;
}
