#include "LasStackGuard.h"

#include "LasCore.h"

namespace las {

CheckLuaStackDepth::CheckLuaStackDepth(lua_State* L, int change)
    : change_(change), expected_(lua_gettop(L) + change), L_(L)
{ }

CheckLuaStackDepth::~CheckLuaStackDepth()
{
    int top = lua_gettop(L_);
    if (top != expected_) {
        // Inside a script call this raises; keep the guard the first local of a
        // function so that the jump skips no other destructor.
        throwerror(L_, "check stack failed. %d -> %d", expected_, top);
    }
}

}  // namespace las
