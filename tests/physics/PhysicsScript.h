#ifndef PHYSICS_SCRIPT_H
#define PHYSICS_SCRIPT_H

// Physics tests run scripts on a real player's script state, where "physics"
// is a preloaded module, and assert on what the scripts trace and on the
// errors the message handler reports.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scripting/ScriptTestPlayer.h"
#include "Las.h"

namespace physics_test {

inline std::string Join(const std::vector<std::string>& lines, const char* separator = "|")
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += separator;
        text += lines[i];
    }
    return text;
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int top = lua_gettop(L());
        las::dostring(L(), "physics = require 'physics'\n"
                           "function vec(v) return string.format('%g,%g', v.x, v.y) end\n");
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

    // The first line of the first error report: the error message itself.
    std::string FirstError() const { return player.errors.empty() ? std::string() : player.errors[0]; }

    std::string Errors() const { return Join(player.errors, "\n"); }

    ScriptTestPlayer player;
};

}  // namespace physics_test

#endif
