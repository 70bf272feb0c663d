// The player over stored documents in the XML form.
#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

// Plays XML fixtures through the shared player fixture and compares the traces and errors the
// player records. The navigation test is one continuous session: the play head and trace list
// carry over between steps, so an extra or missing Step changes the expectations after it. The
// refusal test loads a different document on each pass.
class XmlDocumentTest : public PlayerTest { };

}  // namespace

TEST_F(XmlDocumentTest, NavigationByFrameLabelAndScene)
{
    ASSERT_TRUE(PlayFixture("navigation.xml"));
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
    // frameRate 2: the first key frame lasts 2 ticks, the scene 6 ticks (3 frames).
    EXPECT_EQ("intro 1/3", player->Traces());
    player->traces.clear();

    Step(2);
    EXPECT_EQ("tick 1 tick 2", player->Traces());
    player->traces.clear();
    // Tick 2 enters "loop", whose script jumps back: the tick runs again at 0,
    // entering the first key frame anew.
    Step();
    EXPECT_EQ("loop 3 tick 1 intro 1/3 tick 1", player->Traces());
    player->traces.clear();

    bla::TreeItemMovieClip* blinker = static_cast<bla::TreeItemMovieClip*>(Shape("blinker"));
    // The calls below dereference this pointer, so a failed lookup has to end the test here.
    ASSERT_NE(nullptr, blinker);
    EXPECT_NE(nullptr, Shape("lamp", blinker));
    blinker->GotoAndStop("off");
    Step();
    EXPECT_EQ(nullptr, Shape("lamp", blinker));
    EXPECT_EQ(3, blinker->GetCurrentFrame());
    // Symbols are found by their last folder name.
    player->Script("trace(tostring(root:AddSymbol('Dot', 'dot') ~= nil) .. tostring(root:AddSymbol('t/Dot', 'x')))");
    // "tick 2" was traced by the Step after GotoAndStop, as the traces were not cleared since;
    // "true" is the Dot that was found and "nil" the refused "t/Dot".
    EXPECT_EQ("tick 2 truenil", player->Traces());
    player->traces.clear();
    ASSERT_EQ(1u, player->errors.size());
    EXPECT_EQ("[string \"dobuffer()\"]:1: AddSymbol(\"t/Dot\", \"x\"): the library has no symbol \"t/Dot\"; nothing is "
              "added",
              player->errors[0]);
    // Emptied so that the last check sees only errors raised by SetScene.
    player->errors.clear();

    EXPECT_TRUE(player->SetScene("outro"));
    EXPECT_EQ("outro", player->Traces());
    EXPECT_EQ(1, player->GetTimeLineController()->GetCurSceneIdx());
    EXPECT_FALSE(player->GetTimeLineController()->IsPlaying());
    EXPECT_TRUE(player->errors.empty()) << player->errors[0];
}

TEST_F(XmlDocumentTest, StoredDocumentsOutsideTheLimitsAreRefused)
{
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"refuse_sound_shape.xml", "symbol shape \"noise\" shows the sound \"Bang\""},
        {"refuse_empty_scene.xml", "scene \"blank\" has no ticks"},
        {"refuse_missing_symbol.xml", "symbol shape \"ghost\" names no symbol"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PlayFixture(c.file)) << c.file;
        // Nothing clears the list in this loop, so exactly one error per pass also requires
        // PlayFixture to start with none.
        ASSERT_EQ(1u, player->errors.size()) << c.file;
        EXPECT_NE(std::string::npos, player->errors[0].find(c.reason)) << player->errors[0];
        EXPECT_NE(std::string::npos, player->errors[0].find(std::string("\"") + c.file + "\" cannot be shown"))
            << player->errors[0];
        // After a refusal the player can still be run, and it draws nothing.
        EXPECT_TRUE(player->Run(1.0f));
        EXPECT_TRUE(Rendered().empty());
    }
}
