// Input dispatch over the clips of buttons.xml: two overlapping sibling buttons
// a (x 15) and b (x 20, drawn above a), each 12 x 22 with a child "inner" at
// (2, 2). Handlers trace "<parent>.<name> <event> x y" and return
// root.consume[that name].
#include <algorithm>

#include "ScriptScene.h"

namespace {

using scene::SceneTest;

// Each test puts clips or handlers in place, feeds mouse, key or accelerometer states to the
// player, lets one input pass run and compares the trace lines it left, so the expected lists fix
// the order of dispatch as well as the coordinates.
class InputDispatchTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("buttons.xml");
        player->Clear();
    }
    void Consume(const char* names)
    {
        // The pattern splits the list at white space, and each name must read exactly as the
        // handlers trace it: "b.inner", not "root.b.inner". The names land inside a single-quoted
        // Lua string.
        std::string chunk = std::string("for n in string.gmatch('") + names + "', '%S+') do root.consume[n] = true end";
        Script(chunk.c_str());
    }
    std::vector<std::string> Take()
    {
        // Copied before Clear empties the player, so a test can take the traces of one mouse move
        // at a time.
        std::vector<std::string> traces = player->traces;
        player->Clear();
        return traces;
    }
};

TEST_F(InputDispatchTest, DeepestAndTopMostClipsSeeEventsFirst)
{
    Mouse(25, 10);
    // Each clip gets the point in its own space: 25 - 20 = 5 for b, less the child's offset 5 - 2
    // = 3 and 10 - 2 = 8 for b.inner; for a it is 25 - 15 = 10.
    std::vector<std::string> expected = {"b.inner move 3 8", "root.b move 5 10", "a.inner move 8 8",
                                         "root.a move 10 10", "root move 25 10"};
    EXPECT_EQ(expected, Take());
    EXPECT_EQ("", Errors());
}

TEST_F(InputDispatchTest, HandledMoveRollsOverOnlyTheHandler)
{
    Consume("root.b root.a");
    Mouse(25, 10);
    // b.inner sees the move first but does not consume it, so it gets no "over". Once b returns
    // true, neither a nor root hears of the move.
    std::vector<std::string> expected = {"b.inner move 3 8", "root.b move 5 10", "root.b over"};
    EXPECT_EQ(expected, Take());

    // Only a lies under the pointer now: b rolls out, a rolls over.
    Mouse(16, 10);
    // a spans x 15 to 27 and its child starts at 17, so x 16 hits a alone. The "out" comes first
    // because b is walked before a.
    expected = {"root.b out", "root.a move 1 10", "root.a over"};
    EXPECT_EQ(expected, Take());
}

TEST_F(InputDispatchTest, UpperSiblingTakesTheRollOverFromTheLowerOne)
{
    Consume("root.b root.a");
    Mouse(16, 10);
    EXPECT_EQ((std::vector<std::string> {"root.a move 1 10", "root.a over"}), Take());
    Mouse(25, 10);
    // Roll-outs follow the order of the walk: a learns that it lost the pointer when its turn
    // comes, after b's "over".
    EXPECT_EQ((std::vector<std::string> {"b.inner move 3 8", "root.b move 5 10", "root.b over", "root.a out"}), Take());
}

TEST_F(InputDispatchTest, RightButtonHasItsOwnHandlers)
{
    Script("function root:onMouseRDown(x, y) trace('root rdown ' .. x .. ' ' .. y) return true end\n"
           "function root:onMouseRUp(x, y) trace('root rup') end\n"
           "function root:onMouseDown() trace('wrong handler') end");
    // Press and release are both queued before the single UpdateInput. The left-button handler is
    // there to show up in the traces if the buttons were mixed up.
    player->SetMouseState(0, 0, false, true);
    player->SetMouseState(0, 0, false, false);
    Root()->UpdateInput();
    EXPECT_EQ((std::vector<std::string> {"root rdown 0 0", "root rup"}), Take());
}

TEST_F(InputDispatchTest, EventHandledByAChildRollsItsParentOut)
{
    Consume("root.a a.inner");
    Mouse(16, 10);
    EXPECT_EQ((std::vector<std::string> {"root.a move 1 10", "root.a over"}), Take());
    Mouse(18, 10);
    // At x 18 the child is hit at 18 - 15 - 2 = 1. It consumes the move, so a gets no "move" line,
    // just the "out".
    EXPECT_EQ((std::vector<std::string> {"a.inner move 1 8", "a.inner over", "root.a out"}), Take());
    // A button event handled by the child also counts as outside for the parent.
    Mouse(18, 10, true);
    // The pointer has not moved since the last call, so there is no new "move", and a, already
    // rolled out, gets no second "out".
    EXPECT_EQ((std::vector<std::string> {"a.inner down 1 8"}), Take());
}

TEST_F(InputDispatchTest, PressAndReleaseInOneFrameAreDispatchedInOrder)
{
    player->SetMouseState(25, 10, true, false);
    player->SetMouseState(25, 10, false, false);
    Root()->UpdateInput();
    // A clip gets its whole batch (move, down, up) before the next clip gets anything. Time order
    // therefore holds within a clip, not across clips.
    std::vector<std::string> expected = {
        "b.inner move 3 8",  "b.inner down 3 8", "b.inner up 3 8",   "root.b move 5 10", "root.b down 5 10",
        "root.b up 5 10",    "a.inner move 8 8", "a.inner down 8 8", "a.inner up 8 8",   "root.a move 10 10",
        "root.a down 10 10", "root.a up 10 10",  "root move 25 10",  "root down 25 10",  "root up 25 10",
    };
    EXPECT_EQ(expected, Take());
    EXPECT_TRUE(Root()->GetMouseEvents().empty());
}

TEST_F(InputDispatchTest, CaptureReceivesMovesFarOutsideInLocalCoordinates)
{
    Script("root.a:SetMouseCapture(true)");
    Mouse(200, 100);
    // x 200 is far outside a, which still gets 200 - 15 = 185. Capture does not consume the event:
    // root sees it too.
    EXPECT_EQ((std::vector<std::string> {"root.a move 185 100", "root move 200 100"}), Take());
}

TEST_F(InputDispatchTest, HiddenClipKeepsItsSubtreeOut)
{
    Script("root.a:SetVisible(false)");
    // x 18 would hit both a and a.inner, and b starts at 20, so root alone is left.
    Mouse(18, 10);
    EXPECT_EQ((std::vector<std::string> {"root move 18 10"}), Take());
}

TEST_F(InputDispatchTest, ClipWithEmptyBoundIsNeverHit)
{
    // The handler returns true, so a wrong hit would show twice: as an "empty move" line and as a
    // missing root line.
    Script("local e = root:CreateEmptyMovieClip('e')\n"
           "function e:onMouseMove(x, y) trace('empty move') return true end");
    Mouse(1, 1);
    Mouse(100000, 100000);
    EXPECT_EQ((std::vector<std::string> {"root move 1 1", "root move 100000 100000"}), Take());
}

TEST_F(InputDispatchTest, KeysAndAccelerometerStopAtTheFirstTrueHandler)
{
    Script("function root.b:onKeyDown(k) trace('b key ' .. k) return k == 65 end\n"
           "function root.a:onKeyDown(k) trace('a key ' .. k) end\n"
           "function root:onKeyDown(k) trace('root key ' .. k) end\n"
           "function root:onKeyUp(k) trace('root up ' .. k) end\n"
           "function root.a:onAccelerate(x, y, z) trace('a acc ' .. x .. ' ' .. y .. ' ' .. z) return 1 end\n"
           "function root:onAccelerate() trace('root acc') end");
    player->SetKeyState(65, true);
    player->SetKeyState(66, true);
    player->SetKeyState(66, false);
    player->SetAccelerateState(1, 2, 3);
    Root()->UpdateInput();
    // b takes key 65 for itself but returns false for 66, which goes on to a and root. The 1
    // returned by a's onAccelerate counts as true and keeps root's handler from running.
    std::vector<std::string> expected = {"b key 65",    "b key 66",    "a key 66",
                                         "a acc 1 2 3", "root key 66", "root up 66"};
    EXPECT_EQ(expected, Take());
}

TEST_F(InputDispatchTest, InputWaitsForASteppedRun)
{
    player->Run(1.0f / 30.0f);
    player->Clear();
    player->SetMouseState(25, 10, false, false);
    // No frame is due after a millisecond: Run returns false and the move stays queued for the
    // next run that steps.
    EXPECT_FALSE(player->Run(0.001f));
    EXPECT_TRUE(player->traces.empty());
    EXPECT_TRUE(player->Run(1.0f / 30.0f));
    // One line for each clip under the pointer: b.inner, root.b, a.inner, root.a and root.
    EXPECT_EQ(5u, player->traces.size());
    EXPECT_EQ("root move 25 10", player->traces.back());
}

TEST_F(InputDispatchTest, FailingHandlerCountsAsNotHandled)
{
    Script("function root.b:onMouseMove() error('b failed') end");
    Consume("root.a");
    Mouse(25, 10);
    std::vector<std::string> expected = {"b.inner move 3 8", "a.inner move 8 8", "root.a move 10 10", "root.a over"};
    // Read before Take, which clears the errors along with the traces.
    EXPECT_NE(std::string::npos, FirstError().find("b failed")) << Errors();
    EXPECT_EQ(expected, Take());
}

TEST_F(InputDispatchTest, HandlersMayEditTheTreeDuringTheWalk)
{
    // The handler removes its own clip and adds five siblings while root's children are being
    // walked. It returns nothing, so the move must still reach root.
    Script("d = root:AddSymbol('Button', 'dyn')\n"
           "function d:onMouseMove(x, y)\n"
           "  trace('dyn move')\n"
           "  self:Remove()\n"
           "  for i = 1, 5 do root:AddSymbol('Inner', 'extra' .. i) end\n"
           "end");
    player->Clear();
    Mouse(5, 5);
    std::vector<std::string> traces = Take();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ("dyn.inner move 3 3", traces.front());
    EXPECT_EQ("root move 5 5", traces.back());
    EXPECT_NE(traces.end(), std::find(traces.begin(), traces.end(), "dyn move"));
    EXPECT_EQ("", Errors());
    // The removed clip leaves at the next pass; the added ones take input.
    Step();
    // One pixel further on, since an unchanged position gives no move event.
    Mouse(6, 6);
    traces = Take();
    EXPECT_EQ(traces.end(), std::find(traces.begin(), traces.end(), "dyn move"));
    EXPECT_NE(traces.end(), std::find(traces.begin(), traces.end(), "root.extra5 move 6 6"));
    EXPECT_EQ("", Errors());
}

}  // namespace
