#ifndef PHYSICS_DEBUG_VIEW_H
#define PHYSICS_DEBUG_VIEW_H

// Box2D's debug drawing handed to a script table for one DrawDebugData call:
// every primitive becomes a call of the table's DrawLine, DrawPolygon or
// DrawCircle with vectors and a packed ARGB colour.
#include <box2d/box2d.h>

#include "Las.h"

namespace physics {

class Joint;

class DebugView : public b2Draw {
public:
    DebugView(lua_State* L, int target, b2World* world);
    ~DebugView() override;

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    // Walks the world as Box2D 2.1 drew it: shapes, joints, broad-phase pairs,
    // bounding boxes, centres of mass, as the flags select. Bodies and joints
    // that only make up a composed line joint are drawn as that one joint.
    void DrawWorld();

    // True when a callback was due but the target is no table; drawing stops
    // there and the caller raises once the world is unlocked.
    bool refused() const { return refused_; }

    las::object target_;
    b2World* world_;
    float scale_;
    int detail_;

private:
    void Line(const b2Vec2& from, const b2Vec2& to, unsigned int colour);
    void DrawShape(const b2Fixture* fixture, const b2Transform& xf, const b2Color& color);
    void DrawJoint(const Joint* joint);

    lua_State* L_;
    bool refused_;
};

// Box2D colour components (0 to 1) as one integer: alpha 255, then red, green
// and blue, each truncated to 8 bits.
unsigned int packColour(const b2Color& color);

// Callbacks DrawDebugData calls on its target table.
inline constexpr char kDrawLine[] = "DrawLine";
inline constexpr char kDrawPolygon[] = "DrawPolygon";
inline constexpr char kDrawCircle[] = "DrawCircle";
extern const char* const kDebugDrawCallbacks[];  // the three above, null-terminated

}  // namespace physics

#endif
