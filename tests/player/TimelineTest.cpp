// Timelines of the display tree: key frame ticks, layers, activation and load
// order, tweens, navigation and scenes.
#include "PlayerTestSupport.h"
#include "TreeItemScene.h"

using namespace ptest;

namespace {

class TimelineTest : public PlayerTest { };

// Makes the expected lists for Rendered and SoundLog. The call's parentheses also keep the commas
// of a braced list from splitting the arguments of a test macro.
std::vector<std::string> Strings(std::initializer_list<const char*> items)
{
    return std::vector<std::string>(items.begin(), items.end());
}

}  // namespace

TEST_F(TimelineTest, ZeroLengthKeyFrameIsNeverShown)
{
    bla::BlaData data;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    AddCircle(*AddFrame(*layer, 2), "a", 0, 0, 1);
    AddCircle(*AddFrame(*layer, 0), "b", 0, 0, 1);
    AddCircle(*AddFrame(*layer, 3), "c", 0, 0, 1);
    ASSERT_TRUE(Play(data));
    // The lengths 2, 0 and 3 make a scene of 5 ticks: "a" on ticks 0 and 1, "c" on 2 to 4, then
    // "a" again after the wrap. The key frame "b" takes up no tick.
    const char* shown[] = {"a", "a", "c", "c", "c", "a", "a"};
    for (const char* name : shown) {
        Step();
        EXPECT_EQ(Strings({name}), Rendered()) << "tick " << Tick() - 1;
    }
}

TEST_F(TimelineTest, FrameRateScalesKeyFrameLengths)
{
    bla::BlaData data;
    data.frameRate = 2.5f;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    AddFrame(*layer, 3);
    ASSERT_TRUE(Play(data));
    // 3 frames at 2.5 ticks each are 7.5, which becomes 8 whole ticks. GetTotalFrame counts in
    // frames and still says 3.
    EXPECT_EQ(8, Root()->GetCurScene()->GetMaxFrameLength());
    EXPECT_EQ(3, Root()->GetTotalFrame());
}

TEST_F(TimelineTest, LayerShorterThanItsSceneShowsNothingAfterItsEnd)
{
    bla::BlaData data;
    bla::SceneEntry* scene = AddScene(data, "main");
    AddCircle(*AddFrame(*AddLayer(*scene), 2), "short", 0, 0, 1);
    AddCircle(*AddFrame(*AddLayer(*scene), 4), "long", 0, 0, 1);
    ASSERT_TRUE(Play(data));
    Step();
    // The second layer lies below the first, so its circle is drawn before the other.
    EXPECT_EQ(Strings({"long", "short"}), Rendered());
    // Reaches tick 2, the first one past the end of the two-tick layer. The scene is as long as
    // its longest layer.
    Step(2);
    EXPECT_EQ(Strings({"long"}), Rendered());
    EXPECT_EQ(nullptr, Shape("short"));
}

TEST_F(TimelineTest, UpperLayersAndLaterShapesAreDrawnOnTop)
{
    bla::BlaData data;
    bla::SceneEntry* scene = AddScene(data, "main");
    bla::FrameEntry* top = AddFrame(*AddLayer(*scene, "top"));
    AddCircle(*top, "top1", 0, 0, 1);
    AddCircle(*top, "top2", 0, 0, 1);
    bla::FrameEntry* bottom = AddFrame(*AddLayer(*scene, "bottom"));
    AddCircle(*bottom, "bottom1", 0, 0, 1);
    AddCircle(*bottom, "bottom2", 0, 0, 1);
    ASSERT_TRUE(Play(data));
    EXPECT_EQ(Strings({"bottom1", "bottom2", "top1", "top2"}), Rendered());
    EXPECT_EQ(0, Shape("top1")->GetZOrder());
    // The first layer's shapes have z-order 0 and the second layer's -1; smaller numbers are drawn
    // first.
    EXPECT_EQ(-1, Shape("bottom2")->GetZOrder());

    // Raising a shape moves it in the display list at once.
    Shape("bottom1")->SetZOrder(5);
    EXPECT_EQ(Strings({"bottom2", "top1", "top2", "bottom1"}), Rendered());
    // Equal z-orders keep the order of insertion: the moved shape goes above.
    Shape("top1")->SetZOrder(-1);
    EXPECT_EQ(Strings({"bottom2", "top1", "top2", "bottom1"}), Rendered());
    // Now bottom2, top1 and top2 share -1 and stand in the order in which they got there, while
    // bottom1 stays last with 5.
    Shape("top2")->SetZOrder(-1);
    EXPECT_EQ(Strings({"bottom2", "top1", "top2", "bottom1"}), Rendered());
}

TEST_F(TimelineTest, FrameScriptsRunBeforeTheOnLoadOfTheClipsTheyShow)
{
    bla::BlaData data;
    Clip* kid = AddSymbol<Clip>(data, "Kid");
    // The frame script is what defines onLoad, so it has to run before onLoad is called, or the
    // handler would be missed.
    AddFrame(*AddLayer(*kid->GetSceneEntry()), 1, "",
             "trace('kid script') this.onLoad = function(self) trace('kid onLoad') end");
    bla::FrameEntry* frame = AddFrame(*AddLayer(*AddScene(data, "main")), 1, "",
                                      "trace('root script') this.onLoad = function(self) trace('root onLoad') end");
    AddInstance(*frame, kid, "kid");
    ASSERT_TRUE(Play(data));
    // The root's own onLoad comes last, after the clip its key frame shows has finished loading.
    EXPECT_EQ("root script kid script kid onLoad root onLoad", player->Traces());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(TimelineTest, EnteredKeyFramesLoadLayerByLayerFromTheTop)
{
    bla::BlaData data;
    bla::SceneEntry* scene = AddScene(data, "main");
    bla::LayerEntry* first = AddLayer(*scene);
    AddFrame(*first, 2);
    AddFrame(*first, 2, "", "trace('first')");
    bla::LayerEntry* second = AddLayer(*scene);
    AddFrame(*second, 2);
    AddFrame(*second, 2, "", "trace('second')");
    ASSERT_TRUE(Play(data));
    // Two steps play ticks 0 and 1; both scripts sit on key frames that start at tick 2.
    Step(2);
    EXPECT_TRUE(player->traces.empty());
    Step();
    EXPECT_EQ("first second", player->Traces());
    // Tick 3 belongs to the same key frames, so their scripts do not run again.
    Step();
    EXPECT_EQ("first second", player->Traces());
}

TEST_F(TimelineTest, LinearTweenMovesTowardTheNextKeyFrame)
{
    bla::BlaData data;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    bla::FrameEntry* from = AddFrame(*layer, 4);
    from->frame_.motionTweenType = 1;
    AddCircle(*from, "c", 0, 0, 1);
    AddCircle(*AddFrame(*layer, 2), "c", 10, 0, 1);
    ASSERT_TRUE(Play(data));
    // Over the 4 ticks of the first key frame x moves from 0 toward 10 by 2.5 a tick. Ticks 4 and
    // 5 show the second key frame at 10, and the seventh step has wrapped to tick 0. Both circles
    // are named "c", so the lookup finds whichever is shown.
    const float expected[] = {0.0f, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f, 0.0f};
    for (float x : expected) {
        Step();
        ASSERT_NE(nullptr, Shape("c"));
        EXPECT_FLOAT_EQ(x, Shape("c")->GetX()) << "tick " << Tick() - 1;
        EXPECT_FLOAT_EQ(x, Shape("c")->GetWorldTransform().matrix._31);
    }
}

TEST_F(TimelineTest, ScriptChangesToATweenedShapeLastOneTick)
{
    bla::BlaData data;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    bla::FrameEntry* from = AddFrame(*layer, 4);
    from->frame_.motionTweenType = 1;
    AddCircle(*from, "c", 0, 0, 1);
    AddCircle(*AddFrame(*layer, 1), "c", 0, 8, 1);
    ASSERT_TRUE(Play(data));
    // The second step shows tick 1 of 4, so y is 8 * 1/4 = 2.
    Step(2);
    EXPECT_FLOAT_EQ(2.0f, Shape("c")->GetY());
    Shape("c")->SetX(50);
    EXPECT_FLOAT_EQ(50.0f, Shape("c")->GetWorldTransform().matrix._31);
    Step();
    // The tween writes x again although both key frames have it at 0, which undoes the 50 set from
    // outside. At tick 2 y is 8 * 2/4 = 4.
    EXPECT_FLOAT_EQ(0.0f, Shape("c")->GetX());
    EXPECT_FLOAT_EQ(4.0f, Shape("c")->GetY());
}

TEST_F(TimelineTest, DeactivationRestoresTheDocumentValues)
{
    bla::BlaData data;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    AddCircle(*AddFrame(*layer, 1), "c", 3, 4, 1);
    AddFrame(*layer, 1);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* c = Shape("c");
    c->SetX(30);
    c->SetMatrix(boo::TMATRIX3D<float>(2, 0, 0, 0, 2, 0, 0, 0, 1));
    c->SetName("renamed");
    // The second of these steps shows tick 1, whose key frame is empty, so the circle is
    // deactivated.
    Step(2);
    EXPECT_EQ(nullptr, Shape("c"));
    Step();
    // The same item comes back after the wrap instead of a new one, with its position, matrix and
    // name restored. The lookup by "c" works because the name "renamed" is gone.
    ASSERT_EQ(c, Shape("c"));
    EXPECT_EQ(3.0f, c->GetX());
    boo::TMATRIX3D<float> m;
    c->GetMatrix(m);
    EXPECT_EQ(1.0f, m._11);
    EXPECT_FLOAT_EQ(3.0f, c->GetWorldTransform().matrix._31);
}

TEST_F(TimelineTest, NavigationByFrameNumberCountsFromOne)
{
    bla::BlaData data;
    data.frameRate = 2.0f;
    AddFrame(*AddLayer(*AddScene(data, "main")), 10);
    ASSERT_TRUE(Play(data));
    bla::TreeItemRoot* root = Root();
    bla::CTimeLineController* t = root->GetTimeLineController();
    const struct {
        float frame;
        int tick;
    } cases[] = {{1, 0}, {0, 0}, {-7, 0}, {3, 4}, {2.5f, 3}, {1e30f, 2147483520}};
    for (const auto& c : cases) {
        root->GotoAndPlay(c.frame);
        EXPECT_EQ(c.tick, t->GetCurFrameIdx()) << c.frame;
        EXPECT_TRUE(t->IsPlaying());
    }
    root->GotoAndStop(3);
    // Frame 3 is tick 4, which reads as 5: GetCurrentFrame counts ticks from one and does not
    // divide by the frame rate. GetTotalFrame below does, giving 10 frames for 20 ticks.
    EXPECT_EQ(5, root->GetCurrentFrame());
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(10, root->GetTotalFrame());
}

TEST_F(TimelineTest, NavigationByLabelFindsTheFirstMatchingKeyFrame)
{
    bla::BlaData data;
    bla::SceneEntry* scene = AddScene(data, "main");
    bla::LayerEntry* a = AddLayer(*scene);
    AddFrame(*a, 3, "start");
    AddFrame(*a, 4, "middle");
    bla::LayerEntry* b = AddLayer(*scene);
    AddFrame(*b, 5);
    AddFrame(*b, 2, "middle");
    AddFrame(*b, 1, "last");
    ASSERT_TRUE(Play(data));
    bla::TreeItemRoot* root = Root();
    // "middle" starts at tick 3 in the first layer and at tick 5 in the second; the first layer's
    // key frame is the one taken.
    root->GotoAndStop("middle");
    EXPECT_EQ(3, Tick());
    EXPECT_FALSE(root->GetTimeLineController()->IsPlaying());
    // The label lies after key frames of 5 and 2 ticks, so it starts at tick 7.
    root->GotoAndPlay("last");
    EXPECT_EQ(7, Tick());
    EXPECT_TRUE(root->GetTimeLineController()->IsPlaying());
    // Labels are compared with their case. Without a match nothing changes, not even the playing
    // state, so the timeline plays on despite GotoAndStop.
    root->GotoAndStop("Last");
    EXPECT_EQ(7, Tick());
    EXPECT_TRUE(root->GetTimeLineController()->IsPlaying());
}

TEST_F(TimelineTest, AJumpRunsTheTickAgainAtTheTarget)
{
    bla::BlaData data;
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    // The handler jumps from tick 0 to the key frame at tick 1 + 3 = 4. The variable jumped keeps
    // the second pass from jumping again.
    AddFrame(*layer, 1, "",
             "this.onEnterFrame = function(self, dt) trace('enter ' .. self:GetCurrentFrame())"
             " if not jumped then jumped = true self:GotoAndPlay('there') end end");
    AddFrame(*layer, 3);
    AddFrame(*layer, 1, "there", "trace('there')");
    ASSERT_TRUE(Play(data));
    Step();
    // One step holds both passes: the handler at tick 0, then the target's frame script, then the
    // handler at tick 4. GetCurrentFrame counts from one, hence 1 and 5.
    EXPECT_EQ("enter 1 there enter 5", player->Traces());
    EXPECT_EQ(0, Tick());  // tick 4 was the scene's last: the pass wrapped
}

TEST_F(TimelineTest, JumpingOnEveryPassDoesNotFreezeTheTick)
{
    bla::BlaData data;
    // This handler jumps on every pass, so the tick would not end by itself; the player has to cut
    // it off after 64 passes and report that once.
    AddFrame(*AddLayer(*AddScene(data, "main")), 5, "",
             "this.onEnterFrame = function(self) passes = (passes or 0) + 1 self:GotoAndPlay(1) end");
    ASSERT_TRUE(Play(data));
    Step();
    bla::CBlaPlayer::TablePath path;
    const double passes = player->GetValueToNumber(path, "passes");
    EXPECT_EQ(64.0, passes);
    ASSERT_EQ(1u, player->errors.size());
    EXPECT_EQ("\"root\" jumped on each of 64 passes of one tick; the tick ends here.", player->errors[0]);
}

TEST_F(TimelineTest, SceneEventsOfPlayingAndStoppedClips)
{
    bla::BlaData data;
    AddFrame(*AddLayer(*AddScene(data, "main")), 3, "",
             "this.onBeginScene = function() trace('begin') end"
             " this.onEndScene = function() trace('end') end");
    ASSERT_TRUE(Play(data));
    // Two rounds of the three-tick scene, with one begin and one end event in each.
    Step(6);
    EXPECT_EQ("begin end begin end", player->Traces());
    player->traces.clear();
    Root()->Stop();
    Step(3);
    // A stopped clip gets the end event on each tick and no begin event. IncFrame, too, returns
    // false both for a wrap and for a stopped controller.
    EXPECT_EQ("end end end", player->Traces());
}

TEST_F(TimelineTest, OneTickSceneRaisesNoSceneEvents)
{
    bla::BlaData data;
    AddFrame(*AddLayer(*AddScene(data, "main")), 1, "",
             "this.onBeginScene = function() trace('begin') end"
             " this.onEndScene = function() trace('end') end"
             " this.onEnterFrame = function(self, dt) trace(string.format('%.4f', dt)) end");
    ASSERT_TRUE(Play(data));
    // Any scene event would show up among the traces, but these hold just the two elapsed times of
    // 1/30 second.
    Step(2);
    EXPECT_EQ("0.0333 0.0333", player->Traces());
}

TEST_F(TimelineTest, SetSceneSwitchesByNameIgnoringCase)
{
    bla::BlaData data;
    AddCircle(*AddFrame(*AddLayer(*AddScene(data, "One")), 10), "one", 0, 0, 1);
    AddCircle(*AddFrame(*AddLayer(*AddScene(data, "Two")), 10, "", "trace('two loaded')"), "two", 0, 0, 1);
    ASSERT_TRUE(Play(data));
    Step(3);
    EXPECT_EQ(Strings({"one"}), Rendered());

    // Naming the scene that is already showing succeeds and leaves the play head at tick 3.
    EXPECT_TRUE(player->SetScene("ONE"));
    EXPECT_EQ(3, Tick());
    EXPECT_FALSE(player->SetScene("three"));

    EXPECT_TRUE(player->SetScene("two"));
    // The new scene's frame script has run and its circle is shown before another step is taken:
    // the switch loads the scene within the call.
    EXPECT_EQ("two loaded", player->Traces());
    EXPECT_EQ(Strings({"two"}), Rendered());
    EXPECT_EQ(1, player->GetTimeLineController()->GetCurSceneIdx());
    EXPECT_EQ(0, Tick());
    // The play head keeps its next frame: the following tick is the old one.
    Step();
    EXPECT_EQ(4, Tick());
    // Named circles have no script class; that is all that was reported, once
    // per circle, however often its key frame comes back.
    EXPECT_TRUE(player->SetScene("one"));
    Step();
    const char* circles[] = {"scene \"One\", layer \"layer\", key frame 1, circle \"one\"",
                             "scene \"Two\", layer \"layer\", key frame 1, circle \"two\""};
    // Must stop the test on a mismatch, since the loop below reads both errors.
    ASSERT_EQ(2u, player->errors.size());
    for (size_t i = 0; i < 2; ++i) {
        const std::string& error = player->errors[i];
        EXPECT_NE(std::string::npos, error.find(std::string(".bla: ") + circles[i] +
                                                ": get ParentTable metatable failed. (circles have no script "
                                                "class; scripts cannot reach the shape by its name)"))
            << error;
    }
}

TEST_F(TimelineTest, NestedClipsStepTheirOwnTimelines)
{
    bla::BlaData data;
    Clip* spinner = AddSymbol<Clip>(data, "Spinner");
    bla::LayerEntry* inner = AddLayer(*spinner->GetSceneEntry());
    AddCircle(*AddFrame(*inner, 1), "in0", 0, 0, 1);
    AddCircle(*AddFrame(*inner, 1), "in1", 0, 0, 1);
    AddInstance(*AddFrame(*AddLayer(*AddScene(data, "main")), 5), spinner, "spinner", 100, 0);
    ASSERT_TRUE(Play(data));
    const char* shown[] = {"in0", "in1", "in0", "in1"};
    for (const char* name : shown) {
        // The clip has two ticks and the root five, so the clip wraps on its own while the root
        // plays on.
        Step();
        EXPECT_EQ(Strings({name}), Rendered());
    }
    bla::TreeItemMovieClip* clip = static_cast<bla::TreeItemMovieClip*>(Shape("spinner"));
    ASSERT_NE(nullptr, clip);
    // The circle is at x 0 inside the clip, so the 100 comes from the clip's instance: world
    // transforms include the parent's.
    EXPECT_FLOAT_EQ(100.0f, Shape("in1", clip)->GetWorldTransform().matrix._31);
}

TEST_F(TimelineTest, SetSceneBeforeADocumentFindsNothing)
{
    // Replaces the fixture's player with a fresh one that has loaded nothing. An unknown scene is
    // then answered with false and not with an error.
    player.reset(new TestPlayer());
    EXPECT_FALSE(player->SetScene("main"));
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(TimelineTest, FrameScriptSwitchingSceneStopsTheOldScene)
{
    // The host switches scenes between ticks; a switch from inside the old
    // scene's pass (here from a frame script through the player) must leave the
    // old scene's later layers alone.
    bla::BlaData data;
    bla::SceneEntry* one = AddScene(data, "one");
    bla::LayerEntry* first = AddLayer(*one);
    AddFrame(*first, 1);
    // Runs at tick 1 while the scene's layers are still being walked; the second layer, with its
    // "late" script and line, is yet to come.
    AddFrame(*first, 1, "", "trace('switch') switchNow()");
    bla::LayerEntry* second = AddLayer(*one);
    AddFrame(*second, 1);
    AddShape<bla::SHAPE_LINE>(*AddFrame(*second, 1, "", "trace('late')"), bla::SHAPE_TYPE_LINE, "late");
    AddShape<bla::SHAPE_LINE>(*AddFrame(*AddLayer(*AddScene(data, "two")), 3), bla::SHAPE_TYPE_LINE, "two");
    ASSERT_TRUE(Play(data));
    lua_State* L = player->GetLuaState();
    // The root travels as an upvalue of the closure, because a lambda passed as a C function
    // cannot capture it. Lua does not own a light userdata, so the pointer must stay valid for as
    // long as the function can be called.
    lua_pushlightuserdata(L, Root());
    lua_pushcclosure(
        L,
        [](lua_State* S) -> int {
            // As the script functions do: the clip's table on top meanwhile.
            lua_getglobal(S, "root");
            static_cast<bla::TreeItemRoot*>(lua_touserdata(S, lua_upvalueindex(1)))->SetScene("two");
            // Takes the clip's table off again, so the stack is as it was when the function was
            // entered.
            lua_pop(S, 1);
            return 0;
        },
        1);
    lua_setglobal(L, "switchNow");
    // The first step plays tick 0 and the second enters the key frame that switches. "late" must
    // then neither be traced nor drawn, and scene "two" shows in the same step.
    Step(2);
    EXPECT_EQ("switch", player->Traces());
    EXPECT_EQ(std::vector<std::string> {"two"}, Rendered());
    EXPECT_EQ(nullptr, Shape("late"));
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(TimelineTest, SceneActivationGoesFromTheBottomLayerAndTicksFromTheTop)
{
    // Key frame sounds start when their key frame is activated, which shows
    // the order in which the layers activate.
    bla::BlaData data;
    Sound* upper = AddSymbol<Sound>(data, "Upper");
    Sound* lower = AddSymbol<Sound>(data, "Lower");
    bla::SceneEntry* scene = AddScene(data, "main");
    bla::LayerEntry* top = AddLayer(*scene);
    AddFrame(*top, 1)->frame_.sound.symbolId = upper;
    AddFrame(*top, 1)->frame_.sound.symbolId = upper;
    bla::LayerEntry* bottom = AddLayer(*scene);
    AddFrame(*bottom, 1)->frame_.sound.symbolId = lower;
    AddFrame(*bottom, 1)->frame_.sound.symbolId = lower;
    ASSERT_TRUE(Play(data));
    // Loading activates the scene from the bottom layer up, so the lower sound starts first.
    EXPECT_EQ(Strings({"play:Lower", "play:Upper"}), SoundLog());
    // Drops the sounds started by loading, so that the log below holds those of the ticks alone.
    SoundLog().clear();
    Step(2);
    // The first step plays tick 0, whose key frames are active already, so the log comes from
    // entering tick 1. The top layer goes first, and each layer stops its old sound before it
    // starts the new one.
    EXPECT_EQ(Strings({"stop:Upper", "play:Upper", "stop:Lower", "play:Lower"}), SoundLog());
}

TEST_F(TimelineTest, TweensEaseWithTheKeyFrameTypeAndSpeed)
{
    const struct {
        INT32 type;
        INT32 speed;
        float x;  // at tick 2 of 4, from 0 toward 10
    } cases[] = {{1, 0, 5.0f}, {1, 100, 7.5f}, {1, -100, 2.5f}, {3, 0, 2.5f}, {4, 0, 7.5f}};
    for (const auto& c : cases) {
        bla::BlaData data;
        bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
        bla::FrameEntry* from = AddFrame(*layer, 4);
        from->frame_.motionTweenType = c.type;
        from->frame_.motionTweenSpeed = c.speed;
        AddShape<bla::SHAPE_LINE>(*from, bla::SHAPE_TYPE_LINE, "l", 0, 0);
        AddShape<bla::SHAPE_LINE>(*AddFrame(*layer, 1), bla::SHAPE_TYPE_LINE, "l", 10, 0);
        ASSERT_TRUE(Play(data));
        // The first step shows tick 0, so three steps are needed to show tick 2.
        Step(3);
        EXPECT_FLOAT_EQ(c.x, Shape("l")->GetX()) << "type " << c.type << " speed " << c.speed;
    }
}
