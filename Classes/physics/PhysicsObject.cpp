#include "PhysicsObject.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "BooAssert.h"

namespace physics {

const las::TypeInfo kTypeWorld = {"physics", nullptr};
const las::TypeInfo kTypeBody = {"physics.body", nullptr};
const las::TypeInfo kTypeFixture = {"physics.fixture", nullptr};
const las::TypeInfo kTypeContact = {"physics.contact", nullptr};
const las::TypeInfo kTypeJoint = {"physics.joint", nullptr};
const las::TypeInfo kTypeGearPart = {"physics.joint.gearpart", &kTypeJoint};
const las::TypeInfo kTypeRevoluteJoint = {"physics.joint.type1", &kTypeGearPart};
const las::TypeInfo kTypePrismaticJoint = {"physics.joint.type2", &kTypeGearPart};
const las::TypeInfo kTypeDistanceJoint = {"physics.joint.type3", &kTypeJoint};
const las::TypeInfo kTypePulleyJoint = {"physics.joint.type4", &kTypeJoint};
const las::TypeInfo kTypeMouseJoint = {"physics.joint.type5", &kTypeJoint};
const las::TypeInfo kTypeGearJoint = {"physics.joint.type6", &kTypeJoint};
const las::TypeInfo kTypeLineJoint = {"physics.joint.type7", &kTypeJoint};
const las::TypeInfo kTypeWeldJoint = {"physics.joint.type8", &kTypeJoint};
const las::TypeInfo kTypeFrictionJoint = {"physics.joint.type9", &kTypeJoint};

namespace {

// The proxies of the live bodies, fixtures and joints, by their blocks. Each
// stays bound to its object as long as the binding core keeps it bound: made
// and dropped together with that binding, and holding a reference to the
// proxy, so that no other userdata can take its block meanwhile.
struct Binding {
    void* object;
    const las::TypeInfo* type;
    lua_State* state;
    int proxyRef;
};

// Blocks to bindings, with open addressing: a look-up reads one slot, where
// a node-based map reads a bucket and a node or two, each a cache miss in a
// world of a thousand bodies read every step.
class ProxyIndex {
public:
    const Binding* Find(const void* block) const
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = Home(block);; i = Next(i)) {
            const Slot& slot = slots_[i];
            if (slot.block == block)
                return &slot.binding;
            if (!slot.block)
                return nullptr;
        }
    }

    void Insert(const void* block, const Binding& binding)
    {
        BOO_ASSERT(block);
        // At most half full, so that probes stay short.
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        size_t i = Home(block);
        while (slots_[i].block && slots_[i].block != block)
            i = Next(i);
        if (!slots_[i].block)
            ++count_;
        slots_[i] = Slot {block, binding};
    }

    void Erase(const void* block)
    {
        if (slots_.empty())
            return;
        size_t i = Home(block);
        while (slots_[i].block != block) {
            if (!slots_[i].block)
                return;
            i = Next(i);
        }
        // Later slots of the same run move back into the hole unless their
        // home lies between the hole and them, so every probe still reaches
        // its block before an empty slot.
        for (size_t j = Next(i); slots_[j].block; j = Next(j)) {
            size_t home = Home(slots_[j].block);
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot {};
        --count_;
    }

private:
    struct Slot {
        const void* block;
        Binding binding;
    };

    size_t Home(const void* block) const
    {
        uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x) & (slots_.size() - 1);
    }

    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void Grow()
    {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2, Slot {});
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.block)
                Insert(slot.block, slot.binding);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Never destroyed: a state closed by a static destructor at exit still ends
// its objects here.
ProxyIndex& bindingsByBlock()
{
    static auto* bindings = new ProxyIndex();
    return *bindings;
}

std::unordered_map<const void*, const void*>& blocksByObject()
{
    static auto* blocks = new std::unordered_map<const void*, const void*>();
    return *blocks;
}

// Worlds are collected with their proxies, and contacts live for one
// callback: neither is known here.
bool isTracked(const las::TypeInfo* type)
{
    return las::isKindOf(type, &kTypeBody) || las::isKindOf(type, &kTypeFixture) || las::isKindOf(type, &kTypeJoint);
}

void untrack(const void* object)
{
    auto found = blocksByObject().find(object);
    if (found == blocksByObject().end())
        return;
    if (const Binding* binding = bindingsByBlock().Find(found->second)) {
        luaL_unref(binding->state, LUA_REGISTRYINDEX, binding->proxyRef);
        bindingsByBlock().Erase(found->second);
    }
    blocksByObject().erase(found);
}

// The proxy at the top of the stack.
void track(lua_State* L, void* object, const las::TypeInfo* type)
{
    untrack(object);
    const void* block = lua_touserdata(L, -1);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    bindingsByBlock().Insert(block, Binding {object, type, las::mainThread(L), ref});
    blocksByObject()[object] = block;
}

// Runs the typed lookup protected, so that its failure can be turned into the
// caller's own words.
int lookup(lua_State* L)
{
    const las::TypeInfo* type = static_cast<const las::TypeInfo*>(lua_touserdata(L, 2));
    void* object = las::getObject(L, 1, type);
    if (!object)
        return 0;
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, 1);
    return 2;
}

// The texts of the class functions' upvalues, by `ClassName`.
const char* const kClassNameTexts[] = {nullptr, "this", "x", "y"};
const size_t kClassNameLengths[] = {0, 4, 1, 1};

// The registry key of the protected calls' entry function.
char s_entryKey;

struct ProtectedBody {
    void (*run)(lua_State*, void*);
    void* data;
};

int protectedEntry(lua_State* L)
{
    ProtectedBody* body = static_cast<ProtectedBody*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    body->run(L, body->data);
    return 0;
}

}  // namespace

void prepareProtectedCalls(lua_State* L)
{
    las::CheckLuaStackDepth guard(L, 0);
    lua_pushlightuserdata(L, &s_entryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool ready = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (ready)
        return;
    lua_pushlightuserdata(L, &s_entryKey);
    lua_pushcfunction(L, protectedEntry);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void protectedCall(lua_State* L, void (*run)(lua_State*, void*), void* data)
{
    int top = lua_gettop(L);
    // Fetching the prepared function allocates nothing, so nothing can raise
    // before the call is protected.
    lua_pushlightuserdata(L, &s_entryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    BOO_ASSERT(lua_isfunction(L, -1));
    ProtectedBody body = {run, data};
    lua_pushlightuserdata(L, &body);
    las::pcall(L, 1, 0);
    lua_settop(L, top);
}

void appendMetaLib(MetaLib& list, const luaL_Reg* functions)
{
    for (; functions->name; ++functions)
        list.push_back(*functions);
}

bool hasClass(lua_State* L, const char* className)
{
    luaL_getmetatable(L, className);
    bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

void registerClass(lua_State* L, const char* className, const luaL_Reg* functions)
{
    las::CheckLuaStackDepth guard(L, 0);
    luaL_newmetatable(L, className);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    for (; functions->name; ++functions) {
        for (int name = 1; name <= kClassNameCount; ++name)
            lua_pushlstring(L, kClassNameTexts[name], kClassNameLengths[name]);
        lua_pushcclosure(L, functions->func, kClassNameCount);
        lua_setfield(L, -2, functions->name);
    }
    lua_pop(L, 1);
}

void pushClassNameText(lua_State* L, ClassName name)
{
    lua_pop(L, 1);
    lua_pushlstring(L, kClassNameTexts[name], kClassNameLengths[name]);
}

void setThis(lua_State* L, int index, void* object, const las::TypeInfo* type, lua_CFunction destroyer)
{
    las::CheckLuaStackDepth guard(L, 0);
    index = las::absIndex(L, index);
    las::pushThis(L, object, type);
    if (!destroyer && isTracked(type))
        track(L, object, type);
    lua_createtable(L, 0, destroyer ? 3 : 2);
    lua_pushvalue(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, index);
    lua_setfield(L, -2, "__newindex");
    if (destroyer) {
        lua_pushcfunction(L, destroyer);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_setfield(L, index, "this");
}

void pushNewObjectTable(lua_State* L, const char* className, void* object, const las::TypeInfo* type,
                        lua_CFunction destroyer, las::object& table)
{
    las::CheckLuaStackDepth guard(L, 1);
    lua_newtable(L);
    luaL_getmetatable(L, className);
    lua_setmetatable(L, -2);
    setThis(L, -1, object, type, destroyer);
    table = las::object(L, -1);
}

void clearThis(las::object& table, void* object)
{
    untrack(object);
    if (table.empty())
        return;
    // Objects end inside whatever thread destroys them, and a script may have
    // given the table a metatable that raises: the entry is cleared raw.
    lua_State* L = las::runningThread(table.state());
    las::CheckLuaStackDepth guard(L, 0);
    int pushed = table.push(L);
    if (pushed && lua_istable(L, -1)) {
        lua_pushstring(L, "this");
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, pushed);
    las::unbindThis(L, object);
    table.reset();
}

void* lookupObject(lua_State* L, int index, const las::TypeInfo* type)
{
    BOO_ASSERT(isTracked(type));
    if (lua_type(L, index) != LUA_TTABLE)
        return las::getObject(L, index, type);
    // The look-up `las::getObject` makes for a table, which it would repeat
    // after a miss here: the value found decides. A field the table holds
    // itself is what indexing it gives; only a missing one asks its
    // metatable, which may run script code. The key comes unchecked from the
    // class function: whatever a script may have put in its place finds no
    // field, or a field that must still be a bound proxy of the right type.
    index = las::absIndex(L, index);
    lua_pushvalue(L, lua_upvalueindex(kNameThis));
    lua_rawget(L, index);
    int found = lua_type(L, -1);
    if (found == LUA_TNIL) {
        lua_pop(L, 1);
        lua_getfield(L, index, "this");
        found = lua_type(L, -1);
    }
    const void* block = found == LUA_TUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    if (block) {
        const Binding* binding = bindingsByBlock().Find(block);
        if (binding && las::isKindOf(binding->type, type))
            return binding->object;
    }
    las::throwerror(L, "getThis failed.");
    return nullptr;
}

void* findObject(lua_State* L, int index, const las::TypeInfo* type, const char* failure)
{
    index = las::absIndex(L, index);
    lua_pushcfunction(L, lookup);
    lua_pushvalue(L, index);
    lua_pushlightuserdata(L, const_cast<las::TypeInfo*>(type));
    void* object = nullptr;
    if (lua_pcall(L, 2, 2, 0) == 0) {
        object = lua_touserdata(L, -2);
        if (object)
            lua_replace(L, index);
        else
            lua_pop(L, 1);
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
    if (!object)
        las::throwerror(L, "%s", failure);
    return object;
}

}  // namespace physics
