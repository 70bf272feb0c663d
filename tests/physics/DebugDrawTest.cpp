// Debug drawing through a script table, and box queries.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

// A target that logs every callback as "name:detail".
const char* const kLogger =
    "calls = {}\n"
    "target = {}\n"
    "function target:DrawLine(from, to, colour)\n"
    "  local dx, dy = to.x - from.x, to.y - from.y\n"
    "  calls[#calls + 1] = string.format('line:%.3g:%x', math.sqrt(dx * dx + dy * dy), colour)\n"
    "end\n"
    "function target:DrawPolygon(vertices, colour)\n"
    "  calls[#calls + 1] = string.format('polygon:%d:%x', #vertices, colour)\n"
    "end\n"
    "function target:DrawCircle(centre, radius, colour)\n"
    "  calls[#calls + 1] = string.format('circle:%s:%g:%x', vec(centre), radius, colour)\n"
    "end\n"
    "function show() for i, c in ipairs(calls) do trace(c) end calls = {} end\n";

// Each script built here starts with empty calls, a new target and a new world in the global w, so
// cases that run one after another don't see each other's drawings. The body is appended as it
// stands and has to end in a newline if more text follows.
std::string Scene(const char* body)
{
    return std::string(kLogger) + "w = physics.createWorld()\n" + body;
}

// The last argument holds the drawing flags. The world contains a box, so the empty result comes
// from the flags of 0 and not from an empty scene.
TEST_F(PhysicsTest, NoFlagsDrawNothing)
{
    EXPECT_EQ("", Run(Scene("box(w, 0, 0, 1, 1)\n"
                            "w:DrawDebugData(target, 1, 1, 0)\n"
                            "show()")))
        << Errors();
}

TEST_F(PhysicsTest, StaticBoxDrawsOnePolygonInStaticColour)
{
    // Flag 1 draws shapes. The colour is printed as alpha, red, green, blue: Box2D's static colour
    // 0.5, 0.9, 0.5 times 255 gives 127.5 and 229.5, cut down to 7f and e5, behind an opaque ff.
    EXPECT_EQ("polygon:4:ff7fe57f", Run(Scene("box(w, 0, 0, 1, 1)\n"
                                              "w:DrawDebugData(target, 1, 1, 1)\n"
                                              "show()")))
        << Errors();
}

TEST_F(PhysicsTest, CentresOfMassAddRedAndGreenAxes)
{
    // The flags 17 are 16 for centres of mass plus 1 for shapes. Shapes come first, then two lines
    // of length 0.4 for the body's axes, x in red and y in green.
    EXPECT_EQ("polygon:4:ff7fe57f|line:0.4:ffff0000|line:0.4:ff00ff00", Run(Scene("box(w, 0, 0, 1, 1)\n"
                                                                                  "w:DrawDebugData(target, 1, 1, 17)\n"
                                                                                  "show()")))
        << Errors();
}

TEST_F(PhysicsTest, BodyColoursFollowTheirState)
{
    // The body is dynamic at first, and each setup changes one thing about it. No step is made
    // between the setup and the drawing, so the state set is the state drawn. The empty setup is
    // the awake dynamic body: 0.9, 0.7, 0.7 becomes e5, b2, b2.
    struct Case {
        const char* setup;
        const char* colour;
    } cases[] = {
        {"", "ffe5b2b2"},
        {"b:SetType(1)", "ff7f7fe5"},
        {"b:SetAwake(false)", "ff999999"},
        {"b:SetActive(false)", "ff7f7f4c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string("polygon:4:") + c.colour,
                  Run(Scene("b = box(w, 0, 0, 1, 1, 2)\n") + c.setup + "\nw:DrawDebugData(target, 1, 1, 1)\nshow()"))
            << c.setup << Errors();
    }
}

// One circle makes two calls: the outline with centre and radius, then a line from the centre to
// the rim that shows the rotation. That is why the line is as long as the radius, 0.5, and has the
// same colour.
TEST_F(PhysicsTest, CirclesDrawWithTheirAxis)
{
    EXPECT_EQ("circle:1,2:0.5:ffe5b2b2|line:0.5:ffe5b2b2", Run(Scene("ball(w, 1, 2)\n"
                                                                     "w:DrawDebugData(target, 1, 1, 1)\n"
                                                                     "show()")))
        << Errors();
}

// The edge is made through the polygon type 1 and has to reach DrawPolygon with its two end
// points. A body made from an empty definition is static, hence the static colour.
TEST_F(PhysicsTest, EdgesDrawAsTwoVertexPolygons)
{
    EXPECT_EQ("polygon:2:ff7fe57f", Run(Scene("local b = w:CreateBody{}\n"
                                              "b:CreateFixture{shape = {type = 1, SetAsEdge = {{0, 0}, {3, 0}}}}\n"
                                              "w:DrawDebugData(target, 1, 1, 1)\n"
                                              "show()")))
        << Errors();
}

TEST_F(PhysicsTest, JointsDrawAsBox2D21DidAndComposedOnesOnce)
{
    // The bodies lie at x = 0 and x = 2. A revolute joint at x = 1 draws body to anchor, anchor to
    // anchor and anchor to body: 1, 0 and 1. A distance joint draws just the line between its
    // anchors, a mouse joint nothing, and a pulley both ropes of 3 and the 2 between its ground
    // anchors. The line joint of type 7 has to give the same three lines as one plain joint,
    // however it is built.
    struct Case {
        const char* def;
        const char* lines;
    } cases[] = {
        {"{type = 1, Initialize = {a, b, {1, 0}}}", "line:1:ff7fcccc|line:0:ff7fcccc|line:1:ff7fcccc"},
        {"{type = 3, Initialize = {a, b, {0, 0}, {2, 0}}}", "line:2:ff7fcccc"},
        {"{type = 5, bodyA = a, bodyB = b, target = {2, 0}}", ""},
        {"{type = 4, Initialize = {a, b, {0, -3}, {2, -3}, {0, 0}, {2, 0}, 1}}",
         "line:3:ff7fcccc|line:3:ff7fcccc|line:2:ff7fcccc"},
        {"{type = 7, Initialize = {a, b, {1, 0}, {0, 1}}}", "line:1:ff7fcccc|line:0:ff7fcccc|line:1:ff7fcccc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lines, Run(Scene("a = w:CreateBody{type = 2, position = {0, 0}}\n"
                                     "b = w:CreateBody{type = 2, position = {2, 0}}\n"
                                     "w:CreateJoint") +
                               c.def + "\nw:DrawDebugData(target, 1, 1, 2)\nshow()"))
            << c.def << Errors();
    }
}

TEST_F(PhysicsTest, HiddenBodiesOfLineJointsAreNotDrawn)
{
    // Flag 16 draws two axis lines for each body, so the two visible bodies make 4 calls. One
    // helper body showing through would raise the count to 6.
    EXPECT_EQ("4", Run(Scene("a = w:CreateBody{type = 2, position = {0, 0}}\n"
                             "b = w:CreateBody{type = 2, position = {2, 0}}\n"
                             "w:CreateJoint{type = 7, Initialize = {a, b, {1, 0}, {0, 1}}}\n"
                             "w:DrawDebugData(target, 1, 1, 16)\n"
                             "trace(#calls)")))
        << Errors();
}

TEST_F(PhysicsTest, BoxesAndPairsHaveTheirColours)
{
    // The boxes cover x from -1 to 1 and from 0.5 to 2.5, so they overlap. The step is needed
    // because Box2D looks for new contacts while stepping; without it there would be no pair to
    // draw.
    const char* scene = "box(w, 0, 0, 1, 1)\n"
                        "box(w, 1.5, 0, 1, 1, 2)\n"
                        "steps(w, 1)\n";
    EXPECT_EQ("polygon:4:ffe54ce5|polygon:4:ffe54ce5", Run(Scene(scene) + "w:DrawDebugData(target, 1, 1, 4)\nshow()"))
        << Errors();
    // Flag 8 draws one line per pair. Its length is left open in the pattern because the step may
    // have moved the dynamic box; just the count and the colour are fixed.
    EXPECT_EQ("ff4ce5e5", Run(Scene(scene) + "w:DrawDebugData(target, 1, 1, 8)\n"
                                             "trace(#calls == 1 and calls[1]:match('^line:.*:(%x+)$'))"))
        << Errors();
}

TEST_F(PhysicsTest, MissingAndFailingCallbacksDoNotStopTheDrawing)
{
    // The counter goes up before the error is raised, so 2 means that the second box was still
    // offered after the first callback failed. The ball needs DrawCircle and DrawLine, which the
    // target lacks, and the drawing has to get past that too.
    EXPECT_EQ("2", Run("local w = physics.createWorld()\n"
                       "box(w, 0, 0, 1, 1) box(w, 5, 0, 1, 1) ball(w, 9, 0)\n"
                       "local n = 0\n"
                       "local t = {DrawPolygon = function() n = n + 1 error('bad') end}\n"
                       "w:DrawDebugData(t, 1, 1, 1)\n"
                       "trace(n)"));
    ASSERT_FALSE(player.errors.empty());
    EXPECT_NE(std::string::npos, FirstError().find("bad"));
}

// Box2D calls back into scripts from its loops while the world is held. A
// script error on the way to a handler, here from a metatable that refuses the
// handler's name, is reported there: the loop goes on and the world is
// released afterwards (a body destroyed after the call goes at once).
TEST_F(PhysicsTest, ErrorsOnTheWayToAHandlerAreReportedAndReleaseTheWorld)
{
    // In the first case the world's metatable is replaced by one that refuses PreSolve and passes
    // every other name on to the class, so that Step and DestroyBody still work. Box2D asks for
    // PreSolve in each step in which a contact lasts, so n > 1 shows that stepping went on after
    // the first refusal. The query case counts 1 although three fixtures lie in the box, because a
    // failed callback ends a query.
    struct Case {
        const char* call;
        const char* traces;
    } cases[] = {
        {"local cls = getmetatable(w)\n"
         "setmetatable(w, {__index = function(t, k) if k == 'PreSolve' then n = n + 1 error('refused') end"
         " return cls[k] end})\n"
         "steps(w, 20) trace(tostring(n > 1))",
         "true"},
        // Each of the five primitives of a box and two circles is tried.
        {"w:DrawDebugData(refusing, 1, 1, 1) trace(n)", "5"},
        {"w:QueryAABB(refusing, {{-20, -20}, {20, 20}}) trace(n)", "1"},
    };
    for (const Case& c : cases) {
        // The verdict rests on the second result of pcall: a living body gives its type number,
        // and even 0 counts as true in Lua. A destroyed body has to give nil there, not an error
        // message, for the trace to read 'gone'.
        EXPECT_EQ(std::string(c.traces) + "|gone",
                  Run(std::string("w = physics.createWorld()\n"
                                  "n = 0\n"
                                  "refusing = setmetatable({}, {__index = function() n = n + 1 error('refused') end})\n"
                                  "box(w, 0, 5, 10, 1) local b = ball(w, 0, 3.4) ball(w, 5, 0)\n") +
                      c.call +
                      "\nw:DestroyBody(b)\n"
                      "local ok, kind = pcall(b.GetType, b) trace(kind and 'alive' or 'gone')"))
            << c.call;
        ASSERT_FALSE(player.errors.empty()) << c.call;
        EXPECT_NE(std::string::npos, FirstError().find("refused")) << c.call;
    }
}

TEST_F(PhysicsTest, DrawingTargetMustBeATable)
{
    // The target is looked at when there is something to draw. With an empty world no callback is
    // needed and the number 5 passes unnoticed; with one box the same call reports an error.
    Run("local w = physics.createWorld()\n"
        "w:DrawDebugData(5, 1, 1, 1)");
    EXPECT_TRUE(player.errors.empty()) << Errors();
    Run("local w = physics.createWorld()\n"
        "box(w, 0, 0, 1, 1)\n"
        "w:DrawDebugData(5, 1, 1, 1)");
    EXPECT_EQ("call_tablefun failed. is not a table.", FirstError());
}

TEST_F(PhysicsTest, DestructionWhileDrawingWaitsForTheDrawing)
{
    // The first callback asks for both bodies to be destroyed, yet the second is still drawn, so n
    // reaches 2. That second callback asks for the same two again, so repeated requests for a
    // waiting body must do no harm.
    EXPECT_EQ("2", Run("w = physics.createWorld()\n"
                       "a, b = box(w, 0, 0, 1, 1), box(w, 5, 0, 1, 1)\n"
                       "local n = 0\n"
                       "local t = {DrawPolygon = function() n = n + 1 w:DestroyBody(a) w:DestroyBody(b) end}\n"
                       "w:DrawDebugData(t, 1, 1, 1)\n"
                       "trace(n)"))
        << Errors();
    EXPECT_TRUE(player.errors.empty()) << Errors();
    // The global b is still in the script, but its body went once the drawing was over, so the
    // next call on it fails.
    Run("b:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Three fixtures in a row and a target that collects what the query reports.
const char* const kQuery = "w = physics.createWorld()\n"
                           "f1 = box(w, 0, 0, 1, 1)\n"
                           "f2 = box(w, 3, 0, 1, 1)\n"
                           "f3 = box(w, 20, 0, 1, 1)\n"
                           "found = {}\n"
                           "target = {}\n"
                           "function target:ReportFixture(f)\n"
                           "  found[#found + 1] = f:GetBody()\n"
                           "  return more\n"
                           "end\n";

TEST_F(PhysicsTest, QueryReportsOverlappingFixturesWhileTheTargetAsks)
{
    // The names f1 to f3 hold bodies, since that is what box returns. They cover x from -1 to 1, 2
    // to 4 and 19 to 21, so the box from -2 to 5 meets the first two. The set seen makes the check
    // independent of the order of reports, and as Lua looks up table keys by identity, GetBody has
    // to return the very table that box gave. With more set to false the query stops after one
    // report.
    EXPECT_EQ("2|true|1",
              Run(std::string(kQuery) + "more = true\n"
                                        "w:QueryAABB(target, {{-2, -2}, {5, 2}})\n"
                                        "trace(#found)\n"
                                        "local seen = {}\n"
                                        "for i, b in ipairs(found) do seen[b] = true end\n"
                                        "trace(tostring(seen[f1] and seen[f2] and not seen[f3]))\n"
                                        "found, more = {}, false\n"
                                        "w:QueryAABB(target, {lowerBound = {-2, -2}, upperBound = {5, 2}})\n"
                                        "trace(#found)"))
        << Errors();
}

TEST_F(PhysicsTest, QueryHandsOverTheFixturesOwnTables)
{
    // The fixture is compared with the table that CreateFixture returned, so values a script
    // stores on its fixture can be found again in the callback.
    EXPECT_EQ("true",
              Run("local w = physics.createWorld()\n"
                  "local b = w:CreateBody{}\n"
                  "local f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
                  "local got\n"
                  "w:QueryAABB({ReportFixture = function(self, x) got = x return true end}, {{-1, -1}, {1, 1}})\n"
                  "trace(tostring(got == f))"))
        << Errors();
}

TEST_F(PhysicsTest, QueryTargetWithoutReportFixtureEndsAtOnce)
{
    // Two fixtures lie in the box, so the callback is really looked up. A missing function counts
    // as a quiet end of the query, whereas a target that isn't a table is an error.
    EXPECT_EQ("", Run(std::string(kQuery) + "w:QueryAABB({}, {{-2, -2}, {5, 2}})")) << Errors();
    EXPECT_TRUE(player.errors.empty()) << Errors();
}

TEST_F(PhysicsTest, FailingReportFixtureEndsTheQuery)
{
    // Both boxes lie in the queried area, but n stays 1: an error gives no answer, and the query
    // takes that as a request to stop.
    EXPECT_EQ("1", Run("local w = physics.createWorld()\n"
                       "box(w, 0, 0, 1, 1) box(w, 1, 0, 1, 1)\n"
                       "local n = 0\n"
                       "w:QueryAABB({ReportFixture = function() n = n + 1 error('bad') end}, {{-2, -2}, {2, 2}})\n"
                       "trace(n)"));
    EXPECT_NE(std::string::npos, FirstError().find("bad"));
}

TEST_F(PhysicsTest, QueryTargetMustBeATable)
{
    // No fixture lies near 100, so the target is never used and the wrong type goes unreported.
    // The second query meets fixtures and needs the callback, which brings up the error.
    Run(std::string(kQuery) + "w:QueryAABB(5, {{100, 100}, {101, 101}})");
    EXPECT_TRUE(player.errors.empty()) << Errors();
    Run(std::string(kQuery) + "w:QueryAABB(5, {{-2, -2}, {5, 2}})");
    EXPECT_EQ("call_tablefun failed. is not a table.", FirstError());
}

TEST_F(PhysicsTest, DestructionDuringAQueryWaitsForTheQuery)
{
    // The callback returns whether the fixture still knows its body right after DestroyBody. The
    // query only goes on to the second fixture if that is true, so a count of 2 shows that the
    // first stayed usable for the rest of its callback.
    EXPECT_EQ("2", Run(std::string(kQuery) + "function target:ReportFixture(f)\n"
                                             "  found[#found + 1] = f\n"
                                             "  w:DestroyBody(f:GetBody())\n"
                                             "  return f:GetBody() ~= nil\n"
                                             "end\n"
                                             "w:QueryAABB(target, {{-2, -2}, {5, 2}})\n"
                                             "trace(#found)"))
        << Errors();
    EXPECT_TRUE(player.errors.empty()) << Errors();
    Run("f1:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
    // The body outside the queried box was never passed to DestroyBody and still answers with 0,
    // the static type.
    EXPECT_EQ("0", Run("trace(f3:GetType())")) << Errors();
}

TEST_F(PhysicsTest, FixtureCreationDuringAQueryIsRefused)
{
    // The world is held during a query, so no fixture can be made. The count of 1 shows that the
    // refusal also ended the callback before its return true, which would have brought the second
    // fixture.
    EXPECT_EQ("1", Run(std::string(kQuery) + "function target:ReportFixture(f)\n"
                                             "  found[#found + 1] = f\n"
                                             "  f:GetBody():CreateFixture{shape = {type = 0, radius = 1}}\n"
                                             "  return true\n"
                                             "end\n"
                                             "w:QueryAABB(target, {{-2, -2}, {5, 2}})\n"
                                             "trace(#found)"));
    EXPECT_EQ("check stack failed. 3 -> 2", FirstError());
}

}  // namespace
