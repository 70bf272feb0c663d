/*
 * Keeps a script value alive through a registry slot that construction and copying take, moving
 * hands over and reset gives back. A null L_ marks an empty object, whatever ref_ holds.
 */
#include "LasObject.h"

#include "LasState.h"

namespace las {

object::object(lua_State* L, int index) : L_(mainThread(L)), ref_(0)
{
    // luaL_ref pops this copy, so the caller's stack ends unchanged. A nil value still makes a
    // non-empty object.
    lua_pushvalue(L, index);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Members start empty because the assignment calls reset first, which would otherwise release an
// indeterminate slot.
object::object(const object& other) : L_(nullptr), ref_(0)
{
    *this = other;
}

object::object(object&& other) noexcept : L_(other.L_), ref_(other.ref_)
{
    other.L_ = nullptr;
    other.ref_ = 0;
}

object::~object()
{
    reset();
}

object& object::operator=(const object& other)
{
    if (this == &other)
        return *this;
    reset();
    if (other.L_) {
        other.push(other.L_);
        L_ = other.L_;
        ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    return *this;
}

object& object::operator=(object&& other) noexcept
{
    if (this == &other)
        return *this;
    reset();
    L_ = other.L_;
    ref_ = other.ref_;
    other.L_ = nullptr;
    other.ref_ = 0;
    return *this;
}

int object::push(lua_State* L) const
{
    if (!L_)
        return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return 1;
}

void object::reset()
{
    if (L_)
        luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
    L_ = nullptr;
    ref_ = 0;
}

}  // namespace las
