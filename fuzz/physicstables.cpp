// Fuzzes the physics module's definition tables read from script values. The
// input is decoded into nested tables: each byte picks a key from the names
// the module reads (or an index) and a value (a number, a boolean, a nested
// table, one of the objects made so far); the tables are then handed to
// CreateBody, CreateFixture and CreateJoint, and the world stepped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Las.h"
#include "PhysicsModule.h"

namespace {

const char* const kKeys[] = {
    "type",
    "position",
    "x",
    "y",
    "angle",
    "linearVelocity",
    "angularVelocity",
    "linearDamping",
    "angularDamping",
    "allowSleep",
    "awake",
    "fixedRotation",
    "bullet",
    "active",
    "inertiaScale",
    "shape",
    "friction",
    "restitution",
    "density",
    "filter",
    "categoryBits",
    "maskBits",
    "groupIndex",
    "isSensor",
    "pos",
    "radius",
    "SetAsBox",
    "SetAsBoxCenterAngle",
    "SetAsEdge",
    "bodyA",
    "bodyB",
    "collideConnected",
    "Initialize",
    "localAnchorA",
    "localAnchorB",
    "referenceAngle",
    "lowerAngle",
    "upperAngle",
    "maxMotorTorque",
    "motorSpeed",
    "enableLimit",
    "enableMotor",
    "localAxis1",
    "localAxisA",
    "lowerTranslation",
    "upperTranslation",
    "maxMotorForce",
    "length",
    "frequencyHz",
    "dampingRatio",
    "groundAnchorA",
    "groundAnchorB",
    "lengthA",
    "maxLengthA",
    "lengthB",
    "maxLengthB",
    "ratio",
    "target",
    "maxForce",
    "maxTorque",
    "joint1",
    "joint2",
    "lowerBound",
    "upperBound",
    "mass",
    "center",
    "I",
};
const size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

// Pushes one value decoded from the input. Objects made so far sit in the
// table at `objects`.
void PushValue(lua_State* L, Reader& in, int objects, int depth);

void PushTable(lua_State* L, Reader& in, int objects, int depth)
{
    lua_newtable(L);
    const int entries = in.Byte() % 8;
    for (int i = 0; i < entries && in.More(); ++i) {
        const uint8_t k = in.Byte();
        if (k < 16)
            lua_pushinteger(L, k % 8 + 1);
        else
            lua_pushstring(L, kKeys[k % kKeyCount]);
        PushValue(L, in, objects, depth + 1);
        lua_rawset(L, -3);
    }
}

void PushValue(lua_State* L, Reader& in, int objects, int depth)
{
    const uint8_t kind = in.Byte();
    switch (kind % 6) {
    case 0:
        lua_pushnumber(L, double(int8_t(in.Byte())) / 4.0);
        break;
    case 1: {
        // Wide numbers too: huge, tiny, infinite and not a number.
        static const double special[] = {0.0, 1e30, -1e30, 1e-30, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 65536.0};
        lua_pushnumber(L, special[in.Byte() % 8]);
        break;
    }
    case 2:
        lua_pushboolean(L, in.Byte() & 1);
        break;
    case 3:
        if (depth < 6)
            PushTable(L, in, objects, depth);
        else
            lua_pushnil(L);
        break;
    case 4:
        lua_rawgeti(L, objects, in.Byte() % 8 + 1);
        break;
    default:
        lua_pushinteger(L, in.Byte() % 12);
        break;
    }
}

int Run(lua_State* L)
{
    Reader& in = *static_cast<Reader*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, "require");
    lua_pushstring(L, "physics");
    lua_call(L, 1, 1);
    lua_getfield(L, 1, "createWorld");
    lua_call(L, 0, 1);
    const int world = lua_gettop(L);
    lua_newtable(L);
    const int objects = lua_gettop(L);
    int made = 0;
    static const char* const kCalls[] = {"CreateBody", "CreateFixture", "CreateJoint",
                                         "Step",       "DestroyBody",   "QueryAABB"};
    for (int step = 0; step < 24 && in.More(); ++step) {
        const char* call = kCalls[in.Byte() % 6];
        const int top = lua_gettop(L);
        if (std::strcmp(call, "CreateFixture") == 0) {
            lua_rawgeti(L, objects, in.Byte() % 8 + 1);
            if (!lua_istable(L, -1)) {
                lua_settop(L, top);
                continue;
            }
            lua_getfield(L, -1, "CreateFixture");
            lua_insert(L, -2);
        } else {
            lua_getfield(L, world, call);
            lua_pushvalue(L, world);
        }
        if (std::strcmp(call, "Step") == 0) {
            lua_pushnumber(L, 1.0 / 60.0);
            lua_pushinteger(L, 4);
            lua_pushinteger(L, 2);
        } else if (std::strcmp(call, "DestroyBody") == 0) {
            lua_rawgeti(L, objects, in.Byte() % 8 + 1);
        } else if (std::strcmp(call, "QueryAABB") == 0) {
            lua_newtable(L);
            PushTable(L, in, objects, 0);
        } else {
            PushTable(L, in, objects, 0);
        }
        // Each call may fail with a script error: that is an answer, not a
        // finding. What it made is kept for the later calls.
        if (lua_pcall(L, lua_gettop(L) - top - 1, 1, 0) == 0 && lua_istable(L, -1))
            lua_rawseti(L, objects, made++ % 8 + 1);
        lua_settop(L, top);
    }
    lua_getfield(L, world, "Release");
    lua_pushvalue(L, world);
    lua_pcall(L, 1, 0, 0);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = las::open();
    las::detachPlayerLink(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_physics);
    lua_setfield(L, -2, "physics");
    lua_pop(L, 2);
    Reader in = {data, size, 0};
    lua_pushcfunction(L, Run);
    lua_pushlightuserdata(L, &in);
    las::pcall(L, 1, 0);
    las::close(L);
    return 0;
}
