#ifndef LAS_LUA_H
#define LAS_LUA_H

// The one place that pulls in the interpreter's C interface; the rest of the
// engine includes the las headers instead.
extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
}

#endif
