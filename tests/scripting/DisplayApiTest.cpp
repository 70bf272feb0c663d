// The class functions of the display items, called from scripts.
#include <cmath>

#include "LasThis.h"
#include "LasObjectTable.h"
#include "ScriptScene.h"

namespace {

using scene::EndsWith;
using scene::SceneTest;

// Drives the script-side functions of display items and sounds through a loaded world.xml and
// checks what the scripts can observe. A test passes a chunk to Run, which empties both logs,
// executes it and hands back its traces, so error checks concern only the latest chunk. Script
// globals and changes to the tree outlive a Run, and several tests build on that: they keep an
// item in a global, call Step to let the player process a frame, then ask the item again. ClipOf
// reaches the native object where scripts cannot see the result.
class DisplayApiTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Load("world.xml");
        // Loading runs frame scripts and onLoad handlers; whatever they traced must not count for
        // a test that reads the logs itself.
        player->Clear();
    }

    // Runs the chunk and returns its traces, clearing traces and errors first.
    std::string Run(const char* text)
    {
        player->Clear();
        Script(text);
        // Separate trace calls come back joined by '|': "10 10|1 1 0" stands for two calls.
        return Traces();
    }

    // The native clip behind a global script expression.
    bla::TreeItemMovieClip* ClipOf(const char* expression)
    {
        // The added "return" turns the expression into a chunk that leaves its value on the stack.
        // The call below is unprotected, so the expression must compile and run without an error.
        std::string chunk = std::string("return ") + expression;
        luaL_loadstring(L(), chunk.c_str());
        lua_call(L(), 0, 1);
        void* p = las::getObject(L(), -1, &bla::kTypeMovieClip);
        lua_pop(L(), 1);
        // A cast from void* adjusts no address, so the pointer becomes a TreeItem first and only
        // then goes down to the clip type. Null stays null through both casts, which lets callers
        // test the result.
        return static_cast<bla::TreeItemMovieClip*>(static_cast<bla::TreeItem*>(p));
    }
};

// Angles are radians and rotations degrees, so pi reads back as 180.000. Colours come back
// unsigned: 0xFF112233 is 4279312947. SetMatrix accepts a sparse table: with only [1] and [5]
// given, the absent entries read 0 except the ninth, which is 1. A missing number, as in SetX(),
// raises nothing and reads back as 0.
TEST_F(DisplayApiTest, ShapeSettersAndGetters)
{
    struct Case {
        const char* chunk;
        const char* traces;
    } cases[] = {
        {"root.box:SetX(12) root.box:SetY(-3) trace(root.box:GetX() .. ' ' .. root.box:GetY())", "12 -3"},
        {"root.box:SetPos(7, 8) trace(table.concat({root.box:GetPos()}, ' '))", "7 8"},
        {"root.box:SetAngle(math.pi) trace(string.format('%.3f %.4f', root.box:GetRotate(), root.box:GetAngle()))",
         "180.000 3.1416"},
        {"root.box:SetRotate(90) trace(root.box:GetRotate())", "90"},
        {"root.box:SetScaleX(2) root.box:SetScaleY(0.5) trace(root.box:GetScaleX() .. ' ' .. root.box:GetScaleY())",
         "2 0.5"},
        {"root.box:SetShearX(0.25) root.box:SetShearY(-1) trace(root.box:GetShearX() .. ' ' .. root.box:GetShearY())",
         "0.25 -1"},
        {"root.box:SetAlphaDepth(0.5) trace(root.box:GetAlphaDepth())", "0.5"},
        {"root.box:SetAlphaColor(0xFF112233) trace(root.box:GetAlphaColor())", "4279312947"},
        {"root.box:SetBlendType(3) trace(root.box:GetBlendType())", "3"},
        {"root.box:SetVisible(false) trace(tostring(root.box:GetVisible()))", "false"},
        {"root.box:SetZOrder(4) trace(root.box:GetZOrder())", "4"},
        {"root.box:SetOrigin(1, 2) trace(table.concat({root.box:GetOrigin()}, ' '))", "1 2"},
        {"root.box:SetCenter(210, 12) trace(table.concat({root.box:GetCenter()}, ' '))", "210 12"},
        {"root.box:SetMatrix({[1] = 2, [5] = 3}) trace(table.concat(root.box:GetMatrix(), ','))", "2,0,0,0,3,0,0,0,1"},
        {"trace(table.concat({root.box:GetBound()}, ','))", "0,0,10,20"},
        {"trace(root.box:GetName() .. ' ' .. root.label:GetName())", "box label"},
        {"root.label:SetText('hello') trace(root.label:GetText())", "hello"},
        {"root.box:SetX() trace(root.box:GetX())", "0"},
    };
    // The rows share one box and run in order, so GetBound, for example, is asked after the moves
    // and scalings above it and still answers the untransformed 0,0,10,20.
    for (const Case& c : cases) {
        EXPECT_EQ(c.traces, Run(c.chunk)) << c.chunk;
        // Catches a chunk that traced the right text and failed afterwards.
        EXPECT_EQ("", Errors()) << c.chunk;
    }
}

// GotoAndStop takes the string '2' as well as a number, while GotoAndPlay({}) leaves the clip on
// frame 1 without an error. Mouse and key queries answer with the numbers 0 and 1, unlike
// IsSoundEnable, which gives a boolean.
TEST_F(DisplayApiTest, MovieClipNavigationAndQueries)
{
    struct Case {
        const char* chunk;
        const char* traces;
    } cases[] = {
        {"root.hero:GotoAndStop('2') trace(root.hero:GetCurrentFrame() .. ' ' .. root.hero:GetTotalFrame())", "2 2"},
        {"root.hero:GotoAndStop(1) root.hero:GotoAndPlay({}) trace(root.hero:GetCurrentFrame())", "1"},
        {"trace(table.concat({root.hero:GetWorldPos()}, ' '))", "100 50"},
        {"root.hero:SetCameraTranslation(3, 4) trace(table.concat({root.hero:GetCameraTranslation()}, ' '))", "3 4"},
        {"root.hero:SetCameraScale(2, 2) trace(table.concat({root.hero:GetCameraScale()}, ' '))", "2 2"},
        {"root.hero:SetCameraRotate(0.5) trace(root.hero:GetCameraRotate())", "0.5"},
        {"root.hero:SetViewportTranslation(5, 6) trace(table.concat({root.hero:GetViewportTranslation()}, ' '))",
         "5 6"},
        {"root.hero:SetViewportScale(3, 1) trace(table.concat({root.hero:GetViewportScale()}, ' '))", "3 1"},
        {"root.hero:SetViewportRotate(0.25) trace(root.hero:GetViewportRotate())", "0.25"},
        {"root.hero:SetSoundEnable(false) trace(tostring(root.hero:IsSoundEnable()))", "false"},
        {"trace(root.hero:GetMouseDown() .. ' ' .. root.hero:GetKeyDown(65))", "0 0"},
        {"root.hero:SetClipRect(1, 1, 2, 2) trace(table.concat({root.hero:GetClipRect()}, ','))", "1,1,2,2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.traces, Run(c.chunk)) << c.chunk;
        EXPECT_EQ("", Errors()) << c.chunk;
    }
}

TEST_F(DisplayApiTest, InputQueriesReadTheRootState)
{
    // The hero stands at 100, 50, so a mouse at 110, 60 is 10, 10 in its own coordinates. The
    // unusual key code 300 simply reads as 0.
    player->SetMouseState(110, 60, true, false);
    player->SetKeyState(65, true);
    EXPECT_EQ(
        "10 10|1 1 0",
        Run("trace(table.concat({root.hero:GetMousePos()}, ' '))\n"
            "trace(root.hero:GetMouseDown() .. ' ' .. root.hero:GetKeyDown(65) .. ' ' .. root.hero:GetKeyDown(300))"));
    // A missing key code is an error, where a missing coordinate counted as 0.
    Run("root.hero:GetKeyDown()");
    EXPECT_NE(std::string::npos, FirstError().find("bad argument #1 to 'GetKeyDown'")) << Errors();
}

TEST_F(DisplayApiTest, DrawingGoesToTheCanvasAndClearEmptiesIt)
{
    bla::TreeItemMovieClip* hero = ClipOf("root.hero");
    // The pointer is dereferenced below, so the test must stop here on null. It stays valid across
    // the following chunks because none of them removes the hero.
    ASSERT_NE(nullptr, hero);
    Run("local h = root.hero\n"
        "h:SetLineStyle(2, 0xFFFF0000) h:MoveTo(0, 0) h:LineTo(10, 0) h:Circle(4)\n"
        "h:BeginPolygon() h:LineTo(1, 1) h:LineTo(2, 0) h:EndPolygon()");
    // One entry each for the line, the circle and the polygon. Setting the style or moving the pen
    // adds none, and the two LineTo calls inside the polygon become part of it.
    EXPECT_EQ(3u, hero->GetCanvas().size());
    Run("root.hero:ClearCanvas()");
    EXPECT_EQ(0u, hero->GetCanvas().size());
    // Clear empties the canvas and also drops the child: root.hero.kid is nil afterwards.
    Run("root.hero:MoveTo(1, 1) root.hero:LineTo(2, 2) root.hero:AddSymbol('Ball', 'kid') root.hero:Clear()");
    EXPECT_EQ(0u, hero->GetCanvas().size());
    EXPECT_EQ("nil", Run("trace(tostring(root.hero.kid))"));
}

TEST_F(DisplayApiTest, DuplicateReturnsTheNewTableInTheSameHandler)
{
    // The copy has the hero's x of 100 and its loaded field is already 1 without a Step, so the
    // next statement can use it.
    EXPECT_EQ("true|100 1|true", Run("local h2 = root.hero:Duplicate('hero2')\n"
                                     "trace(tostring(h2 == this.hero2))\n"
                                     "trace(h2:GetX() .. ' ' .. h2.loaded)\n"
                                     "trace(tostring(h2 ~= root.hero))"));
    // Must be read before the next Run, which empties the log.
    EXPECT_EQ("", Errors());
    // An empty name makes no copy and yields nil.
    EXPECT_EQ("true|nil", Run("trace(tostring(root.box:Duplicate('box2') == root.box2))\n"
                              "trace(tostring(root.box:Duplicate('')))"));
}

TEST_F(DisplayApiTest, AddSymbolFindsLibraryPathsAndMakesEveryKind)
{
    // The clip's frame script and onLoad run inside AddSymbol, so their traces precede the chunk's
    // own. The plain name 'Ball' finds the library item "fx/Ball".
    EXPECT_EQ("ball script b1|ball onLoad|true MovieClip",
              Run("local b = root:AddSymbol('Ball', 'b1')\n"
                  "trace(tostring(b == root.b1) .. ' ' .. (b == root.b1 and 'MovieClip' or '?'))"));
    EXPECT_EQ("true true", Run("local s = root:AddSymbol('Beep', 'snd')\n"
                               "local i = root:AddSymbol('Box', 'img')\n"
                               "trace(tostring(s == root.snd) .. ' ' .. tostring(i == root.img))"));
    // An unknown symbol is answered with nil and leaves no entry behind; it is not an error.
    EXPECT_EQ("nil nil", Run("trace(tostring(root:AddSymbol('Nope', 'x')) .. ' ' .. tostring(root.x))"));
    // Lua leaves self out of the count for colon calls, so the missing item name is reported as
    // argument 2.
    Run("root:AddSymbol('Ball')");
    EXPECT_NE(std::string::npos, FirstError().find("bad argument #2 to 'AddSymbol'")) << Errors();
}

TEST_F(DisplayApiTest, ErrorsOfScriptsRunByAnEditingCallAreReported)
{
    // The frame script stops before it defines onLoad; the clip is still added.
    // Its message and call stack name the key frame in full, although the
    // interpreter itself cuts chunk names after 59 characters.
    EXPECT_EQ("true", Run("root.failBall = true\n"
                          "local b = root:AddSymbol('Ball', 'bad')\n"
                          "trace(tostring(b == root.bad))"));
    std::vector<std::string> expected = {
        "world.xml: movie clip \"fx/Ball\", scene \"ball\", layer \"l\", key frame 1:1: ball failed",
        "\t<call stack>",
        "->\tunknown : line -1 [=[C] : line -1]",
        "\terror() : line -1 [=[C] : line -1]",
        "\tunknown : line 1 [=world.xml: movie clip \"fx/Ball\", scene \"ball\", layer \"l\", key frame 1 : line 0]",
        "\tAddSymbol() : line -1 [=[C] : line -1]",
        "\tunknown : line 2 [dobuffer() : line 0]",
    };
    // Comparing the whole list also proves that the missing onLoad adds no second report.
    EXPECT_EQ(expected, player->errors);
}

TEST_F(DisplayApiTest, EmptyClipGetsNoEnterFrame)
{
    EXPECT_EQ("true", Run("local e = root:CreateEmptyMovieClip('holder')\n"
                          "function e:onEnterFrame() trace('holder entered') end\n"
                          "trace(tostring(e == root.holder))"));
    // Drops the "true" above, so that only the two ticks are judged; the document's own clips
    // trace nothing in them.
    player->Clear();
    Step(2);
    EXPECT_EQ("", Traces());
}

TEST_F(DisplayApiTest, RemovedItemAnswersUntilItsClipsNextPass)
{
    // A global keeps the script table reachable in later chunks, after root has lost its entry.
    Run("kept = root:AddSymbol('Ball', 'b1')");
    // Remove takes the name out of the parent at once, but the native item lives on until the next
    // tick, so GetX still answers 0.
    EXPECT_EQ("nil 0", Run("kept:Remove() trace(tostring(root.b1) .. ' ' .. kept:GetX())"));
    EXPECT_EQ("", Errors());
    player->Clear();
    Step();
    EXPECT_EQ("ball onUnload", Traces());
    Run("kept:GetX()");
    // Only the ending is compared because Lua puts the chunk position before the message.
    EXPECT_TRUE(EndsWith(FirstError(), "getThis failed.")) << Errors();
}

TEST_F(DisplayApiTest, ClipRemoveClearsItsChildrenFirst)
{
    Run("holder = root:CreateEmptyMovieClip('holder') inner = holder:AddSymbol('Ball', 'inner')");
    // The child's entry goes at the same moment as the holder's, before any tick.
    Run("holder:Remove() trace(tostring(holder.inner) .. ' ' .. tostring(root.holder))");
    EXPECT_EQ("nil nil", Traces());
    Step();
    // Remove was called on the holder alone, yet after the tick the child has no native item
    // either.
    Run("inner:GetX()");
    EXPECT_TRUE(EndsWith(FirstError(), "getThis failed.")) << Errors();
}

TEST_F(DisplayApiTest, RemoveOfDocumentItemsChangesNothing)
{
    // Remove is silently ignored for items the document itself placed, unlike those made by
    // AddSymbol.
    EXPECT_EQ("true true",
              Run("root.box:Remove() root.hero:Remove()\n"
                  "trace(tostring(root.box ~= nil and root.box:GetVisible()) .. ' ' .. tostring(root.hero ~= nil))"));
    // Removal is carried out during a tick, so a check without this step could miss a delayed one.
    Step();
    EXPECT_EQ("100", Run("trace(root.hero:GetX())"));
}

TEST_F(DisplayApiTest, SetNameMovesTheEntry)
{
    EXPECT_EQ("true nil champion",
              Run("local h = root.hero h:SetName('champion')\n"
                  "trace(tostring(root.champion == h) .. ' ' .. tostring(root.hero) .. ' ' .. h:GetName())"));
    std::string longName(70, 'n');
    // Names are cut to 63 characters. The chunk traces 'kept' if the old entry is still there;
    // otherwise it looks the box up under the shortened name and traces what GetName returns.
    std::string chunk = "root.box:SetName('" + longName + "') trace(root.box and 'kept' or root['" +
                        longName.substr(0, 63) + "']:GetName())";
    EXPECT_EQ(longName.substr(0, 63), Run(chunk.c_str()));
    EXPECT_EQ("", Errors());
}

TEST_F(DisplayApiTest, SoundFunctions)
{
    EXPECT_EQ("snd|true tune", Run("s = root:AddSymbol('Beep', 'snd')\n"
                                   "trace(s:GetName())\n"
                                   "s:SetName('tune') trace(tostring(root.tune == s) .. ' ' .. s:GetName())"));
    Run("s:SetLoop(true) s:Play() s:Stop()");
    // The log names the symbol, Beep, although the item is called tune by now, and SetLoop leaves
    // no entry.
    std::vector<std::string> expected = {"play:Beep", "stop:Beep"};
    EXPECT_EQ(expected, scene::SoundLog());
    EXPECT_EQ("true", Run("s2 = s:Duplicate('again') trace(tostring(root.again == s2))"));
    // Run does not empty the sound log, so the entries above would otherwise remain.
    scene::SoundLog().clear();
    EXPECT_EQ("nil", Run("s2:Remove() trace(tostring(root.again))"));
    // Removing a sound stops it at once, even though this copy was never played.
    EXPECT_EQ(std::vector<std::string> {"stop:Beep"}, scene::SoundLog());
    // No Step is needed here: a removed sound refuses calls immediately, while a removed clip
    // answers until its next tick.
    Run("s2:Play()");
    EXPECT_TRUE(EndsWith(FirstError(), "getThis failed.")) << Errors();
}

TEST_F(DisplayApiTest, EditingTheRootFails)
{
    // These calls work through the parent's table, and the root has no parent. That includes
    // Clear, although it concerns the clip's own contents.
    for (const char* chunk : {"root:SetName('x')", "root:Duplicate('x')", "root:Remove()", "root:Clear()"}) {
        Run(chunk);
        EXPECT_TRUE(EndsWith(FirstError(), "pushParentTable failed.")) << chunk << ": " << Errors();
    }
}

TEST_F(DisplayApiTest, RequiredStringsRaiseArgumentErrors)
{
    // An absent argument and a table are refused alike; neither is turned into a name.
    for (const char* chunk : {"root.hero:SetName()", "root.hero:Duplicate({})", "root:CreateEmptyMovieClip()"}) {
        Run(chunk);
        EXPECT_NE(std::string::npos, FirstError().find("string expected")) << chunk << ": " << Errors();
    }
}

// Objects of one class passed where another is expected never reach the
// native code as the wrong type.
TEST_F(DisplayApiTest, ForeignObjectsAreRefused)
{
    Run("snd = root:AddSymbol('Beep', 'snd')");
    // Dot calls let the test choose the receiver. The rows cover items of another class, a this
    // field borrowed from a sound, userdata that is no item at all, and a table with the right
    // metatable but no this.
    const char* calls[] = {
        "root.hero.GotoAndPlay(snd, 1)",
        "root.hero.SetX(snd, 5)",
        "root.box.SetClipRect(root.line1, 1, 2, 3, 4)",
        "root.label.SetText(root.poly, 'x')",
        "root.poly.GetNumLines(root.label)",
        "root.hero.AddSymbol(root.box, 'Ball', 'x')",
        "snd.Play(root.hero)",
        "root.hero.Stop({this = snd.this})",
        "root.hero.Stop({this = io.stdout})",
        "root.hero.Stop({this = newproxy()})",
        "root.hero.Stop(setmetatable({}, getmetatable(root.hero)))",
    };
    for (const char* call : calls) {
        Run(call);
        EXPECT_TRUE(EndsWith(FirstError(), "getThis failed.")) << call << ": " << Errors();
    }
    // The same live object in another table is still that object.
    EXPECT_EQ("100", Run("trace(root.hero.GetX({this = root.hero.this}))"));
    EXPECT_EQ("", Errors());
}

}  // namespace
