#ifndef BLA_RENDERER_BATCHED_H
#define BLA_RENDERER_BATCHED_H

#include <vector>

#include "BooMath.h"
#include "BooTypes.h"
#include "Renderer.h"

class Image2D;

// The one drawing back end: shape renderers queue textured quads and line
// segments during the frame, Flush draws them with GL ES 1.x client arrays in
// as few calls as submission order allows.
class BlaRenderer : public bla::IRenderer {
public:
    struct SPRITE {
        Image2D* pImage;
        boo::TPOINT<float> pos[4];  // corners in GL coordinates, in order around the quad
        boo::TPOINT<float> uv[4];
        DWORD rgba;  // GL byte order
    };

    struct LINEVERTEX {
        float x, y, z;
        DWORD rgba;
    };

    // One vertex of the interleaved sprite buffer, laid out as GL reads it.
    struct VERTEX {
        float x, y, z;
        DWORD rgba;
        float u, v;
    };

    enum { kVerticesPerSprite = 6, kCircleSegments = 18 };

    BlaRenderer();
    ~BlaRenderer() override;
    BlaRenderer(const BlaRenderer&) = delete;
    BlaRenderer& operator=(const BlaRenderer&) = delete;

    void DrawTexture(Image2D* image, const boo::TPOINT<float>* pos, const boo::TPOINT<float>* uv, unsigned long color);
    void DrawLines(const boo::TPOINT<float>* pts, unsigned int count, unsigned long color, float width);
    void DrawCircle(const boo::TPOINT<float>& centre, float radius, unsigned long color, float width);

    void Flush();
    void FlushSpr();
    void FlushLines();

    // ARGB (alpha in the top byte) to the bytes R, G, B, A in memory.
    static DWORD ToGLColor(unsigned long argb)
    {
        const DWORD c = static_cast<DWORD>(argb);
        return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    }

    const std::vector<SPRITE>& GetSprites() const { return m_vSprite; }
    const std::vector<LINEVERTEX>& GetLineVertices() const { return m_vLine; }
    UINT32 GetVertexCapacity() const { return m_nVertexCapacity; }
    // GL draw calls made since the renderer was created (frame statistics).
    unsigned long GetDrawCalls() const { return m_nDrawCalls; }

    // The queues and the vertex buffer, in the order the renderer keeps them.
    std::vector<SPRITE> m_vSprite;
    std::vector<LINEVERTEX> m_vLine;
    void* m_pVertex;
    UINT32 m_nVertexCapacity;
    unsigned long m_nDrawCalls = 0;
};

static_assert(sizeof(BlaRenderer::VERTEX) == 24, "sprite vertices are 24 bytes");
static_assert(sizeof(BlaRenderer::LINEVERTEX) == 16, "line vertices are 16 bytes");

#endif
