#ifndef MY_SHAPE_RENDERER_H
#define MY_SHAPE_RENDERER_H

#include "ShapeRenderer.h"

// The game's renderer of image instances, lines, polylines and circles. It
// keeps no state between calls, so one shared instance serves every non-label
// shape.
class CMyShapeRenderer : public bla::CBaseShapeRenderer
{
public:
    CMyShapeRenderer() {}
    ~CMyShapeRenderer() override {}

    void Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer,
                int a, int b) override;
};

#endif
