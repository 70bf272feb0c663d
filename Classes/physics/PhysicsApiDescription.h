#ifndef PHYSICS_API_DESCRIPTION_H
#define PHYSICS_API_DESCRIPTION_H

// The "physics" module as scripts see it, for `velmora --api` and the checks
// of the documentation: the module functions, every class with its functions
// (each joint kind as the kind's wrapper lists them), the handlers worlds and
// callback targets are called with, and the numbering of Box2D's enumerations.
#include "LasApi.h"

namespace physics {

// Body types, shape types, joint types, debug-draw flags and manifold types,
// by the names the documentation uses; the values are the engine's own.
extern const las::enum_Reg kBodyTypes[];
extern const las::enum_Reg kShapeTypes[];
extern const las::enum_Reg kJointTypes[];
extern const las::enum_Reg kDrawFlags[];
extern const las::enum_Reg kManifoldTypes[];

void DescribeApi(las::ApiList& api);

}  // namespace physics

#endif
