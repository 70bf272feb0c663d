#include "Body.h"

#include <cfloat>

#include "BooAssert.h"
#include "Fixture.h"
#include "Joint.h"
#include "PhysicsObject.h"
#include "World.h"

namespace physics {

Body::Body(World* world, b2Body* body, float inertiaScale)
    : body_(body), world_(world), inertiaScale_(inertiaScale), dying_(false)
{
    BOO_ASSERT(world && body);
    body_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
}

Body::~Body()
{
    dying_ = true;
    b2World* world = world_->world_;
    while (b2JointEdge* edge = body_->GetJointList()) {
        if (Joint* wrapper = Joint::FromB2(edge->joint))
            world_->DestroyJointNow(wrapper);
        else
            world->DestroyJoint(edge->joint);
    }
    // Box2D destroys the fixtures with the body, without the mass resets
    // (which may assert) of destroying them one by one. Their wrappers go
    // afterwards, so that end-of-contact handlers still meet them.
    std::vector<Fixture*> fixtures;
    for (b2Fixture* fixture = body_->GetFixtureList(); fixture; fixture = fixture->GetNext())
        fixtures.push_back(Fixture::FromB2(fixture));
    world->DestroyBody(body_);
    for (Fixture* wrapper : fixtures)
        delete wrapper;
    body_ = nullptr;
    clearThis(table_, this);
    world_->Forget(this);
}

Body* Body::FromB2(const b2Body* body)
{
    return reinterpret_cast<Body*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

void Body::PushNewTable(lua_State* L)
{
    if (!hasClass(L, kTypeBody.name))
        registerClass(L, kTypeBody.name, kBodyFunctions);
    pushNewObjectTable(L, kTypeBody.name, this, &kTypeBody, nullptr, table_);
}

namespace {

// What Box2D sums over a body's fixtures in its mass reset, in its order.
struct MassSum {
    float mass = 0.0f;
    b2Vec2 center = b2Vec2(0.0f, 0.0f);
    float inertia = 0.0f;

    void Add(const b2MassData& data)
    {
        mass += data.mass;
        center += data.mass * data.center;
        inertia += data.I;
    }

    void Add(const b2Body* body, const b2Fixture* removed)
    {
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f == removed || f->GetDensity() == 0.0f)
                continue;
            b2MassData data;
            f->GetMassData(&data);
            Add(data);
        }
    }

    // The centre of mass, as Box2D divides.
    void Finish()
    {
        if (mass > 0.0f)
            center *= 1.0f / mass;
    }
};

// Box2D's check of the inertia about the centre, with a margin for rounding
// that it may do differently.
const float kInertiaMargin = 1e-4f;

}  // namespace

bool Body::Box2DResetIsSafe(b2BodyType type, bool fixedRotation, const b2Fixture* removed, const b2Shape* added,
                            float density) const
{
    if (type != b2_dynamicBody || fixedRotation)
        return true;
    MassSum sum;
    // A new fixture goes in front of the body's list.
    if (added && density != 0.0f) {
        b2MassData data;
        added->ComputeMass(&data, density);
        sum.Add(data);
    }
    sum.Add(body_, removed);
    sum.Finish();
    if (!(sum.inertia > 0.0f))
        return true;
    float central = sum.inertia - sum.mass * b2Dot(sum.center, sum.center);
    return central > kInertiaMargin * sum.inertia;
}

void Body::AfterMassReset()
{
    if (body_->GetType() != b2_dynamicBody || world_->world_->IsLocked())
        return;
    MassSum sum;
    sum.Add(body_, nullptr);
    sum.Finish();
    if (!b2IsValid(sum.mass) || !sum.center.IsValid() || !b2IsValid(sum.inertia))
        return;
    b2MassData data;
    data.mass = sum.mass;
    data.center = sum.center;
    data.I = 0.0f;
    if (!(data.mass > 0.0f)) {
        // Box2D 2.1 gave a dynamic body without mass a mass of 1, so that
        // gravity still moves it; Box2D 2.4 leaves it at 0, where it would not.
        data.mass = 1.0f;
        data.center.SetZero();
    } else if (sum.inertia > 0.0f && !body_->IsFixedRotation()) {
        // Box2D takes the inertia about the origin and subtracts the same
        // offset again.
        float offset = data.mass * b2Dot(data.center, data.center);
        float central = sum.inertia - offset;
        float scaled = central * inertiaScale_;
        if (scaled > 0.0f && b2IsValid(scaled))
            central = scaled;
        float origin = central + offset;
        if (!(origin - offset >= FLT_MIN))
            origin = offset + b2Max(offset * 16.0f * FLT_EPSILON, FLT_MIN);
        if (b2IsValid(origin) && b2IsValid(offset))
            data.I = origin;
    }
    body_->SetMassData(&data);
}

}  // namespace physics
