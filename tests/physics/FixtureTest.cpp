// Fixtures: definitions and shapes, the class functions, destruction.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

TEST_F(PhysicsTest, FixtureClassHasFifteenFunctions)
{
    // Every function value in the class's metatable is counted, so adding or removing a function
    // of the fixture class means changing this number.
    EXPECT_EQ("15", Run("local f = ball(physics.createWorld(), 0, 0):CreateFixture{shape = {type = 0, radius = 1}}\n"
                        "local n = 0\n"
                        "for k, v in pairs(getmetatable(f)) do if type(v) == 'function' then n = n + 1 end end\n"
                        "trace(n)"))
        << Errors();
}

TEST_F(PhysicsTest, FixtureDefinitionDefaults)
{
    // These are Box2D's own defaults. The friction goes through num because 0.2 has no exact float
    // value and would print with stray digits; the other numbers are exact and are traced
    // directly.
    EXPECT_EQ("0.2|0|0|false|1|65535|0",
              Run("local b = physics.createWorld():CreateBody{type = 2}\n"
                  "local f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                  "trace(num(f:GetFriction())) trace(f:GetRestitution()) trace(f:GetDensity())\n"
                  "trace(tostring(f:IsSensor()))\n"
                  "local filter = f:GetFilterData()\n"
                  "trace(filter.categoryBits) trace(filter.maskBits) trace(filter.groupIndex)"))
        << Errors();
}

TEST_F(PhysicsTest, FixtureDefinitionFieldsAreRead)
{
    // The values differ from every default, so a field that is skipped shows up. 0.5, 0.25 and 2
    // are exact in a float and come back unchanged, and the negative groupIndex has to keep its
    // sign.
    EXPECT_EQ("0.5|0.25|2|true|2|5|-3",
              Run("local b = physics.createWorld():CreateBody{type = 2}\n"
                  "local f = b:CreateFixture{shape = {type = 0, radius = 1}, friction = 0.5,\n"
                  "  restitution = 0.25, density = 2, isSensor = true,\n"
                  "  filter = {categoryBits = 2, maskBits = 5, groupIndex = -3}}\n"
                  "trace(f:GetFriction()) trace(f:GetRestitution()) trace(f:GetDensity())\n"
                  "trace(tostring(f:IsSensor()))\n"
                  "local filter = f:GetFilterData()\n"
                  "trace(filter.categoryBits) trace(filter.maskBits) trace(filter.groupIndex)"))
        << Errors();
}

TEST_F(PhysicsTest, ShapeTypesKeepBox2D21Numbering)
{
    // With density 1 the mass equals the area: pi for the circle of radius 1, and 2 * 4 = 8 for
    // the box, whose sizes are half extents. Moving and turning the box leaves its area alone. An
    // edge has no area and no mass, but still reports the polygon type 1.
    struct Case {
        const char* shape;
        int type;
        const char* mass;
    } cases[] = {
        {"{type = 0, pos = {1, 0}, radius = 1}", 0, "3.142"},
        {"{type = 1, SetAsBox = {1, 2}}", 1, "8"},
        {"{type = 1, SetAsBoxCenterAngle = {1, 2, {x = 3, y = 0}, 0.5}}", 1, "8"},
        {"{type = 1, SetAsEdge = {{0, 0}, {2, 0}}}", 1, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::to_string(c.type) + "|" + c.mass,
                  Run(std::string("local b = physics.createWorld():CreateBody{type = 2}\n"
                                  "local f = b:CreateFixture{density = 1, shape = ") +
                      c.shape +
                      "}\n"
                      "trace(f:GetType()) trace(num(f:GetMassData().mass))"))
            << c.shape << "\n"
            << Errors();
    }
}

// Lua keeps no order among named fields, so the order of precedence has to come from the code that
// reads the shape and not from the script. A centre of 3,0 can only come from the second box, and
// a mass of 0 only from the edge, since the box before it would weigh 4.
TEST_F(PhysicsTest, LaterPolygonSetUpReplacesTheEarlier)
{
    // SetAsBox, then SetAsBoxCenterAngle, then SetAsEdge: the last one given wins.
    EXPECT_EQ("3,0|0", Run("local b = physics.createWorld():CreateBody{type = 2}\n"
                           "local f = b:CreateFixture{density = 1, shape = {type = 1, SetAsBox = {1, 1},\n"
                           "  SetAsBoxCenterAngle = {1, 1, {3, 0}, 0}}}\n"
                           "trace(vec(f:GetMassData().center))\n"
                           "local e = b:CreateFixture{density = 1, shape = {type = 1, SetAsBox = {1, 1},\n"
                           "  SetAsEdge = {{0, 0}, {1, 0}}}}\n"
                           "trace(num(e:GetMassData().mass))"))
        << Errors();
}

TEST_F(PhysicsTest, IncompleteSetUpListRaises)
{
    // Each list lacks its last item: the second half extent, the angle and the second end point. A
    // list that is too short raises an error of its own, different from the one for a shape that
    // can't be used.
    const char* shapes[] = {
        "{type = 1, SetAsBox = {1}}",
        "{type = 1, SetAsBoxCenterAngle = {1, 1, {0, 0}}}",
        "{type = 1, SetAsEdge = {{0, 0}}}",
    };
    for (const char* shape : shapes) {
        Run(std::string("ball(physics.createWorld(), 0, 0):CreateFixture{shape = ") + shape + "}");
        EXPECT_EQ("read_table_func failed.", FirstError()) << shape;
    }
}

TEST_F(PhysicsTest, FixtureWithoutUsableShapeIsNotCreated)
{
    // The cases run from a missing shape, over unknown or missing types, to shapes without size
    // and a radius that is negative or not a number. Near 1e4 neighbouring floats lie about 0.001
    // apart, so half extents of 0.0002 are rounded away and all four corners meet in one point.
    // That box is tried with and without a density, so the refusal can't depend on the mass being
    // computed.
    const char* defs[] = {
        "{}",
        "{shape = 5}",
        "{shape = {type = 2}}",
        "{shape = {radius = 1}}",
        "{shape = {type = 1}}",
        "{shape = {type = 1, SetAsBox = {0, 1}}}",
        "{shape = {type = 1, SetAsBox = {-1, -1}}}",
        // A box whose corners round together far from the origin has no area
        // left for Box2D.
        "{shape = {type = 1, SetAsBoxCenterAngle = {2e-4, 2e-4, {1e4, 1e4}, 0}}, density = 1}",
        "{shape = {type = 1, SetAsBoxCenterAngle = {2e-4, 2e-4, {1e4, 1e4}, 0}}}",
        "{shape = {type = 1, SetAsEdge = {{1, 1}, {1, 1}}}}",
        "{shape = {type = 0, radius = -1}}",
        "{shape = {type = 0, radius = 0 / 0}}",
    };
    for (const char* def : defs) {
        Run(std::string("b = physics.createWorld():CreateBody{type = 2}\n"
                        "made = b:CreateFixture") +
            def);
        EXPECT_EQ("check stack failed. 3 -> 2", FirstError()) << def;
        // The global made must stay nil: a script whose fixture was refused gets no half-made
        // object to work with.
        EXPECT_EQ("nil", Run("trace(tostring(made))")) << def;
    }
}

TEST_F(PhysicsTest, FixtureDefinitionWithInvalidNumbersIsRefused)
{
    // In Lua 0 / 0 is not a number and 1 / 0 is infinite. In the last case both numbers fit in a
    // float, but the mass, about 1e38 * 3 * 1e60, does not. Its shape is written after the first
    // one in the same table and takes its place.
    const char* defs[] = {"density = -1", "density = 0 / 0", "friction = 1 / 0", "restitution = 0 / 0",
                          "density = 1e38, shape = {type = 0, radius = 1e30}"};
    for (const char* field : defs) {
        Run(std::string("ball(physics.createWorld(), 0, 0):CreateFixture{shape = {type = 0, radius = 1}, ") + field +
            "}");
        EXPECT_EQ("CreateFixture failed. invalid value.", FirstError()) << field;
    }
}

TEST_F(PhysicsTest, FixtureSettersRoundTrip)
{
    // The circle has radius 1 and the body stands at the origin. The point 0.5,0.5 is 0.71 away
    // and inside; 1,1 is 1.41 away and outside.
    EXPECT_EQ("true|0.75|0.5|3|4|12|-2|true|false",
              Run("local b = physics.createWorld():CreateBody{type = 2}\n"
                  "local f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                  "f:SetSensor(true) trace(tostring(f:IsSensor()))\n"
                  "f:SetFriction(0.75) trace(f:GetFriction())\n"
                  "f:SetRestitution(0.5) trace(f:GetRestitution())\n"
                  "f:SetDensity(3) trace(f:GetDensity())\n"
                  "f:SetFilterData{categoryBits = 4, maskBits = 12, groupIndex = -2}\n"
                  "local filter = f:GetFilterData()\n"
                  "trace(filter.categoryBits) trace(filter.maskBits) trace(filter.groupIndex)\n"
                  "trace(tostring(f:TestPoint({0.5, 0.5})))\n"
                  "trace(tostring(f:TestPoint({1, 1})))"))
        << Errors();
}

TEST_F(PhysicsTest, FilterTableKeepsMissingFields)
{
    // Only maskBits is given. The other two keep their defaults, 1 and 0, and are not cleared.
    EXPECT_EQ("1|3|0", Run("local f = ball(physics.createWorld(), 0, 0):CreateFixture{shape = {type = 0, radius = 1},\n"
                           "  filter = {maskBits = 3}}\n"
                           "local filter = f:GetFilterData()\n"
                           "trace(filter.categoryBits) trace(filter.maskBits) trace(filter.groupIndex)"))
        << Errors();
}

TEST_F(PhysicsTest, NegativeDensityIsRefused)
{
    Run("f = ball(physics.createWorld(), 0, 0):CreateFixture{shape = {type = 0, radius = 1}, density = 2}\n"
        "f:SetDensity(-1)");
    EXPECT_EQ("SetDensity failed. invalid value.", FirstError());
    // 1e38 * 10 is an ordinary number for Lua but above the largest float, about 3.4e38. The range
    // therefore has to be judged after the conversion to float, where the value is infinite.
    Run("f:SetDensity(1e38 * 10)");
    EXPECT_EQ("SetDensity failed. invalid value.", FirstError());
    // Neither refused call may leave a trace, so the density given at creation is still there.
    EXPECT_EQ("2", Run("trace(f:GetDensity())")) << Errors();
}

TEST_F(PhysicsTest, FixtureBoxCoversTheShapeWhetherTheBodyIsActiveOrNot)
{
    // The body stands at 5,5 with half extents 1 and 2, so the shape covers 4 to 6 and 3 to 7.
    // Box2D keeps its boxes slightly larger, which is why the test asks for cover and allows up to
    // 6.2 instead of equality. An inactive body has no entry in the broad phase, so the second
    // answer can't be read from there.
    EXPECT_EQ("true|true", Run("local b = physics.createWorld():CreateBody{type = 2, position = {5, 5}}\n"
                               "local f = b:CreateFixture{shape = {type = 1, SetAsBox = {1, 2}}}\n"
                               "local function covers(box)\n"
                               "  return box.lowerBound.x <= 4 and box.lowerBound.y <= 3 and\n"
                               "         box.upperBound.x >= 6 and box.upperBound.y >= 7 and box.upperBound.x < 6.2\n"
                               "end\n"
                               "trace(tostring(covers(f:GetAABB())))\n"
                               "b:SetActive(false)\n"
                               "trace(tostring(covers(f:GetAABB())))"))
        << Errors();
}

TEST_F(PhysicsTest, DestroyedFixtureFailsAndLeavesTheBody)
{
    Run("b = physics.createWorld():CreateBody{type = 2}\n"
        "f = b:CreateFixture{shape = {type = 1, SetAsBox = {1, 1}}, density = 1}\n"
        "b:DestroyFixture(f)\n"
        "f:GetFriction()");
    EXPECT_EQ("getThis failed.", FirstError());
    // With the 2 by 2 box the mass was 4. Box2D gives a dynamic body without any mass the value 1,
    // so 1 shows that the mass was worked out again after the fixture went.
    EXPECT_EQ("1", Run("trace(b:GetMass())")) << Errors();
}

TEST_F(PhysicsTest, FixtureCreationInsideAHandlerIsRefused)
{
    // The ball's lower edge starts at 3.9 and the ground's top is at 4, so contact comes within
    // the 20 steps. The handler runs inside the step, while the world is held and can't take new
    // fixtures.
    Run("w = physics.createWorld()\n"
        "box(w, 0, 5, 10, 1)\n"
        "b = ball(w, 0, 3.4)\n"
        "w.BeginContact = function() made = b:CreateFixture{shape = {type = 0, radius = 1}} end\n"
        "steps(w, 20)");
    EXPECT_EQ("check stack failed. 3 -> 2", FirstError());
    EXPECT_EQ("nil", Run("trace(tostring(made))"));
}

}  // namespace
