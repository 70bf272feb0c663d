#ifndef LAS_THIS_H
#define LAS_THIS_H

// Finding the native object behind an object table.
//
// An object table's "this" field is a pointer-sized full userdata holding the
// native address. Scripts can copy that userdata into any table, keep it after
// the object is gone, or present some other userdata of the same size, so the
// address alone proves nothing. Every "this" userdata made by the engine is
// therefore bound, in a registry table, to the type of the object it stands for;
// the binding is dropped when the object leaves the script world. `getObject`
// accepts a userdata only while it is bound and only for the type asked for (or
// a type derived from it), so a script can never make the runtime treat one
// native type as another or reach a deleted object.
#include "LasLua.h"

namespace las {

// Script-visible native type. Types form single-inheritance chains through
// `base`, mirroring the native classes (a movie clip is a symbol shape).
struct TypeInfo {
    const char* name;
    const TypeInfo* base;
};

bool isKindOf(const TypeInfo* type, const TypeInfo* wanted);

// Replaces a proxy at `index` by the object table behind it; false (after
// "Can't find instance metatable.") when no table is left there.
bool convertUserData(lua_State* L, int index);

bool isTableClass(lua_State* L, int index, const char* className);

// The native pointer behind the object table or proxy at `index`, with a null
// class name accepting any table. Unchecked: it trusts the "this" userdata.
// Class functions use `getObject`.
void* getThis(lua_State* L, int index, const char* className);

// `getThis` with a null class name, then the "this" userdata must be bound to a
// live object of `type` or a type derived from it; otherwise "getThis failed.".
void* getObject(lua_State* L, int index, const TypeInfo* type);

template <typename T>
T* getObject(lua_State* L, int index, const TypeInfo* type)
{
    return static_cast<T*>(getObject(L, index, type));
}

// Class functions called once per object and frame keep what the look-up
// needs as their upvalues: the key "this" and the binding table.
// `pushSelfUpvalues` pushes those `kSelfUpvalues` values for
// lua_pushcclosure; `getSelf` is `getObject` of argument 1 from inside such a
// function, with the same results and reports. Without the upvalues (another
// function, or upvalues a script replaced) it is `getObject` itself.
const int kSelfUpvalues = 2;
void pushSelfUpvalues(lua_State* L);
void* getSelf(lua_State* L, const TypeInfo* type);

// Pushes a new "this" userdata holding `object`, bound to `type`. A previous
// binding of the same object is dropped.
void pushThis(lua_State* L, void* object, const TypeInfo* type);

// Binds the pointer-sized userdata at `index` (holding `object`) to `type`.
void bindThis(lua_State* L, int index, void* object, const TypeInfo* type);

// Pushes a new object table for `object`: metatable the registry's class
// `className` (none when the registry has no such class), "this" a new bound
// userdata. Script modules use it for their own native objects.
void pushObjectTable(lua_State* L, const char* className, void* object, const TypeInfo* type);

// Drops the binding of `object`: every "this" userdata of it stops answering.
void unbindThis(lua_State* L, void* object);

// The type `object` is bound to, or null.
const TypeInfo* boundType(lua_State* L, void* object);

}  // namespace las

#endif
