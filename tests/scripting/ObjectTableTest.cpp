// Object tables of clips, named shapes and sounds: how scripts reach them and
// how they follow the tree.
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class ObjectTableTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("world.xml");
        loadErrors = Errors();
        player->Clear();
    }
    std::string loadErrors;
};

TEST_F(ObjectTableTest, ClipIsReachableByNameThisAndParent)
{
    Script("root.score = 5\n"
           "trace(tostring(root.hero == this.hero))\n"
           "trace(tostring(getmetatable(root.hero) == getmetatable(root)))\n"
           "trace(root.hero.loaded .. ' ' .. root.hero:GetName() .. ' ' .. root.hero:GetX())\n"
           "local hero = root.hero\n"
           "trace(tostring(rawget(hero, root.hero.this) == nil))\n"
           "trace(hero.parent.score .. ' ' .. tostring(rawget(hero, 'parent') ~= root))\n"
           "trace(type(hero.this) .. ' ' .. tostring(hero.this.loaded))");
    EXPECT_EQ("true|true|1 hero 100|true|5 true|userdata 1", Traces());
    EXPECT_EQ("", Errors());
}

TEST_F(ObjectTableTest, HandlerAssignedThroughTheProxyLandsInTheTable)
{
    Script(
        "local proxy = root.hero.this\n"
        "proxy.onEnterFrame = function(self, dt) trace(string.format('%s %.4f', tostring(self == root.hero), dt)) end\n"
        "trace(tostring(rawget(root.hero, 'onEnterFrame') ~= nil))");
    Step();
    EXPECT_EQ("true|true 0.0333", Traces());
}

TEST_F(ObjectTableTest, NamedShapesGetClassTablesWithParentTable)
{
    Script(
        "trace(tostring(root.box.parent == root) .. ' ' .. tostring(getmetatable(root.box.this)))\n"
        "trace(root.line1:GetX() .. ' ' .. root.line1:GetY())\n"
        "trace(root.label:GetText() .. ' ' .. root.poly:GetNumLines() .. ' ' .. root.bare:GetText())\n"
        "trace(table.concat({root.poly:GetLinePoint(1)}, ',') .. ' ' .. table.concat({root.poly:GetLinePoint(2)}, ','))\n"
        "root.box:SetClipRect(1, 2, 3, 4)\n"
        "trace(table.concat({root.box:GetClipRect()}, ','))");
    // bare stores its text without the terminator.
    EXPECT_EQ("true nil|5 6|hi 2 hi|5,5 0,0|1,2,3,4", Traces());
    EXPECT_EQ("", Errors());
}

TEST_F(ObjectTableTest, CircleGetsATableWithoutClass)
{
    // Reported while the key frame was activated during the load, with the
    // shape's place and why the name gives scripts nothing.
    EXPECT_EQ("world.xml: scene \"main\", layer \"top\", key frame 1, circle \"dot\": get ParentTable metatable "
              "failed. (circles have no script class; scripts cannot reach the shape by its name)",
              loadErrors);
    Script("trace(type(root.dot) .. ' ' .. tostring(getmetatable(root.dot)) .. ' ' .. tostring(root.dot.SetX))");
    EXPECT_EQ("table nil nil", Traces());
}

TEST_F(ObjectTableTest, UnnamedShapesHaveNoTable)
{
    int tables = 0;
    lua_getglobal(L(), "root");
    lua_pushnil(L());
    while (lua_next(L(), -2)) {
        if (lua_type(L(), -2) == LUA_TLIGHTUSERDATA)
            ++tables;
        lua_pop(L(), 1);
    }
    lua_pop(L(), 1);
    // hero, box, line1, dot, poly, label, bare, temp; not the unnamed image.
    EXPECT_EQ(8, tables);
}

TEST_F(ObjectTableTest, TablesOfALeftKeyFrameStopAnswering)
{
    Script("kept = root.temp keptProxy = root.temp.this keptBody = root.temp.body");
    player->Clear();
    // The temp layer's first key frame covers ticks 0 and 1.
    Step(3);
    Script(
        "trace(tostring(root.temp) .. ' ' .. tostring(rawget(root, kept)) .. ' ' .. tostring(rawget(kept, 'this')))\n"
        "kept:GetX()");
    EXPECT_EQ("nil nil nil", Traces());
    ASSERT_FALSE(player->errors.empty());
    EXPECT_TRUE(scene::EndsWith(player->errors[0], "getThis failed.")) << Errors();
    for (const char* call : {"keptProxy:GetX()", "keptBody:GetX()", "root.hero.GetX({this = keptProxy})"}) {
        player->Clear();
        Script(call);
        EXPECT_TRUE(scene::EndsWith(FirstError(), "getThis failed.")) << call << ": " << Errors();
    }
}

TEST_F(ObjectTableTest, NestedClipsKeepTheirChildrenInTheirOwnTable)
{
    Script("trace(tostring(root.hero.body ~= nil) .. ' ' .. tostring(root.body))\n"
           "trace(tostring(root.hero.body.parent == root.hero))");
    EXPECT_EQ("true nil|true", Traces());
}

// Scripts can break the object tables; the tree reports it and goes on.
TEST_F(ObjectTableTest, BrokenTablesAreReportedAndFramesGoOn)
{
    struct Case {
        const char* chunk;
        const char* report;
    } cases[] = {
        {"rawset(root.hero, 'this', 5)", "can't find \"this\" key."},
        {"rawset(root.hero, 'parent', 5)", "can't find \"parent\" key."},
        {"for k, v in pairs(root) do if v == root.hero and type(k) == 'userdata' then root[k] = nil end end",
         "can't find this table."},
    };
    for (const Case& c : cases) {
        SceneTest::TearDown();
        SetUp();
        Script(c.chunk);
        EXPECT_EQ("", Errors()) << c.chunk;
        Step();
        ASSERT_FALSE(player->errors.empty()) << c.chunk;
        EXPECT_EQ(c.report, player->errors[0]) << c.chunk;
        player->Clear();
        // The rest of the tree still steps.
        Script("root.ticks = 0 function root:onEnterFrame() self.ticks = self.ticks + 1 end");
        Step(2);
        Script("trace(root.ticks)");
        EXPECT_EQ("2", player->traces.back()) << c.chunk;
    }
}

TEST_F(ObjectTableTest, MissingEntryIsReportedWhenTheClipLeaves)
{
    Script("kept = root.temp\n"
           "for k, v in pairs(root) do if v == kept and type(k) == 'userdata' then root[k] = nil end end");
    player->Clear();
    Step(3);
    EXPECT_NE(std::string::npos, Errors().find("object table of 'temp' is missing from its parent table.")) << Errors();
    // The clip is gone: its kept table no longer reaches it.
    player->Clear();
    Script("kept:GetX()");
    EXPECT_TRUE(scene::EndsWith(FirstError(), "getThis failed.")) << Errors();
}

TEST_F(ObjectTableTest, ParentTableWithoutClassIsReported)
{
    Script("local add, mt = root.AddSymbol, getmetatable(root)\n"
           "setmetatable(root, nil)\n"
           "add(root, 'Ball', 'b')\n"
           "setmetatable(root, mt)");
    EXPECT_NE(std::string::npos, Errors().find("get ParentTable failed.")) << Errors();
}

// A parent table without class while an item leaves: a script that removes a
// sound stops with the error; a frame pass reports it and goes on.
TEST_F(ObjectTableTest, RemovalFromAParentTableWithoutClass)
{
    // Clear reaches the clip through its parent, so it still runs on a clip
    // table stripped of its class; the sound inside then leaves at once.
    Script("local clear, h = root.hero.Clear, root.hero\n"
           "h:AddSymbol('Beep', 'snd')\n"
           "setmetatable(h, nil)\n"
           "clear(h)\n"
           "trace('after clear')");
    EXPECT_EQ("", Traces());
    ASSERT_GE(player->errors.size(), 3u) << Errors();
    EXPECT_EQ("can't find this table.", player->errors[0]);
    EXPECT_EQ("[string \"dobuffer()\"]:4: get ParentTable failed.", player->errors[1]);
    EXPECT_EQ("\t<call stack>", player->errors[2]);

    // The layer "temp" leaves its first key frame after two ticks.
    SceneTest::TearDown();
    SetUp();
    Script("setmetatable(root, nil)");
    Step(3);
    EXPECT_NE(std::string::npos, Errors().find("|get ParentTable failed.")) << Errors();
    EXPECT_EQ(std::string::npos, Errors().find("]:")) << Errors();
    player->Clear();
    Script("trace(type(root.temp))");
    EXPECT_EQ("table", Traces());
}

}  // namespace
