#include "MyShapeRenderer.h"

void CMyShapeRenderer::Render(const bla::Transform& t, const bla::ShapeEntry* entry,
                              bla::IRenderer* renderer, int a, int b)
{
    // Draws nothing until the batched renderer's drawing calls are wired in.
    (void)t;
    (void)entry;
    (void)renderer;
    (void)a;
    (void)b;
}
