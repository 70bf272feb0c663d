/*
 * Records GL calls by defining functions with the same names as the library's, which note their
 * arguments and then pass the call on to the real function. One shared state holds the call list,
 * the current array pointers, the bound texture and the blend factors. A GlRecorder object only
 * switches the recording on and off and gives access to the list. The draw wrapper combines the
 * tracked state with the vertex data into one entry, so a test can inspect a draw after the
 * buffers have changed.
 */
#include "GlRecorder.h"

#include <dlfcn.h>

#include <cstring>

namespace gfxtest {

namespace {

struct Pointer {
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const void* data = nullptr;
};

// The defaults GL_ONE and GL_ZERO are GL's own initial blend factors, so a draw made before any
// glBlendFunc call is described correctly.
struct State {
    bool recording = false;
    std::vector<GlCall> calls;
    Pointer vertex, color, tex;
    GLuint bound = 0;
    GLenum src = GL_ONE, dst = GL_ZERO;
};

State& GetState()
{
    // Built on first use, so a wrapper called during static initialisation still finds a valid
    // state.
    static State state;
    return state;
}

template <typename F>
F Real(const char* name)
{
    // RTLD_NEXT searches the objects loaded after this one and so finds the library's function. A
    // normal lookup could return the wrapper itself, which would then call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const unsigned char* At(const Pointer& p, int index, size_t elementSize)
{
    // A stride of 0 means tightly packed in GL, so the element's own size is the step.
    const size_t stride = p.stride ? size_t(p.stride) : elementSize;
    return static_cast<const unsigned char*>(p.data) + stride * size_t(index);
}

}  // namespace

// Recording starts from an empty list. The state is shared by all recorders, so only one should be
// alive at a time.
GlRecorder::GlRecorder()
{
    GetState().calls.clear();
    GetState().recording = true;
}

GlRecorder::~GlRecorder()
{
    GetState().recording = false;
    GetState().calls.clear();
}

const std::vector<GlCall>& GlRecorder::Calls() const
{
    return GetState().calls;
}

std::vector<const GlCall*> GlRecorder::Draws() const
{
    // The pointers refer to entries of the shared list. They are valid until another call is
    // recorded, the list is cleared or the recorder ends.
    std::vector<const GlCall*> draws;
    for (const GlCall& call : GetState().calls)
        if (call.kind == GlCall::kDrawArrays)
            draws.push_back(&call);
    return draws;
}

void GlRecorder::Clear()
{
    GetState().calls.clear();
}

}  // namespace gfxtest

using gfxtest::GetState;
using gfxtest::GlCall;

extern "C" {

void glEnable(GLenum cap)
{
    static auto real = gfxtest::Real<void (*)(GLenum)>("glEnable");
    if (GetState().recording) {
        GlCall call;
        call.kind = GlCall::kEnable;
        call.a = cap;
        GetState().calls.push_back(call);
    }
    real(cap);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    static auto real = gfxtest::Real<void (*)(GLenum, GLenum)>("glBlendFunc");
    // The factors are tracked even while nothing is recorded, so a draw recorded later knows about
    // values set before the recorder began.
    GetState().src = sfactor;
    GetState().dst = dfactor;
    if (GetState().recording) {
        GlCall call;
        call.kind = GlCall::kBlendFunc;
        call.a = sfactor;
        call.b = dfactor;
        GetState().calls.push_back(call);
    }
    real(sfactor, dfactor);
}

void glBindTexture(GLenum target, GLuint texture)
{
    static auto real = gfxtest::Real<void (*)(GLenum, GLuint)>("glBindTexture");
    GetState().bound = texture;
    if (GetState().recording) {
        GlCall call;
        call.kind = GlCall::kBindTexture;
        call.a = target;
        call.name = texture;
        GetState().calls.push_back(call);
    }
    real(target, texture);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    static auto real = gfxtest::Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glVertexPointer");
    // Only the address is kept. The vertex data is read at the draw, as GL does with client
    // arrays.
    GetState().vertex = {size, type, stride, pointer};
    real(size, type, stride, pointer);
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    static auto real = gfxtest::Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glColorPointer");
    GetState().color = {size, type, stride, pointer};
    real(size, type, stride, pointer);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    static auto real = gfxtest::Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glTexCoordPointer");
    GetState().tex = {size, type, stride, pointer};
    real(size, type, stride, pointer);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = gfxtest::Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    gfxtest::State& state = GetState();
    if (state.recording) {
        GlCall call;
        call.kind = GlCall::kDrawArrays;
        call.a = mode;
        call.first = first;
        call.count = count;
        call.boundTexture = state.bound;
        // GL is asked directly, because this file wraps glEnable but not glDisable and a tracked
        // flag would go stale.
        call.textured = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        call.blendSrc = state.src;
        call.blendDst = state.dst;
        call.vertexPointer = state.vertex.data;
        call.vertexStride = state.vertex.stride;
        call.colorStride = state.color.stride;
        call.texStride = state.tex.stride;
        // Only the layouts the renderer uses are decoded: 2 floats of
        // position, 4 bytes of colour, 2 floats of texture coordinate.
        if (state.vertex.size == 2 && state.vertex.type == GL_FLOAT && state.color.size == 4 &&
            state.color.type == GL_UNSIGNED_BYTE && state.tex.size == 2 && state.tex.type == GL_FLOAT) {
            // Copies the values now, since the caller may refill or free its arrays after the
            // draw. The sizes 8 and 4 passed to At matter only when a stride is 0.
            for (GLsizei i = 0; i < count; ++i) {
                gfxtest::RecordedVertex v;
                const float* pos = reinterpret_cast<const float*>(gfxtest::At(state.vertex, first + i, 8));
                const float* uv = reinterpret_cast<const float*>(gfxtest::At(state.tex, first + i, 8));
                memcpy(v.color, gfxtest::At(state.color, first + i, 4), 4);
                v.x = pos[0];
                v.y = pos[1];
                v.u = uv[0];
                v.v = uv[1];
                call.vertices.push_back(v);
            }
        }
        state.calls.push_back(call);
    }
    // The real draw still takes place, so recorded tests can check pixels as well.
    real(mode, first, count);
}

}  // extern "C"
