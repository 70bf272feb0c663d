#ifndef PHYSICS_JOINT_KINDS_H
#define PHYSICS_JOINT_KINDS_H

// The nine joint kinds of Box2D 2.1 over Box2D 2.4.
#include "Joint.h"

namespace physics {

class RevoluteJoint : public Joint {
public:
    void GetMetaLib(MetaLib& list) const override;
    const las::TypeInfo* Type() const override { return &kTypeRevoluteJoint; }
    b2RevoluteJoint* Get() const { return static_cast<b2RevoluteJoint*>(joint_); }
};

class PrismaticJoint : public Joint {
public:
    void GetMetaLib(MetaLib& list) const override;
    const las::TypeInfo* Type() const override { return &kTypePrismaticJoint; }
    b2PrismaticJoint* Get() const { return static_cast<b2PrismaticJoint*>(joint_); }

    // The sliding functions shared with the line joint.
    b2PrismaticJoint* Limits() const { return Get(); }
    b2PrismaticJoint* Motor() const { return Get(); }
    float Translation() const { return Get()->GetJointTranslation(); }
    float Speed() const { return Get()->GetJointSpeed(); }
};

// Springs are given as frequency and damping ratio, as Box2D 2.1 took them;
// Box2D 2.4 takes stiffness and damping, derived from them and the bodies'
// masses whenever they are set.
class DistanceJoint : public Joint {
public:
    DistanceJoint() : frequencyHz_(0.0f), dampingRatio_(0.0f), massA_(-1.0f), massB_(-1.0f) { }
    void GetMetaLib(MetaLib& list) const override;
    bool Create(World* world, JointDef& def) override;
    const las::TypeInfo* Type() const override { return &kTypeDistanceJoint; }
    b2DistanceJoint* Get() const { return static_cast<b2DistanceJoint*>(joint_); }

    void SetLength(float length);
    // Without a frequency the joint is rigid at its length, as in Box2D 2.1.
    void ApplySpring();
    // Box2D 2.1 derived the spring from the bodies' masses at every step;
    // called before each step, it follows masses changed since.
    void FollowMasses();

    float frequencyHz_;
    float dampingRatio_;
    // The masses the spring was derived from.
    float massA_;
    float massB_;
};

class PulleyJoint : public Joint {
public:
    PulleyJoint() : maxLengthA_(0.0f), maxLengthB_(0.0f) { }
    void GetMetaLib(MetaLib& list) const override;
    bool Create(World* world, JointDef& def) override;
    const las::TypeInfo* Type() const override { return &kTypePulleyJoint; }
    b2PulleyJoint* Get() const { return static_cast<b2PulleyJoint*>(joint_); }

    // Box2D 2.4 pulleys have no maximum lengths; the definition's are kept.
    float maxLengthA_;
    float maxLengthB_;
};

class MouseJoint : public Joint {
public:
    MouseJoint() : frequencyHz_(5.0f), dampingRatio_(0.7f), massA_(-1.0f), massB_(-1.0f) { }
    void GetMetaLib(MetaLib& list) const override;
    bool Create(World* world, JointDef& def) override;
    const las::TypeInfo* Type() const override { return &kTypeMouseJoint; }
    b2MouseJoint* Get() const { return static_cast<b2MouseJoint*>(joint_); }

    void ApplySpring();
    // As for distance joints.
    void FollowMasses();

    float frequencyHz_;
    float dampingRatio_;
    float massA_;
    float massB_;
};

class GearJoint : public Joint {
public:
    void GetMetaLib(MetaLib& list) const override;
    const las::TypeInfo* Type() const override { return &kTypeGearJoint; }
    b2GearJoint* Get() const { return static_cast<b2GearJoint*>(joint_); }
};

// Box2D 2.1's line joint: body B's anchor slides along an axis fixed in body A
// while B turns freely, with a translation limit and a motor along the axis.
// Box2D 2.4's wheel joint keeps the anchor on the axis and carries the limit,
// but its motor turns instead of pushing. The pushing motor is composed: a
// prismatic joint from A to a light hidden body drives along the axis, and a
// second wheel joint, across the axis, hands only the push on to B, so the
// composed part adds no constraint the first wheel joint already makes.
class LineJoint : public Joint {
public:
    LineJoint() : motor_(nullptr), push_(nullptr), hidden_(nullptr) { }
    void GetMetaLib(MetaLib& list) const override;
    bool Create(World* world, JointDef& def) override;
    void Destroy(b2World* world) override;
    bool Owns(const b2Joint* joint) const override;
    const las::TypeInfo* Type() const override { return &kTypeLineJoint; }
    int GetType() const override;
    b2Vec2 GetReactionForce(float invDt) const override;
    float GetReactionTorque(float invDt) const override;

    // The wheel joint between A and B, which also stands as `joint_`.
    b2WheelJoint* Limits() const { return static_cast<b2WheelJoint*>(joint_); }
    b2PrismaticJoint* Motor() const { return motor_; }
    float Translation() const { return Limits()->GetJointTranslation(); }
    float Speed() const { return Limits()->GetJointLinearSpeed(); }

    b2PrismaticJoint* motor_;
    b2WheelJoint* push_;
    b2Body* hidden_;
};

class WeldJoint : public Joint {
public:
    void GetMetaLib(MetaLib& list) const override;
    const las::TypeInfo* Type() const override { return &kTypeWeldJoint; }
};

class FrictionJoint : public Joint {
public:
    void GetMetaLib(MetaLib& list) const override;
    const las::TypeInfo* Type() const override { return &kTypeFrictionJoint; }
    b2FrictionJoint* Get() const { return static_cast<b2FrictionJoint*>(joint_); }
};

// A new wrapper of the kind `type` (1 to 9), or null.
Joint* makeJoint(int type);

// Kind function lists (JointApi.cpp).
extern const luaL_Reg kRevoluteJointFunctions[];
extern const luaL_Reg kPrismaticJointFunctions[];
extern const luaL_Reg kDistanceJointFunctions[];
extern const luaL_Reg kPulleyJointFunctions[];
extern const luaL_Reg kMouseJointFunctions[];
extern const luaL_Reg kGearJointFunctions[];
extern const luaL_Reg kLineJointFunctions[];
extern const luaL_Reg kWeldJointFunctions[];
extern const luaL_Reg kFrictionJointFunctions[];

}  // namespace physics

#endif
