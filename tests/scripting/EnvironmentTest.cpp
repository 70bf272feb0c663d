// The script world a player builds: classes, global functions, "sys", the
// preloaded modules and the module loader over the two script folders.
#include "LasEnvironment.h"
#include "ScriptScene.h"

namespace {

using scene::EndsWith;
using scene::SceneTest;

// Checks what a script finds around it once a player has loaded a document: class tables, global
// functions, system paths and modules. Chunks go through Run, which empties the traces and errors
// first, so each check sees just the latest chunk. Modules a chunk has required and globals it has
// set remain for later chunks of the same test. Errors are compared as lists of lines, with the
// message first, then a header and the call stack.
class EnvironmentTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("world.xml");
        player->Clear();
    }
    std::string Run(const char* text)
    {
        player->Clear();
        Script(text);
        return Traces();
    }
};

TEST_F(EnvironmentTest, ClassesCarryTheirFunctionLists)
{
    struct Case {
        const char* className;
        int functions;
    } cases[] = {
        // The movie-clip list's Remove replaces the common one; SetScene,
        // GetScene and GetTouches extend the list.
        {"MovieClip", 39 + 2 + 35 - 1 + 3}, {"Sound", 7}, {"Symbol", 41}, {"Line", 39}, {"Polyline", 41}, {"Label", 41},
    };
    for (const Case& c : cases) {
        luaL_getmetatable(L(), c.className);
        // lua_next below needs a table, so a missing class must end the test here.
        ASSERT_TRUE(lua_istable(L(), -1)) << c.className;
        int count = 0;
        lua_pushnil(L());
        while (lua_next(L(), -2)) {
            // Only native functions count, so __index, which holds a table, is passed over. For
            // MovieClip the sum is 39 + 2 + 35 - 1 + 3 = 78.
            if (lua_iscfunction(L(), -1))
                ++count;
            // Removes the value but leaves the key, which lua_next needs to find the following
            // entry.
            lua_pop(L(), 1);
        }
        // The metatable is its own __index, which is how an item's table finds the class
        // functions.
        lua_getfield(L(), -1, "__index");
        EXPECT_TRUE(lua_rawequal(L(), -1, -2)) << c.className;
        lua_pop(L(), 2);
        EXPECT_EQ(c.functions, count) << c.className;
    }
    // A name without a class leaves nil on the stack, which still has to be popped.
    luaL_getmetatable(L(), "Circle");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(EnvironmentTest, TraceAndPrintTakeTheFirstConvertibleArgument)
{
    // Six calls give three entries: true, a table and an empty argument list leave nothing, and
    // the second argument of the first call is dropped.
    EXPECT_EQ("a|12|b", Run("trace('a', 'ignored') trace(12) trace(true) trace({}) trace() print('b')"));
    EXPECT_EQ("true", Run("trace(tostring(print == trace))"));
}

TEST_F(EnvironmentTest, SendCommandPassesTheTableIndex)
{
    Run("sendCommand('vibrate') sendCommand('score', {points = 3}) sendCommand('plain', 5)");
    std::vector<std::string> commands = {"vibrate", "score", "plain"};
    EXPECT_EQ(commands, player->commands);
    // The host receives the stack index of the table, 2, and not its contents. Without a second
    // argument, or with the plain number 5, it receives no index.
    std::vector<std::vector<int>> args = {{}, {2}, {}};
    EXPECT_EQ(args, player->commandArgs);
    Run("sendCommand({})");
    EXPECT_NE(std::string::npos, FirstError().find("bad argument #1 to 'sendCommand' (string expected, got table)"))
        << Errors();
}

TEST_F(EnvironmentTest, GetTimeAndSysPaths)
{
    // A quarter is exact in binary, so getTime prints it without rounding digits.
    player->Run(0.25f);
    EXPECT_EQ(
        "0.25|/docs /tmp/velmora  480 320",
        Run("trace(getTime())\n"
            "trace(sys.getDocumentPath() .. ' ' .. sys.getTemporaryPath() .. ' ' .. sys.getResourcePath() .. ' ' ..\n"
            "      table.concat({sys.getDeviceResolution()}, ' '))"));
}

TEST_F(EnvironmentTest, PreloadAndLoaders)
{
    // Lua installs four loaders itself, so a count of 5 means one was added. The preload entries
    // are functions that run only when a script requires the module.
    EXPECT_EQ(
        "function function function function|5 true|nil",
        Run("local p = package.preload\n"
            "trace(type(p['socket.core']) .. ' ' .. type(p['mime.core']) .. ' ' .. type(p.physics) .. ' ' .. type(p.xml))\n"
            "local loaders = package.loaders\n"
            "trace(#loaders .. ' ' .. tostring(loaders[#loaders] ~= loaders[2]))\n"
            "trace(tostring(keycode))"));
}

TEST_F(EnvironmentTest, RequireSearchesTheScriptFoldersInOrder)
{
    // Three entries from two trace calls: loading enemy traces the first. The second joins e.kind,
    // "script", with twice(3), 6.
    EXPECT_EQ("enemy from script|script 6|a.b", Run("local e = require 'enemy'\n"
                                                    "local u = require 'util'\n"
                                                    "trace(e.kind .. ' ' .. u.twice(3))\n"
                                                    "trace(require('a.b').name)"));
    EXPECT_EQ("", Errors());
}

TEST_F(EnvironmentTest, MissingModuleNamesTheLoaderText)
{
    Run("require 'nowhere'");
    EXPECT_NE(std::string::npos, FirstError().find("module 'nowhere' not found:")) << Errors();
    // The added loader reports a miss as text, which require appends to its own message.
    EXPECT_NE(std::string::npos, FirstError().find("Error - file could not find nowhere.\n")) << Errors();
}

TEST_F(EnvironmentTest, ModuleErrorsShowTheModuleFile)
{
    Run("require 'broken'");
    // Entry 4 is read below, so a shorter list must stop the test.
    ASSERT_GE(player->errors.size(), 5u);
    EXPECT_EQ("media/script/broken.lua:2: broken module ran", player->errors[0]);
    // Entries 0 to 3 are the message, the header, the innermost call and error(), which makes
    // explode the fifth.
    EXPECT_EQ("\texplode() : line 2 [@media/script/broken.lua : line 1]", player->errors[4]) << Errors();
}

// A module file that exists but does not compile is the compiler's message,
// once: not "not found" with every searcher's list glued to it.
TEST_F(EnvironmentTest, ModuleThatDoesNotCompileIsTheCompilersMessage)
{
    Run("require 'syntax'");
    ASSERT_FALSE(player->errors.empty());
    EXPECT_EQ("media/script/syntax.lua:1: '<name>' expected near '='", player->errors[0]);
    EXPECT_EQ("\t<call stack>", player->errors.at(1));
    // The call stack lines are searched too, not just the message.
    for (const std::string& line : player->errors) {
        EXPECT_EQ(std::string::npos, line.find("not found")) << Errors();
        EXPECT_EQ(std::string::npos, line.find("no file")) << Errors();
    }
}

TEST_F(EnvironmentTest, DottedNamesAreAlsoFolders)
{
    // A file named with the dot, in any folder, comes before folders named by
    // the dots: common/a.b.lua wins over a/b.lua in the first folder.
    EXPECT_EQ("a.b|lib/util.lua|common/lib/more.lua", Run("trace(require('a.b').name)\n"
                                                          "trace(require('lib.util').name)\n"
                                                          "trace(require('lib.more').name)"));
    EXPECT_EQ("", Errors());
    // The message keeps the dotted name as the script wrote it, not the folder form tried last.
    Run("require 'lib.none'");
    EXPECT_NE(std::string::npos, FirstError().find("Error - file could not find lib.none.\n")) << Errors();
}

TEST_F(EnvironmentTest, OverlongPathElementsAreSkipped)
{
    // The first element exceeds 2000 characters and the second has no '?' to replace; the search
    // must pass both and still reach util.
    EXPECT_EQ("6", Run("package.path = string.rep('x', 2000) .. '?.lua;nothing;' .. package.path\n"
                       "trace(require('util').twice(3))"));
    EXPECT_EQ("", Errors());
    // With such a name the outcome is the ordinary not-found error, standing at the very start of
    // the report.
    Run("require(string.rep('m', 1500))");
    // Candidates longer than the name buffer are skipped, not cut.
    EXPECT_EQ(0u, FirstError().find("[string \"dobuffer()\"]:1: module 'mmmm")) << Errors();
}

TEST_F(EnvironmentTest, DofileReadsThroughTheContext)
{
    // A missing file is no script error: dofile returns the message as a value, and the error log
    // stays empty.
    EXPECT_EQ("level loaded|media/script/level.lua 42|Error - file could not find nope.lua.\n",
              Run("local r = dofile('media/script/level.lua')\n"
                  "trace(r .. ' ' .. levelValue)\n"
                  "trace(dofile('nope.lua'))"));
    EXPECT_EQ("", Errors());
    // Inside a script call the handler is still the one message handler.
    Run("dofile('media/script/broken.lua')");
    EXPECT_TRUE(EndsWith(FirstError(), "broken module ran")) << Errors();
}

TEST_F(EnvironmentTest, CoroutinesReachThePlayerToo)
{
    // A coroutine runs on its own Lua state, yet its trace reaches the same player. The error in
    // its body makes resume return false and does not end the outer chunk, whose trace still runs.
    EXPECT_EQ("in coroutine|false", Run("local co = coroutine.create(function()\n"
                                        "  trace('in coroutine')\n"
                                        "  dofile('media/script/syntax.lua')\n"
                                        "  root.hero.GetX({})\n"
                                        "end)\n"
                                        "trace(tostring(coroutine.resume(co)))"));
    // The compile error inside the coroutine is reported like any other.
    EXPECT_NE(std::string::npos, FirstError().find("media/script/syntax.lua")) << Errors();
}

}  // namespace
