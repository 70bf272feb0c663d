// The "bit" library of the web runtime against LuaBitOp itself: one list of
// cases (fixtures/bit_cases.lua) must hold for both, and for the web build.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "LasBit.h"

// LuaJIT has LuaBitOp built in; its opener comes with the VM's own headers.
#if !defined(VELMORA_OWN_BIT) && !defined(VELMORA_LUAJIT)
extern "C" {
#include <lua-bitop.h>
}
#endif

namespace {

const std::string kCases = std::string(VELMORA_TEST_DATA) + "/scripting/fixtures/bit_cases.lua";

struct Opener {
    const char* name;
    int (*open)(lua_State*);
};

void PrintTo(const Opener& opener, std::ostream* out)
{
    *out << opener.name;
}

class BitTest : public ::testing::TestWithParam<Opener> { };

TEST_P(BitTest, EveryCaseGivesLuaBitOpsResult)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    GetParam().open(L);
    ASSERT_TRUE(lua_istable(L, -1)) << "the opener leaves the library's table on top";
    lua_getglobal(L, "bit");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the table is the global \"bit\"";
    lua_settop(L, 0);
    lua_pushstring(L, GetParam().name);
    lua_setglobal(L, "bitLibrary");

    ASSERT_EQ(0, luaL_dofile(L, kCases.c_str())) << lua_tostring(L, -1);
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_EQ("", std::string(lua_tostring(L, -1)));
    lua_close(L);
}

// Builds without LuaBitOp (the web runtime's unit tests) check the own library alone.
#if defined(VELMORA_LUAJIT)
#define VELMORA_LUABITOP_CASE Opener {"LuaJIT", luaopen_bit},
#elif !defined(VELMORA_OWN_BIT)
#define VELMORA_LUABITOP_CASE Opener {"LuaBitOp", luaopen_bit},
#else
#define VELMORA_LUABITOP_CASE
#endif
INSTANTIATE_TEST_SUITE_P(Library, BitTest, ::testing::Values(VELMORA_LUABITOP_CASE Opener {"own", las::open_bit}),
                         [](const ::testing::TestParamInfo<Opener>& info) { return std::string(info.param.name); });

}  // namespace
