#ifndef PHYSICS_OBJECT_H
#define PHYSICS_OBJECT_H

// What every physics wrapper shares: its script-visible native type, and the
// object table that stands for it in scripts.
//
// A wrapper's table holds in "this" a proxy userdata with the wrapper's address;
// the proxy forwards reads and writes to the table. The proxy is bound to the
// wrapper's type through the binding core, so a function handed a table of
// another class, a table with a copied or forged "this", or the table of a
// destroyed object refuses it with "getThis failed." instead of reading one
// native type as another.
#include <vector>

#include "Las.h"

namespace physics {

extern const las::TypeInfo kTypeWorld;
extern const las::TypeInfo kTypeBody;
extern const las::TypeInfo kTypeFixture;
extern const las::TypeInfo kTypeContact;
extern const las::TypeInfo kTypeJoint;
// Joints a gear joint can couple: revolute and prismatic ones.
extern const las::TypeInfo kTypeGearPart;
extern const las::TypeInfo kTypeRevoluteJoint;
extern const las::TypeInfo kTypePrismaticJoint;
extern const las::TypeInfo kTypeDistanceJoint;
extern const las::TypeInfo kTypePulleyJoint;
extern const las::TypeInfo kTypeMouseJoint;
extern const las::TypeInfo kTypeGearJoint;
extern const las::TypeInfo kTypeLineJoint;
extern const las::TypeInfo kTypeWeldJoint;
extern const las::TypeInfo kTypeFrictionJoint;

// A class function list: name and function pairs; registered lists end with an
// empty entry.
typedef std::vector<luaL_Reg> MetaLib;

void appendMetaLib(MetaLib& list, const luaL_Reg* functions);

// True when the registry holds the class metatable `className`.
bool hasClass(lua_State* L, const char* className);

// Creates the class metatable `className`, its own "__index", with the
// functions of `functions` (a later entry of a name replaces an earlier one).
// Each function is a closure over the names of `ClassName`.
void registerClass(lua_State* L, const char* className, const luaL_Reg* functions);

// The names class functions look up or make on nearly every call, held as
// upvalues of each class function: pushing one copies a slot of the running
// function, where a string pushed as text is hashed and looked up again.
enum ClassName { kNameThis = 1, kNameX, kNameY, kClassNameCount = kNameY };

// Replaces the value on top of the stack by the text of `name`.
void pushClassNameText(lua_State* L, ClassName name);

// Pushes `name` for code that runs inside a class function (its own code or
// a helper it calls). Inside a C function without upvalues, or should a
// script have put something else than a string there through the debug
// library, the name is made from its text instead.
inline void pushClassName(lua_State* L, ClassName name)
{
    lua_pushvalue(L, lua_upvalueindex(name));
    if (lua_type(L, -1) != LUA_TSTRING)
        pushClassNameText(L, name);
}

// Stores in the table at `index` a "this" proxy holding `object`, bound to
// `type`, whose metatable forwards "__index" and "__newindex" to the table and,
// with a `destroyer`, collects the object with the proxy.
void setThis(lua_State* L, int index, void* object, const las::TypeInfo* type, lua_CFunction destroyer);

// Pushes a new object table of the existing class `className` for `object` and
// keeps a reference to it in `table`.
void pushNewObjectTable(lua_State* L, const char* className, void* object, const las::TypeInfo* type,
                        lua_CFunction destroyer, las::object& table);

// The end of an object's script life: its table loses "this", every proxy of it
// stops answering, and the reference is dropped.
void clearThis(las::object& table, void* object);

// `las::getObject` for bodies, fixtures and joints, as the class functions
// ask it on every call (it takes "this" from their upvalues; inside a C
// function without upvalues it reads the field by its text). Their
// proxies are also known here, so a table that holds one under "this" leads
// to its object through one native look-up instead of the binding's registry
// tables; anything else takes `las::getObject`'s way, with its words.
void* lookupObject(lua_State* L, int index, const las::TypeInfo* type);

template <typename T>
T* lookupObject(lua_State* L, int index, const las::TypeInfo* type)
{
    return static_cast<T*>(lookupObject(L, index, type));
}

// Looks the object at `index` up like `las::getObject`, but raises `failure`
// instead of the lookup's own words. On success a proxy at `index` has been
// replaced by its table.
void* findObject(lua_State* L, int index, const las::TypeInfo* type, const char* failure);

// Runs `run(L, data)` as a protected call under the message handler, from a
// fresh stack frame, and leaves the stack as it was. Box2D calls back into
// scripts from the middle of its loops, and the world is held meanwhile: a
// script error raised on the way to a handler (by a metatable's "__index", or
// a finalizer run by an allocation) is reported there instead of unwinding
// through Box2D and the world's locks.
void protectedCall(lua_State* L, void (*run)(lua_State*, void*), void* data);

template <typename F>
void protectedCall(lua_State* L, F& body)
{
    protectedCall(
        L, [](lua_State* S, void* data) { (*static_cast<F*>(data))(S); }, &body);
}

// Makes the function protected calls start from, once per state; called from
// a script call, where making it may raise.
void prepareProtectedCalls(lua_State* L);

}  // namespace physics

#endif
