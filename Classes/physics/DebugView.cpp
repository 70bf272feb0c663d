/*
 * Turns a physics world into drawing calls on a script's table. DrawWorld walks bodies, joints and
 * contacts as the flags select, picks colours and hands the geometry to the b2Draw primitives,
 * which reduce it to three callbacks for lines, polygons and circles. These go through callTarget,
 * which calls the script under protection. The shared state is refused_: once the target proves
 * not to be a table it is set, later calls return at once and the loops end. Flags start at zero
 * in b2Draw, so they must be set before DrawWorld or nothing is drawn.
 */
#include "DebugView.h"

#include "Body.h"
#include "JointKinds.h"
#include "PhysicsObject.h"
#include "PhysicsTables.h"

namespace physics {

const char* const kDebugDrawCallbacks[] = {kDrawLine, kDrawPolygon, kDrawCircle, nullptr};

namespace {

// Length of the axis lines in world units, because the axes it multiplies are unit vectors.
const float kAxisScale = 0.4f;

// Truncates, so 0.5 gives 127. Values outside 0 to 1 wrap instead of clamping: 1.5 gives 382,
// which the mask cuts to 126. The step through int matters for negative input, since converting a
// negative float straight to unsigned is undefined.
unsigned int component(float c)
{
    return static_cast<unsigned int>(static_cast<int>(c * 255.0f)) & 0xffu;
}

// Pushes the target and calls target[name](target, ...) with what `pushArgs`
// pushes; a missing callback is skipped, a failing one reported by the handler.
// The whole call is protected: the target's metatable may raise on the way.
template <typename F>
void callTarget(lua_State* L, const las::object& target, const char* name, bool& refused, F pushArgs)
{
    if (refused)
        return;
    auto call = [&](lua_State* S) {
        target.push(S);
        int targetIndex = lua_gettop(S);
        if (!lua_istable(S, targetIndex)) {
            refused = true;
            return;
        }
        lua_getfield(S, targetIndex, name);
        if (lua_isfunction(S, -1)) {
            lua_pushvalue(S, targetIndex);
            // The target itself is the first argument, as in a Lua method call, and pushArgs
            // returns how many values it added: a circle pushes 3, so nargs is 4.
            int nargs = 1 + pushArgs(S);
            las::pcall(S, nargs, 1);
        }
    };
    protectedCall(L, call);
}

// The broad phase's enlarged box: the fixture's box with Box2D's margin.
b2AABB fatBox(const b2Fixture* f)
{
    b2AABB box;
    // A disabled body has no broad-phase proxies, and GetAABB needs one. Index 0 covers the whole
    // shape for circles, polygons and edges, which have a single child.
    if (f->GetBody()->IsEnabled())
        box = f->GetAABB(0);
    else
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
    // The margin grows the box equally on both sides, so its centre stays put: with 0.1, a side
    // from 0 to 1 becomes -0.1 to 1.1.
    b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
    box.lowerBound -= margin;
    box.upperBound += margin;
    return box;
}

}  // namespace

// For example (0.5, 0.9, 0.5) has components 127, 229 and 127 and packs to 0xff7fe57f.
unsigned int packColour(const b2Color& color)
{
    return 0xff000000u | (component(color.r) << 16) | (component(color.g) << 8) | component(color.b);
}

// The Lua state and the world are kept as plain pointers, so both must outlive the view.
DebugView::DebugView(lua_State* L, int target, b2World* world)
    : target_(L, target), world_(world), scale_(1.0f), detail_(1), L_(L), refused_(false)
{ }

DebugView::~DebugView() { }

void DebugView::Line(const b2Vec2& from, const b2Vec2& to, unsigned int colour)
{
    lua_State* L = L_;
    callTarget(L, target_, kDrawLine, refused_, [&](lua_State* S) {
        pushVec2(S, from);
        pushVec2(S, to);
        // Pushed as a number because alpha 255 sets the top bit, which would make a 32-bit signed
        // integer negative.
        lua_pushnumber(S, colour);
        return 3;
    });
}

void DebugView::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    lua_State* L = L_;
    callTarget(L, target_, kDrawPolygon, refused_, [&](lua_State* S) {
        pushVertices(S, vertices, vertexCount);
        lua_pushnumber(S, packColour(color));
        return 2;
    });
}

// The target has no callback for filled shapes, so a solid polygon reaches it as an outline.
void DebugView::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    DrawPolygon(vertices, vertexCount, color);
}

void DebugView::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    lua_State* L = L_;
    callTarget(L, target_, kDrawCircle, refused_, [&](lua_State* S) {
        pushVec2(S, center);
        lua_pushnumber(S, radius);
        lua_pushnumber(S, packColour(color));
        return 3;
    });
}

// The extra line from the centre to the rim shows the rotation, which a bare circle would hide:
// centre (1, 2), radius 0.5 and axis (1, 0) end it at (1.5, 2).
void DebugView::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color)
{
    DrawCircle(center, radius, color);
    Line(center, center + radius * axis, packColour(color));
}

void DebugView::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    Line(p1, p2, packColour(color));
}

// The local x axis is drawn in red and the y axis in green.
void DebugView::DrawTransform(const b2Transform& xf)
{
    Line(xf.p, xf.p + kAxisScale * xf.q.GetXAxis(), packColour(b2Color(1.0f, 0.0f, 0.0f)));
    Line(xf.p, xf.p + kAxisScale * xf.q.GetYAxis(), packColour(b2Color(0.0f, 1.0f, 0.0f)));
}

void DebugView::DrawPoint(const b2Vec2&, float, const b2Color&)
{
    // Box2D 2.1 had no points to draw; the walk below makes none.
}

// Shape coordinates are local to the body, so each point goes through xf first. Shape kinds
// without a case, such as chains, draw nothing.
void DebugView::DrawShape(const b2Fixture* fixture, const b2Transform& xf, const b2Color& color)
{
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        DrawSolidCircle(b2Mul(xf, circle->m_p), circle->m_radius, xf.q.GetXAxis(), color);
        break;
    }
    case b2Shape::e_polygon: {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        b2Vec2 vertices[b2_maxPolygonVertices];
        // The clamp keeps the copy within the fixed array.
        int count = b2Min(polygon->m_count, static_cast<int32>(b2_maxPolygonVertices));
        for (int i = 0; i < count; ++i)
            vertices[i] = b2Mul(xf, polygon->m_vertices[i]);
        DrawSolidPolygon(vertices, count, color);
        break;
    }
    case b2Shape::e_edge: {
        // A two-vertex polygon, as Box2D 2.1 kept edges.
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        b2Vec2 vertices[2] = {b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2)};
        DrawSolidPolygon(vertices, 2, color);
        break;
    }
    default:
        break;
    }
}

// Works on the wrapper's virtual getters, so a joint composed of several Box2D joints still has
// one pair of bodies and anchors here.
void DebugView::DrawJoint(const Joint* joint)
{
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    b2Vec2 x1 = a->GetTransform().p;
    b2Vec2 x2 = b->GetTransform().p;
    b2Vec2 p1 = joint->GetAnchorA();
    b2Vec2 p2 = joint->GetAnchorB();
    b2Color color(0.5f, 0.8f, 0.8f);
    switch (joint->GetType()) {
    case kJointDistance:
        DrawSegment(p1, p2, color);
        break;
    case kJointPulley: {
        // The cast relies on GetType having returned the pulley number. The three segments are the
        // two rope ends and the line between the ground anchors.
        const b2PulleyJoint* pulley = static_cast<const PulleyJoint*>(joint)->Get();
        b2Vec2 s1 = pulley->GetGroundAnchorA();
        b2Vec2 s2 = pulley->GetGroundAnchorB();
        DrawSegment(s1, p1, color);
        DrawSegment(s2, p2, color);
        DrawSegment(s1, s2, color);
        break;
    }
    case kJointMouse:
        break;
    default:
        // The path runs from body A's origin over both anchors to body B's origin.
        DrawSegment(x1, p1, color);
        DrawSegment(p1, p2, color);
        DrawSegment(x2, p2, color);
        break;
    }
}

// Callbacks run in the middle of these list walks, so the caller must keep the world locked: if
// one destroyed the current body, GetNext would read freed memory.
void DebugView::DrawWorld()
{
    uint32 flags = GetFlags();
    if (flags & e_shapeBit) {
        for (b2Body* b = world_->GetBodyList(); b && !refused_; b = b->GetNext()) {
            // A body without a wrapper is an internal part of a composed joint and is not shown.
            if (!Body::FromB2(b))
                continue;
            const b2Transform& xf = b->GetTransform();
            for (b2Fixture* f = b->GetFixtureList(); f && !refused_; f = f->GetNext()) {
                // The order decides the colour: disabled is tested before the body type, and sleep
                // only matters for dynamic bodies.
                if (!b->IsEnabled())
                    DrawShape(f, xf, b2Color(0.5f, 0.5f, 0.3f));
                else if (b->GetType() == b2_staticBody)
                    DrawShape(f, xf, b2Color(0.5f, 0.9f, 0.5f));
                else if (b->GetType() == b2_kinematicBody)
                    DrawShape(f, xf, b2Color(0.5f, 0.5f, 0.9f));
                else if (!b->IsAwake())
                    DrawShape(f, xf, b2Color(0.6f, 0.6f, 0.6f));
                else
                    DrawShape(f, xf, b2Color(0.9f, 0.7f, 0.7f));
            }
        }
    }
    if (flags & e_jointBit) {
        for (b2Joint* j = world_->GetJointList(); j && !refused_; j = j->GetNext()) {
            const Joint* wrapper = Joint::FromB2(j);
            // Several Box2D joints may lead to the same wrapper; comparing with its main joint
            // draws it once.
            if (wrapper && wrapper->joint_ == j)
                DrawJoint(wrapper);
        }
    }
    if (flags & e_pairBit) {
        b2Color color(0.3f, 0.9f, 0.9f);
        // The contact list also holds pairs whose boxes overlap without the shapes touching.
        for (b2Contact* c = world_->GetContactList(); c && !refused_; c = c->GetNext())
            DrawSegment(fatBox(c->GetFixtureA()).GetCenter(), fatBox(c->GetFixtureB()).GetCenter(), color);
    }
    if (flags & e_aabbBit) {
        b2Color color(0.9f, 0.3f, 0.9f);
        for (b2Body* b = world_->GetBodyList(); b && !refused_; b = b->GetNext()) {
            if (!Body::FromB2(b) || !b->IsEnabled())
                continue;
            for (b2Fixture* f = b->GetFixtureList(); f && !refused_; f = f->GetNext()) {
                b2AABB box = fatBox(f);
                // Corners run counter-clockwise from the lower left.
                b2Vec2 vs[4] = {box.lowerBound, b2Vec2(box.upperBound.x, box.lowerBound.y), box.upperBound,
                                b2Vec2(box.lowerBound.x, box.upperBound.y)};
                DrawPolygon(vs, 4, color);
            }
        }
    }
    if (flags & e_centerOfMassBit) {
        for (b2Body* b = world_->GetBodyList(); b && !refused_; b = b->GetNext()) {
            if (!Body::FromB2(b))
                continue;
            // A copy, because its origin is moved to the centre of mass while the body's own
            // transform must stay as it is.
            b2Transform xf = b->GetTransform();
            xf.p = b->GetWorldCenter();
            DrawTransform(xf);
        }
    }
}

}  // namespace physics
