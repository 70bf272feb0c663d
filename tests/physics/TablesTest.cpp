// Definition and value tables: the readers and writers on their own, and the
// table forms scripts see through the class functions.
#include "PhysicsScript.h"
#include "physics/PhysicsTables.h"

namespace {

using physics_test::PhysicsTest;

// Push leaves its value on the stack for a native reader, so the caller restores the top. Inspect
// goes the other way: it takes a table that native code pushed and hands it to a script.
class TablesTest : public PhysicsTest {
protected:
    // Evaluates an expression and leaves its value on the stack.
    int Push(const std::string& expression)
    {
        // The chunk leaves nothing on the stack, so the value travels through a global. The index
        // returned is absolute and stays right when more values are pushed.
        las::dostring(L(), ("value = " + expression).c_str());
        EXPECT_TRUE(player.errors.empty()) << Errors();
        lua_getglobal(L(), "value");
        return lua_gettop(L());
    }
    // Traces what `script` makes of the table on top of the stack, stored as
    // the global "t", and pops it.
    std::string Inspect(const std::string& script)
    {
        // Pops the table before Run records the stack top, so Run's balance check still holds.
        lua_setglobal(L(), "t");
        return Run(script);
    }
};

TEST_F(TablesTest, VectorsReadNamedOrPositionalComponents)
{
    // Each component is looked up by name first, then by position, then taken from the fallback.
    // In {x = 3, 1, 2} x is 3, the 1 is ignored and y comes from position 2. An empty table and a
    // plain number both give the fallback (-1, -2), and fields supplied by a metatable count as
    // well.
    struct Case {
        const char* table;
        float x, y;
    } cases[] = {
        {"{x = 1, y = 2}", 1, 2},
        {"{1, 2}", 1, 2},
        {"{1, y = 5}", 1, 5},
        {"{x = 3, 1, 2}", 3, 2},
        {"setmetatable({}, {__index = {x = 7, y = 8}})", 7, 8},
        {"{}", -1, -2},
        {"5", -1, -2},
    };
    for (const Case& c : cases) {
        int top = lua_gettop(L());
        int index = Push(c.table);
        b2Vec2 v = physics::readVec2(L(), index, b2Vec2(-1, -2));
        EXPECT_EQ(c.x, v.x) << c.table;
        EXPECT_EQ(c.y, v.y) << c.table;
        lua_settop(L(), top);
    }
}

TEST_F(TablesTest, BoxesReadNamedOrPositionalCorners)
{
    // In the last form the named lowerBound wins over {9, 9} in position 1, while the upper
    // corner, which has no name, still comes from position 2.
    const char* boxes[] = {
        "{{x = 0, y = 1}, {x = 10, y = 11}}",
        "{lowerBound = {0, 1}, upperBound = {10, 11}}",
        "{lowerBound = {0, 1}, {9, 9}, {10, 11}}",
    };
    for (const char* table : boxes) {
        int top = lua_gettop(L());
        b2AABB box = physics::readAABB(L(), Push(table));
        EXPECT_EQ(b2Vec2(0, 1), box.lowerBound) << table;
        EXPECT_EQ(b2Vec2(10, 11), box.upperBound) << table;
        lua_settop(L(), top);
    }
}

TEST_F(TablesTest, MassDataAndFiltersRoundTrip)
{
    b2MassData data;
    data.mass = 2;
    data.center.Set(3, 4);
    data.I = 5;
    physics::pushMassData(L(), data);
    // The fallback is all zeros, so the values read back can only have come from the table.
    b2MassData fallback;
    fallback.mass = 0;
    fallback.center.SetZero();
    fallback.I = 0;
    b2MassData back = physics::readMassData(L(), -1, fallback);
    EXPECT_EQ(2, back.mass);
    EXPECT_EQ(b2Vec2(3, 4), back.center);
    EXPECT_EQ(5, back.I);
    // Inspect pops the table that the reader above only looked at; the count of 3 shows there are
    // no extra keys.
    EXPECT_EQ("2|3,4|5|3", Inspect("trace(t.mass) trace(vec(t.center)) trace(t.I) trace(count(t))"));

    b2Filter filter;
    // Both masks have their top bit set, so they must reach the script as 32769 and 65520 and not
    // as negative numbers, while the group index keeps its sign.
    filter.categoryBits = 0x8001;
    filter.maskBits = 0xfff0;
    filter.groupIndex = -7;
    physics::pushFilter(L(), filter);
    b2Filter readBack = physics::readFilter(L(), -1, b2Filter());
    EXPECT_EQ(0x8001, readBack.categoryBits);
    EXPECT_EQ(0xfff0, readBack.maskBits);
    EXPECT_EQ(-7, readBack.groupIndex);
    EXPECT_EQ("32769|65520|-7", Inspect("trace(t.categoryBits) trace(t.maskBits) trace(t.groupIndex)"));
}

// The Box2D structures are members of the binding's read, push and field
// families, with the same table forms as the physics readers and writers.
TEST_F(TablesTest, BindingFamiliesCarryBox2DStructures)
{
    int top = lua_gettop(L());
    EXPECT_EQ(b2Vec2(1, 5), las::read<b2Vec2>(L(), Push("{1, y = 5}")));
    b2AABB box = las::read<b2AABB>(L(), Push("{{0, 1}, upperBound = {x = 10, y = 11}}"));
    EXPECT_EQ(b2Vec2(0, 1), box.lowerBound);
    EXPECT_EQ(b2Vec2(10, 11), box.upperBound);
    // The table has no I, which therefore reads as 0; the filter below likewise keeps category 1
    // and mask 0xffff, the defaults of b2Filter.
    b2MassData data = las::read<b2MassData>(L(), Push("{mass = 2, center = {3, 4}}"));
    EXPECT_EQ(2, data.mass);
    EXPECT_EQ(b2Vec2(3, 4), data.center);
    EXPECT_EQ(0, data.I);
    b2Filter filter = las::read<b2Filter>(L(), Push("{groupIndex = -3}"));
    EXPECT_EQ(1, filter.categoryBits);
    EXPECT_EQ(0xffff, filter.maskBits);
    EXPECT_EQ(-3, filter.groupIndex);
    // read_table_var reports whether the field was there. When it is missing the target keeps its
    // value, so the second call leaves (7, 8) in place.
    b2Vec2 field(9, 9);
    EXPECT_TRUE(las::read_table_var(L(), Push("{target = {x = 7, y = 8}}"), "target", field));
    EXPECT_EQ(b2Vec2(7, 8), field);
    EXPECT_FALSE(las::read_table_var(L(), Push("{}"), "target", field));
    EXPECT_EQ(b2Vec2(7, 8), field);
    // Drops all the tables pushed above at once; the loop below compares against this same top.
    lua_settop(L(), top);

    // The lambdas capture nothing, so they convert to plain function pointers and the different
    // push overloads fit in one array.
    struct Case {
        int (*push)(lua_State*);
        const char* script;
        const char* expected;
    } cases[] = {
        {[](lua_State* L) { return las::push(L, b2Vec2(1, 2)); }, "trace(vec(t)) trace(count(t))", "1,2|2"},
        {[](lua_State* L) {
             b2AABB b;
             b.lowerBound.Set(0, 1);
             b.upperBound.Set(2, 3);
             return las::push(L, b);
         },
         "trace(vec(t.lowerBound)) trace(vec(t.upperBound))", "0,1|2,3"},
        {[](lua_State* L) {
             b2MassData m;
             m.mass = 2;
             m.center.Set(3, 4);
             m.I = 5;
             return las::push(L, m);
         },
         "trace(t.mass) trace(vec(t.center)) trace(t.I)", "2|3,4|5"},
        {[](lua_State* L) { return las::push(L, b2Filter()); },
         "trace(t.categoryBits .. ' ' .. t.maskBits .. ' ' .. t.groupIndex)", "1 65535 0"},
        {[](lua_State* L) { return las::push(L, b2Transform(b2Vec2(1, 2), b2Rot(0))); },
         "trace(vec(t.position)) trace(vec(t.R.col1)) trace(vec(t.R.col2))", "1,2|1,0|0,1"},
        {[](lua_State* L) { return las::push(L, static_cast<const b2Manifold*>(nullptr)); }, "trace(tostring(t))",
         "nil"},
        {[](lua_State* L) {
             // The braces zero the impulse, so only the second normal impulse is 4 and the first
             // tangent impulse reads 0.
             b2ContactImpulse impulse {};
             impulse.normalImpulses[1] = 4;
             return las::push(L, &impulse);
         },
         "trace(t['normalImpulses[1]'] .. ' ' .. t['tangentImpulses[0]'])", "4 0"},
    };
    for (const Case& c : cases) {
        // A push returns the number of values it left, which is 1 even for the null manifold that
        // becomes nil. Inspect takes that value off, so the top must be back where it started.
        EXPECT_EQ(1, c.push(L()));
        EXPECT_EQ(c.expected, Inspect(c.script)) << c.script << Errors();
        EXPECT_EQ(top, lua_gettop(L()));
    }
}

// Numbers out of range wrap instead of being clamped: 65537 is 0x10001 and keeps its low bit, -1
// sets all 16 bits, and 40000 becomes 40000 - 65536 = -25536 in the signed group index.
TEST_F(TablesTest, FilterBitsWrapToSixteenBits)
{
    int top = lua_gettop(L());
    b2Filter filter =
        physics::readFilter(L(), Push("{categoryBits = 65537, maskBits = -1, groupIndex = 40000}"), b2Filter());
    EXPECT_EQ(1, filter.categoryBits);
    EXPECT_EQ(0xffff, filter.maskBits);
    EXPECT_EQ(static_cast<int16>(40000 - 65536), filter.groupIndex);
    lua_settop(L(), top);
}

TEST_F(TablesTest, TransformCarriesPositionAndRotationColumns)
{
    // For an angle of 0.5 the cosine is 0.878 and the sine 0.479. The first column is (cos, sin)
    // and the second (-sin, cos), so a swapped row and column would show in the signs.
    b2Transform xf(b2Vec2(1, 2), b2Rot(0.5f));
    physics::pushTransform(L(), xf);
    EXPECT_EQ("1,2|0.878,0.479|-0.479,0.878",
              Inspect("trace(vec(t.position)) trace(vec(t.R.col1)) trace(vec(t.R.col2))"));
}

TEST_F(TablesTest, ManifoldCarriesItsPointsOnly)
{
    b2Manifold m;
    m.type = b2Manifold::e_faceB;
    m.pointCount = 2;
    m.localNormal.Set(0, 1);
    m.localPoint.Set(2, 3);
    // The two points get different values, so the script can tell them apart. Its points[2] is
    // m.points[1]: normal impulse 0.5 + 1 = 1.5 and id 0x01020304 + 1 = 16909061.
    for (int i = 0; i < 2; ++i) {
        m.points[i].localPoint.Set(float(i), 1);
        m.points[i].normalImpulse = 0.5f + i;
        m.points[i].tangentImpulse = -0.25f;
        m.points[i].id.key = 0x01020304u + i;
    }
    physics::pushManifold(L(), &m);
    EXPECT_EQ("2|2|0,1|2,3|2|1,1|1.5|-0.25|16909061",
              Inspect("trace(t.type) trace(t.pointCount) trace(vec(t.localNormal)) trace(vec(t.localPoint))\n"
                      "trace(#t.points) local p = t.points[2]\n"
                      "trace(vec(p.localPoint)) trace(p.normalImpulse) trace(p.tangentImpulse) trace(p.id)"));
    // A null manifold still pushes one value, nil, so the stack effect is the same in both cases.
    physics::pushManifold(L(), nullptr);
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(TablesTest, WorldManifoldAlwaysHasTwoPoints)
{
    // b2WorldManifold has no point count, so both points are written and a script has to take the
    // count from the manifold.
    b2WorldManifold m;
    m.normal.Set(1, 0);
    m.points[0].Set(1, 2);
    m.points[1].Set(3, 4);
    physics::pushWorldManifold(L(), m);
    EXPECT_EQ("1,0|2|1,2|3,4",
              Inspect("trace(vec(t.normal)) trace(#t.points) trace(vec(t.points[1])) trace(vec(t.points[2]))"));
}

TEST_F(TablesTest, ContactImpulseUsesBracketedKeys)
{
    b2ContactImpulse impulse;
    impulse.normalImpulses[0] = 1;
    impulse.normalImpulses[1] = 2;
    impulse.tangentImpulses[0] = 3;
    impulse.tangentImpulses[1] = 4;
    // The count is set but does not reach the script: the table has just the four impulse keys.
    // The brackets are part of each key's name, so scripts write t['normalImpulses[0]'] and not a
    // nested index.
    impulse.count = 2;
    physics::pushContactImpulse(L(), impulse);
    EXPECT_EQ("1|2|3|4|4", Inspect("trace(t['normalImpulses[0]']) trace(t['normalImpulses[1]'])\n"
                                   "trace(t['tangentImpulses[0]']) trace(t['tangentImpulses[1]']) trace(count(t))"));
}

TEST_F(TablesTest, VertexListIsAnArrayOfVectors)
{
    b2Vec2 vertices[3] = {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(0, 1)};
    physics::pushVertices(L(), vertices, 3);
    // Script indices start at 1, so t[2] is vertices[1].
    EXPECT_EQ("3|1,0|0,1", Inspect("trace(#t) trace(vec(t[2])) trace(vec(t[3]))"));
}

TEST_F(TablesTest, JointDefinitionKeepsExplicitFieldsOverInitialize)
{
    // The bodies must be globals, because Push evaluates its expression in a chunk of its own.
    las::dostring(L(), "w = physics.createWorld()\n"
                       "a = w:CreateBody{type = 2, position = {1, 0}}\n"
                       "b = w:CreateBody{type = 2, position = {3, 0}}");
    int top = lua_gettop(L());
    // Initialize supplies both bodies and the world anchor (1, 2). With a at (1, 0) and b at (3,
    // 0) that gives local anchors (0, 2) and (-2, 2); the explicit localAnchorA then replaces the
    // first, whatever order the table lists them in.
    int index = Push("{type = 1, Initialize = {a, b, {x = 1, y = 2}}, localAnchorA = {5, 6}, enableMotor = 1}");
    physics::JointDef def;
    physics::readJointDef(L(), index, def);
    ASSERT_EQ(1, def.type) << Errors();
    EXPECT_EQ(b2Vec2(5, 6), def.revolute.localAnchorA);
    EXPECT_EQ(b2Vec2(-2, 2), def.revolute.localAnchorB);
    // The number 1 is accepted as true.
    EXPECT_TRUE(def.revolute.enableMotor);
    EXPECT_FALSE(def.revolute.collideConnected);
    EXPECT_NE(nullptr, def.bodyA);
    EXPECT_NE(nullptr, def.bodyB);
    lua_settop(L(), top);
}

TEST_F(TablesTest, JointDefinitionDefaultsPerKind)
{
    int top = lua_gettop(L());
    // A definition with nothing but a type must come out with the defaults of its own kind. The
    // pulley is the one here whose bodies collide by default.
    physics::JointDef pulley;
    physics::readJointDef(L(), Push("{type = 4}"), pulley);
    EXPECT_TRUE(pulley.pulley.collideConnected);
    EXPECT_EQ(b2Vec2(-1, 1), pulley.pulley.groundAnchorA);
    EXPECT_EQ(b2Vec2(1, 0), pulley.pulley.localAnchorB);
    EXPECT_EQ(1, pulley.pulley.ratio);

    physics::JointDef mouse;
    physics::readJointDef(L(), Push("{type = 5}"), mouse);
    // The mouse joint's frequency and damping are read from the JointDef itself, not from a member
    // for its kind.
    EXPECT_EQ(5, mouse.frequencyHz);
    EXPECT_FLOAT_EQ(0.7f, mouse.dampingRatio);

    physics::JointDef line;
    // One explicit field does not disturb the others: the axis keeps its default (1, 0).
    physics::readJointDef(L(), Push("{type = 7, lowerTranslation = -1}"), line);
    EXPECT_EQ(b2Vec2(1, 0), line.line.localAxisA);
    EXPECT_EQ(-1, line.line.lowerTranslation);
    EXPECT_FALSE(line.line.collideConnected);

    physics::JointDef distance;
    physics::readJointDef(L(), Push("{type = 3}"), distance);
    EXPECT_EQ(1, distance.distance.length);

    physics::JointDef none;
    physics::readJointDef(L(), Push("{type = 10}"), none);
    // A type that is no known kind leaves no base definition, so base() must be tested for null
    // before use.
    EXPECT_EQ(nullptr, none.base());
    lua_settop(L(), top);
}

TEST_F(TablesTest, ScriptsSeeVectorAndBoxTablesWithTheirNames)
{
    // In Lua a coordinate of 0 also counts as true, so these tests check that the names exist, not
    // their values. The count of 2 rules out extra keys in the position.
    EXPECT_EQ("2|x,y|lowerBound,upperBound", Run("local b = ball(physics.createWorld(), 1, 2)\n"
                                                 "local p = b:GetPos()\n"
                                                 "trace(count(p))\n"
                                                 "trace((p.x and 'x' or '') .. ',' .. (p.y and 'y' or ''))\n"
                                                 "local f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                                                 "local a = f:GetAABB()\n"
                                                 "trace((a.lowerBound and 'lowerBound' or '') .. ',' ..\n"
                                                 "  (a.upperBound and 'upperBound' or ''))"))
        << Errors();
}

}  // namespace
