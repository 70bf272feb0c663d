// Sibling clips ticked one after another by their parent: each handler sees
// its own clip in the globals "this" and "parent", whatever an earlier sibling
// did to the later ones, and the parent's values are back after the tick.
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

// The root gets four clips, s1 to s4, and between the second and the third
// an image (an item that is no clip): made by a script (the root's children)
// or placed by the document (siblings.xml, shapes of one key frame). Every
// clip's onEnterFrame and onUnload trace "<clip> <event> <this>/<parent>",
// naming the globals by the clip table they came from ("s3/ps3": this and
// parent of s3's table); a clip's `act` runs after its trace. The root's
// onEnterFrame, after its children's, traces "r enter root/nil".
const char kHandlers[] =
    "names = {}\n"
    "function show(v) return names[v] or tostring(v) end\n"
    "function log(self, what)\n"
    "  trace(self.label .. ' ' .. what .. ' ' .. show(rawget(_G, 'this')) .. '/' ..\n"
    "        show(rawget(_G, 'parent')))\n"
    "end\n"
    "function adopt(c, n)\n"
    "  c.label = n\n"
    "  names[rawget(c, 'this')] = n\n"
    "  names[rawget(c, 'parent')] = 'p' .. n\n"
    "  c.onEnterFrame = function(self) log(self, 'enter') if self.act then self.act(self) end end\n"
    "  c.onUnload = function(self) log(self, 'unload') end\n"
    "end\n"
    "names[rawget(root, 'this')] = 'root'\n"
    "root.label = 'r'\n"
    "root.onEnterFrame = function(self) log(self, 'enter') end\n";
const char kMade[] = "for _, n in ipairs({'s1', 's2', 'b', 's3', 's4'}) do\n"
                     "  local c = root:AddSymbol(n == 'b' and 'Box' or 'Empty', n)\n"
                     "  if n ~= 'b' then adopt(c, n) end\n"
                     "end\n";
const char kPlaced[] = "for _, n in ipairs({'s1', 's2', 's3', 's4'}) do adopt(root[n], n) end\n";

struct Layout {
    const char* label;
    const char* document;
    const char* setup;
};
const Layout kLayouts[] = {
    {"made by a script", "world.xml", kMade},
    {"placed by the document", "siblings.xml", kPlaced},
};

class SiblingScopeTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Build(kLayouts[0]);
    }
    void Build(const Layout& layout)
    {
        Load(layout.document);
        player->Clear();
        Script(kHandlers);
        Script(layout.setup);
        ASSERT_EQ("", Errors());
        player->Clear();
    }
    // A new player, for the next case of a table.
    void Restart(const Layout& layout)
    {
        player.reset(new ScriptTestPlayer());
        player->AddLuaPath("/media/script");
        player->AddLuaPath("/media/script/common");
        Build(layout);
    }

    // The siblings' traces of one tick, without the document's own clips.
    std::vector<std::string> Tick()
    {
        player->Clear();
        Step();
        std::vector<std::string> lines;
        for (const std::string& line : player->traces)
            if (line.compare(0, 1, "s") == 0 || line.compare(0, 2, "co") == 0 || line.compare(0, 2, "r ") == 0)
                lines.push_back(line);
        return lines;
    }

    // Outside the tick the globals hold what they held before it, and inside
    // the root's scope the root's values.
    void ExpectGlobalsBack()
    {
        lua_getglobal(L(), "this");
        EXPECT_TRUE(lua_isnil(L(), -1));
        lua_getglobal(L(), "parent");
        EXPECT_TRUE(lua_isnil(L(), -1));
        lua_pop(L(), 2);
        player->Clear();
        Script("trace(tostring(rawget(_G, 'this') == rawget(root, 'this')) .. ' ' .. tostring(rawget(_G, 'parent')))");
        EXPECT_EQ("true nil", Traces());
    }

    bool AnyErrorEndingWith(const std::string& tail) const
    {
        for (const std::string& line : player->errors)
            if (scene::EndsWith(line, tail))
                return true;
        return false;
    }
};

TEST_F(SiblingScopeTest, EachSiblingSeesItsOwnClipWhateverTheOnesBeforeItDid)
{
    const struct {
        const char* label;
        const char* setup;  // run in the root's scope before the tick
        std::vector<std::string> traces;
        const char* error;  // the end of a reported error, or null for none
        bool madeOnly;      // document-placed clips cannot be removed
    } cases[] = {
        {"nothing changes",
         "",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        {"a later sibling's handler is replaced",
         "root.s2.act = function() root.s3.onEnterFrame = function(self) log(self, 'replaced') end end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 replaced s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        {"a later sibling's this is another clip's",
         "root.s2.act = function() root.s3.this = rawget(root.s4, 'this') end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s4/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        // Without "this" the clip's handler still runs, in its parent's scope.
        {"a later sibling loses its this",
         "root.s2.act = function() rawset(root.s3, 'this', nil) end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter root/nil", "s4 enter s4/ps4", "r enter root/nil"},
         "can't find \"this\" key.",
         false},
        {"a later sibling's parent is no object",
         "root.s2.act = function() root.s3.parent = 5 end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/nil", "s4 enter s4/ps4", "r enter root/nil"},
         "can't find \"parent\" key.",
         false},
        {"a sibling's handler fails",
         "root.s2.act = function() error('s2 broke') end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         "s2 broke",
         false},
        {"a sibling's handler changes the globals",
         "root.s2.act = function() this = 1 parent = 2 end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        {"the last sibling's handler changes the globals",
         "root.s4.act = function() this = 1 parent = 2 end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        // The removed clip is unloaded when the tick reaches it.
        {"a later sibling is removed",
         "root.s2.act = function() root.s3:Remove() end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 unload s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         true},
        {"an earlier sibling is removed",
         "root.s3.act = function() root.s1:Remove() end",
         {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s3/ps3", "s4 enter s4/ps4", "r enter root/nil"},
         nullptr,
         false},
        {"a coroutine runs a little in every sibling",
         "co = coroutine.wrap(function() while true do log({label = 'co'}, 'runs') coroutine.yield() end end)\n"
         "for _, n in ipairs({'s1', 's2', 's3', 's4'}) do root[n].act = function() co() end end",
         {"s1 enter s1/ps1", "co runs s1/ps1", "s2 enter s2/ps2", "co runs s2/ps2", "s3 enter s3/ps3", "co runs s3/ps3",
          "s4 enter s4/ps4", "co runs s4/ps4", "r enter root/nil"},
         nullptr,
         false},
    };
    for (const Layout& layout : kLayouts) {
        for (const auto& c : cases) {
            if (c.madeOnly && layout.setup != kMade)
                continue;
            SCOPED_TRACE(std::string(layout.label) + ": " + c.label);
            Restart(layout);
            Script(c.setup);
            ASSERT_EQ("", Errors());
            EXPECT_EQ(c.traces, Tick()) << Errors();
            if (c.error)
                EXPECT_TRUE(AnyErrorEndingWith(c.error)) << Errors();
            else
                EXPECT_EQ("", Errors());
            ExpectGlobalsBack();
        }
    }
}

// Clips without a handler of their own find it through their class, however
// late it appears there: before a tick, between ticks, or from a sibling's
// handler in the middle of one.
TEST_F(SiblingScopeTest, HandlersAddedToTheClassLaterAreFound)
{
    const char* const kClassHandler =
        "getmetatable(root.s1).onEnterFrame = function(self) trace(self.label .. ' class ' .. show(rawget(_G, 'this'))) end";
    const char* const kIndexHandler =
        "setmetatable(getmetatable(root.s1), {__index = function(t, k)\n"
        "  if k == 'onEnterFrame' then return function(self) trace(self.label .. ' index') end end\n"
        "end})";
    const struct {
        const char* label;
        const char* change;  // run between the first and the second tick
        std::vector<std::string> second;
        std::vector<std::string> third;
    } cases[] = {
        {"nothing",
         "",
         {"s2 enter s2/ps2", "s4 enter s4/ps4", "r enter root/nil"},
         {"s2 enter s2/ps2", "s4 enter s4/ps4", "r enter root/nil"}},
        {"a class handler",
         kClassHandler,
         {"s1 class s1", "s2 enter s2/ps2", "s3 class s3", "s4 enter s4/ps4", "r enter root/nil"},
         {"s1 class s1", "s2 enter s2/ps2", "s3 class s3", "s4 enter s4/ps4", "r enter root/nil"}},
        {"an index function behind the class",
         kIndexHandler,
         {"s1 index", "s2 enter s2/ps2", "s3 index", "s4 enter s4/ps4", "r enter root/nil"},
         {"s1 index", "s2 enter s2/ps2", "s3 index", "s4 enter s4/ps4", "r enter root/nil"}},
        {"a sibling adds the class handler",
         "root.s2.act = function()\n"
         "  getmetatable(root.s1).onEnterFrame = function(self) trace(self.label .. ' late') end\n"
         "end",
         {"s2 enter s2/ps2", "s3 late", "s4 enter s4/ps4", "r enter root/nil"},
         {"s1 late", "s2 enter s2/ps2", "s3 late", "s4 enter s4/ps4", "r enter root/nil"}},
    };
    for (const Layout& layout : kLayouts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(layout.label) + ": " + c.label);
            Restart(layout);
            Script("root.s1.onEnterFrame = nil root.s3.onEnterFrame = nil");
            EXPECT_EQ((std::vector<std::string> {"s2 enter s2/ps2", "s4 enter s4/ps4", "r enter root/nil"}), Tick());
            Script(c.change);
            EXPECT_EQ(c.second, Tick()) << Errors();
            EXPECT_EQ(c.third, Tick()) << Errors();
            EXPECT_EQ("", Errors());
        }
    }
}

// After a tick whose siblings met problems the next tick is an ordinary one.
TEST_F(SiblingScopeTest, TheTickAfterAProblemIsOrdinary)
{
    Script("root.s2.act = function(self) self.act = nil rawset(root.s3, 'this', nil) error('once') end");
    Tick();
    ASSERT_FALSE(player->errors.empty());
    Script("root.s3.this = rawget(root.s4, 'this') names[rawget(root.s4, 'this')] = 's4'");
    EXPECT_EQ((std::vector<std::string> {"s1 enter s1/ps1", "s2 enter s2/ps2", "s3 enter s4/ps3", "s4 enter s4/ps4",
                                         "r enter root/nil"}),
              Tick());
    EXPECT_EQ("", Errors());
    ExpectGlobalsBack();
}

// A debug hook sees every call: each call of a sibling's handler, and every
// call made from inside it, finds that sibling in "this".
TEST_F(SiblingScopeTest, HooksSeeEachSiblingInTheGlobals)
{
    Script("owner = {}\n"
           "for _, n in ipairs({'s1', 's2', 's3', 's4'}) do\n"
           "  owner[root[n].onEnterFrame] = n\n"
           "  root[n].act = function() local x = math.floor(1.5) end\n"
           "end\n"
           "calls, wrong = {}, {}\n"
           "debug.sethook(function()\n"
           "  for level = 2, 4 do\n"
           "    local info = debug.getinfo(level, 'f')\n"
           "    local n = info and owner[info.func]\n"
           "    if n then\n"
           "      calls[n] = (calls[n] or 0) + 1\n"
           "      if show(rawget(_G, 'this')) ~= n then wrong[#wrong + 1] = n .. ':' .. show(rawget(_G, 'this')) end\n"
           "      return\n"
           "    end\n"
           "  end\n"
           "end, 'c')");
    Tick();
    player->Clear();
    Script("debug.sethook()\n"
           "trace('wrong: ' .. table.concat(wrong, ' '))\n"
           "trace(tostring(calls.s1 ~= nil and calls.s2 ~= nil and calls.s3 ~= nil and calls.s4 ~= nil))");
    EXPECT_EQ("wrong: |true", Traces());
    EXPECT_EQ("", Errors());
    ExpectGlobalsBack();
}

}  // namespace
