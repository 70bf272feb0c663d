#ifndef PHYSICS_WORLD_H
#define PHYSICS_WORLD_H

// A Box2D world handed to scripts: it owns the Box2D world and every wrapper of
// the bodies, fixtures and joints in it, and passes Box2D's contact events to
// the handlers stored in its object table.
//
// Box2D calls back into scripts from the middle of its own loops (a step, a
// query, the destruction of fixtures). Whatever a script asks for there that
// would change those loops' lists is held back: creation is refused, as Box2D
// refuses it while it steps, and destruction waits until the outermost such
// operation has returned.
#include <vector>

#include <box2d/box2d.h>

#include "Las.h"

namespace physics {

class Body;
class Fixture;
class Joint;

class World : public b2ContactListener {
public:
    explicit World(lua_State* L);
    ~World() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // Pushes the world's object table (made once, by the module's createWorld).
    void PushNewTable(lua_State* L);

    // b2World::Step, with what the world knows about its handlers kept for
    // the length of the step.
    void Step(float timeStep, int velocityIterations, int positionIterations);

    // True while Box2D or a walk over the world's lists may be calling scripts.
    bool IsLocked() const { return busy_ > 0 || world_->IsLocked(); }

    // Immediate when the world is not locked, else after the locking operation.
    void DestroyBody(Body* body);
    void DestroyFixture(Fixture* fixture);
    void DestroyJoint(Joint* joint);

    // For the wrappers' teardown: destroys at once, with the gear joints that
    // depend on `joint` first.
    void DestroyJointNow(Joint* joint);
    // A destroyed wrapper must not be destroyed again by a held-back request.
    void Forget(const void* wrapper);

    // The proxy's collector: deletes the world, or marks it for deletion when
    // it is locked.
    static int destroyer(lua_State* L);

    b2World* world_;
    las::object table_;

    lua_State* L_;

private:
    friend class WorldLock;

    // The handlers in the order of the listener's operations.
    enum Handler { kHandlerBegin, kHandlerEnd, kHandlerPre, kHandlerPost, kHandlerCount };

    enum PendingKind { kPendingBody, kPendingFixture, kPendingJoint };
    struct Pending {
        PendingKind kind;
        void* wrapper;
    };

    void Defer(PendingKind kind, void* wrapper);
    void DestroyFixtureNow(Fixture* fixture);
    void Flush();
    void Report(Handler handler, b2Contact* contact, const b2Manifold* oldManifold, const b2ContactImpulse* impulse);
    // True when looking the handler up in the world's table can only give
    // something that is no function, and runs no script to find out.
    bool HandlerMissing(lua_State* L, Handler handler) const;
    // HandlerMissing, answered from what the step has learnt so far.
    bool KnownMissing(lua_State* L, Handler handler);

    int busy_;
    bool deleteRequested_;
    std::vector<Pending> pending_;
    // The handler names and "__index", held so that looking a handler up
    // makes no string: nothing allocates (and so nothing can raise) inside
    // Box2D when no handler is set.
    las::object keys_[kHandlerCount + 1];
    // Inside Step scripts run only from the handlers, so what was learnt
    // about the handlers holds until a handler (or the lookup of one) runs.
    bool stepping_;
    unsigned knownHandlers_;  // a bit per Handler
    unsigned missingHandlers_;
    // The block of the world's own proxy: only its collection deletes the
    // world, whatever userdata a script hands to the collector function.
    void* proxyBlock_;
};

// Locks a world for the scope of an operation that may call scripts. When the
// outermost lock ends, held-back destruction runs, and a world collected while
// locked is deleted: nothing may touch the world or its objects after that.
class WorldLock {
public:
    explicit WorldLock(World* world) : world_(world) { ++world_->busy_; }
    ~WorldLock();

    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;

private:
    World* world_;
};

extern const luaL_Reg kWorldFunctions[];

// Contact handlers a script stores in a world's table; the world calls them
// by these names only.
inline constexpr char kBeginContact[] = "BeginContact";
inline constexpr char kEndContact[] = "EndContact";
inline constexpr char kPreSolve[] = "PreSolve";
inline constexpr char kPostSolve[] = "PostSolve";
extern const char* const kContactHandlers[];  // the four above, null-terminated

}  // namespace physics

#endif
