#ifndef XML_TABLE_H
#define XML_TABLE_H

// The mapping between TinyXML's document tree and script tables: an element
// is a table with its tag name under "xml", its attributes under their names
// and its element and text children at 1, 2, 3, ... in document order.
#include "LasLua.h"

class TiXmlNode;

namespace xmlmodule {

// Nesting the module reads or writes at most. TinyXML parses, prints and
// frees its tree recursively, so far deeper trees would exhaust the stack of
// the render thread before the interpreter's own stack limit is reached.
enum { kMaxDepth = 1000 };

// Fills the table on top of the stack from node and its children. False,
// with the stack as it was, when the tree is deeper than the interpreter
// stack or kMaxDepth allows; the caller raises the error once the tree is
// freed.
bool FillTable(lua_State* L, const TiXmlNode* node);

// Appends the element that the table at index stands for, with its children,
// to parent. A table without a string or number under "xml" is skipped with
// all its children. Entries are read raw, so no script code runs while the
// tree is built. False when the tables nest deeper than kMaxDepth (for
// example a table that holds itself); what was built is left in parent.
bool WriteElement(lua_State* L, int index, TiXmlNode* parent);

// The message of the stack-overflow error raised for too deep trees.
extern const char* const kRecursionTooDeep;

}  // namespace xmlmodule

#endif
