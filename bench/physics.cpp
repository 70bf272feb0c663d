// Physics module costs seen from scripts: a step of a settled pile of boxes,
// bare and with contact handlers (each handler call makes a contact table),
// reading every body's position and angle, and a box query reporting every
// fixture.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BlaPlayer.h"
#include "Las.h"

namespace {

class QuietPlayer : public bla::CBlaPlayer {
public:
    ~QuietPlayer() override { Close(); }
    void OnError(const char* message) override { errors.push_back(message); }
    void OnTrace(const char*) override { }
    void OnCommand(const char*, const std::vector<int>&) override { }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    std::vector<std::string> errors;
};

// A ground and `boxes` boxes in columns of ten, settled for two seconds;
// sleeping is off, so that every step solves the whole pile.
const char* const kPile = R"lua(
physics = require 'physics'
w = physics.createWorld()
local g = w:CreateBody{}
g:CreateFixture{shape = {type = 1, SetAsBox = {100, 1}}}
bodies = {}
for i = 0, boxes - 1 do
  local b = w:CreateBody{type = 2, allowSleep = false,
    position = {x = (i % 10) * 2.5 - 12, y = -1 - math.floor(i / 10) * 1.05}}
  b:CreateFixture{shape = {type = 1, SetAsBox = {0.5, 0.5}}, density = 1, friction = 0.6}
  bodies[#bodies + 1] = b
end
if handlers then
  contacts = 0
  function w:BeginContact(c) contacts = contacts + 1 end
  function w:PreSolve(c, old) contacts = contacts + 1 end
  function w:PostSolve(c, impulse) contacts = contacts + 1 end
  function w:EndContact(c) contacts = contacts + 1 end
end
for i = 1, 120 do w:Step(1 / 60, 8, 3) end
function step() w:Step(1 / 60, 8, 3) end
function awake()
  local n = 0
  for i, b in ipairs(bodies) do if b:IsAwake() then n = n + 1 end end
  return n
end
function positions()
  local sum = 0
  for i = 1, #bodies do local p = bodies[i]:GetPos() sum = sum + p.x + p.y end
  return sum
end
function angles()
  local sum = 0
  for i = 1, #bodies do sum = sum + bodies[i]:GetAngle() end
  return sum
end
found = 0
target = {ReportFixture = function(self, f) found = found + 1 return true end}
function query() w:QueryAABB(target, {{-100, -100}, {100, 100}}) end
)lua";

void Setup(QuietPlayer& player, int boxes, bool handlers)
{
    lua_State* L = player.GetLuaState();
    lua_pushinteger(L, boxes);
    lua_setglobal(L, "boxes");
    lua_pushboolean(L, handlers);
    lua_setglobal(L, "handlers");
    las::dostring(L, kPile);
}

void CallGlobal(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    las::pcall(L, 0, 0);
}

void BM_StepPile(benchmark::State& state)
{
    QuietPlayer player;
    Setup(player, static_cast<int>(state.range(0)), state.range(1) != 0);
    lua_State* L = player.GetLuaState();
    for (auto _ : state)
        CallGlobal(L, "step");
    lua_getglobal(L, "awake");
    las::pcall(L, 0, 1);
    state.counters["awake"] = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (!player.errors.empty())
        state.SkipWithError(player.errors[0].c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepPile)->ArgNames({"boxes", "handlers"})->Args({100, 0})->Args({100, 1})->Args({400, 0})->Args({400, 1});

// One call reads every body: a vector getter makes a table per body, a number
// getter none.
void BM_ReadPositions(benchmark::State& state)
{
    QuietPlayer player;
    Setup(player, static_cast<int>(state.range(0)), false);
    lua_State* L = player.GetLuaState();
    const char* reader = state.range(1) ? "positions" : "angles";
    for (auto _ : state)
        CallGlobal(L, reader);
    if (!player.errors.empty())
        state.SkipWithError(player.errors[0].c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPositions)->ArgNames({"boxes", "vector"})->Args({1000, 1})->Args({1000, 0});

void BM_QueryAll(benchmark::State& state)
{
    QuietPlayer player;
    Setup(player, static_cast<int>(state.range(0)), false);
    lua_State* L = player.GetLuaState();
    for (auto _ : state)
        CallGlobal(L, "query");
    if (!player.errors.empty())
        state.SkipWithError(player.errors[0].c_str());
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}
BENCHMARK(BM_QueryAll)->ArgNames({"boxes"})->Arg(100)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
