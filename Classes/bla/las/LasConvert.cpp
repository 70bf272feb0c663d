/*
 * Moves single values between the interpreter's stack and native types, one read specialisation
 * and one push overload per type. Integer reads share one conversion to 64 bits and then cut the
 * result to their own width, so too large a number wraps instead of failing. Points and rectangles
 * lie in consecutive slots, while a matrix is one table with the keys 1 to 9. Reads leave the
 * value in its slot, and pushes report how many slots they filled, which callers add up as
 * argument or result counts.
 */
#include "LasConvert.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace las {

namespace {

// Truncation toward zero, as the interpreter converts; numbers outside the
// 64-bit range (and NaN) read as 0 instead of an undefined conversion. The
// width is 64 bits everywhere, not the interpreter's lua_Integer, which is 32
// bits on 32-bit hosts (wasm32, armhf): a colour such as 0xFF30C030 does not
// fit there, and the narrowing cast of such a double is undefined.
int64_t toInteger(lua_State* L, int index)
{
    // Gives 0 for anything that is neither a number nor a numeric string.
    lua_Number n = lua_tonumber(L, index);
    // Written as a negated range test because every comparison with NaN is false, so NaN lands
    // here too. The limits lie just inside the 64-bit range, which ends near 9.22e18.
    if (!(n > -9.0e18 && n < 9.0e18))
        return 0;
    return static_cast<int64_t>(n);
}

}  // namespace

template <>
char read<char>(lua_State* L, int index)
{
    // Only the low byte counts: 300 reads as 44.
    return static_cast<char>(toInteger(L, index) & 0xff);
}
template <>
signed char read<signed char>(lua_State* L, int index)
{
    return static_cast<signed char>(toInteger(L, index) & 0xff);
}
template <>
unsigned char read<unsigned char>(lua_State* L, int index)
{
    return static_cast<unsigned char>(toInteger(L, index) & 0xff);
}
template <>
short read<short>(lua_State* L, int index)
{
    // Wraps at 16 bits: 40000 reads as -25536.
    return static_cast<short>(static_cast<uint16_t>(toInteger(L, index)));
}
template <>
unsigned short read<unsigned short>(lua_State* L, int index)
{
    return static_cast<unsigned short>(toInteger(L, index));
}
template <>
int read<int>(lua_State* L, int index)
{
    // A colour given as 0xffffffff arrives here as -1, with the same 32 bits.
    return static_cast<int>(toInteger(L, index));
}
template <>
unsigned int read<unsigned int>(lua_State* L, int index)
{
    // Colours arrive as numbers up to 0xffffffff and as negative literals alike.
    return static_cast<unsigned int>(static_cast<uint64_t>(toInteger(L, index)));
}
template <>
long read<long>(lua_State* L, int index)
{
    // The width of long depends on the platform; where it has 32 bits, the upper half is dropped.
    return static_cast<long>(toInteger(L, index));
}
template <>
unsigned long read<unsigned long>(lua_State* L, int index)
{
    return static_cast<unsigned long>(toInteger(L, index));
}
template <>
float read<float>(lua_State* L, int index)
{
    // Numbers beyond the float range become infinities instead of an undefined
    // narrowing.
    lua_Number n = lua_tonumber(L, index);
    // NaN fails both range tests and passes through the cast as NaN.
    if (n > FLT_MAX)
        return HUGE_VALF;
    if (n < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(n);
}
template <>
double read<double>(lua_State* L, int index)
{
    return static_cast<double>(lua_tonumber(L, index));
}
template <>
bool read<bool>(lua_State* L, int index)
{
    // Booleans need their own branch, since lua_tonumber yields 0 for true as well as for false.
    // Other values count by number: 0, nil and non-numeric text are false.
    if (lua_type(L, index) == LUA_TBOOLEAN)
        return lua_toboolean(L, index) != 0;
    return lua_tonumber(L, index) != 0;
}
template <>
const char* read<const char*>(lua_State* L, int index)
{
    // The text belongs to the interpreter and lasts only while the string value is still
    // referenced there. A number in the slot is itself changed into a string by this call.
    return lua_tostring(L, index);
}
template <>
char* read<char*>(lua_State* L, int index)
{
    // The cast only satisfies callers that take a char*; the text must not be written to, as the
    // interpreter shares equal strings.
    return const_cast<char*>(lua_tostring(L, index));
}
template <>
void* read<void*>(lua_State* L, int index)
{
    return lua_touserdata(L, index);
}
template <>
boo::TPOINT<float> read<boo::TPOINT<float>>(lua_State* L, int index)
{
    // With -1, the next index would be 0, which is no slot; made absolute, it is the empty slot
    // above the top and y reads as 0.
    index = absIndex(L, index);
    return boo::TPOINT<float>(read<float>(L, index), read<float>(L, index + 1));
}
template <>
boo::TSRECT<float> read<boo::TSRECT<float>>(lua_State* L, int index)
{
    index = absIndex(L, index);
    return boo::TSRECT<float>(read<float>(L, index), read<float>(L, index + 1), read<float>(L, index + 2),
                              read<float>(L, index + 3));
}
template <>
boo::TMATRIX3D<float> read<boo::TMATRIX3D<float>>(lua_State* L, int index)
{
    boo::TMATRIX3D<float> m;
    float* elements = m.Data();
    // A key that is nil, or a value that is no table, leaves the element as the constructor set
    // it.
    for (int key = 1; key <= 9; ++key)
        read_table_var(L, index, key, elements[key - 1]);
    return m;
}
template <>
object read<object>(lua_State* L, int index)
{
    return object(L, index);
}

int push(lua_State* L, char value)
{
    // Bytes go out as 0 to 255, whatever the sign of char: -1 is pushed as 255, which read turns
    // back into the same byte.
    lua_pushinteger(L, static_cast<unsigned char>(value));
    return 1;
}
int push(lua_State* L, signed char value)
{
    lua_pushinteger(L, static_cast<unsigned char>(value));
    return 1;
}
int push(lua_State* L, unsigned char value)
{
    lua_pushinteger(L, value);
    return 1;
}
int push(lua_State* L, short value)
{
    lua_pushinteger(L, value);
    return 1;
}
int push(lua_State* L, unsigned short value)
{
    lua_pushinteger(L, value);
    return 1;
}
int push(lua_State* L, int value)
{
    lua_pushinteger(L, value);
    return 1;
}
int push(lua_State* L, unsigned int value)
{
    // Pushed as a double, since lua_Integer may have 32 bits and would turn values above
    // 0x7fffffff negative.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}
int push(lua_State* L, long value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}
int push(lua_State* L, unsigned long value)
{
    // A double holds whole numbers exactly up to 2^53; larger ones are rounded.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}
int push(lua_State* L, float value)
{
    lua_pushnumber(L, value);
    return 1;
}
int push(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 1;
}
int push(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
int push(lua_State* L, const char* value)
{
    // Null becomes nil, matching read, which gives null for nil; lua_pushstring makes its own copy
    // of the text.
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
    return 1;
}
int push(lua_State* L, const boo::TPOINT<float>& value)
{
    // The order and the count must agree with read and slots for this type, or later arguments
    // shift.
    lua_pushnumber(L, value.x);
    lua_pushnumber(L, value.y);
    return 2;
}
int push(lua_State* L, const boo::TSRECT<float>& value)
{
    lua_pushnumber(L, value.x);
    lua_pushnumber(L, value.y);
    lua_pushnumber(L, value.width);
    lua_pushnumber(L, value.height);
    return 4;
}
int push(lua_State* L, const boo::TMATRIX3D<float>& value)
{
    // Room for nine array elements is made at once, so filling the table does not grow it.
    lua_createtable(L, 9, 0);
    const float* elements = value.Data();
    for (int key = 1; key <= 9; ++key) {
        lua_pushnumber(L, elements[key - 1]);
        // Takes the number off the stack, which leaves the table on top for the next round.
        lua_rawseti(L, -2, key);
    }
    return 1;
}
int push(lua_State* L, const object& value)
{
    return value.push(L);
}

}  // namespace las
