#ifndef PHYSICS_TABLES_H
#define PHYSICS_TABLES_H

// The one place where script tables become Box2D structures and back.
//
// Readers never allocate: a definition is read into a holder on the caller's
// stack, because a malformed table raises a script error in the middle of the
// read and nothing allocated on the way would be freed.
#include <box2d/box2d.h>

#include "LasConvert.h"
#include "LasLua.h"

namespace physics {

class Body;
class Joint;

// Script numbering of shapes (Box2D 2.1's): an edge is a polygon to scripts.
enum { kShapeCircle = 0, kShapePolygon = 1 };

// Script numbering of joints (Box2D 2.1's); the line joint is composed.
enum {
    kJointRevolute = 1,
    kJointPrismatic = 2,
    kJointDistance = 3,
    kJointPulley = 4,
    kJointMouse = 5,
    kJointGear = 6,
    kJointLine = 7,
    kJointWeld = 8,
    kJointFriction = 9
};

// Vectors: "x" or else element 1, "y" or else element 2; a missing component
// keeps `fallback`'s.
b2Vec2 readVec2(lua_State* L, int index, const b2Vec2& fallback = b2Vec2(0.0f, 0.0f));
// The field `key` as a vector; false and `out` unchanged when it is nil.
bool readVec2Field(lua_State* L, int index, const char* key, b2Vec2& out);
b2AABB readAABB(lua_State* L, int index);
b2MassData readMassData(lua_State* L, int index, const b2MassData& fallback);
b2Filter readFilter(lua_State* L, int index, const b2Filter& fallback);

// The fields a mass data or filter table holds, read before the object they
// go to is looked up (reading can run script code through metatables).
struct MassDataFields {
    bool hasMass = false, hasCenter = false, hasI = false;
    b2MassData value {};
    void ApplyTo(b2MassData& data) const;
};
MassDataFields readMassDataFields(lua_State* L, int index);

struct FilterFields {
    bool hasCategory = false, hasMask = false, hasGroup = false;
    b2Filter value;
    void ApplyTo(b2Filter& filter) const;
};
FilterFields readFilterFields(lua_State* L, int index);

struct ShapeDef {
    enum Kind { kNone, kCircle, kPolygon, kEdge };
    Kind kind = kNone;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    // Null while no usable outline has been read.
    const b2Shape* shape() const;
};

// False (and no shape) for an unknown type, a polygon without outline, or an
// outline Box2D cannot work with (degenerate boxes and edges, non-finite
// values).
bool readShape(lua_State* L, int index, ShapeDef& out);

struct FixtureDef {
    b2FixtureDef def;
    ShapeDef shape;
};
void readFixtureDef(lua_State* L, int index, FixtureDef& out);

struct BodyDef {
    b2BodyDef def;
    int type = 0;
    // Gone from Box2D; the body applies it to its rotational inertia.
    float inertiaScale = 1.0f;
};
void readBodyDef(lua_State* L, int index, BodyDef& out);

// Box2D 2.1's line joint definition, which Box2D no longer has.
struct LineJointDef : public b2JointDef {
    LineJointDef();
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;
    bool enableLimit;
    float lowerTranslation;
    float upperTranslation;
    bool enableMotor;
    float maxMotorForce;
    float motorSpeed;
};

// A joint definition of any kind. The values scripts give in Box2D 2.1's terms
// that Box2D 2.4 no longer takes (spring frequency and damping ratio, pulley
// maximum lengths) are kept beside the Box2D definitions.
struct JointDef {
    int type = 0;
    b2RevoluteJointDef revolute;
    b2PrismaticJointDef prismatic;
    b2DistanceJointDef distance;
    b2PulleyJointDef pulley;
    b2MouseJointDef mouse;
    b2GearJointDef gear;
    LineJointDef line;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
    float maxLengthA = 0.0f;
    float maxLengthB = 0.0f;
    Body* bodyA = nullptr;
    Body* bodyB = nullptr;
    Joint* joint1 = nullptr;
    Joint* joint2 = nullptr;
    // A pulley "Initialize" whose ratio Box2D would refuse.
    bool badInitialize = false;

    // The definition of the kind in `type`, null for an unknown type.
    b2JointDef* base();
};

// Raises "read_table_func failed." for an incomplete "Initialize" list and
// "getThis failed." for object references of the wrong kind.
void readJointDef(lua_State* L, int index, JointDef& out);

// Writers push one new table each.
void pushVec2(lua_State* L, const b2Vec2& v);
void pushAABB(lua_State* L, const b2AABB& box);
void pushMassData(lua_State* L, const b2MassData& data);
void pushFilter(lua_State* L, const b2Filter& filter);
void pushRot(lua_State* L, const b2Rot& q);
void pushTransform(lua_State* L, const b2Transform& xf);
// Pushes nil for a null manifold.
void pushManifold(lua_State* L, const b2Manifold* manifold);
void pushWorldManifold(lua_State* L, const b2WorldManifold& manifold);
void pushContactImpulse(lua_State* L, const b2ContactImpulse& impulse);
void pushVertices(lua_State* L, const b2Vec2* vertices, int count);

// Finite-value checks for what scripts hand to Box2D, whose assertions would
// otherwise end the process.
inline bool isFinite(float v)
{
    return b2IsValid(v);
}
inline bool isFinite(const b2Vec2& v)
{
    return v.IsValid();
}

// A shape of absurd size or density overflows its mass, and the body's
// centre becomes NaN on the next mass reset.
bool finiteMass(const b2Shape& shape, float density);

}  // namespace physics

// The same conversions as members of the binding's own families, so that
// `las::read<b2Vec2>`, `las::read_table_var` with a Box2D structure and
// `las::push` of one work like those of the engine's own types.
namespace las {

template <>
b2Vec2 read<b2Vec2>(lua_State* L, int index);
template <>
b2AABB read<b2AABB>(lua_State* L, int index);
template <>
b2MassData read<b2MassData>(lua_State* L, int index);
template <>
b2Filter read<b2Filter>(lua_State* L, int index);

int push(lua_State* L, const b2Vec2& value);
int push(lua_State* L, const b2AABB& value);
int push(lua_State* L, const b2MassData& value);
int push(lua_State* L, const b2Filter& value);
int push(lua_State* L, const b2Transform& value);
// Nil for a null manifold.
int push(lua_State* L, const b2Manifold* value);
int push(lua_State* L, const b2WorldManifold& value);
int push(lua_State* L, const b2ContactImpulse* value);

}  // namespace las

#endif
