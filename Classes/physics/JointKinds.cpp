#include "JointKinds.h"

#include "PhysicsTables.h"
#include "World.h"

namespace physics {

namespace {

// Share of the connected bodies' mass that the hidden body of a line joint
// carries: enough to keep the solver well conditioned, too little to be felt.
const float kHiddenMassShare = 0.01f;
const float kHiddenMinMass = 0.001f;

void springOf(float frequencyHz, float dampingRatio, const b2Body* a, const b2Body* b, float& stiffness,
              float& damping)
{
    stiffness = 0.0f;
    damping = 0.0f;
    if (frequencyHz > 0.0f)
        b2LinearStiffness(stiffness, damping, frequencyHz, dampingRatio, a, b);
}

}  // namespace

void RevoluteJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kRevoluteJointFunctions);
}

void PrismaticJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kPrismaticJointFunctions);
}

void DistanceJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kDistanceJointFunctions);
}

bool DistanceJoint::Create(World* world, JointDef& def)
{
    frequencyHz_ = def.frequencyHz;
    dampingRatio_ = def.dampingRatio;
    b2DistanceJointDef& d = def.distance;
    springOf(frequencyHz_, dampingRatio_, d.bodyA, d.bodyB, d.stiffness, d.damping);
    if (frequencyHz_ > 0.0f) {
        d.minLength = 0.0f;
        d.maxLength = FLT_MAX;
    } else {
        d.minLength = d.length;
        d.maxLength = d.length;
    }
    return Joint::Create(world, def);
}

void DistanceJoint::SetLength(float length)
{
    Get()->SetLength(length);
    ApplySpring();
}

void DistanceJoint::ApplySpring()
{
    b2DistanceJoint* j = Get();
    float stiffness, damping;
    springOf(frequencyHz_, dampingRatio_, j->GetBodyA(), j->GetBodyB(), stiffness, damping);
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
    // Widen first: each bound is clamped against the other.
    j->SetMaxLength(FLT_MAX);
    if (frequencyHz_ > 0.0f) {
        j->SetMinLength(0.0f);
    } else {
        j->SetMinLength(j->GetLength());
        j->SetMaxLength(j->GetLength());
    }
}

void PulleyJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kPulleyJointFunctions);
}

bool PulleyJoint::Create(World* world, JointDef& def)
{
    maxLengthA_ = def.maxLengthA;
    maxLengthB_ = def.maxLengthB;
    return Joint::Create(world, def);
}

void MouseJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kMouseJointFunctions);
}

bool MouseJoint::Create(World* world, JointDef& def)
{
    frequencyHz_ = def.frequencyHz;
    dampingRatio_ = def.dampingRatio;
    b2MouseJointDef& d = def.mouse;
    springOf(frequencyHz_, dampingRatio_, d.bodyA, d.bodyB, d.stiffness, d.damping);
    return Joint::Create(world, def);
}

void MouseJoint::ApplySpring()
{
    b2MouseJoint* j = Get();
    float stiffness, damping;
    springOf(frequencyHz_, dampingRatio_, j->GetBodyA(), j->GetBodyB(), stiffness, damping);
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
}

void GearJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kGearJointFunctions);
}

void LineJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kLineJointFunctions);
}

bool LineJoint::Create(World* world, JointDef& def)
{
    const LineJointDef& d = def.line;
    b2World* w = world->world_;
    bodyA_ = d.bodyA;
    bodyB_ = d.bodyB;
    uintptr_t self = reinterpret_cast<uintptr_t>(this);

    b2BodyDef hd;
    hd.type = b2_dynamicBody;
    hd.position = bodyB_->GetWorldPoint(d.localAnchorB);
    hd.angle = bodyA_->GetAngle();
    hd.gravityScale = 0.0f;
    hd.awake = bodyA_->IsAwake() || bodyB_->IsAwake();
    hidden_ = w->CreateBody(&hd);
    if (!hidden_)
        return false;
    b2MassData mass;
    mass.mass = b2Max(kHiddenMassShare * (bodyA_->GetMass() + bodyB_->GetMass()), kHiddenMinMass);
    mass.center.SetZero();
    mass.I = mass.mass;
    hidden_->SetMassData(&mass);

    b2PrismaticJointDef pd;
    pd.bodyA = bodyA_;
    pd.bodyB = hidden_;
    pd.localAnchorA = d.localAnchorA;
    pd.localAnchorB.SetZero();
    pd.localAxisA = d.localAxisA;
    pd.referenceAngle = hidden_->GetAngle() - bodyA_->GetAngle();
    pd.enableLimit = d.enableLimit;
    pd.lowerTranslation = d.lowerTranslation;
    pd.upperTranslation = d.upperTranslation;
    pd.enableMotor = d.enableMotor;
    pd.maxMotorForce = d.maxMotorForce;
    pd.motorSpeed = d.motorSpeed;
    pd.userData.pointer = self;
    joint_ = w->CreateJoint(&pd);

    b2RevoluteJointDef rd;
    rd.bodyA = hidden_;
    rd.bodyB = bodyB_;
    rd.localAnchorA.SetZero();
    rd.localAnchorB = d.localAnchorB;
    rd.userData.pointer = self;
    revolute_ = static_cast<b2RevoluteJoint*>(w->CreateJoint(&rd));

    if (!d.collideConnected) {
        b2FrictionJointDef fd;
        fd.bodyA = bodyA_;
        fd.bodyB = bodyB_;
        fd.maxForce = 0.0f;
        fd.maxTorque = 0.0f;
        fd.collideConnected = false;
        fd.userData.pointer = self;
        filter_ = static_cast<b2FrictionJoint*>(w->CreateJoint(&fd));
    }
    return joint_ && revolute_;
}

void LineJoint::Destroy(b2World* world)
{
    if (filter_)
        world->DestroyJoint(filter_);
    if (revolute_)
        world->DestroyJoint(revolute_);
    if (joint_)
        world->DestroyJoint(joint_);
    if (hidden_)
        world->DestroyBody(hidden_);
    filter_ = nullptr;
    revolute_ = nullptr;
    joint_ = nullptr;
    hidden_ = nullptr;
}

bool LineJoint::Owns(const b2Joint* joint) const
{
    return joint && (joint == joint_ || joint == revolute_ || joint == filter_);
}

int LineJoint::GetType() const
{
    return kJointLine;
}

b2Vec2 LineJoint::GetAnchorA() const
{
    return joint_->GetAnchorA();
}

b2Vec2 LineJoint::GetAnchorB() const
{
    return revolute_->GetAnchorB();
}

b2Vec2 LineJoint::GetReactionForce(float invDt) const
{
    // The pin carries everything the joint exerts on body B.
    return revolute_->GetReactionForce(invDt);
}

float LineJoint::GetReactionTorque(float invDt) const
{
    return revolute_->GetReactionTorque(invDt);
}

void WeldJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kWeldJointFunctions);
}

void FrictionJoint::GetMetaLib(MetaLib& list) const
{
    Joint::GetMetaLib(list);
    appendMetaLib(list, kFrictionJointFunctions);
}

Joint* makeJoint(int type)
{
    switch (type) {
    case kJointRevolute:
        return new RevoluteJoint;
    case kJointPrismatic:
        return new PrismaticJoint;
    case kJointDistance:
        return new DistanceJoint;
    case kJointPulley:
        return new PulleyJoint;
    case kJointMouse:
        return new MouseJoint;
    case kJointGear:
        return new GearJoint;
    case kJointLine:
        return new LineJoint;
    case kJointWeld:
        return new WeldJoint;
    case kJointFriction:
        return new FrictionJoint;
    default:
        return nullptr;
    }
}

}  // namespace physics
