#ifndef LAS_BIT_H
#define LAS_BIT_H

// The "bit" library scripts know from LuaBitOp, for builds where that library
// is not available (the web runtime): the same functions with the same
// results. Every operand is reduced to a signed 32-bit integer the way
// LuaBitOp reduces it (modulo 2^32, a fraction rounded to nearest even), and
// every result is returned as a signed 32-bit number.
#include "LasLua.h"

namespace las {

// Registers the global table "bit" and leaves it on top of the stack.
int open_bit(lua_State* L);

}  // namespace las

#endif
