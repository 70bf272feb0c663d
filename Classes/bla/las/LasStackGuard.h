#ifndef LAS_STACK_GUARD_H
#define LAS_STACK_GUARD_H

#include "LasLua.h"

namespace las {

// Scope guard: at the end of the scope the stack top must have moved by exactly
// the expected change; a mismatch is a binding bug and is reported (raised
// inside script calls).
class CheckLuaStackDepth {
public:
    CheckLuaStackDepth(lua_State* L, int change);
    ~CheckLuaStackDepth();

    CheckLuaStackDepth(const CheckLuaStackDepth&) = delete;
    CheckLuaStackDepth& operator=(const CheckLuaStackDepth&) = delete;

    int GetChange() const { return change_; }
    int GetExpectedTop() const { return expected_; }

private:
    int change_;
    int expected_;
    lua_State* L_;
};

}  // namespace las

#endif
