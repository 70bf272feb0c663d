#include "World.h"

#include <algorithm>

#include "Body.h"
#include "BooAssert.h"
#include "Contact.h"
#include "Fixture.h"
#include "Joint.h"
#include "PhysicsObject.h"
#include "PhysicsTables.h"
#include "SolverMemory.h"

namespace physics {

const char* const kContactHandlers[] = {kBeginContact, kEndContact, kPreSolve, kPostSolve, nullptr};

namespace {

// True when indexing the table at `table` with the key at `key` can only give
// a value that is no function, without running any script: the table and the
// tables its "__index" chain leads to are read raw. A chain that reaches a
// function or anything but a table proves nothing.
bool lacksFunction(lua_State* L, int table, int key, int indexKey)
{
    int top = lua_gettop(L);
    lua_pushvalue(L, table);
    bool missing = false;
    for (int depth = 0; depth < 16; ++depth) {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            missing = !lua_isfunction(L, -1);
            break;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1)) {
            missing = true;
            break;
        }
        lua_pushvalue(L, indexKey);
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            missing = true;
            break;
        }
        if (!lua_istable(L, -1))
            break;
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return missing;
}

// Every world in the process, to tell a world's proxy from any other block.
std::vector<World*>& liveWorlds()
{
    static std::vector<World*> worlds;
    return worlds;
}

}  // namespace

World::World(lua_State* L)
    : world_(new b2World(b2Vec2(0.0f, 9.81f))), L_(las::mainThread(L)), busy_(0), deleteRequested_(false),
      stepping_(false), knownHandlers_(0), missingHandlers_(0), proxyBlock_(nullptr)
{
    liveWorlds().push_back(this);
    world_->SetAllowSleeping(true);
    world_->SetContinuousPhysics(true);
    world_->SetContactListener(this);
}

World::~World()
{
    // No handler runs while the world goes away.
    world_->SetContactListener(nullptr);
    pending_.clear();
    ++busy_;
    while (b2Joint* joint = world_->GetJointList()) {
        if (Joint* wrapper = Joint::FromB2(joint))
            DestroyJointNow(wrapper);
        else
            world_->DestroyJoint(joint);
    }
    while (b2Body* body = world_->GetBodyList()) {
        if (Body* wrapper = Body::FromB2(body))
            delete wrapper;
        else
            world_->DestroyBody(body);
    }
    delete world_;
    world_ = nullptr;
    // The solver blocks kept for the next step go back with the world.
    SolverMemory::Release();
    clearThis(table_, this);
    std::vector<World*>& live = liveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void World::PushNewTable(lua_State* L)
{
    for (int i = 0; i <= kHandlerCount; ++i) {
        lua_pushstring(L, i < kHandlerCount ? kContactHandlers[i] : "__index");
        keys_[i] = las::object(L, -1);
        lua_pop(L, 1);
    }
    if (!hasClass(L, kTypeWorld.name))
        registerClass(L, kTypeWorld.name, kWorldFunctions);
    pushNewObjectTable(L, kTypeWorld.name, this, &kTypeWorld, &World::destroyer, table_);
    lua_getfield(L, -1, "this");
    proxyBlock_ = lua_touserdata(L, -1);
    lua_pop(L, 1);
}

void World::Step(float timeStep, int velocityIterations, int positionIterations)
{
    stepping_ = true;
    knownHandlers_ = 0;
    lua_State* L = las::runningThread(L_);
    // With no handler to call no script runs during the step, so none can
    // set one: Box2D is spared the listener's calls for every contact.
    bool silent = true;
    for (int h = 0; h < kHandlerCount; ++h)
        silent = KnownMissing(L, static_cast<Handler>(h)) && silent;
    if (silent)
        world_->SetContactListener(nullptr);
    world_->Step(timeStep, velocityIterations, positionIterations);
    if (silent)
        world_->SetContactListener(this);
    stepping_ = false;
    knownHandlers_ = 0;
}

void World::BeginContact(b2Contact* contact)
{
    Report(kHandlerBegin, contact, nullptr, nullptr);
}

void World::EndContact(b2Contact* contact)
{
    Report(kHandlerEnd, contact, nullptr, nullptr);
}

void World::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    Report(kHandlerPre, contact, oldManifold, nullptr);
}

void World::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    Report(kHandlerPost, contact, nullptr, impulse);
}

bool World::HandlerMissing(lua_State* L, Handler handler) const
{
    int top = lua_gettop(L);
    bool missing = table_.push(L) && keys_[handler].push(L) && keys_[kHandlerCount].push(L) &&
                   lacksFunction(L, top + 1, top + 2, top + 3);
    lua_settop(L, top);
    return missing;
}

bool World::KnownMissing(lua_State* L, Handler handler)
{
    unsigned bit = 1u << handler;
    if (!(knownHandlers_ & bit)) {
        knownHandlers_ |= bit;
        if (HandlerMissing(L, handler))
            missingHandlers_ |= bit;
        else
            missingHandlers_ &= ~bit;
    }
    return (missingHandlers_ & bit) != 0;
}

void World::Report(Handler handler, b2Contact* contact, const b2Manifold* oldManifold, const b2ContactImpulse* impulse)
{
    // Runs inside Box2D: nothing here may raise, so the stack is restored by
    // hand rather than checked by a guard, and what can run scripts runs as a
    // protected call.
    // Most handlers of most worlds are unset: a handler that is provably
    // missing is passed over without a protected call. A step asks once for
    // each, and again only after a script has run; once it knows, the calls
    // for every contact cost it two bit tests.
    const unsigned bit = 1u << handler;
    if (stepping_ && (knownHandlers_ & missingHandlers_ & bit))
        return;
    // Box2D calls back on behalf of whichever thread stepped or edited the
    // world: the handler runs there, as if that script had called it.
    lua_State* L = las::runningThread(L_);
    if (stepping_ ? KnownMissing(L, handler) : HandlerMissing(L, handler))
        return;
    knownHandlers_ = 0;
    int top = lua_gettop(L);
    const char* name = kContactHandlers[handler];

    WorldLock lock(this);
    las::EngineSection section;
    Contact wrapper(contact);
    auto call = [&](lua_State* S) {
        if (!table_.push(S))
            return;
        int worldIndex = lua_gettop(S);
        lua_getfield(S, worldIndex, name);
        if (!lua_isfunction(S, -1))
            return;
        wrapper.PushNewTable(S);
        int contactIndex = lua_gettop(S);
        lua_pushvalue(S, contactIndex - 1);
        lua_pushvalue(S, worldIndex);
        lua_pushvalue(S, contactIndex);
        int nargs = 2;
        if (handler == kHandlerPre) {
            pushManifold(S, oldManifold);
            ++nargs;
        } else if (impulse) {
            // Box2D fills only the entries of the contact's points.
            b2ContactImpulse copy = *impulse;
            for (int i = b2Max(copy.count, 0); i < b2_maxManifoldPoints; ++i) {
                copy.normalImpulses[i] = 0.0f;
                copy.tangentImpulses[i] = 0.0f;
            }
            pushContactImpulse(S, copy);
            ++nargs;
        }
        las::pcall(S, nargs, 1);
    };
    protectedCall(L, call);
    lua_settop(L, top);
    knownHandlers_ = 0;
}

void World::DestroyBody(Body* body)
{
    if (IsLocked()) {
        Defer(kPendingBody, body);
        return;
    }
    WorldLock lock(this);
    delete body;
}

void World::DestroyFixture(Fixture* fixture)
{
    if (IsLocked()) {
        Defer(kPendingFixture, fixture);
        return;
    }
    WorldLock lock(this);
    DestroyFixtureNow(fixture);
}

void World::DestroyFixtureNow(Fixture* fixture)
{
    Body* body = fixture->body_;
    b2Body* b = body->body_;
    b2Fixture* f = fixture->fixture_;
    // Box2D first, so that end-of-contact handlers still meet the fixture.
    body->WithoutUnsafeReset(body->Box2DResetIsSafe(b->GetType(), b->IsFixedRotation(), f), f,
                             [&]() { b->DestroyFixture(f); });
    delete fixture;
    body->AfterMassReset();
}

void World::DestroyJoint(Joint* joint)
{
    if (IsLocked()) {
        Defer(kPendingJoint, joint);
        return;
    }
    WorldLock lock(this);
    DestroyJointNow(joint);
}

void World::DestroyJointNow(Joint* joint)
{
    BOO_ASSERT(joint && joint->world_ == this);
    // Box2D leaves a gear joint pointing at the joints it couples; it goes
    // before either of them.
    for (b2Joint* j = world_->GetJointList(); j;) {
        if (j->GetType() == e_gearJoint) {
            b2GearJoint* gear = static_cast<b2GearJoint*>(j);
            Joint* wrapper = Joint::FromB2(gear);
            if (wrapper != joint && (joint->Owns(gear->GetJoint1()) || joint->Owns(gear->GetJoint2()))) {
                if (wrapper)
                    DestroyJointNow(wrapper);
                else
                    world_->DestroyJoint(gear);
                j = world_->GetJointList();
                continue;
            }
        }
        j = j->GetNext();
    }
    joint->Destroy(world_);
    delete joint;
}

void World::Forget(const void* wrapper)
{
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [wrapper](const Pending& p) { return p.wrapper == wrapper; }),
        pending_.end());
}

void World::Defer(PendingKind kind, void* wrapper)
{
    BOO_ASSERT(busy_ > 0);
    for (const Pending& p : pending_) {
        if (p.wrapper == wrapper)
            return;
    }
    pending_.push_back(Pending {kind, wrapper});
}

void World::Flush()
{
    ++busy_;
    while (!pending_.empty()) {
        Pending p = pending_.front();
        pending_.erase(pending_.begin());
        switch (p.kind) {
        case kPendingBody:
            delete static_cast<Body*>(p.wrapper);
            break;
        case kPendingFixture:
            DestroyFixtureNow(static_cast<Fixture*>(p.wrapper));
            break;
        case kPendingJoint:
            DestroyJointNow(static_cast<Joint*>(p.wrapper));
            break;
        }
    }
    --busy_;
}

int World::destroyer(lua_State* L)
{
    // Scripts can reach this function through the proxy's metatable and call
    // it with anything.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*))
        return 0;
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    World* world = static_cast<World*>(*block);
    const std::vector<World*>& live = liveWorlds();
    if (!world || std::find(live.begin(), live.end(), world) == live.end() || world->proxyBlock_ != block)
        return 0;
    *block = nullptr;
    if (world->busy_ > 0)
        world->deleteRequested_ = true;
    else
        delete world;
    return 0;
}

WorldLock::~WorldLock()
{
    BOO_ASSERT(world_->busy_ > 0);
    if (--world_->busy_ > 0)
        return;
    if (!world_->pending_.empty())
        world_->Flush();
    if (world_->deleteRequested_)
        delete world_;
}

}  // namespace physics
