#include "LasCore.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "BooAssert.h"
#include "LasState.h"

// The packaged headers of the socket cores pull in private headers that are not
// installed; the two openers are all this layer needs from them.
#ifdef VELMORA_OWN_BIT
#include "LasBit.h"
#endif
extern "C" {
#if !defined(VELMORA_LUAJIT) && !defined(VELMORA_OWN_BIT)
#include <lua-bitop.h>
#endif
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace las {

int errfunc = 0;

namespace {

// Depth of this layer's own protected calls. Raising is only safe while one of
// them runs; outside (frame processing of the display tree) errors are reported
// and the native caller carries on.
int s_protectedDepth = 0;

const size_t kMessageSize = 4096;

void vformat(char (&buffer)[kMessageSize], const char* format, va_list args)
{
    int n = std::vsnprintf(buffer, kMessageSize, format, args);
    if (n < 0)
        buffer[0] = '\0';
}

// Addresses in the stack dump: zero-padded hexadecimal after "0x".
unsigned long address(const void* p)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

const char* errorText(lua_State* L, int index, char (&buffer)[kMessageSize])
{
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return lua_tostring(L, index);
    std::snprintf(buffer, kMessageSize, "(error object is a %s value)", luaL_typename(L, index));
    return buffer;
}

// Script-level pcall: it runs its function without a message handler, so
// errors raised by native code inside it must be reported (and the native
// caller carry on), exactly as outside any script call. The depth is reset for
// the duration and restored afterwards; otherwise this is the standard pcall.
int scriptPcall(lua_State* L)
{
    luaL_checkany(L, 1);
    int saved = s_protectedDepth;
    s_protectedDepth = 0;
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    s_protectedDepth = saved;
    if (status != 0)
        checkWatchdog(L);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

// The library's xpcall, with the watchdog's check on return.
int scriptXpcall(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_toboolean(L, 1) == 0)
        checkWatchdog(L);
    return lua_gettop(L);
}

}  // namespace

namespace {

// The handler closure is made once per state and kept in the registry: pushing
// a new C function for every call would allocate on the tick path.
char s_handlerKey;

void pushHandler(lua_State* L)
{
    if (pushKept(L, &s_handlerKey)) {
        if (lua_tocfunction(L, -1) == on_error)
            return;
        lua_pop(L, 1);
    }
    lua_pushlightuserdata(L, &s_handlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, on_error);
        lua_pushlightuserdata(L, &s_handlerKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -1);
    keep(L, &s_handlerKey);
}

}  // namespace

lua_State* open()
{
    lua_State* L = newState();
    luaL_openlibs(L);
    lua_register(L, "pcall", scriptPcall);
    lua_getglobal(L, "xpcall");
    lua_pushcclosure(L, scriptXpcall, 1);
    lua_setglobal(L, "xpcall");
    installThreadTracking(L);
    installFinalizerGuard(L);
    installCompilerGuard(L);

    // The opener registers the global "bit"; its table is kept at index 1,
    // below the message handler. Lua 5.1's packaged opener also leaves its
    // self-test number beneath the table, LuaJIT's opener and the engine's own
    // (builds without LuaBitOp) only the table, so the table is taken from the
    // global.
#ifdef VELMORA_OWN_BIT
    las::open_bit(L);
#else
    luaopen_bit(L);
#endif
    lua_getglobal(L, "bit");
    lua_replace(L, 1);
    lua_settop(L, 1);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_pop(L, 2);

    lua_pushcfunction(L, on_error);
    errfunc = lua_gettop(L);
    // Made now, so that entering a protected call later allocates nothing
    // before the call is protected.
    pushHandler(L);
    lua_pop(L, 1);
    return L;
}

void close(lua_State*& L)
{
    if (L)
        closeState(L);
    L = nullptr;
}

int pcall(lua_State* L, int nargs, int nresults)
{
    // Stack indexes are relative to the running C function, so the handler at
    // `errfunc` is only reachable by that index from native code outside any
    // script call: there (every handler of a tick) it is used where it lies.
    // Inside one (a class function that adds items, whose onLoad runs here)
    // index 2 is one of that function's own slots; the handler is therefore
    // placed below the called function for the duration of the call.
    int function = lua_gettop(L) - nargs;
    const bool below =
        scriptNesting() == 0 && errfunc > 0 && function > errfunc && lua_tocfunction(L, errfunc) == on_error;
    int handler = errfunc;
    if (!below) {
        handler = function;
        pushHandler(L);
        lua_insert(L, function);
    }
    int status;
    {
        ScriptEntry entry(L);
        ++s_protectedDepth;
        status = lua_pcall(L, nargs, nresults, handler);
        --s_protectedDepth;
    }
    if (!below)
        lua_remove(L, function);
    if (status == LUA_ERRMEM || status == LUA_ERRERR) {
        // The interpreter calls no message handler for these: the report is
        // made here, and the value left is nil as after any failed call.
        lua_pop(L, 1);
        print_error(L, "%s", status == LUA_ERRMEM ? "not enough memory" : "error in error handling");
        lua_pushnil(L);
    }
    return status;
}

bool isHandlerActive(lua_State* L)
{
    // A coroutine runs only inside a resume, which catches what it raises; the
    // main thread is protected only while it runs one of this layer's calls,
    // not while it waits for a coroutine to yield.
    lua_State* running = runningThread(L);
    if (L != running)
        return false;
    if (L != mainThread(L))
        return true;
    return s_protectedDepth > 0;
}

namespace {

// The chunk id the interpreter puts in front of messages (luaO_chunkid).
std::string chunkId(const char* source)
{
    const size_t room = LUA_IDSIZE - 1;
    if (*source == '=')
        return std::string(source + 1).substr(0, room);
    if (*source == '@') {
        const std::string file(source + 1);
        const size_t fileRoom = LUA_IDSIZE - sizeof(" '...' ");
        return file.size() > fileRoom ? "..." + file.substr(file.size() - fileRoom) : file;
    }
    return std::string();
}

}  // namespace

std::string fullChunkMessage(const char* message, const char* source)
{
    if (!message)
        return std::string();
    if (!source || (*source != '=' && *source != '@'))
        return message;
    const std::string cut = chunkId(source);
    const std::string whole(source + 1);
    if (cut == whole || std::strncmp(message, cut.c_str(), cut.size()) != 0 || message[cut.size()] != ':')
        return message;
    return whole + (message + cut.size());
}

std::string callerLocation(lua_State* L)
{
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline < 0)
            continue;
        const char* source = ar.source;
        std::string where = (*source == '=' || *source == '@') ? std::string(source + 1) : std::string(ar.short_src);
        return where + ":" + std::to_string(ar.currentline);
    }
    return std::string();
}

void dobuffer(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    if (luaL_loadbuffer(L, buffer, length, chunkName ? chunkName : "dobuffer()") != 0) {
        char text[kMessageSize];
        print_error(L, "%s", fullChunkMessage(errorText(L, -1, text), chunkName).c_str());
        lua_pop(L, 1);
        return;
    }
    if (pcall(L, 0, 0) != 0)
        lua_pop(L, 1);
}

void dostring(lua_State* L, const char* text)
{
    dobuffer(L, text, text ? std::strlen(text) : 0, nullptr);
}

namespace {
// Registry key of the compiled-chunk table: action text -> function. Texts are
// interned strings, so finding a known text allocates nothing.
char s_chunksKey;
char s_namedChunksKey;
}  // namespace

void dostringonce(lua_State* L, const char* text, const char* chunkName)
{
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    // Named chunks: name -> (text -> function), apart from the unnamed ones.
    char* key = chunkName ? &s_namedChunksKey : &s_chunksKey;
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (chunkName) {
        lua_pushstring(L, chunkName);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, chunkName);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
    }
    lua_pushlstring(L, text, length);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, text, length, chunkName ? chunkName : "dobuffer()") != 0) {
            char message[kMessageSize];
            print_error(L, "%s", fullChunkMessage(errorText(L, -1, message), chunkName).c_str());
            lua_pop(L, 2);
            return;
        }
        lua_pushlstring(L, text, length);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    // A chunk that changed its own environment last time starts afresh.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfenv(L, -2);
    if (pcall(L, 0, 0) != 0)
        lua_pop(L, 1);
}

void dofile(lua_State* L, const char* fileName)
{
    if (luaL_loadfile(L, fileName) != 0) {
        char text[kMessageSize];
        const char* message = errorText(L, -1, text);
        // Copied out first: raising leaves this frame with the message still on the stack.
        char copy[kMessageSize];
        std::snprintf(copy, sizeof(copy), "%s", message);
        lua_pop(L, 1);
        throwerror(L, "%s", copy);
        return;
    }
    if (pcall(L, 0, 0) != 0)
        lua_pop(L, 1);
}

int on_error(lua_State* L)
{
    char text[kMessageSize];
    // The message's position names one of the functions on the stack.
    std::string message = errorText(L, -1, text);
    lua_Debug at;
    for (int level = 0; lua_getstack(L, level, &at); ++level) {
        lua_getinfo(L, "S", &at);
        const std::string whole = fullChunkMessage(message.c_str(), at.source);
        if (whole != message) {
            message = whole;
            break;
        }
    }
    print_error(L, "%s", message.c_str());

    // A runaway recursion is thousands of levels deep; its report keeps the
    // levels where it started and where it ended and counts the rest.
    const int kHeadLevels = 40;
    const int kTailLevels = 20;
    lua_Debug ar;
    int depth = 0;
    while (lua_getstack(L, depth, &ar))
        ++depth;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (depth > kHeadLevels + kTailLevels && level == kHeadLevels) {
            print_error(L, "\t... %d more levels ...", depth - kHeadLevels - kTailLevels);
            level = depth - kTailLevels - 1;
            continue;
        }
        lua_getinfo(L, "nSlu", &ar);
#ifdef VELMORA_LUAJIT
        // Level 0 is this handler. Lua 5.1 never finds a name for it; LuaJIT
        // names it after the metamethod whose failure called it ("__index").
        if (level == 0)
            ar.name = nullptr;
#endif
        if (level == 0)
            print_error(L, "\t<call stack>");
        const char* prefix = level == 0 ? "->\t" : "\t";
        if (ar.name)
            print_error(L, "%s%s() : line %d [%s : line %d]", prefix, ar.name, ar.currentline, ar.source,
                        ar.linedefined);
        else
            print_error(L, "%sunknown : line %d [%s : line %d]", prefix, ar.currentline, ar.source, ar.linedefined);
    }
    return 0;
}

namespace {

// A coroutine's functions run on a thread of their own, whose address is not
// the key of the player link. The link is therefore also kept in the registry,
// which every thread of the state shares.
char s_linkKey;
char s_sinkKey;

// Pushes the link value: the owner as light userdata, false once detached, or
// nil when the state never had one.
void pushPlayerLink(lua_State* L)
{
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &s_linkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void storePlayerLink(lua_State* L)
{
    lua_pushlightuserdata(L, L);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushlightuserdata(L, &s_linkKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
}

}  // namespace

void* getPlayerLink(lua_State* L)
{
    pushPlayerLink(L);
    void* player = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return player;
}

void setPlayerLink(lua_State* L, void* player, ErrorSink sink)
{
    BOO_ASSERT(sink);
    // A function pointer is not a light userdata's kind of value: it is kept
    // in a small block the state owns.
    lua_pushlightuserdata(L, &s_sinkKey);
    *static_cast<ErrorSink*>(lua_newuserdata(L, sizeof(ErrorSink))) = sink;
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, player);
    storePlayerLink(L);
}

void detachPlayerLink(lua_State* L)
{
    lua_pushboolean(L, 0);
    storePlayerLink(L);
}

void print_error(lua_State* L, const char* format, ...)
{
    pushPlayerLink(L);
    bool detached = lua_type(L, -1) == LUA_TBOOLEAN;
    lua_pop(L, 1);
    if (detached)
        return;

    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    vformat(text, format, args);
    va_end(args);

    void* player = getPlayerLink(L);
    BOO_ASSERT_IN("Classes/bla/BlaPlayer", player);
    lua_pushlightuserdata(L, &s_sinkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void* block = lua_touserdata(L, -1);
    ErrorSink sink = block ? *static_cast<ErrorSink*>(block) : nullptr;
    lua_pop(L, 1);
    BOO_ASSERT(sink);
    sink(player, text);
}

void throwerror(lua_State* L, const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    vformat(text, format, args);
    va_end(args);

    if (isHandlerActive(L))
        luaL_error(L, "%s", text);
    else
        print_error(L, "%s", text);
}

namespace {

const int kIndexChainLimit = 100;
const char kIndexName[] = "__index";

int indexProtected(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int newindexProtected(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

}  // namespace

namespace {

void pushKey(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
}

void pushKey(lua_State* L, Name key)
{
    pushName(L, key.text);
}

// Leaves the value on top; true when it is a miss found through tables
// alone, without a function deciding.
template <typename Key>
bool getfieldOf(lua_State* L, int index, Key key)
{
    index = absIndex(L, index);
    int step = 0;
    if (lua_istable(L, index)) {
        // The first step reads the table in its own slot: most look-ups (a
        // clip's handler) end there.
        pushKey(L, key);
        lua_rawget(L, index);
        if (!lua_isnil(L, -1))
            return false;
        if (!lua_getmetatable(L, index))
            return true;
        pushName(L, kIndexName);
        lua_rawget(L, -2);
        // Now: nil, metatable, __index.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 2);
            return true;
        }
        if (lua_istable(L, -1)) {
            lua_replace(L, -3);
            lua_pop(L, 1);
            step = 1;
        } else {
            // A function decides, called on the table itself.
            lua_pop(L, 3);
            lua_pushvalue(L, index);
            step = kIndexChainLimit;
        }
    } else {
        lua_pushvalue(L, index);
    }
    for (; step < kIndexChainLimit && lua_istable(L, -1); ++step) {
        pushKey(L, key);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return lua_isnil(L, -1) != 0;
        }
        pushName(L, kIndexName);
        lua_rawget(L, -2);
        // Now: table, nil, metatable, __index.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 4);
            lua_pushnil(L);
            return true;
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 3);
            break;
        }
        lua_replace(L, -4);
        lua_pop(L, 2);
    }
    // A function (or a value with a metatable of its own) decides: that is
    // script code.
    int value = lua_gettop(L);
    lua_pushcfunction(L, indexProtected);
    lua_insert(L, value);
    pushKey(L, key);
    if (pcall(L, 2, 1) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return false;
}

// Handler names that a metatable's chain of tables does not have, found
// outside every script call: the tick asks every clip for handlers most
// clips never get, through the same class tables. An entry holds until a
// script runs (only scripts change tables; the engine only adds its own
// items' entries) and only for tables without a field of that name.
struct Miss {
    lua_State* L;
    const char* name;
    const void* metatable;
    unsigned int runs;
};
const int kMisses = 16;
Miss s_misses[kMisses];

Miss& missSlot(const char* name, const void* metatable)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(name) ^ (reinterpret_cast<uintptr_t>(metatable) >> 4);
    return s_misses[(bits ^ (bits >> 9)) % kMisses];
}

}  // namespace

void getfield(lua_State* L, int index, const char* key)
{
    getfieldOf(L, index, key);
}

void getfield(lua_State* L, int index, Name key)
{
    index = absIndex(L, index);
    if (!lua_istable(L, index)) {
        getfieldOf(L, index, key);
        return;
    }
    pushName(L, key.text);
    lua_rawget(L, index);
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, index))
        return;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 2);
    if (scriptNesting() != 0) {
        getfieldOf(L, index, key);
        return;
    }
    Miss& slot = missSlot(key.text, metatable);
    const unsigned int runs = scriptRuns();
    if (slot.L == L && slot.name == key.text && slot.metatable == metatable && slot.runs == runs) {
        lua_pushnil(L);
        return;
    }
    if (getfieldOf(L, index, key) && scriptRuns() == runs)
        slot = Miss {L, key.text, metatable, runs};
}

void setfield(lua_State* L, int index, const char* key)
{
    index = absIndex(L, index);
    bool raw = false;
    if (lua_istable(L, index)) {
        lua_pushstring(L, key);
        lua_rawget(L, index);
        raw = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!raw && lua_getmetatable(L, index)) {
            lua_pushliteral(L, "__newindex");
            lua_rawget(L, -2);
            raw = lua_isnil(L, -1);
            lua_pop(L, 2);
        } else if (!raw) {
            raw = true;
        }
    }
    if (raw) {
        lua_pushstring(L, key);
        lua_insert(L, -2);
        lua_rawset(L, index);
        return;
    }
    int value = lua_gettop(L);
    lua_pushcfunction(L, newindexProtected);
    lua_pushvalue(L, index);
    lua_pushstring(L, key);
    lua_pushvalue(L, value);
    if (pcall(L, 3, 0) != 0)
        lua_pop(L, 1);
    lua_pop(L, 1);
}

void enum_stack(lua_State* L)
{
    int top = lua_gettop(L);
    print_error(L, "Type:%d", top);
    for (int i = 1; i <= top; ++i) {
        int type = lua_type(L, i);
        const char* name = lua_typename(L, type);
        switch (type) {
        case LUA_TBOOLEAN:
            print_error(L, "\t%s\t%s", name, lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TLIGHTUSERDATA:
        case LUA_TTABLE:
        case LUA_TUSERDATA:
            print_error(L, "\t%s\t0x%08lx", name, address(lua_topointer(L, i)));
            break;
        case LUA_TNUMBER:
            print_error(L, "\t%s\t%f", name, lua_tonumber(L, i));
            break;
        case LUA_TSTRING:
            print_error(L, "\t%s\t%s", name, lua_tostring(L, i));
            break;
        case LUA_TFUNCTION:
            print_error(L, "\t%s()\t0x%08lx", name, address(lua_topointer(L, i)));
            break;
        default:
            print_error(L, "\t%s", name);
            break;
        }
    }
}

void meta_push(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
}

}  // namespace las
