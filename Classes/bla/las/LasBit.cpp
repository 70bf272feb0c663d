#include "LasBit.h"

#include <cstdint>
#include <cstring>

namespace las {

namespace {

// Adding 2^52 + 2^51 moves the integer part of any double below 2^51 into the
// low mantissa bits, rounding the fraction to nearest even; the low 32 bits
// are then the value modulo 2^32, also for negative numbers.
uint32_t toBits(lua_State* L, int index)
{
    const double shifted = double(luaL_checknumber(L, index)) + 6755399441055744.0;
    uint64_t raw = 0;
    std::memcpy(&raw, &shifted, sizeof(raw));
    return uint32_t(raw);
}

int pushBits(lua_State* L, uint32_t bits)
{
    lua_pushnumber(L, lua_Number(int32_t(bits)));
    return 1;
}

int bit_tobit(lua_State* L)
{
    return pushBits(L, toBits(L, 1));
}
int bit_bnot(lua_State* L)
{
    return pushBits(L, ~toBits(L, 1));
}

int bit_band(lua_State* L)
{
    uint32_t b = toBits(L, 1);
    for (int i = lua_gettop(L); i > 1; --i)
        b &= toBits(L, i);
    return pushBits(L, b);
}

int bit_bor(lua_State* L)
{
    uint32_t b = toBits(L, 1);
    for (int i = lua_gettop(L); i > 1; --i)
        b |= toBits(L, i);
    return pushBits(L, b);
}

int bit_bxor(lua_State* L)
{
    uint32_t b = toBits(L, 1);
    for (int i = lua_gettop(L); i > 1; --i)
        b ^= toBits(L, i);
    return pushBits(L, b);
}

// Shift and rotate counts use their low five bits only.
int bit_lshift(lua_State* L)
{
    const uint32_t b = toBits(L, 1), n = toBits(L, 2) & 31;
    return pushBits(L, b << n);
}

int bit_rshift(lua_State* L)
{
    const uint32_t b = toBits(L, 1), n = toBits(L, 2) & 31;
    return pushBits(L, b >> n);
}

int bit_arshift(lua_State* L)
{
    const uint32_t b = toBits(L, 1), n = toBits(L, 2) & 31;
    // Written without a signed shift, whose rounding of negative values the
    // language left to the compiler before C++20.
    const uint32_t fill = (b & 0x80000000u) && n ? ~(0xFFFFFFFFu >> n) : 0;
    return pushBits(L, (b >> n) | fill);
}

int bit_rol(lua_State* L)
{
    const uint32_t b = toBits(L, 1), n = toBits(L, 2) & 31;
    return pushBits(L, n ? (b << n) | (b >> (32 - n)) : b);
}

int bit_ror(lua_State* L)
{
    const uint32_t b = toBits(L, 1), n = toBits(L, 2) & 31;
    return pushBits(L, n ? (b >> n) | (b << (32 - n)) : b);
}

int bit_bswap(lua_State* L)
{
    const uint32_t b = toBits(L, 1);
    return pushBits(L, (b >> 24) | ((b >> 8) & 0xFF00u) | ((b & 0xFF00u) << 8) | (b << 24));
}

// tohex(x [, n]): the low |n| hex digits of x (8 when n is absent, at most 8),
// upper case when n is negative.
int bit_tohex(lua_State* L)
{
    uint32_t b = toBits(L, 1);
    // Wide enough that the smallest 32-bit count turns positive.
    int64_t n = lua_isnone(L, 2) ? 8 : int64_t(int32_t(toBits(L, 2)));
    const char* digits = "0123456789abcdef";
    if (n < 0) {
        n = -n;
        digits = "0123456789ABCDEF";
    }
    if (n > 8)
        n = 8;
    char text[8];
    for (int64_t i = n - 1; i >= 0; --i) {
        text[i] = digits[b & 15];
        b >>= 4;
    }
    lua_pushlstring(L, text, size_t(n));
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"tobit", bit_tobit},   {"bnot", bit_bnot},     {"band", bit_band},       {"bor", bit_bor}, {"bxor", bit_bxor},
    {"lshift", bit_lshift}, {"rshift", bit_rshift}, {"arshift", bit_arshift}, {"rol", bit_rol}, {"ror", bit_ror},
    {"bswap", bit_bswap},   {"tohex", bit_tohex},   {nullptr, nullptr},
};

}  // namespace

int open_bit(lua_State* L)
{
    luaL_register(L, "bit", kFunctions);
    return 1;
}

}  // namespace las
