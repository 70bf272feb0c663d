#ifndef PHYSICS_JOINT_H
#define PHYSICS_JOINT_H

// Base of the nine joint wrappers. Every kind has its own script class
// ("physics.joint.type" followed by the joint type), whose function list is
// the base list followed by the kind's own.
#include <box2d/box2d.h>

#include "Las.h"
#include "PhysicsObject.h"

namespace physics {

class World;
struct JointDef;

class Joint {
public:
    Joint();
    // Only the script side: the world destroys the Box2D joint first.
    virtual ~Joint();
    virtual void GetMetaLib(MetaLib& list) const;

    // Asks Box2D for the joint described by `def`; false when it made none.
    virtual bool Create(World* world, JointDef& def);
    virtual void Destroy(b2World* world);
    // True for every Box2D joint this wrapper is made of.
    virtual bool Owns(const b2Joint* joint) const { return joint == joint_; }

    virtual const las::TypeInfo* Type() const = 0;
    // Box2D 2.1's joint type.
    virtual int GetType() const;
    virtual b2Body* GetBodyA() const;
    virtual b2Body* GetBodyB() const;
    virtual b2Vec2 GetAnchorA() const;
    virtual b2Vec2 GetAnchorB() const;
    virtual b2Vec2 GetReactionForce(float invDt) const;
    virtual float GetReactionTorque(float invDt) const;

    static Joint* FromB2(const b2Joint* joint);

    void PushNewTable(lua_State* L);

    b2Joint* joint_;
    las::object table_;

    World* world_;
};

extern const luaL_Reg kJointFunctions[];

}  // namespace physics

#endif
