#ifndef BLA_XML_H
#define BLA_XML_H

// The XML form of a document: the same records as the binary form, as a tree of
// elements whose attributes are the record fields and whose text children carry
// the variable-length parts (raw data, tween data, scripts). LoadFile and
// SaveFile (BlaBinary) reach it through LoadXMLImpl and SaveXMLImpl.
#include <string>
#include <vector>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"

class TiXmlElement;

namespace bla {

// One SCENE element (also the body of a movie clip symbol). Symbol references
// are written as the guids of the document's table (a referenced symbol must be
// in it) and read back as the symbols of those guids; the records keep their
// symbols throughout. Loading appends the layers it reads to those the scene
// already has, or none of them when it fails.
BOOL SaveSceneXML(BlaData* data, TiXmlElement* scene, SceneEntry* entry);
BOOL LoadSceneXML(BlaData* data, TiXmlElement* scene, SceneEntry* entry);

namespace xml {

// TinyXML parses elements recursively and checks every attribute against the
// element's earlier ones, so deep nesting exhausts the stack and long attribute
// lists take quadratic time. Documents never need more than this; text that
// would exceed it is refused before it reaches the parser.
enum { kMaxDepth = 256, kMaxAttributes = 64 };

// TRUE when the zero-terminated text stays within kMaxDepth and kMaxAttributes
// as TinyXML would read it, and uses only numeric character references of the
// plain forms "&#123;" and "&#x1F;".
BOOL WithinParserLimits(const char* text);
// The same with other limits (tests compare the scan with the parser's tree).
BOOL WithinParserLimits(const char* text, int maxDepth, int maxAttributes);

// Why the zero-terminated text is not an XML document that the reader parses,
// for messages to the game's developer: "line L, column C: what" from the
// parser, or what else refuses it. Empty when it parses (a document that
// still fails to load has a problem in its records).
std::string DescribeParseError(const char* text);

// What of a document that parses the reader passes over or reads in part, one
// "line L: what" each, in file order: an attribute that must be a number but
// is not (it reads as 0 or as its leading digits), an element or attribute
// the form does not define (ignored), a RAWDATA or MOTIONTWEENDATA body that
// is not byte values 0 to 255 joined by commas. Empty for a clean document or
// one that does not parse.
std::vector<std::string> LintDocument(const char* text);

}  // namespace xml

}  // namespace bla

#endif
