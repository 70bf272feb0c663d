// Bodies: definitions, the class functions, destruction with fixtures and
// joints, and the same table for the same Box2D body wherever it is met.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

TEST_F(PhysicsTest, BodyClassHasFortyFiveFunctions)
{
    // The count covers every function-valued entry of the metatable, so adding or removing a class
    // function means changing 45 here. "__index" refers to the metatable itself, which is a table,
    // and so is not counted. The second trace needs the metatable to be the one registered as
    // "physics.body".
    EXPECT_EQ("45|true", Run("local w = physics.createWorld()\n"
                             "local b = w:CreateBody{}\n"
                             "local mt = getmetatable(b)\n"
                             "local n = 0\n"
                             "for k, v in pairs(mt) do if type(v) == 'function' then n = n + 1 end end\n"
                             "trace(n)\n"
                             "trace(tostring(mt == debug.getregistry()['physics.body'] and mt.__index == mt))"))
        << Errors();
}

TEST_F(PhysicsTest, BodyDefinitionDefaults)
{
    // Only the type is given, so the remaining values are defaults. In order they are type,
    // position, angle, sleeping allowed, awake, fixed rotation, bullet, active, angular velocity,
    // linear damping, angular damping and linear velocity.
    EXPECT_EQ("2|0,0|0|true|true|false|false|true|0|0|0|0,0",
              Run("local w = physics.createWorld()\n"
                  "local b = w:CreateBody{type = 2}\n"
                  "trace(b:GetType()) trace(vec(b:GetPos())) trace(b:GetAngle())\n"
                  "trace(tostring(b:IsSleepingAllowed())) trace(tostring(b:IsAwake()))\n"
                  "trace(tostring(b:IsFixedRotation())) trace(tostring(b:IsBullet()))\n"
                  "trace(tostring(b:IsActive()))\n"
                  "trace(b:GetAngularVelocity()) trace(b:GetLinearDamping()) trace(b:GetAngularDamping())\n"
                  "trace(vec(b:GetLinearVelocity()))"))
        << Errors();
    // A missing type means 0, Box2D's static body.
    EXPECT_EQ("0", Run("trace(physics.createWorld():CreateBody{}:GetType())")) << Errors();
    // An argument that is no table is not refused: the body is made from the defaults.
    EXPECT_EQ("0", Run("trace(physics.createWorld():CreateBody(5):GetType())")) << Errors();
}

TEST_F(PhysicsTest, BodyDefinitionFieldsAreRead)
{
    // Vectors are read both as {1, 2} and as {x = 3, y = 4}. The flags also take numbers, with 0
    // meaning false: "awake = 0" must give a body that is not awake, although 0 counts as true in
    // Lua itself.
    EXPECT_EQ("1|1,2|0.5|3,4|1.5|0.25|0.75|false|false|true|true|false",
              Run("local w = physics.createWorld()\n"
                  "local b = w:CreateBody{type = 1, position = {1, 2}, angle = 0.5, linearVelocity = {x = 3, y = 4},\n"
                  "  angularVelocity = 1.5, linearDamping = 0.25, angularDamping = 0.75, allowSleep = false,\n"
                  "  awake = 0, fixedRotation = true, bullet = 1, active = false}\n"
                  "trace(b:GetType()) trace(vec(b:GetPos())) trace(b:GetAngle())\n"
                  "trace(vec(b:GetLinearVelocity())) trace(b:GetAngularVelocity())\n"
                  "trace(b:GetLinearDamping()) trace(b:GetAngularDamping())\n"
                  "trace(tostring(b:IsSleepingAllowed())) trace(tostring(b:IsAwake()))\n"
                  "trace(tostring(b:IsFixedRotation())) trace(tostring(b:IsBullet()))\n"
                  "trace(tostring(b:IsActive()))"))
        << Errors();
}

TEST_F(PhysicsTest, InvalidBodyDefinitionsAreRefused)
{
    // The types on either side of 0 to 2, a negative damping, and values that are not finite: in
    // Lua 0 / 0 is NaN and 1 / 0 is infinity.
    const char* cases[] = {
        "{type = 3}",      "{type = -1}",          "{position = {0 / 0, 0}}",
        "{angle = 1 / 0}", "{linearDamping = -1}", "{angularDamping = 0 / 0}",
    };
    for (const char* def : cases) {
        // Each text is a table constructor, which Lua accepts as the sole argument of a call
        // without parentheses.
        Run(std::string("made = physics.createWorld():CreateBody") + def);
        EXPECT_EQ("CreateBody failed. invalid value.", FirstError()) << def;
    }
}

TEST_F(PhysicsTest, BodySettersAndGettersRoundTrip)
{
    // The body is made active again right after the inactive state is read, so the later setters
    // work on an active body. The angular velocity reads back as -1 even though the rotation was
    // fixed before it was set. The type is changed last and put back to 2, so the other values are
    // read from a dynamic body.
    EXPECT_EQ("3,4|0.5|true|false|true|false|1,2|-1|0.5|0.25|1|2",
              Run("local w = physics.createWorld()\n"
                  "local b = w:CreateBody{type = 2}\n"
                  "b:SetTransform({3, 4}, 0.5) trace(vec(b:GetPos())) trace(b:GetAngle())\n"
                  "b:SetBullet(true) trace(tostring(b:IsBullet()))\n"
                  "b:SetSleepingAllowed(false) trace(tostring(b:IsSleepingAllowed()))\n"
                  "b:SetFixedRotation(true) trace(tostring(b:IsFixedRotation()))\n"
                  "b:SetActive(false) trace(tostring(b:IsActive())) b:SetActive(true)\n"
                  "b:SetLinearVelocity({x = 1, y = 2}) trace(vec(b:GetLinearVelocity()))\n"
                  "b:SetAngularVelocity(-1) trace(b:GetAngularVelocity())\n"
                  "b:SetLinearDamping(0.5) trace(b:GetLinearDamping())\n"
                  "b:SetAngularDamping(0.25) trace(b:GetAngularDamping())\n"
                  "b:SetType(1) trace(b:GetType()) b:SetType(2) trace(b:GetType())"))
        << Errors();
}

TEST_F(PhysicsTest, SetPosAndSetAngleLeaveTheBody)
{
    // Both functions can be called, yet neither moves the body: it still reads 0,0 and 0
    // afterwards. SetTransform is the call that changes position and angle, so making these two
    // work would change what scripts see.
    EXPECT_EQ("0,0|0", Run("local b = physics.createWorld():CreateBody{type = 2}\n"
                           "b:SetPos({5, 5}) b:SetAngle(1)\n"
                           "trace(vec(b:GetPos())) trace(b:GetAngle())"))
        << Errors();
}

TEST_F(PhysicsTest, TransformTableCarriesBox2D21Columns)
{
    // The columns of the rotation matrix are (cos, sin) and (-sin, cos). For a quarter turn they
    // are (0, 1) and (-1, 0).
    EXPECT_EQ("1,2|0,1|-1,0", Run("local b = physics.createWorld():CreateBody{}\n"
                                  "b:SetTransform({1, 2}, math.pi / 2)\n"
                                  "local t = b:GetTransform()\n"
                                  "trace(vec(t.position)) trace(vec(t.R.col1)) trace(vec(t.R.col2))"))
        << Errors();
}

TEST_F(PhysicsTest, CoordinateConversions)
{
    // The body stands at (1, 2), turned a quarter. Local (1, 0) turns to (0, 1), giving the world
    // point (1, 3); the vector (0, 1) turns to (-1, 0) with no offset. Back again, world (1, 1) is
    // (0, -1) from the body and turns to (-1, 0). With a spin of 2, the point (1, 3) lies (0, 1)
    // from the centre and moves at (-2, 0). Local (1, 0) is that same point, so a linear velocity
    // of (0, 1) makes it (-2, 1).
    EXPECT_EQ("1,3|-1,0|-1,0|0,-1|-2,0|-2,1",
              Run("local b = physics.createWorld():CreateBody{type = 2, position = {1, 2}, angle = math.pi / 2}\n"
                  "trace(vec(b:GetWorldPoint({1, 0})))\n"
                  "trace(vec(b:GetWorldVector({0, 1})))\n"
                  "trace(vec(b:GetLocalPoint({1, 1})))\n"
                  "trace(vec(b:GetLocalVector({1, 0})))\n"
                  "b:SetAngularVelocity(2)\n"
                  "trace(vec(b:GetLinearVelocityFromWorldPoint({1, 3})))\n"
                  "b:SetLinearVelocity({0, 1})\n"
                  "trace(vec(b:GetLinearVelocityFromLocalPoint({1, 0})))"))
        << Errors();
}

TEST_F(PhysicsTest, MassDataFollowsFixturesAndExplicitValues)
{
    // The box has sides of 2, so its inertia divided by its mass of 4 is (2 * 2 + 2 * 2) / 12 =
    // 0.6667. The explicit inertia is measured about the body's origin, so it has to exceed mass
    // times squared centre distance: 5 against 3 * 1. The local centre (1, 0) stays as it is when
    // the body moves to (2, 0), while the world centre becomes (3, 0).
    EXPECT_EQ("4|0,0|0.6667|4|3|1,0|5|3|1,0|3,0",
              Run("local w = physics.createWorld()\n"
                  "local b = box(w, 0, 0, 1, 1, 2)\n"
                  "local m = b:GetMassData()\n"
                  "trace(num(m.mass)) trace(vec(m.center)) trace(num(b:GetInertia() / 4))\n"
                  "trace(num(b:GetMass()))\n"
                  "b:SetMassData{mass = 3, center = {1, 0}, I = 5}\n"
                  "m = b:GetMassData()\n"
                  "trace(num(m.mass)) trace(vec(m.center)) trace(num(m.I))\n"
                  "trace(num(b:GetMass()))\n"
                  "b:SetTransform({2, 0}, 0)\n"
                  "trace(vec(b:GetLocalCenter())) trace(vec(b:GetWorldCenter()))"))
        << Errors();
}

TEST_F(PhysicsTest, ResetMassDataUndoesExplicitValues)
{
    // The reset computes the mass from the fixtures again, so the box's 4 replaces the explicit 3.
    EXPECT_EQ("4", Run("local b = box(physics.createWorld(), 0, 0, 1, 1, 2)\n"
                       "b:SetMassData{mass = 3, center = {0, 0}, I = 1}\n"
                       "b:ResetMassData()\n"
                       "trace(num(b:GetMass()))"))
        << Errors();
}

TEST_F(PhysicsTest, MassDataBox2DWouldAssertOnIsRefused)
{
    // An inertia below mass times the squared centre distance is negative
    // about the centre.
    Run("local b = box(physics.createWorld(), 0, 0, 1, 1, 2)\n"
        "b:SetMassData{mass = 1, center = {2, 0}, I = 1}");
    // The centre is 2 from the origin, so the inertia about it would be 1 - 1 * 2 * 2 = -3.
    EXPECT_EQ("SetMassData failed. invalid value.", FirstError());
    Run("local b = box(physics.createWorld(), 0, 0, 1, 1, 2)\n"
        "b:SetMassData{mass = 0 / 0, center = {0, 0}, I = 1}");
    // NaN fails every ordered comparison, so a check written only as "refuse if below" would let
    // this mass through.
    EXPECT_EQ("SetMassData failed. invalid value.", FirstError());
}

TEST_F(PhysicsTest, InertiaScaleScalesTheFixturesInertia)
{
    // A box with sides of 2 and density 1 has mass 4 and inertia 4 * 8 / 12 = 2.667, which a scale
    // of 2 doubles to 5.333. Fixing the rotation leaves an inertia of 0 whatever the scale is.
    EXPECT_EQ("2.667|5.333|0", Run("local w = physics.createWorld()\n"
                                   "local function make(scale)\n"
                                   "  local b = w:CreateBody{type = 2, inertiaScale = scale}\n"
                                   "  b:CreateFixture{shape = {type = 1, SetAsBox = {1, 1}}, density = 1}\n"
                                   "  return b\n"
                                   "end\n"
                                   "trace(num(make(1):GetInertia()))\n"
                                   "trace(num(make(2):GetInertia()))\n"
                                   "local fixed = make(2) fixed:SetFixedRotation(true)\n"
                                   "trace(num(fixed:GetInertia()))"))
        << Errors();
}

// The body's own mass rules (a dynamic body weighs at least 1, the inertia is
// scaled by "inertiaScale") follow Box2D's mass resets only: calls after which
// Box2D keeps the mass data must keep it too, not scale it a second time.
TEST_F(PhysicsTest, MassRulesFollowOnlyTheResetsBox2DMakes)
{
    // A circle of radius 1 and density 1 has the inertia pi / 2, so a scale of 2 gives pi and the
    // traces divide by pi to read 1. Scaling a second time would read 2. A fixture of density 0,
    // SetType with the type the body already has, and SetFixedRotation with its present value make
    // no reset. Going from static to dynamic, or fixing and freeing the rotation, does make one,
    // and each starts again from the unscaled value. Explicit mass data is neither scaled nor
    // raised.
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"local b = w:CreateBody{type = 2}\n"
         "trace(num(b:GetMass())) steps(w, 10) trace(tostring(b:GetPos().y > 0))",
         "1|true"},
        {"local b = w:CreateBody{type = 0} trace(num(b:GetMass()))", "0"},
        {"local b = w:CreateBody{type = 2, inertiaScale = 2}\n"
         "b:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
         "b:CreateFixture{shape = {type = 0, radius = 0.1}, density = 0}\n"
         "trace(num(b:GetInertia() / math.pi))",
         "1"},
        {"local b = w:CreateBody{type = 2, inertiaScale = 2}\n"
         "b:SetMassData{mass = 2, center = {0, 0}, I = 3}\n"
         "b:CreateFixture{shape = {type = 0, radius = 1}, density = 0}\n"
         "trace(num(b:GetMass()) .. ' ' .. num(b:GetInertia()))",
         "2 3"},
        {"local b = w:CreateBody{type = 2, inertiaScale = 2}\n"
         "b:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
         "b:SetType(2) b:SetFixedRotation(false)\n"
         "trace(num(b:GetInertia() / math.pi))",
         "1"},
        {"local b = w:CreateBody{type = 0, inertiaScale = 2}\n"
         "b:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
         "b:SetType(2) trace(num(b:GetInertia() / math.pi))\n"
         "b:SetFixedRotation(true) b:SetFixedRotation(false) trace(num(b:GetInertia() / math.pi))",
         "1|1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Run(std::string("local w = physics.createWorld()\n") + c.script)) << c.script;
        // The traces alone could match although a call was refused after the last of them, so the
        // error list has to be empty too.
        EXPECT_TRUE(player.errors.empty()) << Errors();
    }
}

// Box2D asserts that a body's inertia about its centre is positive, which
// rounding breaks for a small shape far from the body's origin: every way to
// a mass reset keeps the body alive with a small positive inertia.
TEST_F(PhysicsTest, SmallShapesFarFromTheOriginKeepAPositiveInertia)
{
    // The refusals among the reports, without the interpreter's positions.
    auto Refusals = [this]() {
        // Joins the refusals with "|" in the order they were reported. Reports without " failed. "
        // are skipped.
        std::string text;
        for (const std::string& e : player.errors) {
            size_t at = e.find(" failed. ");
            if (at == std::string::npos)
                continue;
            // The search starts one character before the match, because the match itself begins
            // with a space. It stops at the space before the function's name, so "x:1:
            // ResetMassData failed. invalid value." becomes "ResetMassData failed. invalid
            // value.".
            size_t start = e.rfind(' ', at - 1);
            text += (text.empty() ? "" : "|") + e.substr(start == std::string::npos ? 0 : start + 1);
        }
        return text;
    };
    // Lua source for a fixture whose own inertia vanishes in single precision. Per unit of mass,
    // the circle adds 0.001 * 0.001 / 2 = 5e-7 about its centre, while the offset adds 1000 * 1000
    // * 2 = 2e6. A float holds about seven digits, so subtracting the offset again can leave zero
    // or less.
    const char* far = "{shape = {type = 0, radius = 0.001, pos = {1000, 1000}}, density = 1}";
    // Each script reaches a mass reset by another route: creating a fixture, destroying one,
    // changing the type, freeing the rotation, or ResetMassData. In the third, destroying the big
    // circle leaves only the small one, whose density must still read 1; otherwise an extra trace
    // breaks the expected "true". The last one also destroys a second body that holds both shapes.
    const char* cases[] = {
        "b:CreateFixture{shape = {type = 1, SetAsBoxCenterAngle = {0.1, 0.1, {1e4, 1e4}, 0}}, density = 1}",
        "b:CreateFixture(far) steps(w, 3)",
        "local big = b:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
        "local small = b:CreateFixture(far) b:DestroyFixture(big) steps(w, 3)\n"
        "if small:GetDensity() ~= 1 then trace('density lost') end",
        "b:SetType(0) b:CreateFixture(far) b:SetType(2)",
        "b:CreateFixture(far) b:SetFixedRotation(true) b:SetFixedRotation(false)",
        "b:CreateFixture(far) b:SetMassData{mass = 5, center = {0, 0}, I = 1} b:ResetMassData()",
        "b:CreateFixture{shape = {type = 0, radius = 1}, density = 1} b:CreateFixture(far)\n"
        "local other = w:CreateBody{type = 2} other:CreateFixture{shape = {type = 0, radius = 1}, density = 1}\n"
        "other:CreateFixture(far) w:DestroyBody(other)",
    };
    for (const char* script : cases) {
        // GetInertia is about the body's origin, so the script takes off mass times squared centre
        // distance to get the inertia about the centre. The upper bound catches infinity, and NaN
        // fails both comparisons.
        EXPECT_EQ(
            "true",
            Run(std::string("local w = physics.createWorld()\n"
                            "local far = ") +
                far + "\nlocal b = w:CreateBody{type = 2, inertiaScale = 1}\n" + script +
                "\nlocal i = b:GetInertia() - b:GetMass() * (b:GetLocalCenter().x ^ 2 + b:GetLocalCenter().y ^ 2)\n"
                "trace(tostring(i > 0 and i < 1e30))"))
            << script;
        // Keeping the inertia positive must happen silently: outside a step, none of these calls
        // may be reported as refused.
        EXPECT_TRUE(player.errors.empty()) << script << "\n" << Errors();
    }
    // A scaled inertia far below the offset is not rounded away either.
    EXPECT_EQ("true", Run("local w = physics.createWorld()\n"
                          "local b = w:CreateBody{type = 2, inertiaScale = 1e-9}\n"
                          "b:CreateFixture{shape = {type = 1, SetAsBoxCenterAngle = {1, 1, {10, 0}, 0}}, density = 1}\n"
                          "steps(w, 3)\n"
                          "trace(tostring(b:GetInertia() > 400))"))
        << Errors();
    // While the world steps only Box2D's own reset is there, which would
    // assert: it is refused (script pcall only reports the first refusal).
    Run("w = physics.createWorld()\n"
        "local b, fixed = w:CreateBody{type = 2}, w:CreateBody{type = 2, fixedRotation = true}\n"
        "b:CreateFixture{shape = {type = 0, radius = 0.001, pos = {1000, 1000}}, density = 1}\n"
        "fixed:CreateFixture{shape = {type = 0, radius = 0.001, pos = {1000, 1000}}, density = 1}\n"
        "local ground = w:CreateBody{type = 0, position = {1000, 1000}}\n"
        "ground:CreateFixture{shape = {type = 0, radius = 1}}\n"
        "w.BeginContact = function()\n"
        "  if done then return end done = true\n"
        "  pcall(fixed.SetFixedRotation, fixed, false) b:ResetMassData()\n"
        "end\n"
        "steps(w, 1)");
    // Both refusals appear because pcall lets the handler go on from the first call to the second.
    // The global "done" is set before either call, so a second contact does not add to the list.
    EXPECT_EQ("SetFixedRotation failed. invalid value.|ResetMassData failed. invalid value.", Refusals());
    // The refusal leaves the world free for the next step.
    EXPECT_EQ("stepped", Run("steps(w, 1) trace('stepped')"));
    // The world and "done" are globals that outlive the previous Run, so the handler now returns
    // at once. The list can be empty only because the errors of the earlier Run are no longer in
    // it.
    EXPECT_TRUE(player.errors.empty()) << Errors();
}

TEST_F(PhysicsTest, ForcesAndImpulsesWakeAndMoveTheBody)
{
    // Gravity is off, so all motion comes from the calls. An impulse changes the velocity at once
    // and is read without a step, and at the centre of mass it adds no spin. Forces and torques
    // act only during a step, hence the one before the last trace. Box2D does not move a sleeping
    // body, so that trace also shows that ApplyForce or ApplyTorque woke it.
    EXPECT_EQ("true|true|true|true", Run("local w = physics.createWorld()\n"
                                         "w:SetGravity(0, 0)\n"
                                         "local b = ball(w, 0, 0)\n"
                                         "b:SetAwake(false)\n"
                                         "b:ApplyLinearImpulse({1, 0}, b:GetWorldCenter())\n"
                                         "trace(tostring(b:IsAwake()))\n"
                                         "trace(tostring(b:GetLinearVelocity().x > 0))\n"
                                         "b:ApplyAngularImpulse(1)\n"
                                         "trace(tostring(b:GetAngularVelocity() > 0))\n"
                                         "b:SetAwake(false)\n"
                                         "b:ApplyForce({0, 100}, {0, 0}) b:ApplyTorque(10)\n"
                                         "steps(w, 1)\n"
                                         "trace(tostring(b:GetLinearVelocity().y > 0))"))
        << Errors();
}

TEST_F(PhysicsTest, NonFiniteValuesAreRefused)
{
    const char* calls[] = {
        "SetTransform({0 / 0, 0}, 0)", "SetLinearVelocity({1 / 0, 0})",
        "SetAngularVelocity(0 / 0)",   "ApplyForce({0 / 0, 0}, {0, 0})",
        "ApplyTorque(1 / 0)",          "ApplyLinearImpulse({0, 0}, {0 / 0, 0})",
        "ApplyAngularImpulse(0 / 0)",  "SetLinearDamping(0 / 0)",
    };
    for (const char* call : calls) {
        Run(std::string("b = ball(physics.createWorld(), 0, 0)\nb:") + call);
        // Takes the characters before the parenthesis, so "ApplyTorque(1 / 0)" gives
        // "ApplyTorque", the name the message starts with.
        std::string name(call, std::string(call).find('('));
        EXPECT_EQ(name + " failed. invalid value.", FirstError()) << call;
        // The global "b" outlives the failed script, so this reads the same body and shows that
        // the refused value was not stored in its position.
        EXPECT_EQ("0,0", Run("trace(vec(b:GetPos()))")) << call;
    }
}

TEST_F(PhysicsTest, SetTypeOutsideTheThreeKindsIsRefused)
{
    // 3 is the first value past static, kinematic and dynamic, which are 0, 1 and 2.
    Run("physics.createWorld():CreateBody{}:SetType(3)");
    EXPECT_EQ("SetType failed. invalid value.", FirstError());
}

TEST_F(PhysicsTest, DestroyedBodyTakesItsFixturesAndJointsAlong)
{
    // Box2D frees a body's fixtures and the joints attached to it together with the body. The
    // tables stay in the globals a, f and j, so scripts can still call through them.
    Run("w = physics.createWorld()\n"
        "a, b = ball(w, 0, 0), ball(w, 2, 0)\n"
        "f = a:CreateFixture{shape = {type = 0, radius = 1}}\n"
        "j = w:CreateJoint{type = 3, bodyA = a, bodyB = b, length = 2}\n"
        "w:DestroyBody(a)");
    EXPECT_TRUE(player.errors.empty()) << Errors();
    // Destroying the same body again is refused like the getters, so the freed body never reaches
    // Box2D a second time.
    const char* calls[] = {"a:GetPos()", "f:GetFriction()", "j:GetType()", "j:GetLength()", "w:DestroyBody(a)"};
    for (const char* call : calls) {
        Run(call);
        EXPECT_EQ("getThis failed.", FirstError()) << call;
    }
    // The joint's other body outlives both the joint and its partner.
    EXPECT_EQ("0,0", Run("trace(vec(b:GetLinearVelocity()))")) << Errors();
}

TEST_F(PhysicsTest, SameBox2DBodyYieldsTheSameTable)
{
    // Lua compares tables by identity, so a new table for each lookup would make these comparisons
    // false. Fields a script has put on a body are found again through a fixture or a joint for
    // the same reason.
    EXPECT_EQ("true|true|true", Run("local w = physics.createWorld()\n"
                                    "local a, b = ball(w, 0, 0), ball(w, 2, 0)\n"
                                    "local f = a:CreateFixture{shape = {type = 0, radius = 1}}\n"
                                    "trace(tostring(f:GetBody() == a))\n"
                                    "local j = w:CreateJoint{type = 3, bodyA = a, bodyB = b}\n"
                                    "trace(tostring(j:GetBodyA() == a and j:GetBodyB() == b))\n"
                                    "trace(tostring(f:GetBody() == j:GetBodyA()))"))
        << Errors();
}

TEST_F(PhysicsTest, BodyFunctionsRefuseOtherObjects)
{
    // A "this" of the wrong class is refused even inside a plain table, and so is a table without
    // one. The last case passes a userdata that the physics classes did not make: newproxy(true)
    // gives one with a metatable of its own, so being a userdata with a metatable is not enough.
    const char* cases[] = {
        "b.GetPos(w)",
        "b.GetPos(f)",
        "b.GetPos({})",
        "b.GetPos({this = w.this})",
        "b.GetPos({this = f.this})",
        "b.GetType(j)",
        "b:DestroyFixture(b)",
        "f.GetFriction(b)",
        "b.SetTransform({this = newproxy(true)}, {0, 0}, 0)",
    };
    for (const char* call : cases) {
        Run(std::string("w = physics.createWorld()\n"
                        "b, c = ball(w, 0, 0), ball(w, 2, 0)\n"
                        "f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                        "j = w:CreateJoint{type = 3, bodyA = b, bodyB = c}\n") +
            call);
        EXPECT_EQ("getThis failed.", FirstError()) << call;
    }
    Run("w = physics.createWorld()\n"
        "b = ball(w, 0, 0)\n"
        "b.CreateFixture(w, {shape = {type = 0, radius = 1}})");
    // CreateFixture puts its own name before the message, unlike the functions above.
    EXPECT_EQ("CreateFixture getThis failed.", FirstError());
}

// A script run in a fresh world of two balls b and c, a fixture f on b and a
// joint j between them: its traces, and its first error.
struct ObjectCase {
    // Lua code appended to the setup, which can use the globals w, b, c, f and j.
    const char* call;
    // The expected traces joined with "|", including those made before an error; empty if nothing
    // is traced.
    const char* traces;
    // Empty means that the script must run without an error.
    const char* error;
};

// Adds a shared runner to the physics fixture, for tests whose cases differ only in the script run
// on the same set of objects.
class PhysicsObjectTest : public PhysicsTest {
protected:
    // The array is taken by reference, so its length is deduced and each row is run.
    template <size_t N>
    void RunObjectCases(const ObjectCase (&cases)[N])
    {
        for (const ObjectCase& c : cases) {
            // The setup runs again for each case and assigns all five globals anew, so a case may
            // destroy objects or overwrite "this" without affecting the next one.
            EXPECT_EQ(c.traces, Run(std::string("w = physics.createWorld()\n"
                                                "b, c = ball(w, 0, 0), ball(w, 2, 0)\n"
                                                "f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                                                "j = w:CreateJoint{type = 3, bodyA = b, bodyB = c}\n") +
                                    c.call))
                << c.call;
            EXPECT_EQ(c.error, FirstError()) << c.call;
        }
    }
};

// A proxy answers for its object wherever a script puts it, and for nothing
// once the object is gone, even when a new object takes the old one's memory.
TEST_F(PhysicsObjectTest, ProxiesAnswerForTheirObjectUntilItGoes)
{
    // The first three cases reach the proxy through a plain table or an "__index" table. The next
    // three keep a proxy, destroy its object and make 50 of the same kind, so that one may land at
    // the old address; a check by address alone would then answer for the wrong object. The last
    // drops the proxy itself and, after a collection, fills the freed memory with other userdata.
    const ObjectCase cases[] = {
        {"trace(vec(b.GetPos({this = b.this})))", "0,0", ""},
        {"trace(vec(b.GetPos(setmetatable({}, {__index = {this = b.this}}))))", "0,0", ""},
        {"trace(num(f.GetFriction({this = f.this})))", "0.2", ""},
        {"local p = b.this\n"
         "w:DestroyBody(b)\n"
         "for i = 1, 50 do ball(w, i, 0) end\n"
         "trace(vec(c:GetPos()))\n"
         "c.GetPos({this = p})",
         "2,0", "getThis failed."},
        {"local p = f.this\n"
         "b:DestroyFixture(f)\n"
         "for i = 1, 50 do b:CreateFixture{shape = {type = 0, radius = 1}} end\n"
         "f.GetFriction({this = p})",
         "", "getThis failed."},
        {"local p = j.this\n"
         "w:DestroyJoint(j)\n"
         "for i = 1, 50 do w:CreateJoint{type = 3, bodyA = b, bodyB = c} end\n"
         "j.GetType({this = p})",
         "", "getThis failed."},
        {"b.this = nil\n"
         "collectgarbage()\n"
         "for i = 1, 50 do newproxy(true) io.tmpfile() end\n"
         "c:GetPos()\n"
         "b:GetPos()",
         "", "getThis failed."},
    };
    RunObjectCases(cases);
}

// Class functions read "this" from the table they are given; what the table
// holds at the moment of the call decides, whatever it held before.
TEST_F(PhysicsObjectTest, EachCallFollowsWhatTheTableHoldsNow)
{
    // Most cases call once successfully and then change "this" or destroy the body, so an answer
    // remembered from the first call would show. Replacing b's metatable also takes away its class
    // functions, so these cases call through a saved "get" or through c. An error raised by an
    // "__index" function reaches the script's caller unchanged: "no this", without a position
    // because its level is 0.
    const ObjectCase cases[] = {
        {"trace(vec(b:GetPos())) b.this = c.this trace(vec(b:GetPos()))", "0,0|2,0", ""},
        {"trace(vec(b:GetPos())) b.this = f.this b:GetPos()", "0,0", "getThis failed."},
        {"trace(vec(b:GetPos())) b.this = 7 b:GetPos()", "0,0", "getThis failed."},
        {"trace(vec(b:GetPos())) b.this = nil b:GetPos()", "0,0", "getThis failed."},
        {"trace(vec(b:GetPos())) w:DestroyBody(b) trace(vec(c:GetPos())) b:GetPos()", "0,0|2,0", "getThis failed."},
        {"trace(vec(b:GetLinearVelocity())) w:DestroyBody(b) b:GetWorldCenter()", "0,0", "getThis failed."},
        // Without a "this" of its own the table's metatable answers, and may raise.
        {"local get = b.GetPos\n"
         "b.this = nil\n"
         "setmetatable(b, {__index = function(t, k) error('no ' .. k, 0) end})\n"
         "get(b)",
         "", "no this"},
        {"local p = c.this\n"
         "b.this = nil\n"
         "setmetatable(b, {__index = function(t, k) return p end})\n"
         "trace(vec(c.GetPos(b)))",
         "2,0", ""},
        {"local t = {this = b.this}\n"
         "trace(vec(b.GetPos(t))) t.this = c.this trace(vec(b.GetPos(t))) t.this = j.this b.GetPos(t)",
         "0,0|2,0", "getThis failed."},
    };
    RunObjectCases(cases);
}

// Each vector getter makes a new plain table with exactly "x" and "y", also
// when it is called from a coroutine or from a handler inside a step.
TEST_F(PhysicsTest, VectorGettersMakeANewPlainTableEachCall)
{
    // Every getter that returns a vector belongs in this list, with arguments that are valid for
    // it.
    const char* getters[] = {"GetPos()",
                             "GetWorldCenter()",
                             "GetLocalCenter()",
                             "GetLinearVelocity()",
                             "GetWorldPoint({1, 0})",
                             "GetWorldVector({1, 0})",
                             "GetLocalPoint({1, 0})",
                             "GetLocalVector({1, 0})",
                             "GetLinearVelocityFromWorldPoint({1, 0})",
                             "GetLinearVelocityFromLocalPoint({1, 0})"};
    for (const char* getter : getters) {
        std::string call = std::string("b:") + getter;
        // Two calls in one statement must give different tables without a metatable, so changing
        // one cannot alter the other or the body. The same call inside a coroutine runs on another
        // Lua stack and must still give two fields with equal values.
        EXPECT_EQ("2|true|true|2|true", Run("local w = physics.createWorld()\n"
                                            "b = ball(w, 3, 4)\n"
                                            "b:SetLinearVelocity({1, 2})\n"
                                            "local p, q = " +
                                            call + ", " + call +
                                            "\n"
                                            "trace(count(p)) trace(tostring(p ~= q and getmetatable(p) == nil))\n"
                                            "trace(tostring(type(p.x) == 'number' and type(p.y) == 'number'))\n"
                                            "local r = coroutine.wrap(function() return " +
                                            call +
                                            " end)()\n"
                                            "trace(count(r)) trace(tostring(r.x == q.x and r.y == q.y))"))
            << call << "\n"
            << Errors();
    }
    // "seen" keeps the first result only. Box2D finds new contacts before it moves the bodies, so
    // the ball still stands at (3, 4) and the local point (0.5, 0) lies at (3.5, 4). The table is
    // read after the steps, so it must keep its values once the handler has returned.
    EXPECT_EQ("3.5,4", Run("local w = physics.createWorld()\n"
                           "w:SetGravity(0, 0)\n"
                           "box(w, 3, 5, 10, 0.5)\n"
                           "local b = ball(w, 3, 4)\n"
                           "b:SetLinearVelocity({0, 10})\n"
                           "local seen\n"
                           "w.BeginContact = function() seen = seen or b:GetWorldPoint({0.5, 0}) end\n"
                           "steps(w, 10)\n"
                           "trace(vec(seen))"))
        << Errors();
}

// Where the interpreter lets scripts reach the class functions' upvalues
// through the debug library (LuaJIT does, Lua 5.1 keeps C upvalues out of
// reach), whatever they put there, a call answers for no other object than
// the one a bound proxy of the right class stands for.
TEST_F(PhysicsTest, ClassFunctionsSurviveTheirUpvaluesReplaced)
{
    // n counts the upvalues the debug library shows, and it is 0 where C upvalues are hidden,
    // which turns the three loops into nothing. With nil and then a table in their place, GetPos
    // must still find the body. For the last round b also holds a fixture's proxy under "other",
    // the string that is put into every upvalue.
    std::string traces = Run("local w = physics.createWorld()\n"
                             "local b = ball(w, 3, 4)\n"
                             "local f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                             "local get = getmetatable(b).GetPos\n"
                             "local n = 0\n"
                             "while debug.getupvalue(get, n + 1) ~= nil do n = n + 1 end\n"
                             "for i = 1, n do debug.setupvalue(get, i, nil) end\n"
                             "trace(vec(b:GetPos()))\n"
                             "for i = 1, n do debug.setupvalue(get, i, {}) end\n"
                             "trace(vec(b:GetPos()))\n"
                             "for i = 1, n do debug.setupvalue(get, i, 'other') end\n"
                             "b.other = f.this\n"
                             "trace(tostring(n > 0))\n"
                             "get(b)");
    // The third trace tells which kind of interpreter ran, and it selects the error expected
    // below.
    EXPECT_TRUE(traces == "3,4|3,4|true" || traces == "3,4|3,4|false") << traces << "\n" << Errors();
    // With the upvalues replaced, a fixture's proxy under the replaced key is
    // refused like any other; untouched, the call answers as ever.
    EXPECT_EQ(traces == "3,4|3,4|true" ? "getThis failed." : "", FirstError());
}

// Hundreds of bodies come and go in a scrambled order: each live one still
// answers for itself, each destroyed one for nothing.
TEST_F(PhysicsTest, ManyBodiesComingAndGoingKeepTheirOwnTables)
{
    // 7919 is a prime that does not divide 600, so k from 0 to 599 visits each index once: 1, 120,
    // 239 and so on. The 300 even ones are destroyed, and the 100 balls made afterwards can take
    // over their memory. Each body was placed at (i, -i), so a live table that answers for another
    // body counts as failed, and a destroyed one that answers at all counts as wrong.
    EXPECT_EQ("0|0|300", Run("local w = physics.createWorld()\n"
                             "w:SetGravity(0, 0)\n"
                             "local bodies, gone = {}, {}\n"
                             "for i = 1, 600 do bodies[i] = ball(w, i, -i) end\n"
                             "for k = 0, 599 do\n"
                             "  local i = (k * 7919) % 600 + 1\n"
                             "  if i % 2 == 0 then w:DestroyBody(bodies[i]) gone[i] = true end\n"
                             "end\n"
                             "for i = 1, 100 do ball(w, 0, 1000 + i) end\n"
                             "local wrong, alive, failed = 0, 0, 0\n"
                             "for i = 1, 600 do\n"
                             "  local ok, p = pcall(bodies[i].GetPos, bodies[i])\n"
                             "  if gone[i] then\n"
                             "    if ok and p then wrong = wrong + 1 end\n"
                             "  elseif not (ok and p) or p.x ~= i or p.y ~= -i then\n"
                             "    failed = failed + 1\n"
                             "  else\n"
                             "    alive = alive + 1\n"
                             "  end\n"
                             "end\n"
                             "trace(wrong) trace(failed) trace(alive)"))
        << Errors();
}

TEST_F(PhysicsTest, FixtureOfAnotherBodyIsNotDestroyed)
{
    // The fixture is on b but is handed to a. Box2D asserts that a fixture belongs to the body it
    // is removed from, so the call has to be refused before it gets there.
    Run("w = physics.createWorld()\n"
        "a, b = ball(w, 0, 0), ball(w, 2, 0)\n"
        "f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
        "a:DestroyFixture(f)");
    EXPECT_EQ("DestroyFixture failed. the fixture belongs to another body.", FirstError());
    // The refused call leaves the fixture alive on b, still with Box2D's default friction.
    EXPECT_EQ("0.2", Run("trace(num(f:GetFriction()))")) << Errors();
}

TEST_F(PhysicsTest, TypeAndActivityChangesInsideAHandlerAreRefused)
{
    // Box2D locks the world while it steps, and these three calls would change its contacts or
    // broad phase in the middle of that.
    const char* calls[] = {"SetType(0)", "SetActive(false)", "SetTransform({0, 0}, 0)"};
    for (const char* call : calls) {
        // y grows downwards here, so the ball at 3.4 falls towards the box, whose upper edge is at
        // 5 - 1 = 4. It has up to 20 steps to touch it. Without a contact the handler never runs
        // and there is no error to compare.
        Run(std::string("w = physics.createWorld()\n"
                        "box(w, 0, 5, 10, 1)\n"
                        "b = ball(w, 0, 3.4)\n"
                        "w.BeginContact = function() b:") +
            call + " end\nsteps(w, 20)");
        std::string name(call, std::string(call).find('('));
        EXPECT_EQ(name + " failed. the world is locked.", FirstError()) << call;
    }
}

}  // namespace
