// Joints: the nine kinds, their classes and functions, definitions, the
// composed line joint, and destruction with the gears that depend on them.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

// Two dynamic bodies a and b and a static ground g in world w, and one
// definition per joint kind in defs.
const char* const kScene = "w = physics.createWorld()\n"
                           "g = box(w, 0, 10, 10, 1)\n"
                           "a = box(w, 0, 0, 0.5, 0.5, 2)\n"
                           "b = box(w, 2, 0, 0.5, 0.5, 2)\n"
                           "r1 = w:CreateJoint{type = 1, Initialize = {g, a, {0, 0}}}\n"
                           "r2 = w:CreateJoint{type = 1, Initialize = {g, b, {2, 0}}}\n"
                           "defs = {\n"
                           "  {type = 1, Initialize = {a, b, {1, 0}}},\n"
                           "  {type = 2, Initialize = {a, b, {1, 0}, {1, 0}}},\n"
                           "  {type = 3, Initialize = {a, b, {0, 0}, {2, 0}}},\n"
                           "  {type = 4, Initialize = {a, b, {0, -3}, {2, -3}, {0, 0}, {2, 0}, 1}},\n"
                           "  {type = 5, bodyA = g, bodyB = b, target = {2, 0}, maxForce = 100},\n"
                           "  {type = 6, joint1 = r1, joint2 = r2, ratio = 2},\n"
                           "  {type = 7, Initialize = {a, b, {1, 0}, {1, 0}}},\n"
                           "  {type = 8, Initialize = {a, b, {1, 0}}},\n"
                           "  {type = 9, Initialize = {a, b, {1, 0}}},\n"
                           "}\n";

TEST_F(PhysicsTest, EveryKindHasItsTypeAndFunctionList)
{
    // Base functions plus the kind's own, the repeated four counted once.
    const int functions[] = {21, 21, 14, 13, 16, 10, 21, 8, 12};
    // Each kind gets a new scene, so a joint from an earlier round can't affect it. For type 5 the
    // expected text is "5|16|true". The last part needs the class to be its own __index, which is
    // how j:GetType() finds its function, and needs the joint to name a second body.
    for (int type = 1; type <= 9; ++type) {
        EXPECT_EQ(std::to_string(type) + "|" + std::to_string(functions[type - 1]) + "|true",
                  Run(std::string(kScene) + "local j = w:CreateJoint(defs[" + std::to_string(type) +
                      "])\n"
                      "trace(j:GetType())\n"
                      "local mt = getmetatable(j)\n"
                      "local n = 0\n"
                      "for k, v in pairs(mt) do if type(v) == 'function' then n = n + 1 end end\n"
                      "trace(n)\n"
                      "trace(tostring(mt.__index == mt and j:GetBodyB() ~= nil))"))
            << "type " << type << "\n"
            << Errors();
    }
}

TEST_F(PhysicsTest, JointsOfOneKindShareAClassAndKindsNeverDo)
{
    // Each kind is compared with the later ones only, which gives 9 * 8 / 2 = 36 pairs. One class
    // shared by two kinds would lower the count. The first trace checks the other direction, with
    // two revolute joints made at different times.
    EXPECT_EQ("true|36",
              Run(std::string(kScene) + "trace(tostring(getmetatable(r1) == getmetatable(w:CreateJoint(defs[1]))))\n"
                                        "local classes, pairs_ = {}, 0\n"
                                        "for i = 1, 9 do classes[i] = getmetatable(w:CreateJoint(defs[i])) end\n"
                                        "for i = 1, 9 do for k = i + 1, 9 do\n"
                                        "  if classes[i] ~= classes[k] then pairs_ = pairs_ + 1 end\n"
                                        "end end\n"
                                        "trace(pairs_)"))
        << Errors();
}

TEST_F(PhysicsTest, RevoluteJointHasNoSliderFunctions)
{
    // The lookup gives nil instead of a function that fails. A script can thus ask what a joint
    // offers before calling it.
    EXPECT_EQ("function|nil", Run(std::string(kScene) + "local j = w:CreateJoint(defs[1])\n"
                                                        "trace(type(j.GetJointAngle))\n"
                                                        "trace(type(j.GetJointTranslation))"))
        << Errors();
    // The message is Lua's own for calling nil, so the call never reaches a joint function.
    Run(std::string(kScene) + "w:CreateJoint(defs[1]):GetJointTranslation()");
    EXPECT_EQ("attempt to call method 'GetJointTranslation' (a nil value)", FirstError());
}

TEST_F(PhysicsTest, KindFunctionsRefuseJointsOfOtherKinds)
{
    // Each call takes a function from one class's metatable and hands it an object of another
    // kind. Types 2 and 7 both have a GetJointTranslation, so equal names are not enough; each
    // function has to check its object. The last case passes a body to a joint function. Without
    // that check one C++ type would be read as another.
    const char* calls[] = {
        "getmetatable(r1).GetJointAngle(w:CreateJoint(defs[2]))",
        "getmetatable(w:CreateJoint(defs[2])).GetJointTranslation(w:CreateJoint(defs[7]))",
        "getmetatable(w:CreateJoint(defs[7])).GetJointTranslation(r1)",
        "getmetatable(w:CreateJoint(defs[5])).SetTarget(w:CreateJoint(defs[3]), {0, 0})",
        "getmetatable(r1).GetType(a)",
    };
    for (const char* call : calls) {
        Run(std::string(kScene) + call);
        EXPECT_EQ("getThis failed.", FirstError()) << call;
    }
}

TEST_F(PhysicsTest, BodiesAndAnchorsOfAJoint)
{
    // The anchor 1,0 is given in world coordinates and stored relative to each body. With the
    // bodies at x = 0 and x = 2, that is +1 and -1, and both getters turn it back into the same
    // world point.
    EXPECT_EQ("true|true|1,0|1,0|true",
              Run(std::string(kScene) + "local j = w:CreateJoint(defs[1])\n"
                                        "trace(tostring(j:GetBodyA() == a))\n"
                                        "trace(tostring(j:GetBodyB() == b))\n"
                                        "trace(vec(j:GetAnchorA())) trace(vec(j:GetAnchorB()))\n"
                                        "trace(tostring(j:IsActive()))"))
        << Errors();
    // A joint counts as active only while both of its bodies are, so switching off one of them is
    // enough.
    EXPECT_EQ("false", Run(std::string(kScene) + "local j = w:CreateJoint(defs[8])\n"
                                                 "b:SetActive(false)\n"
                                                 "trace(tostring(j:IsActive()))"))
        << Errors();
}

TEST_F(PhysicsTest, ExplicitFieldsOverrideInitialize)
{
    // Initialize alone would join a and b at 1,2. The explicit fields are applied over it: 0.5,0.5
    // on a at the origin stays 0.5,0.5, and 1,-10 on g at 0,10 becomes 1,0. Points may be written
    // as lists or with x and y.
    EXPECT_EQ("0.5,0.5|1,0",
              Run(std::string(kScene) + "local j = w:CreateJoint{type = 1, Initialize = {a, b, {x = 1, y = 2}},\n"
                                        "  localAnchorA = {0.5, 0.5}, bodyB = g, localAnchorB = {1, -10}}\n"
                                        "trace(vec(j:GetAnchorA())) trace(vec(j:GetAnchorB()))"))
        << Errors();
}

TEST_F(PhysicsTest, RevoluteLimitsAndMotor)
{
    // The torque is read after the steps because it comes from the solver and is 0 before the
    // first one. Called without an argument, the getter has to answer as if it had been given 1.
    EXPECT_EQ("true|-0.5|0.5|true|2|true|true",
              Run(std::string(kScene) + "local j = w:CreateJoint(defs[1])\n"
                                        "j:EnableLimit(true) j:SetLimits(-0.5, 0.5)\n"
                                        "trace(tostring(j:IsLimitEnabled()))\n"
                                        "trace(j:GetLowerLimit()) trace(j:GetUpperLimit())\n"
                                        "j:EnableMotor(true) j:SetMotorSpeed(2) j:SetMaxMotorTorque(1000)\n"
                                        "trace(tostring(j:IsMotorEnabled())) trace(j:GetMotorSpeed())\n"
                                        "steps(w, 10)\n"
                                        "local torque = j:GetMotorTorque()\n"
                                        "trace(tostring(torque ~= 0))\n"
                                        "trace(tostring(torque == j:GetMotorTorque(1)))"))
        << Errors();
    // The lower limit must not be above the upper one; Box2D asserts this, so the call is refused
    // before it gets there.
    Run(std::string(kScene) + "w:CreateJoint(defs[1]):SetLimits(1, -1)");
    EXPECT_EQ("SetLimits failed. invalid value.", FirstError());
}

// Box2D 2.1's motor torque and force getters answer with the motor's impulse
// of the latest step; an inverse time step turns it into a torque or force.
TEST_F(PhysicsTest, MotorGettersAnswerWithTheImpulse)
{
    struct Case {
        int type;
        const char* setup;
        const char* getter;
    } cases[] = {
        {1, "j:SetMaxMotorTorque(1000)", "GetMotorTorque"},
        {2, "j:SetMaxMotorForce(1000)", "GetMotorForce"},
        {7, "j:SetMaxMotorForce(1000)", "GetMotorForce"},
    };
    for (const Case& c : cases) {
        // The pins r1 and r2 hold a and b at their centres, so the slider motors have something to
        // push against and need a non-zero impulse. The step is 1/30 second, so its inverse is 30,
        // and the getter called with 30 has to give 30 times the impulse. That comparison allows
        // for rounding, while the call with 1 has to match exactly.
        std::string script = std::string(kScene) + "w:SetGravity(0, 0)\n" + "local j = w:CreateJoint(defs[" +
                             std::to_string(c.type) + "])\n" + c.setup +
                             " j:EnableMotor(true) j:SetMotorSpeed(2)\n"
                             "a:SetLinearVelocity{0, 0} a:SetAngularVelocity(0)\n"
                             "w:Step(1 / 30, 8, 3)\n"
                             "local impulse = j:" +
                             c.getter + "()\n" + "trace(tostring(impulse ~= 0 and impulse == j:" + c.getter +
                             "(1)))\n" + "trace(tostring(math.abs(j:" + c.getter +
                             "(30) - 30 * impulse) <= 1e-4 * math.abs(30 * impulse)))";
        EXPECT_EQ("true|true", Run(script)) << c.type << Errors();
    }
}

TEST_F(PhysicsTest, PrismaticJointSlidesAlongItsAxis)
{
    // Positive y is down, so the box slides along the axis 0,1 until it meets the upper limit of
    // 0.5. Translation is measured from the anchor at creation, hence the 0 at the start. The x
    // check shows that nothing moves across the axis.
    EXPECT_EQ("0|true|true|0.5", Run("w = physics.createWorld()\n"
                                     "g = box(w, 0, 10, 10, 1)\n"
                                     "a = box(w, 0, 0, 0.5, 0.5, 2)\n"
                                     "local j = w:CreateJoint{type = 2, Initialize = {g, a, {0, 0}, {0, 1}},\n"
                                     "  enableLimit = true, lowerTranslation = 0, upperTranslation = 0.5}\n"
                                     "trace(num(j:GetJointTranslation()))\n"
                                     "steps(w, 60)\n"
                                     "trace(tostring(math.abs(a:GetPos().x) < 1e-3))\n"
                                     "trace(tostring(math.abs(j:GetJointTranslation() - 0.5) < 0.02))\n"
                                     "trace(j:GetUpperLimit())"))
        << Errors();
}

TEST_F(PhysicsTest, LineJointSlidesAndTurnsFreely)
{
    // A prismatic joint would hold the angle as well; here a turn of more than 1 radian has to
    // come through while the slide still ends at its limit. The bodies reported have to be the two
    // the script gave, not a helper body inside the joint.
    EXPECT_EQ("7|true|true|true|true", Run("w = physics.createWorld()\n"
                                           "g = box(w, 0, 10, 10, 1)\n"
                                           "a = box(w, 0, 0, 0.5, 0.5, 2)\n"
                                           "local j = w:CreateJoint{type = 7, Initialize = {g, a, {0, 0}, {0, 1}},\n"
                                           "  enableLimit = true, lowerTranslation = 0, upperTranslation = 1}\n"
                                           "trace(j:GetType())\n"
                                           "a:SetAngularVelocity(3)\n"
                                           "steps(w, 60)\n"
                                           "trace(tostring(math.abs(a:GetPos().x) < 1e-2))\n"
                                           "trace(tostring(math.abs(j:GetJointTranslation() - 1) < 0.03))\n"
                                           "trace(tostring(math.abs(a:GetAngle()) > 1))\n"
                                           "trace(tostring(j:GetBodyA() == g and j:GetBodyB() == a))"))
        << Errors();
}

TEST_F(PhysicsTest, LineJointMotorDrivesAlongTheAxis)
{
    // The anchor 0,-10 on g at 0,10 is the world origin, where the centre of a lies, so the
    // translation starts at 0. A position near 1 after 30 steps at speed 2 fits steps of 1/60
    // second: 2 * 30 / 60 = 1. Without gravity, y only changes if the joint lets the box leave its
    // axis.
    EXPECT_EQ("true|true|true",
              Run("w = physics.createWorld()\n"
                  "w:SetGravity(0, 0)\n"
                  "g = box(w, 0, 10, 10, 1)\n"
                  "a = box(w, 0, 0, 0.5, 0.5, 2)\n"
                  "local j = w:CreateJoint{type = 7, bodyA = g, bodyB = a, localAnchorA = {0, -10},\n"
                  "  localAxisA = {1, 0}, enableMotor = true, motorSpeed = 2, maxMotorForce = 1000}\n"
                  "steps(w, 30)\n"
                  "trace(tostring(math.abs(j:GetJointSpeed() - 2) < 0.05))\n"
                  "trace(tostring(math.abs(a:GetPos().x - 1) < 0.1 and math.abs(a:GetPos().y) < 1e-2))\n"
                  "trace(tostring(j:GetMotorForce() ~= 0))"))
        << Errors();
}

// The centres start 0.5 apart and the half extents add up to 2, so the boxes overlap deeply. A
// distance above 0.6 means the contact pushed them at least 0.1 further apart. Without
// collideConnected the distance has to stay near 0.5.
TEST_F(PhysicsTest, LineJointKeepsItsBodiesFromColliding)
{
    // Two overlapping boxes: without the joint's flag they would push apart.
    EXPECT_EQ("true|false",
              Run("local function run(collide)\n"
                  "  local w = physics.createWorld()\n"
                  "  w:SetGravity(0, 0)\n"
                  "  local a = box(w, 0, 0, 1, 1, 2)\n"
                  "  local b = box(w, 0.5, 0, 1, 1, 2)\n"
                  "  w:CreateJoint{type = 7, Initialize = {a, b, {0, 0}, {0, 1}}, collideConnected = collide}\n"
                  "  steps(w, 30)\n"
                  "  return math.abs(b:GetPos().x - a:GetPos().x) > 0.6\n"
                  "end\n"
                  "trace(tostring(run(true)))\n"
                  "trace(tostring(run(false)))"))
        << Errors();
}

TEST_F(PhysicsTest, DistanceJointSpringValuesRoundTrip)
{
    // The length of 2 is the distance between the two anchors given to Initialize. A frequency of
    // 0, the default, makes the joint rigid. A distance joint acts along the line between its
    // anchors and passes on no torque, so the reaction torque is exactly 0.
    EXPECT_EQ("2|0|0|4|0.5|3|true", Run(std::string(kScene) + "local j = w:CreateJoint(defs[3])\n"
                                                              "trace(num(j:GetLength()))\n"
                                                              "trace(j:GetFrequency()) trace(j:GetDampingRatio())\n"
                                                              "j:SetFrequency(4) j:SetDampingRatio(0.5)\n"
                                                              "trace(j:GetFrequency()) trace(j:GetDampingRatio())\n"
                                                              "j:SetLength(3) trace(num(j:GetLength()))\n"
                                                              "trace(tostring(j:GetReactionTorque(60) == 0))"))
        << Errors();
}

TEST_F(PhysicsTest, RigidDistanceJointKeepsItsLength)
{
    // The ball starts level with the anchor and swings down like a pendulum. The check p.y > 1
    // makes sure that it really moved, since a ball that never fell would also keep its distance
    // of 3.
    EXPECT_EQ("true", Run("w = physics.createWorld()\n"
                          "g = box(w, 0, 0, 1, 1)\n"
                          "a = ball(w, 3, 0)\n"
                          "w:CreateJoint{type = 3, Initialize = {g, a, {0, 0}, {3, 0}}}\n"
                          "steps(w, 60)\n"
                          "local p = a:GetPos()\n"
                          "trace(tostring(math.abs(math.sqrt(p.x * p.x + p.y * p.y) - 3) < 0.05 and p.y > 1))"))
        << Errors();
}

TEST_F(PhysicsTest, PulleyJointLengthsAndRatio)
{
    // Each length is the distance from a body's anchor to its ground anchor, 3 on both sides. A
    // pulley keeps length1 + ratio * length2 constant, here 3 + 1 * 3 = 6.
    EXPECT_EQ("3|3|1|0,-3|2,-3|true",
              Run(std::string(kScene) + "local j = w:CreateJoint(defs[4])\n"
                                        "trace(num(j:GetLength1())) trace(num(j:GetLength2()))\n"
                                        "trace(j:GetRatio())\n"
                                        "trace(vec(j:GetGroundAnchorA())) trace(vec(j:GetGroundAnchorB()))\n"
                                        "steps(w, 30)\n"
                                        "trace(tostring(math.abs(j:GetLength1() + j:GetLength2() - 6) < 0.05))"))
        << Errors();
    // A ratio of 0 would take the second rope out of that sum, and Box2D doesn't accept it. The
    // refusal has its own message instead of the general one for invalid values.
    Run(std::string(kScene) + "w:CreateJoint{type = 4, Initialize = {a, b, {0, -3}, {2, -3}, {0, 0}, {2, 0}, 0}}");
    EXPECT_EQ("CreateJoint failed. invalid ratio.", FirstError());
}

TEST_F(PhysicsTest, MouseJointTargetAndSpring)
{
    // The frequency of 5 and the damping ratio of 0.7 are Box2D's defaults, as the definition
    // leaves them out. The maximum force of 100 is read from the definition.
    EXPECT_EQ("3,4|5|0.7|100|2|0.25|50",
              Run(std::string(kScene) + "local j = w:CreateJoint(defs[5])\n"
                                        "j:SetTarget{x = 3, y = 4}\n"
                                        "trace(vec(j:GetTarget()))\n"
                                        "trace(j:GetFrequency()) trace(num(j:GetDampingRatio()))\n"
                                        "trace(j:GetMaxForce())\n"
                                        "j:SetFrequency(2) j:SetDampingRatio(0.25) j:SetMaxForce(50)\n"
                                        "trace(j:GetFrequency()) trace(j:GetDampingRatio())\n"
                                        "trace(j:GetMaxForce())"))
        << Errors();
}

TEST_F(PhysicsTest, MouseJointPullsTowardsItsTarget)
{
    // The target in the definition is also the point at which the body is gripped, so it is set to
    // the body's own position first and moved afterwards. A joint made with the target 2,0 would
    // grip the ball at that point and have nothing to pull. Gravity is off because it would hold
    // the ball away from its target.
    EXPECT_EQ("true", Run("w = physics.createWorld()\n"
                          "w:SetGravity(0, 0)\n"
                          "g = w:CreateBody{}\n"
                          "a = ball(w, 0, 0)\n"
                          "local j = w:CreateJoint{type = 5, bodyA = g, bodyB = a, target = {0, 0}, maxForce = 1000}\n"
                          "j:SetTarget{2, 0}\n"
                          "steps(w, 120)\n"
                          "trace(tostring(math.abs(a:GetPos().x - 2) < 0.05))"))
        << Errors();
}

// Box2D 2.1 derived the springs of mouse and distance joints from the bodies'
// masses at every step: a body made heavier after the joint is pulled just
// as far as one that weighed that much from the start.
TEST_F(PhysicsTest, SpringsFollowMassesChangedAfterTheJoint)
{
    // The first spring drags the body towards x = 2. The second is fixed at x = 2 with a rest
    // length of 0.5, so it is stretched by 1.5 at the start and pulls the same way.
    const char* joints[] = {
        "w:CreateJoint{type = 5, bodyA = g, bodyB = body, target = {0, 0}, maxForce = 1e6, frequencyHz = 2,\n"
        "  dampingRatio = 0.5}:SetTarget{2, 0}",
        "w:CreateJoint{type = 3, bodyA = g, bodyB = body, localAnchorA = {2, 0}, length = 0.5, frequencyHz = 2,\n"
        "  dampingRatio = 0.5}",
    };
    for (const char* joint : joints) {
        // Each run sets the mass to 50, once before the joint is made and once after. A spring
        // worked out from the light ball alone would be too weak for the heavy one, and the late
        // run would fall behind. The check early > 0.2 rules out that both agree because nothing
        // moved. Destroying the body takes its joint along, so the second run starts from the same
        // state.
        EXPECT_EQ("true",
                  Run(std::string("w = physics.createWorld()\n"
                                  "w:SetGravity(0, 0)\n"
                                  "g = w:CreateBody{}\n"
                                  "local function pulled(late)\n"
                                  "  body = ball(w, 0, 0)\n"
                                  "  if not late then body:SetMassData{mass = 50, center = {0, 0}, I = 1} end\n") +
                      joint +
                      "\n"
                      "  if late then body:SetMassData{mass = 50, center = {0, 0}, I = 1} end\n"
                      "  steps(w, 20)\n"
                      "  local x = body:GetPos().x\n"
                      "  w:DestroyBody(body)\n"
                      "  return x\n"
                      "end\n"
                      "local early, late = pulled(false), pulled(true)\n"
                      "trace(tostring(early > 0.2 and math.abs(late - early) < 1e-3 * early))"))
            << joint << Errors();
    }
}

TEST_F(PhysicsTest, GearJointRatioAndCouplingBodies)
{
    // The gear is given joints, not bodies. Both couple the ground with a second body, and the
    // gear reports those second bodies: a from r1 and b from r2.
    EXPECT_EQ("2|0.5|true", Run(std::string(kScene) + "local j = w:CreateJoint(defs[6])\n"
                                                      "trace(j:GetRatio()) j:SetRatio(0.5) trace(j:GetRatio())\n"
                                                      "trace(tostring(j:GetBodyA() == a and j:GetBodyB() == b))"))
        << Errors();
}

TEST_F(PhysicsTest, GearGoesBeforeTheJointsItCouples)
{
    // The gear depends on r1 and r2. Destroying b takes r2 along, and destroying g takes both. In
    // each case the gear has to go first, because Box2D's gear keeps pointers to its joints and
    // would follow them in the next step; the two steps after the destruction would bring that
    // out.
    const char* destroyers[] = {"w:DestroyJoint(r1)", "w:DestroyBody(b)", "w:DestroyBody(g)"};
    for (const char* destroy : destroyers) {
        Run(std::string(kScene) + "gear = w:CreateJoint(defs[6])\n" + destroy + "\nsteps(w, 2)\ngear:GetRatio()");
        EXPECT_EQ("getThis failed.", FirstError()) << destroy;
    }
}

TEST_F(PhysicsTest, GearNeedsRevoluteOrPrismaticJoints)
{
    // Box2D's gear can only couple revolute and prismatic joints. The line joint is valid in
    // itself but of the wrong kind, so reading it as joint1 fails. A joint that is left out gets a
    // message from CreateJoint instead.
    Run(std::string(kScene) + "local line = w:CreateJoint(defs[7])\n"
                              "w:CreateJoint{type = 6, joint1 = line, joint2 = r2}");
    EXPECT_EQ("getThis failed.", FirstError());
    Run(std::string(kScene) + "w:CreateJoint{type = 6, joint1 = r1}");
    EXPECT_EQ("CreateJoint failed. the gear needs two joints of this world.", FirstError());
}

TEST_F(PhysicsTest, FrictionJointValuesRoundTrip)
{
    EXPECT_EQ("3|4", Run(std::string(kScene) + "local j = w:CreateJoint(defs[9])\n"
                                               "j:SetMaxForce(3) j:SetMaxTorque(4)\n"
                                               "trace(j:GetMaxForce()) trace(j:GetMaxTorque())"))
        << Errors();
    // The limit is the size of a force and can't be below 0. The setter refuses the value itself,
    // so it never reaches Box2D.
    Run(std::string(kScene) + "w:CreateJoint(defs[9]):SetMaxForce(-1)");
    EXPECT_EQ("SetMaxForce failed. invalid value.", FirstError());
}

TEST_F(PhysicsTest, WeldJointHoldsItsBodiesTogether)
{
    // The bodies start 2 apart in x and have to stay so. The reaction force depends on the solver,
    // so only its form is checked: a table with the numbers x and y.
    EXPECT_EQ("true|true",
              Run(std::string(kScene) + "local j = w:CreateJoint(defs[8])\n"
                                        "steps(w, 30)\n"
                                        "local pa, pb = a:GetPos(), b:GetPos()\n"
                                        "trace(tostring(math.abs(pb.x - pa.x - 2) < 0.05))\n"
                                        "local f = j:GetReactionForce(60)\n"
                                        "trace(tostring(type(f.x) == 'number' and type(f.y) == 'number'))"))
        << Errors();
}

TEST_F(PhysicsTest, JointDefinitionsBox2DWouldRejectAreRefused)
{
    // The messages show the order of the checks. An empty definition has no bodies either, but its
    // type, read as 0, is refused first. An axis of length 0 has no direction and can't be
    // normalised. A world given as bodyB fails while the field is read, before the joint is looked
    // at. An Initialize list that is too short fails in the same early way; for the pulley it is
    // the seventh item, the ratio, that is missing.
    struct Case {
        const char* def;
        const char* error;
    } cases[] = {
        {"{type = 12, bodyA = a, bodyB = b}", "CreateJoint failed. unknown joint type 12."},
        {"{}", "CreateJoint failed. unknown joint type 0."},
        {"{type = 1, bodyA = a}", "CreateJoint failed. the joint needs two bodies of this world."},
        {"{type = 1, bodyA = a, bodyB = a}", "CreateJoint failed. the joint needs two different bodies."},
        {"{type = 2, bodyA = a, bodyB = b, localAxis1 = {0, 0}}", "CreateJoint failed. invalid axis."},
        {"{type = 2, bodyA = a, bodyB = b, lowerTranslation = 1, upperTranslation = -1}",
         "CreateJoint failed. invalid value."},
        {"{type = 7, bodyA = a, bodyB = b, localAxisA = {0 / 0, 1}}", "CreateJoint failed. invalid axis."},
        {"{type = 5, bodyA = g, bodyB = b, maxForce = -1}", "CreateJoint failed. invalid value."},
        {"{type = 3, bodyA = a, bodyB = b, frequencyHz = -1}", "CreateJoint failed. invalid value."},
        {"{type = 1, bodyA = a, bodyB = b, motorSpeed = 0 / 0}", "CreateJoint failed. invalid value."},
        {"{type = 8, bodyA = a, bodyB = b, localAnchorB = {1 / 0, 0}}", "CreateJoint failed. invalid value."},
        {"{type = 1, bodyA = a, bodyB = w}", "getThis failed."},
        {"{type = 1, Initialize = {a, b}}", "read_table_func failed."},
        {"{type = 4, Initialize = {a, b, {0, 0}, {1, 0}, {0, 0}, {1, 0}}}", "read_table_func failed."},
    };
    for (const Case& c : cases) {
        Run(std::string(kScene) + "made = w:CreateJoint" + c.def);
        EXPECT_EQ(c.error, FirstError()) << c.def;
        // After each refusal the script holds no joint, and the script state still answers the
        // next run.
        EXPECT_EQ("nil", Run("trace(tostring(made))")) << c.def;
    }
}

TEST_F(PhysicsTest, NonTableInitializeIsIgnored)
{
    // The number 5 is passed over without an error, and the joint is built from the explicit
    // fields alone. A table that is too short would be an error. Body a stands at the origin, so
    // its local anchor is also the world point.
    EXPECT_EQ("0.5,0", Run(std::string(kScene) + "local j = w:CreateJoint{type = 8, Initialize = 5, bodyA = a,\n"
                                                 "  bodyB = b, localAnchorA = {0.5, 0}}\n"
                                                 "trace(vec(j:GetAnchorA()))"))
        << Errors();
}

TEST_F(PhysicsTest, DestroyedJointFailsOnEveryFunction)
{
    for (int type = 1; type <= 9; ++type) {
        Run(std::string(kScene) + "j = w:CreateJoint(defs[" + std::to_string(type) +
            "])\n"
            "w:DestroyJoint(j)\n"
            "j:GetAnchorA()");
        EXPECT_EQ("getThis failed.", FirstError()) << type;
        // GetType gets a run of its own because the error from GetAnchorA ended the script before
        // it. A joint that is gone must not even tell its kind.
        Run("j:GetType()");
        EXPECT_EQ("getThis failed.", FirstError()) << type;
    }
}

TEST_F(PhysicsTest, JointCreationAndDestructionInsideAHandler)
{
    // The ball lands on g beside the other boxes and sets off the handler. The flag done is set
    // before anything else, so later contacts can't destroy the joint again. DestroyJoint inside
    // the step only marks the joint, which is why GetType still answers 8 on the next line.
    // Creation can't wait in this way, since the script expects the new joint at once, so it is
    // refused.
    Run(std::string(kScene) + "j = w:CreateJoint(defs[8])\n"
                              "ball(w, 5, 0)\n"
                              "w.BeginContact = function()\n"
                              "  if done then return end done = true\n"
                              "  w:DestroyJoint(j)\n"
                              "  trace(j:GetType())\n"
                              "  made = w:CreateJoint(defs[1])\n"
                              "end\n"
                              "steps(w, 120)");
    // The traces are checked for being empty first, because reading element 0 of an empty
    // container is undefined. An empty list means that the handler never ran or failed before its
    // trace.
    ASSERT_FALSE(player.traces.empty()) << Errors();
    EXPECT_EQ("8", player.traces[0]);
    EXPECT_EQ("check stack failed. 3 -> 2", FirstError());
    // By now the steps are over and the waiting destruction has been carried out, so the same call
    // that answered inside the handler fails.
    Run("j:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

}  // namespace
