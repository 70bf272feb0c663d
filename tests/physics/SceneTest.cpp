// The module inside a running player: a root handler steps a world every tick
// and moves a clip to the body's position, as games drive their display.
#include "../scripting/ScriptScene.h"

namespace {

class PhysicsSceneTest : public scene::SceneTest { };

TEST_F(PhysicsSceneTest, FrameHandlerStepsTheWorldAndMovesAClip)
{
    Load("world.xml");
    // The document's named circle reports that it has no class; not ours.
    player->Clear();
    Script("local physics = require 'physics'\n"
           "world = physics.createWorld()\n"
           "world:SetGravity(0, 30)\n"
           "body = world:CreateBody{type = 2, position = {x = 0, y = 0}}\n"
           "body:CreateFixture{shape = {type = 0, radius = 5}, density = 1}\n"
           "function root:onEnterFrame(dt)\n"
           "  world:Step(dt, 8, 3)\n"
           "  root.hero:SetY(body:GetPos().y)\n"
           "end\n");
    ASSERT_TRUE(player->errors.empty()) << Errors();
    Step(30);
    ASSERT_TRUE(player->errors.empty()) << Errors();
    player->Clear();
    Script("trace(string.format('%.1f %.1f', root.hero:GetY(), body:GetPos().y))");
    // 30 steps of 1/30 s under 30 units/s^2: 30 * 31 / 2 steps of 1/30 unit.
    EXPECT_EQ("15.5 15.5", Traces()) << Errors();
}

}  // namespace
