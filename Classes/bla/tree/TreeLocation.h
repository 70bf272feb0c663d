#ifndef BLA_TREE_LOCATION_H
#define BLA_TREE_LOCATION_H

// Where an item of the display tree comes from, in the terms a game developer
// sees in the authoring tool: the document, the movie clip symbol (for clips
// other than the document's own timeline), the scene, the layer and the key
// frame, counted from 1, e.g.
//   velmora.bla: scene "main", layer "code", key frame 3
// The same form names frame scripts (their chunk name), shapes in warnings and
// the problems blatool check reports.
#include <string>

namespace bla {

class TreeItemFrame;
class TreeItemShape;

std::string DescribeFrame(const TreeItemFrame* frame);
// The frame's location followed by the shape: `, circle "ring"`. A shape that
// no document frame holds (added by a script) is named by its clip alone.
std::string DescribeShape(const TreeItemShape* shape);

// The pieces, for code that walks a document instead of a tree.
std::string DescribeFrame(const char* document, const char* clipSymbol, const char* scene, const char* layer,
                          int keyFrame);

}  // namespace bla

#endif
