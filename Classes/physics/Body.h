#ifndef PHYSICS_BODY_H
#define PHYSICS_BODY_H

// A Box2D body handed to scripts (class "physics.body"). The Box2D body's user
// data points here, so a body met anywhere leads back to the same table.
#include <utility>
#include <vector>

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

    // The body's mass from its fixtures as Box2D computes it, with the Box2D
    // 2.1 rules that Box2D 2.4 dropped: the rotational inertia of the fixtures
    // is scaled by the definition's "inertiaScale", and a dynamic body without
    // mass weighs 1. Applied to a new body and after every mass reset Box2D
    // makes. An inertia about the centre that rounding has lost beside a large
    // offset (a small shape far from the body's origin) is kept just above 0.
    void AfterMassReset();

    // Box2D asserts in its own mass reset that the rotational inertia about
    // the centre is positive, which rounding breaks for small shapes far from
    // the body's origin. True when the reset it would make for the body of
    // `type` and `fixedRotation`, with the fixtures but `removed` and with a
    // new fixture of `added` at `density`, is safely positive.
    bool Box2DResetIsSafe(b2BodyType type, bool fixedRotation, const b2Fixture* removed = nullptr,
                          const b2Shape* added = nullptr, float density = 0.0f) const;

    // Runs `change`, a Box2D call that ends in Box2D's own mass reset. When
    // that reset is not `safe`, the fixtures' densities are held at 0 during
    // the call (`removed` is gone afterwards); AfterMassReset then gives the
    // body its mass.
    template <typename F>
    void WithoutUnsafeReset(bool safe, const b2Fixture* removed, F change)
    {
        if (safe) {
            change();
            return;
        }
        std::vector<std::pair<b2Fixture*, float>> held;
        for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
            held.emplace_back(f, f->GetDensity());
            f->SetDensity(0.0f);
        }
        change();
        for (const std::pair<b2Fixture*, float>& h : held) {
            if (h.first != removed)
                h.first->SetDensity(h.second);
        }
    }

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
