#ifndef LAS_CORE_H
#define LAS_CORE_H

// The script binding: interpreter state, protected chunks, the single message
// handler and error reporting. Every protected call the engine makes goes through
// this layer so that one handler reports every script error with its call stack.
#include <string>

#include "LasLua.h"

namespace las {

// Absolute stack index of `on_error` on the state made by the latest `open`.
extern int errfunc;

lua_State* open();
void close(lua_State*& L);

void dofile(lua_State* L, const char* fileName);
void dostring(lua_State* L, const char* text);
void dobuffer(lua_State* L, const char* buffer, size_t length, const char* chunkName);
// Runs text as dostring does, but compiles each distinct text only once per
// state and keeps the function: a key frame's action runs every time its frame
// is entered, and compiling it each time would allocate every loop of a
// timeline. Every run starts with the globals as the chunk's environment,
// exactly as a freshly compiled chunk; a text that does not compile is
// reported (and tried again) every time, as with dostring. With a chunk name
// (a key frame's location) the function is kept per name, so the same text
// in two key frames reports each its own place.
void dostringonce(lua_State* L, const char* text, const char* chunkName = nullptr);

// Runs the function below `nargs` arguments on top of the stack under the
// message handler; leaves `nresults` values (nil on failure, since the handler
// returns none). Returns the interpreter's status.
int pcall(lua_State* L, int nargs, int nresults);

int on_error(lua_State* L);

// The interpreter cuts chunk names in messages to a few dozen characters; a
// message that starts with the cut name of source gets the whole name back,
// so a location such as a key frame's reads in full. Other messages are
// returned as they are.
std::string fullChunkMessage(const char* message, const char* source);

// Where the script that called the running native function is, as messages
// name it ("media/script/game.lua:12"); empty when no script called it.
std::string callerLocation(lua_State* L);

void print_error(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
void throwerror(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True while a protected call of this layer is running, so that raising an
// error reaches `on_error` instead of the interpreter's panic function.
bool isHandlerActive(lua_State* L);

// Pushes t[key] for the table at `index` as ordinary indexing would, without
// ever raising: chains of "__index" tables are followed raw, and where a
// metamethod function would run, the lookup runs as a protected call whose
// error is reported (the value is then nil). Engine code that reads script
// tables outside a script call uses this.
void getfield(lua_State* L, int index, const char* key);
// A field name with static storage (a handler's name), pushed as a name the
// state keeps interned (`pushName`) instead of hashing the text on every look-up.
struct Name {
    const char* text;
};
void getfield(lua_State* L, int index, Name key);
// Sets t[key] to the value on top (popped) with the same guarantee: a raw set
// where no "__newindex" can run, a protected one otherwise.
void setfield(lua_State* L, int index, const char* key);

void enum_stack(lua_State* L);
void meta_push(lua_State* L, const char* name);

// Where print_error sends the text it formats: the owner's report hook. The
// owner installs it with its link, so this layer reports errors without
// knowing who shows them.
typedef void (*ErrorSink)(void* owner, const char* message);

// The owner of the state, as stored in the globals under the state's address.
void* getPlayerLink(lua_State* L);
void setPlayerLink(lua_State* L, void* player, ErrorSink sink);
// For the owner's destructor: its hooks can no longer be called, so reports made
// while the tree is torn down are dropped instead of reaching a half-destroyed
// object. A state that never had a link is still a programming error.
void detachPlayerLink(lua_State* L);

}  // namespace las

// The rest of the binding (conversions, handler calls, object lookup, enums,
// guards) comes with the core, so one include gives all of it. These headers
// include this one for the declarations above, which are complete by now.
#include "LasCall.h"
#include "LasConvert.h"
#include "LasEnum.h"
#include "LasObject.h"
#include "LasState.h"
#include "LasStackGuard.h"
#include "LasThis.h"

#endif
