// 10 000 sprites of one atlas, moved every frame through the display tree,
// rendered and flushed headless. Reports per frame: draw calls (one run, so
// 1), microseconds spent in the tree's render and in the renderer's flush,
// and heap allocations in steady state, split by phase.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BlaBinary.h"
#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "EglView.h"
#include "LinuxPlatform.h"
#include "MyBlaPlayer.h"
#include "MyContext.h"
#include "TestDiskFile.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "TreeItemRoot.h"
#include "TreeItemShape.h"
#include "BenchSymbols.h"
#include "GameShell.h"

// --- counting ------------------------------------------------------------------

namespace {
// Constant-initialised, so it is ready for allocations made before main. Atomic because any thread
// may allocate. It is never reset, so a phase is measured as the difference of two readings.
std::atomic<unsigned long> g_allocations {0};
std::atomic<unsigned long> g_drawCalls {0};
}  // namespace

// Allocations are counted on the way into the C heap, which also serves
// operator new; the driver's own allocations inside a draw call are left out,
// since they are not the engine's.
namespace {
// A depth rather than a flag, and one per thread: an allocation on another thread is still counted
// while this one is inside a draw call.
thread_local int t_inDriver = 0;
}

extern "C" {
// glibc's own entry points. Forwarding to them keeps the replacements below from calling
// themselves, and the blocks still come from the heap that the unreplaced free() expects.
void* __libc_malloc(size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_calloc(size_t n, size_t size);

void* malloc(size_t size)
{
    if (!t_inDriver)
        ++g_allocations;
    return __libc_malloc(size);
}

// Counts as one allocation whether the block grows in place or moves, so a growing vector and a
// growing C buffer both show up.
void* realloc(void* p, size_t size)
{
    if (!t_inDriver)
        ++g_allocations;
    return __libc_realloc(p, size);
}

void* calloc(size_t n, size_t size)
{
    if (!t_inDriver)
        ++g_allocations;
    return __libc_calloc(n, size);
}
}

// The GL driver runs on this thread too; draw calls are counted where the
// renderer makes them.
extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    typedef void (*Fn)(GLenum, GLint, GLsizei);
    // RTLD_NEXT finds the next definition after this one, the GL library's. The static makes the
    // lookup happen once, on the first draw, and before t_inDriver is raised.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glDrawArrays"));
    ++g_drawCalls;
    ++t_inDriver;
    real(mode, first, count);
    --t_inDriver;
}

namespace {

const int kSprites = 10000;
const int kSurfaceW = 960, kSurfaceH = 640;

void WriteText(const std::string& path, const char* text)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fputs(text, f);
        fclose(f);
    }
}

// An atlas with four 16 x 16 frames and a document placing kSprites
// instances of them, alternating, in one key frame of the root.
std::string MakePackage()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return std::string();
    const std::string dir = pattern;
    // mkdir creates one level at a time, so parents come before their children.
    for (const char* d : {"/media", "/media/image", "/media/imagepack"})
        mkdir((dir + d).c_str(), 0755);

    platform::RgbaPicture atlas;
    atlas.width = 64;
    atlas.height = 16;
    // Four bytes per pixel, all 255: every frame is an opaque white square.
    atlas.pixels.assign(64 * 16 * 4, 255);
    platform::WritePngFile((dir + "/media/imagepack/atlas.png").c_str(), atlas);
    WriteText(dir + "/media/imagepack/pack.xml",
              "<packs><list fileName=\"atlas.plist\" root=\"media/image/\"/></packs>");
    std::string plist = "<plist><dict><key>frames</key><dict>";
    for (int i = 0; i < 4; ++i) {
        char frame[512];
        // Frame i starts at x = i * 16, so f2.png is {{32,0},{16,16}} and the four frames exactly
        // fill the 64 pixel width.
        snprintf(frame, sizeof(frame),
                 "<key>f%d.png</key><dict><key>frame</key><string>{{%d,0},{16,16}}</string>"
                 "<key>offset</key><string>{0,0}</string>"
                 "<key>sourceColorRect</key><string>{{0,0},{16,16}}</string>"
                 "<key>sourceSize</key><string>{16,16}</string></dict>",
                 i, i * 16);
        plist += frame;
    }
    plist += "</dict><key>metadata</key><dict><key>textureFileName</key><string>atlas.png</string>"
             "<key>size</key><string>{64,16}</string></dict></dict></plist>";
    WriteText(dir + "/media/imagepack/atlas.plist", plist.c_str());

    bla::BlaData* data = new bla::BlaData();
    data->fps = 60.0f;
    data->rcBack = boo::TSRECT<float>(0.0f, 0.0f, float(kSurfaceW), float(kSurfaceH));
    bla::ISymbol* frames[4];
    // The symbol names match the frame keys in the plist, f0.png to f3.png. The raw pointers in
    // frames are only used while data is alive.
    for (int i = 0; i < 4; ++i) {
        bench::Image* image = new bench::Image();
        char name[32];
        snprintf(name, sizeof(name), "f%d.png", i);
        image->fileName_ = name;
        image->SetName(name);
        bla::SYMBOL_HEADER header;
        strcpy(header.name, name);
        header.symbolType = bla::SYMBOL_TYPE_IMAGE;
        data->symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(image)));
        frames[i] = image;
    }
    bla::SceneEntry* scene = new bla::SceneEntry();
    bla::LayerEntry* layer = new bla::LayerEntry();
    bla::FrameEntry* key = new bla::FrameEntry();
    key->frame_.length = 1;
    // Spreads the sprites without a random source, so every run draws the same picture. Sprite 30
    // lands at x = 1110 % 960 = 150, y = 1590 % 640 = 310 and uses f2.png. Positions and frames
    // repeat every 1920 sprites, so some lie exactly on top of each other.
    for (int i = 0; i < kSprites; ++i) {
        bla::SHAPE_SYMBOL s;
        s.x = float((i * 37) % kSurfaceW);
        s.y = float((i * 53) % kSurfaceH);
        s.symbolId = frames[i % 4];
        key->shapes_.push_back(new bla::ShapeEntry(&s));
    }
    layer->frames_.push_back(key);
    scene->layers_.push_back(layer);
    data->scenes_.push_back(scene);
    {
        testsupport::DiskFile file(dir + "/velmora.bla");
        bla::SaveFile(&file, data, 0);
    }
    delete data;
    return dir;
}

// Used as Start(), then Frame() any number of times, then Stop(). There is no destructor to clean
// up, so Stop() has to be called after a failed Start() too.
struct Session {
    platform::EglView view;
    MyBlaPlayer* player = nullptr;
    BlaRenderer renderer;
    std::string package;

    bool Start()
    {
        package = MakePackage();
        if (package.empty())
            return false;
        platform::InstallLinuxServices(platform::kSoundSilent);
        if (!view.Create(kSurfaceW, kSurfaceH))
            return false;
        platform::RegisterHostView(&view);
        view.SetFrameSize(float(kSurfaceW), float(kSurfaceH));
        platform::AttachGLView(&view);
        // The document is loaded by its bare name below, so the package directory is set before
        // the context and the player come up.
        ResourceFiles::SetResourcePath(package.c_str(), 0);
        CMyContext::Initialize();
        player = new MyBlaPlayer(nullptr);
        player->Load("velmora.bla");
        player->SetViewport(boo::TPOINT<float>(1.0f, -1.0f), 0.0f, boo::TPOINT<float>(0.0f, float(kSurfaceH)));
        // The GL state the shell sets up.
        glViewport(0, 0, kSurfaceW, kSurfaceH);
        GameShell::ApplyProjection(float(kSurfaceW), float(kSurfaceH));
        GameShell::ApplyDrawingState();
        // A document that loaded only partly would give flattering numbers, so the run counts only
        // if the root shows every sprite.
        return player->GetRoot()->GetDisplayList().size() == size_t(kSprites);
    }

    void Stop()
    {
        // The player goes first, while the view and its GL context still exist.
        delete player;
        player = nullptr;
        platform::DetachGLView();
        view.Destroy();
        const std::string cmd = "rm -rf '" + package + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", package.c_str());
    }

    // One frame: every sprite moves, the tree ticks, renders and flushes.
    void Frame(int frame, double& renderUs, double& flushUs, double& submitUs, unsigned long& renderAllocs,
               unsigned long& flushAllocs, unsigned long& drawCalls)
    {
        const std::vector<bla::TreeItemShape*>& shapes = player->GetRoot()->GetDisplayList();
        // The step is added to the current position, so the sprites swing instead of drifting
        // away: frame 10 moves them by about 0.96, and over a half wave of some 63 frames they
        // travel about 80 units before turning back.
        const float dx = std::sin(frame * 0.05f) * 2.0f;
        for (bla::TreeItemShape* shape : shapes)
            shape->SetPos(shape->GetX() + dx, shape->GetY());
        // Moving and ticking come before the first reading, so they are in the benchmark's own
        // iteration time but not in the render or flush figures.
        player->Run(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        const unsigned long a0 = g_allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        player->Render(&renderer);
        const auto t1 = std::chrono::steady_clock::now();
        const unsigned long a1 = g_allocations.load();
        // Read after Render(), so only draw calls issued by Flush() are reported.
        const unsigned long d0 = g_drawCalls.load();
        renderer.Flush();
        // Taken before glFinish(), which does not raise t_inDriver: allocations made while waiting
        // for the pixels would otherwise be charged to the flush.
        const unsigned long a2 = g_allocations.load();
        const auto ts = std::chrono::steady_clock::now();
        glFinish();  // llvmpipe draws lazily: the flush is done when the pixels are
        const auto t2 = std::chrono::steady_clock::now();

        renderUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
        // Runs to t2 and so includes the submit time below; the difference between the two is the
        // wait in glFinish().
        flushUs = std::chrono::duration<double, std::micro>(t2 - t1).count();
        submitUs = std::chrono::duration<double, std::micro>(ts - t1).count();
        renderAllocs = a1 - a0;
        flushAllocs = a2 - a1;
        drawCalls = g_drawCalls.load() - d0;
    }
};

void BM_TenThousandSprites(benchmark::State& state)
{
    Session session;
    if (!session.Start()) {
        state.SkipWithError("no headless GL or the sprite document did not load");
        session.Stop();
        return;
    }
    double renderUs = 0, flushUs = 0, submitUs = 0;
    unsigned long renderAllocs = 0, flushAllocs = 0, drawCalls = 0;
    // Warm-up: textures upload, queues and the vertex buffer reach their size.
    int frame = 0;
    unsigned long firstFrameAllocs = 0;
    // The counter carries on into the timed loop, which starts at frame 5 and continues the same
    // motion.
    for (; frame < 5; ++frame) {
        session.Frame(frame, renderUs, flushUs, submitUs, renderAllocs, flushAllocs, drawCalls);
        if (frame == 0)
            firstFrameAllocs = renderAllocs + flushAllocs;
    }

    double sumRender = 0, sumFlush = 0, sumSubmit = 0;
    unsigned long sumRenderAllocs = 0, sumFlushAllocs = 0, maxDraw = 0, frames = 0;
    for (auto _ : state) {
        session.Frame(frame++, renderUs, flushUs, submitUs, renderAllocs, flushAllocs, drawCalls);
        sumRender += renderUs;
        sumFlush += flushUs;
        sumSubmit += submitUs;
        sumRenderAllocs += renderAllocs;
        sumFlushAllocs += flushAllocs;
        // The worst frame, not the mean: a single frame split into two runs reports 2, where an
        // average over 200 frames would hide it as 1.005.
        if (drawCalls > maxDraw)
            maxDraw = drawCalls;
        ++frames;
    }
    // Without a completed iteration the averages would divide by zero.
    if (frames) {
        state.counters["sprites"] = kSprites;
        state.counters["draw_calls_per_frame"] = double(maxDraw);
        state.counters["render_us"] = sumRender / frames;
        // Submitting the batch, and until llvmpipe has drawn it.
        state.counters["flush_submit_us"] = sumSubmit / frames;
        state.counters["flush_us"] = sumFlush / frames;
        // Shows the counter at work: the first frame decodes the atlas and
        // grows the queues.
        state.counters["allocs_first_frame"] = double(firstFrameAllocs);
        // Converted before dividing, so that one stray allocation in 200 frames shows as 0.005 and
        // not as 0.
        state.counters["allocs_render_per_frame"] = double(sumRenderAllocs) / frames;
        state.counters["allocs_flush_per_frame"] = double(sumFlushAllocs) / frames;
    }
    session.Stop();
}

}  // namespace

// With a fixed count the library does not call the function repeatedly to find one, which would
// rebuild the package and the GL context each time.
BENCHMARK(BM_TenThousandSprites)->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();
