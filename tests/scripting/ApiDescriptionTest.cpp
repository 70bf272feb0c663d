// The script interface as `velmora --api` describes it, held against what a
// live player's interpreter holds once scripts have met every kind of object:
// every described function is there, and every class function and module
// function there is described.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "LasApi.h"
#include "LasCore.h"
#include "LasEnvironment.h"
#include "PhysicsApiDescription.h"
#include "ScriptTestPlayer.h"
#include "XmlModule.h"

namespace {

// Holds two views of the script interface against each other as sets of names grouped by owner.
// One view is filtered out of an ApiList by kind, the other is read from the live interpreter's
// tables by walking their function-valued fields. Because whole sets and maps are compared, a name
// missing on either side fails the test. The helpers leave the Lua stack as they found it, so the
// tests can push a table, read it and pop it.
typedef std::map<std::string, std::set<std::string>> NamesByOwner;

NamesByOwner Described(const las::ApiList& api, const std::string& kind)
{
    NamesByOwner names;
    for (const las::ApiEntry& e : api.Entries()) {
        if (e.kind == kind)
            names[e.owner].insert(e.name);
    }
    return names;
}

// The function-valued fields of the table on top of the stack.
std::set<std::string> Functions(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // The key's type is tested first because lua_tostring turns a number key into a string in
        // place, which would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
            names.insert(lua_tostring(L, -2));
        // Drops the value but keeps the key, which lua_next needs to find the following field.
        lua_pop(L, 1);
    }
    return names;
}

// Registry tables that are classes: named, and their own "__index".
NamesByOwner RegisteredClasses(lua_State* L, const std::string& prefix)
{
    NamesByOwner classes;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            std::string name = lua_tostring(L, -2);
            lua_getfield(L, -1, "__index");
            // The field just pushed is at -1 and the table at -2; the raw comparison runs no
            // "__eq" metamethod.
            bool isClass = lua_rawequal(L, -1, -2) != 0;
            // Puts the table back on top, where Functions expects it.
            lua_pop(L, 1);
            if (isClass && name.compare(0, prefix.size(), prefix) == 0)
                classes[name] = Functions(L);
        }
        lua_pop(L, 1);
    }
    return classes;
}

class ApiDescriptionTest : public ::testing::Test {
protected:
    // A failed assertion here returns from Run only, not from the test that called it, so callers
    // still check what the script traced.
    void Run(const char* text)
    {
        player.Clear();
        las::dostring(L, text);
        ASSERT_TRUE(player.errors.empty()) << player.errors[0];
    }

    ScriptTestPlayer player;
    // Must stay below player: members are initialised in order of declaration.
    lua_State* L = player.GetLuaState();
};

TEST_F(ApiDescriptionTest, DisplayClassesGlobalsAndSysAreWhatTheEnvironmentRegisters)
{
    las::ApiList api;
    bla::lasDescribeEnvironment(api);
    const NamesByOwner classes = Described(api, "class");
    ASSERT_EQ(6u, classes.size());
    for (const auto& c : classes) {
        luaL_getmetatable(L, c.first.c_str());
        // An unregistered name pushes nil, and Functions must not walk that, so the test stops
        // here.
        ASSERT_TRUE(lua_istable(L, -1)) << c.first;
        std::set<std::string> registered = Functions(L);
        lua_pop(L, 1);
        // Functions lists "__index" only when it is a function. Any other function-valued
        // metamethod stays in the set and has to be described.
        registered.erase("__index");
        EXPECT_EQ(registered, c.second) << c.first;
    }
    // No display class beyond the six.
    for (const char* other : {"Circle", "Image", "Shape"}) {
        luaL_getmetatable(L, other);
        EXPECT_TRUE(lua_isnil(L, -1)) << other;
        lua_pop(L, 1);
    }

    const std::set<std::string> globals = Described(api, "global")[""];
    for (const char* function : {"trace", "print", "dofile", "sendCommand", "getTime"}) {
        EXPECT_EQ(1u, globals.count(function)) << function;
        lua_getglobal(L, function);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << function;
        lua_pop(L, 1);
    }
    for (const char* table : {"this", "parent", "root", "sys"})
        EXPECT_EQ(1u, globals.count(table)) << table;
    // Five functions and four tables make nine, so with the checks above no other global can be
    // described.
    EXPECT_EQ(9u, globals.size());

    lua_getglobal(L, "sys");
    ASSERT_TRUE(lua_istable(L, -1));
    EXPECT_EQ(Functions(L), Described(api, "module")["sys"]);
    lua_pop(L, 1);
}

TEST_F(ApiDescriptionTest, PhysicsAndXmlAreWhatScriptsMeet)
{
    las::ApiList api;
    physics::DescribeApi(api);
    xmlmodule::DescribeApi(api);
    // Classes are made when their first object is: a world, bodies, a
    // fixture, a contact (the free body c on the ground) and one joint of
    // every kind.
    Run("physics = require 'physics'\n"
        "xml = require 'xml'\n"
        "local w = physics.createWorld()\n"
        "local g = w:CreateBody{type = 0}\n"
        "g:CreateFixture{shape = {type = 1, SetAsBox = {10, 1}}}\n"
        "local a = w:CreateBody{type = 2, position = {0, -1.5}}\n"
        "a:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
        "local b = w:CreateBody{type = 2, position = {3, -1.5}}\n"
        "b:CreateFixture{shape = {type = 1, SetAsBox = {1, 1}}, density = 1}\n"
        "local c = w:CreateBody{type = 2, position = {6, -1.5}}\n"
        "c:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
        "local r = w:CreateJoint{type = 1, Initialize = {g, a, {0, -1.5}}}\n"
        "local p = w:CreateJoint{type = 2, Initialize = {g, b, {3, -1.5}, {1, 0}}}\n"
        "w:CreateJoint{type = 3, Initialize = {a, b, {0, -1.5}, {3, -1.5}}}\n"
        "w:CreateJoint{type = 4, Initialize = {a, b, {0, -5}, {3, -5}, {0, -1.5}, {3, -1.5}, 1}}\n"
        "w:CreateJoint{type = 5, bodyA = g, bodyB = a, target = {0, -1.5}, maxForce = 10}\n"
        "w:CreateJoint{type = 6, bodyA = a, bodyB = b, joint1 = r, joint2 = p, ratio = 1}\n"
        "w:CreateJoint{type = 7, Initialize = {g, b, {3, -1.5}, {0, 1}}}\n"
        "w:CreateJoint{type = 8, Initialize = {a, b, {1.5, -1.5}}}\n"
        "w:CreateJoint{type = 9, Initialize = {a, b, {1.5, -1.5}}}\n"
        "local contacts = 0\n"
        "function w:BeginContact(c) contacts = contacts + 1 end\n"
        "for i = 1, 10 do w:Step(1 / 30, 8, 3) end\n"
        "trace('contacts ' .. tostring(contacts > 0))\n");
    ASSERT_EQ(1u, player.traces.size());
    EXPECT_EQ("contacts true", player.traces[0]);

    NamesByOwner described = Described(api, "class");
    // The description holds the classes of both modules, while only names starting with "physics"
    // are collected here, so a class described for xml would fail the comparison.
    NamesByOwner registered = RegisteredClasses(L, "physics");
    for (auto& c : registered)
        c.second.erase("__index");
    EXPECT_EQ(registered, described);
    // World, body, fixture and contact make four, and joint types 1 to 9 bring it to 13. The count
    // also catches a class vanishing from both sides at once.
    EXPECT_EQ(13u, described.size());

    NamesByOwner modules = Described(api, "module");
    for (const char* module : {"physics", "xml"}) {
        // Found as globals because the script assigned the results of require without "local".
        lua_getglobal(L, module);
        ASSERT_TRUE(lua_istable(L, -1)) << module;
        EXPECT_EQ(Functions(L), modules[module]) << module;
        lua_pop(L, 1);
    }
}

}  // namespace
