#include "QueryCallback.h"

#include "Fixture.h"

namespace physics {

QueryCallback::QueryCallback(lua_State* L, int target) : target_(L, target), L_(L), refused_(false) {}

QueryCallback::~QueryCallback() {}

bool QueryCallback::ReportFixture(b2Fixture* fixture)
{
    lua_State* L = L_;
    Fixture* wrapper = Fixture::FromB2(fixture);
    if (!wrapper)
        return true;
    int top = lua_gettop(L);
    target_.push();
    if (!lua_istable(L, -1)) {
        refused_ = true;
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, top + 1, "ReportFixture");
    bool more = false;
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, top + 1);
        wrapper->table_.push();
        las::pcall(L, 2, 1);
        more = las::read<bool>(L, -1);
    }
    lua_settop(L, top);
    return more;
}

}  // namespace physics
