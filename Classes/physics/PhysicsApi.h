#ifndef PHYSICS_API_H
#define PHYSICS_API_H

// Small helpers shared by the class function files.
#include "Las.h"
#include "PhysicsObject.h"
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

// A new vector table {x =, y =}, as a class function's result: with the
// function's own names for the keys, and raw sets into the new table, which
// has no metatable to ask.
inline int pushVector(lua_State* L, b2Vec2 value)
{
    lua_createtable(L, 0, 2);
    pushClassName(L, kNameX);
    lua_pushnumber(L, value.x);
    lua_rawset(L, -3);
    pushClassName(L, kNameY);
    lua_pushnumber(L, value.y);
    lua_rawset(L, -3);
    return 1;
}

}  // namespace physics

#endif
