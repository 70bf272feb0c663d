// The player's clock, input queues and script-table access.
#include <limits>

#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

// One scene of `ticks` ticks whose frame script counts the root's ticks.
void CountingDocument(bla::BlaData& data, DWORD ticks)
{
    // Scripts run when a key frame is entered, so the count rises per key frame entered and not
    // per tick within one. The first key frame lasts one tick and the second takes the rest.
    bla::SceneEntry* scene = AddScene(data, "main");
    bla::LayerEntry* layer = AddLayer(*scene);
    AddFrame(*layer, 1, "", "ticks = (ticks or 0) + 1");
    // Skipped for a single tick, which would leave the second key frame a length of 0.
    if (ticks > 1)
        AddFrame(*layer, ticks - 1, "", "ticks = (ticks or 0) + 1");
}

class ClockTest : public PlayerTest {
protected:
    double Global(const char* name)
    {
        // An empty path stands for the script globals.
        bla::CBlaPlayer::TablePath path;
        return player->GetValueToNumber(path, name);
    }
};

}  // namespace

TEST_F(ClockTest, AlternateFramesStepAtThirtyTicksPerSecond)
{
    bla::BlaData data;
    CountingDocument(data, 100);
    ASSERT_TRUE(Play(data));
    // The first step ticks at once and leaves about 0.016 - 0.033 = -0.017. The second brings that
    // to -0.001, which is not yet due, and the third to 0.015, which ticks again.
    const bool expected[] = {true, false, true, false, true, false};
    for (bool e : expected)
        EXPECT_EQ(e, player->Run(0.016f));
    // The time counts the steps of runs that did not tick as well: 6 * 0.016.
    EXPECT_FLOAT_EQ(0.096f, player->GetTime());
}

TEST_F(ClockTest, LongFrameCatchesUpSeveralTicks)
{
    bla::BlaData data;
    CountingDocument(data, 100);
    ASSERT_TRUE(Play(data));
    EXPECT_EQ(0, Tick());
    EXPECT_TRUE(player->Run(0.1f));
    // 0.1 s holds three periods of 1/30 s, and all of them are run in the one call.
    EXPECT_EQ(3, Tick());
    // The third tick leaves the accumulator just below zero.
    EXPECT_FALSE(player->Run(0.0f));
    EXPECT_EQ(3, Tick());
    EXPECT_TRUE(player->Run(0.001f));
    EXPECT_EQ(4, Tick());
}

TEST_F(ClockTest, TickRateComesFromTheDocument)
{
    bla::BlaData data;
    // Has to be set before Play, which saves the data and loads the saved copy.
    data.fps = 10.0f;
    CountingDocument(data, 100);
    ASSERT_TRUE(Play(data));
    EXPECT_TRUE(player->Run(0.25f));  // ticks at 0, 0.1 and 0.2
    EXPECT_EQ(3, Tick());
    // Three ticks left 0.25 - 0.3 = -0.05, and 0.04 more is still below zero. The next 0.02 brings
    // it to 0.01, so a tick is due.
    EXPECT_FALSE(player->Run(0.04f));
    EXPECT_TRUE(player->Run(0.02f));
    EXPECT_EQ(4, Tick());
}

TEST_F(ClockTest, LoadSendsActivateAndLoadBeforeAnyTick)
{
    bla::BlaData data;
    CountingDocument(data, 100);
    ASSERT_TRUE(Play(data));
    // The first key frame's script ran with the load message.
    EXPECT_EQ(1.0, Global("ticks"));
    // A step of zero still runs the first tick, which is due from the start.
    player->Run(0.0f);
    // Tick 0 does not enter the key frame again.
    EXPECT_EQ(1.0, Global("ticks"));
    // One full period later the clock reaches the second key frame, whose script counts to 2.
    player->Run(1.0f / 30.0f);
    EXPECT_EQ(2.0, Global("ticks"));
}

TEST_F(ClockTest, MouseStateQueuesOnlyWhatChanged)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    // A reference to the root's own queue, so each later call shows up in it directly.
    std::vector<bla::TreeItemRoot::MouseEvent>& queue = Root()->GetMouseEvents();

    // Equal to the state the player starts with, so there is nothing to report.
    player->SetMouseState(0, 0, false, false);
    EXPECT_TRUE(queue.empty());

    player->SetMouseState(0, 0, true, false);
    ASSERT_EQ(1u, queue.size());
    EXPECT_EQ(bla::TreeItemRoot::MOUSE_BUTTON, queue[0].type);
    EXPECT_TRUE(queue[0].state.down);
    EXPECT_FALSE(queue[0].handled);

    queue.clear();
    // Changes position, left button and right button at once, which gives one event for each, in
    // the order listed below.
    player->SetMouseState(5, 6, false, true);
    ASSERT_EQ(3u, queue.size());
    const int types[] = {bla::TreeItemRoot::MOUSE_MOVE, bla::TreeItemRoot::MOUSE_BUTTON,
                         bla::TreeItemRoot::MOUSE_RBUTTON};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i], queue[i].type);
        // Each event carries the complete new state, not just the part it reports.
        EXPECT_EQ(5.0f, queue[i].state.x);
        EXPECT_EQ(6.0f, queue[i].state.y);
        EXPECT_FALSE(queue[i].state.down);
        EXPECT_TRUE(queue[i].state.rightDown);
    }
    // The root's current state changes immediately, without waiting for a run.
    EXPECT_EQ(5.0f, Root()->GetMouseState().x);
}

TEST_F(ClockTest, KeyStateIgnoresOutOfRangeAndRepeatedKeys)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    std::vector<bla::TreeItemRoot::KeyEvent>& queue = Root()->GetKeyEvents();
    // Keys outside the accepted range, above or below, are dropped without an event.
    player->SetKeyState(300, true);
    player->SetKeyState(-1, true);
    EXPECT_TRUE(queue.empty());
    player->SetKeyState(65, true);
    // The key is already down, so only the first press and the release are queued.
    player->SetKeyState(65, true);
    player->SetKeyState(65, false);
    ASSERT_EQ(2u, queue.size());
    EXPECT_EQ(65, queue[0].key);
    EXPECT_TRUE(queue[0].down);
    EXPECT_FALSE(queue[1].down);
    EXPECT_FALSE(Root()->GetKeyDown(65));
}

TEST_F(ClockTest, InputQueuesEmptyOnlyAfterASteppedRun)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    // Uses up the ticks due at the start, so that the 0.001 s run further down is too short to
    // reach another.
    player->Run(1.0f / 30.0f);
    player->SetAccelerateState(1, 2, 3);
    player->SetAccelerateState(1, 2, 3);
    player->SetMouseState(4, 4, true, false);
    // The second, equal accelerometer state was not queued.
    ASSERT_EQ(1u, Root()->GetAccelerateEvents().size());
    EXPECT_FALSE(player->Run(0.001f));
    EXPECT_EQ(1u, Root()->GetAccelerateEvents().size());
    // The mouse call changed both position and button, hence two events. They stay queued because
    // the run did not tick.
    EXPECT_EQ(2u, Root()->GetMouseEvents().size());
    EXPECT_TRUE(player->Run(0.1f));
    EXPECT_TRUE(Root()->GetAccelerateEvents().empty());
    EXPECT_TRUE(Root()->GetMouseEvents().empty());
}

TEST_F(ClockTest, TablePathsEnterCreateAndLeave)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    lua_State* L = player->GetLuaState();
    // The height of the script stack. A path keeps its tables there, so it must return to this
    // value once the path is left.
    const int top = lua_gettop(L);

    bla::CBlaPlayer::TablePath path;
    // An empty name is refused, and a missing table is not created unless the last argument asks
    // for it. Neither failure may leave anything on the path or the stack.
    EXPECT_FALSE(player->EnterTable(path, "", false));
    EXPECT_FALSE(player->EnterTable(path, "missing", false));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(top, lua_gettop(L));

    ASSERT_TRUE(player->EnterTable(path, "settings", true));
    ASSERT_EQ(1u, path.size());
    player->SetValueFromNumber(path, "volume", 0.5);
    player->SetValueFromString(path, "name", "hero");
    ASSERT_TRUE(player->EnterTable(path, "inner", true));
    player->SetValueFromNumber(path, "n", 7);
    // Each call leaves one level, so the third finds the path empty and returns false.
    EXPECT_TRUE(player->LeaveTable(path));
    EXPECT_TRUE(player->LeaveTable(path));
    EXPECT_FALSE(player->LeaveTable(path));
    EXPECT_EQ(top, lua_gettop(L));

    player->Script("trace(settings.volume .. ' ' .. settings.name .. ' ' .. settings.inner.n)");
    EXPECT_EQ("0.5 hero 7", player->Traces());

    ASSERT_TRUE(player->EnterTable(path, "settings", false));
    EXPECT_STREQ("hero", player->GetValueToString(path, "name"));
    // A number can be read as a string, while an absent value gives null.
    EXPECT_STREQ("0.5", player->GetValueToString(path, "volume"));
    EXPECT_EQ(nullptr, player->GetValueToString(path, "absent"));
    EXPECT_EQ(0.5, player->GetValueToNumber(path, "volume"));
    player->LeaveTable(path);
    EXPECT_EQ(top, lua_gettop(L));
}

TEST_F(ClockTest, CallTableMemberCallsOnlyFunctions)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    player->Script("game = { level = 3, double = function(self, x) return x * 2 + self.level end,"
                   " ping = function(self) trace('ping') return 11 end }");
    bla::CBlaPlayer::TablePath path;
    ASSERT_TRUE(player->EnterTable(path, "game", false));
    // A member that is not a function is not called, and the result is 0.
    EXPECT_EQ(0.0, player->CallTableMember(path, "level"));
    // The table itself is passed as self ahead of the argument: 10 * 2 + 3.
    EXPECT_EQ(23.0, player->CallTableMember(path, "double", 10.0));
    EXPECT_EQ(11.0, player->CallTableMember(path, "ping"));
    EXPECT_EQ("ping", player->Traces());
    player->LeaveTable(path);
}

TEST_F(ClockTest, LeavingAPathWhoseTableIsGoneStops)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    bla::CBlaPlayer::TablePath path;
    ASSERT_TRUE(player->EnterTable(path, "t", true));
    lua_State* L = player->GetLuaState();
    lua_pushnumber(L, 1);
    // The last path entry is the stack index of the entered table. This puts the number in the
    // table's place.
    lua_replace(L, path.back());
    // The death test runs the call in a child process, so the path and the stack here are
    // unchanged afterwards.
    EXPECT_DEATH(player->LeaveTable(path), "Classes/bla/BlaPlayer.*lua_istable\\(L, -1\\)");
    // Drops the replaced slot, since LeaveTable did not do so in this process.
    lua_settop(L, path.back() - 1);
}

TEST_F(ClockTest, AddLuaPathAppendsAFolderPattern)
{
    bla::BlaData data;
    CountingDocument(data, 10);
    ASSERT_TRUE(Play(data));
    player->AddLuaPath("/game/media/script");
    // The expected text, including its leading separator, is 25 characters long.
    player->Script("trace(string.sub(package.path, -25))");
    EXPECT_EQ(";/game/media/script/?.lua", player->Traces());
}

TEST_F(ClockTest, UndefinedStepsLeaveTheClockAlone)
{
    bla::BlaData data;
    CountingDocument(data, 100);
    ASSERT_TRUE(Play(data));
    player->Run(0.05f);
    const int tick = Tick();
    // Infinite and NaN steps are rejected before they reach the clock. Either one added to the
    // running sum would stay there and spoil all later steps.
    EXPECT_FALSE(player->Run(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(player->Run(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(tick, Tick());
    EXPECT_FLOAT_EQ(0.05f, player->GetTime());
    EXPECT_TRUE(player->Run(0.05f));
    EXPECT_GT(Tick(), tick);
}

TEST_F(ClockTest, HugeStepsTickABoundedBurstAndTheClockGoesOn)
{
    // A step no tick can count down (1e30 s minus 1/30 s is 1e30 s again)
    // ends after the burst, and the next frames tick as before. Two key frames
    // of one tick each: the counting script runs on every tick.
    bla::BlaData data;
    // With two key frames of one tick each, every tick enters a new key frame, so the script's
    // count equals the number of ticks.
    CountingDocument(data, 2);
    ASSERT_TRUE(Play(data));
    // The first tick stays on the key frame that loading entered.
    ASSERT_TRUE(player->Run(0.001f));
    const double burst = double(bla::CBlaPlayer::kMaxTicksPerRun);
    // The first step cannot shrink by subtracting a period, and the second can but holds far more
    // periods than one burst.
    for (float step : {1.0e30f, 1.0e6f}) {
        const double before = Global("ticks");
        EXPECT_TRUE(player->Run(step)) << step;
        EXPECT_EQ(before + burst, Global("ticks")) << step;
        // The unused rest of the step is dropped, so nothing is due right after the burst.
        EXPECT_FALSE(player->Run(0.0f)) << step;
        // One period plus a small margin against rounding gives exactly one more tick.
        EXPECT_TRUE(player->Run(1.0f / 30.0f + 0.001f)) << step;
        EXPECT_EQ(before + burst + 1, Global("ticks")) << step;
    }
}
