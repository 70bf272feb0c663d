/*
 * Tests how symbols save and load their names, are created by type, and are listed in or removed
 * from clip scenes. The doctest symbols record each load in their loads list, and a name put in
 * the shared FailingMedia list makes its load fail, so a test that fills that list has to clear it
 * again. The later tests build clip graphs from layers, frames and instances, then run
 * GetChildSymbol and RemoveSymbol over them while SymbolPtr holders keep references to the nested
 * symbols.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>
#include <vector>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;

TEST(Symbols, TypesOfTheBaseClasses)
{
    doctest::TestImage image;
    doctest::TestSound sound;
    doctest::TestClip clip;
    // These are the same numbers CreateSymbol takes: 0 image, 1 clip, 2 sound.
    EXPECT_EQ(0, image.GetType());
    EXPECT_EQ(2, sound.GetType());
    EXPECT_EQ(1, clip.GetType());
    image.SetName("hero");
    EXPECT_STREQ("hero", image.GetName());
}

TEST(Symbols, NameRecordRoundTrip)
{
    doctest::TestImage image;
    image.fileName_ = "hello";
    CMemoryFile out;
    ASSERT_TRUE(image.SaveRaw(nullptr, &out));
    // One length byte, then the characters without a terminator: "hello" takes six bytes.
    const Bytes expected = {5, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(expected, out.GetBytes());

    doctest::TestImage loaded;
    CMemoryFile in(expected);
    ASSERT_TRUE(loaded.LoadRaw(nullptr, &in));
    EXPECT_EQ("hello", loaded.fileName_);
    ASSERT_EQ(1u, loaded.loads.size());
    EXPECT_EQ("hello", loaded.loads[0]);
    // Seeking by 0 returns the position: 1 + 5 = 6, so the load consumes exactly its own record.
    EXPECT_EQ(6, in.Seek(0, boo::SEEK_TYPE_CURRENT));

    doctest::TestSound sound;
    // A length of 0 is a valid record: the name is empty, yet the load still runs once.
    CMemoryFile empty(Bytes {0});
    ASSERT_TRUE(sound.LoadRaw(nullptr, &empty));
    EXPECT_EQ("", sound.fileName_);
    ASSERT_EQ(1u, sound.loads.size());
}

TEST(Symbols, NameRecordFailures)
{
    // The second case promises five characters and holds three. Neither case may reach the load,
    // since the name is incomplete.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {{"no length byte", {}}, {"short name", {5, 'a', 'b', 'c'}}};
    for (const auto& c : cases) {
        doctest::TestImage image;
        CMemoryFile in(c.bytes);
        EXPECT_FALSE(image.LoadRaw(nullptr, &in)) << c.what;
        EXPECT_TRUE(image.loads.empty()) << c.what;
    }

    // The record below is well formed, with 11 characters after its length, so the failure comes
    // from loading the media.
    doctest::FailingMedia() = {"missing.wav"};
    doctest::TestSound sound;
    CMemoryFile in(Bytes {11, 'm', 'i', 's', 's', 'i', 'n', 'g', '.', 'w', 'a', 'v'});
    EXPECT_FALSE(sound.LoadRaw(nullptr, &in));
    doctest::FailingMedia().clear();

    doctest::TestImage longName;
    // The length has to fit one byte: 256 is refused, while 255 gives 1 + 255 = 256 bytes of
    // output.
    longName.fileName_ = std::string(256, 'x');
    CMemoryFile out;
    EXPECT_FALSE(longName.SaveRaw(nullptr, &out));
    longName.fileName_ = std::string(255, 'x');
    CMemoryFile out2;
    EXPECT_TRUE(longName.SaveRaw(nullptr, &out2));
    EXPECT_EQ(256u, out2.GetBytes().size());
}

TEST(Symbols, FileNameAttribute)
{
    doctest::TestImage image;
    image.fileName_ = "a b&c.png";
    TiXmlElement element("SYMBOL");
    ASSERT_TRUE(image.SaveXML(nullptr, &element));
    ASSERT_NE(nullptr, element.Attribute("fileName"));
    EXPECT_STREQ("a b&c.png", element.Attribute("fileName"));

    doctest::TestImage loaded;
    ASSERT_TRUE(loaded.LoadXML(nullptr, &element));
    EXPECT_EQ("a b&c.png", loaded.fileName_);
    ASSERT_EQ(1u, loaded.loads.size());

    TiXmlElement bare("SYMBOL");
    doctest::TestSound sound;
    // A missing attribute must overwrite the old name with an empty one, and the load still runs
    // with it.
    sound.fileName_ = "old";
    ASSERT_TRUE(sound.LoadXML(nullptr, &bare));
    EXPECT_EQ("", sound.fileName_);
    ASSERT_EQ(1u, sound.loads.size());
    EXPECT_EQ("", sound.loads[0]);

    doctest::TestClip clip;
    BlaData data;
    EXPECT_FALSE(clip.LoadXML(&data, &bare));  // a clip needs its SCENE child
}

TEST(Symbols, CreateThroughTheContext)
{
    {
        // The inner block ends the null context's scope before the real test context is set.
        doctest::ScopedContext none(nullptr);
        EXPECT_EQ(nullptr, CreateSymbol(0));
    }
    doctest::TestContext context;
    doctest::ScopedContext scoped(&context);
    for (int type : {0, 1, 2}) {
        ISymbol* symbol = CreateSymbol(type);
        ASSERT_NE(nullptr, symbol);
        EXPECT_EQ(type, symbol->GetType());
        delete symbol;
    }
    EXPECT_EQ(nullptr, CreateSymbol(3));
    EXPECT_EQ(nullptr, CreateSymbol(-1));
}

namespace {

// Clip with a frame whose sound is S and which holds instances of C (using I) and J.
struct ChildTree {
    doctest::TestClip root;
    doctest::TestSound* s = new doctest::TestSound();
    doctest::TestClip* c = new doctest::TestClip();
    doctest::TestImage* i = new doctest::TestImage();
    doctest::TestImage* j = new doctest::TestImage();
    // Members are initialised in declaration order, so hold must stay below the four pointers it
    // takes over.
    SymbolPtr hold[4] = {SymbolPtr(s), SymbolPtr(c), SymbolPtr(i), SymbolPtr(j)};

    ChildTree()
    {
        FrameEntry* frame = doctest::AddFrame(*doctest::AddLayer(root.sceneEntry_, "l"), "f");
        frame->frame_.sound.symbolId = s;
        doctest::AddInstance(*frame, c);
        doctest::AddInstance(*frame, j);
        // The image i sits in the scene of c, one level below root, so reaching it requires
        // descending into c.
        doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(c->sceneEntry_, "l"), "f"), i);
    }
};

}  // namespace

TEST(Symbols, ChildSymbolsDepthFirst)
{
    ChildTree tree;
    std::vector<ISymbol*> out;
    GetChildSymbol(&tree.root, out);
    // A frame's sound comes before its shapes, and the content of c (i) comes before its sibling
    // j. The root itself is not listed.
    const std::vector<ISymbol*> expected = {tree.s, tree.c, tree.i, tree.j};
    EXPECT_EQ(expected, out);

    // Results are appended, so a symbol without children and a null one both leave the existing
    // entry alone.
    std::vector<ISymbol*> unchanged = {tree.s};
    GetChildSymbol(tree.i, unchanged);
    EXPECT_EQ(1u, unchanged.size());
    GetChildSymbol(nullptr, unchanged);
    EXPECT_EQ(1u, unchanged.size());
}

TEST(Symbols, ChildSymbolsOfAClipThatContainsItself)
{
    doctest::TestClip* a = new doctest::TestClip();
    SymbolPtr hold(a);
    FrameEntry* frame = doctest::AddFrame(*doctest::AddLayer(a->sceneEntry_, "l"), "f");
    doctest::AddInstance(*frame, a);
    std::vector<ISymbol*> out;
    GetChildSymbol(a, out);
    // The clip is listed once, as its own child, and is not entered a second time.
    EXPECT_EQ(std::vector<ISymbol*> {a}, out);
    RemoveSymbol(a->sceneEntry_, nullptr);  // terminates as well
    EXPECT_EQ(1u, frame->shapes_.size());
}

// Forty clips, each showing the next one twice, describe 2^41 entries; the
// list stops at its limit, and RemoveSymbol still visits each clip once.
TEST(Symbols, ChildSymbolsOfDoublingClipsAreBounded)
{
    std::vector<SymbolPtr> clips;
    for (int i = 0; i < 40; ++i)
        clips.emplace_back(new doctest::TestClip());
    doctest::TestImage* image = new doctest::TestImage();
    SymbolPtr holdImage(image);
    for (size_t i = 0; i < clips.size(); ++i) {
        doctest::TestClip* clip = static_cast<doctest::TestClip*>(clips[i].GetPtr());
        FrameEntry* frame = doctest::AddFrame(*doctest::AddLayer(clip->sceneEntry_, "l"), "f");
        // The last clip shows the image instead, which ends the chain.
        ISymbol* next = i + 1 < clips.size() ? clips[i + 1].GetPtr() : static_cast<ISymbol*>(image);
        doctest::AddInstance(*frame, next);
        doctest::AddInstance(*frame, next);
    }
    std::vector<ISymbol*> out(1, nullptr);  // what the list held stays in front
    GetChildSymbol(clips[0], out);
    // The call adds 2^20 = 1,048,576 entries behind the null that was already there.
    EXPECT_EQ((1u << 20) + 1, out.size());
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(clips[1].GetPtr(), out[1]);
    // The second clip follows the first directly: the walk goes down before it returns to the
    // other instance of clips[1].
    EXPECT_EQ(clips[2].GetPtr(), out[2]);

    // Only the last clip shows the image, and 2^39 paths lead there from the first, so walking
    // each path would not finish in reasonable time.
    RemoveSymbol(static_cast<doctest::TestClip*>(clips[0].GetPtr())->sceneEntry_, image);
    EXPECT_TRUE(
        static_cast<doctest::TestClip*>(clips.back().GetPtr())->sceneEntry_.layers_[0]->frames_[0]->shapes_.empty());
}

TEST(Symbols, RemoveSymbolEverywhereKeepingOrder)
{
    ChildTree tree;
    FrameEntry* frame = tree.root.sceneEntry_.layers_[0]->frames_[0];
    // The frame now holds c, j, i, line, i. Removing i from the middle and the end must leave c,
    // j, line in that order.
    doctest::AddInstance(*frame, tree.i);
    SHAPE_LINE* line = doctest::AddShape<SHAPE_LINE>(*frame, SHAPE_TYPE_LINE);
    doctest::AddInstance(*frame, tree.i);

    RemoveSymbol(tree.root.sceneEntry_, tree.i);
    ASSERT_EQ(3u, frame->shapes_.size());
    EXPECT_EQ(tree.c, GetShapeSymbol(frame->shapes_[0]->shape_)->symbolId);
    EXPECT_EQ(tree.j, GetShapeSymbol(frame->shapes_[1]->shape_)->symbolId);
    EXPECT_EQ(line, frame->shapes_[2]->shape_);
    // The removal also descends into the scene of c, while c itself stays in the root's frame.
    EXPECT_TRUE(tree.c->sceneEntry_.layers_[0]->frames_[0]->shapes_.empty());
    EXPECT_EQ(tree.s, frame->frame_.sound.symbolId);

    // A sound is a field of the frame rather than a shape entry, so removing it sets the field to
    // null.
    RemoveSymbol(tree.root.sceneEntry_, tree.s);
    EXPECT_EQ(nullptr, frame->frame_.sound.symbolId);
}
