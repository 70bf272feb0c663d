#ifndef BLA_SHAPE_RENDERER_H
#define BLA_SHAPE_RENDERER_H

// The display tree does not draw: for every shape it renders it calls a shape
// renderer obtained from the context, which turns the shape's record and its
// world transform into calls on the renderer.
#include "BlaTypes.h"

namespace bla {

struct Transform;
class IRenderer;

class IShapeRenderer {
public:
    virtual ~IShapeRenderer() { }
    // Called when the user is done with the renderer; a shared renderer
    // survives it.
    virtual void Release() = 0;
    // The shape's record or raw data changed (for example new label text).
    virtual void Update(const ShapeEntry* entry) = 0;
    // a and b are passed through by the display tree and not interpreted here.
    virtual void Render(const Transform& t, const ShapeEntry* entry, IRenderer* renderer, int a, int b) = 0;
};

// Renderers without per-shape state: nothing to release or update.
class CBaseShapeRenderer : public IShapeRenderer {
public:
    void Release() override { }
    void Update(const ShapeEntry*) override { }
};

}  // namespace bla

#endif
