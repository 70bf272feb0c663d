/*
 * Gathers registered names into one flat list in the order they are added and prints that list as
 * text. The public methods walk a list or take a single name, and they all end in the private Add,
 * which drops repeats, so Format never sees the same kind, owner and name twice.
 */
#include "LasApi.h"

#include <cstdio>

namespace las {

void ApiList::Add(const char* kind, const char* owner, const char* name, double value)
{
    // The kind takes part in the comparison, so one name may stand under both a module and a
    // class.
    for (const ApiEntry& entry : entries_) {
        if (entry.kind == kind && entry.owner == owner && entry.name == name)
            return;
    }
    ApiEntry entry;
    entry.kind = kind;
    entry.owner = owner;
    entry.name = name;
    entry.value = value;
    entries_.push_back(entry);
}

void ApiList::AddGlobal(const char* name)
{
    // The owner is an empty text, not null, because Add compares and stores it as a std::string.
    Add("global", "", name, 0.0);
}

void ApiList::AddFunctions(const char* kind, const char* owner, const luaL_Reg* functions)
{
    // A null list counts as an empty one.
    for (const luaL_Reg* f = functions; f && f->name; ++f)
        Add(kind, owner, f->name, 0.0);
}

void ApiList::AddNames(const char* kind, const char* owner, const char* const* names)
{
    for (const char* const* n = names; n && *n; ++n)
        Add(kind, owner, *n, 0.0);
}

void ApiList::AddConstants(const char* table, const enum_Reg* entries)
{
    for (const enum_Reg* e = entries; e && e->name; ++e)
        Add("constant", table, e->name, e->value);
}

void ApiList::AddConstant(const char* table, const char* name, double value)
{
    Add("constant", table, name, value);
}

std::string ApiList::Format() const
{
    std::string out;
    for (const ApiEntry& entry : entries_) {
        out += entry.kind;
        out += '\t';
        out += entry.owner;
        out += '\t';
        out += entry.name;
        if (entry.kind == "constant") {
            char value[32];
            // Seventeen significant digits let a double be read back exactly; the longest such
            // text, as in -1.7976931348623157e+308, fits the buffer with its tab.
            std::snprintf(value, sizeof value, "\t%.17g", entry.value);
            out += value;
        }
        out += '\n';
    }
    return out;
}

}  // namespace las
