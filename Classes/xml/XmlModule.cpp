// The "xml" module table, opened by require "xml": XML files read into
// tables and tables written back as XML files.
#include "XmlModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "BlaXml.h"
#include "LasCore.h"
#include "WritablePath.h"
#include "XmlModule.h"
#include "XmlTable.h"

namespace xmlmodule {

namespace {

// Files larger than this are not settings or saved games; they are not read,
// so a script cannot make the module allocate without bound.
const off_t kMaxFileSize = 16 * 1024 * 1024;

// TinyXML compares every attribute with the element's earlier ones; beyond
// this many on one element the file is refused instead of parsed in
// quadratic time.
const int kMaxAttributes = 4096;

const char* const kWriteTooDeep = "LuaXML_WriteNode : recursion too deep";

// The whole content of a plain file of the device, line ends turned into
// line feeds and cut at the first zero byte, as TinyXML's own file loading
// does. False for anything that is not a readable plain file of bounded size.
bool ReadDeviceFile(const char* name, std::string& text)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        close(fd);
        return false;
    }
    std::string raw(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < raw.size()) {
        const ssize_t n = read(fd, &raw[done], raw.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != raw.size())
        return false;

    text.clear();
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        if (raw[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text.push_back(raw[i]);
        }
    }
    return true;
}

bool Save(const TiXmlDocument& doc, const char* name)
{
    FILE* file = OpenWritableFile(name, GetWritableFolders());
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
    if (!ReadDeviceFile(name, text))
        return true;
    // The limits are checked on the text as the parser will read it, without
    // a byte order mark (which the parser only uses to detect UTF-8).
    const char* scan = text.c_str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        scan += 3;
    if (!bla::xml::WithinParserLimits(scan, INT_MAX, INT_MAX))
        return true;
    if (!bla::xml::WithinParserLimits(scan, kMaxDepth, INT_MAX))
        return false;
    if (!bla::xml::WithinParserLimits(scan, INT_MAX, kMaxAttributes))
        return true;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error())
        return true;
    return FillTable(L, &doc);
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
            if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1) &&
                !WriteElement(L, lua_gettop(L), &doc)) {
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
