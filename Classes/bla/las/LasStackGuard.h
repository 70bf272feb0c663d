#ifndef LAS_STACK_GUARD_H
#define LAS_STACK_GUARD_H

#include "LasLua.h"

namespace las {

// Scope guard: at the end of the scope the stack top must have moved by exactly
// the expected change; a mismatch is a binding bug and is reported (raised
// inside script calls).
class CheckLuaStackDepth {
public:
    // Inline: the guard sits in functions the frame path calls thousands of
    // times per frame, where two out-of-line calls per guard would show.
    CheckLuaStackDepth(lua_State* L, int change) : change_(change), expected_(lua_gettop(L) + change), L_(L) { }
    ~CheckLuaStackDepth()
    {
        if (lua_gettop(L_) != expected_)
            Report();
    }
    CheckLuaStackDepth(const CheckLuaStackDepth&) = delete;
    CheckLuaStackDepth& operator=(const CheckLuaStackDepth&) = delete;

    int GetChange() const { return change_; }
    int GetExpectedTop() const { return expected_; }

private:
    void Report();

    int change_;
    int expected_;
    lua_State* L_;
};

}  // namespace las

#endif
