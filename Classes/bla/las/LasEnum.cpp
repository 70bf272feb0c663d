/*
 * Builds script tables whose constants can be read but not assigned. RegisterEnum leaves the
 * visible table E empty and stores the values in its metatable M, so a plain read falls through to
 * enumIndex and a plain assignment to enumNewIndex. RegisterKeyCode must run on a state before its
 * scripts can use the key codes.
 */
#include "LasEnum.h"

#include "LasCore.h"
#include "LasStackGuard.h"

namespace las {

namespace {

// __index(E, key): the value lives in the metatable, not in E, so every read
// comes here.
int enumIndex(lua_State* L)
{
    // The key is copied because lua_rawget replaces it with the result, and the error text still
    // needs the original. The lookup converts nothing: keycode["0"] gives 48, while keycode[0]
    // finds nil and is an error.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        const char* key = lua_tostring(L, 2);
        throwerror(L, "can't find '%s' variable.", key ? key : "?");
        return 0;
    }
    return 1;
}

int enumNewIndex(lua_State* L)
{
    // Strings and numbers yield text here; a key of another type, such as a boolean, gives null
    // and is shown as "?".
    const char* key = lua_tostring(L, 2);
    throwerror(L, "can't set '%s' variable. this is const variable.", key ? key : "?");
    return 0;
}

}  // namespace

void RegisterEnum(lua_State* L, const char* name, const enum_Reg* entries)
{
    CheckLuaStackDepth guard(L, 0);
    lua_newtable(L);  // E
    lua_newtable(L);  // M
    // M has no metatable of its own, so these are plain stores. Null entries publish an empty
    // enum, and a repeated name keeps its last value.
    for (const enum_Reg* entry = entries; entry && entry->name; ++entry) {
        lua_pushnumber(L, entry->value);
        lua_setfield(L, -2, entry->name);
    }
    // This extra reference to M becomes enumIndex's upvalue, leaving M on the stack for the steps
    // below.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, enumIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, enumNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, name);
}

const enum_Reg keycode_Reg[] = {
    {"BACK", 8},       {"TAB", 9},       {"CLEAR ", 12},     {"RETURN", 13},    {"SHIFT", 16},    {"CONTROL", 17},
    {"MENU", 18},      {"PAUSE", 19},    {"CAPITAL", 20},    {"ESCAPE", 27},    {"SPACE", 32},    {"PRIOR", 33},
    {"NEXT", 34},      {"END", 35},      {"HOME", 36},       {"LEFT", 37},      {"UP", 38},       {"RIGHT", 39},
    {"DOWN", 40},      {"SELECT", 41},   {"PRINT", 42},      {"EXECUTE", 43},   {"SNAPSHOT", 44}, {"INSERT", 45},
    {"DELETE", 46},    {"HELP", 47},     {"0", 48},          {"1", 49},         {"2", 50},        {"3", 51},
    {"4", 52},         {"5", 53},        {"6", 54},          {"7", 55},         {"8", 56},        {"9", 57},
    {"A", 65},         {"B", 66},        {"C", 67},          {"D", 68},         {"E", 69},        {"F", 70},
    {"G", 71},         {"H", 72},        {"I", 73},          {"J", 74},         {"K", 75},        {"L", 76},
    {"M", 77},         {"N", 78},        {"O", 79},          {"P", 80},         {"Q", 81},        {"R", 82},
    {"S", 83},         {"T", 84},        {"U", 85},          {"V", 86},         {"W", 87},        {"X", 88},
    {"Y", 89},         {"Z", 90},        {"NUMPAD0", 96},    {"NUMPAD1", 97},   {"NUMPAD2", 98},  {"NUMPAD3", 99},
    {"NUMPAD4", 100},  {"NUMPAD5", 101}, {"NUMPAD6", 102},   {"NUMPAD7", 103},  {"NUMPAD8", 104}, {"NUMPAD9", 105},
    {"MULTIPLY", 106}, {"ADD", 107},     {"SEPARATER", 108}, {"SUBTRACT", 109}, {"DECIMAL", 110}, {"DIVIDE", 111},
    {"F1", 112},       {"F2", 113},      {"F3", 114},        {"F4", 115},       {"F5", 116},      {"F6", 117},
    {"F7", 118},       {"F8", 119},      {"F9", 120},        {"F10", 121},      {"F11", 122},     {"F12", 123},
    {"NUMLOCK", 144},  {nullptr, 0},
};

void RegisterKeyCode(lua_State* L)
{
    RegisterEnum(L, "keycode", keycode_Reg);
}

}  // namespace las
