#ifndef LAS_API_H
#define LAS_API_H

// The script interface as the runtime registers it, read from the same tables
// the registration uses: every global, module function, class function,
// handler and constant. `velmora --api` prints it, and the documentation is
// checked against it.
#include <string>
#include <vector>

#include "LasEnum.h"
#include "LasLua.h"

namespace las {

// One registered name. `kind` is "global", "module", "class", "handler" or
// "constant"; `owner` the module, class, or object whose handler it is (empty
// for a global); `value` is set for constants only.
struct ApiEntry {
    std::string kind;
    std::string owner;
    std::string name;
    double value = 0.0;
};

class ApiList {
public:
    void AddGlobal(const char* name);
    // The functions of a registration list (ended by a null name). A name the
    // owner already has is kept once, as a later registration replaces it.
    void AddFunctions(const char* kind, const char* owner, const luaL_Reg* functions);
    // Names of a null-terminated list.
    void AddNames(const char* kind, const char* owner, const char* const* names);
    void AddConstants(const char* table, const enum_Reg* entries);
    void AddConstant(const char* table, const char* name, double value);

    const std::vector<ApiEntry>& Entries() const { return entries_; }

    // One line per entry, fields separated by tabs (names may hold blanks):
    // kind, owner, name, and for constants the value.
    std::string Format() const;

private:
    void Add(const char* kind, const char* owner, const char* name, double value);
    std::vector<ApiEntry> entries_;
};

}  // namespace las

#endif
