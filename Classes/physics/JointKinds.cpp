/*
 * Wraps Box2D joints kind by kind: makeJoint picks the wrapper, Create fills in what its kind
 * needs, and later calls retune or destroy the result. For distance and mouse joints the frequency
 * and damping ratio kept in the wrapper are the source, and stiffness and damping are derived from
 * them again whenever they or the masses change. The line joint skips Joint::Create and assembles
 * three Box2D joints and a hidden body itself, so it also has its own destruction, ownership and
 * reaction code. Create must succeed before the methods that reach into the Box2D joint are
 * called.
 */
#include "JointKinds.h"

#include "PhysicsTables.h"
#include "World.h"

namespace physics {

namespace {

// Mass of the hidden body of a line joint, as a share of the mass the joint
// moves along its axis: it adds that much inertia along the axis, and a
// smaller one leaves the solver too far from the motor's speed in a step.
const float kHiddenMassShare = 0.1f;
// Floor for when relativeMass gives 0 because neither body has mass; Box2D would turn a dynamic
// body's mass of zero into 1 kg.
const float kHiddenMinMass = 0.001f;

// The mass a force between the two bodies accelerates relative to each other.
float relativeMass(const b2Body* a, const b2Body* b)
{
    float ma = a->GetMass(), mb = b->GetMass();
    // Box2D reports mass 0 for static and kinematic bodies, which act as infinitely heavy. Masses
    // 2 and 3 give 6 / 5 = 1.2; 2 against a static body gives 2.
    if (ma > 0.0f && mb > 0.0f)
        return ma * mb / (ma + mb);
    return ma > 0.0f ? ma : mb;
}

void springOf(float frequencyHz, float dampingRatio, const b2Body* a, const b2Body* b, float& stiffness, float& damping)
{
    stiffness = 0.0f;
    damping = 0.0f;
    if (frequencyHz > 0.0f)
        b2LinearStiffness(stiffness, damping, frequencyHz, dampingRatio, a, b);
}

// Derives the spring of `joint` anew when the bodies' masses differ from
// those it was derived from; true when it did.
template <typename J>
bool followSpring(float frequencyHz, float dampingRatio, const b2Body* a, const b2Body* b, float& massA, float& massB,
                  J* joint)
{
    float ma = a->GetMass(), mb = b->GetMass();
    // The stored masses start at -1, which no body has, so the first call with a frequency derives
    // the spring. Without a frequency they stay untouched.
    if (!(frequencyHz > 0.0f) || (ma == massA && mb == massB))
        return false;
    float stiffness, damping;
    springOf(frequencyHz, dampingRatio, a, b, stiffness, damping);
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
    massA = ma;
    massB = mb;
    return true;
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
    // With a spring the bounds are opened wide so that it alone holds the length. Without one the
    // stiffness is zero, and only equal bounds make Box2D keep the joint rigid.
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
    // A rigid joint is held by its bounds, not by its length, so they must move along with it.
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
        // Going from a rigid 2 to 5 with the maximum still at 2, this minimum would be clamped to
        // 2 and the joint would end up loose between 2 and 5.
        j->SetMinLength(j->GetLength());
        j->SetMaxLength(j->GetLength());
    }
}

void DistanceJoint::FollowMasses()
{
    b2DistanceJoint* j = Get();
    // The length bounds don't depend on mass, so only stiffness and damping are refreshed.
    followSpring(frequencyHz_, dampingRatio_, j->GetBodyA(), j->GetBodyB(), massA_, massB_, j);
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

void MouseJoint::FollowMasses()
{
    b2MouseJoint* j = Get();
    followSpring(frequencyHz_, dampingRatio_, j->GetBodyA(), j->GetBodyB(), massA_, massB_, j);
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

// Each part is stored in its member as soon as it is made. A false return undoes nothing, but
// Destroy can then remove whatever exists.
bool LineJoint::Create(World* world, JointDef& def)
{
    const LineJointDef& d = def.line;
    b2World* w = world->world_;
    b2Body* a = d.bodyA;
    b2Body* b = d.bodyB;
    uintptr_t self = reinterpret_cast<uintptr_t>(this);

    b2WheelJointDef line;
    line.bodyA = a;
    line.bodyB = b;
    line.localAnchorA = d.localAnchorA;
    line.localAnchorB = d.localAnchorB;
    line.localAxisA = d.localAxisA;
    line.enableLimit = d.enableLimit;
    line.lowerTranslation = d.lowerTranslation;
    line.upperTranslation = d.upperTranslation;
    line.collideConnected = d.collideConnected;
    // All three joints carry this wrapper, so whichever one Box2D reports leads back to it.
    line.userData.pointer = self;
    joint_ = w->CreateJoint(&line);
    if (!joint_)
        return false;

    // The hidden body sits on B's anchor and turns with A; it feels no
    // gravity, so only the motor moves it.
    b2BodyDef hd;
    hd.type = b2_dynamicBody;
    hd.position = b->GetWorldPoint(d.localAnchorB);
    hd.angle = a->GetAngle();
    hd.gravityScale = 0.0f;
    hidden_ = w->CreateBody(&hd);
    if (!hidden_)
        return false;
    b2MassData mass;
    // Bodies of mass 2 and 3 have a relative mass of 1.2, giving a hidden mass of 0.12.
    mass.mass = b2Max(kHiddenMassShare * relativeMass(a, b), kHiddenMinMass);
    mass.center.SetZero();
    // The inertia must be positive: Box2D treats zero as unable to turn, and the prismatic joint
    // would then stop A from turning too.
    mass.I = mass.mass;
    hidden_->SetMassData(&mass);

    b2Vec2 axis = d.localAxisA;
    axis.Normalize();
    b2PrismaticJointDef pd;
    pd.bodyA = a;
    pd.bodyB = hidden_;
    pd.localAnchorA = d.localAnchorA;
    // A's anchor as seen from the hidden body, so the motor joint starts at translation 0 wherever
    // B is. With A unrotated and the anchors at (0, 0) and (3, 0) this is (-3, 0), while the first
    // wheel joint reads 3.
    pd.localAnchorB = hidden_->GetLocalPoint(a->GetWorldPoint(d.localAnchorA));
    pd.localAxisA = axis;
    // Holds because the hidden body was created at A's angle.
    pd.referenceAngle = 0.0f;
    pd.enableMotor = d.enableMotor;
    pd.maxMotorForce = d.maxMotorForce;
    pd.motorSpeed = d.motorSpeed;
    pd.userData.pointer = self;
    motor_ = static_cast<b2PrismaticJoint*>(w->CreateJoint(&pd));

    b2WheelJointDef push;
    push.bodyA = hidden_;
    push.bodyB = b;
    push.localAnchorA.SetZero();
    push.localAnchorB = d.localAnchorB;
    // A wheel joint leaves its own axis free and holds the direction across it. For a line axis of
    // (1, 0) this gives (0, 1): sideways motion is free and the push along the line reaches B.
    push.localAxisA = b2Cross(1.0f, axis);
    push.userData.pointer = self;
    push_ = static_cast<b2WheelJoint*>(w->CreateJoint(&push));
    return motor_ && push_;
}

void LineJoint::Destroy(b2World* world)
{
    // Joints go before the hidden body, since DestroyBody would destroy those still attached and
    // leave the pointers here dangling. Clearing the members afterwards makes a second call
    // harmless.
    if (push_)
        world->DestroyJoint(push_);
    if (motor_)
        world->DestroyJoint(motor_);
    if (joint_)
        world->DestroyJoint(joint_);
    if (hidden_)
        world->DestroyBody(hidden_);
    push_ = nullptr;
    motor_ = nullptr;
    joint_ = nullptr;
    hidden_ = nullptr;
}

bool LineJoint::Owns(const b2Joint* joint) const
{
    // Parts not yet created are null, so a null argument would match them without the first test.
    return joint && (joint == joint_ || joint == motor_ || joint == push_);
}

int LineJoint::GetType() const
{
    // To Box2D the main joint is a wheel joint, so the kind is given here.
    return kJointLine;
}

b2Vec2 LineJoint::GetReactionForce(float invDt) const
{
    // What the line and the motor's push exert on body B together.
    return joint_->GetReactionForce(invDt) + push_->GetReactionForce(invDt);
}

float LineJoint::GetReactionTorque(float invDt) const
{
    // B is the second body of both wheel joints, so their torques add directly. The motor joint
    // acts on A and the hidden body and is left out.
    return joint_->GetReactionTorque(invDt) + push_->GetReactionTorque(invDt);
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

// The caller owns the new wrapper, and must call Create on it before using its joint.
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
