/*
 * Links a Box2D fixture and its script table through the fixture's user data, which FromB2 reads
 * back.
 */
#include "Fixture.h"

#include "Body.h"
#include "BooAssert.h"
#include "PhysicsObject.h"
#include "World.h"

namespace physics {

Fixture::Fixture(Body* body, b2Fixture* fixture) : fixture_(fixture), body_(body)
{
    BOO_ASSERT(body && fixture);
    fixture_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
}

Fixture::~Fixture()
{
    clearThis(table_, this);
    // Needs the body and its world alive, so fixture wrappers must be deleted before either of
    // them.
    body_->world_->Forget(this);
}

Fixture* Fixture::FromB2(const b2Fixture* fixture)
{
    return reinterpret_cast<Fixture*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

void Fixture::PushNewTable(lua_State* L)
{
    if (!hasClass(L, kTypeFixture.name))
        registerClass(L, kTypeFixture.name, kFixtureFunctions);
    pushNewObjectTable(L, kTypeFixture.name, this, &kTypeFixture, nullptr, table_);
}

}  // namespace physics
