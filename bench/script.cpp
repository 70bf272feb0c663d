// Script costs on the tick path: a frame of 1000 clips whose onEnterFrame
// handlers move their clips, and single handler calls from native code.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaPlayer.h"
#include "Context.h"
#include "Las.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "TreeItemRoot.h"
#include "BenchSymbols.h"

namespace {

// A document whose root frame script adds `count` clips of the symbol Mover;
// every Mover moves itself by one unit per tick.
std::string MoverDocument()
{
    const char* mover = "if moving then function this:onEnterFrame(dt) self:SetX(self:GetX() + 1) end end";
    const char* root = "for i = 1, movers do root:AddSymbol('Mover', 'm' .. i) end";
    std::string s =
        "<?xml version=\"1.0\"?>\n"
        "<FILE_HEADER version=\"1112293681\" fps=\"30\" frameRate=\"1\" rcBack=\"0,0,480,320\" clrBack=\"0\">"
        "<SYMBOLS>"
        "<SYMBOL name=\"Box\" symbolType=\"0\" libraryIdx=\"0\" guid=\"1\" fileName=\"box.png\"/>"
        "<SYMBOL name=\"Mover\" symbolType=\"1\" libraryIdx=\"0\" guid=\"2\"><SCENE name=\"m\"><LAYERS><LAYER name=\"l\"><FRAMES>"
        "<FRAME name=\"\" length=\"1\" scriptSizeTotal=\"1\"><SOUND/><SHAPES>"
        "<SHAPE type=\"1398361344\" name=\"\" symbolId=\"1\"/></SHAPES><SCRIPT>";
    s += mover;
    s += "</SCRIPT></FRAME></FRAMES></LAYER></LAYERS></SCENE></SYMBOL>"
         "</SYMBOLS><SCENES><SCENE name=\"main\"><LAYERS><LAYER name=\"l\"><FRAMES>"
         "<FRAME name=\"\" length=\"1\" scriptSizeTotal=\"1\"><SOUND/><SHAPES/><SCRIPT>";
    s += root;
    s += "</SCRIPT></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    return s;
}

class NullShapeRenderer : public bla::CBaseShapeRenderer {
public:
    void Render(const bla::Transform&, const bla::ShapeEntry*, bla::IRenderer*, int, int) override { }
};

class BenchContext : public bla::BaseContext {
public:
    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        if (std::string(path) != "movers.xml")
            return nullptr;
        std::string text = MoverDocument();
        return new bla::CMemoryFile(std::vector<BYTE>(text.begin(), text.end()));
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return &shapes; }
    bla::ISymbol* CreateSymbolImage() override { return new bench::Image(10); }
    bla::ISymbol* CreateSymbolSound() override { return new bench::Sound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new bench::Clip(); }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override
    {
        width = 480;
        height = 320;
    }
    NullShapeRenderer shapes;
};

class BenchPlayer : public bla::CBlaPlayer {
public:
    ~BenchPlayer() override { Close(); }
    void OnError(const char*) override { ++errors; }
    void OnTrace(const char*) override { }
    void OnCommand(const char*, const std::vector<int>&) override { }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    int errors = 0;
};

BenchContext& Context()
{
    static BenchContext context;
    bla::SetContext(&context);
    return context;
}

// range(0) clips; range(1) 1: each has the moving onEnterFrame, 0: none has a
// handler (the tree's own cost with the scope switches).
void BM_EnterFrameMovers(benchmark::State& state)
{
    Context();
    BenchPlayer player;
    lua_State* L = player.GetLuaState();
    lua_pushinteger(L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(L, "movers");
    lua_pushboolean(L, state.range(1) != 0);
    lua_setglobal(L, "moving");
    player.Load("movers.xml");
    for (auto _ : state)
        player.ProcessNextFrame(1.0f / 30.0f);
    if (player.errors)
        state.SkipWithError("script errors");
    // Time per iteration is the time of one tick.
    state.counters["clips"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EnterFrameMovers)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMicrosecond);

// One handler call from native code on a clip's object table: lookup, protected
// call with the message handler, result conversion.
void BM_HandlerCall(benchmark::State& state)
{
    Context();
    BenchPlayer player;
    lua_State* L = player.GetLuaState();
    lua_pushinteger(L, 0);
    lua_setglobal(L, "movers");
    player.Load("movers.xml");
    luaL_dostring(L, state.range(0) ? "function root:onEnterFrame(dt) self:SetX(self:GetX() + 1) end"
                                    : "function root:onEnterFrame(dt) end");
    lua_getglobal(L, "root");
    int root = lua_gettop(L);
    for (auto _ : state)
        las::call_tablefun<void>(L, root, "onEnterFrame", 1.0f / 30.0f);
    lua_settop(L, root - 1);
    state.SetLabel(state.range(0) ? "moving handler" : "empty handler");
    if (player.errors)
        state.SkipWithError("script errors");
}
BENCHMARK(BM_HandlerCall)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// A missing handler: the lookup alone, as every clip without onEnterFrame pays.
void BM_MissingHandler(benchmark::State& state)
{
    Context();
    BenchPlayer player;
    lua_State* L = player.GetLuaState();
    lua_pushinteger(L, 0);
    lua_setglobal(L, "movers");
    player.Load("movers.xml");
    lua_getglobal(L, "root");
    int root = lua_gettop(L);
    for (auto _ : state)
        las::call_tablefun<void>(L, root, "onEndScene");
    lua_settop(L, root - 1);
}
BENCHMARK(BM_MissingHandler)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
