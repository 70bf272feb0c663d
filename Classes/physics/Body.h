#ifndef PHYSICS_BODY_H
#define PHYSICS_BODY_H

// A Box2D body handed to scripts (class "physics.body"). The Box2D body's user
// data points here, so a body met anywhere leads back to the same table.
#include <box2d/box2d.h>

#include "Las.h"

namespace physics {

class World;

class Body {
public:
    Body(World* world, b2Body* body, float inertiaScale);
    // Destroys the body's fixtures, its joints and then the Box2D body; the
    // table loses "this".
    ~Body();

    static Body* FromB2(const b2Body* body);

    void PushNewTable(lua_State* L);

    // Box2D 2.1 rules that Box2D 2.4 dropped, applied to a new body and after
    // every mass reset Box2D makes (never otherwise: the inertia would be
    // scaled twice): the rotational inertia of the fixtures is scaled by the
    // definition's "inertiaScale", and a dynamic body without mass weighs 1.
    void AfterMassReset();

    b2Body* body_;
    las::object table_;

    World* world_;
    float inertiaScale_;
    // Set while the body is torn down: no fixture may join it any more.
    bool dying_;
};

extern const luaL_Reg kBodyFunctions[];

}  // namespace physics

#endif
