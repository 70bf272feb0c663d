// Class "physics.contact": the contact a handler receives.
#include "Contact.h"
#include "Fixture.h"
#include "PhysicsApi.h"
#include "PhysicsObject.h"

namespace physics {

namespace {

// The contact at `index`, or null after the lookup's report.
Contact* checkContact(lua_State* L, int index)
{
    return las::getObject<Contact>(L, index, &kTypeContact);
}

// Returns the number of Lua results: a null fixture, or one whose user data holds no wrapper,
// yields 0, so the script receives no value.
int pushFixture(lua_State* L, b2Fixture* f)
{
    Fixture* wrapper = f ? Fixture::FromB2(f) : nullptr;
    return wrapper ? wrapper->table_.push(L) : 0;
}

int GetManifold(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    // These points are in the bodies' local coordinates; GetWorldManifold below gives world ones.
    pushManifold(L, c->GetManifold());
    return 1;
}

int GetWorldManifold(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    // Box2D leaves the structure untouched for a contact without points.
    b2WorldManifold manifold;
    // The whole structure is cleared, since Box2D fills only the points in use: with one contact
    // point it writes points[0], and points[1] would otherwise hold indeterminate values.
    manifold.normal.SetZero();
    for (int i = 0; i < b2_maxManifoldPoints; ++i) {
        manifold.points[i].SetZero();
        manifold.separations[i] = 0.0f;
    }
    c->GetWorldManifold(&manifold);
    pushWorldManifold(L, manifold);
    return 1;
}

int IsTouching(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    return pushBool(L, c->IsTouching());
}

int IsEnabled(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    return pushBool(L, c->IsEnabled());
}

int GetFixtureA(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    return pushFixture(L, c->GetFixtureA());
}

int GetFixtureB(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    return pushFixture(L, c->GetFixtureB());
}

// Box2D enables a contact again each time it updates it, so switching it off lasts for the current
// step only and a handler has to repeat it every step.
int SetEnabled(lua_State* L)
{
    Contact* contact = checkContact(L, 1);
    if (!contact)
        return 0;
    b2Contact* c = contact->contact_;
    c->SetEnabled(las::read<bool>(L, 2));
    return 0;
}

}  // namespace

// Contact::GetMetaLib appends this list to the class; the null pair marks its end, so new
// functions go before it.
const luaL_Reg kContactFunctions[] = {
    {"GetManifold", GetManifold}, {"GetWorldManifold", GetWorldManifold},
    {"IsTouching", IsTouching},   {"IsEnabled", IsEnabled},
    {"GetFixtureA", GetFixtureA}, {"GetFixtureB", GetFixtureB},
    {"SetEnabled", SetEnabled},   {nullptr, nullptr},
};

}  // namespace physics
