#ifndef PHYSICS_API_H
#define PHYSICS_API_H

// Small helpers shared by the class function files.
#include "Las.h"
#include "PhysicsTables.h"

namespace physics {

// Raises "<function> failed. the world is locked." for what Box2D forbids, or
// its own lists cannot take, while the world steps, queries or draws.
void raiseLocked(lua_State* L, const char* function);
// Raises "<function> failed. invalid value." for values Box2D would assert on.
void raiseInvalid(lua_State* L, const char* function);

inline int pushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

inline int pushNumber(lua_State* L, float value)
{
    lua_pushnumber(L, value);
    return 1;
}

inline int pushVector(lua_State* L, const b2Vec2& value)
{
    pushVec2(L, value);
    return 1;
}

}  // namespace physics

#endif
