#include "LasEnvironment.h"

#include <cstring>
#include <string>
#include <vector>

#include "BlaPlayer.h"
#include "Context.h"
#include "ClipHandlers.h"
#include "LasCore.h"
#include "LasDisplayApi.h"
#include "LasObjectTable.h"
#include "LasThis.h"
#include "LasStackGuard.h"
#include "Easing.h"
#include "XmlNames.h"

namespace bla {

namespace {

const size_t kNameBuffer = 1024;

struct Preload {
    std::string name;
    lua_CFunction opener;
};

// A function-local list: the shell registers its modules from a static
// initialiser, which may run before this file's own statics exist.
std::vector<Preload>& preloads()
{
    static std::vector<Preload> list;
    return list;
}

CBlaPlayer* player(lua_State* L)
{
    return static_cast<CBlaPlayer*>(las::getPlayerLink(L));
}

void pushNotFound(lua_State* L, const char* name)
{
    lua_pushfstring(L, "Error - file could not find %s.\n", name);
}

// Chunk name of a script file: "@" and the file's path in the package, so the
// compiler and call stacks show "media/script/game.lua:45:" like a file the
// interpreter read itself.
std::string fileChunkName(const char* path)
{
    while (*path == '/')
        ++path;
    return std::string("@") + path;
}

// Reads a whole file through the engine context; false when it cannot be
// opened or reads short.
bool readWholeFile(const char* path, std::vector<char>& data)
{
    IContext* context = GetContext();
    if (!context || !path)
        return false;
    boo::IBaseFile* file = context->OpenFile(path, boo::OPEN_TYPE_READ);
    if (!file)
        return false;
    unsigned long size = file->GetSize();
    data.resize(size);
    unsigned long got = size ? file->Read(data.data(), size) : 0;
    delete file;
    return got == size;
}

int lasTrace(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    CBlaPlayer* owner = player(L);
    if (text && owner)
        owner->OnTrace(text);
    return 0;
}

int lasDofile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    std::vector<char> data;
    if (!readWholeFile(name, data)) {
        pushNotFound(L, name);
        return 1;
    }
    int top = lua_gettop(L);
    las::dobuffer(L, data.data(), data.size(), fileChunkName(name).c_str());
    lua_settop(L, top);
    lua_pushstring(L, name);
    return 1;
}

int lasSendCommand(lua_State* L)
{
    const char* command = luaL_checkstring(L, 1);
    std::vector<int> args;
    if (lua_istable(L, 2))
        args.push_back(2);
    CBlaPlayer* owner = player(L);
    if (owner)
        owner->OnCommand(command, args);
    return 0;
}

int lasGetTime(lua_State* L)
{
    CBlaPlayer* owner = player(L);
    lua_pushnumber(L, owner ? owner->GetTime() : 0.0f);
    return 1;
}

int sysGetTemporaryPath(lua_State* L)
{
    IContext* context = GetContext();
    std::string path = context ? context->GetTemporaryPath() : std::string();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

int sysGetDocumentPath(lua_State* L)
{
    IContext* context = GetContext();
    std::string path = context ? context->GetDocumentPath() : std::string();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

int sysGetResourcePath(lua_State* L)
{
    IContext* context = GetContext();
    std::string path = context ? context->GetResourcePath() : std::string();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

int sysGetDeviceResolution(lua_State* L)
{
    float width = 0, height = 0;
    if (IContext* context = GetContext())
        context->GetDeviceResolution(width, height);
    lua_pushnumber(L, width);
    lua_pushnumber(L, height);
    return 2;
}

const luaL_Reg kSysFunctions[] = {
    {"getTemporaryPath", sysGetTemporaryPath},
    {"getDocumentPath", sysGetDocumentPath},
    {"getResourcePath", sysGetResourcePath},
    {"getDeviceResolution", sysGetDeviceResolution},
    {nullptr, nullptr},
};

// The display classes, in registration order, with their function lists; a
// later list replaces an earlier entry of the same name.
struct ClassLists {
    const char* name;
    const luaL_Reg* lists[3];
};

const ClassLists kClasses[] = {
    {"MovieClip", {lasShapeFunctions, lasClipRectFunctions, lasMovieClipFunctions}},
    {"Sound", {lasSoundFunctions, nullptr, nullptr}},
    {"Symbol", {lasShapeFunctions, lasClipRectFunctions, nullptr}},
    {"Line", {lasShapeFunctions, nullptr, nullptr}},
    {"Polyline", {lasShapeFunctions, lasPolyLineFunctions, nullptr}},
    {"Label", {lasShapeFunctions, lasLabelFunctions, nullptr}},
};

// "print" is the same function as "trace".
const luaL_Reg kGlobalFunctions[] = {
    {"trace", lasTrace},     {"print", lasTrace}, {"dofile", lasDofile}, {"sendCommand", lasSendCommand},
    {"getTime", lasGetTime}, {nullptr, nullptr},
};

void registerClass(lua_State* L, const ClassLists& lists)
{
    luaL_newmetatable(L, lists.name);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    for (const luaL_Reg* list : lists.lists) {
        for (const luaL_Reg* entry = list; entry && entry->name; ++entry) {
            las::pushSelfUpvalues(L);
            lua_pushcclosure(L, entry->func, las::kSelfUpvalues);
            lua_setfield(L, -2, entry->name);
        }
    }
    lua_pop(L, 1);
}

void registerGlobals(lua_State* L)
{
    for (const luaL_Reg* g = kGlobalFunctions; g->name; ++g) {
        const luaL_Reg* first = kGlobalFunctions;
        while (first->func != g->func)
            ++first;
        if (first != g)
            lua_getglobal(L, first->name);
        else
            lua_pushcfunction(L, g->func);
        lua_setglobal(L, g->name);
    }
}

}  // namespace

namespace {

enum Search { kNotFound, kCompiled, kDoesNotCompile };

// Searches every "?" element of path for name. With a file found, the
// compiled chunk or the compiler's message is left on top.
Search searchPath(lua_State* L, const char* path, const char* name)
{
    size_t nameLength = std::strlen(name);
    std::vector<char> data;
    for (const char* element = path; element && *element;) {
        const char* end = std::strchr(element, ';');
        size_t length = end ? static_cast<size_t>(end - element) : std::strlen(element);
        const char* mark = static_cast<const char*>(std::memchr(element, '?', length));
        if (mark) {
            size_t before = static_cast<size_t>(mark - element);
            size_t after = length - before - 1;
            if (before + nameLength + after < kNameBuffer) {
                char candidate[kNameBuffer];
                std::memcpy(candidate, element, before);
                std::memcpy(candidate + before, name, nameLength);
                std::memcpy(candidate + before + nameLength, mark + 1, after);
                candidate[before + nameLength + after] = '\0';
                if (readWholeFile(candidate, data)) {
                    const std::string chunk = fileChunkName(candidate);
                    if (luaL_loadbuffer(L, data.data(), data.size(), chunk.c_str()) != 0) {
                        const std::string message = las::fullChunkMessage(lua_tostring(L, -1), chunk.c_str());
                        lua_pushlstring(L, message.data(), message.size());
                        return kDoesNotCompile;
                    }
                    return kCompiled;
                }
            }
        }
        element = end ? end + 1 : nullptr;
    }
    return kNotFound;
}

Search findModule(lua_State* L, const char* path, const char* name)
{
    const Search found = searchPath(L, path, name);
    if (found != kNotFound || !std::strchr(name, '.'))
        return found;
    // "lib.util" is first looked for as the file "lib.util.lua"; then, as the
    // interpreter's own searchers do, as "lib/util.lua".
    std::string nested(name);
    for (char& c : nested)
        if (c == '.')
            c = '/';
    return searchPath(L, path, nested.c_str());
}

}  // namespace

int lasScriptLoader(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // Kept on the stack while the elements are walked in place: a path of any
    // length is searched completely, only over-long candidates are skipped.
    const char* path = lua_tostring(L, -1);
    switch (findModule(L, path, name)) {
    case kCompiled:
        return 1;
    case kDoesNotCompile:
        // Raised, not returned: the file is there, so "not found" with every
        // searcher's list would mislead. Nothing of C++ is alive in this frame.
        return lua_error(L);
    case kNotFound:
        break;
    }
    lua_pop(L, 2);
    pushNotFound(L, name);
    return 1;
}

lua_State* lasCreateEnvironment()
{
    lua_State* L = las::open();
    las::CheckLuaStackDepth guard(L, 0);

    for (const ClassLists& lists : kClasses)
        registerClass(L, lists);
    registerGlobals(L);
    lasKeepFrameNames(L);

    luaL_openlib(L, "sys", kSysFunctions, 0);
    lua_pop(L, 1);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const Preload& module : preloads()) {
        lua_pushcfunction(L, module.opener);
        lua_setfield(L, -2, module.name.c_str());
    }
    lua_pop(L, 1);

    lua_getfield(L, -1, "loaders");
    int count = static_cast<int>(lua_objlen(L, -1));
    lua_pushcfunction(L, lasScriptLoader);
    lua_rawseti(L, -2, count + 1);
    lua_pop(L, 2);
    return L;
}

void lasRegisterPreload(const char* name, lua_CFunction opener)
{
    for (Preload& module : preloads()) {
        if (module.name == name) {
            module.opener = opener;
            return;
        }
    }
    preloads().push_back(Preload {name, opener});
}

void lasDescribeEnvironment(las::ApiList& api)
{
    for (const luaL_Reg* g = kGlobalFunctions; g->name; ++g)
        api.AddGlobal(g->name);
    for (const char* const* name = kClipGlobals; *name; ++name)
        api.AddGlobal(*name);
    api.AddGlobal("sys");
    api.AddFunctions("module", "sys", kSysFunctions);
    for (const ClassLists& lists : kClasses) {
        for (const luaL_Reg* list : lists.lists)
            api.AddFunctions("class", lists.name, list);
    }
    api.AddNames("handler", "MovieClip", kClipHandlers);
    api.AddConstants("keycode", las::keycode_Reg);
    // Document values that scripts meet through the display items, by the
    // names the XML form reads for them.
    for (INT32 type = 0; type < boo::math::kEaseFunctionCount; ++type) {
        if (const char* name = xml::TweenTypeName(type))
            api.AddConstant("motionTweenType", name, type);
    }
    DWORD bits = 0;
    for (size_t i = 0; const char* word = xml::AlignmentWord(i, bits); ++i)
        api.AddConstant("textAlign", word, bits);
    for (DWORD type = 0; type < 256; ++type) {
        if (const char* name = xml::BlendTypeName(type))
            api.AddConstant("blendType", name, type);
    }
}

}  // namespace bla
