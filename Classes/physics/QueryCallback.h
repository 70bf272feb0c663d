#ifndef PHYSICS_QUERY_CALLBACK_H
#define PHYSICS_QUERY_CALLBACK_H

// Box2D's box query handed to a script table for one QueryAABB call: every
// fixture Box2D reports goes to the table's ReportFixture, whose true result
// continues the query.
#include <box2d/box2d.h>

#include "Las.h"

namespace physics {

class QueryCallback : public b2QueryCallback {
public:
    QueryCallback(lua_State* L, int target);
    ~QueryCallback() override;

    bool ReportFixture(b2Fixture* fixture) override;

    // True when a fixture was due but the target is no table.
    bool refused() const { return refused_; }

    las::object target_;

private:
    lua_State* L_;
    bool refused_;
};

// The callback QueryAABB calls on its target table.
inline constexpr char kReportFixture[] = "ReportFixture";
extern const char* const kQueryCallbacks[];  // the one above, null-terminated

}  // namespace physics

#endif
