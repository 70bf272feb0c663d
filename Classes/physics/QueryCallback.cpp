#include "QueryCallback.h"

#include "Fixture.h"
#include "PhysicsObject.h"

namespace physics {

QueryCallback::QueryCallback(lua_State* L, int target) : target_(L, target), L_(L), refused_(false) {}

QueryCallback::~QueryCallback() {}

bool QueryCallback::ReportFixture(b2Fixture* fixture)
{
    Fixture* wrapper = Fixture::FromB2(fixture);
    if (!wrapper)
        return true;
    // Protected as a whole: the target's metatable may raise on the way, and
    // an error ends the query.
    bool more = false;
    auto call = [&](lua_State* S) {
        target_.push();
        int targetIndex = lua_gettop(S);
        if (!lua_istable(S, targetIndex)) {
            refused_ = true;
            return;
        }
        lua_getfield(S, targetIndex, "ReportFixture");
        if (!lua_isfunction(S, -1))
            return;
        lua_pushvalue(S, targetIndex);
        wrapper->table_.push();
        las::pcall(S, 2, 1);
        more = las::read<bool>(S, -1);
    };
    protectedCall(L_, call);
    return more;
}

}  // namespace physics
