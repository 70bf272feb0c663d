#include "LasStackGuard.h"

#include "LasCore.h"

namespace las {

void CheckLuaStackDepth::Report()
{
    // Inside a script call this raises; keep the guard the first local of a
    // function so that the jump skips no other destructor.
    throwerror(L_, "check stack failed. %d -> %d", expected_, lua_gettop(L_));
}

}  // namespace las
