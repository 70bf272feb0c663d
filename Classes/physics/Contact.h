#ifndef PHYSICS_CONTACT_H
#define PHYSICS_CONTACT_H

// A Box2D contact handed to one contact handler (class "physics.contact"); its
// table stops answering when the handler returns.
#include <box2d/box2d.h>

#include "Las.h"
#include "PhysicsObject.h"

namespace physics {

class Contact {
public:
    explicit Contact(b2Contact* contact);
    virtual ~Contact();
    virtual void GetMetaLib(MetaLib& list) const;

    void PushNewTable(lua_State* L);

    b2Contact* contact_;
    las::object table_;
};

extern const luaL_Reg kContactFunctions[];

}  // namespace physics

#endif
