// The batched renderer on its own: 10 000 sprites from one atlas per frame.
// Reports draw calls per frame (one run: must be 1), the time to queue the
// sprites and to flush them, and heap allocations per frame once the queues
// and the vertex buffer have grown (must be 0).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "BlaRenderer.h"
#include "EglView.h"
#include "GLTextureService.h"
#include "Image2D.h"
#include "GameShell.h"

namespace {

const int kSprites = 10000;
const int kWidth = 1024, kHeight = 768;

// Counters fed by the wrappers below. Allocations made inside the GL driver
// are the driver's business and are not counted.
bool g_counting = false;
int g_inDriver = 0;
long g_allocations = 0;
long g_drawCalls = 0;
double g_drawSeconds = 0.0;  // spent inside glDrawArrays

void CountAllocation()
{
    if (g_counting && g_inDriver == 0)
        ++g_allocations;
}

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct DriverScope {
    DriverScope() { ++g_inDriver; }
    ~DriverScope() { --g_inDriver; }
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));

// Under the sanitizer every allocation, C or C++, passes its allocator, and
// replacing operator new would mix allocators with the driver's libraries.
namespace {
void OnMalloc(const volatile void*, size_t)
{
    CountAllocation();
}
void OnFree(const volatile void*) { }
[[maybe_unused]] const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// Heap allocations of the C++ side. The replacement pair is malloc/free,
// which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    CountAllocation();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

// And of the C side: the renderer's vertex buffer comes from malloc.
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
#endif

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    DriverScope scope;
    ++g_drawCalls;
    const auto start = std::chrono::steady_clock::now();
    real(mode, first, count);
    g_drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
void glBlendFunc(GLenum s, GLenum d)
{
    static auto real = Real<void (*)(GLenum, GLenum)>("glBlendFunc");
    DriverScope scope;
    real(s, d);
}
void glBindTexture(GLenum target, GLuint name)
{
    static auto real = Real<void (*)(GLenum, GLuint)>("glBindTexture");
    DriverScope scope;
    real(target, name);
}
void glEnable(GLenum cap)
{
    static auto real = Real<void (*)(GLenum)>("glEnable");
    DriverScope scope;
    real(cap);
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    static auto real = Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glVertexPointer");
    DriverScope scope;
    real(size, type, stride, p);
}
void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    static auto real = Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glColorPointer");
    DriverScope scope;
    real(size, type, stride, p);
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* p)
{
    static auto real = Real<void (*)(GLint, GLenum, GLsizei, const void*)>("glTexCoordPointer");
    DriverScope scope;
    real(size, type, stride, p);
}

}  // extern "C"

namespace {

typedef boo::TPOINT<float> P;

struct Sprite {
    P pos[4];
    P uv[4];
    unsigned long color;
};

// The GL context, the atlas and the frame's sprites, made once.
struct Scene {
    platform::EglView view;
    platform::GLTextureService textures;
    Image2D atlas;
    std::vector<Sprite> sprites;
    bool ok = false;

    Scene()
    {
        if (!view.Create(kWidth, kHeight))
            return;
        glViewport(0, 0, kWidth, kHeight);
        GameShell::ApplyProjection(float(kWidth), float(kHeight));
        GameShell::ApplyDrawingState();

        platform::Image image;
        image.Reset(256, 256, true, 8, true);
        for (size_t i = 0; i < image.GetDataSize(); ++i)
            image.GetData()[i] = static_cast<unsigned char>(i * 31);
        atlas.pTexture = textures.CreateTexture(image);
        if (!atlas.pTexture)
            return;
        atlas.width = atlas.height = 256;
        atlas.maxS = atlas.maxT = 1.0f;

        srand48(7);
        sprites.resize(kSprites);
        for (Sprite& s : sprites) {
            const float x = float(drand48() * (kWidth - 32)), y = float(drand48() * (kHeight - 32));
            const float u = float(int(drand48() * 8)) / 8.0f, v = float(int(drand48() * 8)) / 8.0f;
            s.pos[0] = P(x, y + 32);
            s.pos[1] = P(x + 32, y + 32);
            s.pos[2] = P(x + 32, y);
            s.pos[3] = P(x, y);
            s.uv[0] = P(u, v);
            s.uv[1] = P(u + 0.125f, v);
            s.uv[2] = P(u + 0.125f, v + 0.125f);
            s.uv[3] = P(u, v + 0.125f);
            s.color = 0xFFFFFFFF;
        }
        ok = true;
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void Queue(BlaRenderer& renderer, const Scene& scene)
{
    for (const Sprite& s : scene.sprites)
        renderer.DrawTexture(const_cast<Image2D*>(&scene.atlas), s.pos, s.uv, s.color);
}

// Queue and flush: the whole renderer cost of a frame, without waiting for
// the rasteriser.
void BM_RenderAndFlush10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BlaRenderer renderer;
    // Two warm-up frames grow the queue and the vertex buffer; the first
    // one's count shows that the counting sees the renderer's allocations.
    g_allocations = 0;
    for (int i = 0; i < 2; ++i) {
        g_counting = i == 0;
        Queue(renderer, scene);
        renderer.Flush();
        g_counting = false;
    }
    state.counters["allocations_first_frame"] = double(g_allocations);
    glFinish();
    long frames = 0;
    g_allocations = 0;
    g_drawCalls = 0;
    for (auto _ : state) {
        g_counting = true;
        Queue(renderer, scene);
        renderer.Flush();
        g_counting = false;
        ++frames;
        // The rasteriser's work is not the renderer's; keep it out of the
        // next frame's time.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draw_calls_per_frame"] = double(g_drawCalls) / double(frames);
    state.counters["allocations_per_frame"] = double(g_allocations) / double(frames);
    state.counters["sprites"] = kSprites;
    if (g_drawCalls != frames)
        state.SkipWithError("one atlas must draw in one call per frame");
    if (g_allocations != 0)
        state.SkipWithError("steady-state frames must not allocate");
}
BENCHMARK(BM_RenderAndFlush10k)->Unit(benchmark::kMicrosecond);

// Queueing alone: what the shape renderers pay per frame.
void BM_Render10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BlaRenderer renderer;
    Queue(renderer, scene);
    renderer.Flush();
    glFinish();
    for (auto _ : state) {
        Queue(renderer, scene);
        state.PauseTiming();
        renderer.Flush();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_Render10k)->Unit(benchmark::kMicrosecond);

// Flushing alone: vertex building and the draw call.
void BM_Flush10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BlaRenderer renderer;
    Queue(renderer, scene);
    renderer.Flush();
    glFinish();
    g_drawSeconds = 0.0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Queue(renderer, scene);
        glFinish();
        state.ResumeTiming();
        renderer.Flush();
        ++frames;
    }
    state.counters["sprites"] = kSprites;
    // Most of a flush is the driver taking the vertex arrays in glDrawArrays;
    // the rest is the renderer building them.
    state.counters["us_in_glDrawArrays"] = g_drawSeconds * 1e6 / double(frames);
}
BENCHMARK(BM_Flush10k)->Unit(benchmark::kMicrosecond);

// The same frame with the rasteriser's time included (llvmpipe), for scale.
void BM_FrameWithRaster10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BlaRenderer renderer;
    for (auto _ : state) {
        Queue(renderer, scene);
        renderer.Flush();
        glFinish();
    }
}
BENCHMARK(BM_FrameWithRaster10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
