#ifndef PHYSICS_FIXTURE_H
#define PHYSICS_FIXTURE_H

// A Box2D fixture handed to scripts (class "physics.fixture"), owned by its
// body. The Box2D fixture's user data points here.
#include <box2d/box2d.h>

#include "Las.h"

namespace physics {

class Body;

class Fixture {
public:
    Fixture(Body* body, b2Fixture* fixture);
    // Only the script side: the Box2D fixture is destroyed by the body.
    ~Fixture();

    static Fixture* FromB2(const b2Fixture* fixture);

    void PushNewTable(lua_State* L);

    b2Fixture* fixture_;
    las::object table_;

    Body* body_;
};

extern const luaL_Reg kFixtureFunctions[];

}  // namespace physics

#endif
