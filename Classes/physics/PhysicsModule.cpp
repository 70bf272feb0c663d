// The "physics" module table, opened by require "physics".
#include "PhysicsModule.h"

#include "PhysicsObject.h"
#include "World.h"

namespace physics {

namespace {

int createWorld(lua_State* L)
{
    prepareProtectedCalls(L);
    World* world = new World(L);
    world->PushNewTable(L);
    return 1;
}

// Worlds live until they are released, whatever happens to the module.
int unload(lua_State*)
{
    return 0;
}

const luaL_Reg kModuleFunctions[] = {
    {"createWorld", createWorld},
    {"__unload", unload},
    {nullptr, nullptr},
};

}  // namespace

}  // namespace physics

extern "C" int luaopen_physics(lua_State* L)
{
    luaL_openlib(L, "physics", physics::kModuleFunctions, 0);
    return 1;
}
