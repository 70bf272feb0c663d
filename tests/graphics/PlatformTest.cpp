/*
 * Checks the platform layer from the outside: EGL and SDL views, the registered host view and
 * application, the replaceable services, logging, the silent sound engine and screenshots. Most
 * picture checks clear or draw in known colours, read the pixels back and compare corner values,
 * so a flipped or wrongly sized surface shows up. Views, services and logs are registered in
 * process-wide state, so tests that install a local object take it out again before it goes out of
 * scope. Tests of missing services run in child processes, and the window tests depend on a
 * display being reachable.
 */
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "GraphicsTestSupport.h"
#include "GLTextureService.h"
#include "LinuxPlatform.h"
#include "PngImageDecoder.h"
#include "PlatformServices.h"
#include "Screenshot.h"
#include "SdlView.h"
#include "SilentSoundEngine.h"
#include "StderrLog.h"
#include "TestPrograms.h"

namespace {

// Stands in for the application and notes the order of lifecycle calls, so a test can tell what
// attaching a view or running the main loop triggered. Touch, foreground and accelerometer
// callbacks leave no trace in calls.
class RecordingApp : public platform::IApplication {
public:
    std::vector<std::string> calls;
    float lastDt = 0.0f;
    void ApplyGLDefaults() override { calls.push_back("defaults"); }
    bool StartUp() override
    {
        calls.push_back("startup");
        return true;
    }
    void SurfaceRestored() override { calls.push_back("restored"); }
    void Frame(float dt) override
    {
        calls.push_back("frame");
        lastDt = dt;
    }
    void TouchesBegan(const platform::TouchList&) override { }
    void TouchesMoved(const platform::TouchList&) override { }
    void TouchesEnded(const platform::TouchList&) override { }
    void TouchesCancelled(const platform::TouchList&) override { }
    void EnterForeground() override { }
    void EnterBackground() override { }
    void AccelerometerSample(float, float, float, long long) override { }
};

class CapturingLog : public platform::ILog {
public:
    std::vector<std::string> lines;
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        // Gives lines such as "E/gl: lost". The prefix is added here, after the message has been
        // formatted, so it does not count towards the message length limit.
        lines.push_back(std::string(1, platform::StderrLog::PriorityLetter(priority)) + "/" + tag + ": " + message);
    }
};

}  // namespace

TEST(EglView, GivesAGlEs11ContextOnAPbuffer)
{
    platform::EglView view;
    ASSERT_TRUE(view.Create(32, 16));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    // Compares just the 16 characters of the literal, since drivers append their own text after
    // the version number.
    EXPECT_EQ(0, strncmp(version, "OpenGL ES-CM 1.1", 16)) << version;
    float w = 0, h = 0;
    view.GetFrameSize(w, h);
    EXPECT_EQ(32.0f, w);
    EXPECT_EQ(16.0f, h);
    // A view that already has a surface refuses a second Create, and the clear and read below show
    // that the 32 x 16 surface is still usable afterwards.
    EXPECT_FALSE(view.Create(8, 8));

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.SwapBuffers();
    platform::RgbaPicture picture;
    ASSERT_TRUE(platform::ReadFramebuffer(0, 0, 32, 16, picture));
    // Last column and bottom row: the corner farthest from the picture's origin proves the full 32
    // x 16 area was cleared.
    EXPECT_EQ(0xFF0000FFu, gfxtest::PixelAt(picture, 31, 15));
}

TEST(EglView, RefusesAnEmptySurface)
{
    platform::EglView view;
    // One zero dimension is enough for refusal. The view must then stay uncreated, and MakeCurrent
    // has to report failure too.
    EXPECT_FALSE(view.Create(0, 10));
    EXPECT_FALSE(view.IsCreated());
    EXPECT_FALSE(view.MakeCurrent());
}

TEST(EglView, ResizeKeepsTheContextRecreateLosesIt)
{
    platform::EglView view;
    ASSERT_TRUE(view.Create(16, 16));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name. It becomes a texture object at its first bind, so
    // without this line glIsTexture would be false from the start.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_EQ(GL_TRUE, glIsTexture(texture));

    ASSERT_TRUE(view.Resize(40, 20));
    EXPECT_EQ(40, view.GetWidth());
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));
    platform::RgbaPicture picture;
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(platform::ReadFramebuffer(0, 0, 40, 20, picture));
    // (39, 19) lies outside the old 16 x 16 surface, so the green there shows that the drawable
    // area itself grew and not just the reported size.
    EXPECT_EQ(0x00FF00FFu, gfxtest::PixelAt(picture, 39, 19));

    ASSERT_TRUE(view.RecreateContext());
    // Texture names belong to their context, so the new context does not know the old one. Code
    // that keeps textures across RecreateContext has to upload them again.
    EXPECT_EQ(GL_FALSE, glIsTexture(texture));
}

TEST(GLViewService, AttachFixesTheDesignSizeAndAppliesGlDefaults)
{
    platform::EglView view;
    ASSERT_TRUE(view.Create(64, 32));
    RecordingApp app;
    platform::SetApplication(&app);
    platform::RegisterHostView(&view);

    // CreateGLView hands out the registered host view without making it current for GetGLView.
    // That happens in AttachGLView, which also calls the application's ApplyGLDefaults, hence the
    // single "defaults" entry.
    platform::IGLView* created = platform::CreateGLView();
    EXPECT_EQ(&view, created);
    EXPECT_EQ(nullptr, platform::GetGLView());
    platform::AttachGLView(created);
    EXPECT_EQ(&view, platform::GetGLView());
    EXPECT_EQ(std::vector<std::string> {"defaults"}, app.calls);

    // The origin starts at -1 so that the zeros expected below must have been written by the call.
    float w = 0, h = 0, x = -1, y = -1;
    view.GetSizeInPoints(w, h);
    EXPECT_EQ(64.0f, w);
    EXPECT_EQ(32.0f, h);
    view.GetViewportOrigin(x, y);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ(1.0f, view.GetScreenScaleFactor());
    EXPECT_EQ(1.0f, view.GetContentScaleFactor());

    // A new frame size changes the pixels, not the points.
    view.SetFrameSize(128, 64);
    view.GetSizeInPoints(w, h);
    EXPECT_EQ(64.0f, w);
    view.GetFrameSize(w, h);
    EXPECT_EQ(128.0f, w);
    EXPECT_EQ(64.0f, h);

    // The frame is now twice the design size, yet the rectangle reaches glViewport unscaled: a
    // width of 30 points stays 30 pixels, because the scale factor is 1.
    view.SetViewportInPoints(1, 2, 30, 20);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(1, viewport[0]);
    EXPECT_EQ(2, viewport[1]);
    EXPECT_EQ(30, viewport[2]);
    EXPECT_EQ(20, viewport[3]);

    platform::MainLoop(0.033f);
    EXPECT_EQ("frame", app.calls.back());
    EXPECT_FLOAT_EQ(0.033f, app.lastDt);

    // The platform layer holds plain pointers to view and app, which are locals here. They are
    // taken out before the scope ends so that later tests do not meet dangling ones.
    platform::DetachGLView();
    platform::RegisterHostView(nullptr);
    platform::SetApplication(nullptr);
    EXPECT_EQ(nullptr, platform::GetGLView());
    platform::MainLoop(1.0f);  // no application: nothing happens
}

TEST(GLViewServiceDeathTest, ServicesMustBeThereBeforeUse)
{
    // The driver runs threads of its own; re-execute rather than fork.
    testprog::UseReexecutingDeathTests();
    // The second argument is matched against what the dying child writes to stderr, here the name
    // of the missing thing. Each statement runs in a child process, so the services cleared in the
    // blocks below stay in place for this process.
    EXPECT_DEATH(platform::CreateGLView(), "g_hostView");
    EXPECT_DEATH(platform::AttachGLView(nullptr), "view");
    // Without installed services and without defaults there is nothing to hand out.
    EXPECT_DEATH(
        {
            platform::SetDefaultServices(nullptr, nullptr, nullptr);
            platform::GetImageDecoder();
        },
        "decoder");
    EXPECT_DEATH(
        {
            platform::SetDefaultServices(nullptr, nullptr, nullptr);
            platform::GetTextureService();
        },
        "textures");
    EXPECT_DEATH(
        {
            platform::SetDefaultServices(nullptr, nullptr, nullptr);
            platform::GetSoundEngine();
        },
        "sound");
}

TEST(LinuxPlatform, DefaultServicesServeProgramsThatInstallNothing)
{
    // Removes whatever an earlier test may have installed, so the getters have to fall back to the
    // defaults. The dynamic casts check the concrete types behind the interfaces.
    platform::UninstallLinuxServices();
    EXPECT_NE(nullptr, dynamic_cast<platform::PngImageDecoder*>(platform::GetImageDecoder()));
    EXPECT_NE(nullptr, dynamic_cast<platform::GLTextureService*>(platform::GetTextureService()));
    EXPECT_NE(nullptr, platform::GetSilentSoundEngine());
    // An installed service wins over the default.
    platform::SilentSoundEngine mine;
    platform::SetSoundEngine(&mine);
    EXPECT_EQ(&mine, platform::GetSoundEngine());
    // Null means "use the default again", not "no sound". It also drops the pointer to the local
    // engine before that is destroyed.
    platform::SetSoundEngine(nullptr);
    EXPECT_NE(&mine, platform::GetSoundEngine());
}

TEST(SdlView, OpensAGlEs11WindowWhenADisplayExists)
{
    if (!platform::SdlView::IsDisplayAvailable())
        GTEST_SKIP() << "no display";
    platform::SdlView view;
    ASSERT_TRUE(view.Create("velmora test", 64, 48));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    EXPECT_NE(nullptr, strstr(version, "OpenGL ES")) << version;
    float w = 0, h = 0;
    view.GetFrameSize(w, h);
    // Only a positive width is required, since a window manager may give the window another size
    // than the one asked for.
    EXPECT_GT(w, 0.0f);
    view.SwapBuffers();
}

namespace {

// Fills the off-screen picture: the bottom GL rows (the window's last ones)
// in one colour, the rest in another.
void DrawTwoBands(float r, float g, float b, float br, float bg, float bb, int bandRows, int width)
{
    // glClear obeys the scissor box, so it has to be off for the full clear and on for the band.
    // GL counts rows from the bottom: with 8 band rows in a 48-row picture, GL rows 0 to 7 are
    // window rows 40 to 47.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, bandRows);
    glClearColor(br, bg, bb, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The colour of the window surface's pixel at (x, y), top-down, as 0xRRGGBB.
unsigned WindowPixel(platform::SdlView& view, int x, int y)
{
    SDL_Surface* surface = SDL_GetWindowSurface(view.GetWindow());
    // The failure value has its top byte set, so it can never equal a 0xRRGGBB colour and a
    // missing surface fails the comparison.
    if (!surface || x >= surface->w || y >= surface->h)
        return 0xdeadbeefu;
    // Rows are pitch bytes apart, which may be more than width times pixel size. The pixel is
    // copied by its actual byte count because window formats differ, and SDL_GetRGB then unpacks
    // it.
    const unsigned char* row = static_cast<const unsigned char*>(surface->pixels) + size_t(y) * surface->pitch;
    Uint32 pixel = 0;
    memcpy(&pixel, row + size_t(x) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return unsigned(r) << 16 | unsigned(g) << 8 | b;
}

}  // namespace

// Pictures reach the window upright and whole, also when the copy into the
// window runs beside the next picture's drawing (the split present); the
// present thread fetches the window's events while it owns the window, and a
// view destroyed with a picture on its way stops its present thread cleanly.
// Without a display the test runs itself again under a private X server.
TEST(SdlView, PicturesReachTheWindowUprightWithAndWithoutASplitPresent)
{
    if (!platform::SdlView::IsDisplayAvailable()) {
        // The variable is set for the child run below. Seeing it here means the private X server
        // gave no display either, and skipping stops the test from starting itself over and over.
        if (getenv("VELMORA_TEST_IN_XVFB") || system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no display";
        // Under an emulator the running executable is the emulator's: the test
        // program is started by its path, through the emulator.
        const std::string self = testprog::Emulated()
                                     ? testprog::Command(std::string(VELMORA_BINARY_DIR) + "/tests/test_graphics")
                                     : "/proc/" + std::to_string(getpid()) + "/exe";
        const std::string command = "VELMORA_TEST_IN_XVFB=1 xvfb-run -a " + self +
                                    " --gtest_filter=SdlView.PicturesReachTheWindowUprightWithAndWithoutASplitPresent"
                                    " >/dev/null 2>&1";
        // The child's output is discarded, so its exit status alone carries the result back.
        EXPECT_EQ(0, system(command.c_str()));
        return;
    }
    const int width = 64, height = 48, band = 8;
    platform::SdlView view;
    ASSERT_TRUE(view.Create("velmora test", width, height));
    if (!view.IsOffscreen())
        GTEST_SKIP() << "no off-screen surface";
    int w = 0, h = 0;
    view.GetDrawableSize(w, h);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    struct Picture {
        float top[3], bottom[3];
        unsigned topRgb, bottomRgb;
    };
    const Picture red {{1, 0, 0}, {0, 1, 0}, 0xff0000u, 0x00ff00u};
    const Picture blue {{0, 0, 1}, {1, 1, 0}, 0x0000ffu, 0xffff00u};
    const Picture white {{1, 1, 1}, {0, 0, 0}, 0xffffffu, 0x000000u};
    auto draw = [&](const Picture& p) {
        DrawTwoBands(p.top[0], p.top[1], p.top[2], p.bottom[0], p.bottom[1], p.bottom[2], band, width);
    };
    auto expectShown = [&](const Picture& p, const char* when) {
        // With height 48 and band 8 the rows are 0, 39, 40 and 47: both edges of the picture and
        // both sides of the colour boundary. A flipped picture fails at the edges, one shifted by
        // a single row at the boundary. The columns 0, 32 and 63 catch a copy that is cut off
        // sideways.
        for (int x : {0, width / 2, width - 1}) {
            EXPECT_EQ(p.topRgb, WindowPixel(view, x, 0)) << when << " x " << x;
            EXPECT_EQ(p.topRgb, WindowPixel(view, x, height - band - 1)) << when << " x " << x;
            EXPECT_EQ(p.bottomRgb, WindowPixel(view, x, height - band)) << when << " x " << x;
            EXPECT_EQ(p.bottomRgb, WindowPixel(view, x, height - 1)) << when << " x " << x;
        }
    };

    // The shell's deferred order: the last picture is read, and reaches the
    // window while the next one is drawn.
    view.SetSplitPresent(true);
    draw(red);
    glFlush();
    view.SwapBuffers();
    // Blue is drawn before the wait, so the off-screen surface already holds the next picture when
    // the window is checked. The window must still show red, which means the present works on
    // pixels of its own.
    draw(blue);
    view.WaitPresent();
    expectShown(red, "split, first");
    glFlush();
    view.SwapBuffers();
    view.WaitPresent();
    expectShown(blue, "split, second");
    // Pictures read back to back: one is shown while the next is read, and
    // the last one read is what the window keeps.
    for (const Picture* p : {&white, &red, &blue, &white, &red}) {
        draw(*p);
        view.SwapBuffers();
    }
    view.WaitPresent();
    expectShown(red, "split, back to back");

    // Shown at once.
    view.SetSplitPresent(false);
    // No WaitPresent here: without the split, the window must hold the picture by the time
    // SwapBuffers returns.
    draw(white);
    view.SwapBuffers();
    expectShown(white, "at once");

    // While a picture is on its way the present thread owns the window and
    // fetches its events: the X server's expose for a window grown meanwhile
    // is in SDL's queue although this thread never pumped.
    view.SetSplitPresent(true);
    // Empties the queue first, so an expose event found later can only have arrived after the
    // resize below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetWindowSize(view.GetWindow(), width + 16, height + 8);
    draw(red);
    view.SwapBuffers();
    view.WaitPresent();
    bool exposed = false;
    SDL_Event event;
    // SDL_PeepEvents with SDL_GETEVENT takes from the queue without pumping. SDL_PollEvent would
    // fetch events itself and hide a present thread that did not.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        exposed = exposed || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED);
    EXPECT_TRUE(exposed);

    // A picture still on its way when the view goes.
    view.SetSplitPresent(true);
    draw(red);
    view.SwapBuffers();
    // Deliberately no WaitPresent before this: Destroy has to finish or stop the pending present
    // by itself.
    view.Destroy();
    EXPECT_FALSE(view.IsCreated());
}

// A display variable that names no running server is "no display", and
// the probe leaves nothing on stderr (SDL goes on to Wayland, whose library
// complains about its runtime folder).
TEST(SdlView, DisplayVariableWithoutAServerIsNoDisplayAndSaysNothing)
{
    // The three guards restore the real variables at the end of the test, so tests that run later
    // still find the display.
    gfxtest::ScopedEnv x11("DISPLAY", ":97");
    gfxtest::ScopedEnv wayland("WAYLAND_DISPLAY", "velmora-no-such-display");
    gfxtest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    testing::internal::CaptureStderr();
    const bool available = platform::SdlView::IsDisplayAvailable();
    // Shows that stderr works again after the probe. Had the probe left it redirected or closed,
    // this line would be missing from the capture.
    fprintf(stderr, "after\n");
    EXPECT_EQ("after\n", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(available);
}

TEST(Log, FormatsAtDebugPriorityThroughTheInstalledLog)
{
    CapturingLog log;
    platform::SetLog(&log);
    platform::LogPrint("main", "Ending touches with id: %d, x=%f, y=%f", 2, 1.5, 3.0);
    platform::LogPrintPriority(platform::kLogError, "gl", "%s", "lost");
    // Takes the local log out before it is destroyed. The message after it must go nowhere, which
    // is why exactly two lines are expected.
    platform::SetLog(nullptr);
    platform::LogPrint("main", "dropped");
    ASSERT_EQ(2u, log.lines.size());
    // LogPrint gives no priority and comes out as D, and %f prints six decimals, so 1.5 becomes
    // 1.500000.
    EXPECT_EQ("D/main: Ending touches with id: 2, x=1.500000, y=3.000000", log.lines[0]);
    EXPECT_EQ("E/gl: lost", log.lines[1]);
}

TEST(Log, LinuxLogWritesOneLinePerMessageToStderr)
{
    platform::InstallLinuxServices();
    testing::internal::CaptureStderr();
    platform::LogPrint("main", "language name %s", "en");
    const std::string out = testing::internal::GetCapturedStderr();
    platform::UninstallLinuxServices();
    // The message has no newline of its own; the installed log adds exactly one.
    EXPECT_EQ("D/main: language name en\n", out);
}

TEST(Log, LongMessagesAreCutNotOverrun)
{
    CapturingLog log;
    platform::SetLog(&log);
    platform::LogPrint("t", "%s", std::string(5000, 'x').c_str());
    platform::SetLog(nullptr);
    ASSERT_EQ(1u, log.lines.size());
    // Of 5000 characters 1023 remain. The limit covers the message alone: the five characters of
    // "D/t: " come on top, which makes a line of 1028.
    EXPECT_EQ(std::string("D/t: ") + std::string(1023, 'x'), log.lines[0]);
}

TEST(SilentSoundEngine, KeepsTheStateOfEffectsAndTheMusicChannel)
{
    platform::SilentSoundEngine s;
    s.PreloadEffect("media/sound/jump.wav");
    EXPECT_TRUE(s.IsEffectLoaded("media/sound/jump.wav"));
    const unsigned int first = s.PlayEffect("media/sound/jump.wav");
    // Playing the same file twice gives two different ids, and both count as plays, so an id
    // stands for one playback and not for the file.
    EXPECT_NE(first, s.PlayEffect("media/sound/jump.wav"));
    EXPECT_EQ(2u, s.GetEffectPlayCount());
    s.UnloadEffect("media/sound/jump.wav");
    EXPECT_FALSE(s.IsEffectLoaded("media/sound/jump.wav"));

    s.PlayBackgroundMusic("media/sound/a.ogg", true);
    // There is one music channel: the second call replaces path and looping flag of the first
    // without a stop in between.
    s.PlayBackgroundMusic("media/sound/b.mp3", false);
    EXPECT_EQ("media/sound/b.mp3", s.GetMusicPath());
    EXPECT_FALSE(s.IsMusicLooping());
    EXPECT_TRUE(s.IsMusicPlaying());
    s.PauseBackgroundMusic();
    EXPECT_TRUE(s.IsMusicPaused());
    EXPECT_FALSE(s.IsMusicPlaying());
    s.ResumeBackgroundMusic();
    EXPECT_TRUE(s.IsMusicPlaying());
    s.StopBackgroundMusic(false);
    EXPECT_FALSE(s.IsMusicPlaying());
    // Stopping keeps the path, so a remembered path does not mean that music is playing or can be
    // resumed.
    EXPECT_EQ("media/sound/b.mp3", s.GetMusicPath());
    // Pause and resume with nothing playing start nothing.
    s.ResumeBackgroundMusic();
    EXPECT_FALSE(s.IsMusicPlaying());
}

TEST(LinuxPlatform, InstallsEveryServiceAndTheSilentEngineByDefault)
{
    platform::InstallLinuxServices();
    EXPECT_NE(nullptr, platform::GetImageDecoder());
    EXPECT_NE(nullptr, platform::GetTextureService());
    EXPECT_NE(nullptr, platform::GetLog());
    platform::SilentSoundEngine* installed = platform::GetSilentSoundEngine();
    ASSERT_NE(nullptr, installed);
    // The cast brings both sides to the interface type, so the check is that the general getter
    // and the silent-engine getter give the same object.
    EXPECT_EQ(static_cast<platform::ISoundEngine*>(installed), platform::GetSoundEngine());
    platform::UninstallLinuxServices();
    EXPECT_EQ(nullptr, platform::GetLog());
    // Back to the default engine, not the one that was installed.
    EXPECT_NE(installed, platform::GetSilentSoundEngine());
}

TEST(Screenshot, PngFilesRoundTripAndScreenshotsAreTopSideUp)
{
    gfxtest::ScratchDir dir("shots");
    platform::RgbaPicture picture;
    picture.width = 2;
    picture.height = 2;
    // Four RGBA pixels with alpha 255, 128, 0 and 6. The blue one has alpha 0 and must still come
    // back blue, so the round trip may not premultiply or drop colours.
    picture.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
    const std::string path = dir.Path() + "/p.png";
    ASSERT_TRUE(platform::WritePngFile(path.c_str(), picture));
    platform::RgbaPicture back;
    ASSERT_TRUE(platform::ReadPngFile(path.c_str(), back));
    EXPECT_EQ(2, back.width);
    EXPECT_EQ(picture.pixels, back.pixels);
    EXPECT_FALSE(platform::ReadPngFile((dir.Path() + "/none.png").c_str(), back));

    gfxtest::HeadlessGL gl(8, 4);
    ASSERT_TRUE(gl.Ok());
    gl.Clear(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 3, 8, 1);  // GL's top row
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::string shot = dir.Path() + "/shot.png";
    ASSERT_TRUE(platform::SaveScreenshot(shot.c_str(), 8, 4));
    ASSERT_TRUE(platform::ReadPngFile(shot.c_str(), back));
    // Only one of the four rows is red, so a screenshot saved bottom-up would have blue here and
    // red in row 3.
    EXPECT_EQ(0xFF0000FFu, gfxtest::PixelAt(back, 0, 0));
    EXPECT_EQ(0x0000FFFFu, gfxtest::PixelAt(back, 0, 3));
}

// Blending a translucent colour into the pbuffer leaves translucent alpha in
// the surface; the screenshot shows what a window shows: opaque pixels of
// the same colour, whatever the surface's alpha was.
TEST(Screenshot, PicturesAreOpaqueWhateverTheSurfaceAlpha)
{
    struct Case {
        float clearAlpha;
        float drawAlpha;
    };
    // The blend factors apply to alpha as well: the result is s * s + d * (1 - s). The first case
    // gives 0.25 + 0.5 = 0.75, the second 0.0625 + 0 = 0.0625 and the third 1, so the last one
    // ends opaque in the surface too.
    for (const Case& c : {Case {1.0f, 0.5f}, Case {0.0f, 0.25f}, Case {0.5f, 1.0f}}) {
        SCOPED_TRACE(c.drawAlpha);
        gfxtest::HeadlessGL gl(4, 4);
        ASSERT_TRUE(gl.Ok());
        gl.Clear(0, 0, 1, c.clearAlpha);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_2D);
        // HeadlessGL's shell state has the client arrays enabled. With the colour array on,
        // glColor4f would be ignored, and no colour or texture data is supplied here.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glColor4f(1.0f, 0.0f, 0.0f, c.drawAlpha);
        // Two triangles covering the 4 x 4 surface, one unit per pixel. GL keeps only the array's
        // address, so it must live until the draw call.
        const GLfloat quad[] = {0, 0, 4, 0, 4, 4, 0, 0, 4, 4, 0, 4};
        glVertexPointer(2, GL_FLOAT, 0, quad);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        platform::RgbaPicture raw, shot;
        ASSERT_TRUE(platform::ReadFramebuffer(0, 0, 4, 4, raw));
        ASSERT_TRUE(platform::ReadScreenshot(4, 4, shot));
        ASSERT_EQ(raw.pixels.size(), shot.pixels.size());
        for (size_t i = 0; i < raw.pixels.size(); ++i) {
            // Each fourth byte is alpha and must be 255. The other three must equal the raw ones,
            // so making the picture opaque may not rescale its colours.
            const int expected = i % 4 == 3 ? 255 : raw.pixels[i];
            EXPECT_EQ(expected, shot.pixels[i]) << i;
        }
        // The surface itself did keep the blended alpha.
        if (c.drawAlpha < 1.0f) {
            EXPECT_NE(255, raw.pixels[3]);
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

TEST(LinuxPlatform, HeadlessHostViewIsRegisteredAndFollowsTheSize)
{
    platform::IGLView* view = platform::CreateHeadlessHostView(32, 24);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(view, platform::CreateGLView());
    float w = 0, h = 0;
    view->GetFrameSize(w, h);
    EXPECT_EQ(32.0f, w);
    EXPECT_EQ(24.0f, h);
    platform::AttachGLView(view);

    // A second call returns the same view at the new size, so pointers handed out earlier,
    // including the attached one, stay valid.
    EXPECT_EQ(view, platform::CreateHeadlessHostView(48, 16));
    view->GetFrameSize(w, h);
    EXPECT_EQ(48.0f, w);
    platform::RgbaPicture picture;
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(platform::ReadFramebuffer(0, 0, 48, 16, picture));
    // Column 47 did not exist at the former width of 32, so green there proves the surface was
    // enlarged.
    EXPECT_EQ(0x00FF00FFu, gfxtest::PixelAt(picture, 47, 15));

    // Destroying undoes both steps: the view is no longer attached, and no host view is
    // registered, so CreateGLView dies as it does before any registration.
    platform::DestroyHeadlessHostView();
    EXPECT_EQ(nullptr, platform::GetGLView());
    testprog::UseReexecutingDeathTests();
    EXPECT_DEATH(platform::CreateGLView(), "g_hostView");
}
