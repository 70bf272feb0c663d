// The game shell driven through the bridge, as a host drives it.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "SilentSoundEngine.h"
#include "ShellHarness.h"

using shelltest::Host;
using shelltest::MakePackage;
using shelltest::PackageDir;

namespace {

void ExpectViewport(float sx, float sy, float tx, float ty)
{
    const boo::TPOINT<float> scale = Host::Root()->GetViewportScale();
    const boo::TPOINT<float> translation = Host::Root()->GetViewportTranslation();
    SHELL_CHECK_NEAR(scale.x, sx, 1e-5);
    SHELL_CHECK_NEAR(scale.y, sy, 1e-5);
    SHELL_CHECK_NEAR(translation.x, tx, 1e-4);
    SHELL_CHECK_NEAR(translation.y, ty, 1e-4);
}

}  // namespace

TEST(GameShell, MapsTheStageOntoTheSurface)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(10.0f, 20.0f, 200.0f, 100.0f)));
        Host host(package.path, 400, 300);
        // sx = 400 / 200, sy = 300 / 100; translation (-x sx, H - y sy).
        ExpectViewport(2.0f, -3.0f, -20.0f, 300.0f - 60.0f);
    });
}

TEST(GameShell, StageWithoutSizeKeepsUnitScale)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(5.0f, 7.0f, 0.0f, 100.0f)));
        Host host(package.path, 320, 240);
        ExpectViewport(1.0f, -1.0f, -5.0f, 240.0f - 7.0f);
    });
}

TEST(GameShell, ResizeReappliesTheMappingForTheNewResolution)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 480.0f, 320.0f)));
        Host host(package.path, 480, 320);
        ExpectViewport(1.0f, -1.0f, 0.0f, 320.0f);
        SHELL_CHECK(host.View().Resize(960, 640));
        bridge::SurfaceChanged(960, 640);
        ExpectViewport(2.0f, -2.0f, 0.0f, 640.0f);
    });
}

TEST(GameShell, TouchesBecomeTheMouseInGLPixels)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        bridge::TouchBegan(0, 30.0f, 10.0f);
        const bla::TreeItemRoot::MouseState& m = Host::Root()->GetMouseState();
        SHELL_CHECK_NEAR(m.x, 30.0f, 1e-6);
        SHELL_CHECK_NEAR(m.y, 90.0f, 1e-6);  // y grows upwards in GL
        SHELL_CHECK(m.down);
        SHELL_CHECK(!m.rightDown);
        bridge::TouchEnded(0, 35.0f, 12.0f);
        SHELL_CHECK(!Host::Root()->GetMouseState().down);
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().x, 35.0f, 1e-6);
    });
}

TEST(GameShell, EveryFingerDrivesTheOneMouse)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        std::vector<bla::TreeItemRoot::MouseEvent>& events = Host::Root()->GetMouseEvents();
        events.clear();
        bridge::TouchBegan(0, 10.0f, 10.0f);  // finger A at P
        bridge::TouchBegan(1, 50.0f, 60.0f);  // finger B at Q
        bridge::TouchEnded(1, 50.0f, 60.0f);  // B lifts while A stays
        SHELL_CHECK(bridge::IsTouchDown(0));
        // down at P (move + button), move to Q, button up at Q.
        SHELL_CHECK(events.size() == 4);
        SHELL_CHECK(events[0].type == bla::TreeItemRoot::MOUSE_MOVE);
        SHELL_CHECK(events[1].type == bla::TreeItemRoot::MOUSE_BUTTON && events[1].state.down);
        SHELL_CHECK_NEAR(events[1].state.x, 10.0f, 1e-6);
        SHELL_CHECK(events[2].type == bla::TreeItemRoot::MOUSE_MOVE && events[2].state.down);
        SHELL_CHECK_NEAR(events[2].state.x, 50.0f, 1e-6);
        SHELL_CHECK_NEAR(events[2].state.y, 40.0f, 1e-6);
        SHELL_CHECK(events[3].type == bla::TreeItemRoot::MOUSE_BUTTON && !events[3].state.down);
        SHELL_CHECK_NEAR(events[3].state.x, 50.0f, 1e-6);
        events.clear();
    });
}

TEST(GameShell, MovedListFollowsItsFirstTouch)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        bridge::TouchBegan(0, 10.0f, 10.0f);
        bridge::TouchBegan(1, 20.0f, 20.0f);
        const int ids[] = {1, 0};
        const float xs[] = {70.0f, 90.0f}, ys[] = {30.0f, 40.0f};
        bridge::TouchesMoved(2, ids, xs, ys);
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().x, 70.0f, 1e-6);
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().y, 70.0f, 1e-6);
        // A move naming a pointer that is not down delivers nothing at all.
        const int stale[] = {0, 3};
        bridge::TouchesMoved(2, stale, xs, ys);
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().x, 70.0f, 1e-6);
    });
}

TEST(GameShell, CancelledTouchesAndSensorSamplesLeaveTheMouseAlone)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        bridge::TouchBegan(0, 10.0f, 10.0f);
        Host::Root()->GetMouseEvents().clear();
        const int ids[] = {0};
        const float xs[] = {99.0f}, ys[] = {99.0f};
        bridge::TouchesCancelled(1, ids, xs, ys);
        bridge::AccelerometerSample(1.0f, 2.0f, 3.0f, 1234);
        SHELL_CHECK(!bridge::IsTouchDown(0));
        SHELL_CHECK(Host::Root()->GetMouseEvents().empty());
        SHELL_CHECK(Host::Root()->GetMouseState().down);
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().x, 10.0f, 1e-6);
        const bla::TreeItemRoot::AccelerateState& a = Host::Root()->GetAccelerateState();
        SHELL_CHECK(a.x == 0.0f && a.y == 0.0f && a.z == 0.0f);
    });
}

TEST(GameShell, FrameBetweenTicksLeavesThePreviousPicture)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f)));
        Host host(package.path, 64, 64);
        GameShell* shell = GameShell::GetInstance();
        const unsigned long drawn = shell->GetDrawnFrames();
        bridge::Frame(16);  // the first frame after loading always ticks
        SHELL_CHECK(shell->GetDrawnFrames() == drawn + 1);
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 64, 64, picture));
        SHELL_CHECK(picture.At(0, 0)[0] == 255 && picture.At(0, 0)[2] == 255);  // cleared white
        // Paint the surface black behind the shell's back: a frame that does
        // not reach the next tick must neither clear nor draw.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        bridge::Frame(16);
        SHELL_CHECK(shell->GetDrawnFrames() == drawn + 1);  // nothing for the host to present
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 64, 64, picture));
        SHELL_CHECK(picture.At(0, 0)[0] == 0);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        bridge::Frame(40);  // due now: cleared and drawn again
        SHELL_CHECK(shell->GetDrawnFrames() == drawn + 2);
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 64, 64, picture));
        SHELL_CHECK(picture.At(0, 0)[0] == 255);
    });
}

// Records the shell's present calls and the colour the surface held when the
// picture was handed on.
class RecordingView : public platform::EglView {
public:
    std::vector<std::string> calls;
    void SwapBuffers() override
    {
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 4, 4, picture));
        calls.push_back(picture.At(0, 0)[0] == 255 ? "swap white" : "swap black");
        EglView::SwapBuffers();
    }
    void CompletePresent() override { calls.push_back("complete"); }
};

// With a deferred present a picture is handed on during the next frame that
// draws, after its scripts and before its clear, and once only; frames
// between ticks hand nothing on; the host takes over when it is switched off.
TEST(GameShell, DeferredPresentHandsEachPictureOnInTheNextDrawingFrame)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f)));
        platform::InstallLinuxServices(platform::kSoundSilent);
        RecordingView view;
        SHELL_CHECK(view.Create(64, 64));
        bridge::SetPaths("", package.path.c_str(), 0);
        platform::RegisterHostView(&view);
        bridge::SurfaceCreated(64, 64);
        GameShell* shell = GameShell::GetInstance();
        SHELL_CHECK(shell->GetPlayer());
        shell->SetDeferredPresent(true);
        const std::vector<std::string> none;
        const std::vector<std::string> black = {"swap black", "complete"};
        const std::vector<std::string> blackWhite = {"swap black", "complete", "swap white", "complete"};

        bridge::Frame(16);
        SHELL_CHECK(view.calls == none);
        // The drawn picture, replaced behind the shell's back: what the next
        // frame hands on is whatever the surface holds before it clears.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        bridge::Frame(16);  // between two ticks
        SHELL_CHECK(view.calls == none);
        bridge::Frame(40);
        SHELL_CHECK(view.calls == black);
        SHELL_CHECK(shell->PresentPending());
        SHELL_CHECK(view.calls == blackWhite);
        SHELL_CHECK(!shell->PresentPending());

        shell->SetDeferredPresent(false);
        bridge::Frame(40);
        SHELL_CHECK(!shell->PresentPending());
        SHELL_CHECK(view.calls == blackWhite);

        bridge::ResetTouches();
        shell->DestroyPlayer();
        platform::DetachGLView();
        view.Destroy();
    });
}

TEST(GameShell, DrawsTheDocumentWithLinesOverTheClearColour)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f)));
        Host host(package.path, 64, 64);
        bridge::Frame(16);
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 64, 64, picture));
        // The circle of radius 10 at the centre passes through (32, 22).
        int red = 0;
        for (int y = 20; y <= 24; ++y)
            for (int x = 30; x <= 34; ++x) {
                const unsigned char* p = picture.At(x, y);
                if (p[0] > 200 && p[1] < 80 && p[2] < 80)
                    ++red;
            }
        SHELL_CHECK(red > 0);
        SHELL_CHECK(picture.At(32, 32)[1] == 255);  // inside the outline: white
    });
}

TEST(GameShell, PauseAndResumeOnlyTouchTheMusic)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f)));
        Host host(package.path, 64, 64);
        platform::ISoundEngine* sound = platform::GetSoundEngine();
        sound->PlayBackgroundMusic("media/sound/theme.ogg", true);
        platform::SilentSoundEngine* silent = platform::GetSilentSoundEngine();
        bridge::Pause();
        SHELL_CHECK(silent->IsMusicPaused());
        bridge::Resume();
        SHELL_CHECK(silent->IsMusicPlaying());
    });
}

TEST(GameShell, SurfaceRecreatedReloadsTextures)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 64.0f, 64.0f)));
        Host host(package.path, 64, 64);
        bridge::Frame(16);
        SHELL_CHECK(host.View().RecreateContext());
        bridge::SurfaceCreated(64, 64);  // the view exists: defaults, then restore
        bridge::Frame(40);
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadFramebuffer(0, 0, 64, 64, picture));
        SHELL_CHECK(picture.At(0, 0)[0] == 255);  // the new context got the GL defaults
    });
}
