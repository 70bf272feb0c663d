// When the tree calls a clip's handlers: frame scripts before onLoad, children
// before parents, scene events around onEnterFrame, onUnload at teardown.
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class HandlerOrderTest : public SceneTest { };

TEST_F(HandlerOrderTest, LoadRunsFrameScriptsThenChildrenThenParents)
{
    Load("order.xml");
    std::vector<std::string> expected = {"root script", "hero script", "hero onLoad", "root onLoad"};
    EXPECT_EQ(expected, player->traces);
    EXPECT_EQ("", Errors());
}

TEST_F(HandlerOrderTest, TicksRaiseSceneEventsAroundEnterFrame)
{
    Load("order.xml");
    player->Clear();
    // Hero's scene is 2 ticks long, the root's 3.
    Step(3);
    std::vector<std::string> expected = {
        "hero onBeginScene", "hero onEnterFrame",         "root onBeginScene",         "root onEnterFrame 0.03333",
        "hero onEnterFrame", "hero onEndScene",           "root onEnterFrame 0.03333", "hero onBeginScene",
        "hero onEnterFrame", "root onEnterFrame 0.03333", "root onEndScene",
    };
    EXPECT_EQ(expected, player->traces);
    EXPECT_EQ("", Errors());
}

TEST_F(HandlerOrderTest, StoppedClipEndsItsSceneEveryTick)
{
    Load("order.xml");
    Script("root.hero:Stop()");
    player->Clear();
    Step(2);
    std::vector<std::string> expected = {
        "hero onEnterFrame", "hero onEndScene", "root onBeginScene",         "root onEnterFrame 0.03333",
        "hero onEnterFrame", "hero onEndScene", "root onEnterFrame 0.03333",
    };
    EXPECT_EQ(expected, player->traces);
}

TEST_F(HandlerOrderTest, UnloadRunsChildrenFirstAfterTheTableIsDetached)
{
    Load("order.xml");
    Script("function root.hero:onUnload() trace('hero onUnload ' .. tostring(rawget(self, 'this'))) end\n"
           "function root.hero:onUnload2() end");
    player->Clear();
    player->Close();
    std::vector<std::string> expected = {"hero onUnload nil", "root onUnload"};
    EXPECT_EQ(expected, player->traces);
}

TEST_F(HandlerOrderTest, MethodsOnTheClipFailInsideOnUnload)
{
    Load("order.xml");
    Script("function root.hero:onUnload() self:GetX() end");
    player->Clear();
    player->Close();
    ASSERT_FALSE(player->errors.empty());
    EXPECT_TRUE(scene::EndsWith(player->errors[0], "getThis failed.")) << Errors();
}

TEST_F(HandlerOrderTest, ContextGlobalsFollowTheClipBeingProcessed)
{
    Load("order.xml");
    Script("function root.hero:onEnterFrame() trace('hero sees ' .. this:GetName() .. ' in ' .. parent:GetName()) end\n"
           "function root:onEnterFrame() trace('root sees ' .. this:GetName() .. ' ' .. tostring(parent)) end\n"
           "outside = this");
    player->Clear();
    Step();
    std::vector<std::string> expected = {"hero onBeginScene", "hero sees hero in root", "root onBeginScene",
                                         "root sees root nil"};
    EXPECT_EQ(expected, player->traces);
    // Between runs the globals hold what they held before the frame.
    lua_getglobal(L(), "this");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(HandlerOrderTest, HandlerErrorsEndOnlyThatHandler)
{
    Load("order.xml");
    Script("function root.hero:onEnterFrame() error('hero broke') end");
    player->Clear();
    Step();
    std::vector<std::string> expected = {"hero onBeginScene", "root onBeginScene", "root onEnterFrame 0.03333"};
    EXPECT_EQ(expected, player->traces);
    ASSERT_GE(player->errors.size(), 4u);
    EXPECT_TRUE(scene::EndsWith(player->errors[0], "hero broke")) << Errors();
    EXPECT_EQ("\t<call stack>", player->errors[1]);
    // Handlers are called from native code, so their level has no name.
    EXPECT_EQ("\tunknown : line 1 [dobuffer() : line 1]", player->errors[4]) << Errors();
}

TEST_F(HandlerOrderTest, HandlerThatJumpsRepeatsTheTick)
{
    Load("order.xml");
    Script("root.hero.jumps = 0\n"
           "function root.hero:onEnterFrame()\n"
           "  trace('hero at ' .. self:GetCurrentFrame())\n"
           "  if self.jumps == 0 then self.jumps = 1 self:GotoAndStop(2) end\n"
           "end");
    player->Clear();
    Step();
    // The stopped clip ends its scene on the first pass too, then repeats the
    // tick at the new position.
    std::vector<std::string> expected = {
        "hero onBeginScene", "hero at 1",         "hero onEndScene",          "hero at 2",
        "hero onEndScene",   "root onBeginScene", "root onEnterFrame 0.03333"};
    EXPECT_EQ(expected, player->traces);
}

// Scopes nest as deep as the clips: every level keeps its table and the saved
// globals on the script stack while its children run, far past the stack the
// interpreter starts with.
TEST_F(HandlerOrderTest, DeeplyNestedClipsRunTheirHandlersAndInput)
{
    Load("world.xml");
    for (int depth : {40, 300}) {
        player->Clear();
        std::string build = "chain = {} local c = root\n"
                            "for i = 1, " +
                            std::to_string(depth) +
                            " do c = c:AddSymbol('Hero', 'n' .. i) chain[i] = c end\n"
                            "function c:onMouseMove() trace('deepest moved') return true end";
        Script(build.c_str());
        Step(2);
        Mouse(1.0f + depth * 0.01f, 1);
        Script("local ok = 0 for i, c in ipairs(chain) do if c.loaded == 1 and c.ticks == 2 then ok = ok + 1 end end\n"
               "trace(ok) chain[1]:Remove() chain = nil");
        EXPECT_EQ("deepest moved|" + std::to_string(depth), Traces()) << depth;
        EXPECT_EQ("", Errors()) << depth;
        Step();
    }
}

// Past the interpreter's own stack limit no scope can be entered balanced.
TEST_F(HandlerOrderTest, NestingBeyondTheStackLimitIsAPrecondition)
{
    Load("world.xml");
    // Built inside the dying statement: tearing such a tree down fails alike.
    EXPECT_DEATH(
        {
            Script("local c = root for i = 1, 3000 do c = c:AddSymbol('Hero', 'n' .. i) end");
            Step();
        },
        "Classes/bla/LasObjectTable:[0-9]+: .*lasPreEnterFrame.*: assertion \"room\" failed");
}

}  // namespace
