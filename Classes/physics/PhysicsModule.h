#ifndef PHYSICS_MODULE_H
#define PHYSICS_MODULE_H

// The opener of the "physics" script module, for package.preload.
#include "LasLua.h"

extern "C" int luaopen_physics(lua_State* L);

#endif
