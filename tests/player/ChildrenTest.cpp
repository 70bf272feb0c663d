// Items scripts add to clips at run time, their removal, and sounds.
#include "PlayerTestSupport.h"
#include "TreeItemSound.h"

using namespace ptest;

namespace {

// The tests share this small document. Its library holds a clip in a folder, an image and a sound,
// none of them placed in the scene, so they appear only when a test adds them. The rod is the only
// shape drawn at the start, which the display list counts below rely on.
class ChildrenTest : public PlayerTest {
protected:
    // A root of ten ticks whose layer 2 (z-order -2) shows the line "rod".
    void Build(bla::BlaData& data)
    {
        Clip* ball = AddSymbol<Clip>(data, "toys/Ball");
        AddShape<bla::SHAPE_LINE>(*AddFrame(*AddLayer(*ball->GetSceneEntry()), 2), bla::SHAPE_TYPE_LINE, "seam");
        AddSymbol<Image>(data, "Picture");
        AddSymbol<Sound>(data, "Bang");
        bla::SceneEntry* scene = AddScene(data, "main");
        // Two empty layers come first and push the rod down to z-order -2. That leaves free places
        // between it and 0, where items added at run time go.
        AddFrame(*AddLayer(*scene), 10);
        AddFrame(*AddLayer(*scene), 10);
        bla::FrameEntry* frame = AddFrame(*AddLayer(*scene), 10);
        AddShape<bla::SHAPE_LINE>(*frame, bla::SHAPE_TYPE_LINE, "rod", 1, 2);
    }
};

}  // namespace

TEST_F(ChildrenTest, EmptyClipGoesOnTopAndGetsAnObjectTable)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* box = nullptr;
    // Items are added inside the root's scope, so that the new clip's object table becomes a field
    // of the root's table and scripts can find it as root.box.
    InRoot([&] { box = Root()->CreateEmptyMovieClip("box"); });
    ASSERT_EQ(1u, Root()->GetChildren().size());
    EXPECT_EQ(box, Root()->GetDisplayList().back());
    EXPECT_EQ(0, box->GetZOrder());
    EXPECT_EQ(box->GetParent(), Root());
    EXPECT_EQ(box->GetClip(), Root());
    EXPECT_TRUE(box->GetScenes().empty());

    player->Script("root.box.onEnterFrame = function() trace('box entered') end"
                   " trace(root.box:GetName())");
    Step(2);
    // Without scenes the clip has no timeline to step.
    EXPECT_EQ("box", player->Traces());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(ChildrenTest, AddSymbolFindsSymbolsByTrailingFolderName)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    // AddSymbol is called directly here, so the test opens the root's scope itself and closes it
    // with PostEnterFrame before any script looks up the new names.
    Root()->PreEnterFrame();
    // A failed lookup answers null and adds no child. "Ball" and "toys/Ball" both find the same
    // symbol, while "all" fails because a match must start at the beginning of the name or after a
    // slash.
    EXPECT_EQ(nullptr, Root()->AddSymbol("Missing", "m"));
    EXPECT_EQ(nullptr, Root()->AddSymbol("all", "m"));  // not a whole folder name
    EXPECT_TRUE(Root()->GetChildren().empty());

    bla::TreeItem* item = Root()->AddSymbol("Ball", "b1");
    bla::TreeItemMovieClip* clip = dynamic_cast<bla::TreeItemMovieClip*>(item);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("b1", clip->GetName());
    ASSERT_EQ(1u, clip->GetScenes().size());
    EXPECT_NE(nullptr, Shape("seam", clip));
    EXPECT_NE(nullptr, dynamic_cast<bla::TreeItemMovieClip*>(Root()->AddSymbol("toys/Ball", "b2")));

    bla::TreeItemShapeSymbol* image = dynamic_cast<bla::TreeItemShapeSymbol*>(Root()->AddSymbol("Picture", "pic"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(nullptr, dynamic_cast<bla::TreeItemMovieClip*>(image));
    EXPECT_STREQ("Picture", image->GetShape()->symbolId->GetName());
    EXPECT_EQ(0.0f, image->GetBound().x);
    EXPECT_EQ(20.0f, image->GetBound().height);

    bla::TreeItemSound* sound = dynamic_cast<bla::TreeItemSound*>(Root()->AddSymbol("Bang", "snd"));
    ASSERT_NE(nullptr, sound);
    EXPECT_STREQ("Bang", sound->GetSymbol()->GetName());
    Root()->PostEnterFrame();
    // The two equal counts are made of different items. The children are b1, b2, pic and snd; the
    // display list holds the rod, b1, b2 and pic.
    EXPECT_EQ(4u, Root()->GetChildren().size());
    // Sounds are not drawn and not in the display list.
    EXPECT_EQ(4u, Root()->GetDisplayList().size());

    player->Script("trace(root.b1:GetName() .. ' ' .. root.pic:GetName() .. ' ' .. root.snd:GetName())");
    EXPECT_EQ("b1 pic snd", player->Traces());
}

TEST_F(ChildrenTest, DuplicateStartsFromTheChangedShapeAboveTheTimeline)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* rod = Shape("rod");
    ASSERT_NE(nullptr, rod);
    EXPECT_EQ(-2, rod->GetZOrder());
    rod->SetPos(40, 50);
    // The rod leaves its document z-order, so the copy's 0 cannot come from the rod's old or new
    // value. Position is copied from the changed rod, z-order is not.
    rod->SetZOrder(-1);
    bla::TreeItemShape* copy = nullptr;
    InRoot([&] { copy = rod->Duplicate("rod2"); });
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(40.0f, copy->GetX());
    EXPECT_EQ(0, copy->GetZOrder());
    EXPECT_EQ(copy, Root()->GetDisplayList().back());
    EXPECT_STREQ("rod2", copy->GetName());
    EXPECT_EQ(Root(), copy->GetParent());

    // The copy's document record is the changed one, taken before it was named.
    copy->SetX(0);
    // Deactivation puts an item back to its record. The X of 0 set above is lost, 40 returns, and
    // so does the name rod, because "rod2" was given after the record was taken.
    InRoot([&] { copy->OnMsg(bla::TreeItem::MSG_DEACTIVATE, 0, 0); });
    EXPECT_EQ(40.0f, copy->GetX());
    EXPECT_STREQ("rod", copy->GetName());
    // Activation must bring the world transform in line with the restored position; _31 is the
    // matrix entry for the X translation.
    InRoot([&] { copy->OnMsg(bla::TreeItem::MSG_ACTIVATE, 0, 0); });
    EXPECT_EQ(40.0f, copy->GetWorldTransform().matrix._31);
}

// Removal has two stages. At once the item is flagged, hidden and taken out of its parent's script
// table; it stays among the children, and a script that kept a reference can still use it. The
// next pass deletes it, so the test does not touch the copy pointer after Step.
TEST_F(ChildrenTest, RemovedChildrenLeaveAtTheNextPass)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* rod = Shape("rod");
    rod->remove();  // placed by the document: nothing happens
    EXPECT_FALSE(rod->IsRemoved());
    EXPECT_TRUE(rod->GetVisible());

    bla::TreeItemShape* copy = nullptr;
    InRoot([&] { copy = rod->Duplicate("copy"); });
    player->Script("keep = root.copy");
    InRoot([&] { copy->remove(); });
    EXPECT_TRUE(copy->IsRemoved());
    EXPECT_FALSE(copy->GetVisible());
    EXPECT_EQ(1u, Root()->GetChildren().size());
    player->Script("trace(tostring(root.copy) .. ' ' .. keep:GetName())");
    EXPECT_EQ("nil copy", player->Traces());

    Step();
    EXPECT_TRUE(Root()->GetChildren().empty());
    EXPECT_EQ(nullptr, Shape("copy"));
    // Errors are cleared first so that entry 0 comes from this script. The kept table still
    // exists, but its item does not.
    player->errors.clear();
    player->Script("keep:GetName()");
    ASSERT_FALSE(player->errors.empty());
    EXPECT_NE(std::string::npos, player->errors[0].find("getThis failed."));
}

TEST_F(ChildrenTest, RemovingAClipClearsItsChildrenAndCanvas)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* box = nullptr;
    bla::TreeItemMovieClip* inner = nullptr;
    // Scopes nest: the box's scope is opened inside the root's and closed before it, so that inner
    // lands in the box's table.
    InRoot([&] {
        box = Root()->CreateEmptyMovieClip("box");
        box->PreEnterFrame();
        inner = box->CreateEmptyMovieClip("inner");
        box->PostEnterFrame();
    });
    box->Circle(3);
    EXPECT_EQ(1u, box->GetCanvas().size());
    // Clear and remove run in the parent's scope, as the script functions do.
    Root()->PreEnterFrame();
    // Removing the box flags its child as well and empties the canvas immediately. Both are
    // checked before Step, since afterwards the two items no longer exist.
    box->remove();
    Root()->PostEnterFrame();
    EXPECT_TRUE(box->IsRemoved());
    EXPECT_TRUE(inner->IsRemoved());
    EXPECT_TRUE(box->GetCanvas().empty());
    Step();
    EXPECT_TRUE(Root()->GetChildren().empty());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

// The timeline has four ticks: the holder is shown for two, then nothing for two. Three steps from
// the first tick reach the last, so the holder is gone and the timeline has not yet wrapped round.
TEST_F(ChildrenTest, DeactivatingAClipDeletesWhatScriptsAdded)
{
    bla::BlaData data;
    Clip* holder = AddSymbol<Clip>(data, "Holder");
    AddFrame(*AddLayer(*holder->GetSceneEntry()), 1);
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    AddInstance(*AddFrame(*layer, 2), holder, "holder");
    AddFrame(*layer, 2);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* clip = static_cast<bla::TreeItemMovieClip*>(Shape("holder"));
    ASSERT_NE(nullptr, clip);
    player->Script("root.holder:CreateEmptyMovieClip('a') root.holder:MoveTo(1, 1) root.holder:LineTo(5, 5)"
                   " root.holder.onUnload = function() trace('unload') end");
    EXPECT_EQ(1u, clip->GetChildren().size());
    // MoveTo only sets the start, so together with LineTo it makes one canvas entry.
    EXPECT_EQ(1u, clip->GetCanvas().size());
    Step(3);
    EXPECT_EQ(nullptr, Shape("holder"));
    // The holder belongs to the document and is only deactivated, not deleted, so its pointer may
    // still be read. Only what scripts added to it is dropped.
    EXPECT_TRUE(clip->GetChildren().empty());
    EXPECT_TRUE(clip->GetCanvas().empty());
    EXPECT_EQ("unload", player->Traces());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(ChildrenTest, SoundItemsPlayOnRequestWhileSoundIsEnabled)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemMovieClip* box = nullptr;
    bla::TreeItemSound* sound = nullptr;
    InRoot([&] {
        box = Root()->CreateEmptyMovieClip("box");
        box->PreEnterFrame();
        sound = static_cast<bla::TreeItemSound*>(box->AddSymbol("Bang", "snd"));
        box->PostEnterFrame();
    });
    ASSERT_NE(nullptr, sound);
    // Adding a sound does not start it; it waits for Play.
    EXPECT_TRUE(SoundLog().empty());
    sound->SetLoop(true);
    sound->Play();
    // Switching sound off at the root also silences the clips below it. The second Play therefore
    // logs nothing, and the expected log has a single play entry.
    Root()->SetSoundEnable(false);
    sound->Play();
    EXPECT_FALSE(box->SoundPlayable());
    Root()->SetSoundEnable(true);
    bla::TreeItemSound* copy = nullptr;
    InRoot([&] {
        box->PreEnterFrame();
        copy = sound->Duplicate("snd2");
        box->PostEnterFrame();
    });
    EXPECT_STREQ("snd2", copy->GetName());
    // A duplicate takes over the loop flag but does not start playing, so it leaves no entry in
    // the log.
    EXPECT_TRUE(copy->GetLoop());
    // A removed sound stops at once and the later pass adds nothing.
    InRoot([&] {
        box->PreEnterFrame();
        sound->remove();
        box->PostEnterFrame();
    });
    Step();
    const std::vector<std::string> expected = {"play:Bang:loop", "stop:Bang"};
    EXPECT_EQ(expected, SoundLog());
    // A clip without scenes has no tick pass, so the removed sound stays
    // (silent, flagged) until the clip itself goes.
    ASSERT_EQ(2u, box->GetChildren().size());
    EXPECT_TRUE(sound->IsRemoved());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

// The timeline is two ticks of sound and one of silence. Four steps go through ticks 1, 2, 0 and
// 1: the bell stops at tick 2 and starts again when the timeline wraps.
TEST_F(ChildrenTest, KeyFrameSoundsFollowTheirKeyFrame)
{
    bla::BlaData data;
    Sound* bell = AddSymbol<Sound>(data, "Bell");
    bla::LayerEntry* layer = AddLayer(*AddScene(data, "main"));
    bla::FrameEntry* ring = AddFrame(*layer, 2);
    ring->frame_.sound.symbolId = bell;
    AddFrame(*layer, 1);
    ASSERT_TRUE(Play(data));
    EXPECT_EQ(std::vector<std::string> {"play:Bell"}, SoundLog());
    Step(4);
    const std::vector<std::string> expected = {"play:Bell", "stop:Bell", "play:Bell"};
    EXPECT_EQ(expected, SoundLog());
    // Muting does not stop a sound that is already playing. The next three steps reach ticks 2, 0
    // and 1: the stop at tick 2 is still logged, but the wrap to tick 0 starts nothing.
    Root()->SetSoundEnable(false);
    Step(3);
    const std::vector<std::string> muted = {"play:Bell", "stop:Bell", "play:Bell", "stop:Bell"};
    EXPECT_EQ(muted, SoundLog());
}

// The only layer has z-order 0, the same as an added clip, so the order of arrival decides. The
// late shape enters after the clip and is drawn above it, although the early shape of the same
// layer was below.
TEST_F(ChildrenTest, LaterTopLayerShapesGoAboveAddedItems)
{
    bla::BlaData data;
    bla::LayerEntry* top = AddLayer(*AddScene(data, "main"));
    AddShape<bla::SHAPE_LINE>(*AddFrame(*top, 1), bla::SHAPE_TYPE_LINE, "early");
    AddShape<bla::SHAPE_LINE>(*AddFrame(*top, 3), bla::SHAPE_TYPE_LINE, "late");
    ASSERT_TRUE(Play(data));
    player->Script("this:CreateEmptyMovieClip('added'):Circle(2)");
    // The canvas drawing has no name and shows as an empty string. The extra parentheses keep the
    // comma in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string> {"early", ""}), Rendered());
    Step(2);
    EXPECT_EQ((std::vector<std::string> {"", "late"}), Rendered());
    EXPECT_STREQ("added", Root()->GetDisplayList()[0]->GetName());
}

TEST_F(ChildrenTest, DisplayListKeepsEachShapeOnceInZOrder)
{
    bla::BlaData data;
    Build(data);
    ASSERT_TRUE(Play(data));
    bla::TreeItemShape* rod = Shape("rod");
    const size_t count = Root()->GetDisplayList().size();
    Root()->AddShape(rod);
    EXPECT_EQ(count, Root()->GetDisplayList().size());
    // RemoveShape tells whether the shape was in the list, so the second call answers false.
    EXPECT_TRUE(Root()->RemoveShape(rod));
    EXPECT_FALSE(Root()->RemoveShape(rod));
    // An inactive shape moved in z-order stays out of the list.
    rod->SetZOrder(3);
    EXPECT_EQ(count - 1, Root()->GetDisplayList().size());
    // AddShapeList is the second way into the list. It has to leave the same state as AddShape,
    // otherwise the later adds would list the rod twice.
    std::vector<bla::TreeItemShape*> list(1, rod);
    Root()->AddShapeList(list);
    EXPECT_EQ(rod, Root()->GetDisplayList().back());
    // Whichever way it came back, it is in the list once: a second add
    // changes nothing, and after a removal an add brings it back.
    Root()->AddShape(rod);
    EXPECT_EQ(count, Root()->GetDisplayList().size());
    EXPECT_TRUE(Root()->RemoveShape(rod));
    Root()->AddShape(rod);
    Root()->AddShape(rod);
    EXPECT_EQ(count, Root()->GetDisplayList().size());
    EXPECT_EQ(rod, Root()->GetDisplayList().back());
}
