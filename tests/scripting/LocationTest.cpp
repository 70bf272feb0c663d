// Frame scripts are named by where they sit in the document: errors and call
// stacks show the document, the clip symbol, the scene, the layer and the key
// frame (counted from 1), in full however long.
#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class LocationTest : public SceneTest {};

TEST_F(LocationTest, FrameScriptErrorsNameTheirKeyFrame)
{
    Load("located.xml");
    // Loading runs the first key frames: the setup layer's does not compile,
    // the badge clip's fails when it runs.
    EXPECT_EQ("located.xml: scene \"main\", layer \"setup\", key frame 1:1: unexpected symbol near '='",
              FirstError())
        << Errors();
    const std::string badge = "located.xml: movie clip \"ui/Badge\", scene \"badge\", layer \"art\", key frame 1";
    ASSERT_GE(player->errors.size(), 4u) << Errors();
    EXPECT_EQ(badge + ":1: badge", player->errors[1]);
    EXPECT_EQ("\tunknown : line 1 [=" + badge + " : line 0]", player->errors.back()) << Errors();

    player->errors.clear();
    // Three ticks take the play head past key frames 2 and 3.
    Step(3);
    EXPECT_EQ("two|three", Traces());
    ASSERT_GE(player->errors.size(), 4u) << Errors();
    EXPECT_EQ("located.xml: scene \"main\", layer \"code\", key frame 3:3: attempt to index local 't' (a nil value)",
              player->errors[0]);
    EXPECT_EQ("\t<call stack>", player->errors[1]);
    EXPECT_EQ("\tunknown : line 3 [=located.xml: scene \"main\", layer \"code\", key frame 3 : line 0]",
              player->errors[3]);
}

}  // namespace
