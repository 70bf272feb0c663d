/*
 * Ties native addresses to the script userdata that stand for them and turns a script value back
 * into a pointer of a requested type. Binding writes two weak registry tables, one from userdata
 * to type and one from address to userdata. A checked look-up reads the pointer out of "this",
 * fetches the type recorded for that userdata and walks its base chain. Unbinding goes from the
 * address to the userdata and clears both entries, after which the same userdata fails the check.
 */
#include "LasThis.h"

#include "LasConvert.h"
#include "LasCore.h"
#include "LasStackGuard.h"

namespace las {

namespace {

// Registry keys of the two binding tables: userdata -> type (weak keys) and
// native address -> userdata (weak values), the second one for unbinding.
char s_typesKey;
char s_objectsKey;

const char kThisName[] = "this";

void pushWeakTable(lua_State* L, void* key, const char* mode)
{
    // Every class function looks its object up here: the table is kept by
    // the state as well, where it is one array read away.
    if (pushKept(L, key)) {
        // The kept value sits in a registry slot that other code can overwrite, so anything but a
        // table is dropped and the light userdata key is tried instead.
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
    }
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // `keep` pops the copy it is given, so the table itself stays on the stack as the result, even
    // when no slot is free to keep it.
    lua_pushvalue(L, -1);
    keep(L, key);
}

void pushTypes(lua_State* L)
{
    pushWeakTable(L, &s_typesKey, "k");
}

void pushObjects(lua_State* L)
{
    pushWeakTable(L, &s_objectsKey, "v");
}

// The pointer stored in a "this" userdata, or null when the value is not a full
// userdata big enough to hold one.
void* thisPointer(lua_State* L, int index)
{
    // A light userdata has another type tag and is refused here; the size test keeps the read
    // below inside the block.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*))
        return nullptr;
    void** block = static_cast<void**>(lua_touserdata(L, index));
    return block ? *block : nullptr;
}

}  // namespace

bool isKindOf(const TypeInfo* type, const TypeInfo* wanted)
{
    // Types are compared by address, not by name. A null `type`, which is what an unbound userdata
    // yields, gives false at once.
    for (; type; type = type->base) {
        if (type == wanted)
            return true;
    }
    return false;
}

bool convertUserData(lua_State* L, int index)
{
    CheckLuaStackDepth guard(L, 0);
    index = absIndex(L, index);
    if (lua_isuserdata(L, index)) {
        if (!lua_getmetatable(L, index)) {
            throwerror(L, "Can't find instance metatable.");
            return false;
        }
        lua_getfield(L, -1, "__index");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            throwerror(L, "Can't find instance metatable.");
            return false;
        }
        // Overwrites the caller's own stack slot, so after success the same index holds the object
        // table. The replace pops that table and leaves just the metatable to remove.
        lua_replace(L, index);
        lua_pop(L, 1);
    }
    if (!lua_istable(L, index)) {
        throwerror(L, "Can't find instance metatable.");
        return false;
    }
    return true;
}

bool isTableClass(lua_State* L, int index, const char* className)
{
    CheckLuaStackDepth guard(L, 0);
    index = absIndex(L, index);
    if (!lua_getmetatable(L, index))
        return false;
    // An unregistered class name pushes nil here, which never equals the metatable, so the answer
    // is false.
    luaL_getmetatable(L, className);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void* getThis(lua_State* L, int index, const char* className)
{
    CheckLuaStackDepth guard(L, 0);
    index = absIndex(L, index);
    if (!convertUserData(L, index))
        return nullptr;
    if (className ? !isTableClass(L, index, className) : !lua_istable(L, index)) {
        throwerror(L, "getThis failed.");
        return nullptr;
    }
    lua_getfield(L, index, "this");
    void* object = thisPointer(L, -1);
    lua_pop(L, 1);
    if (!object) {
        throwerror(L, "getThis failed.");
        return nullptr;
    }
    return object;
}

void* getObject(lua_State* L, int index, const TypeInfo* type)
{
    CheckLuaStackDepth guard(L, 0);
    index = absIndex(L, index);
    // Class functions are nearly always called on the object table itself.
    if (lua_type(L, index) != LUA_TTABLE && !convertUserData(L, index))
        return nullptr;
    pushName(L, kThisName);
    lua_gettable(L, index);
    void* object = thisPointer(L, -1);
    const TypeInfo* bound = nullptr;
    if (object) {
        // With the userdata on top, the types table and a copy of the userdata go above it; the
        // raw read turns the copy into the type. An unbound userdata reads as nil, hence a null
        // `bound`, and is refused below.
        pushTypes(L);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        bound = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    if (!object || !isKindOf(bound, type)) {
        throwerror(L, "getThis failed.");
        return nullptr;
    }
    return object;
}

void pushSelfUpvalues(lua_State* L)
{
    // The order is fixed: `getSelf` reads the name as upvalue 1 and the types table as upvalue 2.
    pushName(L, kThisName);
    pushTypes(L);
}

void* getSelf(lua_State* L, const TypeInfo* type)
{
    // The upvalues are the registry's own values; a script that rewrites them
    // through the debug library could as well rewrite the registry.
    const int key = lua_upvalueindex(1);
    const int types = lua_upvalueindex(2);
    // A missing upvalue has no table type either, so a closure made without them takes the slower
    // path, as does a proxy passed as argument 1.
    if (lua_type(L, 1) != LUA_TTABLE || lua_type(L, types) != LUA_TTABLE)
        return getObject(L, 1, type);
    CheckLuaStackDepth guard(L, 0);
    lua_pushvalue(L, key);
    lua_gettable(L, 1);
    void* object = thisPointer(L, -1);
    const TypeInfo* bound = nullptr;
    if (object) {
        // The read replaces the userdata by its type in the same slot, so the single pop below
        // fits both outcomes.
        lua_rawget(L, types);
        bound = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
    }
    lua_pop(L, 1);
    if (!object || !isKindOf(bound, type)) {
        throwerror(L, "getThis failed.");
        return nullptr;
    }
    return object;
}

void pushThis(lua_State* L, void* object, const TypeInfo* type)
{
    void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *block = object;
    bindThis(L, -1, object, type);
}

void pushObjectTable(lua_State* L, const char* className, void* object, const TypeInfo* type)
{
    lua_createtable(L, 0, 1);
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
    lua_pushstring(L, "this");
    pushThis(L, object, type);
    // A raw write, so a "__newindex" in the class metatable set above is not run.
    lua_rawset(L, -3);
}

void bindThis(lua_State* L, int index, void* object, const TypeInfo* type)
{
    CheckLuaStackDepth guard(L, 0);
    index = absIndex(L, index);
    // The objects table holds one userdata per address. Without this, an earlier userdata for
    // `object` would keep its entry in the types table and still be accepted, with nothing left to
    // find it by.
    unbindThis(L, object);

    pushTypes(L);
    lua_pushvalue(L, index);
    // Just the address of the TypeInfo is stored, so it must outlive the binding.
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushObjects(L);
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void unbindThis(lua_State* L, void* object)
{
    CheckLuaStackDepth guard(L, 0);
    pushObjects(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        pushTypes(L);
        lua_pushvalue(L, -2);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        // The stack is objects table, userdata, address, nil, which puts the table at -4.
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

const TypeInfo* boundType(lua_State* L, void* object)
{
    CheckLuaStackDepth guard(L, 0);
    pushObjects(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    const TypeInfo* type = nullptr;
    if (!lua_isnil(L, -1)) {
        pushTypes(L);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
    }
    lua_pop(L, 2);
    return type;
}

}  // namespace las
