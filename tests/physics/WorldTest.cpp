// The module table, world creation and lifetime, stepping and contact events.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

TEST_F(PhysicsTest, FreshWorldHasDownwardGravity)
{
    EXPECT_EQ("0 9.8100004196167", Run("local w = physics.createWorld()\n"
                                       "local x, y = w:GetGravity()\n"
                                       "trace(string.format('%.15g %.15g', x, y))"))
        << Errors();
}

}  // namespace
