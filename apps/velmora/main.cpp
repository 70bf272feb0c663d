// velmora: the desktop player. It drives the game shell through the same
// bridge calls the Java side makes on a device (paths, surface, frame,
// touches, pause/resume), in an SDL2 window or headless on an EGL pbuffer,
// and adds what a developer's workbench needs: a save folder, keys, a
// resizable window, hot reload, frame statistics and input recording.

#include <GLES/gl.h>
#include <SDL.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "ConsolePlayer.h"
#include "DocumentCheck.h"
#include "EglView.h"
#include "ErrorPanel.h"
#include "FrameStats.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "Options.h"
#include "PackageWatcher.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "SdlKeyCodes.h"
#include "SdlView.h"
#include "StatsOverlay.h"
#include "StderrLog.h"
#include "TouchScript.h"
#include "DocumentCheck.h"
#include "LasEnvironment.h"
#include "PhysicsApiDescription.h"
#include "XmlModule.h"
#include "TreeItemRoot.h"

namespace {

const char kProgram[] = "velmora";
const char kFirstDocument[] = "velmora.bla";
const char kDemoName[] = "demo";
const long kHeadlessDefaultFrames = 180;
const int kEscape = 27;
// Display items are counted on every this many drawn frames of the statistics.
const size_t kItemsEvery = 16;

using platform::ThresholdLog;

int Fail(const std::string& message)
{
    fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableDir()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    buffer[n] = '\0';
    std::string path(buffer);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The demo package sits next to the executable in the build tree; an
// installed copy is found through the path the build recorded.
std::string FindDemoPackage()
{
    const std::string beside = ExecutableDir() + "/demo/package";
    if (PathExists(beside + "/" + kFirstDocument))
        return beside;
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

bool DismissPanel()
{
    if (!g_panel.IsShown())
        return false;
    g_panel.Dismiss();
    g_pressDismissed = true;
    return true;
}

// "level.bla" names one document rather than a package folder or zip.
bool IsDocumentFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || path.size() < 4)
        return false;
    return strcasecmp(path.c_str() + path.size() - 4, ".bla") == 0;
}

// The package's file name without its extension, or its folder's name, with
// anything a package name cannot hold turned into '_'.
std::string PackageNameOf(const std::string& package)
{
    std::string path = package;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsFolder(package)) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
    }
    for (char& c : name)
        if (c != '.' && !velmora::IsPackageName(std::string(1, c)))
            c = '_';
    if (!velmora::IsPackageName(name))
        name = "package";
    return name;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// $XDG_DATA_HOME/velmora/NAME; as the XDG convention has it, a relative or
// empty XDG_DATA_HOME is ignored in favour of ~/.local/share.
std::string DefaultDataFolder(const std::string& name)
{
    std::string base;
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home)
            return std::string();
        base = std::string(home) + "/.local/share";
    }
    return base + "/velmora/" + name;
}

// One run of the player: the view, the loop's state and what it writes.
struct Session {
    velmora::Options options;
    GameShell* shell = nullptr;
    platform::SdlView* window = nullptr;
    platform::IGLView* view = nullptr;
    bool windowed = false;
    long frame = 0;
    bool quit = false;
    bool minimized = false;
    FILE* record = nullptr;

    bool HasGame() const { return shell->GetPlayer() && shell->GetPlayer()->GetData(); }

    // Every input of the run passes here: recorded as it is handed on.
    void Deliver(const velmora::TouchEvent& event)
    {
        if (record) {
            velmora::TouchEvent stamped = event;
            stamped.frame = frame;
            fprintf(record, "%s\n", velmora::TouchScript::Format(stamped).c_str());
        }
        // Without a game nothing could handle Escape.
        if (event.kind == velmora::kKeyDown && event.key == kEscape && !HasGame())
            quit = true;
        // The press that dismisses the error panel does not reach the game.
        if (g_pressDismissed) {
            if (event.kind == velmora::kTouchUp)
                g_pressDismissed = false;
            return;
        }
        if (event.kind == velmora::kTouchDown && DismissPanel())
            return;
        velmora::DeliverToBridge(event);
    }

    void Resized()
    {
        if (!window)
            return;
        window->FollowDrawableSize();
        float w = 0.0f, h = 0.0f;
        window->GetFrameSize(w, h);
        bridge::SurfaceChanged(int(w), int(h));
    }
};

// Window coordinates to view pixels (they differ on high-density screens).
void ToViewPixels(const platform::SdlView& view, int x, int y, float& outX, float& outY)
{
    int windowW = 1, windowH = 1, drawW = 1, drawH = 1;
    view.GetWindowSize(windowW, windowH);
    view.GetDrawableSize(drawW, drawH);
    outX = float(x) * (windowW > 0 ? float(drawW) / float(windowW) : 1.0f);
    outY = float(y) * (windowH > 0 ? float(drawH) / float(windowH) : 1.0f);
}

// The inverse of ToViewPixels, for input scripts played into a window.
void ToWindowCoordinates(const platform::SdlView& view, float x, float y, int& outX, int& outY)
{
    int windowW = 1, windowH = 1, drawW = 1, drawH = 1;
    view.GetWindowSize(windowW, windowH);
    view.GetDrawableSize(drawW, drawH);
    outX = int(lroundf(x * (drawW > 0 ? float(windowW) / float(drawW) : 1.0f)));
    outY = int(lroundf(y * (drawH > 0 ? float(windowH) / float(drawH) : 1.0f)));
}

// An input script's event played into a window goes through the window's
// own event queue, as the mouse and keyboard would deliver it. Pointers other
// than 0 have no mouse to stand for them and go to the bridge directly.
void PushAsWindowEvent(Session& session, const velmora::TouchEvent& event)
{
    // The key map and the window's size are read below.
    session.window->WaitPresent();
    SDL_Window* window = session.window->GetWindow();
    SDL_Event e;
    SDL_zero(e);
    const Uint32 windowId = SDL_GetWindowID(window);
    int x = 0, y = 0;
    ToWindowCoordinates(*session.window, event.x, event.y, x, y);
    switch (event.kind) {
    case velmora::kKeyDown:
    case velmora::kKeyUp: {
        const int sym = platform::SdlKeyFromScript(event.key);
        if (sym == SDLK_UNKNOWN) {
            session.Deliver(event);
            return;
        }
        e.type = event.kind == velmora::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = event.kind == velmora::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        break;
    }
    case velmora::kTouchMove:
        if (event.pointer != 0) {
            session.Deliver(event);
            return;
        }
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        break;
    default: {
        const bool touch = event.kind == velmora::kTouchDown || event.kind == velmora::kTouchUp;
        if (touch && event.pointer != 0) {
            session.Deliver(event);
            return;
        }
        const bool down = event.kind == velmora::kTouchDown || event.kind == velmora::kRightDown;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId;
        e.button.button = touch ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        break;
    }
    }
    SDL_PushEvent(&e);
}

// Window events: the left button is pointer 0, the right button the right
// button, keys go to the game with the scripts' key codes.
void PumpWindowEvents(Session& session)
{
    // The last picture may still be on its way into the window: the present
    // thread then pumps the events itself.
    if (session.window)
        session.window->PumpEvents();
    else
        SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        velmora::TouchEvent input {session.frame, velmora::kTouchDown, 0.0f, 0.0f, 0, 0};
        switch (event.type) {
        case SDL_QUIT:
            session.quit = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            if (down && event.key.keysym.sym == SDLK_q && (event.key.keysym.mod & KMOD_CTRL)) {
                session.quit = true;
                break;
            }
            if (event.key.repeat)
                break;
            // A key (other than Escape) while the panel shows only dismisses it.
            if (down && event.key.keysym.sym != SDLK_ESCAPE && DismissPanel()) {
                g_pressDismissed = false;
                break;
            }
            const int code = platform::ScriptKeyFromSdl(event.key.keysym.sym);
            if (code < 0)
                break;
            input.kind = down ? velmora::kKeyDown : velmora::kKeyUp;
            input.key = code;
            session.Deliver(input);
            break;
        }
        case SDL_MOUSEMOTION:
            if (!(event.motion.state & SDL_BUTTON_LMASK))
                break;
            input.kind = velmora::kTouchMove;
            ToViewPixels(*session.window, event.motion.x, event.motion.y, input.x, input.y);
            session.Deliver(input);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT)
                input.kind = down ? velmora::kTouchDown : velmora::kTouchUp;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                input.kind = down ? velmora::kRightDown : velmora::kRightUp;
            else
                break;
            ToViewPixels(*session.window, event.button.x, event.button.y, input.x, input.y);
            session.Deliver(input);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                session.Resized();
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                // A minimised window is the activity in the background: the
                // music pauses and no frames are made until it comes back.
                if (!session.minimized)
                    bridge::Pause();
                session.minimized = true;
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                if (session.minimized)
                    bridge::Resume();
                session.minimized = false;
            }
            break;
        default:
            break;
        }
    }
}

// Why the game did not start, or empty when it did. Start-up errors are
// held until this is known: a first document the player refuses is one
// line, not a report and a line.
std::string StartProblem(GameShell* shell, const std::string& firstDocument)
{
    std::string error;
    if (!velmora::CheckFirstDocument(firstDocument.c_str(), error)) {
        velmora::ConsolePlayer::TakeErrors();
        return error;
    }
    if (!shell->GetPlayer() || !shell->GetPlayer()->GetData()) {
        const std::vector<std::string> reported = velmora::ConsolePlayer::TakeErrors();
        return reported.empty() ? std::string("the first document \"") + firstDocument + "\" cannot be shown"
                                : reported.front();
    }
    velmora::ConsolePlayer::ReleaseErrors();
    return std::string();
}

// Rebuilds the game after a change to the package; what the new start
// reports is shown as at start-up, and a broken package waits for the next
// change.
void ReloadGame(GameShell* shell, const std::string& package, long archiveOffset, const std::string& firstDocument)
{
    bridge::ResetTouches();
    // A rebuilt package may carry a new archive directory at the same offset.
    SetResourcePath(package.c_str(), archiveOffset);
    // The panel shows what the last start reported; the new start reports
    // its own, so the panel stays only as long as the package is broken.
    g_panel.Dismiss();
    g_pressDismissed = false;
    velmora::ConsolePlayer::HoldErrors();
    shell->ReloadGame();
    const std::string problem = StartProblem(shell, firstDocument);
    if (problem.empty())
        return;
    Fail(problem + " (waiting for the next change)");
    g_panel.AddLine(problem.c_str());
}

// Ctrl+C or a kill ends a run like closing its window: the record and the
// statistics are written, the game is torn down.
volatile sig_atomic_t g_stopRequested = 0;

void RequestStop(int)
{
    g_stopRequested = 1;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The script interface, from the tables the runtime registers it with.
void PrintApi()
{
    las::ApiList api;
    bla::lasDescribeEnvironment(api);
    physics::DescribeApi(api);
    xmlmodule::DescribeApi(api);
    fputs(api.Format().c_str(), stdout);
}

// A game that cannot start in a window shows why in the window, until the
// developer closes it or presses a key.
void ShowStartFailure(platform::SdlView& window, const std::string& message)
{
    g_panel.Dismiss();
    g_panel.SetHint("the game cannot start: press a key or close the window");
    g_panel.AddLine(message.c_str());
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN)
                return;
        }
        float w = 0.0f, h = 0.0f;
        window.GetFrameSize(w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_panel.Draw(int(w), int(h));
        window.SwapBuffers();
        window.WaitPresent();
        SDL_WaitEventTimeout(nullptr, 100);
        window.UpdateFrameSize();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Session session;
    velmora::Options& options = session.options;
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

    velmora::TouchScript inputs;
    if (!options.inputFile.empty() && !inputs.Load(options.inputFile.c_str(), error))
        return Fail(error);

    std::string package = options.package;
    std::string packageName = options.packageName;
    if (package.empty()) {
        package = FindDemoPackage();
        if (package.empty())
            return Fail("the built-in demo package was not found (build the demo target)");
        if (packageName.empty())
            packageName = kDemoName;
    } else if (!PathExists(package)) {
        return Fail("package not found: " + package);
    }
    // A document file is played from its folder, as that folder's first document.
    std::string firstDocument = kFirstDocument;
    if (IsDocumentFile(package)) {
        const size_t slash = package.rfind('/');
        firstDocument = slash == std::string::npos ? package : package.substr(slash + 1);
        package = slash == std::string::npos ? std::string(".")
                  : slash == 0               ? std::string("/")
                                             : package.substr(0, slash);
    }
    if (packageName.empty())
        packageName = PackageNameOf(package);
    const std::string dataFolder = options.dataDir.empty() ? DefaultDataFolder(packageName) : Absolute(options.dataDir);

    session.windowed = !options.headless && platform::SdlView::IsDisplayAvailable();
    const bool windowed = session.windowed;
    long frames = options.frames;
    long lastShot = 0;
    for (const velmora::Shot& shot : options.shots) {
        if (shot.frame < 1)
            return Fail("--shot frames count from 1");
        lastShot = std::max(lastShot, shot.frame);
    }
    // A watched headless run goes on until it is stopped, like a window.
    if (frames < 0 && !windowed && !options.watch)
        frames = std::max(kHeadlessDefaultFrames, lastShot);
    if (frames >= 0 && lastShot > frames)
        return Fail("--shot " + std::to_string(lastShot) + " lies after the last frame " + std::to_string(frames));

    velmora::PackageWatcher watcher;
    if (options.watch && !watcher.Start(package, error))
        return Fail(error);
    signal(SIGINT, RequestStop);
    signal(SIGTERM, RequestStop);
    if (!options.recordFile.empty()) {
        session.record = fopen(options.recordFile.c_str(), "w");
        if (!session.record)
            return Fail("cannot write " + options.recordFile);
    }

    // Static: whatever still logs during teardown must find it alive.
    static ThresholdLog log(options.verbose ? platform::kLogVerbose : platform::kLogWarn);
    platform::InstallLinuxServices(windowed ? platform::kSoundSdlMixer : platform::kSoundSilent, &log);

    platform::SdlView window;
    platform::EglView pbuffer;
    if (windowed) {
        if (!window.Create(kProgram, options.width, options.height))
            return Fail("cannot open a GL ES 1.1 window");
        // Unpaced frames do not wait for the display either.
        SDL_GL_SetSwapInterval(options.unpaced ? 0 : 1);
        session.window = &window;
        session.view = &window;
    } else {
        if (!pbuffer.Create(options.width, options.height))
            return Fail("cannot create a headless GL ES 1.1 surface (EGL surfaceless)");
        session.view = &pbuffer;
    }
    platform::IGLView* view = session.view;

    velmora::ConsolePlayer::SetTraceEnabled(!options.quiet);
    velmora::ConsolePlayer::SetErrorPanel(&g_panel);
    GameShell* shell = GameShell::GetInstance();
    session.shell = shell;
    shell->SetPlayerFactory(&velmora::ConsolePlayer::Create);
    shell->SetFitToSurface(options.fit);
    shell->SetDeferredPresent(!options.lowLatency);
    window.SetSplitPresent(!options.lowLatency);
    shell->SetScriptTimeout(options.scriptTimeout);
    shell->SetScriptMemoryLimit(size_t(options.scriptMemoryMiB) << 20);
    shell->SetFirstDocument(firstDocument.c_str());

    // The same order as on a device: paths first, then the first surface,
    // which attaches the view and starts the game.
    bridge::SetPaths(packageName.c_str(), package.c_str(), options.archiveOffset);
    ResourceFiles::SetWriteableFolder(dataFolder.c_str());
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
        if (!options.watch && (!first || !archive.empty())) {
            const std::string why =
                archive.empty() ? ResourceFiles::DescribeUnreadable(firstDocument.c_str()) : archive;
            const std::string message =
                why.empty() ? std::string("the package has no first document \"") + firstDocument + "\": " + package
                            : "the package " + package + " cannot be read: " + why;
            const int status = Fail(message);
            if (windowed)
                ShowStartFailure(window, message);
            platform::SetLog(nullptr);
            return status;
        }
    }
    platform::RegisterHostView(view);
    float surfaceW = 0.0f, surfaceH = 0.0f;
    view->GetFrameSize(surfaceW, surfaceH);
    velmora::ConsolePlayer::HoldErrors();
    bridge::SurfaceCreated(int(surfaceW), int(surfaceH));

    int status = 0;
    std::string problem = StartProblem(shell, firstDocument);
    if (!problem.empty() && options.watch) {
        // Under --watch a broken package is what the developer is fixing.
        Fail(problem + " (waiting for the next change)");
        g_panel.AddLine(problem.c_str());
        problem.clear();
    }
    if (!problem.empty()) {
        status = Fail(problem);
        if (windowed)
            ShowStartFailure(window, problem);
    } else {
        // It plays, but shows nothing of itself.
        if (session.HasGame() && shell->GetPlayer()->GetData()->scenes_.empty())
            fprintf(stderr, "%s: warning: the first document \"%s\" has no scenes: only its background is shown\n",
                    kProgram, firstDocument.c_str());
        for (const std::string& line : velmora::LintFirstDocument(firstDocument.c_str()))
            velmora::ConsolePlayer::Report(line.c_str());
        // The stage's size is known once the first document is read: the
        // surface grows or shrinks to it as a device of that size would have.
        if (options.scale > 0.0 && session.HasGame()) {
            const boo::TSRECT<float>& back = shell->GetPlayer()->GetData()->rcBack;
            const int w = std::max(1, int(lround(back.width * options.scale)));
            const int h = std::max(1, int(lround(back.height * options.scale)));
            if (windowed) {
                window.SetWindowSize(w, h);
                session.Resized();
            } else if (pbuffer.Resize(w, h)) {
                pbuffer.SetDesignSize(float(w), float(h));
                bridge::SurfaceChanged(w, h);
            }
        }
        if (session.record) {
            float w = 0.0f, h = 0.0f;
            view->GetFrameSize(w, h);
            fprintf(session.record, "# velmora input, replay with: --size %dx%d --dt %.9g --input FILE\n", int(w),
                    int(h), options.dt);
        }
        // A recorded run takes the fixed step, so that its replay steps alike.
        const bool fixed = !windowed || options.fixedStep || options.unpaced || session.record;
        const bool paced = (windowed || options.watch) && !options.unpaced;
        std::chrono::steady_clock::time_point statsStart;
        long statsFrames = 0;
        unsigned long statsDrawn = 0;
        velmora::FrameStats stats;
        double displayItems = 0.0;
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
            session.frame = frame;
            if (windowed) {
                inputs.Deliver(frame, [&](const velmora::TouchEvent& e) { PushAsWindowEvent(session, e); });
                PumpWindowEvents(session);
            } else {
                inputs.Deliver(frame, [&](const velmora::TouchEvent& e) { session.Deliver(e); });
            }
            if (session.quit || g_stopRequested)
                break;
            if (windowed && session.minimized) {
                // The time away is not played: the clocks resume where they were.
                window.WaitPresent();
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
            const bool counted = options.statsWarmup >= 0 && frame > options.statsWarmup;
            if (counted)
                ++statsFrames;
            std::string changed;
            if (options.watch && watcher.Poll(changed)) {
                if (options.verbose)
                    fprintf(stderr, "%s: %s changed, reloading\n", kProgram, changed.c_str());
                ReloadGame(shell, package, options.archiveOffset, firstDocument);
            }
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
            const unsigned long callsBefore = GameShell::GetRenderer().GetDrawCalls();
            bridge::Frame(elapsed);
            const bool drew = shell->GetDrawnFrames() != drawnBefore;
            if (bla::TreeItemRoot* root = shell->GetPlayer() ? shell->GetPlayer()->GetRoot() : nullptr) {
                // Escape leaves the game unless a handler took it.
                const std::vector<int> unhandled = root->TakeUnhandledKeyDowns();
                if (std::find(unhandled.begin(), unhandled.end(), kEscape) != unhandled.end())
                    session.quit = true;
            }
            float w = 0.0f, h = 0.0f;
            view->GetFrameSize(w, h);
            if (drew)
                g_panel.Draw(int(w), int(h));
            if (counted) {
                velmora::FrameSample sample;
                const GameShell::FrameCost& cost = shell->GetLastFrameCost();
                sample.tickMs = cost.tickMs;
                sample.renderMs = cost.renderMs;
                sample.flushMs = cost.flushMs;
                sample.drawCalls = double(GameShell::GetRenderer().GetDrawCalls() - callsBefore);
                if (const MyBlaPlayer* player = shell->GetPlayer()) {
                    // The tree walk is the one cost of the statistics that
                    // grows with the scene: a timed run counts now and then.
                    if (drew && stats.DrawnSamples() % kItemsEvery == 0)
                        displayItems = double(velmora::FrameStats::CountDisplayItems(*player));
                    sample.displayItems = displayItems;
                    sample.scriptKb = double(player->GetScriptMemory()) / 1024.0;
                }
                stats.AddFrame(drew, sample, WallSeconds());
            }
            if (windowed && drew && frame <= lastShot)
                haveShown = platform::ReadScreenshot(int(w), int(h), shown);
            for (const velmora::Shot& shot : options.shots) {
                if (shot.frame != frame)
                    continue;
                const bool written = windowed && haveShown
                                         ? platform::WritePngFile(shot.file.c_str(), shown)
                                         : platform::SaveScreenshot(shot.file.c_str(), int(w), int(h));
                if (!written)
                    status = Fail("cannot write " + shot.file);
            }
            if (session.quit)
                break;
            if (!windowed) {
                // A drawn picture is finished before long: llvmpipe's rasteriser
                // threads otherwise keep queueing frames' scenes, and a long
                // headless run grows by tens of kilobytes a frame. A deferring
                // shell finishes it at the start of the next frame.
                if (drew && !shell->IsDeferredPresent())
                    view->SwapBuffers();
            } else {
                if (drew && options.statsWarmup >= 0 && options.statsOverlay)
                    velmora::DrawStatsOverlay(stats.GetOverlayLines(), int(w), int(h));
                if (!drew)
                    shell->PresentPending();
                else if (!shell->IsDeferredPresent())
                    view->SwapBuffers();
            }
            if (!paced)
                continue;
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
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - statsStart).count();
            stats.Print(stdout);
            // Last, one line: timing scripts read it.
            printf("velmora: %ld frames (%lu drawn), %.3f ms/frame\n", statsFrames,
                   shell->GetDrawnFrames() - statsDrawn, ms / double(statsFrames));
            fflush(stdout);
        }
    }

    if (session.record && fclose(session.record) != 0 && status == 0)
        status = Fail("cannot write " + options.recordFile);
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
