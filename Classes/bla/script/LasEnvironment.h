#ifndef LAS_ENVIRONMENT_H
#define LAS_ENVIRONMENT_H

// The script world of one player: the interpreter with the display classes, the
// global functions, the "sys" table, the preloaded modules and the loader that
// finds modules through the engine context's files.
#include "LasApi.h"
#include "LasLua.h"

namespace bla {

// Builds the state; the player stores its link right afterwards.
lua_State* lasCreateEnvironment();

// The globals, the "sys" table, the display classes with their functions, the
// clip handlers and the key codes, from the tables the builder registers.
void lasDescribeEnvironment(las::ApiList& api);

// The script loader appended to package.loaders.
int lasScriptLoader(lua_State* L);

// Modules that `require` finds without a file (package.preload) in every state
// built after the call. The layers above register them (the shell: "physics"
// and "xml"), so the script layer knows nothing of what they are. Registering
// a name again replaces its opener.
void lasRegisterPreload(const char* name, lua_CFunction opener);

}  // namespace bla

#endif
