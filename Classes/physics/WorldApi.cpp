// Class "physics": the world functions.
#include <cstdio>
#include <initializer_list>

#include "Body.h"
#include "DebugView.h"
#include "JointKinds.h"
#include "PhysicsApi.h"
#include "PhysicsObject.h"
#include "QueryCallback.h"
#include "World.h"

namespace physics {

namespace {

// Looks the world up from the first argument; a null result makes the calling function return
// without results.
World* checkWorld(lua_State* L)
{
    return las::getObject<World>(L, 1, &kTypeWorld);
}

// The range test is made on d.type, which CreateBody casts into the Box2D definition only after
// this function has accepted it. Damping must be zero or more, while the inertia scale only has to
// be finite.
bool validBodyDef(const BodyDef& d)
{
    const b2BodyDef& b = d.def;
    return d.type >= b2_staticBody && d.type <= b2_dynamicBody && isFinite(b.position) && isFinite(b.angle) &&
           isFinite(b.linearVelocity) && isFinite(b.angularVelocity) && isFinite(b.linearDamping) &&
           b.linearDamping >= 0.0f && isFinite(b.angularDamping) && b.angularDamping >= 0.0f &&
           isFinite(d.inertiaScale);
}

// Objects named by a definition may belong to another world, which scripts
// run while the definition is read could have destroyed since: only objects
// still bound are looked into.
bool alive(lua_State* L, void* object, const las::TypeInfo* type)
{
    return object && las::isKindOf(las::boundType(L, object), type);
}

// The order of the tests matters: alive has to pass before body->world_ is read, because the
// pointer may belong to a body that is already gone. A body marked as dying counts as absent.
bool inWorld(lua_State* L, Body* body, const World* world)
{
    return alive(L, body, &kTypeBody) && body->world_ == world && !body->dying_;
}

// NaN would fail the comparison anyway; isFinite is there to keep out positive infinity as well.
bool nonNegative(float v)
{
    return isFinite(v) && v >= 0.0f;
}

bool allFinite(std::initializer_list<float> values)
{
    for (float v : values) {
        if (!isFinite(v))
            return false;
    }
    return true;
}

// Non-finite anchors, angles, limits or motor values turn into Box2D
// assertions within a step.
bool finiteDefinition(const JointDef& def)
{
    // Gear and mouse joints fall through to true, because jointProblem tests their values itself.
    // It also tests the distance length and the pulley ratio, which are left out here.
    switch (def.type) {
    case kJointRevolute: {
        const b2RevoluteJointDef& d = def.revolute;
        return isFinite(d.localAnchorA) && isFinite(d.localAnchorB) &&
               allFinite({d.referenceAngle, d.lowerAngle, d.upperAngle, d.maxMotorTorque, d.motorSpeed});
    }
    case kJointPrismatic: {
        const b2PrismaticJointDef& d = def.prismatic;
        return isFinite(d.localAnchorA) && isFinite(d.localAnchorB) &&
               allFinite({d.referenceAngle, d.lowerTranslation, d.upperTranslation, d.maxMotorForce, d.motorSpeed});
    }
    case kJointDistance:
        return isFinite(def.distance.localAnchorA) && isFinite(def.distance.localAnchorB);
    case kJointPulley: {
        const b2PulleyJointDef& d = def.pulley;
        return isFinite(d.groundAnchorA) && isFinite(d.groundAnchorB) && isFinite(d.localAnchorA) &&
               isFinite(d.localAnchorB) && allFinite({d.lengthA, d.lengthB});
    }
    case kJointLine: {
        const LineJointDef& d = def.line;
        return isFinite(d.localAnchorA) && isFinite(d.localAnchorB) &&
               allFinite({d.lowerTranslation, d.upperTranslation, d.maxMotorForce, d.motorSpeed});
    }
    case kJointWeld:
        return isFinite(def.weld.localAnchorA) && isFinite(def.weld.localAnchorB) && isFinite(def.weld.referenceAngle);
    case kJointFriction:
        return isFinite(def.friction.localAnchorA) && isFinite(def.friction.localAnchorB);
    default:
        return true;
    }
}

// What Box2D would assert on, or crash over, in a joint definition; null when
// the definition can be handed over.
const char* jointProblem(lua_State* L, JointDef& def, World* world)
{
    // Runs before the body tests below, since a gear has no usable bodies until they are taken
    // from its two joints. Both joints are shown to be alive before their world_ is read.
    if (def.type == kJointGear) {
        if (!alive(L, def.joint1, &kTypeJoint) || !alive(L, def.joint2, &kTypeJoint) || def.joint1->world_ != world ||
            def.joint2->world_ != world)
            return "the gear needs two joints of this world.";
        // Box2D takes the gear's bodies from the coupled joints.
        def.bodyA = Body::FromB2(def.joint1->GetBodyB());
        def.bodyB = Body::FromB2(def.joint2->GetBodyB());
        def.gear.joint1 = def.joint1->joint_;
        def.gear.joint2 = def.joint2->joint_;
        if (!isFinite(def.gear.ratio))
            return "invalid value.";
    }
    if (def.badInitialize)
        return "invalid ratio.";
    if (!inWorld(L, def.bodyA, world) || !inWorld(L, def.bodyB, world))
        return "the joint needs two bodies of this world.";
    // Box2D asserts on a joint that ties a body to itself. This also refuses a gear given the same
    // joint twice, as both of its bodies then come from one GetBodyB.
    if (def.bodyA == def.bodyB)
        return "the joint needs two different bodies.";
    if (!finiteDefinition(def))
        return "invalid value.";
    switch (def.type) {
    // Box2D normalizes the axis, which needs a usable length. The test is on the squared length:
    // (0.0001, 0) gives 1e-8, below b2_epsilon (about 1.2e-7), and is refused, while (0.001, 0)
    // gives 1e-6 and passes.
    case kJointPrismatic:
        if (!isFinite(def.prismatic.localAxisA) || def.prismatic.localAxisA.LengthSquared() < b2_epsilon)
            return "invalid axis.";
        // Box2D asserts on crossed limits when it makes the joint, whether
        // the limit is enabled or not.
        if (def.prismatic.lowerTranslation > def.prismatic.upperTranslation)
            return "invalid value.";
        break;
    case kJointLine:
        if (!isFinite(def.line.localAxisA) || def.line.localAxisA.LengthSquared() < b2_epsilon)
            return "invalid axis.";
        break;
    case kJointDistance:
        if (!isFinite(def.distance.length) || !nonNegative(def.frequencyHz) || !nonNegative(def.dampingRatio))
            return "invalid value.";
        break;
    // Box2D asserts on a zero ratio; this test is stricter and turns away negative ratios too.
    case kJointPulley:
        if (!isFinite(def.pulley.ratio) || !(def.pulley.ratio > b2_epsilon))
            return "invalid ratio.";
        break;
    case kJointMouse:
        if (!isFinite(def.mouse.target) || !nonNegative(def.mouse.maxForce) || !nonNegative(def.frequencyHz) ||
            !nonNegative(def.dampingRatio))
            return "invalid value.";
        break;
    case kJointFriction:
        if (!nonNegative(def.friction.maxForce) || !nonNegative(def.friction.maxTorque))
            return "invalid value.";
        break;
    default:
        break;
    }
    return nullptr;
}

// Springs of distance and mouse joints follow their bodies' masses, as Box2D
// 2.1 derived them at every step.
void followJointMasses(b2World* world)
{
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) {
        Joint* wrapper = Joint::FromB2(j);
        // Use the wrapper only when it points back at this very joint.
        if (!wrapper || wrapper->joint_ != j)
            continue;
        // The casts rely on the wrapper's class agreeing with the Box2D type, so the type is
        // tested first. Other kinds of joint are left alone.
        if (j->GetType() == e_distanceJoint)
            static_cast<DistanceJoint*>(wrapper)->FollowMasses();
        else if (j->GetType() == e_mouseJoint)
            static_cast<MouseJoint*>(wrapper)->FollowMasses();
    }
}

int SetGravity(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    b2Vec2 gravity(las::read<float>(L, 2), las::read<float>(L, 3));
    // Tested before Box2D sees the value, so a refused call leaves the old gravity in place.
    if (!isFinite(gravity)) {
        raiseInvalid(L, "SetGravity");
        return 0;
    }
    world->world_->SetGravity(gravity);
    return 0;
}

int GetGravity(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    b2Vec2 gravity = world->world_->GetGravity();
    lua_pushnumber(L, gravity.x);
    lua_pushnumber(L, gravity.y);
    return 2;
}

// Quantities pass unchanged between scripts and Box2D; the scale is kept for
// scripts that set it and always reads 1.
int SetScale(lua_State* L)
{
    // Called for its check of the first argument alone; the scale passed in is ignored.
    checkWorld(L);
    return 0;
}

int GetScale(lua_State* L)
{
    if (!checkWorld(L))
        return 0;
    return pushNumber(L, 1.0f);
}

int CreateBody(lua_State* L)
{
    las::CheckLuaStackDepth guard(L, 1);
    // Turns away a bad first argument before any of the definition is read. The pointer is not
    // kept, because a script run by the reading could make it stale.
    if (!findObject(L, 1, &kTypeWorld, "CreateBody getThis failed."))
        return 0;
    BodyDef def;
    readBodyDef(L, 2, def);
    // Reading can run script code (metatables of the definition); the world
    // is looked up again afterwards.
    World* world = static_cast<World*>(findObject(L, 1, &kTypeWorld, "CreateBody getThis failed."));
    if (!world)
        return 0;
    // Comes before the lock test, so a bad definition is reported even from inside a contact
    // handler.
    if (!validBodyDef(def)) {
        raiseInvalid(L, "CreateBody");
        return 0;
    }
    // Box2D refuses bodies while it steps; the guard reports the missing result.
    if (world->IsLocked())
        return 0;
    // Taken only after the IsLocked test, which would otherwise see this very lock and refuse
    // every body. While it is held, a garbage collection set off by making the body's table can
    // only mark the world for deletion, not delete it under the new body.
    WorldLock hold(world);
    def.def.type = static_cast<b2BodyType>(def.type);
    b2Body* b = world->world_->CreateBody(&def.def);
    if (!b)
        return 0;
    Body* body = new Body(world, b, def.inertiaScale);
    // A new dynamic body weighs 1 until its fixtures give it mass.
    body->AfterMassReset();
    body->PushNewTable(L);
    return 1;
}

int DestroyBody(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    Body* body = lookupObject<Body>(L, 2, &kTypeBody);
    if (!body)
        return 0;
    // Box2D unlinks a body from the lists of the world it is called on, so a body of another world
    // must not get through.
    if (body->world_ != world) {
        las::throwerror(L, "DestroyBody failed. the body belongs to another world.");
        return 0;
    }
    // From inside a contact handler this only queues the request: the body still exists when the
    // call returns to the script.
    world->DestroyBody(body);
    return 0;
}

// Reads the joint definition protected, so that its errors can be raised
// once the world is no longer held.
int readJointProtected(lua_State* L)
{
    // Indices count within the protected call's own frame: 1 is the JointDef living in
    // CreateJoint's frame, 2 the script's definition.
    readJointDef(L, 2, *static_cast<JointDef*>(lua_touserdata(L, 1)));
    return 0;
}

// Longer messages are cut: an error text of 5000 bytes keeps its first 4095 and a terminator.
const size_t kMessageSize = 4096;

int CreateJoint(lua_State* L)
{
    las::CheckLuaStackDepth guard(L, 1);
    // Kept to tell at the end whether a joint was made. With two arguments top is 2; the protected
    // call removes what it was given, so the stack ends at 3 with a joint table and at 2 without.
    int top = lua_gettop(L);
    World* world = static_cast<World*>(findObject(L, 1, &kTypeWorld, "CreateJoint getThis failed."));
    if (!world)
        return 0;
    // Must be read before hold is taken, since IsLocked is true from then on.
    bool locked = world->IsLocked();
    JointDef def;
    // Errors are copied here and raised after the block. Raising inside it could jump past the
    // destructor of hold and leave the world locked for good.
    char message[kMessageSize];
    message[0] = '\0';
    {
        // Held while the definition is read (scripts may run there) and the
        // bodies it names are used.
        WorldLock hold(world);
        lua_pushcfunction(L, readJointProtected);
        lua_pushlightuserdata(L, &def);
        lua_pushvalue(L, 2);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            // Null when the error value is neither a string nor a number. The text is copied
            // before the pop, after which Lua may free it.
            const char* text = lua_tostring(L, -1);
            std::snprintf(message, sizeof message, "%s", text ? text : "read_table_func failed.");
            lua_pop(L, 1);
        } else if (!def.base()) {
            std::snprintf(message, sizeof message, "CreateJoint failed. unknown joint type %d.", def.type);
        } else if (const char* problem = jointProblem(L, def, world)) {
            // Runs even when the world was locked on entry, so mistakes are still reported; a
            // sound definition then simply creates nothing.
            std::snprintf(message, sizeof message, "CreateJoint failed. %s", problem);
        } else if (!locked) {
            b2JointDef* base = def.base();
            // The Box2D bodies are filled in only now, after jointProblem has found both wrappers
            // alive and in this world.
            base->bodyA = def.bodyA->body_;
            base->bodyB = def.bodyB->body_;
            Joint* joint = makeJoint(def.type);
            joint->world_ = world;
            if (joint->Create(world, def)) {
                joint->PushNewTable(L);
            } else {
                // No table was pushed, so no script knows this wrapper and it is disposed of here.
                joint->Destroy(world->world_);
                delete joint;
            }
        }
    }
    // The end of hold may have deleted the world, so world is not used from here on.
    if (message[0]) {
        las::throwerror(L, "%s", message);
        return 0;
    }
    // Nothing pushed while Box2D refuses: the guard reports it.
    return lua_gettop(L) > top ? 1 : 0;
}

int DestroyJoint(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    Joint* joint = lookupObject<Joint>(L, 2, &kTypeJoint);
    if (!joint)
        return 0;
    if (joint->world_ != world) {
        las::throwerror(L, "DestroyJoint failed. the joint belongs to another world.");
        return 0;
    }
    world->DestroyJoint(joint);
    return 0;
}

int Release(lua_State* L)
{
    // Deletes nothing itself and so, unlike Step, does not test the lock.
    World* world = static_cast<World*>(findObject(L, 1, &kTypeWorld, "Release getThis failed."));
    if (!world)
        return 0;
    // The proxy becomes unreachable and the collector deletes the world; no
    // copy of the proxy answers any more meanwhile.
    lua_pushnil(L);
    lua_setfield(L, 1, "this");
    las::unbindThis(L, world);
    return 0;
}

int Step(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    float dt = las::read<float>(L, 2);
    int velocityIterations = las::read<int>(L, 3);
    int positionIterations = las::read<int>(L, 4);
    if (!isFinite(dt)) {
        raiseInvalid(L, "Step");
        return 0;
    }
    // Refuses a Step called from a handler of a running one. The test has to precede the lock
    // below, which would make it true.
    if (world->IsLocked()) {
        raiseLocked(L, "Step");
        return 0;
    }
    WorldLock lock(world);
    // Done before stepping, so that the springs use the masses the bodies have now.
    followJointMasses(world->world_);
    world->Step(dt, velocityIterations, positionIterations);
    return 0;
}

int DrawDebugData(lua_State* L)
{
    World* world = checkWorld(L);
    if (!world)
        return 0;
    float scale = lua_isnoneornil(L, 3) ? 1.0f : las::read<float>(L, 3);
    int detail = lua_isnoneornil(L, 4) ? 1 : las::read<int>(L, 4);
    unsigned int flags = las::read<unsigned int>(L, 5);
    bool refused;
    {
        // The view is destroyed before the lock, while its world surely still exists. The refusal
        // is copied out and raised after both are gone.
        WorldLock hold(world);
        DebugView view(L, 2, world->world_);
        view.scale_ = scale;
        view.detail_ = detail;
        view.SetFlags(flags);
        view.DrawWorld();
        refused = view.refused();
    }
    if (refused)
        las::throwerror(L, "call_tablefun failed. is not a table.");
    return 0;
}

int QueryAABB(lua_State* L)
{
    if (!checkWorld(L))
        return 0;
    b2AABB box = readAABB(L, 3);
    // Looked up again, because reading the box may have run a script that released the world.
    World* world = checkWorld(L);
    if (!world)
        return 0;
    bool refused;
    {
        WorldLock hold(world);
        QueryCallback callback(L, 2);
        // Box2D compares its slightly enlarged broad-phase boxes, so a fixture just outside the
        // box can reach the callback too.
        world->world_->QueryAABB(&callback, box);
        refused = callback.refused();
    }
    if (refused)
        las::throwerror(L, "call_tablefun failed. is not a table.");
    return 0;
}

}  // namespace

// Gives, for example, "Step failed. the world is locked."
void raiseLocked(lua_State* L, const char* function)
{
    las::throwerror(L, "%s failed. the world is locked.", function);
}

void raiseInvalid(lua_State* L, const char* function)
{
    las::throwerror(L, "%s failed. invalid value.", function);
}

// The extern declaration in World.h gives this const table external linkage. The null pair marks
// its end.
const luaL_Reg kWorldFunctions[] = {
    {"SetGravity", SetGravity},
    {"GetGravity", GetGravity},
    {"SetScale", SetScale},
    {"GetScale", GetScale},
    {"CreateBody", CreateBody},
    {"DestroyBody", DestroyBody},
    {"CreateJoint", CreateJoint},
    {"DestroyJoint", DestroyJoint},
    {"Release", Release},
    {"Step", Step},
    {"DrawDebugData", DrawDebugData},
    {"QueryAABB", QueryAABB},
    {nullptr, nullptr},
};

}  // namespace physics
