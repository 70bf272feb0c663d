#ifndef LAS_DISPLAY_API_H
#define LAS_DISPLAY_API_H

// The class functions scripts call on display items, as the six function lists
// the environment registers into the display classes.
#include "LasLua.h"

namespace bla {

extern const luaL_Reg lasShapeFunctions[];      // "MovieClip", "Symbol", "Line", "Polyline", "Label"
extern const luaL_Reg lasClipRectFunctions[];   // "MovieClip", "Symbol"
extern const luaL_Reg lasPolyLineFunctions[];   // "Polyline"
extern const luaL_Reg lasLabelFunctions[];      // "Label"
extern const luaL_Reg lasMovieClipFunctions[];  // "MovieClip", after the two above
extern const luaL_Reg lasSoundFunctions[];      // "Sound"

}  // namespace bla

#endif
