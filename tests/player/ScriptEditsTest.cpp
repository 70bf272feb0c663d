// Scripts that edit the tree while it is being walked: the tree must stay
// consistent (the sanitizers watch every access) and end in the stated state.
#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

class ScriptEditsTest : public PlayerTest {
protected:
    void Build(bla::BlaData& data, const char* kidScript, const char* rootScript)
    {
        Clip* kid = AddSymbol<Clip>(data, "Kid");
        AddShape<bla::SHAPE_LINE>(*AddFrame(*AddLayer(*kid->GetSceneEntry()), 3, "", kidScript), bla::SHAPE_TYPE_LINE,
                                  "part");
        AddFrame(*AddLayer(*AddScene(data, "main")), 4, "", rootScript);
    }
    void Run(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            player->Run(1.0f / 30.0f);
    }
};

}  // namespace

TEST_F(ScriptEditsTest, ClipsRemovingThemselvesAndTheirParents)
{
    bla::BlaData data;
    Build(data,
          "function this:onEnterFrame() n = (n or 0) + 1 if n % 3 == 0 then this:Remove() end"
          " if n % 5 == 0 and parent:GetName() ~= 'root' then parent:Clear() end end",
          "function this:onEnterFrame()"
          "  local box = root.box or this:AddSymbol('Kid', 'box')"
          "  for i = 1, 3 do box:AddSymbol('Kid', 'k' .. i) end"
          " end");
    ASSERT_TRUE(Play(data));
    Run(40);
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
    // Kids and boxes go all the time, so only those of the last few ticks are left.
    size_t items = 0;
    for (const bla::TreeItem* child : Root()->GetChildren())
        items += 1 + static_cast<const bla::TreeItemMovieClip*>(child)->GetChildren().size();
    EXPECT_GT(items, 0u);
    EXPECT_LT(items, 40u);
}

TEST_F(ScriptEditsTest, UnloadHandlersAddingAndDuplicating)
{
    bla::BlaData data;
    Build(data,
          "function this:onUnload() trace('unload') end"
          " function this:onLoad() if not this.copied and this:GetName() == 'first' then"
          "   local c = this:Duplicate('second') if c then c.copied = true end end end",
          "if not root.first then this:AddSymbol('Kid', 'first') end");
    ASSERT_TRUE(Play(data));
    EXPECT_EQ(2u, Root()->GetChildren().size());
    Run(10);
    // The copy does not copy itself again, and the root adds no second first.
    EXPECT_EQ(2u, Root()->GetChildren().size());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
    // Teardown runs both unload handlers; the sanitizers watch it.
    player.reset();
}

TEST_F(ScriptEditsTest, HandlersRunDuringTeardownSeeNoDeletedItems)
{
    bla::BlaData data;
    Build(data, "function this:onUnload() if this.parent then pcall(function() parent:Clear() end) end end",
          "for i = 1, 4 do this:AddSymbol('Kid', 'k' .. i) end");
    ASSERT_TRUE(Play(data));
    Run(5);
    EXPECT_EQ(4u, Root()->GetChildren().size());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
    // Teardown runs the handlers that clear the tree being torn down; the
    // sanitizers watch it.
    player.reset();
}
