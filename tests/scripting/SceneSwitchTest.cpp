// Clips switching scenes from scripts, and the fingers scripts can read.
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class SceneSwitchTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("scenes.xml");
    }

    std::string Run(const char* text)
    {
        player->Clear();
        Script(text);
        return Traces();
    }
};

}  // namespace

TEST_F(SceneSwitchTest, TheRootSwitchesAndRunsTheNewScenesFirstFrameInItsOwnScope)
{
    EXPECT_EQ(Traces(), "title title|door shut door");
    EXPECT_EQ(Run("trace(this:GetScene())"), "title");
    // The play scene's frame script runs at once, as the root; the title
    // scene's door has left with its scene.
    EXPECT_EQ(Run("trace(tostring(this:SetScene('play'))) trace(this:GetScene())"), "play play nil|true|play");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Run("trace(tostring(root.door))"), "nil");
}

TEST_F(SceneSwitchTest, AnUnknownSceneChangesNothing)
{
    EXPECT_EQ(Run("trace(tostring(this:SetScene('credits'))) trace(this:GetScene()) trace(tostring(root.door ~= nil))"),
              "false|title|true");
    // Scene names are matched without regard to letter case, as the tree does.
    EXPECT_EQ(Run("trace(tostring(this:SetScene('PLAY'))) trace(this:GetScene())"), "play play nil|true|play");
}

// A symbol's clip has the symbol's one scene; asking for it again changes
// nothing, and the call enters and leaves the clip's scope cleanly.
TEST_F(SceneSwitchTest, ANestedClipKnowsItsOneScene)
{
    EXPECT_EQ(Run("trace(root.door:GetScene())"), "shut");
    EXPECT_EQ(Run("trace(tostring(root.door:SetScene('shut'))) trace(tostring(root.door:SetScene('open'))) "
                  "trace(this:GetName())"),
              "true|false|root");
    EXPECT_EQ(Errors(), "");
    Step(3);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneSwitchTest, SwitchingFromAHandlerDuringTheTick)
{
    Run("function this:onEnterFrame() if this:GetScene() == 'title' then this:SetScene('play') end end");
    player->Clear();
    Step(2);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Traces(), "play play nil");
    EXPECT_EQ(Run("trace(this:GetScene())"), "play");
}

TEST_F(SceneSwitchTest, GetTouchesListsEveryFingerByIdInTheClipsCoordinates)
{
    const char* dump = "local parts = {} for i, t in ipairs(CLIP:GetTouches()) do "
                       "  local id, x, y = unpack(t) "
                       "  assert(id == t.id and x == t.x and y == t.y) "
                       "  parts[#parts + 1] = string.format('%d:%g,%g', t.id, t.x, t.y) end "
                       "trace('[' .. table.concat(parts, ' ') .. ']')";
    const std::string onRoot = std::string("CLIP = root ") + dump;
    const std::string onDoor = std::string("CLIP = root.door ") + dump;
    EXPECT_EQ(Run(onRoot.c_str()), "[]");
    // The root's coordinates are GL pixels (y upwards); the viewport maps
    // them to the document's, as for the mouse. Here it is the identity
    // but for the flip: the document is 320 high.
    player->SetViewport(boo::TPOINT<float>(1.0f, -1.0f), 0.0f, boo::TPOINT<float>(0.0f, 320.0f));
    Step();
    Root()->SetTouch(3, 130.0f, 300.0f);
    Root()->SetTouch(1, 110.0f, 250.0f);
    Root()->SetTouch(3, 140.0f, 290.0f);
    EXPECT_EQ(Run(onRoot.c_str()), "[1:110,70 3:140,30]");
    // The door stands at (100, 50) in the document.
    EXPECT_EQ(Run(onDoor.c_str()), "[1:10,20 3:40,-20]");
    Root()->RemoveTouch(1);
    Root()->RemoveTouch(7);
    EXPECT_EQ(Run(onRoot.c_str()), "[3:140,30]");
    EXPECT_EQ(Errors(), "");
}
