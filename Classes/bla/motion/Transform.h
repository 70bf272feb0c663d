#ifndef BLA_TRANSFORM_H
#define BLA_TRANSFORM_H

// Shape transforms and bounds. A transform carries what a parent passes on to its
// children besides geometry: a tint and an opacity. Chaining applies the child's
// own transform first, then the parent's.
#include "BooMath.h"
#include "BooTypes.h"

namespace bla {

struct SHAPE;
struct ShapeEntry;
struct SceneEntry;
class IRenderer;

struct Transform {
    boo::TMATRIX3D<float> matrix;  // own coordinates to target space
    DWORD color;                   // ARGB tint; 0 is no tint, its alpha byte is never used
    float alpha;                   // opacity multiplier

    Transform() : color(0), alpha(1.0f) { }
    Transform(const boo::TMATRIX3D<float>& m, DWORD c, float a) : matrix(m), color(c), alpha(a) { }
};

// Multiplies the shape's own transform onto t.matrix (which thus applies before
// it) and takes over the shape's opacity and tint.
void GetLocalTransform(const SHAPE* shape, Transform& t);

// Chains local under parent (null: no parent). out may be local or *parent.
void GetWorldTransform(const Transform* parent, const Transform& local, Transform& out);
void GetWorldTransform(const Transform* parent, const SHAPE* shape, Transform& out);

// The shape's bound in its own coordinates.
boo::TSRECT<float> GetShapeBoundOrg(const ShapeEntry* entry);

// Axis-aligned bound of r under t; an empty r gives t's translation with no size.
boo::TSRECT<float> CalcShapeBound(const Transform& t, const boo::TSRECT<float>& r);

// Bound of the shape in its parent's coordinates, further transformed by parent
// when given.
boo::TSRECT<float> GetShapeBound(const Transform* parent, const ShapeEntry* entry);

// Union of the bounds of every shape of every key frame of the scene.
boo::TSRECT<float> GetSceneShapeBound(const SceneEntry* scene);

// Draws one shape on its own through a shape renderer from the engine context.
void RenderChildShape(const Transform& parent, const ShapeEntry* entry, IRenderer* renderer, int a, int b);

}  // namespace bla

#endif
