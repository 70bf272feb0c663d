// Frame scripts are named by where they sit in the document: errors and call
// stacks show the document, the clip symbol, the scene, the layer and the key
// frame (counted from 1), in full however long.
#include <algorithm>

#include "ScriptScene.h"

namespace {

using scene::SceneTest;

class LocationTest : public SceneTest { };

TEST_F(LocationTest, FrameScriptErrorsNameTheirKeyFrame)
{
    Load("located.xml");
    // Loading runs the first key frames: the setup layer's does not compile,
    // the badge clip's fails when it runs.
    EXPECT_EQ("located.xml: scene \"main\", layer \"setup\", key frame 1:1: unexpected symbol near '='", FirstError())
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

// Names nothing answers to keep their results (nil, the play head staying)
// and are reported once per name, where a script first used them.
TEST_F(LocationTest, UnknownLabelsAndSymbolsAreReportedOncePerName)
{
    Load("references.xml");
    const std::string frame = "references.xml: scene \"main\", layer \"code\", key frame 1";
    EXPECT_EQ("nil|true", Traces());
    EXPECT_EQ((std::vector<std::string> {
                  frame + ":1: AddSymbol(\"Ghost\", \"g\"): the library has no symbol \"Ghost\"; nothing is added",
                  frame + ":2: GotoAndPlay(\"nowhere\"): no key frame of the clip's current scene has the label "
                          "\"nowhere\"; the play head stays where it is",
              }),
              player->errors);
    EXPECT_EQ(1, Root()->GetCurrentFrame());

    // The scene loops through its first key frame again: nothing new to say.
    player->errors.clear();
    Step(4);
    EXPECT_EQ("", Errors());
    // A known label is no warning; a new unknown one is, from where it is used.
    Script("root:GotoAndStop('end')\n"
           "root:GotoAndStop('finish')");
    EXPECT_EQ(2, Root()->GetCurrentFrame());
    EXPECT_EQ("[string \"dobuffer()\"]:2: GotoAndStop(\"finish\"): no key frame of the clip's current scene has "
              "the label \"finish\"; the play head stays where it is",
              Errors());
}

// A tween that cannot work is told once, when its key frame first plays, not
// on each of its ticks or each time the scene comes round again (layers step
// from the last one up).
TEST_F(LocationTest, TweensThatCannotWorkAreReportedOnceWhereTheyAre)
{
    Load("tweens.xml");
    Step(12);
    EXPECT_EQ((std::vector<std::string> {
                  "tweens.xml: scene \"sky\", layer \"swap\", key frame 1: the next key frame holds \"moon\" where "
                  "symbol shape \"b\" (\"star\") should tween to the same symbol",
                  "tweens.xml: scene \"sky\", layer \"odd\", key frame 1: the tween type 40 is not one of 0 to 32, so "
                  "the shapes do not move",
              }),
              player->errors);
}

// A frame script is compiled once, but the same text in two key frames still
// names each its own key frame, also when it runs again.
TEST_F(LocationTest, TheSameTextInTwoKeyFramesNamesEach)
{
    auto messages = [this]() {
        std::vector<std::string> found;
        for (const std::string& line : player->errors)
            if (line.find("same text") != std::string::npos)
                found.push_back(line);
        player->errors.clear();
        return found;
    };
    const std::vector<std::string> both = {
        "twins.xml: scene \"main\", layer \"left\", key frame 1:1: same text",
        "twins.xml: scene \"main\", layer \"right\", key frame 1:1: same text",
    };
    Load("twins.xml");
    EXPECT_EQ(both, messages());
    // The loop enters the key frames again: both run again, from the kept
    // chunks (in the order the layers step, sorted here).
    Step(3);
    std::vector<std::string> again = messages();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(both, again);
}

}  // namespace
