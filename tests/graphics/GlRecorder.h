#ifndef GL_RECORDER_H
#define GL_RECORDER_H

// A recording layer under the renderer: this test program defines the GL
// entry points the renderer calls, records each call (with a copy of the
// vertices a draw call reads) and forwards it to the driver.
#include <GLES/gl.h>

#include <vector>

namespace gfxtest {

struct RecordedVertex {
    float x, y;
    unsigned char color[4];
    float u, v;
};

struct GlCall {
    enum Kind { kEnable, kBlendFunc, kBindTexture, kDrawArrays } kind;
    GLenum a = 0, b = 0;  // enable cap / blend factors / texture target / draw mode
    GLuint name = 0;      // bound texture
    GLint first = 0;
    GLsizei count = 0;
    GLuint boundTexture = 0;  // at a draw call
    bool textured = false;    // GL_TEXTURE_2D enabled at a draw call
    GLenum blendSrc = 0, blendDst = 0;
    const void* vertexPointer = nullptr;
    GLsizei vertexStride = 0, colorStride = 0, texStride = 0;
    std::vector<RecordedVertex> vertices;
};

class GlRecorder {
public:
    GlRecorder();   // starts recording
    ~GlRecorder();  // stops
    const std::vector<GlCall>& Calls() const;
    std::vector<const GlCall*> Draws() const;
    void Clear();
};

}  // namespace gfxtest

#endif
