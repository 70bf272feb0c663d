#include "BlaRenderer.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "BooAssert.h"
#include "Image2D.h"

namespace {

const float kCircleStep = 0.34906587f;  // 2 pi / 18

bool IsTranslucent(DWORD rgba)
{
    return (rgba >> 24) != 0xFFu;
}

}  // namespace

BlaRenderer::BlaRenderer() : m_pVertex(nullptr), m_nVertexCapacity(0) { }

BlaRenderer::~BlaRenderer()
{
    free(m_pVertex);
}

void BlaRenderer::DrawTexture(Image2D* image, const boo::TPOINT<float>* pos, const boo::TPOINT<float>* uv,
                              unsigned long color)
{
    if (!image)
        return;
    BOO_ASSERT(pos && uv);
    SPRITE sprite;
    sprite.pImage = image;
    for (int i = 0; i < 4; ++i) {
        sprite.pos[i] = pos[i];
        sprite.uv[i] = uv[i];
    }
    sprite.rgba = ToGLColor(color);
    m_vSprite.push_back(sprite);
}

void BlaRenderer::DrawLines(const boo::TPOINT<float>* pts, unsigned int count, unsigned long color, float width)
{
    (void)width;  // lines are drawn at the GL default width
    if (!pts || count < 2)
        return;
    const DWORD rgba = ToGLColor(color);
    for (unsigned int i = 0; i + 1 < count; ++i) {
        m_vLine.push_back(LINEVERTEX {pts[i].x, pts[i].y, 0.0f, rgba});
        m_vLine.push_back(LINEVERTEX {pts[i + 1].x, pts[i + 1].y, 0.0f, rgba});
    }
}

void BlaRenderer::DrawCircle(const boo::TPOINT<float>& centre, float radius, unsigned long color, float width)
{
    (void)width;
    const DWORD rgba = ToGLColor(color);
    float px = centre.x;
    float py = centre.y + radius;
    for (int k = 1; k <= kCircleSegments; ++k) {
        const float angle = float(k) * kCircleStep;
        const float nx = centre.x + radius * std::sin(angle);
        const float ny = centre.y + radius * std::cos(angle);
        m_vLine.push_back(LINEVERTEX {px, py, 0.0f, rgba});
        m_vLine.push_back(LINEVERTEX {nx, ny, 0.0f, rgba});
        px = nx;
        py = ny;
    }
}

void BlaRenderer::Flush()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    FlushSpr();
    FlushLines();
}

void BlaRenderer::FlushSpr()
{
    if (m_vSprite.empty())
        return;
    const size_t count = m_vSprite.size();
    const size_t needed = count * kVerticesPerSprite;
    if (m_nVertexCapacity < needed) {
        free(m_pVertex);
        m_pVertex = malloc(needed * sizeof(VERTEX));
        m_nVertexCapacity = m_pVertex ? static_cast<UINT32>(needed) : 0;
        // Without a buffer the queue waits for the next flush that gets one.
        if (!m_pVertex)
            return;
    }

    // Corners 0, 1, 2 and 3, 0, 2: two triangles sharing the diagonal 0-2.
    static const int kCorner[kVerticesPerSprite] = {0, 1, 2, 3, 0, 2};
    VERTEX* const vertices = static_cast<VERTEX*>(m_pVertex);
    size_t start = 0;
    while (start < count) {
        const SPRITE& first = m_vSprite[start];
        const bool translucent = IsTranslucent(first.rgba);
        size_t end = start + 1;
        while (end < count && m_vSprite[end].pImage == m_vSprite[end - 1].pImage &&
               IsTranslucent(m_vSprite[end].rgba) == translucent)
            ++end;

        for (size_t i = start; i < end; ++i) {
            const SPRITE& s = m_vSprite[i];
            VERTEX* v = vertices + i * kVerticesPerSprite;
            for (int k = 0; k < kVerticesPerSprite; ++k) {
                const int c = kCorner[k];
                v[k].x = s.pos[c].x;
                v[k].y = s.pos[c].y;
                v[k].z = 0.0f;
                v[k].rgba = s.rgba;
                v[k].u = s.uv[c].x;
                v[k].v = s.uv[c].y;
            }
        }

        const VERTEX* base = vertices + start * kVerticesPerSprite;
        glVertexPointer(2, GL_FLOAT, sizeof(VERTEX), &base->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(VERTEX), &base->rgba);
        glTexCoordPointer(2, GL_FLOAT, sizeof(VERTEX), &base->u);
        // Opaque vertices meet premultiplied texels: the texel's own alpha
        // already scaled its colour. Translucent vertices scale by alpha again.
        if (translucent)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, first.pImage->GetHandle());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>((end - start) * kVerticesPerSprite));
        ++m_nDrawCalls;
        start = end;
    }
    m_vSprite.clear();
}

void BlaRenderer::FlushLines()
{
    if (m_vLine.empty())
        return;
    glBindTexture(GL_TEXTURE_2D, 0);
    const LINEVERTEX* base = m_vLine.data();
    glVertexPointer(2, GL_FLOAT, sizeof(LINEVERTEX), &base->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(LINEVERTEX), &base->rgba);
    // The array stays enabled, so it must point at readable memory; its
    // values do not matter for an unbound texture.
    glTexCoordPointer(2, GL_FLOAT, sizeof(LINEVERTEX), &base->x);
    // Binding name 0 alone does not turn texturing off: sampling a texture
    // that does not exist is undefined (Mesa skips it, WebGL samples black).
    // Sprites of the next flush expect it on, as the shell left it.
    glDisable(GL_TEXTURE_2D);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(m_vLine.size()));
    glEnable(GL_TEXTURE_2D);
    ++m_nDrawCalls;
    m_vLine.clear();
}
