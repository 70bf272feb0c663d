// The binding core on a bare state: libraries, the message handler and its
// call-stack lines, conversions, object lookup, handler calls, enums, guards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Las.h"
#include "ScriptTestPlayer.h"

namespace {

// Serves error messages whose beginning, the quoted chunk text, differs from case to case. The
// size test must come first, or the unsigned subtraction would wrap for a text shorter than the
// tail.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The bare state has no environment; this stands in for its "trace".
int traceToPlayer(lua_State* L)
{
    // lua_tostring gives null for anything but a string or a number, so the chunks pass other
    // values through tostring first.
    static_cast<bla::CBlaPlayer*>(las::getPlayerLink(L))->OnTrace(lua_tostring(L, 1));
    return 0;
}

void errorToPlayer(void* owner, const char* message)
{
    static_cast<bla::CBlaPlayer*>(owner)->OnError(message);
}

// Gives each test a fresh state linked to a recording player: script output arrives in
// player.traces and reported errors in player.errors, one entry for each line. The state is closed
// in TearDown, while the player member is still alive to receive whatever closing reports.
class LasCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = las::open();
        las::setPlayerLink(L, &player, errorToPlayer);
        lua_register(L, "trace", traceToPlayer);
        // las::open leaves two values on the stack for good, so an empty stack means base here,
        // not 0. Tests that clean up with lua_settop go back to base; going lower would throw away
        // the message handler.
        base = lua_gettop(L);
    }
    void TearDown() override { las::close(L); }

    // Runs a chunk and checks that it left the stack as it found it.
    void Run(const char* text)
    {
        // The height is compared whether or not the chunk fails, so each use of Run also checks
        // that reporting an error leaves nothing behind.
        int top = lua_gettop(L);
        las::dostring(L, text);
        EXPECT_EQ(top, lua_gettop(L)) << text;
    }

    ScriptTestPlayer player;
    lua_State* L = nullptr;
    // Stack height right after SetUp; tests end by comparing with it to find values left behind or
    // popped once too often.
    int base = 0;
};

TEST_F(LasCoreTest, OpenLeavesBitTableBelowTheHandler)
{
    // The message handler is addressed by its absolute stack index, so it has to stay in slot 2
    // for as long as the state is open. The bit table takes slot 1.
    EXPECT_EQ(2, las::errfunc);
    EXPECT_EQ(2, base);
    EXPECT_TRUE(lua_istable(L, 1));
    EXPECT_EQ(lua_tocfunction(L, 2), &las::on_error);
    // 12 is 1100 and 10 is 1010 in binary; the one bit they share is 8.
    Run("trace(tostring(bit.band(12, 10)))");
    ASSERT_EQ(1u, player.traces.size()) << (player.errors.empty() ? "" : player.errors[0]);
    EXPECT_EQ("8", player.traces[0]);
}

TEST_F(LasCoreTest, SocketAndMimeCoresArePreloaded)
{
    // The preload entries are loader functions that have not run yet; require runs the one for
    // mime.core and returns its table.
    Run("local p = package.preload\n"
        "trace(type(p['socket.core']) .. ' ' .. type(p['mime.core']))\n"
        "trace(type(require('mime.core').b64))");
    ASSERT_EQ(2u, player.traces.size()) << (player.errors.empty() ? "" : player.errors[0]);
    EXPECT_EQ("function function", player.traces[0]);
    EXPECT_EQ("function", player.traces[1]);
}

TEST_F(LasCoreTest, RuntimeErrorReportsMessageThenCallStack)
{
    Run("local function fail()\n"
        "  local x = nil\n"
        "  return x.field\n"
        "end\n"
        "function outer() fail() end\n"
        "outer()\n");
    // The line marked "->" is level 0, the message handler itself, which as a C function has no
    // line number. The script levels follow from the innermost outwards, down to the main chunk,
    // whose definition line is 0. Neither call is a tail call, so no level is lost.
    std::vector<std::string> expected = {
        "[string \"dobuffer()\"]:3: attempt to index local 'x' (a nil value)",
        "\t<call stack>",
        "->\tunknown : line -1 [=[C] : line -1]",
        "\tfail() : line 3 [dobuffer() : line 1]",
        "\touter() : line 5 [dobuffer() : line 5]",
        "\tunknown : line 6 [dobuffer() : line 0]",
    };
    EXPECT_EQ(expected, player.errors);
}

TEST_F(LasCoreTest, RunawayRecursionKeepsBothEndsOfTheStack)
{
    // The addition after the inner call keeps it from being a tail call, so all 501 levels (n from
    // 500 down to 0) stay on the stack until error is called.
    Run("local function dive(n) if n == 0 then error('bottom') end return 1 + dive(n - 1) end\n"
        "dive(500)");
    // 504 levels (handler, error, 501 dives, chunk): message, header, 40
    // levels, the elision line, 20 levels
    ASSERT_EQ(63u, player.errors.size());
    // Entry 0 is the message and 1 the header, 2 to 41 are the first 40 levels, 42 tells how many
    // are left out (504 - 60 = 444) and 43 to 62 are the outermost 20, ending in the main chunk.
    EXPECT_EQ("\t<call stack>", player.errors[1]);
    EXPECT_EQ("\t... 444 more levels ...", player.errors[42]);
    EXPECT_EQ("\tunknown : line 2 [dobuffer() : line 0]", player.errors.back());
    EXPECT_EQ("\tdive() : line 1 [dobuffer() : line 1]", player.errors[43]);
}

TEST_F(LasCoreTest, ChunkNameAppearsAsSource)
{
    const char text[] = "error('stop')";
    // The length leaves out the terminating zero of the array, which is not part of the script.
    las::dobuffer(L, text, sizeof(text) - 1, "level.lua");
    std::vector<std::string> expected = {
        "[string \"level.lua\"]:1: stop",          "\t<call stack>",
        "->\tunknown : line -1 [=[C] : line -1]",  "\terror() : line -1 [=[C] : line -1]",
        "\tunknown : line 1 [level.lua : line 0]",
    };
    EXPECT_EQ(expected, player.errors);
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, CompileErrorIsReportedAndChunkNotRun)
{
    // The syntax error stands after a valid call. The text is compiled as a whole before any of it
    // runs, so the trace must not happen, and there is a single error line without a call stack.
    Run("trace('ran') local = 1");
    ASSERT_EQ(1u, player.errors.size());
    EXPECT_NE(std::string::npos, player.errors[0].find("dobuffer()"));
    EXPECT_TRUE(player.traces.empty());
}

// A frame action compiled once runs every time as if compiled afresh: its
// locals start over, an environment it replaced is the globals again, its
// errors name the same source, and a text that does not compile is reported
// on every run.
TEST_F(LasCoreTest, ActionCompiledOnceRunsLikeAFreshChunk)
{
    // The "n" on the right is the global one, which is never set, so n is 1 in every run, while
    // the global "runs" counts up. A new environment set with setfenv stays with a function, so a
    // kept chunk that was not given the globals back would find "private" in marker and start
    // "runs" over on its second run.
    const char action[] = "local n = (n or 0) + 1\n"
                          "runs = (runs or 0) + 1\n"
                          "trace(runs .. ' ' .. n .. ' ' .. tostring(marker))\n"
                          "setfenv(1, { trace = trace, tostring = tostring, marker = 'private' })\n"
                          "marker = 'set inside'\n";
    for (int i = 0; i < 3; ++i) {
        const int top = lua_gettop(L);
        las::dostringonce(L, action);
        EXPECT_EQ(top, lua_gettop(L));
    }
    Run("trace(tostring(marker))");
    // The last "nil" comes from the separate Run: the assignment after setfenv went into the
    // private table and never reached the globals.
    EXPECT_EQ((std::vector<std::string> {"1 1 nil", "2 1 nil", "3 1 nil", "nil"}), player.traces);
    EXPECT_TRUE(player.errors.empty()) << player.errors[0];

    // The same text through dostring and dostringonce reports the same lines.
    las::dostring(L, "local t = nil\nreturn t.x");
    // The lines of the plain dostring serve as the expected value, so the comparison covers the
    // message, the source name and the line numbers without spelling them out.
    const std::vector<std::string> fresh = player.errors;
    player.errors.clear();
    las::dostringonce(L, "local t = nil\nreturn t.x");
    las::dostringonce(L, "local t = nil\nreturn t.x");
    ASSERT_FALSE(fresh.empty());
    std::vector<std::string> twice = fresh;
    twice.insert(twice.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(twice, player.errors);

    player.errors.clear();
    las::dostringonce(L, "trace('ran') local = 1");
    las::dostringonce(L, "trace('ran') local = 1");
    ASSERT_EQ(2u, player.errors.size());
    EXPECT_EQ(player.errors[0], player.errors[1]);
    EXPECT_NE(std::string::npos, player.errors[0].find("dobuffer()"));
    // Still the four traces from the first part, so the text that does not compile never ran its
    // leading trace call.
    EXPECT_EQ(4u, player.traces.size());
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, NonStringErrorValueIsDescribed)
{
    // A table has no text of its own, so the handler puts a description by type where the message
    // would stand.
    Run("error({})");
    ASSERT_FALSE(player.errors.empty());
    EXPECT_EQ("(error object is a table value)", player.errors[0]);
}

TEST_F(LasCoreTest, DofileOfMissingFileReportsAndReturns)
{
    las::dofile(L, "/nonexistent/velmora/script.lua");
    ASSERT_EQ(1u, player.errors.size());
    EXPECT_NE(std::string::npos, player.errors[0].find("cannot open /nonexistent/velmora/script.lua"));
    EXPECT_EQ(base, lua_gettop(L));
}

// --- throwerror: raise inside script calls, report outside ----------------------

int raiseFromNative(lua_State* L)
{
    // Inside a running script call this does not return. Where it just reports, the function goes
    // on and returns "continued", which lets the tests tell the two cases apart.
    las::throwerror(L, "native says %d", 42);
    lua_pushstring(L, "continued");
    return 1;
}

TEST_F(LasCoreTest, ThrowerrorRaisesInsideScriptCalls)
{
    lua_register(L, "native", raiseFromNative);
    Run("local r = native()\ntrace('after ' .. tostring(r))");
    EXPECT_TRUE(player.traces.empty());
    ASSERT_GE(player.errors.size(), 4u);
    // Raised like any script error: the caller's position comes first.
    EXPECT_EQ("[string \"dobuffer()\"]:1: native says 42", player.errors[0]);
    // Entries 1 and 2 are the header and the handler's own level, so the raising C function comes
    // at index 3.
    EXPECT_EQ("\tnative() : line -1 [=[C] : line -1]", player.errors[3]);
}

TEST_F(LasCoreTest, ScriptPcallRunsWithoutTheMessageHandler)
{
    lua_register(L, "native", raiseFromNative);
    // A script's pcall runs without the binding's handler, so native returns normally and ok is
    // true. 'plain' gets no position because the caller of error is pcall, a C function. The last
    // line counts true, 1 and 2, which shows that pcall passes on every result.
    Run("local ok, r = pcall(native)\n"
        "trace(tostring(ok) .. ' ' .. tostring(r))\n"
        "local ok2, e = pcall(error, 'plain')\n"
        "trace(tostring(ok2) .. ' ' .. e)\n"
        "trace(select('#', pcall(function() return 1, 2 end)))");
    // Inside pcall the native error is only reported and the function goes on.
    EXPECT_EQ(std::vector<std::string> {"native says 42"}, player.errors);
    std::vector<std::string> traces = {"true continued", "false plain", "3"};
    EXPECT_EQ(traces, player.traces);
    // Back outside pcall, raising works again.
    player.Clear();
    // Checks that the switch to reporting ended with the pcall and does not stay on for later
    // calls.
    Run("native()");
    EXPECT_EQ("[string \"dobuffer()\"]:1: native says 42", player.errors.at(0));
}

TEST_F(LasCoreTest, ThrowerrorOnlyReportsOutsideScriptCalls)
{
    EXPECT_FALSE(las::isHandlerActive(L));
    las::throwerror(L, "plain %s", "report");
    EXPECT_EQ(std::vector<std::string> {"plain report"}, player.errors);
}

TEST_F(LasCoreTest, LongMessagesAreCutToTheBuffer)
{
    std::string text(5000, 'x');
    las::print_error(L, "%s", text.c_str());
    ASSERT_EQ(1u, player.errors.size());
    // 4095 characters and the terminating zero make 4096 bytes; the remaining 905 characters are
    // dropped and the message is still reported.
    EXPECT_EQ(4095u, player.errors[0].size());
}

// Needs a state without the fixture, which would set the link.
TEST(LasCoreDeath, PrintErrorWithoutPlayerLinkAborts)
{
    lua_State* L = las::open();
    // The statement runs and dies in a child process, so the state of the parent is still open
    // afterwards and has to be closed here.
    EXPECT_DEATH(las::print_error(L, "x"), "Classes/bla/BlaPlayer");
    las::close(L);
    // close takes the pointer by reference and clears it, which keeps a caller from using the
    // closed state by mistake.
    EXPECT_EQ(nullptr, L);
}

// --- conversions -------------------------------------------------------------

TEST_F(LasCoreTest, IntegerReadsKeepTheLowBits)
{
    lua_pushnumber(L, 0x1ff);
    lua_pushnumber(L, 0x18000);
    lua_pushnumber(L, 4294967295.0);
    lua_pushnumber(L, -1);
    // From the top, -1 is the -1 just pushed, -2 is 4294967295, -3 is 0x18000 and -4 is 0x1ff. The
    // low byte of 0x1ff is 0xff; the low 16 bits of 0x18000 are 0x8000, which is -32768 as a
    // signed short and 32768 as an unsigned one.
    EXPECT_EQ(0xff, las::read<unsigned char>(L, -4));
    EXPECT_EQ(static_cast<char>(0xff), las::read<char>(L, -4));
    EXPECT_EQ(-32768, las::read<short>(L, -3));
    EXPECT_EQ(0x8000, las::read<unsigned short>(L, -3));
    EXPECT_EQ(0xffffffffu, las::read<unsigned int>(L, -2));
    EXPECT_EQ(0xffffffffu, las::read<unsigned int>(L, -1));
    EXPECT_EQ(-1, las::read<int>(L, -1));
    // The comma expression pushes the number first and then yields -1, its index. Fractions are
    // cut towards zero, so -2.9 gives -2.
    EXPECT_EQ(-2, las::read<int>(L, (lua_pushnumber(L, -2.9), -1)));
    // 1e30 lies between 2^99 and 2^100, so with 53 significant bits it is a multiple of 2^47 and
    // its low 32 bits are all 0.
    EXPECT_EQ(0, las::read<int>(L, (lua_pushnumber(L, 1e30), -1)));
    EXPECT_EQ(0u, las::read<unsigned int>(L, (lua_pushnumber(L, -1e30), -1)));
    lua_settop(L, base);
}

TEST_F(LasCoreTest, FloatReadsSaturateToInfinity)
{
    lua_pushnumber(L, 1e300);
    lua_pushnumber(L, -1e300);
    // C++ leaves the plain conversion of a double outside the range of float undefined, so the
    // result must not depend on a bare cast.
    EXPECT_EQ(HUGE_VALF, las::read<float>(L, -2));
    EXPECT_EQ(-HUGE_VALF, las::read<float>(L, -1));
    lua_settop(L, base);
}

TEST_F(LasCoreTest, BoolReadRules)
{
    // Numbers are true unless they are 0, and a string counts by the number it spells: '1' is
    // true, 'yes' spells none and is false. This differs from Lua itself, where 0 and any string
    // are true.
    struct Case {
        const char* chunk;
        bool expected;
    } cases[] = {
        {"return true", true},   {"return false", false}, {"return 1", true},
        {"return '1'", true},    {"return 0", false},     {"return nil", false},
        {"return 'yes'", false}, {"return {}", false},    {"return -2.5", true},
    };
    for (const Case& c : cases) {
        luaL_loadstring(L, c.chunk);
        // An unprotected call, which would end the process on an error; the chunks do nothing but
        // return a constant.
        lua_call(L, 0, 1);
        EXPECT_EQ(c.expected, las::pop<bool>(L)) << c.chunk;
    }
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, MissingArgumentsReadAsZero)
{
    // An index above the top stands for an argument the script did not pass. Reading it must give
    // a zero value and must not raise.
    int empty = lua_gettop(L) + 5;
    EXPECT_EQ(0.0f, las::read<float>(L, empty));
    EXPECT_EQ(0, las::read<int>(L, empty));
    EXPECT_FALSE(las::read<bool>(L, empty));
    EXPECT_EQ(nullptr, las::read<const char*>(L, empty));
    EXPECT_EQ(nullptr, las::read<void*>(L, empty));
}

TEST_F(LasCoreTest, MatrixReadStartsFromIdentity)
{
    // The index just above the top is empty, so nothing overwrites the identity the read starts
    // with.
    boo::TMATRIX3D<float> m = las::read<boo::TMATRIX3D<float>>(L, lua_gettop(L) + 1);
    boo::TMATRIX3D<float> identity;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(identity.Data()[i], m.Data()[i]);

    // Keys count from 1, so [1] sets element 0 and [5] element 4. The keys left out keep the
    // identity's values, which is why element 8 is still 1.
    luaL_dostring(L, "return {[1] = 2, [5] = 3}");
    m = las::pop<boo::TMATRIX3D<float>>(L);
    const float expected[9] = {2, 0, 0, 0, 3, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], m.Data()[i]) << i;
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, GeometryRoundTrips)
{
    boo::TMATRIX3D<float> m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(1, las::push(L, m));
    boo::TMATRIX3D<float> back = las::read<boo::TMATRIX3D<float>>(L, -1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.Data()[i], back.Data()[i]);
    lua_pop(L, 1);

    // push returns the number of stack slots it used, and a read takes the index of the first one:
    // a point fills two slots and is read at -2, a rectangle four at -4. The matrix above is one
    // table.
    EXPECT_EQ(2, las::push(L, boo::TPOINT<float>(1.5f, -2)));
    boo::TPOINT<float> p = las::read<boo::TPOINT<float>>(L, -2);
    EXPECT_EQ(1.5f, p.x);
    EXPECT_EQ(-2.0f, p.y);
    lua_pop(L, 2);

    EXPECT_EQ(4, las::push(L, boo::TSRECT<float>(1, 2, 3, 4)));
    boo::TSRECT<float> r = las::read<boo::TSRECT<float>>(L, -4);
    EXPECT_EQ(1.0f, r.x);
    EXPECT_EQ(4.0f, r.height);
    lua_pop(L, 4);

    // A null string still takes one slot, as nil, so the results after it keep their places.
    EXPECT_EQ(1, las::push(L, static_cast<const char*>(nullptr)));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, TableVariables)
{
    lua_newtable(L);
    // The table is given as -1 although writing pushes values on top of it; the calls must resolve
    // the index before they push.
    las::write_table_var(L, -1, "speed", 2.5f);
    las::write_table_var(L, -1, 3, 7);
    float speed = 0;
    int third = 0;
    float missing = 9;
    EXPECT_TRUE(las::read_table_var(L, -1, "speed", speed));
    EXPECT_TRUE(las::read_table_var(L, -1, 3, third));
    EXPECT_FALSE(las::read_table_var(L, -1, "missing", missing));
    EXPECT_EQ(2.5f, speed);
    EXPECT_EQ(7, third);
    // A failed read leaves the variable alone, so a caller can put a default in it beforehand.
    EXPECT_EQ(9.0f, missing);
    lua_pop(L, 1);

    // A number in place of the table: the read returns false, and the write is skipped without
    // disturbing the stack.
    lua_pushnumber(L, 1);
    EXPECT_FALSE(las::read_table_var(L, -1, "speed", speed));
    las::write_table_var(L, -1, "speed", 1.0f);
    lua_pop(L, 1);
    EXPECT_EQ(base, lua_gettop(L));
}

// --- references ----------------------------------------------------------------

TEST_F(LasCoreTest, ObjectOwnsOneReference)
{
    lua_pushstring(L, "kept");
    // Reading takes a reference and leaves the value on the stack, hence the pop. Afterwards the
    // reference is what keeps the string reachable.
    las::object a = las::read<las::object>(L, -1);
    lua_pop(L, 1);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(0, a.ref());
    {
        // A copy takes a reference of its own, so that each object can release its own without
        // cutting off the other. A move hands the reference over and leaves the source empty.
        las::object b = a;
        EXPECT_NE(a.ref(), b.ref());
        las::object c = std::move(b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(1, c.push(L));
        EXPECT_STREQ("kept", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    // The copies released their own references; a's still answers.
    EXPECT_EQ(1, las::push(L, a));
    EXPECT_STREQ("kept", lua_tostring(L, -1));
    lua_pop(L, 1);

    int ref = a.ref();
    // After the reset the object pushes nothing and returns 0, so a caller must go by the count
    // and not expect a nil on the stack.
    a.reset();
    EXPECT_EQ(0, a.push(L));
    // A released reference is free for the next one.
    lua_pushboolean(L, 1);
    las::object d(L, -1);
    lua_pop(L, 1);
    // The number of a released reference is given out again. A number saved past reset would
    // therefore lead to somebody else's value.
    EXPECT_EQ(ref, d.ref());
    EXPECT_EQ(base, lua_gettop(L));
}

// --- native method wrappers ----------------------------------------------------------

struct Widget {
    boo::TPOINT<float> origin;
    float scale = 0;
    int tag = 0;
    boo::TSRECT<float> area;
    void Place(const boo::TPOINT<float>& p, float s, int t)
    {
        origin = p;
        scale = s;
        tag = t;
    }
    // The second parameter is unnamed because its value plays no part; it stands behind the four
    // slots of the rectangle in the argument list.
    void SetArea(const boo::TSRECT<float>& r, bool) { area = r; }
    // Results through reference parameters: the wrapper pushes one value for each of them, in the
    // order of the parameters.
    void GetOrigin(float& x, float& y) const
    {
        x = origin.x;
        y = origin.y;
    }
    int GetTag() const { return tag; }
    float Scaled(float v) const { return v * scale; }
};

TEST_F(LasCoreTest, MethodWrappersCountGeometrySlots)
{
    Widget w;
    luaL_dostring(L, "return 'self', 1, 2, 3, 7");
    // The first argument is at base + 2, past 'self'. The point takes that slot and the next, so
    // the scale is read at base + 4 and the tag at base + 5. A void method pushes nothing, hence
    // 0.
    EXPECT_EQ(0, las::call_arg(L, base + 2, &w, &Widget::Place));
    EXPECT_EQ(1.0f, w.origin.x);
    EXPECT_EQ(2.0f, w.origin.y);
    EXPECT_EQ(3.0f, w.scale);
    EXPECT_EQ(7, w.tag);
    lua_settop(L, base);

    // No value is given for the trailing bool; the wrapper reads a missing argument as false.
    luaL_dostring(L, "return 5, 6, 7, 8");
    las::call_arg(L, base + 1, &w, &Widget::SetArea);
    EXPECT_EQ(5.0f, w.area.x);
    EXPECT_EQ(8.0f, w.area.height);
    lua_settop(L, base);

    EXPECT_EQ(2, las::push_arg(L, &w, &Widget::GetOrigin));
    EXPECT_EQ(1.0, lua_tonumber(L, -2));
    EXPECT_EQ(2.0, lua_tonumber(L, -1));
    EXPECT_EQ(1, las::push_arg(L, &w, &Widget::GetTag));
    EXPECT_EQ(7, lua_tointeger(L, -1));
    lua_pushnumber(L, 2);
    // The argument 2 is on top of the stack, so its index is the top. The scale is still 3 from
    // Place, which gives 2 * 3 = 6.
    EXPECT_EQ(1, las::call_push_arg(L, lua_gettop(L), &w, &Widget::Scaled));
    EXPECT_EQ(6.0, lua_tonumber(L, -1));
    lua_settop(L, base);
}

// --- handler calls ---------------------------------------------------------------

TEST_F(LasCoreTest, CallTableFunSkipsMissingHandlers)
{
    luaL_dostring(L, "return { notfun = 3, one = function(self) return 1 end,"
                     " str = function() return '1' end, none = function() end,"
                     " add = function(self, a, b) return a + b end,"
                     " check = function(self, x) return self.tag == 'me' and x == 7 end, tag = 'me' }");
    int t = lua_gettop(L);
    // A missing handler, and below a field that is no function, give the zero value of the result
    // type without an error, so callers need not ask first whether a handler exists.
    EXPECT_FALSE(las::call_tablefun<bool>(L, t, "missing"));
    EXPECT_EQ(0.0, las::call_tablefun<double>(L, t, "notfun"));
    EXPECT_TRUE(las::call_tablefun<bool>(L, t, "one"));
    EXPECT_TRUE(las::call_tablefun<bool>(L, t, "str"));
    EXPECT_FALSE(las::call_tablefun<bool>(L, t, "none"));
    // The table is given relative to the top here; it must still be the one found after the
    // function and its arguments are pushed.
    EXPECT_EQ(5.0, las::call_tablefun<double>(L, -1, "add", 2.0, 3.0));
    // The table itself goes in as the first argument, which the handler proves by reading its own
    // tag.
    EXPECT_TRUE(las::call_tablefun<bool>(L, t, "check", 7));
    las::call_tablefun<void>(L, t, "none");
    EXPECT_EQ(t, lua_gettop(L));
    EXPECT_TRUE(player.errors.empty());
    lua_pop(L, 1);
}

struct Contact {
    int a, b;
};

}  // namespace

// A specialization has to stand in a namespace that encloses las, so the unnamed namespace is
// closed before it and opened again after it. It also has to come before the first call that
// pushes a Contact.
template <>
struct las::pusher<Contact> {
    static int push(lua_State* L, const Contact& c)
    {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, c.a);
        lua_setfield(L, -2, "a");
        lua_pushinteger(L, c.b);
        lua_setfield(L, -2, "b");
        // The number of stack slots used, which the caller adds to its argument count; a wrong
        // value would shift the arguments behind it.
        return 1;
    }
};

namespace {

TEST_F(LasCoreTest, ModulesPushTheirOwnArgumentTypes)
{
    luaL_dostring(L, "return { hit = function(self, c, n) return c.a * 10 + c.b + n end }");
    // 1 * 10 + 2 + 100 = 112, so the number after the Contact arrived in its own place.
    EXPECT_EQ(112.0, las::call_tablefun<double>(L, -1, "hit", Contact {1, 2}, 100));
    lua_pop(L, 1);
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasCoreTest, FailingHandlerIsReportedAndReadsAsFalse)
{
    luaL_dostring(L, "return { bad = function(self) error('handler broke') end }");
    int t = lua_gettop(L);
    EXPECT_FALSE(las::call_tablefun<bool>(L, t, "bad"));
    // Neither the error value nor a result is left behind, so t is the top again.
    EXPECT_EQ(t, lua_gettop(L));
    ASSERT_GE(player.errors.size(), 2u);
    EXPECT_NE(std::string::npos, player.errors[0].find("handler broke"));
    EXPECT_EQ("\t<call stack>", player.errors[1]);
    lua_pop(L, 1);
}

TEST_F(LasCoreTest, CallTableFunOnNonTableReports)
{
    // The wrong kind of value is reported and reads as 0, as nothing is raised outside a script
    // call.
    lua_pushnumber(L, 1);
    EXPECT_EQ(0.0, las::call_tablefun<double>(L, -1, "x"));
    EXPECT_EQ(std::vector<std::string> {"call_tablefun failed. is not a table."}, player.errors);
    lua_pop(L, 1);
}

// Handler names with static storage go through the kept names; every way a
// table can answer (raw, inherited, a metamethod, a raising metamethod) must
// give what the look-up by text gives.
const char kHandlerName[] = "onTick";

TEST_F(LasCoreTest, HandlerCallsByKeptNameMatchCallsByText)
{
    // The argument is 2 in each case: 2 + 1 = 3, 2 * 10 = 20, and 8 is the six letters of "onTick"
    // plus 2. The errors column is compared as none or some, since a raising look-up adds the
    // lines of its call stack as well.
    const struct {
        const char* label;
        const char* table;
        double result;
        size_t errors;
    } cases[] = {
        {"raw field", "return { onTick = function(self, n) return n + 1 end }", 3.0, 0},
        {"inherited through __index tables",
         "local base = { onTick = function(self, n) return n * 10 end }\n"
         "local mid = setmetatable({}, { __index = base })\n"
         "return setmetatable({}, { __index = mid })",
         20.0, 0},
        {"__index function",
         "return setmetatable({}, { __index = function(t, k) return function(self, n) return #k + n end end })", 8.0,
         0},
        {"raising __index", "return setmetatable({}, { __index = function(t, k) error('no ' .. k) end })", 0.0, 1},
        {"no handler", "return setmetatable({}, { __index = { other = 1 } })", 0.0, 0},
        {"not a function", "return { onTick = 'text' }", 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0, luaL_dostring(L, c.table));
        const int t = lua_gettop(L);
        player.Clear();
        EXPECT_EQ(c.result, las::call_tablefun<double>(L, t, kHandlerName, 2.0));
        // The number of lines from the look-up by text is the measure for the look-up by kept name
        // that follows.
        const size_t byText = player.errors.size();
        player.Clear();
        EXPECT_EQ(c.result, las::call_tablefun<double>(L, t, las::Name {kHandlerName}, 2.0));
        EXPECT_EQ(t, lua_gettop(L));
        // A raising look-up reports its message and call stack either way.
        EXPECT_EQ(byText, player.errors.size());
        EXPECT_EQ(c.errors > 0, !player.errors.empty());
        lua_pop(L, 1);
    }
    EXPECT_EQ(base, lua_gettop(L));
}

// Names beyond the room of the kept table, and kept values a script replaced
// through the debug library's registry: each push still gives the right value.
char g_keptIds[3];
// Static storage, because names are kept by address and must stay valid and unchanged as long as
// the state may look them up.
char g_manyNames[100][8];

TEST_F(LasCoreTest, KeptValuesAndNamesStayRight)
{
    // Nothing has been kept under this address yet: the answer is false and nothing is pushed, so
    // a caller must not pop.
    EXPECT_FALSE(las::pushKept(L, &g_keptIds[0]));
    EXPECT_EQ(base, lua_gettop(L));
    lua_pushnumber(L, 7);
    // keep takes the value off the stack, as the height check below confirms.
    las::keep(L, &g_keptIds[0]);
    lua_pushstring(L, "seven");
    las::keep(L, &g_keptIds[1]);
    EXPECT_EQ(base, lua_gettop(L));
    ASSERT_TRUE(las::pushKept(L, &g_keptIds[0]));
    EXPECT_EQ(7.0, lua_tonumber(L, -1));
    ASSERT_TRUE(las::pushKept(L, &g_keptIds[1]));
    EXPECT_STREQ("seven", lua_tostring(L, -1));
    lua_pop(L, 2);
    // Keeping again replaces; nil keeps nothing.
    lua_pushnumber(L, 8);
    las::keep(L, &g_keptIds[0]);
    ASSERT_TRUE(las::pushKept(L, &g_keptIds[0]));
    EXPECT_EQ(8.0, lua_tonumber(L, -1));
    lua_pop(L, 1);
    lua_pushnil(L);
    las::keep(L, &g_keptIds[2]);
    // A kept nil cannot be told from a value never kept; both answer false.
    EXPECT_FALSE(las::pushKept(L, &g_keptIds[2]));
    EXPECT_EQ(base, lua_gettop(L));

    for (int i = 0; i < 100; ++i)
        std::snprintf(g_manyNames[i], sizeof g_manyNames[i], "n%d", i);
    // The second round looks the same names up again after the first has overwritten their kept
    // strings.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i) {
            las::pushName(L, g_manyNames[i]);
            // The type is checked before the text because lua_tostring would turn a leftover
            // number 42 into a string.
            ASSERT_EQ(LUA_TSTRING, lua_type(L, -1)) << i;
            EXPECT_STREQ(g_manyNames[i], lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Every kept string in the registry becomes a number; the names must
        // come back as strings all the same.
        Run("local r = debug.getregistry()\n"
            "for k, v in pairs(r) do if type(k) == 'number' and type(v) == 'string' then r[k] = 42 end end");
    }
    EXPECT_EQ(base, lua_gettop(L));
    EXPECT_TRUE(player.errors.empty());
}

// --- object lookup -------------------------------------------------------------

const las::TypeInfo kAnimal = {"Animal", nullptr};
// The second member points to the base type, so a dog is also found when an Animal is asked for.
// Stone stands apart from both.
const las::TypeInfo kDog = {"Dog", &kAnimal};
const las::TypeInfo kStone = {"Stone", nullptr};

int lookupDog(lua_State* L)
{
    // In a script call a failed look-up raises here, so the lines below do not run and the chunk
    // ends with the error.
    void* p = las::getObject(L, 1, &kDog);
    lua_pushboolean(L, p != nullptr);
    return 1;
}

// Adds the two shapes in which scripts hold a native object: the table t, with the class metatable
// and a "this" field, and the userdata p, which leads to t through __index.
class LasObjectLookupTest : public LasCoreTest {
protected:
    void SetUp() override
    {
        LasCoreTest::SetUp();
        luaL_newmetatable(L, "Dog");
        // The metatable stays in the registry under its name, where the class checks find it
        // again.
        lua_pop(L, 1);
        // t = object table of dog; p = proxy of it
        lua_newtable(L);
        luaL_getmetatable(L, "Dog");
        lua_setmetatable(L, -2);
        // Besides pushing the value for "this", this binds the address of dog to its type, which
        // the checked look-up consults until unbindThis.
        las::pushThis(L, &dog, &kDog);
        lua_setfield(L, -2, "this");
        lua_setglobal(L, "t");
        // The block is never filled in: the object must be reached through the metatable, not
        // through the bytes of the proxy.
        lua_newuserdata(L, sizeof(void*));
        lua_newtable(L);
        lua_getglobal(L, "t");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "p");
        lua_register(L, "lookupDog", lookupDog);
    }

    // Its address is all that matters; the value is never read.
    int dog = 0;
};

TEST_F(LasObjectLookupTest, TableAndProxyReachTheSameObject)
{
    lua_getglobal(L, "t");
    // A null class name leaves out the check of the metatable.
    EXPECT_EQ(&dog, las::getThis(L, -1, nullptr));
    EXPECT_EQ(&dog, las::getThis(L, -1, "Dog"));
    lua_getglobal(L, "p");
    EXPECT_EQ(&dog, las::getThis(L, -1, "Dog"));
    EXPECT_TRUE(lua_istable(L, -1));  // the proxy was replaced by its table
    // Below it lies t itself, pushed first, so the slot of the proxy now holds the very same table
    // and not a copy.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(&dog, las::getObject(L, -1, &kAnimal));
    lua_pop(L, 2);
    EXPECT_TRUE(player.errors.empty());
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasObjectLookupTest, LookupFailuresOutsideScriptCallsAreReported)
{
    // The first three are tables that fail on the class or on "this"; the last two have no
    // metatable to follow. No script call is active around getThis, so each failure is reported
    // and null comes back.
    struct Case {
        const char* chunk;
        const char* className;
        const char* message;
    } cases[] = {
        {"return t", "Cat", "getThis failed."},
        {"return {}", nullptr, "getThis failed."},
        {"return {this = 5}", nullptr, "getThis failed."},
        {"return 12", nullptr, "Can't find instance metatable."},
        {"return newproxy()", nullptr, "Can't find instance metatable."},
    };
    for (const Case& c : cases) {
        player.Clear();
        luaL_dostring(L, c.chunk);
        EXPECT_EQ(nullptr, las::getThis(L, -1, c.className)) << c.chunk;
        EXPECT_EQ(std::vector<std::string> {c.message}, player.errors) << c.chunk;
        lua_pop(L, 1);
    }
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasObjectLookupTest, CheckedLookupRefusesForgedAndForeignObjects)
{
    int stone = 0;
    // A live, bound object whose table has no metatable: it is refused for the type it was bound
    // with, not for the look of its table.
    lua_newtable(L);
    las::pushThis(L, &stone, &kStone);
    lua_setfield(L, -2, "this");
    lua_setglobal(L, "s");

    // The calls are not tail calls (the parentheses), so the error's position
    // names the calling line in LuaJIT too, which tail-calls C functions.
    struct Case {
        const char* chunk;
        bool found;
    } cases[] = {
        {"return (lookupDog(t))", true},
        {"return (lookupDog(p))", true},
        {"return (lookupDog({this = t.this}))", true},  // the same live object
        {"return (lookupDog(s))", false},               // another native type
        {"return (lookupDog({this = io.stdout}))", false},
        {"return (lookupDog({this = newproxy()}))", false},  // too small to hold a pointer
        {"return (lookupDog(setmetatable({}, getmetatable(t))))", false},
    };
    for (const Case& c : cases) {
        player.Clear();
        luaL_loadstring(L, c.chunk);
        // A failed call still leaves one value, which reads as false, so the check and the pop
        // below serve both outcomes.
        las::pcall(L, 0, 1);
        EXPECT_EQ(c.found, lua_toboolean(L, -1) != 0) << c.chunk;
        if (!c.found) {
            ASSERT_FALSE(player.errors.empty()) << c.chunk;
            // luaL_loadstring names a chunk after its own text, so the beginning of the message
            // differs with each case and the end alone is compared.
            EXPECT_TRUE(EndsWith(player.errors[0], "]:1: getThis failed.")) << player.errors[0];
        }
        lua_pop(L, 1);
    }
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasObjectLookupTest, UnboundObjectStopsAnswering)
{
    EXPECT_EQ(&kDog, las::boundType(L, &dog));
    // The script keeps the "this" value beyond the life of the binding. Holding on to it must not
    // bring the object back.
    Run("kept = t.this");
    las::unbindThis(L, &dog);
    EXPECT_EQ(nullptr, las::boundType(L, &dog));
    Run("trace(tostring(lookupDog({this = kept})))");
    EXPECT_TRUE(player.traces.empty());
    ASSERT_FALSE(player.errors.empty());
    EXPECT_TRUE(EndsWith(player.errors[0], "]:1: getThis failed.")) << player.errors[0];
    // The unchecked lookup still trusts the table.
    lua_getglobal(L, "t");
    EXPECT_EQ(&dog, las::getThis(L, -1, "Dog"));
    lua_pop(L, 1);
}

TEST_F(LasObjectLookupTest, ModuleObjectTablesAreBoundToTheirType)
{
    int puppy = 0;
    las::pushObjectTable(L, "Dog", &puppy, &kDog);
    EXPECT_TRUE(las::isTableClass(L, -1, "Dog"));
    EXPECT_EQ(&puppy, las::getObject(L, -1, &kAnimal));
    // Must come before puppy goes out of scope, or its address would stay bound to a type with
    // nothing behind it. The table lives on but no longer yields an object.
    las::unbindThis(L, &puppy);
    EXPECT_EQ(nullptr, las::getObject(L, -1, &kAnimal));
    lua_pop(L, 1);
    EXPECT_EQ(base, lua_gettop(L));
}

TEST_F(LasObjectLookupTest, IsTableClassUsesRawMetatableIdentity)
{
    lua_getglobal(L, "t");
    EXPECT_TRUE(las::isTableClass(L, -1, "Dog"));
    // No class "Cat" was ever registered; asking for it must give false and leave nothing on the
    // stack.
    EXPECT_FALSE(las::isTableClass(L, -1, "Cat"));
    lua_pop(L, 1);
    lua_newtable(L);
    EXPECT_FALSE(las::isTableClass(L, -1, "Dog"));
    lua_pop(L, 1);
    EXPECT_EQ(base, lua_gettop(L));
}

// --- enums and guards -----------------------------------------------------------

TEST_F(LasCoreTest, KeyCodeTableIsReadOnly)
{
    int count = 0;
    // The list has no stored length and ends at the entry with a null name.
    for (const las::enum_Reg* e = las::keycode_Reg; e->name; ++e)
        ++count;
    EXPECT_EQ(91, count);

    las::RegisterKeyCode(L);
    // This name really ends in a space, so it needs the bracket form, and the plain keycode.CLEAR
    // below counts as unknown and raises.
    Run("trace(tostring(keycode.A) .. ' ' .. keycode['CLEAR '] .. ' ' .. keycode.NUMPAD9 .. ' ' .. keycode.F12)");
    ASSERT_EQ(1u, player.traces.size());
    EXPECT_EQ("65 12 105 123", player.traces[0]);

    Run("local x = keycode.CLEAR");
    ASSERT_FALSE(player.errors.empty());
    EXPECT_TRUE(EndsWith(player.errors[0], ":1: can't find 'CLEAR' variable.")) << player.errors[0];

    player.Clear();
    Run("keycode.A = 1");
    ASSERT_FALSE(player.errors.empty());
    EXPECT_TRUE(EndsWith(player.errors[0], ":1: can't set 'A' variable. this is const variable.")) << player.errors[0];
    // The table itself stays empty and the values come through its metatable. Lua calls __newindex
    // just for keys that are absent, so a table that held the codes would let scripts overwrite
    // them.
    Run("trace(rawget(keycode, 'A') == nil and 'empty' or 'filled')");
    EXPECT_EQ("empty", player.traces.back());
}

TEST_F(LasCoreTest, StackGuardReportsImbalance)
{
    {
        // The second argument is the change in height expected by the end of the block; the
        // comparison happens when the guard goes out of scope.
        las::CheckLuaStackDepth guard(L, 1);
        lua_pushnumber(L, 1);
    }
    EXPECT_TRUE(player.errors.empty());
    {
        las::CheckLuaStackDepth guard(L, 0);
        lua_pushnumber(L, 2);
    }
    // The first block left its number behind, so this one starts at 2 + 1 = 3 and ends at 4 where
    // no change was announced.
    EXPECT_EQ(std::vector<std::string> {"check stack failed. 3 -> 4"}, player.errors);
    lua_settop(L, base);
}

TEST_F(LasCoreTest, EnumStackDumpsEveryValue)
{
    lua_pushnil(L);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 1.5);
    lua_pushstring(L, "s");
    las::enum_stack(L);
    ASSERT_EQ(7u, player.errors.size());
    // The heading counts all six values, since the bit table and the message handler from
    // las::open lie below the four pushed here.
    EXPECT_EQ("Type:6", player.errors[0]);
    // Just the beginning is compared, because the address that follows changes from run to run.
    EXPECT_EQ(0u, player.errors[1].find("\ttable\t0x"));
    EXPECT_EQ(0u, player.errors[2].find("\tfunction()\t0x"));
    EXPECT_EQ("\tnil", player.errors[3]);
    EXPECT_EQ("\tboolean\ttrue", player.errors[4]);
    EXPECT_EQ("\tnumber\t1.500000", player.errors[5]);
    EXPECT_EQ("\tstring\ts", player.errors[6]);
    lua_settop(L, base);
}

}  // namespace
