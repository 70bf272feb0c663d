// The game's player: commands go to the platform, traces and errors are dropped.
#include "MyBlaPlayer.h"
#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

class MyBlaPlayerTest : public PlayerTest { };

}  // namespace

TEST_F(MyBlaPlayerTest, CommandsReachThePlatformAndReportsAreDropped)
{
    bla::BlaData data;
    AddFrame(*AddLayer(*AddScene(data, "main")), 2, "",
             "trace('dropped') sendCommand('buy:coins', {1, 2})"
             " function this:onUnload() trace('bye') error('late failure') end");
    context.AddFile("game.bla", Save(data));
    int owner = 0;
    testing::internal::CaptureStderr();
    {
        MyBlaPlayer game(&owner);
        EXPECT_EQ(&owner, game.GetOwner());
        EXPECT_TRUE(game.Load("game.bla"));
        EXPECT_TRUE(game.Run(0.1f));
        // The teardown runs onUnload while the game's hooks still exist.
    }
    EXPECT_EQ("command: buy:coins\n", testing::internal::GetCapturedStderr());
}
