#ifndef XML_MODULE_H
#define XML_MODULE_H

// The opener of the "xml" script module, for package.preload.
#include "LasLua.h"

extern "C" int luaopen_xml(lua_State* L);

#endif
