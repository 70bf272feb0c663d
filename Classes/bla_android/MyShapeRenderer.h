#ifndef MY_SHAPE_RENDERER_H
#define MY_SHAPE_RENDERER_H

#include "BooMath.h"
#include "ShapeRenderer.h"
#include "TexturePack.h"

class Image2D;

// The game's renderer of image instances, lines, polylines and circles. It
// keeps no state between calls, so one shared instance serves every non-label
// shape.
class CMyShapeRenderer : public bla::CBaseShapeRenderer {
public:
    CMyShapeRenderer() { }
    ~CMyShapeRenderer() override { }

    void Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer, int a, int b) override;

    // Queues one textured quad of image: the whole image, or with frame the
    // frame's part of the atlas placed where it lies in the untrimmed image;
    // clip (in the untrimmed image's pixels) limits it to a source rectangle
    // whose top-left corner lands on the shape's origin. renderer is the
    // BlaRenderer.
    void RenderImage(const bla::Transform& t, Image2D* image, const TexturePack::FRAME* frame,
                     const boo::TRECT<int>* clip, bla::IRenderer* renderer);
};

#endif
