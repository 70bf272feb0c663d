#include "Body.h"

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
    while (b2Fixture* fixture = body_->GetFixtureList()) {
        Fixture* wrapper = Fixture::FromB2(fixture);
        body_->DestroyFixture(fixture);
        delete wrapper;
    }
    while (b2JointEdge* edge = body_->GetJointList()) {
        if (Joint* wrapper = Joint::FromB2(edge->joint))
            world_->DestroyJointNow(wrapper);
        else
            world->DestroyJoint(edge->joint);
    }
    world->DestroyBody(body_);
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

void Body::AfterMassReset()
{
    if (body_->GetType() != b2_dynamicBody || world_->world_->IsLocked())
        return;
    b2MassData data;
    body_->GetMassData(&data);
    if (!(data.mass > 0.0f)) {
        // Box2D 2.1 gave a dynamic body without mass a mass of 1, so that
        // gravity still moves it; Box2D 2.4 leaves it at 0, where it would not.
        data.mass = 1.0f;
        data.I = 0.0f;
        body_->SetMassData(&data);
        return;
    }
    if (inertiaScale_ == 1.0f || body_->IsFixedRotation())
        return;
    float offset = data.mass * b2Dot(data.center, data.center);
    float central = (data.I - offset) * inertiaScale_;
    if (!(central > 0.0f) || !b2IsValid(central))
        return;
    data.I = central + offset;
    body_->SetMassData(&data);
}

}  // namespace physics
