// What showing a picture costs the thread that draws: a frame's worth of
// fill (a clear and a few hundred quads) is drawn, flushed to the rasteriser
// and presented, headless (the pbuffer is finished) and in a window (read
// back and copied into the window at once, or by the present thread while
// the next picture is drawn). "present ms" is the caller's time inside the
// present call alone; the window runs need a display (DISPLAY, e.g. Xvfb).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <SDL.h>

#include <chrono>
#include <vector>

#include "EglView.h"
#include "SdlView.h"

namespace {

const int kQuads = 400;

struct Vertex {
    float x, y;
};

// Untextured quads over the whole surface: rasteriser work that a present
// can overlap.
void DrawFrame(int width, int height, int frame)
{
    static std::vector<Vertex> vertices;
    vertices.resize(size_t(kQuads) * 6);
    for (int i = 0; i < kQuads; ++i) {
        const float x = float((i * 37 + frame * 3) % (width - 32));
        const float y = float((i * 53 + frame * 5) % (height - 32));
        const Vertex quad[6] = {{x, y}, {x + 32, y}, {x + 32, y + 32}, {x, y}, {x + 32, y + 32}, {x, y + 32}};
        for (int k = 0; k < 6; ++k)
            vertices[size_t(i) * 6 + size_t(k)] = quad[k];
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.2f, 0.4f, 0.8f, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glFlush();
}

template <typename Present>
void RunFrames(benchmark::State& state, int width, int height, Present present)
{
    typedef std::chrono::steady_clock Clock;
    double presentSeconds = 0.0;
    int frame = 0;
    for (auto _ : state) {
        DrawFrame(width, height, ++frame);
        const Clock::time_point start = Clock::now();
        present();
        presentSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["present ms"] = benchmark::Counter(presentSeconds * 1000.0 / double(state.iterations()));
}

void BM_PresentHeadless(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    platform::EglView view;
    if (!view.Create(width, height)) {
        state.SkipWithError("no EGL pbuffer");
        return;
    }
    RunFrames(state, width, height, [&] { view.SwapBuffers(); });
    view.Destroy();
}

void PresentInWindow(benchmark::State& state, bool split)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    if (!platform::SdlView::IsDisplayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    platform::SdlView view;
    if (!view.Create("velmora present benchmark", width, height) || !view.IsOffscreen()) {
        state.SkipWithError("no off-screen window");
        return;
    }
    view.SetSplitPresent(split);
    RunFrames(state, width, height, [&] {
        view.SwapBuffers();
        // What the player does at the start of every frame.
        view.PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        }
    });
    view.Destroy();
}

void BM_PresentWindowAtOnce(benchmark::State& state)
{
    PresentInWindow(state, false);
}

void BM_PresentWindowThread(benchmark::State& state)
{
    PresentInWindow(state, true);
}

}  // namespace

BENCHMARK(BM_PresentHeadless)->Args({480, 320})->Args({1024, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentWindowAtOnce)->Args({480, 320})->Args({1024, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentWindowThread)->Args({480, 320})->Args({1024, 768})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
