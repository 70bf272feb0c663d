#include "LabelRenderer.h"

#include "BlaTypes.h"

LabelRenderer::LabelRenderer(const bla::ShapeEntry* entry) : m_pFont(nullptr)
{
    Update(entry);
}

void LabelRenderer::Release()
{
    delete this;
}

void LabelRenderer::Update(const bla::ShapeEntry* entry)
{
    // Fonts are not loaded yet, so there is nothing to lay out: a label without
    // its font keeps its previous text and rectangle and draws nothing.
    (void)entry;
}

void LabelRenderer::Render(const bla::Transform& t, const bla::ShapeEntry* entry,
                           bla::IRenderer* renderer, int a, int b)
{
    (void)t;
    (void)entry;
    (void)renderer;
    (void)a;
    (void)b;
}
