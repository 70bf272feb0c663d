// Documents the display tree cannot show are refused when the player loads
// them, with a clear error, and the player goes on without them.
#include <functional>
#include <ostream>

#include "PlayerTestSupport.h"
// Beside the binary form's header (through the support header): the limits of
// both must be declarable in one source.
#include "DocumentCheck.h"

using namespace ptest;

namespace {

// One refused document: build fills an empty document, and reason is searched for as a part of the
// reported error, so it can leave out the text around it. The name also becomes part of the test's
// name.
struct Case {
    const char* name;
    std::function<void(bla::BlaData&)> build;
    const char* reason;
};

// Test names carry the case, not the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a scene "main" with one layer and one key frame, and returns the key frame. Cases whose
// fault lies elsewhere use it so that the main timeline has ticks of its own and the expected
// reason is the one reported. A second call on the same document would add a second scene.
bla::FrameEntry* MainFrame(bla::BlaData& data, DWORD length = 2)
{
    return AddFrame(*AddLayer(*AddScene(data, "main"), "base"), length);
}

// Names must be unique and made of letters, digits or underscores, because googletest builds the
// test names from them.
const Case kCases[] = {
    {"SymbolShapeWithoutSymbol", [](bla::BlaData& data) { AddInstance(*MainFrame(data), nullptr, "ghost"); },
     "scene \"main\", layer \"base\", key frame 1: symbol shape \"ghost\" names no symbol"},
    {"SymbolShapeShowingASound",
     [](bla::BlaData& data) { AddInstance(*MainFrame(data), AddSymbol<Sound>(data, "Bang"), "noise"); },
     "symbol shape \"noise\" shows the sound \"Bang\""},
    {"SceneOfZeroTicks",
     [](bla::BlaData& data) {
         // Key frames alone do not make a scene playable: two of length 0 still add up to 0 ticks.
         bla::LayerEntry* layer = AddLayer(*AddScene(data, "empty"));
         AddFrame(*layer, 0);
         AddFrame(*layer, 0);
     },
     "scene \"empty\" has no ticks"},
    {"SceneWithoutLayers", [](bla::BlaData& data) { AddScene(data, "bare"); }, "scene \"bare\" has no ticks"},
    {"SecondSceneOfZeroTicks",
     [](bla::BlaData& data) {
         // The first scene is playable, so the refusal shows that later scenes are checked too.
         MainFrame(data);
         AddScene(data, "later");
     },
     "scene \"later\" has no ticks"},
    {"NestedClipOfZeroTicks",
     [](bla::BlaData& data) {
         Clip* clip = AddSymbol<Clip>(data, "Hollow");
         AddFrame(*AddLayer(*clip->GetSceneEntry()), 0);
         AddInstance(*MainFrame(data), clip, "hollow");
     },
     "movie clip \"Hollow\", scene \"\" has no ticks"},
    {"UnplacedClipOfZeroTicks",
     [](bla::BlaData& data) {
         // No key frame shows the clip, so the refusal shows that symbols are checked even when
         // they are not placed.
         MainFrame(data);
         AddSymbol<Clip>(data, "Spare");
     },
     "movie clip \"Spare\", scene \"\" has no ticks"},
    {"ClipContainingItself",
     [](bla::BlaData& data) {
         Clip* clip = AddSymbol<Clip>(data, "Loop");
         // The clip's own timeline shows the clip again, so building its items would have no end.
         AddInstance(*AddFrame(*AddLayer(*clip->GetSceneEntry())), clip, "again");
         AddInstance(*MainFrame(data), clip, "loop");
     },
     "movie clip \"Loop\", scene \"\", layer \"layer\", key frame 1: symbol shape \"again\" shows movie clip "
     "\"Loop\", which contains itself"},
    {"ClipsContainingEachOther",
     [](bla::BlaData& data) {
         // Followed from Ping, the loop closes inside Pong, at the shape "ping". That is the shape
         // the reason names, not "pong".
         Clip* ping = AddSymbol<Clip>(data, "Ping");
         Clip* pong = AddSymbol<Clip>(data, "Pong");
         AddInstance(*AddFrame(*AddLayer(*ping->GetSceneEntry())), pong, "pong");
         AddInstance(*AddFrame(*AddLayer(*pong->GetSceneEntry())), ping, "ping");
         AddInstance(*MainFrame(data), ping, "start");
     },
     "movie clip \"Pong\", scene \"\", layer \"layer\", key frame 1: symbol shape \"ping\" shows movie clip "
     "\"Ping\", which contains itself"},
    {"NoTickRate",
     [](bla::BlaData& data) {
         data.fps = 0.0f;
         MainFrame(data);
     },
     "the tick rate (fps 0) is not a positive number"},
    {"NegativeTickRate",
     [](bla::BlaData& data) {
         data.fps = -30.0f;
         MainFrame(data);
     },
     "the tick rate (fps -30) is not a positive number"},
    {"TickRateBeyondTheClock",
     [](bla::BlaData& data) {
         // Positive and finite, so a test for a positive number alone would let it through; the
         // upper limit has to catch it.
         data.fps = 1.0e30f;
         MainFrame(data);
     },
     "the tick rate (fps 1e+30) is above 1000 ticks a second"},
    {"NoFrameRate",
     [](bla::BlaData& data) {
         data.frameRate = 0.0f;
         MainFrame(data);
     },
     "the frame rate (0 ticks per frame) is not a positive number"},
    {"PolylineCountingMorePointsThanItHolds",
     [](bla::BlaData& data) {
         bla::SHAPE_POLYLINE* poly = AddShape<bla::SHAPE_POLYLINE>(*MainFrame(data), bla::SHAPE_TYPE_POLYLINE, "zig");
         // The new record holds no point bytes, so the count alone claims 1000 points.
         poly->numPts = 1000;
     },
     "polyline \"zig\" counts 1000 points but holds 0"},
    {"TreeTooLargeToBuild",
     [](bla::BlaData& data) {
         // Each clip shows the next one twice: 2^23 instances at the bottom.
         Clip* inner = AddSymbol<Clip>(data, "Leaf");
         AddFrame(*AddLayer(*inner->GetSceneEntry()));
         // Each round doubles the leaves: 2 after the first, 4 after the second, 2^23 = 8388608
         // after the last, above the limit of 4000000. The document itself stays small, with 24
         // clips and 47 placed instances.
         for (int i = 0; i < 23; ++i) {
             Clip* outer = AddSymbol<Clip>(data, ("Level" + std::to_string(i)).c_str());
             bla::FrameEntry* frame = AddFrame(*AddLayer(*outer->GetSceneEntry()));
             AddInstance(*frame, inner);
             AddInstance(*frame, inner);
             inner = outer;
         }
         AddInstance(*MainFrame(data), inner);
     },
     "the display tree would hold more than 4000000 items"},
    {"KeyFrameTooLong",
     [](bla::BlaData& data) {
         // 4000 frames at 1000000 ticks each make 4000000000 ticks, above the limit and also more
         // than a signed 32-bit integer holds.
         data.frameRate = 1.0e6f;
         MainFrame(data, 4000);
     },
     "lasts more than 1000000000 ticks"},
};

class RefuseTest : public PlayerTest, public testing::WithParamInterface<Case> { };

}  // namespace

TEST_P(RefuseTest, LoadReportsTheReasonAndShowsNothing)
{
    bla::BlaData data;
    GetParam().build(data);
    EXPECT_FALSE(Play(data));
    // Stops the test here on a mismatch, since the next line reads the first error.
    ASSERT_EQ(1u, player->errors.size());
    const std::string& error = player->errors[0];
    // The error must begin with this text. The part of the file name between "doc" and ".bla" is
    // left unchecked.
    EXPECT_EQ(0u, error.find("Load failed: \"doc")) << error;
    EXPECT_NE(std::string::npos, error.find(".bla\" cannot be shown: ")) << error;
    EXPECT_NE(std::string::npos, error.find(GetParam().reason)) << error;

    // Nothing of it was built, and the player keeps running on the default clock.
    EXPECT_TRUE(Root()->GetScenes().empty());
    EXPECT_EQ(nullptr, player->GetData());
    // The long step must report true and the short one after it false, so Run still tells them
    // apart without a document.
    EXPECT_TRUE(player->Run(0.05f));
    EXPECT_FALSE(player->Run(0.001f));
    EXPECT_TRUE(Rendered().empty());
    // The root's script object is there for scripts all the same.
    player->Script("trace(root:GetTotalFrame())");
    EXPECT_EQ("0", player->Traces());
    // Counted again because neither the two runs nor the script may add a second error.
    EXPECT_EQ(1u, player->errors.size());
}

INSTANTIATE_TEST_SUITE_P(Documents, RefuseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The counterpart of the refused cases: a clip with one tick, an image and a polyline whose count
// agrees with its bytes must all pass.
TEST_F(PlayerTest, AcceptedDocumentReportsNothing)
{
    bla::BlaData data;
    Clip* clip = AddSymbol<Clip>(data, "Fine");
    AddFrame(*AddLayer(*clip->GetSceneEntry()), 1);
    bla::FrameEntry* frame = MainFrame(data);
    AddInstance(*frame, clip);
    AddInstance(*frame, AddSymbol<Image>(data, "Picture"));
    bla::SHAPE_POLYLINE* poly = AddShape<bla::SHAPE_POLYLINE>(*frame, bla::SHAPE_TYPE_POLYLINE);
    poly->numPts = 1;
    // One point is two floats of 4 bytes, so 8 bytes match the count of 1.
    frame->shapes_.back()->rawData_.assign(8, 0);
    EXPECT_TRUE(Play(data));
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
    EXPECT_EQ(1u, Root()->GetScenes().size());
    EXPECT_EQ(3u, Root()->GetDisplayList().size());
}

TEST_F(PlayerTest, MissingDocumentLeavesAnEmptyRunningTree)
{
    player.reset(new TestPlayer());
    // A missing file is no failure here: Load returns true and reports nothing, unlike a refused
    // document, for which Play returns false.
    EXPECT_TRUE(player->Load("nowhere.bla"));
    EXPECT_EQ(nullptr, player->GetData());
    EXPECT_TRUE(player->Run(0.1f));
    EXPECT_TRUE(Rendered().empty());
    EXPECT_TRUE(player->errors.empty());
}
