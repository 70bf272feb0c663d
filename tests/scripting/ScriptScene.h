#ifndef SCRIPT_SCENE_H
#define SCRIPT_SCENE_H

// Scene tests drive a real player over small XML documents and Lua modules from
// tests/scripting/fixtures: a context reading that folder, shape renderers that
// draw nothing, symbols whose media always load, and a sound log.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlaBinary.h"
#include "BlaPlayer.h"
#include "Context.h"
#include "LasCore.h"
#include "ScriptTestPlayer.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "TimeLineController.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"

namespace scene {

inline std::vector<std::string>& SoundLog()
{
    static std::vector<std::string> log;
    return log;
}

class Image : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(0, 0, 10, 20); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class Sound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { SoundLog().push_back(std::string("play:") + GetName()); }
    void Stop() override { SoundLog().push_back(std::string("stop:") + GetName()); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class Clip : public bla::CBaseSymbolMovieClip { };

class NullShapeRenderer : public bla::CBaseShapeRenderer {
public:
    void Render(const bla::Transform&, const bla::ShapeEntry*, bla::IRenderer*, int, int) override { }
};

class Context : public bla::BaseContext {
public:
    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        ++opens;
        while (*path == '/')
            ++path;
        std::ifstream in(std::string(VELMORA_TEST_DATA) + "/scripting/fixtures/" + path, std::ios::binary);
        if (!in)
            return nullptr;
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return new bla::CMemoryFile(bytes);
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return &shapes; }
    bla::ISymbol* CreateSymbolImage() override { return new Image(); }
    bla::ISymbol* CreateSymbolSound() override { return new Sound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new Clip(); }
    std::string GetDocumentPath() override { return "/docs"; }
    std::string GetTemporaryPath() override { return "/tmp/velmora"; }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override
    {
        width = 480;
        height = 320;
    }

    NullShapeRenderer shapes;
    int opens = 0;
};

// A player over one fixture document, with the two script folders on the
// module path as the game shell adds them.
class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = bla::GetContext();
        bla::SetContext(&context);
        SoundLog().clear();
        player.reset(new ScriptTestPlayer());
        player->AddLuaPath("/media/script");
        player->AddLuaPath("/media/script/common");
    }
    void TearDown() override
    {
        player.reset();
        bla::SetContext(previous_);
    }

    void Load(const char* fixture)
    {
        ASSERT_TRUE(player->Load(fixture)) << Errors();
        base = lua_gettop(L());
    }

    lua_State* L() const { return player->GetLuaState(); }
    bla::TreeItemRoot* Root() const { return player->GetRoot(); }

    // One tick of the document clock (30 per second in the fixtures).
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            player->ProcessNextFrame(1.0f / 30.0f);
        EXPECT_EQ(base, lua_gettop(L()));
    }

    // Runs a chunk in the root's scope, as a root frame script would.
    void Script(const char* text)
    {
        Root()->PreEnterFrame();
        las::dostring(L(), text);
        Root()->PostEnterFrame();
        EXPECT_EQ(base, lua_gettop(L()));
    }

    // Queues mouse input and dispatches it the way a stepped Run does.
    void Mouse(float x, float y, bool down = false)
    {
        player->SetMouseState(x, y, down, false);
        Root()->UpdateInput();
        EXPECT_EQ(base, lua_gettop(L()));
    }

    std::string Traces() const { return Join(player->traces); }
    std::string Errors() const { return Join(player->errors); }
    static std::string Join(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += (all.empty() ? "" : "|") + line;
        return all;
    }
    // The first report line, the message of a script error.
    std::string FirstError() const { return player->errors.empty() ? std::string() : player->errors[0]; }

    Context context;
    std::unique_ptr<ScriptTestPlayer> player;
    int base = 0;

private:
    bla::IContext* previous_ = nullptr;
};

inline bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace scene

#endif
