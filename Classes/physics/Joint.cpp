/*
 * Wraps one Box2D joint for scripts, with virtual queries that a kind can override. Create puts
 * the wrapper into the joint's user data, where FromB2 finds it. The default getters use joint_
 * unchecked, so they need a successful Create and no Destroy since.
 */
#include "Joint.h"

#include "BooAssert.h"
#include "PhysicsTables.h"
#include "World.h"

namespace physics {

Joint::Joint() : joint_(nullptr), world_(nullptr) { }

Joint::~Joint()
{
    clearThis(table_, this);
    // Create does not set world_, so a wrapper that was never attached has no world to tell.
    if (world_)
        world_->Forget(this);
}

void Joint::GetMetaLib(MetaLib& list) const
{
    appendMetaLib(list, kJointFunctions);
}

bool Joint::Create(World* world, JointDef& def)
{
    b2JointDef* d = def.base();
    BOO_ASSERT(d && d->bodyA && d->bodyB && d->bodyA != d->bodyB);
    d->userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D returns null while the world is locked.
    joint_ = world->world_->CreateJoint(d);
    return joint_ != nullptr;
}

void Joint::Destroy(b2World* world)
{
    if (joint_)
        world->DestroyJoint(joint_);
    joint_ = nullptr;
}

int Joint::GetType() const
{
    // Box2D 2.4 kept 2.1's numbers for every kind but the line joint.
    return joint_->GetType();
}

b2Body* Joint::GetBodyA() const
{
    return joint_->GetBodyA();
}

b2Body* Joint::GetBodyB() const
{
    return joint_->GetBodyB();
}

b2Vec2 Joint::GetAnchorA() const
{
    return joint_->GetAnchorA();
}

b2Vec2 Joint::GetAnchorB() const
{
    return joint_->GetAnchorB();
}

b2Vec2 Joint::GetReactionForce(float invDt) const
{
    return joint_->GetReactionForce(invDt);
}

float Joint::GetReactionTorque(float invDt) const
{
    return joint_->GetReactionTorque(invDt);
}

Joint* Joint::FromB2(const b2Joint* joint)
{
    return reinterpret_cast<Joint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
}

void Joint::PushNewTable(lua_State* L)
{
    // Type() is virtual, so each joint kind registers its own class with its own function list.
    const char* className = Type()->name;
    if (!hasClass(L, className)) {
        MetaLib list;
        GetMetaLib(list);
        list.push_back(luaL_Reg {nullptr, nullptr});
        registerClass(L, className, list.data());
    }
    pushNewObjectTable(L, className, this, Type(), nullptr, table_);
}

}  // namespace physics
