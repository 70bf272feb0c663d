// Physics objects made and used inside coroutines: the objects outlive the
// coroutine that made them, results land on the thread that asked, and Box2D's
// callbacks reach the handlers whatever thread made the world.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

// The names w, ground, b and j are globals, so they stay reachable once the coroutine is dropped,
// while f and found are local to it. The collector runs twice because Lua can need a second cycle
// to free what the first one finalised.
TEST_F(PhysicsTest, ObjectsMadeInACollectedCoroutineKeepWorking)
{
    // The query counts 2 because b carries two fixtures around the origin: the ball's own and the
    // added circle of radius 0.2. The ground spans y from 4.5 to 5.5, outside the queried box from
    // -1 to 1.
    EXPECT_EQ("true|true|query 2", Run("w = physics.createWorld()\n"
                                       "local co = coroutine.create(function()\n"
                                       "  ground = box(w, 0, 5, 10, 0.5)\n"
                                       "  b = ball(w, 0, 0, 0.5)\n"
                                       "  local f = b:CreateFixture{shape = {type = 0, radius = 0.2}, density = 1}\n"
                                       "  trace(tostring(f:GetBody() == b))\n"
                                       "  j = w:CreateJoint{type = 3, bodyA = ground, bodyB = b, length = 5}\n"
                                       "  trace(tostring(j:GetBodyB() == b))\n"
                                       "  local found = 0\n"
                                       "  w:QueryAABB({ReportFixture = function(self, fixture)\n"
                                       "    if fixture:GetBody() == b then found = found + 1 end return true end},\n"
                                       "    {{x = -1, y = -1}, {x = 1, y = 1}})\n"
                                       "  trace('query ' .. found)\n"
                                       "end)\n"
                                       "assert(coroutine.resume(co))\n"
                                       "co = nil collectgarbage() collectgarbage()"));
    EXPECT_EQ("", Errors());
    // The joint has to go first: it keeps the two centres 5 apart, while ball and ground touch at
    // a distance of 1. The touched flag keeps the trace single if the ball touches again, and both
    // orders of the two bodies are accepted.
    EXPECT_EQ("begin true|step 1",
              Run("w:DestroyJoint(j)\n"
                  "function w:BeginContact(c)\n"
                  "  if not touched then\n"
                  "    touched = true\n"
                  "    local a, z = c:GetFixtureA():GetBody(), c:GetFixtureB():GetBody()\n"
                  "    trace('begin ' .. tostring((a == ground and z == b) or (a == b and z == ground)))\n"
                  "  end\n"
                  "end\n"
                  "steps(w, 120)\n"
                  "trace('step ' .. select('#', b:GetPos()))"));
    EXPECT_EQ("", Errors());
}

// Stepping from a coroutine calls the contact handlers on that coroutine: a
// handler may even yield out of the step's caller once the step is over.
TEST_F(PhysicsTest, StepInsideACoroutineCallsHandlersThere)
{
    // The variable stepper is declared before the handler so that the handler captures it, and is
    // filled in afterwards. When the loop of 60 ends, resume returns true and no value, so i is
    // nil and last stays 60; an error in step 10 would leave 9.
    EXPECT_EQ("handler on stepping thread|resumed 60",
              Run("w = physics.createWorld()\n"
                  "box(w, 0, 5, 10, 0.5)\n"
                  "ball(w, 0, 0, 0.5)\n"
                  "local stepper\n"
                  "function w:BeginContact(c)\n"
                  "  if coroutine.running() == stepper then trace('handler on stepping thread') end\n"
                  "end\n"
                  "stepper = coroutine.create(function()\n"
                  "  for i = 1, 60 do w:Step(1 / 60, 8, 3) coroutine.yield(i) end\n"
                  "end)\n"
                  "local last\n"
                  "while true do\n"
                  "  local ok, i = coroutine.resume(stepper)\n"
                  "  if not ok or i == nil then break end\n"
                  "  last = i\n"
                  "end\n"
                  "trace('resumed ' .. last)"));
    EXPECT_EQ("", Errors());
}

}  // namespace
