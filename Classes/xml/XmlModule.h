#ifndef XML_MODULE_H
#define XML_MODULE_H

// The opener of the "xml" script module, for package.preload, and the
// description of its functions for `velmora --api`.
#include "LasApi.h"
#include "LasLua.h"

extern "C" int luaopen_xml(lua_State* L);

namespace xmlmodule {

void DescribeApi(las::ApiList& api);

}  // namespace xmlmodule

#endif
