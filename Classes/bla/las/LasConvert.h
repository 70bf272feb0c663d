#ifndef LAS_CONVERT_H
#define LAS_CONVERT_H

// Script values to native values and back. Reads never check types: a missing
// argument reads as 0, false or null, so class functions stay forgiving about
// optional arguments; functions that need a value check it themselves.
#include "BooMath.h"
#include "LasLua.h"
#include "LasObject.h"

namespace las {

// Number of stack slots a native value occupies.
template <typename T>
struct slots {
    static const int value = 1;
};
template <>
struct slots<boo::TPOINT<float>> {
    static const int value = 2;
};
template <>
struct slots<boo::TSRECT<float>> {
    static const int value = 4;
};

template <typename T>
T read(lua_State* L, int index);

template <>
char read<char>(lua_State* L, int index);
template <>
signed char read<signed char>(lua_State* L, int index);
template <>
unsigned char read<unsigned char>(lua_State* L, int index);
template <>
short read<short>(lua_State* L, int index);
template <>
unsigned short read<unsigned short>(lua_State* L, int index);
template <>
int read<int>(lua_State* L, int index);
template <>
unsigned int read<unsigned int>(lua_State* L, int index);
template <>
long read<long>(lua_State* L, int index);
template <>
unsigned long read<unsigned long>(lua_State* L, int index);
template <>
float read<float>(lua_State* L, int index);
template <>
double read<double>(lua_State* L, int index);
template <>
bool read<bool>(lua_State* L, int index);
template <>
const char* read<const char*>(lua_State* L, int index);
template <>
char* read<char*>(lua_State* L, int index);
template <>
void* read<void*>(lua_State* L, int index);
template <>
boo::TPOINT<float> read<boo::TPOINT<float>>(lua_State* L, int index);
template <>
boo::TSRECT<float> read<boo::TSRECT<float>>(lua_State* L, int index);
template <>
boo::TMATRIX3D<float> read<boo::TMATRIX3D<float>>(lua_State* L, int index);
template <>
object read<object>(lua_State* L, int index);

// Each push returns the number of values it pushed.
int push(lua_State* L, char value);
int push(lua_State* L, signed char value);
int push(lua_State* L, unsigned char value);
int push(lua_State* L, short value);
int push(lua_State* L, unsigned short value);
int push(lua_State* L, int value);
int push(lua_State* L, unsigned int value);
int push(lua_State* L, long value);
int push(lua_State* L, unsigned long value);
int push(lua_State* L, float value);
int push(lua_State* L, double value);
int push(lua_State* L, bool value);
int push(lua_State* L, const char* value);
int push(lua_State* L, const boo::TPOINT<float>& value);
int push(lua_State* L, const boo::TSRECT<float>& value);
int push(lua_State* L, const boo::TMATRIX3D<float>& value);
int push(lua_State* L, const object& value);

// Reads the top value and removes it.
template <typename T>
T pop(lua_State* L)
{
    T value = read<T>(L, -1);
    lua_pop(L, 1);
    return value;
}
template <>
inline void pop<void>(lua_State* L)
{
    lua_pop(L, 1);
}

// Negative indexes become absolute before anything is pushed.
inline int absIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Reads one field of the table at `index`: false, and `out` unchanged, when the
// value there is not a table or the field is nil.
template <typename T>
bool read_table_var(lua_State* L, int index, int key, T& out)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index))
        return false;
    lua_pushinteger(L, key);
    lua_gettable(L, index);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    out = pop<T>(L);
    return true;
}

template <typename T>
bool read_table_var(lua_State* L, int index, const char* key, T& out)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index))
        return false;
    lua_getfield(L, index, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    out = pop<T>(L);
    return true;
}

template <typename T>
void write_table_var(lua_State* L, int index, int key, const T& value)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index))
        return;
    lua_pushinteger(L, key);
    int n = push(L, value);
    if (n == 1)
        lua_settable(L, index);
    else
        lua_pop(L, n + 1);
}

template <typename T>
void write_table_var(lua_State* L, int index, const char* key, const T& value)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index))
        return;
    int n = push(L, value);
    if (n == 1)
        lua_setfield(L, index, key);
    else
        lua_pop(L, n);
}

}  // namespace las

#endif
