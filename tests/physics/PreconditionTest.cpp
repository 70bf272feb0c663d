// Native preconditions of the wrappers: broken ones end the program with the
// source, function and condition named.
#include <gtest/gtest.h>

#include "physics/Fixture.h"
#include "physics/PhysicsTables.h"
#include "physics/JointKinds.h"
#include "physics/World.h"
#include "TestPrograms.h"

namespace {

TEST(PhysicsPrecondition, FixtureNeedsItsBodyAndBox2DFixture)
{
    testprog::UseReexecutingDeathTests();
    // The statement runs in a child process, so its abort does not end the test run. The pattern
    // leaves the line number open but fixes the condition that failed.
    EXPECT_DEATH(physics::Fixture(nullptr, nullptr),
                 "Classes/physics/Fixture:[0-9]+: .*Fixture.*: assertion \"body && fixture\" failed");
}

TEST(PhysicsPrecondition, AJointIsMadeOnlyFromACheckedDefinition)
{
    testprog::UseReexecutingDeathTests();
    // Only the type is set, so the missing bodies trip the check. State, world and joint are made
    // inside the dying statement, which is why none of them is freed here.
    EXPECT_DEATH(
        {
            lua_State* L = luaL_newstate();
            physics::World world(L);
            physics::JointDef def;
            def.type = physics::kJointWeld;
            physics::Joint* joint = physics::makeJoint(def.type);
            joint->Create(&world, def);
        },
        "Classes/physics/Joint:[0-9]+: .*Create.*: assertion \"d && d->bodyA && d->bodyB && d->bodyA != d->bodyB\" failed");
}

}  // namespace
