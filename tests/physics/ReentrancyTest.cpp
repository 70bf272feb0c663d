// Script code that runs in the middle of a physics function: metatables of
// definition and argument tables, finalizers run by the collector. Whatever it
// destroys must not be used afterwards by the function it interrupted.
#include "PhysicsScript.h"

namespace {

using physics_test::PhysicsTest;

// The definition has no density field, so looking it up calls __index, which destroys the body
// that CreateFixture is running on. The error shows that the body is checked again after the table
// is read, and made stays nil.
TEST_F(PhysicsTest, BodyDestroyedWhileItsFixtureDefinitionIsRead)
{
    Run("w = physics.createWorld()\n"
        "b = w:CreateBody{type = 2}\n"
        "local def = setmetatable({shape = {type = 0, radius = 1}}, {__index = function(t, k)\n"
        "  if k == 'density' then w:DestroyBody(b) end\n"
        "end})\n"
        "made = b:CreateFixture(def)");
    // Read before the next Run, which clears what the player has collected.
    EXPECT_EQ("CreateFixture getThis failed.", FirstError());
    EXPECT_EQ("nil", Run("trace(tostring(made))"));
}

// Looking up angle releases the very world whose CreateBody is running. The handler tests w as
// well, so a repeated lookup does not call Release on nil.
TEST_F(PhysicsTest, WorldReleasedWhileABodyDefinitionIsRead)
{
    Run("w = physics.createWorld()\n"
        "local def = setmetatable({}, {__index = function(t, k)\n"
        "  if k == 'angle' and w then w:Release() w = nil collectgarbage() end\n"
        "end})\n"
        "made = w:CreateBody(def)");
    EXPECT_EQ("CreateBody getThis failed.", FirstError());
}

// Both bodies are plain fields, but collideConnected is missing, so its lookup destroys a during
// the reading. Unlike the fixture case, the call still gives a joint table and reports nothing;
// the joint and the body fail only when they are used.
TEST_F(PhysicsTest, BodyDestroyedWhileAJointDefinitionIsRead)
{
    Run("w = physics.createWorld()\n"
        "a, b = ball(w, 0, 0), ball(w, 2, 0)\n"
        "local def = setmetatable({type = 1, bodyA = a, bodyB = b}, {__index = function(t, k)\n"
        "  if k == 'collideConnected' then w:DestroyBody(a) end\n"
        "end})\n"
        "j = w:CreateJoint(def)\n"
        "trace(type(j))");
    // Run's result was dropped, so the trace is taken from the player before the next Run clears
    // it.
    EXPECT_EQ("table", physics_test::Join(player.traces)) << Errors();
    EXPECT_TRUE(player.errors.empty()) << Errors();
    Run("j:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
    Run("a:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Here b lives in the other world and is destroyed during the reading, so the call has to end in a
// report instead of a joint.
TEST_F(PhysicsTest, BodyOfAnotherWorldDestroyedWhileAJointDefinitionIsRead)
{
    Run("w, other = physics.createWorld(), physics.createWorld()\n"
        "a, b = ball(w, 0, 0), ball(other, 2, 0)\n"
        "local def = setmetatable({type = 1, bodyA = a, bodyB = b}, {__index = function(t, k)\n"
        "  if k == 'collideConnected' then other:DestroyBody(b) end\n"
        "end})\n"
        "j = w:CreateJoint(def)");
    EXPECT_EQ("CreateJoint failed. the joint needs two bodies of this world.", FirstError());
}

// The vector is an empty table, so its first component lookup destroys the body. The handler
// returns 1 to make the component a valid number, which leaves the lost body as the only thing to
// report.
TEST_F(PhysicsTest, BodyDestroyedWhileAVectorArgumentIsRead)
{
    const char* calls[] = {
        "b:SetTransform(v, 0)", "b:SetLinearVelocity(v)", "b:ApplyForce(v, v)",
        "b:GetWorldPoint(v)",   "b:GetLocalVector(v)",    "b:SetMassData{center = v}",
    };
    for (const char* call : calls) {
        // Each call needs a fresh world and body, since the one before destroyed its own.
        Run(std::string("w = physics.createWorld()\n"
                        "b = ball(w, 0, 0)\n"
                        "v = setmetatable({}, {__index = function() if b then w:DestroyBody(b) end return 1 end})\n") +
            call);
        EXPECT_EQ("getThis failed.", FirstError()) << call;
    }
}

// The running call belongs to the body, so none of its arguments is the world itself. In Lua a
// userdata with a finalizer is finalized in one collection and freed in a later one, hence the two
// passes.
TEST_F(PhysicsTest, WorldCollectedWhileAVectorArgumentIsRead)
{
    Run("w = physics.createWorld()\n"
        "b = ball(w, 0, 0)\n"
        "local v = setmetatable({}, {__index = function()\n"
        "  if w then w:Release() w = nil collectgarbage() collectgarbage() end\n"
        "  return 1\n"
        "end})\n"
        "b:GetWorldPoint(v)");
    EXPECT_EQ("getThis failed.", FirstError());
}

// Only the fixture goes; its body and world stay alive.
TEST_F(PhysicsTest, FixtureDestroyedWhileItsFilterIsRead)
{
    Run("w = physics.createWorld()\n"
        "b = ball(w, 0, 0)\n"
        "f = b:CreateFixture{shape = {type = 0, radius = 1}}\n"
        "f:SetFilterData(setmetatable({}, {__index = function() b:DestroyFixture(f) return 1 end}))");
    EXPECT_EQ("getThis failed.", FirstError());
}

// The 200 proxies share the local body: the first finalizer to run clears it and destroys the
// body, the others find nil. The collector is stopped until all exist, then the tables made by
// GetTransform drive it. The trace is "done" only if a finalizer ran within the loop.
TEST_F(PhysicsTest, FinalizersThatDestroyBodiesWaitForTheFunction)
{
    // Garbage with finalizers that destroy the body, collected while the body's
    // functions make their result tables; sanitizers watch the rest.
    EXPECT_EQ("done", Run("w = physics.createWorld()\n"
                          "local body = ball(w, 0, 0)\n"
                          "collectgarbage('stop')\n"
                          "for i = 1, 200 do\n"
                          "  local p = newproxy(true)\n"
                          "  getmetatable(p).__gc = function()\n"
                          "    if body then local b = body body = nil w:DestroyBody(b) end\n"
                          "  end\n"
                          "end\n"
                          "local kept = body\n"
                          "collectgarbage('restart')\n"
                          "for i = 1, 5000 do\n"
                          "  if not body then break end\n"
                          "  local t = kept:GetTransform()\n"
                          "end\n"
                          "trace(body and 'alive' or 'done')\n"
                          "gone = kept"))
        << Errors();
    // The loop ends before another call once body is nil, so no error means the interrupted
    // GetTransform finished normally.
    EXPECT_TRUE(player.errors.empty()) << Errors();
    // The script object outlives the native body through the global gone, and using it must give
    // an error.
    Run("gone:GetType()");
    EXPECT_EQ("getThis failed.", FirstError());
}

}  // namespace
