/*
 * Builds documents in memory, plays them and records what comes out. The Add helpers fill a
 * BlaData, Save turns it into the binary form, and Play serves those bytes through the TestContext
 * and loads them into a new TestPlayer, so the tree under test comes from loaded data and not from
 * the objects the test built. Rendering passes a RecordingRenderer down the tree, where the
 * context's one RecordingShapeRenderer adds a Draw for each shape. PlayerTest ties these together:
 * the context must be installed before a player loads and stay until that player is gone.
 */
#ifndef PLAYER_TEST_SUPPORT_H
#define PLAYER_TEST_SUPPORT_H

// Drives a real player over small documents built for each test: an engine
// context whose shape renderers record every draw into a recording renderer,
// symbols whose media loading always succeeds, and a player that keeps what
// scripts report.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlaBinary.h"
#include "BlaPlayer.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "Context.h"
#include "LasLua.h"
#include "Renderer.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "TimeLineController.h"
#include "Transform.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"

namespace ptest {

typedef std::vector<BYTE> Bytes;

// Every Play and Stop of a sound symbol, as "play:name" and "stop:name".
inline std::vector<std::string>& SoundLog()
{
    // One list for the whole program, so it outlives a single test. SetUp empties it.
    static std::vector<std::string> log;
    return log;
}

// Needs no media file: the size is fixed at 10 x 20, which the expected bounds in the tests count
// on, and loading reports success for any name.
class Image : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(0, 0, 10, 20); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

// Plays nothing and only writes to the log. Its bound is the default rectangle.
class Sound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA* data) override
    {
        // Looping playback is logged with ":loop" at the end. The data may be null, which counts
        // as not looping.
        SoundLog().push_back(std::string("play:") + GetName() + (data && data->looping ? ":loop" : ""));
    }
    void Stop() override { SoundLog().push_back(std::string("stop:") + GetName()); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

// Adds nothing to its base. Tests and the context both create this type, so built and loaded clips
// are of the same class.
class Clip : public bla::CBaseSymbolMovieClip { };

// One shape drawn: what the tree handed to the shape renderer.
struct Draw {
    DWORD type;
    std::string name;
    bla::Transform world;
    int a;
    int b;
    bla::SHAPE_CIRCLE circle;  // the record when type is the circle code
    bla::SHAPE_LINE line;      // the record when type is the line code
    // A copy of the entry's variable-length data, such as the points of a polygon.
    Bytes raw;
};

class RecordingRenderer : public bla::IRenderer {
public:
    // In drawing order, and added to by every render that uses this object.
    std::vector<Draw> draws;
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Draw& d : draws)
            names.push_back(d.name);
        return names;
    }
};

// One instance serves all shapes of a context, so the counters are totals and not per shape.
class RecordingShapeRenderer : public bla::IShapeRenderer {
public:
    int updates = 0;
    int releases = 0;
    // Only counts. The object is a member of the context and must not delete itself.
    void Release() override { ++releases; }
    void Update(const bla::ShapeEntry*) override { ++updates; }
    void Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer, int a, int b) override
    {
        // The cast is unchecked: Render has to be given a RecordingRenderer, as Rendered does.
        RecordingRenderer* rec = static_cast<RecordingRenderer*>(renderer);
        Draw d;
        d.type = entry->shape_->type;
        d.name = entry->shape_->name;
        d.world = t;
        d.a = a;
        d.b = b;
        // A record is copied only if the type code matches its struct. For other types circle and
        // line stay unfilled.
        if (d.type == bla::SHAPE_TYPE_CIRCLE)
            bla::CopyShape(&d.circle, entry->shape_);
        if (d.type == bla::SHAPE_TYPE_LINE)
            bla::CopyShape(&d.line, entry->shape_);
        d.raw = entry->rawData_;
        rec->draws.push_back(d);
    }
};

class TestContext : public bla::BaseContext {
public:
    RecordingShapeRenderer shapes;
    int renderersMade = 0;

    // Adding a name again replaces the earlier content.
    void AddFile(const std::string& name, const Bytes& bytes) { files_[name] = bytes; }

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        // Files added by the test come first, so they hide a fixture of the same name. The folder
        // on disk is tried next, and null means neither has it.
        auto it = files_.find(path);
        if (it != files_.end())
            return new bla::CMemoryFile(it->second);
        // Binary mode keeps line-end bytes in the document from being translated.
        std::ifstream in(std::string(VELMORA_TEST_DATA) + "/player/fixtures/" + path, std::ios::binary);
        if (!in)
            return nullptr;
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return new bla::CMemoryFile(bytes);
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override
    {
        ++renderersMade;
        // The same object every time, while renderersMade still counts each request.
        return &shapes;
    }
    bla::ISymbol* CreateSymbolImage() override { return new Image(); }
    bla::ISymbol* CreateSymbolSound() override { return new Sound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new Clip(); }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override
    {
        // A fixed size, so results do not depend on the machine running the tests.
        width = 480;
        height = 320;
    }

private:
    std::map<std::string, Bytes> files_;
};

class TestPlayer : public bla::CBlaPlayer {
public:
    // Closing here, while this class is still complete, lets scripts that run during teardown
    // reach the hooks below. In the base destructor the overrides and the lists would already be
    // gone.
    ~TestPlayer() override { Close(); }
    void OnError(const char* message) override { errors.push_back(message); }
    void OnTrace(const char* message) override { traces.push_back(message); }
    // Keeps the command text only and drops the numbers that come with it.
    void OnCommand(const char* command, const std::vector<int>&) override { commands.push_back(command); }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }

    // Runs one script chunk in the root's scope, as a frame script would.
    void Script(const char* text);
    std::string Traces() const
    {
        // Joins the traces with single spaces, so a test can compare them as one string. Without
        // traces the result is empty.
        std::string all;
        for (const std::string& t : traces)
            all += (all.empty() ? "" : " ") + t;
        return all;
    }

    std::vector<std::string> errors;
    std::vector<std::string> traces;
    std::vector<std::string> commands;
};

// --- building documents -------------------------------------------------------------

inline void SetName(char* field, size_t size, const char* name)
{
    // Clearing the whole field and copying at most size - 1 characters keeps it terminated. A
    // longer name is cut, and no stray bytes get into the saved file.
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

template <typename T>
T* AddSymbol(bla::BlaData& data, const char* name)
{
    T* symbol = new T();
    symbol->SetName(name);
    bla::SYMBOL_HEADER header;
    SetName(header.name, sizeof(header.name), name);
    // Taken from the symbol itself, so the header cannot disagree with the object.
    header.symbolType = static_cast<DWORD>(symbol->GetType());
    // The data keeps the symbol from here on. The returned pointer is for filling it in further.
    data.symbols_.emplace_back(header, bla::SymbolPtr(symbol));
    return symbol;
}

inline bla::SceneEntry* AddScene(bla::BlaData& data, const char* name)
{
    bla::SceneEntry* scene = new bla::SceneEntry();
    SetName(scene->scene_.name, sizeof(scene->scene_.name), name);
    data.scenes_.push_back(scene);
    return scene;
}

inline bla::LayerEntry* AddLayer(bla::SceneEntry& scene, const char* name = "layer")
{
    bla::LayerEntry* layer = new bla::LayerEntry();
    SetName(layer->layer_.name, sizeof(layer->layer_.name), name);
    scene.layers_.push_back(layer);
    return layer;
}

inline bla::FrameEntry* AddFrame(bla::LayerEntry& layer, DWORD length = 1, const char* label = "",
                                 const char* script = "")
{
    bla::FrameEntry* frame = new bla::FrameEntry();
    SetName(frame->frame_.name, sizeof(frame->frame_.name), label);
    // The length is in ticks.
    frame->frame_.length = length;
    frame->script_ = script;
    layer.frames_.push_back(frame);
    return frame;
}

template <typename T>
T* AddShape(bla::FrameEntry& frame, DWORD type, const char* name = "", float x = 0, float y = 0)
{
    bla::ShapeEntry* entry = new bla::ShapeEntry();
    // The type code decides which record is created, and the cast at the end trusts it, so T must
    // be the struct that belongs to the type.
    entry->shape_ = bla::CreateShape(static_cast<int>(type));
    SetName(entry->shape_->name, sizeof(entry->shape_->name), name);
    entry->shape_->x = x;
    entry->shape_->y = y;
    frame.shapes_.push_back(entry);
    return static_cast<T*>(entry->shape_);
}

inline bla::SHAPE_CIRCLE* AddCircle(bla::FrameEntry& frame, const char* name, float x, float y, float radius)
{
    bla::SHAPE_CIRCLE* c = AddShape<bla::SHAPE_CIRCLE>(frame, bla::SHAPE_TYPE_CIRCLE, name, x, y);
    c->radius = radius;
    return c;
}

inline bla::SHAPE_SYMBOL* AddInstance(bla::FrameEntry& frame, bla::ISymbol* symbol, const char* name = "", float x = 0,
                                      float y = 0)
{
    bla::SHAPE_SYMBOL* shape = AddShape<bla::SHAPE_SYMBOL>(frame, bla::SHAPE_TYPE_SYMBOL, name, x, y);
    // The instance points at the symbol object, so pass one that was added to the same data.
    shape->symbolId = symbol;
    return shape;
}

inline Bytes Save(bla::BlaData& data)
{
    bla::CMemoryFile file;
    // A failed save marks the test as failed but does not stop it.
    EXPECT_TRUE(bla::SaveFile(&file, &data, 0));
    return file.GetBytes();
}

// A context installed for each test, and a player over a document made for it.
class PlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Remembered so that TearDown can put back whatever context was installed before.
        previous_ = bla::GetContext();
        bla::SetContext(&context);
        SoundLog().clear();
    }
    void TearDown() override
    {
        // The player goes first, because its teardown may still run scripts and release renderers
        // and needs the test's context for that.
        player.reset();
        bla::SetContext(previous_);
    }

    // Saves data in the binary form, serves it under a new name and loads it
    // into a new player; returns what Load returned.
    bool Play(bla::BlaData& data)
    {
        static int serial = 0;
        // The counter is never reset, so a test that plays several documents gets a different name
        // for each.
        const std::string name = "doc" + std::to_string(++serial) + ".bla";
        context.AddFile(name, Save(data));
        // The new player is constructed before the previous one is destroyed, so for a moment both
        // exist.
        player.reset(new TestPlayer());
        return player->Load(name.c_str());
    }
    bool PlayFixture(const char* name)
    {
        // Takes a name from the fixtures folder, or one added to the context beforehand.
        player.reset(new TestPlayer());
        return player->Load(name);
    }

    bla::TreeItemRoot* Root() const { return player->GetRoot(); }
    // Runs f with the root's object table on top of the script stack, where
    // the script functions that add or remove items have it.
    template <typename F>
    void InRoot(F f)
    {
        // PreEnterFrame and PostEnterFrame form a pair around the call. Without the second, the
        // table would stay on the stack.
        Root()->PreEnterFrame();
        f();
        Root()->PostEnterFrame();
    }
    int Tick() const { return player->GetTimeLineController()->GetCurFrameIdx(); }
    // One tick of the root's clock.
    void Step(int ticks = 1)
    {
        // Calls the tick directly and bypasses Run, so neither Run's clock nor its input dispatch
        // takes part.
        for (int i = 0; i < ticks; ++i)
            player->ProcessNextFrame(1.0f / 30.0f);
    }
    std::vector<std::string> Rendered()
    {
        RecordingRenderer renderer;
        player->Render(&renderer);
        return renderer.Names();
    }
    // The first active shape of the root's display list with that name.
    bla::TreeItemShape* Shape(const char* name, bla::TreeItemMovieClip* clip = nullptr);

    // Declared before the player, so it is also destroyed after it.
    TestContext context;
    std::unique_ptr<TestPlayer> player;

private:
    bla::IContext* previous_ = nullptr;
};

inline bla::TreeItemShape* PlayerTest::Shape(const char* name, bla::TreeItemMovieClip* clip)
{
    // Without a clip the root is searched. Only the clip's own display list is looked at, not
    // clips nested inside it.
    if (!clip)
        clip = Root();
    for (bla::TreeItemShape* s : clip->GetDisplayList())
        if (std::strcmp(s->GetName(), name) == 0)
            return s;
    // Nothing of that name is on display. Callers that use the result directly must know the shape
    // is there.
    return nullptr;
}

inline void TestPlayer::Script(const char* text)
{
    // The script needs the root's table on the stack while it runs, so the action sits between the
    // same pair of calls as in InRoot.
    GetRoot()->PreEnterFrame();
    GetRoot()->DoAction(text, nullptr);
    GetRoot()->PostEnterFrame();
}

}  // namespace ptest

#endif
