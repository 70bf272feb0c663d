#ifndef LAS_CALL_H
#define LAS_CALL_H

// Calling script handlers from native code, and adapting native member
// functions to script calls.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "LasConvert.h"
#include "LasCore.h"

namespace las {

// How a handler argument of type T is pushed. Script modules specialise it for
// their own argument types (a contact, a vertex list) instead of adding push
// overloads that the templates below might not see.
template <typename T>
struct pusher {
    static int push(lua_State* L, const T& value) { return las::push(L, value); }
};

namespace detail {

template <typename R>
struct result {
    static R zero() { return R(); }
    static R pop(lua_State* L) { return las::pop<R>(L); }
};
template <>
struct result<void> {
    static void zero() { }
    static void pop(lua_State* L) { lua_pop(L, 1); }
};

inline int pushAll(lua_State*)
{
    return 0;
}
template <typename A, typename... Rest>
int pushAll(lua_State* L, const A& first, const Rest&... rest)
{
    int n = pusher<A>::push(L, first);
    return n + pushAll(L, rest...);
}

// Stack offsets of consecutive arguments, counting the slots each one takes.
template <typename... A>
struct offsets {
    static constexpr std::size_t count = sizeof...(A);
    static constexpr int at(std::size_t i)
    {
        const int widths[] = {slots<typename std::decay<A>::type>::value..., 0};
        int offset = 0;
        for (std::size_t k = 0; k < i; ++k)
            offset += widths[k];
        return offset;
    }
};

template <typename O, typename F, typename... A, std::size_t... I>
void invoke(lua_State* L, int first, O* object, F fn, std::index_sequence<I...>)
{
    (void)L;
    (void)first;
    (object->*fn)(read<typename std::decay<A>::type>(L, first + offsets<A...>::at(I))...);
}

template <typename R, typename Key, typename... A>
R callTableFun(lua_State* L, int index, Key name, const A&... args)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index)) {
        throwerror(L, "call_tablefun failed. is not a table.");
        return result<R>::zero();
    }
    // Handlers are called from native code as deep as the tree nests, where
    // nothing has reserved room for the call's values.
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        print_error(L, "stack overflow");
        return result<R>::zero();
    }
    // A metatable of the script's may stand behind the table; looking the
    // handler up must not raise from native code.
    getfield(L, index, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return result<R>::zero();
    }
    lua_pushvalue(L, index);
    int nargs = 1 + pushAll(L, args...);
    pcall(L, nargs, 1);
    return result<R>::pop(L);
}

}  // namespace detail

// Calls table[name](table, args...) under the message handler and returns the
// single result. A missing handler, or a field that is no function, is skipped
// and yields the zero value; so does a handler that fails (its result is nil).
template <typename R, typename... A>
R call_tablefun(lua_State* L, int index, const char* name, const A&... args)
{
    return detail::callTableFun<R>(L, index, name, args...);
}

// The same for a handler whose name has static storage (see `Name`).
template <typename R, typename... A>
R call_tablefun(lua_State* L, int index, Name name, const A&... args)
{
    return detail::callTableFun<R>(L, index, name, args...);
}

// Reads the arguments of `fn` from consecutive slots starting at `first` and
// calls it on `object`. No results.
template <typename O, typename C, typename R, typename... A>
int call_arg(lua_State* L, int first, O* object, R (C::*fn)(A...))
{
    detail::invoke<C, R (C::*)(A...), A...>(L, first, static_cast<C*>(object), fn, std::index_sequence_for<A...>());
    return 0;
}

// Pushes the getter's result; returns the number of values pushed.
template <typename O, typename C, typename R>
int push_arg(lua_State* L, O* object, R (C::*getter)() const)
{
    return push(L, (static_cast<const C*>(object)->*getter)());
}
template <typename O, typename C, typename R>
int push_arg(lua_State* L, O* object, R (C::*getter)())
{
    return push(L, (static_cast<C*>(object)->*getter)());
}

// Getters with output parameters.
template <typename O, typename C>
int push_arg(lua_State* L, O* object, void (C::*getter)(float&, float&) const)
{
    float x = 0, y = 0;
    (static_cast<const C*>(object)->*getter)(x, y);
    push(L, x);
    push(L, y);
    return 2;
}
template <typename O, typename C>
int push_arg(lua_State* L, O* object, void (C::*getter)(float&, float&))
{
    float x = 0, y = 0;
    (static_cast<C*>(object)->*getter)(x, y);
    push(L, x);
    push(L, y);
    return 2;
}
template <typename O, typename C>
int push_arg(lua_State* L, O* object, void (C::*getter)(boo::TMATRIX3D<float>&) const)
{
    boo::TMATRIX3D<float> m;
    (static_cast<const C*>(object)->*getter)(m);
    return push(L, m);
}
template <typename O, typename C>
int push_arg(lua_State* L, O* object, void (C::*getter)(boo::TMATRIX3D<float>&))
{
    boo::TMATRIX3D<float> m;
    (static_cast<C*>(object)->*getter)(m);
    return push(L, m);
}

// Reads one argument at `first`, calls the member and pushes its result.
template <typename O, typename C, typename R, typename A>
int call_push_arg(lua_State* L, int first, O* object, R (C::*fn)(A))
{
    return push(L, (static_cast<C*>(object)->*fn)(read<typename std::decay<A>::type>(L, first)));
}
template <typename O, typename C, typename R, typename A>
int call_push_arg(lua_State* L, int first, O* object, R (C::*fn)(A) const)
{
    return push(L, (static_cast<const C*>(object)->*fn)(read<typename std::decay<A>::type>(L, first)));
}

}  // namespace las

#endif
