#include "QueryCallback.h"

#include "Fixture.h"
#include "PhysicsObject.h"

namespace physics {

const char* const kQueryCallbacks[] = {kReportFixture, nullptr};

QueryCallback::QueryCallback(lua_State* L, int target) : target_(L, target), L_(L), refused_(false) { }

QueryCallback::~QueryCallback() { }

bool QueryCallback::ReportFixture(b2Fixture* fixture)
{
    Fixture* wrapper = Fixture::FromB2(fixture);
    if (!wrapper)
        return true;
    // Protected as a whole where the target's metatable may raise on the way
    // (an error ends the query). A target without one is looked into and
    // handed the fixture's table with nothing allocated, where nothing can
    // raise outside the handler's own protected call.
    bool more = false;
    auto call = [&](lua_State* S) {
        target_.push(S);
        int targetIndex = lua_gettop(S);
        if (!lua_istable(S, targetIndex)) {
            refused_ = true;
            return;
        }
        lua_getfield(S, targetIndex, kReportFixture);
        if (!lua_isfunction(S, -1))
            return;
        lua_pushvalue(S, targetIndex);
        wrapper->table_.push(S);
        las::pcall(S, 2, 1);
        more = las::read<bool>(S, -1);
    };
    lua_State* L = L_;
    int top = lua_gettop(L);
    target_.push(L);
    bool plain = lua_istable(L, -1) && !lua_getmetatable(L, -1);
    lua_settop(L, top);
    if (plain)
        call(L);
    else
        protectedCall(L, call);
    lua_settop(L, top);
    return more;
}

}  // namespace physics
