#ifndef LAS_ENUM_H
#define LAS_ENUM_H

#include "LasLua.h"

namespace las {

// One entry of a read-only enum table; arrays end with a null name.
struct enum_Reg {
    const char* name;
    double value;
};

// Publishes `entries` as the read-only global table `name`: unknown keys and
// every assignment are script errors.
void RegisterEnum(lua_State* L, const char* name, const enum_Reg* entries);

// The key codes carried by key events (Windows virtual-key values).
extern const enum_Reg keycode_Reg[];

// Publishes the key codes as the global "keycode".
void RegisterKeyCode(lua_State* L);

}  // namespace las

#endif
