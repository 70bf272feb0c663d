// velmora in the browser: the desktop player's options, console and touch
// scripts, on a WebGL canvas. The page writes the package zip into the
// virtual file system and calls main; the browser's frame callback then
// drives the same bridge calls the Java side makes on a device. There is no
// blocking loop: main returns and every frame is one callback.

#include <SDL.h>
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unzip.h>

#include "BlaTypes.h"
#include "ConsolePlayer.h"
#include "DocumentCheck.h"
#include "ErrorPanel.h"
#include "GLTextureService.h"
#include "GameShell.h"
#include "Options.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "PngImageDecoder.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "SdlKeyCodes.h"
#include "SdlMixerSoundEngine.h"
#include "SdlView.h"
#include "SilentSoundEngine.h"
#include "StderrLog.h"
#include "TouchScript.h"

namespace {

const char kProgram[] = "velmora";
const char kFirstDocument[] = "velmora.bla";
// The package's entries are also files here: scripts open device paths
// (the xml module) relative to the folder they run in, as on the desktop.
const char kPackageFolder[] = "/package";
// Timer-driven frames come at a 60 Hz display's rate.
const int kTimerFrameMs = 16;

using platform::ThresholdLog;

// Everything a run keeps between frame callbacks.
struct Run {
    velmora::Options options;
    velmora::TouchScript touches;
    platform::SdlView view;
    platform::PngImageDecoder decoder;
    platform::GLTextureService textures;
    std::unique_ptr<platform::ISoundEngine> sound;
    std::unique_ptr<ThresholdLog> log;
    // The desktop player's error panel over the stage. While it is shown the
    // next press (a click, a key other than Escape, a scripted touch) only
    // dismisses it, and the rest of that press does not reach the game.
    platform::ErrorPanel panel;
    bool pressDismissed = false;
    bool fixed = false;
    long frame = 0;
    long long clockMs = 0;
    long long lastNowMs = 0;
    double startMs = 0.0;
    bool reportedFirstFrame = false;
    // Time spent in the frames that drew, for the page's report.
    double drawingMs = 0.0;
    long drawnFrames = 0;
    int status = 0;
    bool finished = false;
};

Run* g_run = nullptr;

int Fail(const std::string& message)
{
    fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// The page's hooks; absent ones are skipped, so the runtime also runs
// without the page (under Node, or on a page of one's own).
void ReportFirstFrame(double ms)
{
    EM_ASM(
        {
            if (Module.velmoraFirstFrame)
                Module.velmoraFirstFrame($0);
        },
        ms);
}

// Before each frame's input is read: the page plays its scripted page events
// of that frame here, so they reach the game in the frame they name.
void ReportFrameStart(long frame)
{
    EM_ASM(
        {
            if (Module.velmoraFrameStart)
                Module.velmoraFrameStart($0);
        },
        frame);
}

// Frames follow the display (requestAnimationFrame) unless the page asks for
// timer-driven frames: a browser running on virtual time, as headless tests
// do, never runs animation frames.
bool PageWantsTimerFrames()
{
    return EM_ASM_INT({ return Module.velmoraTimerFrames ? 1 : 0; }) != 0;
}

void ReportFinished(int status, double drawingMs, long drawnFrames)
{
    EM_ASM(
        {
            if (Module.velmoraFinished)
                Module.velmoraFinished($0, $1, $2);
        },
        status, drawingMs, drawnFrames);
}

// Writes every entry of the zip at zipPath below folder, the zip folder
// prefix "assets/" left out. False when the zip cannot be read.
bool ExtractPackage(const char* zipPath, const std::string& folder)
{
    unzFile zip = unzOpen(zipPath);
    if (!zip)
        return false;
    bool ok = true;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK && ok; more = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        std::string entry(name);
        if (entry.compare(0, 7, "assets/") == 0)
            entry.erase(0, 7);
        if (entry.empty() || entry.back() == '/' || entry.find("..") != std::string::npos)
            continue;
        std::string path = folder + "/" + entry;
        for (size_t slash = folder.size() + 1; (slash = path.find('/', slash)) != std::string::npos; ++slash)
            mkdir(path.substr(0, slash).c_str(), 0755);
        std::vector<char> bytes(info.uncompressed_size);
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        const int read = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        if (read != int(bytes.size())) {
            ok = false;
            break;
        }
        FILE* out = fopen(path.c_str(), "wb");
        ok = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out)
            fclose(out);
    }
    unzClose(zip);
    return ok;
}

// Touch points of the page become pointer ids of the bridge's table: the
// first free slot, kept for the life of the touch.
SDL_FingerID g_fingers[bridge::kMaxTouches];
bool g_fingerUsed[bridge::kMaxTouches];

int PointerOf(SDL_FingerID finger, bool claim)
{
    for (int i = 0; i < bridge::kMaxTouches; ++i)
        if (g_fingerUsed[i] && g_fingers[i] == finger)
            return i;
    if (!claim)
        return -1;
    for (int i = 0; i < bridge::kMaxTouches; ++i)
        if (!g_fingerUsed[i]) {
            g_fingerUsed[i] = true;
            g_fingers[i] = finger;
            return i;
        }
    return -1;
}

bool DismissPanel(Run& run)
{
    if (!run.panel.IsShown())
        return false;
    run.panel.Dismiss();
    run.pressDismissed = true;
    return true;
}

// Every input of the run passes here, the page's and the touch script's, as
// in the desktop player.
void Deliver(const velmora::TouchEvent& event)
{
    Run& run = *g_run;
    if (run.pressDismissed) {
        if (event.kind == velmora::kTouchUp)
            run.pressDismissed = false;
        return;
    }
    if (event.kind == velmora::kTouchDown && DismissPanel(run))
        return;
    velmora::DeliverToBridge(event);
}

// Mouse buttons and touches are touches (the left button is pointer 0, the
// right button the right button; the mouse events the browser makes up from
// touches are skipped), keys are keys with the scripts' key codes.
void PumpEvents(Run& run)
{
    float w = 0.0f, h = 0.0f;
    run.view.GetFrameSize(w, h);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        velmora::TouchEvent input {run.frame, velmora::kTouchDown, 0.0f, 0.0f, 0, 0};
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            if (event.key.repeat)
                break;
            // A key (other than Escape) while the panel shows only dismisses it.
            if (down && event.key.keysym.sym != SDLK_ESCAPE && DismissPanel(run)) {
                run.pressDismissed = false;
                break;
            }
            const int code = platform::ScriptKeyFromSdl(event.key.keysym.sym);
            if (code < 0)
                break;
            input.kind = down ? velmora::kKeyDown : velmora::kKeyUp;
            input.key = code;
            Deliver(input);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID)
                break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT)
                input.kind = down ? velmora::kTouchDown : velmora::kTouchUp;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                input.kind = down ? velmora::kRightDown : velmora::kRightUp;
            else
                break;
            input.x = float(event.button.x);
            input.y = float(event.button.y);
            Deliver(input);
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK))
                break;
            input.kind = velmora::kTouchMove;
            input.x = float(event.motion.x);
            input.y = float(event.motion.y);
            Deliver(input);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const int id = PointerOf(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0)
                break;
            input.pointer = id;
            input.x = event.tfinger.x * w;
            input.y = event.tfinger.y * h;
            if (event.type == SDL_FINGERDOWN) {
                input.kind = velmora::kTouchDown;
            } else if (event.type == SDL_FINGERMOTION) {
                input.kind = velmora::kTouchMove;
            } else {
                input.kind = velmora::kTouchUp;
                g_fingerUsed[id] = false;
            }
            Deliver(input);
            break;
        }
        default:
            break;
        }
    }
}

void Finish()
{
    Run& run = *g_run;
    if (run.finished)
        return;
    run.finished = true;
    emscripten_cancel_main_loop();
    bridge::ResetTouches();
    GameShell::GetInstance()->DestroyPlayer();
    velmora::ConsolePlayer::FlushErrors();
    velmora::ConsolePlayer::SetErrorPanel(nullptr);
    platform::DetachGLView();
    platform::SetSoundEngine(nullptr);
    run.sound.reset();
    fflush(stdout);
    fflush(stderr);
    ReportFinished(run.status, run.drawingMs, run.drawnFrames);
}

void StepFrame()
{
    Run& run = *g_run;
    if (run.finished)
        return;
    ++run.frame;
    ReportFrameStart(run.frame);
    PumpEvents(run);
    run.touches.Deliver(run.frame, Deliver);
    long long elapsed = 0;
    if (run.fixed) {
        // The desktop player's fixed step: whole milliseconds without drift.
        const long long now = llround(double(run.frame) * run.options.dt * 1000.0);
        elapsed = now - run.clockMs;
        run.clockMs = now;
    } else {
        // The device's clock: whole milliseconds since the previous frame.
        const long long now = (long long)emscripten_get_now();
        elapsed = now - run.lastNowMs;
        run.lastNowMs = now;
    }
    GameShell* shell = GameShell::GetInstance();
    const unsigned long drawnBefore = shell->GetDrawnFrames();
    const double frameStart = emscripten_get_now();
    bridge::Frame(elapsed);
    const bool drew = shell->GetDrawnFrames() != drawnBefore;
    if (drew) {
        run.drawingMs += emscripten_get_now() - frameStart;
        ++run.drawnFrames;
    }
    if (!run.reportedFirstFrame && drew) {
        run.reportedFirstFrame = true;
        ReportFirstFrame(emscripten_get_now() - run.startMs);
    }
    // Shots are read back from the canvas's drawing buffer within the frame
    // that drew it, before the browser presents and discards it.
    float w = 0.0f, h = 0.0f;
    run.view.GetFrameSize(w, h);
    if (drew)
        run.panel.Draw(int(w), int(h));
    for (const velmora::Shot& shot : run.options.shots) {
        if (shot.frame == run.frame && !platform::SaveScreenshot(shot.file.c_str(), int(w), int(h)))
            run.status = Fail("cannot write " + shot.file);
    }
    if (run.options.frames >= 0 && run.frame >= run.options.frames)
        Finish();
}

bool HasOption(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], name) == 0)
            return true;
    return false;
}

int Start(int argc, char** argv)
{
    Run& run = *g_run;
    std::string error;
    if (!velmora::ParseOptions(argc, argv, run.options, error)) {
        fprintf(stderr, "%s: %s (see --help)\n", kProgram, error.c_str());
        return 2;
    }
    velmora::Options& options = run.options;
    if (options.help) {
        velmora::PrintUsage(kProgram);
        return 0;
    }
    if (!options.inputFile.empty() && !run.touches.Load(options.inputFile.c_str(), error))
        return Fail(error);
    if (options.package.empty())
        return Fail("no package: the page names one with ?package=GAME.zip");

    long lastShot = 0;
    for (const velmora::Shot& shot : options.shots) {
        if (shot.frame < 1)
            return Fail("--shot frames count from 1");
        if (shot.frame > lastShot)
            lastShot = shot.frame;
    }
    if (options.frames >= 0 && lastShot > options.frames)
        return Fail("--shot " + std::to_string(lastShot) + " lies after the last frame " +
                    std::to_string(options.frames));
    // A run of a given length is a test: it steps the clock as the headless
    // desktop player does, so both play the same ticks.
    run.fixed = options.fixedStep || options.frames >= 0;

    struct stat st;
    if (stat(options.package.c_str(), &st) != 0)
        return Fail("package not found: " + options.package);
    if (S_ISREG(st.st_mode)) {
        mkdir(kPackageFolder, 0755);
        if (!ExtractPackage(options.package.c_str(), kPackageFolder))
            return Fail("the package is not a readable zip: " + options.package);
        if (chdir(kPackageFolder) != 0)
            return Fail(std::string("cannot enter ") + kPackageFolder);
    } else if (chdir(options.package.c_str()) != 0) {
        return Fail("cannot enter the package folder " + options.package);
    }

    run.log.reset(new ThresholdLog(options.verbose ? platform::kLogVerbose : platform::kLogWarn));
    platform::SetLog(run.log.get());
    // The browser starts its audio suspended until the page is clicked; the
    // page resumes it then, and the mixer plays from that moment.
    std::unique_ptr<platform::SdlMixerSoundEngine> mixer(new platform::SdlMixerSoundEngine());
    if (mixer->Open())
        run.sound = std::move(mixer);
    else
        run.sound.reset(new platform::SilentSoundEngine());
    platform::SetImageDecoder(&run.decoder);
    platform::SetTextureService(&run.textures);
    platform::SetSoundEngine(run.sound.get());

    if (!run.view.Create(kProgram, options.width, options.height))
        return Fail("cannot open a WebGL canvas");

    velmora::ConsolePlayer::SetTraceEnabled(!options.quiet);
    velmora::ConsolePlayer::SetErrorPanel(&run.panel);
    GameShell* shell = GameShell::GetInstance();
    shell->SetPlayerFactory(&velmora::ConsolePlayer::Create);
    bridge::SetPaths("", options.package.c_str(), options.archiveOffset);
    SetRelativePath("assets");
    {
        unsigned long size = 0;
        unsigned char* first = GetFileData(kFirstDocument, "rb", &size);
        delete[] first;
        if (!first)
            return Fail(std::string("the package has no first document \"") + kFirstDocument +
                        "\": " + options.package);
    }
    platform::RegisterHostView(&run.view);
    float surfaceW = 0.0f, surfaceH = 0.0f;
    run.view.GetFrameSize(surfaceW, surfaceH);
    velmora::ConsolePlayer::HoldErrors();
    bridge::SurfaceCreated(int(surfaceW), int(surfaceH));
    if (!velmora::CheckFirstDocument(kFirstDocument, error)) {
        velmora::ConsolePlayer::TakeErrors();
        return Fail(error);
    }
    if (!shell->GetPlayer() || !shell->GetPlayer()->GetData()) {
        const std::vector<std::string> reported = velmora::ConsolePlayer::TakeErrors();
        return Fail(reported.empty() ? std::string("the first document \"") + kFirstDocument + "\" cannot be shown"
                                     : reported.front());
    }
    velmora::ConsolePlayer::ReleaseErrors();

    // Without --size the canvas takes the document's stage size.
    const boo::TSRECT<float>& stage = shell->GetPlayer()->GetData()->rcBack;
    if (!HasOption(argc, argv, "--size") && stage.width >= 1.0f && stage.height >= 1.0f &&
        (int(stage.width) != int(surfaceW) || int(stage.height) != int(surfaceH))) {
        SDL_SetWindowSize(run.view.GetWindow(), int(stage.width), int(stage.height));
        run.view.UpdateFrameSize();
        run.view.GetFrameSize(surfaceW, surfaceH);
        bridge::SurfaceChanged(int(surfaceW), int(surfaceH));
    }
    return -1;
}

}  // namespace

extern "C" {

// Stops the run (the page calls it before it starts another package).
EMSCRIPTEN_KEEPALIVE void velmora_stop()
{
    if (g_run)
        Finish();
}

}  // extern "C"

int main(int argc, char** argv)
{
    static Run run;
    g_run = &run;
    run.startMs = emscripten_get_now();
    const int status = Start(argc, argv);
    if (status >= 0) {
        run.status = status;
        Finish();
        return status;
    }
    run.lastNowMs = (long long)emscripten_get_now();
    // At the display's rate; the clock, not the callback rate, sets the ticks.
    emscripten_set_main_loop(StepFrame, 0, 0);
    if (PageWantsTimerFrames())
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kTimerFrameMs);
    return 0;
}
