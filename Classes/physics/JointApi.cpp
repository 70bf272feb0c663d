// Joint classes: the functions every joint has, then each kind's own.
#include "Body.h"
#include "JointKinds.h"
#include "PhysicsApi.h"
#include "PhysicsObject.h"
#include "World.h"

namespace physics {

namespace {

// The joint of kind W at `index`, or null after the lookup's report.
template <typename W>
W* checkJoint(lua_State* L, int index, const las::TypeInfo* type)
{
    // PushNewTable stores the object as a Joint pointer, so it is first turned back into exactly
    // that and only then cast down to W. The second cast is unchecked: `type` must be the one that
    // belongs to W.
    return static_cast<W*>(static_cast<Joint*>(lookupObject(L, index, type)));
}

// Returns the number of Lua results; a null body or one without a wrapper gives 0, so the script
// receives no value.
int pushBody(lua_State* L, b2Body* b)
{
    Body* wrapper = b ? Body::FromB2(b) : nullptr;
    return wrapper ? wrapper->table_.push(L) : 0;
}

// Box2D 2.4 reports motor torques and forces for a given inverse time step.
// Box2D 2.1 took none and answered with the motor's impulse of the latest
// step, which an inverse time step of 1 gives; an explicit one is honoured.
float motorInvDt(lua_State* L)
{
    // lua_isnumber also accepts strings that convert to numbers. With a motor impulse of 3, no
    // argument gives 3 and an argument of 60 gives 180.
    if (lua_isnumber(L, 2))
        return las::read<float>(L, 2);
    return 1.0f;
}

// Writes `out` even when it fails, so callers may use the value only after a true result. Either
// sign is accepted.
bool finiteArg(lua_State* L, int index, const char* function, float& out)
{
    out = las::read<float>(L, index);
    if (isFinite(out))
        return true;
    raiseInvalid(L, function);
    return false;
}

// Like finiteArg, but negative values are refused too: 0 passes, -0.5 is reported.
bool nonNegativeArg(lua_State* L, int index, const char* function, float& out)
{
    out = las::read<float>(L, index);
    if (isFinite(out) && out >= 0.0f)
        return true;
    raiseInvalid(L, function);
    return false;
}

int GetType(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    // Asks the wrapper, not Box2D, because the line joint's number differs between the two.
    lua_pushinteger(L, joint->GetType());
    return 1;
}

int GetBodyA(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    // The wrapper's virtual getter names the body, so a composed joint can answer with its real
    // end and not with an internal body.
    return pushBody(L, joint->GetBodyA());
}

int GetBodyB(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    return pushBody(L, joint->GetBodyB());
}

int GetAnchorA(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    // In this group of functions, vector results are pushed with the world held, while numbers and
    // booleans are pushed without the lock.
    WorldLock hold(joint->world_);
    return pushVector(L, joint->GetAnchorA());
}

int GetAnchorB(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    WorldLock hold(joint->world_);
    return pushVector(L, joint->GetAnchorB());
}

// Argument 2 is the inverse time step, 60 for a step of 1/60 second: Box2D scales the impulse of
// the last step by it to get a force. The default of 1 that motorInvDt supplies does not apply
// here.
int GetReactionForce(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    WorldLock hold(joint->world_);
    return pushVector(L, joint->GetReactionForce(las::read<float>(L, 2)));
}

int GetReactionTorque(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    // The same inverse time step turns the angular impulse into a torque.
    return pushNumber(L, joint->GetReactionTorque(las::read<float>(L, 2)));
}

// A joint counts as active only while both of its bodies are enabled, as Box2D leaves out joints
// with a disabled body when it solves a step.
int IsActive(lua_State* L)
{
    Joint* joint = checkJoint<Joint>(L, 1, &kTypeJoint);
    if (!joint)
        return 0;
    return pushBool(L, joint->GetBodyA()->IsEnabled() && joint->GetBodyB()->IsEnabled());
}

// Revolute joints.

int Revolute_GetJointAngle(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // The angle is body B's minus body A's minus the reference angle, in radians: 1.5 - 0.2 - 0.3
    // gives 1.0. It is not wrapped, so full turns add up.
    return pushNumber(L, j->GetJointAngle());
}

int Revolute_GetJointSpeed(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // Body B's angular velocity relative to body A's: 2 against -1 gives 3 radians per second.
    return pushNumber(L, j->GetJointSpeed());
}

int Revolute_IsLimitEnabled(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // Tells whether the limit is switched on, not whether the joint is resting against it.
    return pushBool(L, j->IsLimitEnabled());
}

int Revolute_EnableLimit(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // A change of state wakes both bodies and clears the stored limit impulses; setting the same
    // state again does nothing.
    j->EnableLimit(las::read<bool>(L, 2));
    return 0;
}

int Revolute_GetLowerLimit(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // The stored bound in radians, returned whether or not the limit is enabled.
    return pushNumber(L, j->GetLowerLimit());
}

int Revolute_GetUpperLimit(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    return pushNumber(L, j->GetUpperLimit());
}

int Revolute_SetLimits(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // Both bounds are read before either is applied, so a bad pair leaves the old limits whole.
    // The finite tests are needed beside the comparison, because NaN compares false with
    // everything and would pass `lower > upper`. Equal bounds are valid and pin the angle: (0.5,
    // 0.5) passes, (1, -1) is reported.
    float lower = las::read<float>(L, 2), upper = las::read<float>(L, 3);
    // Box2D asserts on crossed limits.
    if (!isFinite(lower) || !isFinite(upper) || lower > upper) {
        raiseInvalid(L, "SetLimits");
        return 0;
    }
    // This only stores the range; EnableLimit decides whether it acts.
    j->SetLimits(lower, upper);
    return 0;
}

int Revolute_IsMotorEnabled(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    return pushBool(L, j->IsMotorEnabled());
}

int Revolute_EnableMotor(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // As with the limit, a change wakes both bodies. The motor then works towards the speed set by
    // SetMotorSpeed, within the maximum torque.
    j->EnableMotor(las::read<bool>(L, 2));
    return 0;
}

int Revolute_SetMotorSpeed(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    float v;
    // A negative speed is valid and turns the motor the other way.
    if (finiteArg(L, 2, "SetMotorSpeed", v))
        j->SetMotorSpeed(v);
    return 0;
}

int Revolute_GetMotorSpeed(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // This is the speed the motor aims for; GetJointSpeed gives the one reached.
    return pushNumber(L, j->GetMotorSpeed());
}

int Revolute_SetMaxMotorTorque(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    float v;
    // The motor never applies more than this torque, so an enabled motor with a maximum of 0 has
    // no effect.
    if (finiteArg(L, 2, "SetMaxMotorTorque", v))
        j->SetMaxMotorTorque(v);
    return 0;
}

int Revolute_GetMotorTorque(lua_State* L)
{
    RevoluteJoint* joint = checkJoint<RevoluteJoint>(L, 1, &kTypeRevoluteJoint);
    if (!joint)
        return 0;
    b2RevoluteJoint* j = joint->Get();
    // Without a second argument this is the motor's impulse of the last step; with one, the
    // impulse is multiplied by it.
    return pushNumber(L, j->GetMotorTorque(motorInvDt(L)));
}

// Prismatic and line joints share the sliding functions: translation and
// limit on `Limits()`, the motor on `Motor()`.

template <typename W, const las::TypeInfo* T>
int Slider_GetJointTranslation(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // Asked of the wrapper, not of a Box2D joint, so each sliding kind can work it out from its
    // own parts.
    return pushNumber(L, joint->Translation());
}

template <typename W, const las::TypeInfo* T>
int Slider_GetJointSpeed(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // Comes from the wrapper for the same reason as the translation.
    return pushNumber(L, joint->Speed());
}

template <typename W, const las::TypeInfo* T>
int Slider_IsLimitEnabled(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // The limit and the motor may sit on different Box2D joints inside one wrapper, so limit
    // functions must go through Limits() and motor functions through Motor().
    return pushBool(L, joint->Limits()->IsLimitEnabled());
}

template <typename W, const las::TypeInfo* T>
int Slider_EnableLimit(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    joint->Limits()->EnableLimit(las::read<bool>(L, 2));
    return 0;
}

template <typename W, const las::TypeInfo* T>
int Slider_GetLowerLimit(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // A distance along the sliding axis, where revolute limits are angles.
    return pushNumber(L, joint->Limits()->GetLowerLimit());
}

template <typename W, const las::TypeInfo* T>
int Slider_GetUpperLimit(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    return pushNumber(L, joint->Limits()->GetUpperLimit());
}

template <typename W, const las::TypeInfo* T>
int Slider_SetLimits(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // The same tests as for revolute joints, but on distances: (-1, 2) allows sliding from 1
    // behind the start to 2 beyond it. A refused pair leaves the old range in force.
    float lower = las::read<float>(L, 2), upper = las::read<float>(L, 3);
    // Box2D asserts on crossed limits.
    if (!isFinite(lower) || !isFinite(upper) || lower > upper) {
        raiseInvalid(L, "SetLimits");
        return 0;
    }
    joint->Limits()->SetLimits(lower, upper);
    return 0;
}

template <typename W, const las::TypeInfo* T>
int Slider_IsMotorEnabled(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    return pushBool(L, joint->Motor()->IsMotorEnabled());
}

template <typename W, const las::TypeInfo* T>
int Slider_EnableMotor(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // Switches only the motor; the limit keeps its state and still bounds the movement.
    joint->Motor()->EnableMotor(las::read<bool>(L, 2));
    return 0;
}

template <typename W, const las::TypeInfo* T>
int Slider_SetMotorSpeed(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    float v;
    // When the value is refused, `v` is not used and the motor keeps its old speed.
    if (finiteArg(L, 2, "SetMotorSpeed", v))
        joint->Motor()->SetMotorSpeed(v);
    return 0;
}

template <typename W, const las::TypeInfo* T>
int Slider_GetMotorSpeed(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // The target speed, as opposed to Slider_GetJointSpeed, which gives the actual one.
    return pushNumber(L, joint->Motor()->GetMotorSpeed());
}

template <typename W, const las::TypeInfo* T>
int Slider_SetMaxMotorForce(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    float v;
    // Caps the force with which the motor pursues its speed; at 0 it cannot push at all.
    if (finiteArg(L, 2, "SetMaxMotorForce", v))
        joint->Motor()->SetMaxMotorForce(v);
    return 0;
}

template <typename W, const las::TypeInfo* T>
int Slider_GetMotorForce(lua_State* L)
{
    W* joint = checkJoint<W>(L, 1, T);
    if (!joint)
        return 0;
    // Uses the same rule as the revolute torque: the impulse of the last step, scaled only when
    // the script passes an inverse time step.
    return pushNumber(L, joint->Motor()->GetMotorForce(motorInvDt(L)));
}

// Expands to the shared entries for one sliding kind. The wrapper type and its type info are
// template arguments because a Lua C function has a fixed signature with no room for them. There
// is no null pair and no comma at the end, so the list using it adds both.
#define SLIDER_FUNCTIONS(W, T)                                                                                         \
    {"GetJointTranslation", Slider_GetJointTranslation<W, T>}, {"GetJointSpeed", Slider_GetJointSpeed<W, T>},          \
        {"IsLimitEnabled", Slider_IsLimitEnabled<W, T>}, {"EnableLimit", Slider_EnableLimit<W, T>},                    \
        {"GetLowerLimit", Slider_GetLowerLimit<W, T>}, {"GetUpperLimit", Slider_GetUpperLimit<W, T>},                  \
        {"SetLimits", Slider_SetLimits<W, T>}, {"IsMotorEnabled", Slider_IsMotorEnabled<W, T>},                        \
        {"EnableMotor", Slider_EnableMotor<W, T>}, {"SetMotorSpeed", Slider_SetMotorSpeed<W, T>},                      \
        {"GetMotorSpeed", Slider_GetMotorSpeed<W, T>}, {"SetMaxMotorForce", Slider_SetMaxMotorForce<W, T>},            \
    {                                                                                                                  \
        "GetMotorForce", Slider_GetMotorForce<W, T>                                                                    \
    }

// Distance joints.

int Distance_SetLength(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    float v;
    // Goes through the wrapper's own SetLength, while Distance_GetLength reads straight from
    // Box2D.
    if (finiteArg(L, 2, "SetLength", v))
        joint->SetLength(v);
    return 0;
}

int Distance_GetLength(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    // Box2D does not keep lengths below its linear slop, so the answer can differ from what a
    // script set: a length of 0 comes back as a small positive one.
    return pushNumber(L, joint->Get()->GetLength());
}

// Box2D 2.4 describes a spring by stiffness and damping, not by frequency and damping ratio. The
// wrapper therefore keeps the script's two numbers, and ApplySpring has to follow a change to
// either, or Box2D would go on with the old spring.
int Distance_SetFrequency(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    float v;
    if (nonNegativeArg(L, 2, "SetFrequency", v)) {
        joint->frequencyHz_ = v;
        joint->ApplySpring();
    }
    return 0;
}

int Distance_GetFrequency(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    // Returns the stored number, so the script reads back exactly what it set, with no rounding
    // from a conversion.
    return pushNumber(L, joint->frequencyHz_);
}

int Distance_SetDampingRatio(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    float v;
    // The ratio has no upper bound here: 0 leaves the spring undamped, 1 is critical damping, and
    // larger values are accepted. Both numbers are applied together, so the frequency set earlier
    // stays in effect.
    if (nonNegativeArg(L, 2, "SetDampingRatio", v)) {
        joint->dampingRatio_ = v;
        joint->ApplySpring();
    }
    return 0;
}

int Distance_GetDampingRatio(lua_State* L)
{
    DistanceJoint* joint = checkJoint<DistanceJoint>(L, 1, &kTypeDistanceJoint);
    if (!joint)
        return 0;
    return pushNumber(L, joint->dampingRatio_);
}

// Pulley joints.

int Pulley_GetGroundAnchorA(lua_State* L)
{
    PulleyJoint* joint = checkJoint<PulleyJoint>(L, 1, &kTypePulleyJoint);
    if (!joint)
        return 0;
    b2PulleyJoint* j = joint->Get();
    WorldLock hold(joint->world_);
    // Ground anchors are fixed points in the world, so they do not move with the bodies.
    return pushVector(L, j->GetGroundAnchorA());
}

int Pulley_GetGroundAnchorB(lua_State* L)
{
    PulleyJoint* joint = checkJoint<PulleyJoint>(L, 1, &kTypePulleyJoint);
    if (!joint)
        return 0;
    b2PulleyJoint* j = joint->Get();
    WorldLock hold(joint->world_);
    return pushVector(L, j->GetGroundAnchorB());
}

// Box2D 2.1's lengths are the current ones.
int Pulley_GetLength1(lua_State* L)
{
    PulleyJoint* joint = checkJoint<PulleyJoint>(L, 1, &kTypePulleyJoint);
    if (!joint)
        return 0;
    b2PulleyJoint* j = joint->Get();
    // The distance from body A's anchor to its ground anchor at this moment: an anchor at (3, 1)
    // below a ground anchor at (3, 5) gives 4.
    return pushNumber(L, j->GetCurrentLengthA());
}

int Pulley_GetLength2(lua_State* L)
{
    PulleyJoint* joint = checkJoint<PulleyJoint>(L, 1, &kTypePulleyJoint);
    if (!joint)
        return 0;
    b2PulleyJoint* j = joint->Get();
    // The same measure on body B's side; it changes as the bodies move.
    return pushNumber(L, j->GetCurrentLengthB());
}

int Pulley_GetRatio(lua_State* L)
{
    PulleyJoint* joint = checkJoint<PulleyJoint>(L, 1, &kTypePulleyJoint);
    if (!joint)
        return 0;
    b2PulleyJoint* j = joint->Get();
    // Box2D keeps length A plus ratio times length B constant: with a ratio of 2, side B getting 1
    // shorter lets side A get 2 longer.
    return pushNumber(L, j->GetRatio());
}

// Mouse joints.

int Mouse_SetFrequency(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    (void)j;
    float v;
    // The mouse joint's spring follows the same scheme as the distance joint's: store the script's
    // number, then have ApplySpring pass it on. A refused value changes neither.
    if (nonNegativeArg(L, 2, "SetFrequency", v)) {
        joint->frequencyHz_ = v;
        joint->ApplySpring();
    }
    return 0;
}

int Mouse_GetFrequency(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    (void)j;
    // Read from the wrapper, since Box2D holds only the derived stiffness.
    return pushNumber(L, joint->frequencyHz_);
}

int Mouse_SetDampingRatio(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    (void)j;
    float v;
    // The stored frequency is used again when the spring is applied, so the two setters can be
    // called in either order.
    if (nonNegativeArg(L, 2, "SetDampingRatio", v)) {
        joint->dampingRatio_ = v;
        joint->ApplySpring();
    }
    return 0;
}

int Mouse_GetDampingRatio(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    (void)j;
    return pushNumber(L, joint->dampingRatio_);
}

int Mouse_SetMaxForce(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    float v;
    // Limits how hard the joint pulls the body to its target; at 0 the body is not pulled at all.
    if (nonNegativeArg(L, 2, "SetMaxForce", v))
        j->SetMaxForce(v);
    return 0;
}

int Mouse_GetMaxForce(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    return pushNumber(L, j->GetMaxForce());
}

int Mouse_SetTarget(lua_State* L)
{
    // The vector is read first: reading it can run script code.
    if (!checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint))
        return 0;
    b2Vec2 target = readVec2(L, 2);
    // Tested before the second lookup, so a bad target is reported without touching the joint.
    if (!isFinite(target)) {
        raiseInvalid(L, "SetTarget");
        return 0;
    }
    // Looked up again because the script code run by readVec2 may have destroyed the joint; a
    // pointer from the first lookup could be stale.
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    // Box2D wakes the dragged body when the target changes, so a sleeping body still follows.
    j->SetTarget(target);
    return 0;
}

int Mouse_GetTarget(lua_State* L)
{
    MouseJoint* joint = checkJoint<MouseJoint>(L, 1, &kTypeMouseJoint);
    if (!joint)
        return 0;
    b2MouseJoint* j = joint->Get();
    // This is the point the body is pulled to, not where it is now; GetAnchorB gives the latter.
    b2Vec2 target = j->GetTarget();
    WorldLock hold(joint->world_);
    return pushVector(L, target);
}

// Gear joints.

int Gear_SetRatio(lua_State* L)
{
    GearJoint* joint = checkJoint<GearJoint>(L, 1, &kTypeGearJoint);
    float v;
    // The joint is tested first, so after a failed lookup the argument is neither read nor
    // reported.
    if (joint && finiteArg(L, 2, "SetRatio", v))
        joint->Get()->SetRatio(v);
    return 0;
}

int Gear_GetRatio(lua_State* L)
{
    GearJoint* joint = checkJoint<GearJoint>(L, 1, &kTypeGearJoint);
    // Box2D keeps the first joint's coordinate plus ratio times the second's constant: with a
    // ratio of 2, a change of 1 in the second goes with -2 in the first.
    return joint ? pushNumber(L, joint->Get()->GetRatio()) : 0;
}

// Friction joints.

int Friction_SetMaxForce(lua_State* L)
{
    FrictionJoint* joint = checkJoint<FrictionJoint>(L, 1, &kTypeFrictionJoint);
    if (!joint)
        return 0;
    b2FrictionJoint* j = joint->Get();
    float v;
    // Box2D asserts on a negative or non-finite maximum, so such a value is stopped here.
    if (nonNegativeArg(L, 2, "SetMaxForce", v))
        j->SetMaxForce(v);
    return 0;
}

int Friction_GetMaxForce(lua_State* L)
{
    FrictionJoint* joint = checkJoint<FrictionJoint>(L, 1, &kTypeFrictionJoint);
    if (!joint)
        return 0;
    b2FrictionJoint* j = joint->Get();
    // The configured cap, not the friction force acting now; GetReactionForce reports that.
    return pushNumber(L, j->GetMaxForce());
}

int Friction_SetMaxTorque(lua_State* L)
{
    FrictionJoint* joint = checkJoint<FrictionJoint>(L, 1, &kTypeFrictionJoint);
    if (!joint)
        return 0;
    b2FrictionJoint* j = joint->Get();
    float v;
    // Caps the resistance to relative rotation, separately from the force cap on sliding; Box2D
    // asserts on negative values here as well.
    if (nonNegativeArg(L, 2, "SetMaxTorque", v))
        j->SetMaxTorque(v);
    return 0;
}

int Friction_GetMaxTorque(lua_State* L)
{
    FrictionJoint* joint = checkJoint<FrictionJoint>(L, 1, &kTypeFrictionJoint);
    if (!joint)
        return 0;
    b2FrictionJoint* j = joint->Get();
    return pushNumber(L, j->GetMaxTorque());
}

}  // namespace

// Stands in the base list and again in each kind's list. As a class gets the base list followed by
// its own, these names are registered twice, with the same functions, so it does not matter which
// entry wins.
#define ANCHORS_AND_REACTIONS                                                                                          \
    {"GetAnchorA", GetAnchorA}, {"GetAnchorB", GetAnchorB}, {"GetReactionForce", GetReactionForce},                    \
    {                                                                                                                  \
        "GetReactionTorque", GetReactionTorque                                                                         \
    }

// These functions look objects up as kTypeJoint, so that type has to match every joint kind.
const luaL_Reg kJointFunctions[] = {
    {"GetType", GetType},  {"GetBodyA", GetBodyA}, {"GetBodyB", GetBodyB},
    ANCHORS_AND_REACTIONS, {"IsActive", IsActive}, {nullptr, nullptr},
};

// Added after the base list by the class's own GetMetaLib; a name repeated here must keep the
// meaning it has there.
const luaL_Reg kRevoluteJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"GetJointAngle", Revolute_GetJointAngle},
    {"GetJointSpeed", Revolute_GetJointSpeed},
    {"IsLimitEnabled", Revolute_IsLimitEnabled},
    {"EnableLimit", Revolute_EnableLimit},
    {"GetLowerLimit", Revolute_GetLowerLimit},
    {"GetUpperLimit", Revolute_GetUpperLimit},
    {"SetLimits", Revolute_SetLimits},
    {"IsMotorEnabled", Revolute_IsMotorEnabled},
    {"EnableMotor", Revolute_EnableMotor},
    {"SetMotorSpeed", Revolute_SetMotorSpeed},
    {"GetMotorSpeed", Revolute_GetMotorSpeed},
    {"SetMaxMotorTorque", Revolute_SetMaxMotorTorque},
    {"GetMotorTorque", Revolute_GetMotorTorque},
    {nullptr, nullptr},
};

const luaL_Reg kPrismaticJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    SLIDER_FUNCTIONS(PrismaticJoint, &kTypePrismaticJoint),
    {nullptr, nullptr},
};

// The same templates as for prismatic joints, instantiated with the line joint's wrapper and type,
// so a change to a Slider_ function affects both classes.
const luaL_Reg kLineJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    SLIDER_FUNCTIONS(LineJoint, &kTypeLineJoint),
    {nullptr, nullptr},
};

const luaL_Reg kDistanceJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"SetLength", Distance_SetLength},
    {"GetLength", Distance_GetLength},
    {"SetFrequency", Distance_SetFrequency},
    {"GetFrequency", Distance_GetFrequency},
    {"SetDampingRatio", Distance_SetDampingRatio},
    {"GetDampingRatio", Distance_GetDampingRatio},
    {nullptr, nullptr},
};

const luaL_Reg kPulleyJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"GetGroundAnchorA", Pulley_GetGroundAnchorA},
    {"GetGroundAnchorB", Pulley_GetGroundAnchorB},
    {"GetLength1", Pulley_GetLength1},
    {"GetLength2", Pulley_GetLength2},
    {"GetRatio", Pulley_GetRatio},
    {nullptr, nullptr},
};

const luaL_Reg kMouseJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"SetFrequency", Mouse_SetFrequency},
    {"GetFrequency", Mouse_GetFrequency},
    {"SetDampingRatio", Mouse_SetDampingRatio},
    {"GetDampingRatio", Mouse_GetDampingRatio},
    {"SetMaxForce", Mouse_SetMaxForce},
    {"GetMaxForce", Mouse_GetMaxForce},
    {"SetTarget", Mouse_SetTarget},
    {"GetTarget", Mouse_GetTarget},
    {nullptr, nullptr},
};

const luaL_Reg kGearJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"SetRatio", Gear_SetRatio},
    {"GetRatio", Gear_GetRatio},
    {nullptr, nullptr},
};

// Adds nothing beyond what the base list already offers.
const luaL_Reg kWeldJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {nullptr, nullptr},
};

const luaL_Reg kFrictionJointFunctions[] = {
    ANCHORS_AND_REACTIONS,
    {"SetMaxForce", Friction_SetMaxForce},
    {"GetMaxForce", Friction_GetMaxForce},
    {"SetMaxTorque", Friction_SetMaxTorque},
    {"GetMaxTorque", Friction_GetMaxTorque},
    {nullptr, nullptr},
};

}  // namespace physics
