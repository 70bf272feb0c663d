#ifndef LAS_STATE_H
#define LAS_STATE_H

// What the binding knows about an interpreter state beyond the interpreter
// itself: its main thread and the thread that runs at the moment, the memory
// budget of its scripts and the watchdog that ends runaway scripts.
//
// Native objects keep the main thread (it lives as long as the state); what a
// native function returns goes to the thread that called it, and a script
// callback made from native code runs on the thread that is running, so a
// coroutine meets exactly the behaviour a handler meets.
//
// Memory: scripts may grow the state up to its limit; past it an allocation
// fails and the script gets "not enough memory". Native code working for the
// engine (frame processing, the object tables it makes for a script's call)
// may go a fixed headroom beyond, so that a script that filled its budget
// cannot make the engine's own bookkeeping fail half-way.
#include <cstddef>

#include "LasLua.h"

namespace las {

const size_t kDefaultMemoryLimit = 256u * 1024u * 1024u;
const size_t kEngineHeadroom = 16u * 1024u * 1024u;

// A state with the budgeted allocator (the interpreter's own allocator when the
// VM refuses a custom one) and the thread bookkeeping installed.
lua_State* newState();
void closeState(lua_State* L);

// The state's main thread; `L` itself for a state not made by `newState`.
lua_State* mainThread(lua_State* L);
// The thread running right now: the innermost coroutine resumed through the
// coroutine library, or the main thread.
lua_State* runningThread(lua_State* L);
// Replaces the coroutine library's resume and wrap with versions that keep
// `runningThread` up to date (and arm the watchdog in new threads).
void installThreadTracking(lua_State* L);
// Wraps the finalizers scripts install (newproxy's metatable, debug.setmetatable
// on a userdata) so that they run protected, in a coroutine the watchdog can
// stop, whatever native code the collector interrupts.
void installFinalizerGuard(lua_State* L);

// LuaJIT builds: the compiler is off while scripts have a time limit (its
// compiled code would not look at the watchdog) and jit.on is refused then.
// Nothing in Lua 5.1 builds.
void installCompilerGuard(lua_State* L);

// Values the engine reaches on every frame (the names it looks up, its own
// tables), kept per state under the address of a static object: pushing one
// reads an array slot, where a registry look-up by light userdata hashes, and
// pushing a name as text hashes the text again each time.
//
// Pushes the value kept for `id` and returns true, or pushes nothing and
// returns false when none is kept yet (or the state keeps no values).
bool pushKept(lua_State* L, const void* id);
// Keeps the value on top of the stack (popped) for `id`, replacing an earlier one.
void keep(lua_State* L, const void* id);
// Pushes the string `name`, which must have static storage (a handler's or a
// field's name): the state keeps it interned under the name's address.
void pushName(lua_State* L, const char* name);

// Script memory limit in bytes; 0 means no limit.
void setMemoryLimit(lua_State* L, size_t bytes);
size_t memoryLimit(lua_State* L);
size_t memoryUsed(lua_State* L);

// While one exists, native code allocates within the engine's headroom even
// inside a script call. A protected call into scripts suspends it.
class EngineSection {
public:
    EngineSection();
    ~EngineSection();
    EngineSection(const EngineSection&) = delete;
    EngineSection& operator=(const EngineSection&) = delete;
};

// Longest time one call from the engine into scripts may run, in seconds; 0
// switches the watchdog off (the default). Process-wide, like the player.
void setScriptTimeout(double seconds);
double scriptTimeout();
// Raises the watchdog's error when the running call has had its time. The
// library's protected calls check it on return, so a script that catches the
// error cannot go on looping.
void checkWatchdog(lua_State* L);

// Book-keeping of the engine's protected calls into scripts, made by `pcall`:
// the outermost entry starts the watchdog's clock and takes the headroom away.
struct ScriptEntry {
    explicit ScriptEntry(lua_State* L);
    ~ScriptEntry();
    ScriptEntry(const ScriptEntry&) = delete;
    ScriptEntry& operator=(const ScriptEntry&) = delete;
    int savedSections_;
};

// How many script calls and finalizers are running: native code that finds
// the same count again after running something knows that no script frame
// it entered is still open, so its own stack indexes mean what they meant.
int scriptNesting();

// Counts the engine's protected calls into scripts and the finalizers: native
// code outside every script call that finds the same count again knows that
// no script ran in between to change what it had looked up.
unsigned int scriptRuns();

}  // namespace las

#endif
