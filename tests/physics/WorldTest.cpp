// The module table, world creation and lifetime, stepping and contact events.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

// Calling __unload by hand must leave the module usable: createWorld still answers a world
// afterwards, and the extra arguments 1 and 2 do not make it fail. The count covers createWorld
// and __unload, so a new module entry changes the expected string.
TEST_F(PhysicsTest, ModuleTableHoldsItsTwoFunctions)
{
    EXPECT_EQ("true|2|function|function|true", Run("trace(tostring(physics == package.loaded.physics))\n"
                                                   "trace(count(physics))\n"
                                                   "trace(type(physics.createWorld))\n"
                                                   "trace(type(physics.__unload))\n"
                                                   "physics.__unload()\n"
                                                   "trace(tostring(physics.createWorld(1, 2) ~= nil))"))
        << Errors();
}

// Only values of type function are counted, so __index, which is the class table itself, is not
// among the twelve. The last trace finds the same table in the registry under the key physics.
TEST_F(PhysicsTest, WorldClassIsItsOwnIndexWithTwelveFunctions)
{
    EXPECT_EQ("12|true|true", Run("local w = physics.createWorld()\n"
                                  "local mt = getmetatable(w)\n"
                                  "local n = 0\n"
                                  "for k, v in pairs(mt) do if type(v) == 'function' then n = n + 1 end end\n"
                                  "trace(n)\n"
                                  "trace(tostring(mt.__index == mt))\n"
                                  "trace(tostring(mt == debug.getregistry().physics))"))
        << Errors();
}

// Gravity is held as a float, and printing fifteen digits shows its rounding: 9.81 becomes
// 9.8100004196167. Y grows downwards, so the positive value pulls bodies down.
TEST_F(PhysicsTest, FreshWorldHasDownwardGravity)
{
    EXPECT_EQ("0 9.8100004196167", Run("local w = physics.createWorld()\n"
                                       "local x, y = w:GetGravity()\n"
                                       "trace(string.format('%.15g %.15g', x, y))"))
        << Errors();
}

// 1.5 and -2 are exact in a float, so they print back unchanged. The scale does not read back:
// GetScale is expected to answer 1 after SetScale(30).
TEST_F(PhysicsTest, GravityAndScaleRoundTrip)
{
    EXPECT_EQ("1.5 -2|1", Run("local w = physics.createWorld()\n"
                              "w:SetGravity(1.5, -2)\n"
                              "local x, y = w:GetGravity()\n"
                              "trace(x .. ' ' .. y)\n"
                              "w:SetScale(30)\n"
                              "trace(w:GetScale())"))
        << Errors();
}

// The world is a table whose field "this" holds a proxy, and world functions take either one.
// Gravity is set through the proxy and read through the table, so both must lead to one world, not
// to copies.
TEST_F(PhysicsTest, ProxyAndTableReachTheSameWorld)
{
    EXPECT_EQ("3 4", Run("local w = physics.createWorld()\n"
                         "w.this:SetGravity(3, 4)\n"
                         "local x, y = w:GetGravity()\n"
                         "trace(x .. ' ' .. y)"))
        << Errors();
}

// The fall is only checked against a loose bound, so it does not depend on the exact result of the
// integration. X must stay exactly 0, since the default gravity has no x part.
TEST_F(PhysicsTest, StepMovesDynamicBodiesAlongGravity)
{
    EXPECT_EQ("true|0", Run("local w = physics.createWorld()\n"
                            "local b = ball(w, 0, 0)\n"
                            "steps(w, 30)\n"
                            "local p = b:GetPos()\n"
                            "trace(tostring(p.y > 1))\n"
                            "trace(p.x)"))
        << Errors();
}

TEST_F(PhysicsTest, ReleasedWorldRefusesEveryFunction)
{
    // w is a global here, so the later Runs still find the table. The table outlives the release;
    // what its functions can no longer get from it is the world.
    Run("w = physics.createWorld()\n"
        "w:Release()\n"
        "w:GetGravity()");
    EXPECT_EQ("getThis failed.", FirstError());
    // A second Release is an error, not a silent success. Release, CreateBody and CreateJoint put
    // their own name before the message, while GetGravity reports the bare text.
    Run("w:Release()");
    EXPECT_EQ("Release getThis failed.", FirstError());
    Run("w:CreateBody{}");
    EXPECT_EQ("CreateBody getThis failed.", FirstError());
    Run("w:CreateJoint{type = 1}");
    EXPECT_EQ("CreateJoint getThis failed.", FirstError());
}

// Release only cuts the script off from the world. Its bodies stay usable until the collector
// runs, so b still answers its type, 2, right after the release.
TEST_F(PhysicsTest, ReleasedWorldsBodiesGoWithTheCollector)
{
    EXPECT_EQ("2", Run("w = physics.createWorld()\n"
                       "b = ball(w, 0, 0)\n"
                       "w:Release()\n"
                       "trace(b:GetType())"))
        << Errors();
    // Lua finalizes a userdata in one collection and frees its memory in a later one, hence the
    // two calls. The global w still holds the world's table, so the test also shows that a
    // released table does not keep its world alive.
    Run("collectgarbage('collect') collectgarbage('collect')\n"
        "b:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// The proxy is copied out before the release, so clearing the field in the table would not be
// enough: the proxy itself must stop answering.
TEST_F(PhysicsTest, ACopiedProxyOfAReleasedWorldAnswersNoMore)
{
    Run("local w = physics.createWorld()\n"
        "local p = w.this\n"
        "w:Release()\n"
        "p:GetGravity()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Scripts can reach the __gc function and call it with whatever they like. A body's proxy, a plain
// userdata, a table and the proxy of another world must all leave w and its gravity untouched.
TEST_F(PhysicsTest, CollectorFunctionOnlyCollectsItsOwnWorld)
{
    EXPECT_EQ("0|1.5", Run("w = physics.createWorld()\n"
                           "b = ball(w, 0, 0)\n"
                           "local gc = getmetatable(w.this).__gc\n"
                           "gc(b.this) gc(newproxy()) gc({}) gc(physics.createWorld().this)\n"
                           "local x = w:GetGravity()\n"
                           "trace(x)\n"
                           "w:SetGravity(1.5, 0)\n"
                           "trace(w:GetGravity())"))
        << Errors();
    // The first call collects the world and its bodies with it, which is why b fails afterwards.
    // The second call gets a proxy whose world is already gone and must do nothing, because the
    // real collector will also come to this proxy later.
    Run("local gc = getmetatable(w.this).__gc\n"
        "gc(w.this)\n"
        "gc(w.this)\n"
        "b:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Each row passes a wrong object, either as self or as the argument. A table whose "this" field
// belongs to a body or to an unrelated userdata is refused like the object itself. The number 5
// has no metatable at all, so it fails earlier and with a different message.
TEST_F(PhysicsTest, WorldFunctionsRefuseOtherObjects)
{
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"w.CreateBody(b, {})", "CreateBody getThis failed."},
        {"w.CreateJoint(b, {type = 1})", "CreateJoint getThis failed."},
        {"w.Release(b)", "Release getThis failed."},
        {"w.GetGravity(b)", "getThis failed."},
        {"w.Step({}, 1, 1, 1)", "getThis failed."},
        {"w.GetGravity({this = b.this})", "getThis failed."},
        {"w.Release({this = newproxy()})", "Release getThis failed."},
        {"w:DestroyBody(w)", "getThis failed."},
        {"w:DestroyJoint(b)", "getThis failed."},
        {"w.GetGravity(5)", "Can't find instance metatable."},
    };
    // Every row gets a new world and ball, so a call in one row cannot affect the next. The call
    // text is printed on failure to tell the rows apart.
    for (const Case& c : cases) {
        Run(std::string("w = physics.createWorld()\n"
                        "b = ball(w, 0, 0)\n") +
            c.call);
        EXPECT_EQ(c.error, FirstError()) << c.call;
    }
}

// The objects here are valid, so the lookup behind "getThis failed." succeeds and the check of
// ownership has to refuse them. In the joint case both bodies share a world; it is just not the
// one asked to create the joint.
TEST_F(PhysicsTest, BodiesOfAnotherWorldAreRefused)
{
    Run("local w1, w2 = physics.createWorld(), physics.createWorld()\n"
        "local b = ball(w1, 0, 0)\n"
        "w2:DestroyBody(b)");
    EXPECT_EQ("DestroyBody failed. the body belongs to another world.", FirstError());
    Run("local w1, w2 = physics.createWorld(), physics.createWorld()\n"
        "local a, b = ball(w1, 0, 0), ball(w1, 1, 0)\n"
        "w2:CreateJoint{type = 1, bodyA = a, bodyB = b}");
    EXPECT_EQ("CreateJoint failed. the joint needs two bodies of this world.", FirstError());
}

// A ball resting on a box: the contact begins, is solved every step, and ends
// when the ball is moved away.
const char* const kRestingBall = "w = physics.createWorld()\n"
                                 "ground = box(w, 0, 5, 10, 1)\n"
                                 "b = ball(w, 0, 3.4)\n";

// PreSolve and PostSolve come again in every step, so log keeps only the first call of each name
// and seen holds the order of first calls. Moving the ball to y = -10 takes it upwards, away from
// the box, and the next step ends the contact.
TEST_F(PhysicsTest, ContactHandlersRunInBox2DOrder)
{
    EXPECT_EQ("BeginContact|PreSolve|PostSolve|EndContact",
              Run(std::string(kRestingBall) +
                  "local seen, first = {}, {}\n"
                  "local function log(name) if not first[name] then first[name] = true seen[#seen + 1] = name end end\n"
                  "w.BeginContact = function(self, c) log('BeginContact') end\n"
                  "w.PreSolve = function(self, c, m) log('PreSolve') end\n"
                  "w.PostSolve = function(self, c, i) log('PostSolve') end\n"
                  "w.EndContact = function(self, c) log('EndContact') end\n"
                  "steps(w, 20)\n"
                  "b:SetTransform({x = 0, y = -10}, 0)\n"
                  "steps(w, 1)\n"
                  "for i, name in ipairs(seen) do trace(name) end"))
        << Errors();
}

// The globals done, pre and post let each handler trace on its first call only. That gives four
// values from BeginContact, one from PreSolve and three from PostSolve, in this order. Which
// fixture is A and which is B is not fixed, so both pairings are accepted.
TEST_F(PhysicsTest, ContactHandlersReceiveWorldContactAndData)
{
    // Impulses arrive under flat string keys such as 'normalImpulses[0]', not in nested tables.
    // The second tangent slot is a number too, although a ball on a box touches at a single point.
    EXPECT_EQ("true|true|true|true|true|number|number|true",
              Run(std::string(kRestingBall) +
                  "w.BeginContact = function(self, c)\n"
                  "  if done then return end done = true\n"
                  "  trace(tostring(self == w))\n"
                  "  trace(tostring(getmetatable(c) == debug.getregistry()['physics.contact']))\n"
                  "  local fa, fb = c:GetFixtureA():GetBody(), c:GetFixtureB():GetBody()\n"
                  "  trace(tostring((fa == ground and fb == b) or (fa == b and fb == ground)))\n"
                  "  trace(tostring(c:IsTouching()))\n"
                  "end\n"
                  "w.PreSolve = function(self, c, old)\n"
                  "  if pre then return end pre = true\n"
                  "  trace(tostring(type(old) == 'table' and old.pointCount ~= nil))\n"
                  "end\n"
                  "w.PostSolve = function(self, c, impulse)\n"
                  "  if post then return end post = true\n"
                  "  trace(type(impulse['normalImpulses[0]']))\n"
                  "  trace(type(impulse['tangentImpulses[1]']))\n"
                  "  trace(tostring(impulse['normalImpulses[0]'] > 0))\n"
                  "end\n"
                  "steps(w, 20)"))
        << Errors();
}

// A contact can only be reached inside a handler, so its class is inspected there. As with the
// world, the class table is its own __index and only function values are counted.
TEST_F(PhysicsTest, ContactClassHasSevenFunctions)
{
    EXPECT_EQ("7|true", Run(std::string(kRestingBall) +
                            "w.BeginContact = function(self, c)\n"
                            "  if done then return end done = true\n"
                            "  local mt, n = getmetatable(c), 0\n"
                            "  for k, v in pairs(mt) do if type(v) == 'function' then n = n + 1 end end\n"
                            "  trace(n)\n"
                            "  trace(tostring(mt.__index == mt and c:IsEnabled()))\n"
                            "end\n"
                            "steps(w, 20)"))
        << Errors();
}

// Box2D enables a contact again in each step, so the handler has to disable it every time PreSolve
// runs. With no solving the ball sinks through the box and passes y = 5, the height at which the
// box was placed.
TEST_F(PhysicsTest, DisabledContactIsNotSolved)
{
    EXPECT_EQ("true", Run(std::string(kRestingBall) + "w.PreSolve = function(self, c) c:SetEnabled(false) end\n"
                                                      "steps(w, 60)\n"
                                                      "trace(tostring(b:GetPos().y > 5))"))
        << Errors();
}

// A manifold's points table has as many entries as pointCount: 1 while touching, 0 at the end. The
// world manifold lists two points in both events. The ball is moved only to 3.42 because a contact
// that leaves the broad phase is destroyed before its manifold is updated, so EndContact would
// still see the old point.
TEST_F(PhysicsTest, ManifoldsOfTouchingAndSeparatedContacts)
{
    EXPECT_EQ("begin 1 1 2|end 0 0 2 0,0",
              Run(std::string(kRestingBall) +
                  "w.BeginContact = function(self, c)\n"
                  "  local m, wm = c:GetManifold(), c:GetWorldManifold()\n"
                  "  trace('begin ' .. m.pointCount .. ' ' .. #m.points .. ' ' .. #wm.points)\n"
                  "end\n"
                  "w.EndContact = function(self, c)\n"
                  "  local m, wm = c:GetManifold(), c:GetWorldManifold()\n"
                  "  trace('end ' .. m.pointCount .. ' ' .. #m.points .. ' ' .. #wm.points ..\n"
                  "    ' ' .. vec(wm.normal))\n"
                  "end\n"
                  "steps(w, 20)\n"
                  "-- Apart, but still within the broad phase's margin.\n"
                  "b:SetTransform({x = 0, y = 3.42}, 0)\n"
                  "b:SetLinearVelocity({0, 0})\n"
                  "steps(w, 1)"))
        << Errors();
}

// The handler stores its contact in a global to outlive the call. Box2D may reuse or free a
// contact after the event, so the table has to lose its contact once the handler returns.
TEST_F(PhysicsTest, ContactTableLivesOnlyDuringItsHandler)
{
    Run(std::string(kRestingBall) + "w.BeginContact = function(self, c) kept = c end\n"
                                    "steps(w, 20)\n"
                                    "kept:IsTouching()");
    EXPECT_EQ("getThis failed.", FirstError());
    Run("kept:GetFixtureA()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// BeginContact comes only when touching starts, so setting the function while the ball already
// rests would count nothing. The ball is therefore lifted for one step and put back at 3.6, which
// makes exactly one new contact.
TEST_F(PhysicsTest, HandlerThatIsNoFunctionIsSkippedUntilSet)
{
    EXPECT_EQ("0|1", Run(std::string(kRestingBall) + "calls = 0\n"
                                                     "w.BeginContact = 'not a function'\n"
                                                     "steps(w, 20)\n"
                                                     "trace(calls)\n"
                                                     "w.BeginContact = function() calls = calls + 1 end\n"
                                                     "b:SetTransform({x = 0, y = -10}, 0)\n"
                                                     "steps(w, 1)\n"
                                                     "b:SetTransform({x = 0, y = 3.6}, 0)\n"
                                                     "steps(w, 2)\n"
                                                     "trace(calls)"))
        << Errors();
}

// Handlers are found wherever indexing the world's table finds them, and a
// handler that a script sets or clears, even from inside another handler in
// the middle of a step, counts from the next contact event on.
TEST_F(PhysicsTest, HandlersAreFoundWhereverIndexingFindsThem)
{
    // The rows set PreSolve from inside BeginContact, let a handler clear itself, put one on the
    // class table, reach one through a chain of two __index tables, and end a contact by
    // destroying a body outside a step. The class table is shared by all worlds of the state, so
    // that row removes its handler again.
    struct Case {
        const char* script;
        const char* traces;
    } cases[] = {
        // BeginContact and PreSolve of one contact come in the same step.
        {"w.BeginContact = function(self)\n"
         "  began = began or step\n"
         "  self.PreSolve = function() pre = pre or step end\n"
         "end\n"
         "steps(w, 30)\n"
         "trace(tostring(began ~= nil and pre == began))",
         "true"},
        {"w.PreSolve = function(self) n = n + 1 self.PreSolve = nil end\n"
         "steps(w, 30)\n"
         "trace(n)",
         "1"},
        {"getmetatable(w).BeginContact = function(self) n = n + 1 end\n"
         "steps(w, 30)\n"
         "getmetatable(w).BeginContact = nil\n"
         "trace(tostring(n == 1))",
         "true"},
        {"local handlers = setmetatable({PostSolve = function() n = n + 1 end}, {__index = getmetatable(w)})\n"
         "setmetatable(w, {__index = handlers})\n"
         "steps(w, 30)\n"
         "trace(tostring(n > 1))",
         "true"},
        {"w.EndContact = function() n = n + 1 end\n"
         "steps(w, 30)\n"
         "w:DestroyBody(ground)\n"
         "trace(n)",
         "1"},
    };
    for (const Case& c : cases) {
        // The row's script is joined to the same chunk because step is a local that both the
        // replaced steps function and the handlers use. Counting steps this way lets the first row
        // compare the step of BeginContact with that of PreSolve.
        EXPECT_EQ(c.traces, Run(std::string(kRestingBall) +
                                "n = 0\n"
                                "local step = 0\n"
                                "function steps(w, count)\n"
                                "  for i = 1, count do step = step + 1 w:Step(1 / 60, 8, 3) end\n"
                                "end\n" +
                                c.script))
            << c.script << Errors();
    }
}

// An error in a handler must not stop the solving of the contact. After 60 steps the ball still
// lies above y = 3.6 instead of having sunk into the box.
TEST_F(PhysicsTest, FailingHandlerIsReportedAndTheStepGoesOn)
{
    EXPECT_EQ("true", Run(std::string(kRestingBall) + "w.BeginContact = function() error('boom') end\n"
                                                      "steps(w, 60)\n"
                                                      "trace(tostring(b:GetPos().y < 3.6))"));
    // The message and the heading of its call stack are two separate error entries, so at least
    // two must exist before they are indexed.
    ASSERT_GE(player.errors.size(), 2u);
    EXPECT_NE(std::string::npos, player.errors[0].find("boom"));
    EXPECT_EQ("\t<call stack>", player.errors[1]);
}

// Box2D creates no bodies while a step has the world locked. The script gets nil, and the error
// reported is that of the stack check, not one that mentions the lock.
TEST_F(PhysicsTest, CreationInsideAHandlerIsRefused)
{
    Run(std::string(kRestingBall) + "w.BeginContact = function() made = w:CreateBody{type = 2} end\n"
                                    "steps(w, 20)\n"
                                    "trace(tostring(made))");
    EXPECT_EQ("nil", physics_test::Join(player.traces));
    EXPECT_EQ("check stack failed. 3 -> 2", FirstError());
}

// Unlike creation, a nested Step is refused with a message that names the lock.
TEST_F(PhysicsTest, StepInsideAHandlerIsRefused)
{
    Run(std::string(kRestingBall) + "w.BeginContact = function() w:Step(1 / 60, 1, 1) end\n"
                                    "steps(w, 20)");
    EXPECT_EQ("Step failed. the world is locked.", FirstError());
}

// Destroying a body during a step is only noted down. The body still answers inside the handler,
// asking twice is no error, and the body is gone once the step is over.
TEST_F(PhysicsTest, DestructionInsideAHandlerWaitsForTheStep)
{
    EXPECT_EQ("alive", Run(std::string(kRestingBall) + "w.BeginContact = function(self, c)\n"
                                                       "  w:DestroyBody(b)\n"
                                                       "  w:DestroyBody(b)\n"
                                                       "  trace(b:GetType() == 2 and 'alive' or 'wrong')\n"
                                                       "end\n"
                                                       "steps(w, 20)\n"))
        << Errors();
    EXPECT_TRUE(player.errors.empty()) << Errors();
    Run("b:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Destroying a touching body ends its contact at once, outside any step, so the handler runs in
// the middle of DestroyBody(b). It destroys the other body there; both must be gone afterwards,
// and the one contact must end only once.
TEST_F(PhysicsTest, EndContactRunsWhenABodyIsDestroyed)
{
    EXPECT_EQ("end", Run(std::string(kRestingBall) + "steps(w, 20)\n"
                                                     "w.EndContact = function(self, c)\n"
                                                     "  trace('end')\n"
                                                     "  w:DestroyBody(ground)\n"
                                                     "end\n"
                                                     "w:DestroyBody(b)"))
        << Errors();
    Run("ground:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// This is the hardest case for lifetime: the world is released, unreferenced by the global and
// collected while its own step is running. The ball must answer until the handler returns. The
// local world keeps the table alive, and the loop tests w because the handler clears it.
TEST_F(PhysicsTest, WorldReleasedAndCollectedInsideAHandlerGoesAfterTheStep)
{
    Run(std::string(kRestingBall) + "w.BeginContact = function(self)\n"
                                    "  self:Release()\n"
                                    "  w = nil\n"
                                    "  collectgarbage('collect')\n"
                                    "  trace(b:GetType())\n"
                                    "end\n"
                                    "local world = w\n"
                                    "for i = 1, 20 do if w then w:Step(1 / 60, 8, 3) end end\n"
                                    "b:GetType()");
    EXPECT_EQ("2", physics_test::Join(player.traces));
    EXPECT_EQ("getThis failed.", FirstError());
}

// Tracing ok only proves that creation worked. One joint names its bodies in fields and the other
// takes them from an Initialize list, so both ways of creation leave objects behind for the
// closing state to free.
TEST_F(PhysicsTest, UnreleasedWorldsGoWithTheState)
{
    // The player closes the state at its end; sanitizers see whatever leaks.
    EXPECT_EQ("ok", Run("for i = 1, 3 do\n"
                        "  local w = physics.createWorld()\n"
                        "  local a, b = ball(w, 0, 0), ball(w, 1, 0)\n"
                        "  w:CreateJoint{type = 3, bodyA = a, bodyB = b}\n"
                        "  w:CreateJoint{type = 7, Initialize = {a, b, {0, 0}, {1, 0}}}\n"
                        "end\n"
                        "trace('ok')"))
        << Errors();
}

}  // namespace
