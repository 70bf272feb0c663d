// Class "physics.body": thin adapters over Box2D's body operations.
#include "Body.h"
#include "Fixture.h"
#include "PhysicsApi.h"
#include "PhysicsObject.h"
#include "World.h"

namespace physics {

namespace {

// The body at `index`, or null after the lookup's report.
//
// Every function holds its world for as long as it works on the body: the
// tables it makes can run the collector, and with it script finalizers, which
// must not destroy the body (or collect its world) under its feet. Arguments
// that are tables are read first, before the body is looked up for good,
// since reading them can run script code too.
Body* checkBody(lua_State* L, int index)
{
    return lookupObject<Body>(L, index, &kTypeBody);
}

// Operations that Box2D refuses while it steps, or that would move fixtures in
// the broad phase during a query or a drawing walk.
bool refuseWhenLocked(lua_State* L, Body* body, const char* function)
{
    if (!body->world_->IsLocked())
        return false;
    raiseLocked(L, function);
    return true;
}

// Non-finite values would end in Box2D assertions a few steps later. Outside
// a raising context the error is only reported, so the caller skips the call.
bool vectorArg(lua_State* L, int index, const char* function, b2Vec2& out)
{
    out = readVec2(L, index);
    if (isFinite(out))
        return true;
    raiseInvalid(L, function);
    return false;
}

bool numberArg(lua_State* L, int index, const char* function, float& out)
{
    out = las::read<float>(L, index);
    if (isFinite(out))
        return true;
    raiseInvalid(L, function);
    return false;
}

int CreateFixture(lua_State* L)
{
    las::CheckLuaStackDepth guard(L, 1);
    if (!findObject(L, 1, &kTypeBody, "CreateFixture getThis failed."))
        return 0;
    FixtureDef def;
    readFixtureDef(L, 2, def);
    Body* body = static_cast<Body*>(findObject(L, 1, &kTypeBody, "CreateFixture getThis failed."));
    if (!body)
        return 0;
    if (!isFinite(def.def.density) || def.def.density < 0.0f || !isFinite(def.def.friction) ||
        !isFinite(def.def.restitution) || (def.def.shape && !finiteMass(*def.def.shape, def.def.density))) {
        raiseInvalid(L, "CreateFixture");
        return 0;
    }
    // No shape, or a world that cannot take a fixture now: nothing is created
    // and the guard reports the missing result.
    if (!def.def.shape || body->world_->IsLocked() || body->dying_)
        return 0;
    WorldLock hold(body->world_);
    b2Body* b = body->body_;
    float density = def.def.density;
    // Box2D resets the mass only for a fixture with density. Where its reset
    // would assert, the fixture is made without density and given it after.
    bool safe = body->Box2DResetIsSafe(b->GetType(), b->IsFixedRotation(), nullptr, def.def.shape, density);
    if (!safe)
        def.def.density = 0.0f;
    b2Fixture* fixture = b->CreateFixture(&def.def);
    if (!fixture)
        return 0;
    fixture->SetDensity(density);
    Fixture* wrapper = new Fixture(body, fixture);
    // The body's own rules follow Box2D's reset only, or they would scale the
    // inertia once more.
    if (density > 0.0f)
        body->AfterMassReset();
    wrapper->PushNewTable(L);
    return 1;
}

int DestroyFixture(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    Fixture* fixture = lookupObject<Fixture>(L, 2, &kTypeFixture);
    if (!fixture)
        return 0;
    if (fixture->body_ != body) {
        las::throwerror(L, "DestroyFixture failed. the fixture belongs to another body.");
        return 0;
    }
    body->world_->DestroyFixture(fixture);
    return 0;
}

// Registered for scripts written against them; SetTransform moves and turns.
int SetPos(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    WorldLock hold(body->world_);
    return 0;
}

int GetPos(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushVector(L, b->GetPosition());
}

int SetAngle(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    WorldLock hold(body->world_);
    return 0;
}

int GetAngle(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetAngle());
}

int SetMassData(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    MassDataFields fields = readMassDataFields(L, 2);
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    b2MassData data;
    b->GetMassData(&data);
    fields.ApplyTo(data);
    if (!isFinite(data.mass) || !isFinite(data.center) || !isFinite(data.I)) {
        raiseInvalid(L, "SetMassData");
        return 0;
    }
    // Box2D asserts that the inertia about the centre stays positive (with a
    // mass of at least 1 in place of none).
    float mass = data.mass > 0.0f ? data.mass : 1.0f;
    if (b->GetType() == b2_dynamicBody && data.I > 0.0f && !b->IsFixedRotation() &&
        !(data.I - mass * b2Dot(data.center, data.center) > 0.0f)) {
        raiseInvalid(L, "SetMassData");
        return 0;
    }
    if (refuseWhenLocked(L, body, "SetMassData"))
        return 0;
    WorldLock hold(body->world_);
    b->SetMassData(&data);
    return 0;
}

int GetMassData(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b2MassData data;
    b->GetMassData(&data);
    pushMassData(L, data);
    return 1;
}

int ResetMassData(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    // The body's own reset computes what Box2D's does, without its assertion;
    // Box2D's own, unchanged by the body's rules, is all there is while the
    // world steps. The error is raised before the world is held.
    bool box2D = b->GetType() != b2_dynamicBody || body->world_->world_->IsLocked();
    if (box2D && !body->Box2DResetIsSafe(b->GetType(), b->IsFixedRotation())) {
        raiseInvalid(L, "ResetMassData");
        return 0;
    }
    WorldLock hold(body->world_);
    if (box2D)
        b->ResetMassData();
    else
        body->AfterMassReset();
    return 0;
}

int SetType(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    int type = las::read<int>(L, 2);
    if (type < b2_staticBody || type > b2_dynamicBody) {
        raiseInvalid(L, "SetType");
        return 0;
    }
    if (refuseWhenLocked(L, body, "SetType"))
        return 0;
    WorldLock hold(body->world_);
    // Box2D ends the body's contacts here, and their handlers run. It resets
    // the mass only when the type changes.
    b2BodyType to = static_cast<b2BodyType>(type);
    bool changed = b->GetType() != to;
    body->WithoutUnsafeReset(!changed || body->Box2DResetIsSafe(to, b->IsFixedRotation()), nullptr,
                             [&]() { b->SetType(to); });
    if (changed)
        body->AfterMassReset();
    return 0;
}

int GetType(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    lua_pushinteger(L, b->GetType());
    return 1;
}

int SetBullet(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetBullet(las::read<bool>(L, 2));
    return 0;
}

int IsBullet(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushBool(L, b->IsBullet());
}

int SetSleepingAllowed(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetSleepingAllowed(las::read<bool>(L, 2));
    return 0;
}

int IsSleepingAllowed(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushBool(L, b->IsSleepingAllowed());
}

int SetAwake(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetAwake(las::read<bool>(L, 2));
    return 0;
}

int IsAwake(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushBool(L, b->IsAwake());
}

int SetActive(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    bool flag = las::read<bool>(L, 2);
    if (refuseWhenLocked(L, body, "SetActive"))
        return 0;
    WorldLock hold(body->world_);
    b->SetEnabled(flag);
    return 0;
}

int IsActive(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushBool(L, b->IsEnabled());
}

int SetFixedRotation(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    // Box2D resets the mass only when the flag changes. While the world steps
    // the body cannot be given its mass afterwards, so a reset that would
    // assert is refused then (before the world is held).
    bool flag = las::read<bool>(L, 2);
    bool changed = b->IsFixedRotation() != flag;
    bool safe = !changed || body->Box2DResetIsSafe(b->GetType(), flag);
    if (!safe && body->world_->world_->IsLocked()) {
        raiseInvalid(L, "SetFixedRotation");
        return 0;
    }
    WorldLock hold(body->world_);
    body->WithoutUnsafeReset(safe, nullptr, [&]() { b->SetFixedRotation(flag); });
    if (changed)
        body->AfterMassReset();
    return 0;
}

int IsFixedRotation(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushBool(L, b->IsFixedRotation());
}

int SetTransform(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    b2Vec2 position;
    float angle;
    if (!vectorArg(L, 2, "SetTransform", position) || !numberArg(L, 3, "SetTransform", angle))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    if (refuseWhenLocked(L, body, "SetTransform"))
        return 0;
    WorldLock hold(body->world_);
    b->SetTransform(position, angle);
    return 0;
}

int GetTransform(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b2Transform xf = b->GetTransform();
    pushTransform(L, xf);
    return 1;
}

int GetWorldCenter(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushVector(L, b->GetWorldCenter());
}

int GetLocalCenter(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushVector(L, b->GetLocalCenter());
}

int SetLinearVelocity(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    b2Vec2 v;
    if (!vectorArg(L, 2, "SetLinearVelocity", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetLinearVelocity(v);
    return 0;
}

int GetLinearVelocity(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushVector(L, b->GetLinearVelocity());
}

int SetAngularVelocity(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    float v;
    if (!numberArg(L, 2, "SetAngularVelocity", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetAngularVelocity(v);
    return 0;
}

int GetAngularVelocity(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetAngularVelocity());
}

int SetLinearDamping(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    float v;
    if (!numberArg(L, 2, "SetLinearDamping", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetLinearDamping(v);
    return 0;
}

int GetLinearDamping(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetLinearDamping());
}

int SetAngularDamping(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    float v;
    if (!numberArg(L, 2, "SetAngularDamping", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->SetAngularDamping(v);
    return 0;
}

int GetAngularDamping(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetAngularDamping());
}

int ApplyForce(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    b2Vec2 a, p;
    if (!vectorArg(L, 2, "ApplyForce", a) || !vectorArg(L, 3, "ApplyForce", p))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->ApplyForce(a, p, true);
    return 0;
}

int ApplyTorque(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    float v;
    if (!numberArg(L, 2, "ApplyTorque", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->ApplyTorque(v, true);
    return 0;
}

int ApplyLinearImpulse(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    b2Vec2 a, p;
    if (!vectorArg(L, 2, "ApplyLinearImpulse", a) || !vectorArg(L, 3, "ApplyLinearImpulse", p))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->ApplyLinearImpulse(a, p, true);
    return 0;
}

int ApplyAngularImpulse(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    float v;
    if (!numberArg(L, 2, "ApplyAngularImpulse", v))
        return 0;
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    b->ApplyAngularImpulse(v, true);
    return 0;
}

int GetMass(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetMass());
}

int GetInertia(lua_State* L)
{
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushNumber(L, b->GetInertia());
}

// The six point and vector conversions: the body, the vector argument, then
// the body again, since reading the argument can run a script (an `__index`)
// that releases it.
template <b2Vec2 (b2Body::*Convert)(const b2Vec2&) const>
int ConvertVector(lua_State* L)
{
    if (!checkBody(L, 1))
        return 0;
    b2Vec2 v = readVec2(L, 2);
    Body* body = checkBody(L, 1);
    if (!body)
        return 0;
    b2Body* b = body->body_;
    WorldLock hold(body->world_);
    return pushVector(L, (b->*Convert)(v));
}

}  // namespace

const luaL_Reg kBodyFunctions[] = {
    {"CreateFixture", CreateFixture},
    {"DestroyFixture", DestroyFixture},
    {"SetPos", SetPos},
    {"GetPos", GetPos},
    {"SetAngle", SetAngle},
    {"GetAngle", GetAngle},
    {"SetMassData", SetMassData},
    {"GetMassData", GetMassData},
    {"ResetMassData", ResetMassData},
    {"SetType", SetType},
    {"GetType", GetType},
    {"SetBullet", SetBullet},
    {"IsBullet", IsBullet},
    {"SetSleepingAllowed", SetSleepingAllowed},
    {"IsSleepingAllowed", IsSleepingAllowed},
    {"SetAwake", SetAwake},
    {"IsAwake", IsAwake},
    {"SetActive", SetActive},
    {"IsActive", IsActive},
    {"SetFixedRotation", SetFixedRotation},
    {"IsFixedRotation", IsFixedRotation},
    {"SetTransform", SetTransform},
    {"GetTransform", GetTransform},
    {"GetWorldCenter", GetWorldCenter},
    {"GetLocalCenter", GetLocalCenter},
    {"SetLinearVelocity", SetLinearVelocity},
    {"GetLinearVelocity", GetLinearVelocity},
    {"SetAngularVelocity", SetAngularVelocity},
    {"GetAngularVelocity", GetAngularVelocity},
    {"SetLinearDamping", SetLinearDamping},
    {"GetLinearDamping", GetLinearDamping},
    {"SetAngularDamping", SetAngularDamping},
    {"GetAngularDamping", GetAngularDamping},
    {"ApplyForce", ApplyForce},
    {"ApplyTorque", ApplyTorque},
    {"ApplyLinearImpulse", ApplyLinearImpulse},
    {"ApplyAngularImpulse", ApplyAngularImpulse},
    {"GetMass", GetMass},
    {"GetInertia", GetInertia},
    {"GetWorldPoint", ConvertVector<&b2Body::GetWorldPoint>},
    {"GetWorldVector", ConvertVector<&b2Body::GetWorldVector>},
    {"GetLocalPoint", ConvertVector<&b2Body::GetLocalPoint>},
    {"GetLocalVector", ConvertVector<&b2Body::GetLocalVector>},
    {"GetLinearVelocityFromWorldPoint", ConvertVector<&b2Body::GetLinearVelocityFromWorldPoint>},
    {"GetLinearVelocityFromLocalPoint", ConvertVector<&b2Body::GetLinearVelocityFromLocalPoint>},
    {nullptr, nullptr},
};

}  // namespace physics
