// The "xml" module table, opened by require "xml": XML files read into
// tables and tables written back as XML files.
#include "XmlModule.h"

#include <fcntl.h>
#include <unistd.h>

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "XmlFile.h"
#include "LasCore.h"
#include "XmlTable.h"

namespace xmlmodule {

namespace {

// Files larger than this are not settings or saved games; they are not read,
// so a script cannot make the module allocate without bound.
const unsigned long kMaxFileSize = 16ul * 1024ul * 1024ul;

// TinyXML compares every attribute with the element's earlier ones; beyond
// this many on one element the file is refused instead of parsed in
// quadratic time.
const int kMaxAttributes = 4096;

const char* const kWriteTooDeep = "LuaXML_WriteNode : recursion too deep";

// Opens the file the script names for writing, as fopen(name, "w") would:
// any path, relative ones from the working folder, created or emptied.
// Not blocking, so that a named pipe without a reader fails instead of
// stalling the game; the file is then written as usual.
FILE* OpenForWriting(const char* name)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "w");
    if (!file)
        close(fd);
    return file;
}

bool Save(const TiXmlDocument& doc, const char* name)
{
    FILE* file = OpenForWriting(name);
    if (!file)
        return false;
    bool ok = doc.SaveFile(file) && !ferror(file);
    ok = fclose(file) == 0 && ok;
    return ok;
}

// Fills the table on top of the stack from the file; false when the file
// nests deeper than the module reads. Errors are raised by the caller, once
// the native objects here are gone: raising does not unwind native frames.
bool ParseInto(lua_State* L, const char* name)
{
    std::string text;
    if (!bla::xml::ReadDeviceText(name, text, kMaxFileSize))
        return true;
    bla::xml::ParseOptions options;
    options.maxDepth = kMaxDepth;
    options.maxAttributes = kMaxAttributes;
    TiXmlDocument doc;
    switch (bla::xml::ParseText(text.data(), text.size(), doc, options)) {
    case bla::xml::kParsed:
    case bla::xml::kNoRoot:
        return FillTable(L, &doc);
    case bla::xml::kTooDeep:
        return false;
    default:
        return true;
    }
}

// A name with a zero byte inside would name another file than the script's.
bool IsWholeName(const char* name, size_t length)
{
    return std::strlen(name) == length;
}

int parseFile(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    lua_newtable(L);
    if (IsWholeName(name, length) && !ParseInto(L, name))
        luaL_error(L, "stack overflow (%s)", kRecursionTooDeep);
    return 1;
}

int writeFile(lua_State* L)
{
    if (!lua_istable(L, 1)) {
        las::throwerror(L, "checktable");
        lua_pushboolean(L, 0);
        return 1;
    }
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    bool tooDeep = false, saved = false;
    {
        TiXmlDocument doc(name);
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1) && !WriteElement(L, lua_gettop(L), &doc)) {
                lua_pop(L, 2);
                tooDeep = true;
                break;
            }
            lua_pop(L, 1);
        }
        if (!tooDeep && IsWholeName(name, length))
            saved = Save(doc, name);
    }
    if (tooDeep)
        luaL_error(L, "stack overflow (%s)", kWriteTooDeep);
    lua_pushboolean(L, saved ? 1 : 0);
    return 1;
}

const luaL_Reg kModuleFunctions[] = {
    {"parseFile", parseFile},
    {"writeFile", writeFile},
    {nullptr, nullptr},
};

}  // namespace

void DescribeApi(las::ApiList& api)
{
    api.AddFunctions("module", "xml", kModuleFunctions);
}

}  // namespace xmlmodule

extern "C" int luaopen_xml(lua_State* L)
{
    luaL_openlib(L, "xml", xmlmodule::kModuleFunctions, 0);
    return 1;
}
