// velmora: the desktop player. It drives the game shell through the same
// bridge calls the Java side makes on a device (paths, surface, frame,
// touches, pause/resume), in an SDL2 window or headless on an EGL pbuffer.

#include <GLES/gl.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "BlaTypes.h"
#include "ConsolePlayer.h"
#include "EglView.h"
#include "ErrorPanel.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "Options.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "SdlView.h"
#include "StderrLog.h"
#include "TouchScript.h"
#include "DocumentCheck.h"
#include "LasEnvironment.h"
#include "PhysicsApiDescription.h"
#include "XmlModule.h"

namespace {

const char kProgram[] = "velmora";
const char kFirstDocument[] = "velmora.bla";
const long kHeadlessDefaultFrames = 180;

// Platform log lines below the threshold are dropped: the bridge logs every
// touch at debug priority, which drowns a console.
class ThresholdLog : public platform::ILog {
public:
    explicit ThresholdLog(platform::LogPriority threshold) : threshold_(threshold) {}
    void Write(platform::LogPriority priority, const char* tag, const char* message) override {
        if (priority >= threshold_) out_.Write(priority, tag, message);
    }

private:
    platform::LogPriority threshold_;
    platform::StderrLog out_;
};

int Fail(const std::string& message) {
    fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ExecutableDir() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return std::string();
    buffer[n] = '\0';
    std::string path(buffer);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The demo package sits next to the executable in the build tree; an
// installed copy is found through the path the build recorded.
std::string FindDemoPackage() {
    const std::string beside = ExecutableDir() + "/demo/package";
    if (PathExists(beside + "/" + kFirstDocument)) return beside;
#ifdef VELMORA_DEMO_PACKAGE
    if (PathExists(std::string(VELMORA_DEMO_PACKAGE) + "/" + kFirstDocument))
        return VELMORA_DEMO_PACKAGE;
#endif
    return std::string();
}

// The error panel over the stage. While it is shown, the next press (a click,
// a key other than Escape, a scripted touch) only dismisses it; the rest of
// that press does not reach the game either.
platform::ErrorPanel g_panel;
bool g_pressDismissed = false;

bool DismissPanel() {
    if (!g_panel.IsShown()) return false;
    g_panel.Dismiss();
    g_pressDismissed = true;
    return true;
}

// "level.bla" names one document rather than a package folder or zip.
bool IsDocumentFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || path.size() < 4) return false;
    return strcasecmp(path.c_str() + path.size() - 4, ".bla") == 0;
}

void DeliverTouch(const velmora::TouchEvent& event) {
    if (g_pressDismissed) {
        if (event.kind == velmora::kTouchUp) g_pressDismissed = false;
        return;
    }
    if (event.kind == velmora::kTouchDown && DismissPanel()) return;
    switch (event.kind) {
    case velmora::kTouchDown:
        bridge::TouchBegan(event.pointer, event.x, event.y);
        break;
    case velmora::kTouchMove:
        bridge::TouchesMoved(1, &event.pointer, &event.x, &event.y);
        break;
    case velmora::kTouchUp:
        bridge::TouchEnded(event.pointer, event.x, event.y);
        break;
    }
}

// A minimised window is the activity in the background: the music pauses and
// no frames are made, as on a device, until the window comes back.
bool g_minimized = false;

// Window events: the left button is pointer 0. Returns false on quit.
bool PumpWindowEvents(platform::SdlView& view) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) return false;
            if (!event.key.repeat && DismissPanel()) {
                g_pressDismissed = false;
                break;
            }
            bridge::KeyDown(int(event.key.keysym.sym));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            int windowW = 1, windowH = 1, drawW = 1, drawH = 1;
            SDL_GetWindowSize(view.GetWindow(), &windowW, &windowH);
            view.GetDrawableSize(drawW, drawH);
            const float sx = windowW > 0 ? float(drawW) / float(windowW) : 1.0f;
            const float sy = windowH > 0 ? float(drawH) / float(windowH) : 1.0f;
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && DismissPanel()) break;
            if (g_pressDismissed) {
                if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) g_pressDismissed = false;
                break;
            }
            if (event.type == SDL_MOUSEMOTION) {
                if (!(event.motion.state & SDL_BUTTON_LMASK)) break;
                const int id = 0;
                const float x = float(event.motion.x) * sx, y = float(event.motion.y) * sy;
                bridge::TouchesMoved(1, &id, &x, &y);
            } else if (event.button.button == SDL_BUTTON_LEFT) {
                const float x = float(event.button.x) * sx, y = float(event.button.y) * sy;
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    bridge::TouchBegan(0, x, y);
                else
                    bridge::TouchEnded(0, x, y);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                view.UpdateFrameSize();
                float w = 0.0f, h = 0.0f;
                view.GetFrameSize(w, h);
                bridge::SurfaceChanged(int(w), int(h));
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                if (!g_minimized) bridge::Pause();
                g_minimized = true;
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                if (g_minimized) bridge::Resume();
                g_minimized = false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The script interface, from the tables the runtime registers it with.
void PrintApi() {
    las::ApiList api;
    bla::lasDescribeEnvironment(api);
    physics::DescribeApi(api);
    xmlmodule::DescribeApi(api);
    fputs(api.Format().c_str(), stdout);
}

// A game that cannot start in a window shows why in the window, until the
// developer closes it or presses a key.
void ShowStartFailure(platform::SdlView& window, const std::string& message) {
    g_panel.Dismiss();
    g_panel.SetHint("the game cannot start: press a key or close the window");
    g_panel.AddLine(message.c_str());
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) return;
        }
        float w = 0.0f, h = 0.0f;
        window.GetFrameSize(w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_panel.Draw(int(w), int(h));
        window.SwapBuffers();
        SDL_WaitEventTimeout(nullptr, 100);
        window.UpdateFrameSize();
    }
}

}  // namespace

int main(int argc, char** argv) {
    velmora::Options options;
    std::string error;
    if (!velmora::ParseOptions(argc, argv, options, error)) {
        fprintf(stderr, "%s: %s (see --help)\n", kProgram, error.c_str());
        return 2;
    }
    if (options.help) {
        velmora::PrintUsage(kProgram);
        return 0;
    }
    if (options.api) {
        PrintApi();
        return 0;
    }

    velmora::TouchScript touches;
    if (!options.inputFile.empty() && !touches.Load(options.inputFile.c_str(), error))
        return Fail(error);

    std::string package = options.package;
    if (package.empty()) {
        package = FindDemoPackage();
        if (package.empty()) return Fail("the built-in demo package was not found (build the demo target)");
    } else if (!PathExists(package)) {
        return Fail("package not found: " + package);
    }
    // A document file is played from its folder, as that folder's first document.
    std::string firstDocument = kFirstDocument;
    if (IsDocumentFile(package)) {
        const size_t slash = package.rfind('/');
        firstDocument = slash == std::string::npos ? package : package.substr(slash + 1);
        package = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : package.substr(0, slash);
    }

    const bool windowed = !options.headless && platform::SdlView::IsDisplayAvailable();
    long frames = options.frames;
    long lastShot = 0;
    for (const velmora::Shot& shot : options.shots) {
        if (shot.frame < 1) return Fail("--shot frames count from 1");
        lastShot = std::max(lastShot, shot.frame);
    }
    if (frames < 0 && !windowed) frames = std::max(kHeadlessDefaultFrames, lastShot);
    if (frames >= 0 && lastShot > frames)
        return Fail("--shot " + std::to_string(lastShot) + " lies after the last frame " +
                    std::to_string(frames));

    // Static: whatever still logs during teardown must find it alive.
    static ThresholdLog log(options.verbose ? platform::kLogVerbose : platform::kLogWarn);
    platform::InstallLinuxServices(windowed ? platform::kSoundSdlMixer : platform::kSoundSilent, &log);

    platform::SdlView window;
    platform::EglView pbuffer;
    platform::IGLView* view = nullptr;
    if (windowed) {
        if (!window.Create(kProgram, options.width, options.height))
            return Fail("cannot open a GL ES 1.1 window");
        // Unpaced frames do not wait for the display either.
        SDL_GL_SetSwapInterval(options.unpaced ? 0 : 1);
        view = &window;
    } else {
        if (!pbuffer.Create(options.width, options.height))
            return Fail("cannot create a headless GL ES 1.1 surface (EGL surfaceless)");
        view = &pbuffer;
    }

    velmora::ConsolePlayer::SetTraceEnabled(options.trace);
    velmora::ConsolePlayer::SetErrorPanel(&g_panel);
    GameShell* shell = GameShell::GetInstance();
    shell->SetPlayerFactory(&velmora::ConsolePlayer::Create);
    shell->SetDeferredPresent(!options.lowLatency);
    window.SetSplitPresent(!options.lowLatency);
    shell->SetScriptTimeout(options.scriptTimeout);
    shell->SetScriptMemoryLimit(size_t(options.scriptMemoryMiB) << 20);
    shell->SetFirstDocument(firstDocument.c_str());

    // The same order as on a device: paths first, then the first surface,
    // which attaches the view and starts the game.
    bridge::SetPaths("", package.c_str(), options.archiveOffset);
    // The bridge sets the same folder when the surface comes; setting it now
    // lets a package without a first document be refused before anything runs.
    SetRelativePath("assets");
    {
        unsigned long size = 0;
        unsigned char* first = GetFileData(firstDocument.c_str(), "rb", &size);
        delete[] first;
        // An offset that finds no archive would otherwise quietly play the
        // zip's copy of the content instead.
        const std::string archive = ResourceFiles::DescribeArchiveProblem();
        if (!first || !archive.empty()) {
            const std::string why = archive.empty() ? ResourceFiles::DescribeUnreadable(firstDocument.c_str()) : archive;
            const std::string message =
                why.empty() ? std::string("the package has no first document \"") + firstDocument + "\": " + package
                            : "the package " + package + " cannot be read: " + why;
            const int status = Fail(message);
            if (windowed) ShowStartFailure(window, message);
            platform::SetLog(nullptr);
            return status;
        }
    }
    platform::RegisterHostView(view);
    float surfaceW = 0.0f, surfaceH = 0.0f;
    view->GetFrameSize(surfaceW, surfaceH);
    // Errors of the start-up wait until it is clear whether the game started:
    // a first document the player refuses is one line, not a report and a line.
    velmora::ConsolePlayer::HoldErrors();
    bridge::SurfaceCreated(int(surfaceW), int(surfaceH));

    int status = 0;
    // A document that does not load completely stays attached to the player
    // with whatever was read, so whether it loaded is asked of the file itself;
    // a complete document the player refuses leaves the player without one.
    if (!velmora::CheckFirstDocument(firstDocument.c_str(), error)) {
        velmora::ConsolePlayer::TakeErrors();
        status = Fail(error);
        if (windowed) ShowStartFailure(window, error);
    } else if (!shell->GetPlayer() || !shell->GetPlayer()->GetData()) {
        const std::vector<std::string> reported = velmora::ConsolePlayer::TakeErrors();
        const std::string message = reported.empty() ? std::string("the first document \"") + firstDocument +
                                                           "\" cannot be shown"
                                                     : reported.front();
        status = Fail(message);
        if (windowed) ShowStartFailure(window, message);
    } else {
        velmora::ConsolePlayer::ReleaseErrors();
        // It plays, but shows nothing of itself.
        if (shell->GetPlayer()->GetData()->scenes_.empty())
            fprintf(stderr, "%s: warning: the first document \"%s\" has no scenes: only its background is shown\n",
                    kProgram, firstDocument.c_str());
        for (const std::string& line : velmora::LintFirstDocument(firstDocument.c_str()))
            velmora::ConsolePlayer::Report(line.c_str());
        const bool fixed = !windowed || options.fixedStep || options.unpaced;
        std::chrono::steady_clock::time_point statsStart;
        long statsFrames = 0;
        unsigned long statsDrawn = 0;
        long long clockMs = 0;
        const Uint64 startTicks = SDL_GetTicks64();
        Uint64 paceTicks = startTicks;
        Uint64 lastTicks = startTicks;
        // A window is double-buffered: after a swap the back buffer holds no
        // defined picture, so a frame that draws nothing is not presented, and
        // its shot is the last picture drawn, kept from before that swap.
        platform::RgbaPicture shown;
        bool haveShown = false;
        for (long frame = 1; frames < 0 || frame <= frames; ++frame) {
            if (windowed && !PumpWindowEvents(window)) break;
            if (windowed && g_minimized) {
                // The time away is not played: the clocks resume where they were.
                const Uint64 before = SDL_GetTicks64();
                SDL_WaitEventTimeout(nullptr, 100);
                const Uint64 away = SDL_GetTicks64() - before;
                paceTicks += away;
                lastTicks += away;
                --frame;
                continue;
            }
            if (frame == options.statsWarmup + 1) {
                statsStart = std::chrono::steady_clock::now();
                statsDrawn = shell->GetDrawnFrames();
            }
            if (options.statsWarmup >= 0 && frame > options.statsWarmup) ++statsFrames;
            touches.Deliver(frame, DeliverTouch);
            long long elapsed = 0;
            if (fixed) {
                // Whole milliseconds, as the device passes them, without
                // letting the rounding drift from the fixed step.
                const long long now = llround(double(frame) * options.dt * 1000.0);
                elapsed = now - clockMs;
                clockMs = now;
            } else {
                const Uint64 ticks = SDL_GetTicks64();
                elapsed = (long long)(ticks - lastTicks);
                lastTicks = ticks;
            }
            const unsigned long drawnBefore = shell->GetDrawnFrames();
            bridge::Frame(elapsed);
            const bool drew = shell->GetDrawnFrames() != drawnBefore;
            float w = 0.0f, h = 0.0f;
            view->GetFrameSize(w, h);
            if (drew) g_panel.Draw(int(w), int(h));
            if (windowed && drew && frame <= lastShot)
                haveShown = platform::ReadScreenshot(int(w), int(h), shown);
            for (const velmora::Shot& shot : options.shots) {
                if (shot.frame != frame) continue;
                const bool written = windowed && haveShown
                                         ? platform::WritePngFile(shot.file.c_str(), shown)
                                         : platform::SaveScreenshot(shot.file.c_str(), int(w), int(h));
                if (!written) status = Fail("cannot write " + shot.file);
            }
            if (!windowed) {
                // A drawn picture is finished before long: llvmpipe's rasteriser
                // threads otherwise keep queueing frames' scenes, and a long
                // headless run grows by tens of kilobytes a frame. A deferring
                // shell finishes it at the start of the next frame.
                if (drew && !shell->IsDeferredPresent()) view->SwapBuffers();
                continue;
            }
            if (!drew)
                shell->PresentPending();
            else if (!shell->IsDeferredPresent())
                view->SwapBuffers();
            if (options.unpaced) continue;
            // Frames are paced to the step on the clock, whether or not they
            // drew (a frame between ticks returns at once, swaps wait for the
            // display); a long stall is not made up in a burst.
            const Uint64 due = paceTicks + Uint64(llround(double(frame) * options.dt * 1000.0));
            const Uint64 now = SDL_GetTicks64();
            if (due > now)
                SDL_Delay(Uint32(due - now));
            else if (now - due > 250)
                paceTicks += now - due;
        }
        shell->PresentPending();
        if (statsFrames > 0) {
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - statsStart).count();
            printf("velmora: %ld frames (%lu drawn), %.3f ms/frame\n", statsFrames,
                   shell->GetDrawnFrames() - statsDrawn, ms / double(statsFrames));
            fflush(stdout);
        }
    }

    bridge::ResetTouches();
    shell->DestroyPlayer();
    velmora::ConsolePlayer::FlushErrors();
    velmora::ConsolePlayer::SetErrorPanel(nullptr);
    platform::DetachGLView();
    window.Destroy();
    pbuffer.Destroy();
    platform::SetLog(nullptr);
    return status;
}
