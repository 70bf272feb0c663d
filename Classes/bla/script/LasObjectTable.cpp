#include "LasObjectTable.h"

#include <cstring>
#include <string>

#include "BlaPlayer.h"

#include "BooAssert.h"
#include "ClipHandlers.h"
#include "LasConvert.h"
#include "LasCore.h"
#include "LasStackGuard.h"
#include "LasState.h"
#include "TreeItemMovieClip.h"
#include "TreeItemShapeLabel.h"
#include "TreeItemShapePolyLine.h"
#include "TreeItemSound.h"
#include "TreeLocation.h"

namespace bla {

const las::TypeInfo kTypeShape = {"Shape", nullptr};
const las::TypeInfo kTypeSymbol = {"Symbol", &kTypeShape};
const las::TypeInfo kTypeMovieClip = {"MovieClip", &kTypeSymbol};
const las::TypeInfo kTypePolyLine = {"Polyline", &kTypeShape};
const las::TypeInfo kTypeLabel = {"Label", &kTypeShape};
const las::TypeInfo kTypeSound = {"Sound", nullptr};

namespace {

// The native type is taken from the item itself, never from the class name the
// caller passes, so a table's class functions always meet the class they expect.
const las::TypeInfo* typeOf(TreeItem* item)
{
    if (dynamic_cast<TreeItemMovieClip*>(item))
        return &kTypeMovieClip;
    if (dynamic_cast<TreeItemShapeSymbol*>(item))
        return &kTypeSymbol;
    if (dynamic_cast<TreeItemShapeLabel*>(item))
        return &kTypeLabel;
    if (dynamic_cast<TreeItemShapePolyLine*>(item))
        return &kTypePolyLine;
    if (dynamic_cast<TreeItemShape*>(item))
        return &kTypeShape;
    if (dynamic_cast<TreeItemSound*>(item))
        return &kTypeSound;
    return nullptr;
}

bool hasName(const char* name)
{
    return name && name[0];
}

void rawSetField(lua_State* L, int table, const char* key, int value)
{
    value = las::absIndex(L, value);
    lua_pushstring(L, key);
    lua_pushvalue(L, value);
    lua_rawset(L, table);
}

void rawSetItem(lua_State* L, int table, TreeItem* item, int value)
{
    value = las::absIndex(L, value);
    lua_pushlightuserdata(L, item);
    lua_pushvalue(L, value);
    lua_rawset(L, table);
}

// A userdata whose metatable forwards reads and writes to the table at `table`.
void pushProxy(lua_State* L, void* address, int table)
{
    void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *block = address;
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, table);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, table);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
}

// The "MovieClip" metatable, looked up by name once per state: the scope switch
// checks two tables per clip and tick.
char s_clipClassKey;

// Pushes the class table, or nil while there is none.
void pushClipClass(lua_State* L)
{
    if (las::pushKept(L, &s_clipClassKey)) {
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
    }
    luaL_getmetatable(L, "MovieClip");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        las::keep(L, &s_clipClassKey);
    }
}

bool isClipTable(lua_State* L, int index)
{
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    pushClipClass(L);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// The same with the class table already at `clipClass`.
bool isClipTable(lua_State* L, int index, int clipClass)
{
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    bool same = lua_rawequal(L, -1, clipClass) != 0;
    lua_pop(L, 1);
    return same;
}

bool isUserdataOrNil(lua_State* L, int index)
{
    return lua_isnil(L, index) || lua_isuserdata(L, index);
}

// The engine's globals ("this", "parent", the root's table) are read and
// written raw: a script's guard on the globals table ("strict" undeclared
// names) must not run, and cannot raise, in the middle of frame processing.
void rawGetGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

void rawSetGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// The scope switch runs twice per clip and tick: its names are pushed as
// names the state keeps interned.
const char kThis[] = "this";
const char kParent[] = "parent";
const char kRoot[] = "root";

void rawGetName(lua_State* L, const char* name)
{
    las::pushName(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

void rawSetName(lua_State* L, const char* name)
{
    las::pushName(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace

void lasCreateMovieClip(lua_State* L, int parentIndex, TreeItemMovieClip* clip)
{
    las::CheckLuaStackDepth guard(L, 0);
    parentIndex = las::absIndex(L, parentIndex);
    TreeItem* item = clip;

    lua_newtable(L);
    int table = lua_gettop(L);
    luaL_getmetatable(L, "MovieClip");
    lua_setmetatable(L, table);

    las::pushThis(L, item, &kTypeMovieClip);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, table);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, table);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    rawSetField(L, table, "this", -1);
    lua_pop(L, 1);

    const char* name = clip->GetName();
    if (TreeItemMovieClip* parent = clip->GetClip()) {
        if (!isClipTable(L, parentIndex)) {
            las::print_error(L, "get ParentTable failed.");
        } else {
            if (hasName(name)) {
                lua_pushstring(L, name);
                lua_pushvalue(L, table);
                lua_rawset(L, parentIndex);
            }
            rawSetItem(L, parentIndex, item, table);
            pushProxy(L, static_cast<TreeItem*>(parent), parentIndex);
            rawSetField(L, table, "parent", -1);
            lua_pop(L, 1);
        }
    } else {
        lua_pushvalue(L, table);
        rawSetGlobal(L, hasName(name) ? name : "root");
    }
    lua_pop(L, 1);
}

namespace {

// A named shape without a script class (a circle): where it is, and why its
// name gives scripts nothing. Said once per shape of the document, not on
// every activation of its key frame.
void reportNoClass(lua_State* L, TreeItem* item, const char* className)
{
    const TreeItemShape* shape = dynamic_cast<const TreeItemShape*>(item);
    CBlaPlayer* player = static_cast<CBlaPlayer*>(las::getPlayerLink(L));
    if (!shape || !player) {
        las::print_error(L, "get ParentTable metatable failed.");
        return;
    }
    const std::string kind = className && std::strcmp(className, "Circle") == 0
                                 ? std::string("circles have no script class")
                                 : std::string("there is no script class \"") + (className ? className : "") + "\"";
    player->Warn(DescribeShape(shape) + ": get ParentTable metatable failed. (" + kind +
                 "; scripts cannot reach the shape by its name)");
}

}  // namespace

void lasCreateShape(lua_State* L, int parentIndex, TreeItem* item, const char* className, const char* name)
{
    las::CheckLuaStackDepth guard(L, 0);
    parentIndex = las::absIndex(L, parentIndex);
    bool parentOk = isClipTable(L, parentIndex);
    if (!parentOk)
        las::print_error(L, "get ParentTable failed.");

    lua_newtable(L);
    int table = lua_gettop(L);
    luaL_getmetatable(L, className ? className : "");
    if (lua_istable(L, -1)) {
        lua_setmetatable(L, table);
    } else {
        lua_pop(L, 1);
        reportNoClass(L, item, className);
    }

    if (const las::TypeInfo* type = typeOf(item)) {
        las::pushThis(L, item, type);
        rawSetField(L, table, "this", -1);
        lua_pop(L, 1);
    }

    if (parentOk && item->GetClip()) {
        rawSetItem(L, parentIndex, item, table);
        if (hasName(name)) {
            lua_pushstring(L, name);
            lua_pushvalue(L, table);
            lua_rawset(L, parentIndex);
        }
        rawSetField(L, table, "parent", parentIndex);
    }
    lua_pop(L, 1);
}

void lasRemoveShape(lua_State* L, int parentIndex, TreeItem* item, const char* name)
{
    las::CheckLuaStackDepth guard(L, 0);
    parentIndex = las::absIndex(L, parentIndex);
    // Whatever the tables look like, the item leaves the script world here: no
    // kept "this" may reach it after this point.
    las::unbindThis(L, item);

    // Only a sound that a script removes leaves inside a script call; there
    // the script stops. Frame passes report and go on.
    if (!isClipTable(L, parentIndex)) {
        las::throwerror(L, "get ParentTable failed.");
        return;
    }
    lua_pushlightuserdata(L, item);
    lua_rawget(L, parentIndex);
    int table = lua_gettop(L);
    if (!lua_istable(L, table)) {
        lua_pop(L, 1);
        las::print_error(L, "object table of '%s' is missing from its parent table.",
                         hasName(name) ? name : "(unnamed)");
        return;
    }
    lua_pushstring(L, "this");
    lua_pushnil(L);
    lua_rawset(L, table);

    if (hasName(name)) {
        lua_pushstring(L, name);
        lua_rawget(L, parentIndex);
        bool own = lua_rawequal(L, -1, table) != 0;
        lua_pop(L, 1);
        if (own) {
            lua_pushstring(L, name);
            lua_pushnil(L);
            lua_rawset(L, parentIndex);
        }
    }
    lua_pushlightuserdata(L, item);
    lua_pushnil(L);
    lua_rawset(L, parentIndex);
    lua_pop(L, 1);
}

void lasRenameShape(lua_State* L, TreeItem* item, const char* oldName, const char* newName)
{
    las::CheckLuaStackDepth guard(L, 0);
    int parent = lua_gettop(L);
    if (!lua_istable(L, parent))
        return;
    lua_pushlightuserdata(L, item);
    lua_rawget(L, parent);
    int table = lua_gettop(L);
    if (lua_istable(L, table)) {
        if (hasName(oldName)) {
            lua_pushstring(L, oldName);
            lua_rawget(L, parent);
            bool own = lua_rawequal(L, -1, table) != 0;
            lua_pop(L, 1);
            if (own) {
                lua_pushstring(L, oldName);
                lua_pushnil(L);
                lua_rawset(L, parent);
            }
        }
        if (hasName(newName)) {
            lua_pushstring(L, newName);
            lua_pushvalue(L, table);
            lua_rawset(L, parent);
        }
    }
    lua_pop(L, 1);
}

void pushParentTable(lua_State* L, TreeItem* item)
{
    if (!lua_istable(L, 1))
        luaL_error(L, "pushParentTable failed.");
    lua_pushstring(L, "parent");
    lua_rawget(L, 1);
    if (!lua_istable(L, -1)) {
        if (!lua_isuserdata(L, -1) || !lua_getmetatable(L, -1))
            luaL_error(L, "pushParentTable failed.");
        lua_getfield(L, -1, "__index");
        if (!lua_istable(L, -1))
            luaL_error(L, "pushParentTable failed.");
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    int parent = lua_gettop(L);
    if (!las::isTableClass(L, parent, "MovieClip"))
        luaL_error(L, "pushParentTable failed.");
    lua_pushlightuserdata(L, item);
    lua_rawget(L, parent);
    bool own = lua_rawequal(L, -1, 1) != 0;
    lua_pop(L, 1);
    if (!own)
        luaL_error(L, "pushParentTable failed.");
}

namespace {

// The innermost open sibling scopes.
SiblingScopes* s_siblings = nullptr;

// Where the values kept by an open `SiblingScopes` lie, below its copy of the
// parent's table.
enum SiblingSlot {
    kThisNameSlot = -5,
    kParentNameSlot = -4,
    kClassSlot = -3,
    kOuterThisSlot = -2,
    kOuterParentSlot = -1,
};
const int kSiblingSlots = 6;

}  // namespace

SiblingScopes::~SiblingScopes()
{
    if (!L_)
        return;
    Settle();
    lua_settop(L_, top_ - kSiblingSlots);
    s_siblings = outer_;
}

void SiblingScopes::Open(lua_State* L)
{
    // Only outside every script call: an error raised through the tree can
    // then not unwind past these scopes without ending the state's use.
    if (L_ || !L || las::scriptNesting() != 0 || !lua_istable(L, -1) ||
        !lua_checkstack(L, kSiblingSlots + LUA_MINSTACK))
        return;
    const int parent = lua_gettop(L);
    las::pushName(L, kThis);
    las::pushName(L, kParent);
    pushClipClass(L);
    // Read last: pushing a name can collect garbage, and a finalizer can set
    // the globals.
    lua_pushvalue(L, parent + 1);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, parent + 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Values the scope switch would refuse to restore leave every sibling to
    // the ordinary way, which reports them.
    if (!lua_istable(L, parent + 3) || !isUserdataOrNil(L, parent + 4) || !isUserdataOrNil(L, parent + 5)) {
        lua_settop(L, parent);
        return;
    }
    lua_pushvalue(L, parent);
    L_ = L;
    top_ = parent + kSiblingSlots;
    nesting_ = 0;
    inside_ = false;
    dirty_ = false;
    outer_ = s_siblings;
    s_siblings = this;
}

void SiblingScopes::Restore()
{
    lua_pushvalue(L_, top_ + kParentNameSlot);
    lua_pushvalue(L_, top_ + kOuterParentSlot);
    lua_rawset(L_, LUA_GLOBALSINDEX);
    lua_pushvalue(L_, top_ + kThisNameSlot);
    lua_pushvalue(L_, top_ + kOuterThisSlot);
    lua_rawset(L_, LUA_GLOBALSINDEX);
    dirty_ = false;
}

bool SiblingScopes::Enter(lua_State* L, TreeItemMovieClip* clip)
{
    if (L != L_ || inside_ || lua_gettop(L) != top_ || las::scriptNesting() != nesting_)
        return false;
    // The checks of the ordinary way, made before anything is set: nothing in
    // here runs a script or allocates, so the previous sibling's values in
    // the globals are never seen.
    const int outer = top_;
    const int clipClass = top_ + kClassSlot;
    bool ok = clip->GetClip() && lua_checkstack(L, 6 + LUA_MINSTACK) && isClipTable(L, outer, clipClass);
    if (ok) {
        lua_pushvalue(L, top_ + kOuterThisSlot);
        lua_pushvalue(L, top_ + kOuterParentSlot);
        lua_pushlightuserdata(L, static_cast<TreeItem*>(clip));
        lua_rawget(L, outer);
        const int table = lua_gettop(L);
        ok = isClipTable(L, table, clipClass);
        if (ok) {
            lua_pushvalue(L, top_ + kThisNameSlot);
            lua_pushvalue(L, -1);
            lua_rawget(L, table);
            ok = lua_isuserdata(L, -1) != 0;
        }
        if (ok) {
            lua_pushvalue(L, top_ + kParentNameSlot);
            lua_pushvalue(L, -1);
            lua_rawget(L, table);
            ok = isUserdataOrNil(L, -1);
        }
        if (ok) {
            lua_rawset(L, LUA_GLOBALSINDEX);
            lua_rawset(L, LUA_GLOBALSINDEX);
            inside_ = true;
            return true;
        }
        lua_settop(L, outer);
    }
    Settle();
    return false;
}

bool SiblingScopes::Leave(lua_State* L)
{
    if (!inside_ || L != L_ || lua_gettop(L) != top_ + 3 || las::scriptNesting() != nesting_)
        return false;
    inside_ = false;
    if (!lua_istable(L, -1)) {
        // The ordinary way reports it and restores the outer values.
        dirty_ = false;
        return false;
    }
    lua_settop(L, top_);
    dirty_ = true;
    return true;
}

void lasPreEnterFrame(lua_State* L, TreeItemMovieClip* clip)
{
    if (s_siblings && s_siblings->Enter(L, clip))
        return;
    // Scopes nest as deep as the clips do, from native code that calls no
    // script function on the way down, so nothing else grows the stack for
    // them: each scope reserves its three values, the three it works with and
    // the room its handler calls need. Only a nesting thousands of clips deep
    // exhausts the interpreter's limit, and no scope can be entered balanced
    // then.
    const bool room = lua_checkstack(L, 6 + LUA_MINSTACK) != 0;
    BOO_ASSERT(room);
    las::CheckLuaStackDepth guard(L, 3);
    const int outer = lua_gettop(L);

    // The two names and the class table stay on the stack while the scope is
    // set up and leave it at the end: copying a slot costs less than pushing
    // a name again.
    las::pushName(L, kThis);
    las::pushName(L, kParent);
    pushClipClass(L);
    const int thisName = outer + 1;
    const int parentName = outer + 2;
    const int clipClass = outer + 3;

    lua_pushvalue(L, thisName);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, parentName);
    lua_rawget(L, LUA_GLOBALSINDEX);

    if (!clip->GetClip()) {
        rawGetName(L, kRoot);
    } else if (!isClipTable(L, outer, clipClass)) {
        las::print_error(L, "can't find parent table.");
        lua_pushnil(L);
    } else {
        lua_pushlightuserdata(L, static_cast<TreeItem*>(clip));
        lua_rawget(L, outer);
    }

    const int table = lua_gettop(L);
    if (!isClipTable(L, table, clipClass)) {
        las::print_error(L, "can't find this table.");
    } else {
        lua_pushvalue(L, thisName);
        lua_pushvalue(L, thisName);
        lua_rawget(L, table);
        if (!lua_isuserdata(L, -1)) {
            lua_pop(L, 2);
            las::print_error(L, "can't find \"this\" key.");
        } else {
            lua_rawset(L, LUA_GLOBALSINDEX);
            lua_pushvalue(L, parentName);
            lua_pushvalue(L, parentName);
            lua_rawget(L, table);
            if (!isUserdataOrNil(L, -1)) {
                lua_pop(L, 2);
                las::print_error(L, "can't find \"parent\" key.");
            } else {
                lua_rawset(L, LUA_GLOBALSINDEX);
            }
        }
    }
    // The saved values and the table move down over the names and the class.
    lua_replace(L, clipClass);
    lua_replace(L, parentName);
    lua_replace(L, thisName);
}

void lasPostEnterFrame(lua_State* L)
{
    if (s_siblings && s_siblings->Leave(L))
        return;
    las::CheckLuaStackDepth guard(L, -3);
    bool ok = lua_istable(L, -1);
    lua_pop(L, 1);
    if (isUserdataOrNil(L, -1)) {
        rawSetName(L, kParent);
    } else {
        ok = false;
        lua_pop(L, 1);
    }
    if (isUserdataOrNil(L, -1)) {
        rawSetName(L, kThis);
    } else {
        ok = false;
        lua_pop(L, 1);
    }
    if (!ok)
        las::print_error(L, "PostEnterFrame failed.");
}

void lasKeepFrameNames(lua_State* L)
{
    las::CheckLuaStackDepth guard(L, 0);
    // Kept now, while nothing runs: keeping a value can allocate, and the
    // scope switch must not be the first to do it.
    for (const char* name : {kThis, kParent, kRoot}) {
        las::pushName(L, name);
        lua_pop(L, 1);
    }
    for (const char* const* name = kClipHandlers; *name; ++name) {
        las::pushName(L, *name);
        lua_pop(L, 1);
    }
    pushClipClass(L);
    lua_pop(L, 1);
}

void lasDropNameEntry(lua_State* L, TreeItem* item, const char* name)
{
    las::CheckLuaStackDepth guard(L, 0);
    int parent = lua_gettop(L);
    if (!hasName(name) || !lua_istable(L, parent))
        return;
    lua_pushlightuserdata(L, item);
    lua_rawget(L, parent);
    lua_pushstring(L, name);
    lua_rawget(L, parent);
    bool own = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (own) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, parent);
    }
}

void lasDetachRoot(lua_State* L, TreeItemMovieClip* root)
{
    las::CheckLuaStackDepth guard(L, 0);
    las::unbindThis(L, static_cast<TreeItem*>(root));
    rawGetGlobal(L, "root");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "this");
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace bla
