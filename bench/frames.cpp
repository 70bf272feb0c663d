// Whole frames of the side-by-side scenes (bench/peers/make_scenes.py), played
// headless through the bridge and the shell exactly as the desktop player
// plays them. Reports per scene the start-up (document load and first frame)
// and the time per frame, both also per element, so the rows from 1 000 to
// 100 000 sprites and shapes show whether the cost per element stays flat;
// and the engine's heap allocations per frame in steady state, which must be
// 0: scripts, ticks, tweens, key-frame actions and rendering reuse what the
// first frames set up. Scripts' own new values (a physics vector is a new
// table by definition, a number turned into a new string) count too, and so
// does Box2D's solver, whose arrays for an island that outgrows its fixed
// 100 KB stack (1 000 boxes in one pile) the physics module keeps from step
// to step.
// The GL driver's own allocations (inside draw, clear, flush and finish, the
// fences that keep pictures in flight, and on its rasteriser threads) are not
// the engine's and are left out.
//
// usage: bench_frames [SCENE...]   (default: every scene)
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EglView.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"

// --- counting ------------------------------------------------------------------------

namespace {
bool g_counting = false;
unsigned long g_allocations = 0;
thread_local bool t_engineThread = false;
thread_local int t_inDriver = 0;

inline void Count()
{
    if (g_counting && t_engineThread && !t_inDriver)
        ++g_allocations;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t)
{
    Count();
}
void OnFree(const volatile void*) { }
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_calloc(size_t n, size_t size);

void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* realloc(void* p, size_t size)
{
    Count();
    return __libc_realloc(p, size);
}

void* calloc(size_t n, size_t size)
{
    Count();
    return __libc_calloc(n, size);
}
}
#endif

// The calls where the driver does its per-frame work.
#define VELMORA_DRIVER_CALL(name, params, args)                                                                        \
    extern "C" void name params                                                                                        \
    {                                                                                                                  \
        typedef void(*Fn) params;                                                                                      \
        static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name));                                                \
        ++t_inDriver;                                                                                                  \
        real args;                                                                                                     \
        --t_inDriver;                                                                                                  \
    }
VELMORA_DRIVER_CALL(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
VELMORA_DRIVER_CALL(glClear, (GLbitfield mask), (mask))
VELMORA_DRIVER_CALL(glFlush, (void), ())
VELMORA_DRIVER_CALL(glFinish, (void), ())
VELMORA_DRIVER_CALL(glBindTexture, (GLenum target, GLuint texture), (target, texture))

// The same for the fences, which return what the driver's call returns.
#define VELMORA_DRIVER_FUNCTION(type, name, params, args)                                                              \
    extern "C" type name params                                                                                        \
    {                                                                                                                  \
        typedef type(*Fn) params;                                                                                      \
        static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name));                                                \
        ++t_inDriver;                                                                                                  \
        const type result = real args;                                                                                 \
        --t_inDriver;                                                                                                  \
        return result;                                                                                                 \
    }
VELMORA_DRIVER_FUNCTION(EGLSync, eglCreateSync, (EGLDisplay display, EGLenum type, const EGLAttrib* attribs),
                        (display, type, attribs))
VELMORA_DRIVER_FUNCTION(EGLint, eglClientWaitSync, (EGLDisplay display, EGLSync sync, EGLint flags, EGLTime timeout),
                        (display, sync, flags, timeout))
VELMORA_DRIVER_FUNCTION(EGLBoolean, eglDestroySync, (EGLDisplay display, EGLSync sync), (display, sync))

namespace {

struct Scene {
    const char* name;
    int warmup;
    int frames;
    int elements;  // sprites or shapes, for the cost per element
};

// Warm-up covers at least one whole loop of every timeline (the tweens loop
// over 50 ticks) so each key frame has been entered once, and the labels'
// texts reaching their longest (tick + i passes 100 at tick 99; 1 000 comes
// after the timed frames): until then a longer text takes a longer buffer;
// and the 1 000 boxes settling into their pile (about 200 steps), while which
// the island keeps growing past the solver arrays kept from the last step.
const Scene kScenes[] = {
    {"sprites-1000", 60, 200, 1000},       {"sprites-10000", 60, 60, 10000},    {"sprites-50000", 60, 10, 50000},
    {"sprites-100000", 20, 10, 100000},    {"shapes-1000", 60, 200, 1000},      {"shapes-10000", 60, 60, 10000},
    {"shapes-100000", 20, 10, 100000},     {"clips-1000", 60, 200, 1000},       {"tweens-1000", 60, 200, 1000},
    {"physics-200", 60, 200, 200},         {"physics-200-reads", 60, 200, 200}, {"physics-1000", 250, 100, 1000},
    {"physics-1000-reads", 250, 100, 1000}, {"labels-500", 100, 200, 500},
};

const long long kStepMs = 20;  // the scenes tick at 50 per second

// Plays one scene in this process; prints one result line.
int PlayScene(const std::string& package, const Scene& scene)
{
    t_engineThread = true;
    platform::InstallLinuxServices(platform::kSoundSilent, nullptr);
    platform::EglView view;
    if (!view.Create(480, 320)) {
        fprintf(stderr, "bench_frames: no headless GL ES 1.1 surface\n");
        return 1;
    }
    GameShell* shell = GameShell::GetInstance();
    shell->SetDeferredPresent(true);
    const auto load = std::chrono::steady_clock::now();
    bridge::SetPaths("", package.c_str(), 0);
    platform::RegisterHostView(&view);
    bridge::SurfaceCreated(480, 320);
    // Start-up: the document load and the first frame, which activates the
    // tree and runs the scripts that add the sprites.
    bridge::Frame(kStepMs);
    shell->PresentPending();
    const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load).count();
    if (!shell->GetPlayer()) {
        fprintf(stderr, "bench_frames: %s did not start\n", scene.name);
        return 1;
    }
    for (int i = 0; i < scene.warmup; ++i)
        bridge::Frame(kStepMs);
    const unsigned long drawnBefore = shell->GetDrawnFrames();
    g_allocations = 0;
    g_counting = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < scene.frames; ++i)
        bridge::Frame(kStepMs);
    shell->PresentPending();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_counting = false;
    const unsigned long drawn = shell->GetDrawnFrames() - drawnBefore;
    const double perFrame = ms / scene.frames;
    printf("| %s | %d | %.1f | %.2f | %.3f | %.3f | %.2f |\n", scene.name, scene.elements, startMs,
           startMs * 1000.0 / scene.elements, perFrame, perFrame * 1000.0 / scene.elements,
           double(g_allocations) / scene.frames);
    fflush(stdout);
    bridge::ResetTouches();
    shell->DestroyPlayer();
    platform::DetachGLView();
    view.Destroy();
    platform::UninstallLinuxServices();
    return drawn == unsigned(scene.frames) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/velmora-frames-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("bench_frames: mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    const std::string make =
        std::string("python3 '") + VELMORA_SOURCE_DIR + "/bench/peers/make_scenes.py' '" + root + "'";
    if (system(make.c_str()) != 0) {
        fprintf(stderr, "bench_frames: cannot write the scenes (%s)\n", make.c_str());
        return 1;
    }
    printf("| scene | elements | start-up ms | start-up µs/element | ms/frame | µs/element/frame | "
           "allocations/frame |\n|---|---|---|---|---|---|---|\n");
    fflush(stdout);
    int status = 0;
    for (const Scene& scene : kScenes) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || strcmp(argv[i], scene.name) == 0;
        if (!wanted)
            continue;
        // One process per scene: the shell and the engine's singletons start
        // clean for each.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(PlayScene(root + "/velmora/" + scene.name, scene));
        int child = 0;
        if (pid < 0 || waitpid(pid, &child, 0) != pid || !WIFEXITED(child) || WEXITSTATUS(child) != 0) {
            printf("| %s | failed | | | | | |\n", scene.name);
            status = 1;
        }
    }
    const std::string clean = "rm -rf '" + root + "'";
    if (system(clean.c_str()) != 0)
        status = 1;
    return status;
}
