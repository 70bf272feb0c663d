#include "LasState.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LasBlockPool.h"
#include "LasCore.h"

#ifdef VELMORA_LUAJIT
extern "C" {
#include <luajit.h>
}
#endif

namespace las {

namespace {

// Room for the values kept by `keep`: the names and tables of the frame path
// take a few dozen; a full table only sends the rest back to the slow path.
const int kKeptSlots = 64;

struct KeptSlot {
    const void* id;
    int ref;
};

struct StateInfo {
    size_t used;
    size_t limit;
    lua_State* main;
    lua_State* running;
    bool compilerOff;
    KeptSlot kept[kKeptSlots];
    BlockPool pool;  // the state's small blocks (only with our allocator)
};

void clearKept(StateInfo* state)
{
    for (KeptSlot& slot : state->kept) {
        slot.id = nullptr;
        slot.ref = LUA_NOREF;
    }
}

// First slot to look at for `id`: static objects lie a few bytes apart.
int keptHome(const void* id)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(id);
    return static_cast<int>((bits ^ (bits >> 7)) % kKeptSlots);
}

// Depth of the engine's protected calls into scripts, and of the engine
// sections open inside the innermost one.
int s_scriptCalls = 0;
int s_sections = 0;

double s_timeout = 0.0;
bool s_deadlineArmed = false;
std::chrono::steady_clock::time_point s_deadline;

// Instructions between two looks at the clock: a fraction of a millisecond of
// script time, and no measurable cost.
const int kWatchdogCount = 10000;

char s_infoKey;

void* budgetedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    StateInfo* info = static_cast<StateInfo*>(ud);
    if (nsize == 0) {
        info->pool.Free(ptr, osize);
        info->used -= ptr ? osize : 0;
        return nullptr;
    }
    const size_t old = ptr ? osize : 0;
    if (nsize > old && info->limit) {
        const bool scriptOnly = s_scriptCalls > 0 && s_sections == 0;
        const size_t cap = info->limit + (scriptOnly ? 0 : kEngineHeadroom);
        if (info->used + (nsize - old) > cap)
            return nullptr;
    }
    void* block = ptr ? info->pool.Resize(ptr, osize, nsize) : info->pool.Allocate(nsize);
    if (!block)
        return nullptr;
    info->used = info->used - old + nsize;
    return block;
}

inline StateInfo* info(lua_State* L)
{
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == budgetedAlloc)
        return static_cast<StateInfo*>(ud);
    lua_pushlightuserdata(L, &s_infoKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    StateInfo* found = static_cast<StateInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return found;
}

// Finalizers run wherever the collector happens to step, often in native code
// outside any script call; each gets a clock of its own.
int s_finalizers = 0;
std::chrono::steady_clock::time_point s_finalizerDeadline;

// Counts every start of script code the engine makes or lets happen.
unsigned int s_scriptRuns = 0;

bool expired()
{
    if (s_deadlineArmed && s_scriptCalls > 0 && std::chrono::steady_clock::now() >= s_deadline)
        return true;
    return s_finalizers > 0 && s_timeout > 0.0 && std::chrono::steady_clock::now() >= s_finalizerDeadline;
}

int raiseTimeout(lua_State* L)
{
    char text[64];
    std::snprintf(text, sizeof text, "script ran longer than %g s", s_timeout);
    return luaL_error(L, "%s", text);
}

void watchdog(lua_State* L, lua_Debug*)
{
    // Only raised inside the engine's protected calls: a finalizer running
    // during frame processing has nowhere to raise to.
    if (expired())
        raiseTimeout(L);
}

#ifdef VELMORA_LUAJIT
// LuaJIT's compiled code never calls hooks, so a loop its compiler took over
// would run on past the watchdog: while scripts have a time limit they are
// only interpreted (still several times faster than Lua 5.1's interpreter).
void keepCompilerOff(lua_State* L, bool off)
{
    StateInfo* state = info(L);
    if (!state || state->compilerOff == off)
        return;
    state->compilerOff = off;
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (off ? LUAJIT_MODE_OFF : LUAJIT_MODE_ON));
}
#endif

void armHook(lua_State* L)
{
#ifdef VELMORA_LUAJIT
    keepCompilerOff(L, s_timeout > 0.0);
#endif
    if (s_timeout > 0.0) {
        if (lua_gethook(L) != watchdog || lua_gethookcount(L) != kWatchdogCount)
            lua_sethook(L, watchdog, LUA_MASKCOUNT, kWatchdogCount);
    } else if (lua_gethook(L) == watchdog) {
        lua_sethook(L, nullptr, 0, 0);
    }
}

// --- coroutine library -------------------------------------------------------------------
//
// The library's resume, unchanged in behaviour, with the running thread kept
// for the engine while the coroutine runs.

enum ThreadStatus { kRunning, kSuspended, kNormal, kDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

ThreadStatus statusOf(lua_State* L, lua_State* co)
{
    if (L == co)
        return kRunning;
    switch (lua_status(co)) {
    case LUA_YIELD:
        return kSuspended;
    case 0: {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) > 0)
            return kNormal;
        return lua_gettop(co) == 0 ? kDead : kSuspended;
    }
    default:
        return kDead;
    }
}

int resumeThread(lua_State* L, lua_State* co, int narg)
{
    // A runaway script that resumes coroutines in a loop is not let back in.
    if (expired())
        raiseTimeout(L);
    ThreadStatus status = statusOf(L, co);
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (status != kSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    armHook(co);
    lua_xmove(L, co, narg);
    StateInfo* state = info(L);
    lua_State* previous = state ? state->running : nullptr;
    if (state)
        state->running = co;
    int result = lua_resume(co, narg);
    if (state)
        state->running = previous;
    if (result == 0 || result == LUA_YIELD) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1))
            luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);
        return nres;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int coResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    int r = resumeThread(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int coWrapped(lua_State* L)
{
    int r = resumeThread(L, lua_tothread(L, lua_upvalueindex(1)), lua_gettop(L));
    if (r < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int coWrap(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, coWrapped, 1);
    return 1;
}

// --- finalizers ------------------------------------------------------------------------
//
// The interpreter calls a "__gc" function unprotected and with hooks switched
// off, from whatever allocation stepped the collector: an error there ends the
// process, a loop there never ends. Script finalizers are therefore wrapped
// when they are installed (through newproxy's metatable or debug.setmetatable):
// the wrapper runs the script's function in a coroutine of its own, where an
// error is caught and reported and the watchdog's hook works.

char s_guardKey;

int runFinalizer(lua_State* L)
{
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 2);
    armHook(co);
    StateInfo* state = info(L);
    lua_State* previous = state ? state->running : nullptr;
    if (state)
        state->running = co;
    const std::chrono::steady_clock::time_point savedDeadline = s_finalizerDeadline;
    ++s_scriptRuns;
    if (s_finalizers++ == 0)
        s_finalizerDeadline =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s_timeout));
    const int status = lua_resume(co, 1);
    if (--s_finalizers == 0)
        s_finalizerDeadline = savedDeadline;
    if (state)
        state->running = previous;
    if (status != 0 && status != LUA_YIELD) {
        const char* message = lua_tostring(co, -1);
        print_error(L, "error in a finalizer: %s", message ? message : "(not a string)");
    }
    return 0;
}

bool isGuarded(lua_State* L, int index)
{
    if (!lua_iscfunction(L, index))
        return false;
    // A guarded finalizer is this file's closure: its one upvalue is the
    // script's function.
    return lua_tocfunction(L, index) == runFinalizer;
}

// Replaces a script function under "__gc" of the table at `mt` by its guard.
void guardGc(lua_State* L, int mt)
{
    lua_pushliteral(L, "__gc");
    lua_rawget(L, mt);
    if (lua_isfunction(L, -1) && !isGuarded(L, -1)) {
        lua_pushcclosure(L, runFinalizer, 1);
        lua_pushliteral(L, "__gc");
        lua_insert(L, -2);
        lua_rawset(L, mt);
    } else {
        lua_pop(L, 1);
    }
}

// "__newindex" of a guarded metatable: a "__gc" assigned later is wrapped too.
int guardedNewindex(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "__gc") == 0 && lua_isfunction(L, 3) &&
        !isGuarded(L, 3)) {
        lua_pushvalue(L, 3);
        lua_pushcclosure(L, runFinalizer, 1);
        lua_replace(L, 3);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Guards the metatable at `mt` now and for later assignments, when it has no
// metatable of its own.
void guardMetatable(lua_State* L, int mt)
{
    guardGc(L, mt);
    if (lua_getmetatable(L, mt)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, &s_guardKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, guardedNewindex);
        lua_setfield(L, -2, "__newindex");
        lua_pushlightuserdata(L, &s_guardKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, mt);
}

int guardedNewproxy(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (lua_getmetatable(L, -1)) {
        guardMetatable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    return 1;
}

int guardedSetmetatable(lua_State* L)
{
    if (lua_isuserdata(L, 1) && lua_istable(L, 2))
        guardMetatable(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

lua_State* newState()
{
    // What was looked up in an earlier state says nothing about this one.
    ++s_scriptRuns;
    void* memory = std::malloc(sizeof(StateInfo));
    if (!memory)
        return nullptr;
    StateInfo* state = new (memory) StateInfo;
    state->used = 0;
    state->limit = kDefaultMemoryLimit;
    state->main = nullptr;
    state->running = nullptr;
    state->compilerOff = false;
    clearKept(state);
    lua_State* L = lua_newstate(budgetedAlloc, state);
    if (!L) {
        // The VM keeps its own allocator (LuaJIT on 64-bit hosts): no budget,
        // but the thread bookkeeping lives in the registry instead.
        state->~StateInfo();
        std::free(state);
        L = luaL_newstate();
        if (!L)
            return nullptr;
        lua_pushlightuserdata(L, &s_infoKey);
        // Never destroyed: its pool stays empty, as nothing allocates from it.
        state = new (lua_newuserdata(L, sizeof(StateInfo))) StateInfo;
        state->used = 0;
        state->limit = 0;
        state->running = nullptr;
        state->compilerOff = false;
        clearKept(state);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    state->main = L;
    return L;
}

void closeState(lua_State* L)
{
    void* ud = nullptr;
    bool own = lua_getallocf(L, &ud) == budgetedAlloc;
    lua_close(L);
    if (own) {
        // Every block has gone back by now: the region goes with the pool.
        StateInfo* state = static_cast<StateInfo*>(ud);
        state->~StateInfo();
        std::free(state);
    }
}

lua_State* mainThread(lua_State* L)
{
    StateInfo* state = info(L);
    return state && state->main ? state->main : L;
}

lua_State* runningThread(lua_State* L)
{
    StateInfo* state = info(L);
    if (!state)
        return L;
    return state->running ? state->running : state->main;
}

#ifdef VELMORA_LUAJIT
namespace {

// jit.on while scripts have a time limit would let a compiled loop outrun
// the watchdog; it is refused then, and is LuaJIT's own otherwise.
int guardedJitOn(lua_State* L)
{
    if (s_timeout > 0.0)
        return luaL_error(L, "jit.on is refused while scripts have a time limit");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace
#endif

void installCompilerGuard(lua_State* L)
{
#ifdef VELMORA_LUAJIT
    lua_getglobal(L, "jit");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "on");
        lua_pushcclosure(L, guardedJitOn, 1);
        lua_setfield(L, -2, "on");
    }
    lua_pop(L, 1);
    armHook(L);
#else
    (void)L;
#endif
}

void installFinalizerGuard(lua_State* L)
{
    lua_getglobal(L, "newproxy");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, guardedNewproxy, 1);
        lua_setglobal(L, "newproxy");
    } else {
        lua_pop(L, 1);
    }
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setmetatable");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, guardedSetmetatable, 1);
            lua_setfield(L, -2, "setmetatable");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void installThreadTracking(lua_State* L)
{
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, coResume);
        lua_setfield(L, -2, "resume");
        lua_pushcfunction(L, coWrap);
        lua_setfield(L, -2, "wrap");
    }
    lua_pop(L, 1);
}

namespace {

// The registry reference kept for `id`, or LUA_NOREF.
inline int keptRef(lua_State* L, const void* id)
{
    StateInfo* state = info(L);
    if (!state)
        return LUA_NOREF;
    for (int probe = 0, at = keptHome(id); probe < kKeptSlots; ++probe, at = (at + 1) % kKeptSlots) {
        const KeptSlot& slot = state->kept[at];
        if (slot.id == id)
            return slot.ref;
        if (!slot.id)
            break;
    }
    return LUA_NOREF;
}

}  // namespace

bool pushKept(lua_State* L, const void* id)
{
    const int ref = keptRef(L, id);
    if (ref == LUA_NOREF)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return true;
}

void keep(lua_State* L, const void* id)
{
    StateInfo* state = info(L);
    if (!state || lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (int probe = 0, at = keptHome(id); probe < kKeptSlots; ++probe, at = (at + 1) % kKeptSlots) {
        KeptSlot& slot = state->kept[at];
        if (slot.id == id) {
            lua_rawseti(L, LUA_REGISTRYINDEX, slot.ref);
            return;
        }
        if (!slot.id) {
            slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
            slot.id = id;
            return;
        }
    }
    lua_pop(L, 1);
}

void pushName(lua_State* L, const char* name)
{
    const int ref = keptRef(L, name);
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        // Scripts that reach the registry could have put something else there.
        if (lua_type(L, -1) == LUA_TSTRING)
            return;
        lua_pop(L, 1);
    }
    lua_pushstring(L, name);
    lua_pushvalue(L, -1);
    keep(L, name);
}

void setMemoryLimit(lua_State* L, size_t bytes)
{
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == budgetedAlloc)
        static_cast<StateInfo*>(ud)->limit = bytes;
}

size_t memoryLimit(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == budgetedAlloc ? static_cast<StateInfo*>(ud)->limit : 0;
}

size_t memoryUsed(lua_State* L)
{
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == budgetedAlloc)
        return static_cast<StateInfo*>(ud)->used;
    return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u;
}

EngineSection::EngineSection()
{
    ++s_sections;
}

EngineSection::~EngineSection()
{
    if (s_sections > 0)
        --s_sections;
}

void checkWatchdog(lua_State* L)
{
    if (expired())
        raiseTimeout(L);
}

void setScriptTimeout(double seconds)
{
    s_timeout = seconds > 0.0 ? seconds : 0.0;
}

double scriptTimeout()
{
    return s_timeout;
}

ScriptEntry::ScriptEntry(lua_State* L) : savedSections_(s_sections)
{
    ++s_scriptRuns;
    if (s_scriptCalls++ == 0) {
        armHook(L);
        s_deadlineArmed = s_timeout > 0.0;
        if (s_deadlineArmed)
            s_deadline =
                std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(s_timeout));
    }
    s_sections = 0;
}

int scriptNesting()
{
    return s_scriptCalls + s_finalizers;
}

unsigned int scriptRuns()
{
    return s_scriptRuns;
}

ScriptEntry::~ScriptEntry()
{
    s_sections = savedSections_;
    if (--s_scriptCalls == 0)
        s_deadlineArmed = false;
}

}  // namespace las
