/*
 * Translates between script tables and the Box2D values and definitions the physics wrappers use.
 * The readers start from defaults or a fallback and overwrite only what the table gives; for
 * shapes, fixtures, bodies and joints they fill a definition struct that the caller then hands on.
 * In joint tables the positional "Initialize" list is applied first and the named fields after it,
 * so a named field wins. The push functions build fresh tables, nested ones included, and leave
 * one value on the stack. The `las` overloads at the end offer the same conversions to the binding
 * core.
 */
#include "PhysicsTables.h"

#include <cstring>

#include "Body.h"
#include "Joint.h"
#include "Las.h"
#include "PhysicsObject.h"

namespace physics {

namespace {

// Box2D 2.1's shortest pulley side, which its Initialize kept free when it
// derived the maximum lengths.
const float kMinPulleyLength = 2.0f;

// The result is dropped because a missing field is no error: `out` must already hold the default
// when this is called.
template <typename T>
void readField(lua_State* L, int index, const char* key, T& out)
{
    las::read_table_var(L, index, key, out);
}

// An object reference in field `key`; false when the field is nil.
template <typename T>
bool readObjectField(lua_State* L, int index, const char* key, const las::TypeInfo* type, T*& out)
{
    // Only nil counts as missing and leaves `out` alone. For any other value the lookup decides,
    // and its result replaces `out`.
    lua_getfield(L, index, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    out = las::getObject<T>(L, -1, type);
    lua_pop(L, 1);
    return true;
}

// Pushes element `i` of the positional list at `list`; a missing element raises
// "read_table_func failed." (and pushes nothing).
bool pushElement(lua_State* L, int list, int i)
{
    // `list` must be an absolute index: the key is pushed above it first, so -1 would then name
    // the key instead of the list. `lua_gettable` also honours a metatable on the list.
    lua_pushinteger(L, i);
    lua_gettable(L, list);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    las::throwerror(L, "read_table_func failed.");
    return false;
}

bool elementVec2(lua_State* L, int list, int i, b2Vec2& out)
{
    if (!pushElement(L, list, i))
        return false;
    out = readVec2(L, -1);
    lua_pop(L, 1);
    return true;
}

bool elementNumber(lua_State* L, int list, int i, float& out)
{
    if (!pushElement(L, list, i))
        return false;
    // `las::pop` takes the element off the stack itself, so no `lua_pop` follows as in the other
    // element readers.
    out = las::pop<float>(L);
    return true;
}

bool elementBody(lua_State* L, int list, int i, b2Body*& out)
{
    if (!pushElement(L, list, i))
        return false;
    // Scripts hand over the wrapper's table, while Box2D's `Initialize` functions want the engine
    // body, so the wrapper is opened here.
    Body* body = las::getObject<Body>(L, -1, &kTypeBody);
    lua_pop(L, 1);
    out = body ? body->body_ : nullptr;
    return body != nullptr;
}

// Pushes the positional list in field `key` when it is a table; any other
// value is ignored.
bool pushList(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// "Initialize" lists start with the two bodies followed by `vectors` points.
bool readInitialize(lua_State* L, int index, b2Body*& a, b2Body*& b, b2Vec2* v, int vectors)
{
    // True only when the whole list was read; the callers use the bodies and points in no other
    // case. With `vectors` = 2 the elements are body, body, point, point at 1 to 4, hence the
    // offset of 3. The first failure stops the reading, and the list is popped either way.
    if (!pushList(L, index, "Initialize"))
        return false;
    int list = lua_gettop(L);
    bool complete = elementBody(L, list, 1, a) && elementBody(L, list, 2, b);
    for (int i = 0; complete && i < vectors; ++i)
        complete = elementVec2(L, list, 3 + i, v[i]);
    lua_pop(L, 1);
    return complete;
}

void readAnchors(lua_State* L, int index, b2Vec2& a, b2Vec2& b)
{
    readVec2Field(L, index, "localAnchorA", a);
    readVec2Field(L, index, "localAnchorB", b);
}

// `Initialize` works out the local anchors and the reference angle from the bodies as they stand,
// so it has to run before the named fields. With body angles 0.2 and 0.5 it sets 0.3, which a
// "referenceAngle" in the table then replaces.
void readRevolute(lua_State* L, int index, b2RevoluteJointDef& d)
{
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[1];
    if (readInitialize(L, index, a, b, v, 1))
        d.Initialize(a, b, v[0]);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readField(L, index, "referenceAngle", d.referenceAngle);
    readField(L, index, "lowerAngle", d.lowerAngle);
    readField(L, index, "upperAngle", d.upperAngle);
    readField(L, index, "maxMotorTorque", d.maxMotorTorque);
    readField(L, index, "motorSpeed", d.motorSpeed);
    readField(L, index, "enableLimit", d.enableLimit);
    readField(L, index, "enableMotor", d.enableMotor);
}

// The two vectors are the anchor and the axis, both in world coordinates. The script's field for
// the local axis is "localAxis1", though the definition calls it `localAxisA`.
void readPrismatic(lua_State* L, int index, b2PrismaticJointDef& d)
{
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[2];
    if (readInitialize(L, index, a, b, v, 2))
        d.Initialize(a, b, v[0], v[1]);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readVec2Field(L, index, "localAxis1", d.localAxisA);
    readField(L, index, "referenceAngle", d.referenceAngle);
    readField(L, index, "enableLimit", d.enableLimit);
    readField(L, index, "lowerTranslation", d.lowerTranslation);
    readField(L, index, "upperTranslation", d.upperTranslation);
    readField(L, index, "enableMotor", d.enableMotor);
    readField(L, index, "maxMotorForce", d.maxMotorForce);
    readField(L, index, "motorSpeed", d.motorSpeed);
}

// `Initialize` also derives the length: anchors at (0, 0) and (3, 4) give 5 unless "length" says
// otherwise. Frequency and damping ratio are stored in `out`, beside the Box2D definition rather
// than in it.
void readDistance(lua_State* L, int index, JointDef& out)
{
    b2DistanceJointDef& d = out.distance;
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[2];
    if (readInitialize(L, index, a, b, v, 2))
        d.Initialize(a, b, v[0], v[1]);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readField(L, index, "length", d.length);
    readField(L, index, "frequencyHz", out.frequencyHz);
    readField(L, index, "dampingRatio", out.dampingRatio);
}

// The list holds two bodies, four points (both ground anchors, then both body anchors) and the
// ratio as element 7. It is read here rather than by `readInitialize` because of that trailing
// number.
void readPulley(lua_State* L, int index, JointDef& out)
{
    b2PulleyJointDef& d = out.pulley;
    if (pushList(L, index, "Initialize")) {
        int list = lua_gettop(L);
        b2Body *a = nullptr, *b = nullptr;
        b2Vec2 v[4];
        float ratio = 0.0f;
        bool complete = elementBody(L, list, 1, a) && elementBody(L, list, 2, b);
        for (int i = 0; complete && i < 4; ++i)
            complete = elementVec2(L, list, 3 + i, v[i]);
        complete = complete && elementNumber(L, list, 7, ratio);
        lua_pop(L, 1);
        // Written as a negated comparison so that a NaN ratio is caught too. Box2D asserts on a
        // ratio this small and the code below divides by it, so `Initialize` is skipped and the
        // flag tells the caller.
        if (complete && !(ratio > b2_epsilon)) {
            out.badInitialize = true;
        } else if (complete) {
            d.Initialize(a, b, v[0], v[1], v[2], v[3], ratio);
            // Each maximum is the length one side reaches when the other is at its shortest. With
            // lengths 10 and 6 and ratio 2 the total is 22, so side A may reach 22 - 2 * 2 = 18
            // and side B (22 - 2) / 2 = 10.
            float total = d.lengthA + ratio * d.lengthB;
            out.maxLengthA = total - ratio * kMinPulleyLength;
            out.maxLengthB = (total - kMinPulleyLength) / ratio;
        }
    }
    readVec2Field(L, index, "groundAnchorA", d.groundAnchorA);
    readVec2Field(L, index, "groundAnchorB", d.groundAnchorB);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readField(L, index, "lengthA", d.lengthA);
    readField(L, index, "maxLengthA", out.maxLengthA);
    readField(L, index, "lengthB", d.lengthB);
    readField(L, index, "maxLengthB", out.maxLengthB);
    readField(L, index, "ratio", d.ratio);
    readField(L, index, "collideConnected", d.collideConnected);
}

void readMouse(lua_State* L, int index, JointDef& out)
{
    b2MouseJointDef& d = out.mouse;
    // These defaults must be set before the reads below, which overwrite them only when the table
    // has the fields.
    out.frequencyHz = 5.0f;
    out.dampingRatio = 0.7f;
    readVec2Field(L, index, "target", d.target);
    readField(L, index, "maxForce", d.maxForce);
    readField(L, index, "frequencyHz", out.frequencyHz);
    readField(L, index, "dampingRatio", out.dampingRatio);
}

// The type asked for admits only revolute and prismatic joints, whose types descend from it. The
// wrappers go into `out`; the joint pointers of `out.gear` itself are not set here.
void readGear(lua_State* L, int index, JointDef& out)
{
    readObjectField(L, index, "joint1", &kTypeGearPart, out.joint1);
    readObjectField(L, index, "joint2", &kTypeGearPart, out.joint2);
    readField(L, index, "ratio", out.gear.ratio);
}

void readLine(lua_State* L, int index, LineJointDef& d)
{
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[2];
    if (readInitialize(L, index, a, b, v, 2)) {
        d.bodyA = a;
        d.bodyB = b;
        // The anchor is a point and is carried into each body's frame, while the axis is a
        // direction and is only rotated. For a body A turned by 90 degrees the world axis (0, 1)
        // becomes the local axis (1, 0), wherever the body lies.
        d.localAnchorA = a->GetLocalPoint(v[0]);
        d.localAnchorB = b->GetLocalPoint(v[0]);
        d.localAxisA = a->GetLocalVector(v[1]);
    }
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readVec2Field(L, index, "localAxisA", d.localAxisA);
    readField(L, index, "enableLimit", d.enableLimit);
    readField(L, index, "lowerTranslation", d.lowerTranslation);
    readField(L, index, "upperTranslation", d.upperTranslation);
    readField(L, index, "enableMotor", d.enableMotor);
    readField(L, index, "maxMotorForce", d.maxMotorForce);
    readField(L, index, "motorSpeed", d.motorSpeed);
}

// One world anchor serves both bodies. `Initialize` also takes the reference angle from their
// present angles, so the weld keeps the pose they have unless the table overrides it.
void readWeld(lua_State* L, int index, b2WeldJointDef& d)
{
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[1];
    if (readInitialize(L, index, a, b, v, 1))
        d.Initialize(a, b, v[0]);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readField(L, index, "referenceAngle", d.referenceAngle);
}

void readFriction(lua_State* L, int index, b2FrictionJointDef& d)
{
    b2Body *a = nullptr, *b = nullptr;
    b2Vec2 v[1];
    if (readInitialize(L, index, a, b, v, 1))
        d.Initialize(a, b, v[0]);
    readAnchors(L, index, d.localAnchorA, d.localAnchorB);
    readField(L, index, "maxForce", d.maxForce);
    readField(L, index, "maxTorque", d.maxTorque);
}

// Box2D asserts, whenever it computes a polygon's mass, that the area it sums
// from triangles at the first vertex exceeds its epsilon. Rounding makes that
// area smaller than the box's for tiny boxes turned and moved far from the
// origin, so the same sum is checked here, with room for rounding.
bool hasArea(const b2PolygonShape& polygon)
{
    const b2Vec2& s = polygon.m_vertices[0];
    float area = 0.0f;
    for (int i = 0; i < polygon.m_count; ++i) {
        b2Vec2 e1 = polygon.m_vertices[i] - s;
        b2Vec2 e2 = (i + 1 < polygon.m_count ? polygon.m_vertices[i + 1] : polygon.m_vertices[0]) - s;
        // The first and last triangles are empty because one of their edges is the first vertex
        // minus itself. A box of half sizes 1 and 0.5 sums to 0 + 1 + 1 + 0 = 2.
        area += 0.5f * b2Cross(e1, e2);
    }
    // An overflowed, infinite sum would pass the comparison alone, so finiteness is tested as
    // well.
    return isFinite(area) && area > 2.0f * b2_epsilon;
}

// The table to fill must be on top of the stack; once the value is pushed it lies at -2.
void pushNumberField(lua_State* L, const char* key, lua_Number value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void pushVec2Field(lua_State* L, const char* key, const b2Vec2& v)
{
    pushVec2(L, v);
    lua_setfield(L, -2, key);
}

}  // namespace

// Each component is looked up by name first and by position second, on its own: `{x = 3, 7, 8}`
// reads as (3, 8). A component given neither way keeps the fallback.
b2Vec2 readVec2(lua_State* L, int index, const b2Vec2& fallback)
{
    index = las::absIndex(L, index);
    b2Vec2 v = fallback;
    if (!las::read_table_var(L, index, "x", v.x))
        las::read_table_var(L, index, 1, v.x);
    if (!las::read_table_var(L, index, "y", v.y))
        las::read_table_var(L, index, 2, v.y);
    return v;
}

bool readVec2Field(lua_State* L, int index, const char* key, b2Vec2& out)
{
    index = las::absIndex(L, index);
    if (!lua_istable(L, index))
        return false;
    lua_getfield(L, index, key);
    bool present = !lua_isnil(L, -1);
    // The present value of `out` is the fallback, so a field of `{x = 5}` changes x and keeps y.
    // The result tells only whether the field was there, not whether it held both components.
    if (present)
        out = readVec2(L, -1, out);
    lua_pop(L, 1);
    return present;
}

// Each corner may be named or positional, independently of the other: `{{0, 0}, {4, 3}}` gives the
// corners (0, 0) and (4, 3). Anything but a table gives a box of zeros.
b2AABB readAABB(lua_State* L, int index)
{
    index = las::absIndex(L, index);
    b2AABB box;
    box.lowerBound.SetZero();
    box.upperBound.SetZero();
    if (!lua_istable(L, index))
        return box;
    if (!readVec2Field(L, index, "lowerBound", box.lowerBound)) {
        lua_pushinteger(L, 1);
        lua_gettable(L, index);
        box.lowerBound = readVec2(L, -1);
        lua_pop(L, 1);
    }
    if (!readVec2Field(L, index, "upperBound", box.upperBound)) {
        lua_pushinteger(L, 2);
        lua_gettable(L, index);
        box.upperBound = readVec2(L, -1);
        lua_pop(L, 1);
    }
    return box;
}

// Notes which fields were present as well as their values, so they can be applied later to mass
// data not known yet. A given zero thus stays distinct from a missing field.
MassDataFields readMassDataFields(lua_State* L, int index)
{
    index = las::absIndex(L, index);
    MassDataFields fields;
    fields.hasMass = las::read_table_var(L, index, "mass", fields.value.mass);
    fields.hasCenter = readVec2Field(L, index, "center", fields.value.center);
    fields.hasI = las::read_table_var(L, index, "I", fields.value.I);
    return fields;
}

void MassDataFields::ApplyTo(b2MassData& data) const
{
    if (hasMass)
        data.mass = value.mass;
    if (hasCenter)
        data.center = value.center;
    if (hasI)
        data.I = value.I;
}

// With `{mass = 3}` only the mass changes; the center and the inertia stay those of the fallback.
b2MassData readMassData(lua_State* L, int index, const b2MassData& fallback)
{
    b2MassData data = fallback;
    readMassDataFields(L, index).ApplyTo(data);
    return data;
}

FilterFields readFilterFields(lua_State* L, int index)
{
    index = las::absIndex(L, index);
    FilterFields fields;
    fields.hasCategory = las::read_table_var(L, index, "categoryBits", fields.value.categoryBits);
    fields.hasMask = las::read_table_var(L, index, "maskBits", fields.value.maskBits);
    fields.hasGroup = las::read_table_var(L, index, "groupIndex", fields.value.groupIndex);
    return fields;
}

// The flags decide, not the values: a "groupIndex" of 0 is a real setting and must replace a group
// set earlier.
void FilterFields::ApplyTo(b2Filter& filter) const
{
    if (hasCategory)
        filter.categoryBits = value.categoryBits;
    if (hasMask)
        filter.maskBits = value.maskBits;
    if (hasGroup)
        filter.groupIndex = value.groupIndex;
}

b2Filter readFilter(lua_State* L, int index, const b2Filter& fallback)
{
    b2Filter filter = fallback;
    readFilterFields(L, index).ApplyTo(filter);
    return filter;
}

// The pointer leads into this object, so the `ShapeDef` has to stay alive and in place while the
// result is used. Null means that no usable shape was read.
const b2Shape* ShapeDef::shape() const
{
    switch (kind) {
    case kCircle:
        return &circle;
    case kPolygon:
        return &polygon;
    case kEdge:
        return &edge;
    default:
        return nullptr;
    }
}

// The kind is cleared first, so every early return leaves a definition whose `shape()` is null,
// even if `out` was filled before.
bool readShape(lua_State* L, int index, ShapeDef& out)
{
    index = las::absIndex(L, index);
    out.kind = ShapeDef::kNone;
    if (!lua_istable(L, index))
        return false;
    int type = -1;
    if (!las::read_table_var(L, index, "type", type))
        return false;
    if (type == kShapeCircle) {
        b2Vec2 pos(0.0f, 0.0f);
        float radius = 0.0f;
        readVec2Field(L, index, "pos", pos);
        readField(L, index, "radius", radius);
        // A radius of zero is accepted; negative or non-finite values are refused before they
        // reach the shape.
        if (!isFinite(pos) || !isFinite(radius) || radius < 0.0f)
            return false;
        out.circle.m_p = pos;
        out.circle.m_radius = radius;
        out.kind = ShapeDef::kCircle;
        return true;
    }
    if (type != kShapePolygon)
        return false;

    // Each set-up replaces the outline of the one before; a degenerate outline
    // leaves the shape unusable, since Box2D asserts on a polygon without area
    // and on an edge without length.
    bool usable = true;
    if (pushList(L, index, "SetAsBox")) {
        int list = lua_gettop(L);
        float hx = 0.0f, hy = 0.0f;
        if (elementNumber(L, list, 1, hx) && elementNumber(L, list, 2, hy)) {
            // The box is built in a local, so `out.polygon` is only replaced by an outline that
            // passed the checks.
            b2PolygonShape box;
            usable = isFinite(hx) && isFinite(hy) && hx > 0.0f && hy > 0.0f;
            if (usable) {
                box.SetAsBox(hx, hy);
                usable = hasArea(box);
            }
            if (usable)
                out.polygon = box;
            // The kind is set even for an unusable box, because the last complete list decides. A
            // bad box followed by a good edge gives the edge; a good box followed by an edge with
            // equal ends gives no shape. An incomplete list that is skipped changes neither kind
            // nor `usable`.
            out.kind = ShapeDef::kPolygon;
        }
        lua_pop(L, 1);
    }
    if (pushList(L, index, "SetAsBoxCenterAngle")) {
        int list = lua_gettop(L);
        float hx = 0.0f, hy = 0.0f, angle = 0.0f;
        b2Vec2 center(0.0f, 0.0f);
        if (elementNumber(L, list, 1, hx) && elementNumber(L, list, 2, hy) && elementVec2(L, list, 3, center) &&
            elementNumber(L, list, 4, angle)) {
            b2PolygonShape box;
            // Center and angle need checking too: a non-finite one would spoil every vertex,
            // however good the half sizes are.
            usable = isFinite(hx) && isFinite(hy) && hx > 0.0f && hy > 0.0f && isFinite(center) && isFinite(angle);
            if (usable) {
                box.SetAsBox(hx, hy, center, angle);
                usable = hasArea(box);
            }
            if (usable)
                out.polygon = box;
            out.kind = ShapeDef::kPolygon;
        }
        lua_pop(L, 1);
    }
    if (pushList(L, index, "SetAsEdge")) {
        int list = lua_gettop(L);
        b2Vec2 v1, v2;
        if (elementVec2(L, list, 1, v1) && elementVec2(L, list, 2, v2)) {
            // Squared lengths are compared, which spares a square root. An edge exactly as long as
            // the slop is refused.
            usable = isFinite(v1) && isFinite(v2) && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop;
            if (usable)
                out.edge.SetTwoSided(v1, v2);
            out.kind = ShapeDef::kEdge;
        }
        lua_pop(L, 1);
    }
    if (!usable)
        out.kind = ShapeDef::kNone;
    return out.kind != ShapeDef::kNone;
}

void readFixtureDef(lua_State* L, int index, FixtureDef& out)
{
    index = las::absIndex(L, index);
    if (!lua_istable(L, index))
        return;
    lua_getfield(L, index, "shape");
    readShape(L, -1, out.shape);
    lua_pop(L, 1);
    // The definition points into `out.shape`, so `out` must not be copied or moved between this
    // and the creation of the fixture. The pointer is null when no usable shape was given.
    out.def.shape = out.shape.shape();
    readField(L, index, "friction", out.def.friction);
    readField(L, index, "restitution", out.def.restitution);
    readField(L, index, "density", out.def.density);
    lua_getfield(L, index, "filter");
    if (!lua_isnil(L, -1))
        out.def.filter = readFilter(L, -1, out.def.filter);
    lua_pop(L, 1);
    readField(L, index, "isSensor", out.def.isSensor);
}

// Missing fields keep the definition's defaults, and a value that is no table changes nothing.
// "type" and "inertiaScale" are stored beside the Box2D definition, and the script's "active" sets
// the field Box2D names `enabled`.
void readBodyDef(lua_State* L, int index, BodyDef& out)
{
    index = las::absIndex(L, index);
    if (!lua_istable(L, index))
        return;
    b2BodyDef& d = out.def;
    readField(L, index, "type", out.type);
    readVec2Field(L, index, "position", d.position);
    readField(L, index, "angle", d.angle);
    readVec2Field(L, index, "linearVelocity", d.linearVelocity);
    readField(L, index, "angularVelocity", d.angularVelocity);
    readField(L, index, "linearDamping", d.linearDamping);
    readField(L, index, "angularDamping", d.angularDamping);
    readField(L, index, "allowSleep", d.allowSleep);
    readField(L, index, "awake", d.awake);
    readField(L, index, "fixedRotation", d.fixedRotation);
    readField(L, index, "bullet", d.bullet);
    readField(L, index, "active", d.enabled);
    readField(L, index, "inertiaScale", out.inertiaScale);
}

// Without any fields the axis is body A's own x axis, with limit and motor off. The base's type
// tag is the wheel joint's.
LineJointDef::LineJointDef()
    : localAnchorA(0.0f, 0.0f), localAnchorB(0.0f, 0.0f), localAxisA(1.0f, 0.0f), enableLimit(false),
      lowerTranslation(0.0f), upperTranslation(0.0f), enableMotor(false), maxMotorForce(0.0f), motorSpeed(0.0f)
{
    type = e_wheelJoint;
}

// Picks the member that `type` names, so `type` must be set first. It gives null for 0 and for
// numbers that are no joint kind.
b2JointDef* JointDef::base()
{
    switch (type) {
    case kJointRevolute:
        return &revolute;
    case kJointPrismatic:
        return &prismatic;
    case kJointDistance:
        return &distance;
    case kJointPulley:
        return &pulley;
    case kJointMouse:
        return &mouse;
    case kJointGear:
        return &gear;
    case kJointLine:
        return &line;
    case kJointWeld:
        return &weld;
    case kJointFriction:
        return &friction;
    default:
        return nullptr;
    }
}

void readJointDef(lua_State* L, int index, JointDef& out)
{
    index = las::absIndex(L, index);
    // Type 0 stands for no joint, and stays when the value is no table. An unknown number is kept
    // in `out.type`, but nothing else is read for it.
    out.type = 0;
    if (!lua_istable(L, index))
        return;
    las::read_table_var(L, index, "type", out.type);
    switch (out.type) {
    case kJointRevolute:
        readRevolute(L, index, out.revolute);
        break;
    case kJointPrismatic:
        readPrismatic(L, index, out.prismatic);
        break;
    case kJointDistance:
        readDistance(L, index, out);
        break;
    case kJointPulley:
        readPulley(L, index, out);
        break;
    case kJointMouse:
        readMouse(L, index, out);
        break;
    case kJointGear:
        readGear(L, index, out);
        break;
    case kJointLine:
        readLine(L, index, out.line);
        break;
    case kJointWeld:
        readWeld(L, index, out.weld);
        break;
    case kJointFriction:
        readFriction(L, index, out.friction);
        break;
    default:
        return;
    }
    // Not null here, since the switch above has returned for every type `base` does not know.
    b2JointDef* def = out.base();
    // An "Initialize" list names the bodies too; fields given afterwards win.
    out.bodyA = def->bodyA ? Body::FromB2(def->bodyA) : nullptr;
    out.bodyB = def->bodyB ? Body::FromB2(def->bodyB) : nullptr;
    // A named body replaces only the wrapper in `out`. The pointers in `def` and the anchors that
    // "Initialize" worked out from its own bodies stay as they are.
    readObjectField(L, index, "bodyA", &kTypeBody, out.bodyA);
    readObjectField(L, index, "bodyB", &kTypeBody, out.bodyB);
    readField(L, index, "collideConnected", def->collideConnected);
}

// Finite sizes can still overflow: a circle of radius 1e20 needs the square 1e40, beyond the
// largest float of about 3.4e38, and its mass becomes infinite.
bool finiteMass(const b2Shape& shape, float density)
{
    b2MassData data;
    shape.ComputeMass(&data, density);
    return isFinite(data.mass) && isFinite(data.center) && isFinite(data.I);
}

void pushVec2(lua_State* L, const b2Vec2& v)
{
    // The new table has no metatable: raw sets are what setting the fields
    // would do, without looking for one.
    lua_createtable(L, 0, 2);
    lua_pushliteral(L, "x");
    lua_pushnumber(L, v.x);
    lua_rawset(L, -3);
    lua_pushliteral(L, "y");
    lua_pushnumber(L, v.y);
    lua_rawset(L, -3);
}

void pushAABB(lua_State* L, const b2AABB& box)
{
    lua_createtable(L, 0, 2);
    pushVec2Field(L, "lowerBound", box.lowerBound);
    pushVec2Field(L, "upperBound", box.upperBound);
}

void pushMassData(lua_State* L, const b2MassData& data)
{
    lua_createtable(L, 0, 3);
    pushNumberField(L, "mass", data.mass);
    pushVec2Field(L, "center", data.center);
    pushNumberField(L, "I", data.I);
}

void pushFilter(lua_State* L, const b2Filter& filter)
{
    lua_createtable(L, 0, 3);
    pushNumberField(L, "categoryBits", filter.categoryBits);
    pushNumberField(L, "maskBits", filter.maskBits);
    pushNumberField(L, "groupIndex", filter.groupIndex);
}

void pushRot(lua_State* L, const b2Rot& q)
{
    // Box2D 2.1 kept the rotation as a matrix; its columns follow from the
    // sine and cosine.
    lua_createtable(L, 0, 2);
    // At 90 degrees the cosine is 0 and the sine 1, which gives the columns (0, 1) and (-1, 0):
    // the images of the x and y axes.
    pushVec2Field(L, "col1", b2Vec2(q.c, q.s));
    pushVec2Field(L, "col2", b2Vec2(-q.s, q.c));
}

void pushTransform(lua_State* L, const b2Transform& xf)
{
    lua_createtable(L, 0, 2);
    pushVec2Field(L, "position", xf.p);
    pushRot(L, xf.q);
    lua_setfield(L, -2, "R");
}

void pushManifold(lua_State* L, const b2Manifold* manifold)
{
    if (!manifold) {
        lua_pushnil(L);
        return;
    }
    // The clamp keeps the loop inside the fixed array of points whatever the count says, and
    // "pointCount" reports the clamped number.
    int count = b2Clamp(manifold->pointCount, 0, static_cast<int32>(b2_maxManifoldPoints));
    lua_createtable(L, 0, 5);
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        const b2ManifoldPoint& point = manifold->points[i];
        lua_createtable(L, 0, 4);
        pushVec2Field(L, "localPoint", point.localPoint);
        pushNumberField(L, "normalImpulse", point.normalImpulse);
        pushNumberField(L, "tangentImpulse", point.tangentImpulse);
        pushNumberField(L, "id", point.id.key);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "points");
    // Box2D fills the rest of a manifold only together with its points.
    int type = 0;
    b2Vec2 localNormal(0.0f, 0.0f), localPoint(0.0f, 0.0f);
    if (count > 0) {
        // Copied as bytes, so the number is passed on without being read as an enumeration value.
        // Without points the type stays 0, which is also the value for circles, so "pointCount"
        // has to be looked at first.
        std::memcpy(&type, &manifold->type, sizeof type);
        localNormal = manifold->localNormal;
        localPoint = manifold->localPoint;
    }
    pushVec2Field(L, "localNormal", localNormal);
    pushVec2Field(L, "localPoint", localPoint);
    pushNumberField(L, "type", type);
    pushNumberField(L, "pointCount", count);
}

void pushWorldManifold(lua_State* L, const b2WorldManifold& manifold)
{
    lua_createtable(L, 0, 2);
    pushVec2Field(L, "normal", manifold.normal);
    // A world manifold carries no count of its own, so both slots are pushed; the manifold's
    // "pointCount" tells how many of them matter.
    pushVertices(L, manifold.points, 2);
    lua_setfield(L, -2, "points");
}

void pushContactImpulse(lua_State* L, const b2ContactImpulse& impulse)
{
    lua_createtable(L, 0, 4);
    // The brackets are part of the key: scripts read `impulse["normalImpulses[0]"]`, not a nested
    // table, and these count from 0.
    pushNumberField(L, "normalImpulses[0]", impulse.normalImpulses[0]);
    pushNumberField(L, "normalImpulses[1]", impulse.normalImpulses[1]);
    pushNumberField(L, "tangentImpulses[0]", impulse.tangentImpulses[0]);
    pushNumberField(L, "tangentImpulses[1]", impulse.tangentImpulses[1]);
}

// C index 0 becomes script index 1. A count of 0 gives an empty table, not nil.
void pushVertices(lua_State* L, const b2Vec2* vertices, int count)
{
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        pushVec2(L, vertices[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

}  // namespace physics

namespace las {

// The specializations below let the binding core read these types as arguments or fields by the
// same rules as the functions above.
template <>
b2Vec2 read<b2Vec2>(lua_State* L, int index)
{
    return physics::readVec2(L, index);
}

template <>
b2AABB read<b2AABB>(lua_State* L, int index)
{
    return physics::readAABB(L, index);
}

template <>
b2MassData read<b2MassData>(lua_State* L, int index)
{
    // There is no earlier mass data to fall back on here, so missing fields read as zero: `{mass =
    // 2}` gives center (0, 0) and inertia 0.
    b2MassData none;
    none.mass = 0.0f;
    none.center.SetZero();
    none.I = 0.0f;
    return physics::readMassData(L, index, none);
}

template <>
b2Filter read<b2Filter>(lua_State* L, int index)
{
    return physics::readFilter(L, index, b2Filter());
}

// Each `push` returns the number of values it left on the stack, which is always one here.
int push(lua_State* L, const b2Vec2& value)
{
    physics::pushVec2(L, value);
    return 1;
}

int push(lua_State* L, const b2AABB& value)
{
    physics::pushAABB(L, value);
    return 1;
}

int push(lua_State* L, const b2MassData& value)
{
    physics::pushMassData(L, value);
    return 1;
}

int push(lua_State* L, const b2Filter& value)
{
    physics::pushFilter(L, value);
    return 1;
}

int push(lua_State* L, const b2Transform& value)
{
    physics::pushTransform(L, value);
    return 1;
}

int push(lua_State* L, const b2Manifold* value)
{
    physics::pushManifold(L, value);
    return 1;
}

int push(lua_State* L, const b2WorldManifold& value)
{
    physics::pushWorldManifold(L, value);
    return 1;
}

int push(lua_State* L, const b2ContactImpulse* value)
{
    // A missing impulse is pushed as nil, so the number of values stays one and later arguments
    // keep their places.
    if (!value) {
        lua_pushnil(L);
        return 1;
    }
    physics::pushContactImpulse(L, *value);
    return 1;
}

}  // namespace las
