// Class "physics.fixture": thin adapters over Box2D's fixture operations.
#include "Body.h"
#include "Fixture.h"
#include "PhysicsApi.h"
#include "PhysicsObject.h"
#include "World.h"

namespace physics {

namespace {

// The fixture at `index`, or null after the lookup's report. As for bodies:
// the world is held while the fixture is worked on, and table arguments are
// read before the fixture is looked up for good.
Fixture* checkFixture(lua_State* L, int index)
{
    return lookupObject<Fixture>(L, index, &kTypeFixture);
}

// The first lookup reports a bad object before the argument is read. The second is needed because
// reading a vector can run script code that destroys the fixture, which would leave an earlier
// pointer dangling.
int TestPoint(lua_State* L)
{
    if (!checkFixture(L, 1))
        return 0;
    b2Vec2 point = readVec2(L, 2);
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    return pushBool(L, f->TestPoint(point));
}

int GetBody(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    (void)f;
    // Hands back the table the body already has, so scripts get the same object each time.
    return fixture->body_->table_.push(L);
}

int GetType(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    // Scripts number shapes as Box2D 2.1 did; edges were polygons there.
    lua_pushinteger(L, f->GetType() == b2Shape::e_circle ? kShapeCircle : kShapePolygon);
    return 1;
}

int SetSensor(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    // Box2D wakes the body when this changes the flag.
    f->SetSensor(las::read<bool>(L, 2));
    return 0;
}

int IsSensor(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    return pushBool(L, f->IsSensor());
}

int SetFilterData(lua_State* L)
{
    if (!checkFixture(L, 1))
        return 0;
    FilterFields fields = readFilterFields(L, 2);
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    // Starts from the current filter, so whatever ApplyTo does not write keeps its value.
    b2Filter filter = f->GetFilterData();
    fields.ApplyTo(filter);
    // Box2D flags the fixture's existing contacts for filtering again, so the new filter also
    // reaches pairs that already overlap.
    f->SetFilterData(filter);
    return 0;
}

int GetFilterData(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    pushFilter(L, f->GetFilterData());
    return 1;
}

// Box2D computes this from the shape and the fixture's current density, so it reflects a
// SetDensity call at once, even while the body still has its old mass.
int GetMassData(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    b2MassData data;
    f->GetMassData(&data);
    pushMassData(L, data);
    return 1;
}

int SetDensity(lua_State* L)
{
    Fixture* fixture = lookupObject<Fixture>(L, 1, &kTypeFixture);
    if (!fixture)
        return 0;
    // Zero is a valid density. The mass is tested as well as the density because a finite density
    // can still overflow: 3e38 on a shape of area 4 would give 1.2e39, beyond the range of a
    // float.
    float density = las::read<float>(L, 2);
    // Box2D asserts on negative and non-finite densities.
    if (!isFinite(density) || density < 0.0f || !finiteMass(*fixture->fixture_->GetShape(), density)) {
        raiseInvalid(L, "SetDensity");
        return 0;
    }
    // Box2D leaves the body's mass as it was until its mass data is reset.
    fixture->fixture_->SetDensity(density);
    return 0;
}

int GetDensity(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    return pushNumber(L, f->GetDensity());
}

int SetFriction(lua_State* L)
{
    if (!checkFixture(L, 1))
        return 0;
    float value = las::read<float>(L, 2);
    // Tested before the second lookup and the lock, so a bad value is reported while this function
    // does not hold the world.
    if (!isFinite(value)) {
        raiseInvalid(L, "SetFriction");
        return 0;
    }
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    // Contacts that already exist keep the friction they were created with; the new value goes
    // into later ones.
    f->SetFriction(value);
    return 0;
}

int GetFriction(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    return pushNumber(L, f->GetFriction());
}

int SetRestitution(lua_State* L)
{
    if (!checkFixture(L, 1))
        return 0;
    // Follows the same order as SetFriction: look up, read, test, look up again, then lock and
    // write.
    float value = las::read<float>(L, 2);
    if (!isFinite(value)) {
        raiseInvalid(L, "SetRestitution");
        return 0;
    }
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    // As with friction, existing contacts keep their mixed value.
    f->SetRestitution(value);
    return 0;
}

int GetRestitution(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    return pushNumber(L, f->GetRestitution());
}

// Gives the box without the margin that the debug view adds. Index 0 is the first child, which is
// the whole shape for circles, polygons and edges.
int GetAABB(lua_State* L)
{
    Fixture* fixture = checkFixture(L, 1);
    if (!fixture)
        return 0;
    b2Fixture* f = fixture->fixture_;
    WorldLock hold(fixture->body_->world_);
    b2AABB box;
    // An inactive body has no broad-phase proxies to ask.
    if (f->GetBody()->IsEnabled())
        box = f->GetAABB(0);
    else
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
    pushAABB(L, box);
    return 1;
}

}  // namespace

// These are the method names scripts call. Registration reads up to the null pair, so new entries
// go before it.
const luaL_Reg kFixtureFunctions[] = {
    {"TestPoint", TestPoint},
    {"GetBody", GetBody},
    {"GetType", GetType},
    {"SetSensor", SetSensor},
    {"IsSensor", IsSensor},
    {"SetFilterData", SetFilterData},
    {"GetFilterData", GetFilterData},
    {"GetMassData", GetMassData},
    {"SetDensity", SetDensity},
    {"GetDensity", GetDensity},
    {"SetFriction", SetFriction},
    {"GetFriction", GetFriction},
    {"SetRestitution", SetRestitution},
    {"GetRestitution", GetRestitution},
    {"GetAABB", GetAABB},
    {nullptr, nullptr},
};

}  // namespace physics
