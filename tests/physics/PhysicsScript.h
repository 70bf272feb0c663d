#ifndef PHYSICS_SCRIPT_H
#define PHYSICS_SCRIPT_H

// Physics tests run scripts on a real player's script state, where "physics"
// is a preloaded module, and assert on what the scripts trace and on the
// errors the message handler reports.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scripting/ScriptTestPlayer.h"
#include "TestFiles.h"
#include "Las.h"

namespace physics_test {

using testsupport::Join;

// Helpers every test script can use: the module, number and vector formatting
// and small bodies (y grows downwards, with the default gravity).
const char* const kPrelude = R"lua(
physics = require 'physics'
function num(v) return string.format('%.4g', v) end
function round(x) local r = math.floor(x * 1000 + 0.5) / 1000 if r == 0 then r = 0 end return r end
function vec(v) return string.format('%.4g,%.4g', round(v.x), round(v.y)) end
function box(w, x, y, hx, hy, kind)
  local b = w:CreateBody{type = kind or 0, position = {x = x, y = y}}
  b:CreateFixture{shape = {type = 1, SetAsBox = {hx, hy}}, density = 1}
  return b
end
function ball(w, x, y, r)
  local b = w:CreateBody{type = 2, position = {x = x, y = y}}
  b:CreateFixture{shape = {type = 0, radius = r or 0.5}, density = 1}
  return b
end
function steps(w, n) for i = 1, n do w:Step(1 / 60, 8, 3) end end
function count(t) local n = 0 for k, v in pairs(t) do n = n + 1 end return n end
)lua";

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int top = lua_gettop(L());
        las::dostring(L(), kPrelude);
        ASSERT_EQ(top, lua_gettop(L()));
        ASSERT_TRUE(player.errors.empty()) << Join(player.errors, "\n");
    }

    lua_State* L() { return player.GetLuaState(); }

    // Runs a chunk and returns its traces joined with "|"; the stack must be
    // left as it was.
    std::string Run(const std::string& text)
    {
        player.Clear();
        int top = lua_gettop(L());
        las::dostring(L(), text.c_str());
        EXPECT_EQ(top, lua_gettop(L())) << text;
        return Join(player.traces);
    }

    // The message of the first error report, without the position the
    // interpreter puts in front of errors raised in script calls.
    std::string FirstError() const
    {
        if (player.errors.empty())
            return std::string();
        const std::string& text = player.errors[0];
        const std::string chunk = "[string \"dobuffer()\"]:";
        if (text.compare(0, chunk.size(), chunk) != 0)
            return text;
        size_t end = text.find(": ", chunk.size());
        return end == std::string::npos ? text : text.substr(end + 2);
    }

    std::string Errors() const { return Join(player.errors, "\n"); }

    ScriptTestPlayer player;
};

}  // namespace physics_test

#endif
