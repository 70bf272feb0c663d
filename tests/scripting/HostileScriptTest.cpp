// Scripts written as a hostile or careless package would write them: guards on
// the globals and on class tables, coroutines, finalizers at close, memory
// filled to the brim and loops that never end. Each must end in a reported
// script error with the player running on.
#include "LasState.h"
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class HostileScriptTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("world.xml");
        player->Clear();
    }
    // A new player over the same document, for the next case of a table.
    void Restart()
    {
        player.reset(new ScriptTestPlayer());
        player->AddLuaPath("/media/script");
        player->AddLuaPath("/media/script/common");
        Load("world.xml");
        player->Clear();
    }
    void TearDown() override
    {
        las::setScriptTimeout(0.0);
        SceneTest::TearDown();
    }

    // Ticks the hero's own onEnterFrame has counted.
    int HeroTicks()
    {
        player->Clear();
        Script("trace(tostring(rawget(root.hero, 'ticks') or 0))");
        return player->traces.empty() ? -1 : std::stoi(player->traces[0]);
    }

    bool AnyError(const std::string& part) const
    {
        for (const std::string& line : player->errors)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The usual "strict" guard raises for every undeclared name, and a guard on a
// class table raises for every missing method or handler: the engine reads
// "this", "parent", "root" and optional handlers, which must neither raise
// from native code nor stop the frame.
TEST_F(HostileScriptTest, RaisingIndexGuardsAreReportedAndFramesGoOn)
{
    const struct {
        const char* label;
        const char* guard;
        const char* reported;
    } cases[] = {
        {"strict globals",
         "setmetatable(_G, {__index = function(t, k) error('undeclared global ' .. tostring(k), 2) end,\n"
         "                  __newindex = function(t, k) error('assignment to undeclared ' .. tostring(k), 2) end})",
         nullptr},
        {"clip class",
         "setmetatable(getmetatable(root), {__index = function(t, k)\n"
         "  if k:sub(1, 2) == 'on' then error('no handler ' .. k) end end})",
         "no handler on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Restart();
        Script(c.guard);
        ASSERT_EQ("", Errors());
        const int before = HeroTicks();
        player->Clear();
        Step(3);
        if (c.reported) {
            EXPECT_TRUE(AnyError(c.reported)) << Errors();
            EXPECT_TRUE(AnyError("\t<call stack>")) << Errors();
        } else {
            EXPECT_EQ("", Errors());
        }
        EXPECT_EQ(before + 3, HeroTicks()) << Errors();
        // The globals the engine sets are still the engine's.
        player->Clear();
        Script("trace(tostring(rawget(_G, 'this') == rawget(root, 'this')))");
        EXPECT_EQ("true", Traces());
    }
}

// The engine keeps the names and functions of its frame path in the registry,
// which the debug library hands to scripts. A script that overwrites them
// changes nothing the frames do.
TEST_F(HostileScriptTest, RewrittenRegistryValuesDoNotMisleadTheFrames)
{
    const int before = HeroTicks();
    player->Clear();
    Script("local r = debug.getregistry()\n"
           "for k, v in pairs(r) do\n"
           "  if type(k) == 'number' and (type(v) == 'string' or type(v) == 'function') then r[k] = 42 end\n"
           "end");
    ASSERT_EQ("", Errors());
    Step(3);
    EXPECT_EQ("", Errors());
    EXPECT_EQ(before + 3, HeroTicks()) << Errors();
    player->Clear();
    Script("trace(tostring(rawget(_G, 'this') == rawget(root, 'this')))");
    EXPECT_EQ("true", Traces());
    // Errors still come with their call stack.
    player->Clear();
    Script("error('after the rewrite')");
    EXPECT_TRUE(AnyError("after the rewrite")) << Errors();
    EXPECT_TRUE(AnyError("\t<call stack>")) << Errors();
}

// The host's table access (the shell reads and writes script values by path)
// meets the same guards outside any script call.
TEST_F(HostileScriptTest, HostTableAccessThroughGuardsIsReported)
{
    Script("settings = setmetatable({}, {__index = function(t, k) error('no setting ' .. k) end,\n"
           "                               __newindex = function(t, k) error('read-only ' .. k) end})");
    bla::CBlaPlayer::TablePath path;
    ASSERT_TRUE(player->EnterTable(path, "settings", false));
    EXPECT_EQ(0.0, player->GetValueToNumber(path, "volume"));
    player->SetValueFromNumber(path, "volume", 3.0);
    player->LeaveTable(path);
    EXPECT_TRUE(AnyError("no setting volume")) << Errors();
    EXPECT_TRUE(AnyError("read-only volume")) << Errors();
    EXPECT_EQ(base, lua_gettop(L()));
}

// Display functions called from a coroutine behave as from a handler: the new
// items' tables land in the calling clip's table and come back as results,
// engine errors end the coroutine (resume reports them), and later frames meet
// no orphaned item.
TEST_F(HostileScriptTest, DisplayFunctionsWorkFromCoroutines)
{
    Script("local co = coroutine.create(function()\n"
           "  local made = root:CreateEmptyMovieClip('made')\n"
           "  trace(tostring(made ~= nil and made == root.made))\n"
           "  local copy = root.hero:Duplicate('hero2')\n"
           "  trace(tostring(copy ~= nil and copy == root.hero2))\n"
           "  local added = root:AddSymbol('Ball', 'ball1')\n"
           "  trace(tostring(added ~= nil and added == root.ball1))\n"
           "  coroutine.yield()\n"
           "  root.ball1:Remove()\n"
           "  root.GetX({})\n"
           "end)\n"
           "assert(coroutine.resume(co))\n"
           "keep = co");
    EXPECT_EQ("true|true|ball script ball1|ball onLoad|true", Traces());
    player->Clear();
    Script("local ok, message = coroutine.resume(keep)\n"
           "trace(tostring(ok) .. ' ' .. tostring(message))\n"
           "keep = nil collectgarbage()");
    EXPECT_EQ(1u, player->traces.size());
    EXPECT_EQ(0u, player->traces[0].find("false ")) << Traces();
    EXPECT_NE(std::string::npos, player->traces[0].find("getThis failed.")) << Traces();
    player->Clear();
    Step(3);
    EXPECT_FALSE(AnyError("can't find")) << Errors();
    EXPECT_EQ("", Errors());
    player->Clear();
    Script("trace(tostring(root.ball1) .. ' ' .. root.made:GetName() .. ' ' .. root.hero2:GetName())");
    EXPECT_EQ("nil made hero2", Traces());
}

// Closing the player runs the finalizers still pending; one that calls a
// display function must find no item (the tree is gone), not a freed one.
TEST_F(HostileScriptTest, FinalizersAtCloseFindNoItems)
{
    Script("local p = newproxy(true)\n"
           "local hero = root.hero\n"
           "getmetatable(p).__gc = function()\n"
           "  local ok, message = pcall(root.CreateEmptyMovieClip, root, 'late')\n"
           "  trace(tostring(ok) .. ' ' .. tostring(message))\n"
           "  hero:SetX(1)\n"
           "  trace('not reached')\n"
           "end\n"
           "keep = p");
    player->Clear();
    player->Close();
    EXPECT_EQ("false getThis failed.", Traces());
    EXPECT_EQ("error in a finalizer: [string \"dobuffer()\"]:6: getThis failed.", Errors());
}

// The collector runs finalizers wherever it steps, also in native code outside
// any script call, where an error has nowhere to go and hooks are off: each
// runs protected, stopped by the watchdog, with its error reported.
TEST_F(HostileScriptTest, FinalizersThatFailOrLoopAreContained)
{
    las::setScriptTimeout(0.2);
    const struct {
        const char* label;
        const char* install;
        const char* reported;
    } cases[] = {
        {"raising, through newproxy",
         "local p = newproxy(true) getmetatable(p).__gc = function() error('finalizer failed') end",
         "finalizer failed"},
        {"looping, through newproxy",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end",
         "script ran longer than 0.2 s"},
        {"raising, through debug.setmetatable",
         "local p = newproxy(false) debug.setmetatable(p, {__gc = function() error('late failure') end})",
         "late failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
#ifdef VELMORA_LUAJIT
        // LuaJIT calls no hooks while the collector runs finalizers, so no
        // watchdog can end a finalizer that loops (see docs/performance.md).
        if (std::string(c.reported) == "script ran longer than 0.2 s")
            continue;
#endif
        player->Clear();
        Script(c.install);
        ASSERT_EQ("", Errors());
        // A collection from native code, as an allocation of the engine's
        // frame processing would step it.
        lua_gc(L(), LUA_GCCOLLECT, 0);
        EXPECT_TRUE(AnyError(c.reported)) << Errors();
        const int ticks = HeroTicks();
        Step();
        EXPECT_EQ(ticks + 1, HeroTicks());
    }
}

// Past the memory limit the script gets "not enough memory"; the engine's own
// work (frames, the tables of items a script adds) still has room.
TEST_F(HostileScriptTest, ScriptMemoryHasALimitAndTheEngineHeadroom)
{
    const size_t limit = 8u << 20;
    las::setMemoryLimit(L(), limit);
    Script("hog = {}\n"
           "local ok, message = pcall(function() while true do hog[#hog + 1] = {1, 2, 3, 4} end end)\n"
           "trace(ok and 'finished' or message)");
    EXPECT_EQ("not enough memory", Traces());
    EXPECT_LE(las::memoryUsed(L()), limit);

    // Memory is still full, but for the gap the failed allocation left (its
    // size depends on the host's pointer width): the script's own next
    // allocations, more than the whole limit, fail, the handler's report comes
    // through and frames go on.
    player->Clear();
    Script("local t = {} for i = 1, 1000000 do t[i] = {} end");
    EXPECT_TRUE(AnyError("not enough memory")) << Errors();
    Step(3);
    Script("root:CreateEmptyMovieClip('spare')");
    lua_getfield(L(), LUA_GLOBALSINDEX, "root");
    lua_getfield(L(), -1, "spare");
    EXPECT_TRUE(lua_istable(L(), -1)) << Errors();
    lua_pop(L(), 2);
    EXPECT_LE(las::memoryUsed(L()), limit + las::kEngineHeadroom);

    player->Clear();
    Script("hog = nil collectgarbage() trace('freed')");
    EXPECT_EQ("freed", Traces());
    EXPECT_LT(las::memoryUsed(L()), limit / 2);
    const int ticks = HeroTicks();
    Step(2);
    EXPECT_EQ(ticks + 2, HeroTicks());
}

// A loop that never ends is stopped by the watchdog in the handler or chunk it
// runs in, also when the script catches the error and loops on.
TEST_F(HostileScriptTest, WatchdogEndsRunawayScripts)
{
    las::setScriptTimeout(0.2);
    const struct {
        const char* label;
        const char* text;
        bool inHandler;
    } cases[] = {
        {"chunk", "while true do end", false},
        {"caught and retried", "while true do pcall(function() while true do end end) end", false},
        {"coroutine", "coroutine.wrap(function() while true do end end)()", false},
        {"handler", "function root:onEnterFrame() while true do end end", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        player->Clear();
        Script(c.text);
        if (c.inHandler) {
            Step();
            Script("root.onEnterFrame = nil");
        }
        EXPECT_TRUE(AnyError("script ran longer than 0.2 s")) << Errors();
        const int ticks = HeroTicks();
        Step();
        EXPECT_EQ(ticks + 1, HeroTicks());
    }
#ifdef VELMORA_LUAJIT
    // A script cannot turn the compiler back on to outrun the watchdog.
    player->Clear();
    Script("jit.on() while true do end");
    EXPECT_TRUE(AnyError("jit.on is refused while scripts have a time limit")) << Errors();
#endif
    // Without a timeout, long scripts run to their end.
    las::setScriptTimeout(0.0);
    player->Clear();
    Script("local n = 0 for i = 1, 3e6 do n = n + i end trace('done')");
    EXPECT_EQ("done", Traces());
}

}  // namespace
