#ifndef BLA_XML_FILE_H
#define BLA_XML_FILE_H

// The one way the engine and its tools turn a file into a TinyXML document:
// the whole text is read first and copied with zero padding (TinyXML's UTF-8
// reading steps over up to three bytes after a multi-byte lead, so a text that
// ends in one would otherwise be read past its end), a byte order mark is
// dropped where the bytes are taken as they are, and the text is held to the
// parser limits (nesting depth, attributes per element, plain character
// references) before TinyXML sees it, since TinyXML recurses once per level
// and compares every attribute with the earlier ones.
#include <climits>
#include <cstddef>
#include <string>

#include "BaseFile.h"
#include "BlaXml.h"

class TiXmlDocument;

namespace bla {
namespace xml {

struct ParseOptions {
    // Bytes as they are (the document form: strings are 8-bit bytes), or
    // TinyXML's detection (UTF-8 when the text declares it or starts with a
    // byte order mark).
    bool detectEncoding = true;
    // Scripts and names keep their spaces exactly; TinyXML's default runs of
    // white space condensed to one blank otherwise.
    bool keepWhiteSpace = false;
    int maxDepth = kMaxDepth;
    int maxAttributes = kMaxAttributes;
};

enum ParseResult {
    kParsed = 0,
    kNotRead,            // no such file, a short read, or larger than allowed
    kTooDeep,            // nested deeper than maxDepth
    kTooManyAttributes,  // an element with more than maxAttributes
    kOddReference,       // a character reference of a form the scan does not follow
    kMalformed,          // TinyXML's error
    kNoRoot,             // parsed, but no root element
};

// Files larger than this are not read: nothing the engine reads as XML comes
// near it, and a damaged size must not make it allocate without bound.
const unsigned long kMaxXmlFileSize = 64ul * 1024ul * 1024ul;

ParseResult ParseText(const char* text, size_t length, TiXmlDocument& doc, const ParseOptions& options);
// The whole file, read through the engine's file abstraction.
ParseResult ParseFile(boo::IBaseFile* file, TiXmlDocument& doc, const ParseOptions& options);
// A file opened through the engine context (the package's files).
ParseResult ParseContextFile(const char* path, TiXmlDocument& doc, const ParseOptions& options);
// A plain file of the device's file system (scripts' own files, the tools).
ParseResult ParseDeviceFile(const char* path, TiXmlDocument& doc, const ParseOptions& options);

// The whole content of a plain device file of at most `maxSize` bytes, line
// ends turned into line feeds and cut at the first zero byte, as TinyXML's own
// file loading does; false for anything else.
bool ReadDeviceText(const char* path, std::string& text, unsigned long maxSize = kMaxXmlFileSize);

}  // namespace xml
}  // namespace bla

#endif
