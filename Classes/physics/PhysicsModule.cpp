// The "physics" module table, opened by require "physics", and the
// description of everything the module shows scripts.
#include "PhysicsModule.h"

#include <memory>

#include "Body.h"
#include "Contact.h"
#include "DebugView.h"
#include "Fixture.h"
#include "JointKinds.h"
#include "PhysicsApiDescription.h"
#include "PhysicsObject.h"
#include "PhysicsTables.h"
#include "QueryCallback.h"
#include "World.h"

namespace physics {

namespace {

// The protected-call entry is made here because making it may raise, and this is still an ordinary
// script call. Later `protectedCall` only fetches that entry and asserts that it exists. The new
// `World` is not deleted here: worlds are collected with their proxies.
int createWorld(lua_State* L)
{
    prepareProtectedCalls(L);
    World* world = new World(L);
    world->PushNewTable(L);
    return 1;
}

// Worlds live until they are released, whatever happens to the module.
int unload(lua_State*)
{
    return 0;
}

// The null pair ends the list both for `luaL_openlib` and for `DescribeApi`, which get no length.
const luaL_Reg kModuleFunctions[] = {
    {"createWorld", createWorld},
    {"__unload", unload},
    {nullptr, nullptr},
};

}  // namespace

const las::enum_Reg kBodyTypes[] = {
    {"static", b2_staticBody},
    {"kinematic", b2_kinematicBody},
    {"dynamic", b2_dynamicBody},
    {nullptr, 0},
};

const las::enum_Reg kShapeTypes[] = {
    {"circle", kShapeCircle},
    {"polygon", kShapePolygon},
    {nullptr, 0},
};

// `DescribeApi` also walks this table to build one wrapper per kind, so each value listed must be
// one `makeJoint` can make.
const las::enum_Reg kJointTypes[] = {
    {"revolute", kJointRevolute}, {"prismatic", kJointPrismatic},
    {"distance", kJointDistance}, {"pulley", kJointPulley},
    {"mouse", kJointMouse},       {"gear", kJointGear},
    {"line", kJointLine},         {"weld", kJointWeld},
    {"friction", kJointFriction}, {nullptr, 0},
};

const las::enum_Reg kDrawFlags[] = {
    {"shape", b2Draw::e_shapeBit},
    {"joint", b2Draw::e_jointBit},
    {"aabb", b2Draw::e_aabbBit},
    {"pair", b2Draw::e_pairBit},
    {"centerOfMass", b2Draw::e_centerOfMassBit},
    {nullptr, 0},
};

const las::enum_Reg kManifoldTypes[] = {
    {"circles", b2Manifold::e_circles},
    {"faceA", b2Manifold::e_faceA},
    {"faceB", b2Manifold::e_faceB},
    {nullptr, 0},
};

void DescribeApi(las::ApiList& api)
{
    api.AddFunctions("module", "physics", kModuleFunctions);
    api.AddFunctions("class", kTypeWorld.name, kWorldFunctions);
    api.AddFunctions("class", kTypeBody.name, kBodyFunctions);
    api.AddFunctions("class", kTypeFixture.name, kFixtureFunctions);
    MetaLib contact;
    // A wrapper around no contact is enough here, since it is only asked for its function list.
    // `GetMetaLib` fills a vector, so the closing null pair is added before its bare pointer is
    // handed on.
    Contact(nullptr).GetMetaLib(contact);
    contact.push_back(luaL_Reg {nullptr, nullptr});
    api.AddFunctions("class", kTypeContact.name, contact.data());
    // Each kind's class holds what its wrapper registers: the base list, then
    // the kind's own.
    for (const las::enum_Reg* type = kJointTypes; type->name; ++type) {
        // The wrapper serves only to name its type and list its functions; the `unique_ptr`
        // deletes it at the end of each pass.
        std::unique_ptr<Joint> joint(makeJoint(static_cast<int>(type->value)));
        MetaLib list;
        joint->GetMetaLib(list);
        list.push_back(luaL_Reg {nullptr, nullptr});
        api.AddFunctions("class", joint->Type()->name, list.data());
    }
    api.AddNames("handler", kTypeWorld.name, kContactHandlers);
    api.AddNames("handler", "DrawDebugData", kDebugDrawCallbacks);
    api.AddNames("handler", "QueryAABB", kQueryCallbacks);
    api.AddConstants("bodyType", kBodyTypes);
    api.AddConstants("shapeType", kShapeTypes);
    api.AddConstants("jointType", kJointTypes);
    api.AddConstants("drawFlags", kDrawFlags);
    api.AddConstants("manifoldType", kManifoldTypes);
}

}  // namespace physics

// With 0 upvalues, `luaL_openlib` leaves the module table on the stack, and returning 1 makes it
// the result of `require`.
extern "C" int luaopen_physics(lua_State* L)
{
    luaL_openlib(L, "physics", physics::kModuleFunctions, 0);
    return 1;
}
