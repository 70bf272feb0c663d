// What the shell gives a desktop host beyond a device: keys, the right
// button, every finger for the scripts, letterboxing and a view that follows
// the window's size.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <string>
#include <vector>

#include "BMFontMgr.h"
#include "BlaRenderer.h"
#include "Screenshot.h"
#include "ShellHarness.h"
#include "TextureMgr.h"

using shelltest::Host;
using shelltest::MakePackage;
using shelltest::PackageDir;

namespace {

// id, x, y of the root's fingers, flattened.
std::vector<float> Fingers()
{
    std::vector<float> out;
    for (const bla::TreeItemRoot::TouchPoint& t : Host::Root()->GetTouches()) {
        out.push_back(float(t.id));
        out.push_back(t.x);
        out.push_back(t.y);
    }
    return out;
}

}  // namespace

TEST(WorkbenchShell, EveryFingerIsKeptWhileTheMouseFollowsTheFirst)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        bridge::TouchBegan(2, 10.0f, 10.0f);
        bridge::TouchBegan(0, 50.0f, 60.0f);
        // Listed by id, in GL pixels (y upwards), whatever order they came in.
        SHELL_CHECK((Fingers() == std::vector<float> {0, 50, 40, 2, 10, 90}));
        const int ids[] = {2, 0};
        const float xs[] = {15.0f, 55.0f}, ys[] = {20.0f, 70.0f};
        bridge::TouchesMoved(2, ids, xs, ys);
        SHELL_CHECK((Fingers() == std::vector<float> {0, 55, 30, 2, 15, 80}));
        // The mouse took the first touch of the move.
        SHELL_CHECK_NEAR(Host::Root()->GetMouseState().x, 15.0f, 1e-6);
        bridge::TouchEnded(0, 55.0f, 70.0f);
        SHELL_CHECK((Fingers() == std::vector<float> {2, 15, 80}));
        const int cancelled[] = {2};
        bridge::TouchesCancelled(1, cancelled, xs, ys);
        SHELL_CHECK(Fingers().empty());
    });
}

TEST(WorkbenchShell, KeysAndTheRightButtonReachThePlayer)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        bla::TreeItemRoot* root = Host::Root();
        root->GetKeyEvents().clear();
        // The device's key entry still hands nothing on.
        SHELL_CHECK(!bridge::KeyDown(65));
        SHELL_CHECK(root->GetKeyEvents().empty());
        bridge::KeyChanged(65, true);
        SHELL_CHECK(root->GetKey(65));
        SHELL_CHECK(root->GetKeyEvents().size() == 1 && root->GetKeyEvents()[0].key == 65 &&
                    root->GetKeyEvents()[0].down);
        bridge::KeyChanged(65, false);
        SHELL_CHECK(!root->GetKey(65));

        root->GetMouseEvents().clear();
        bridge::RightButton(30.0f, 10.0f, true);
        const bla::TreeItemRoot::MouseState& m = root->GetMouseState();
        SHELL_CHECK(m.rightDown && !m.down);
        SHELL_CHECK_NEAR(m.x, 30.0f, 1e-6);
        SHELL_CHECK_NEAR(m.y, 90.0f, 1e-6);
        SHELL_CHECK(root->GetMouseEvents().size() == 2);
        SHELL_CHECK(root->GetMouseEvents()[1].type == bla::TreeItemRoot::MOUSE_RBUTTON);
        // The left button keeps its own state through a right click.
        bridge::TouchBegan(0, 30.0f, 10.0f);
        bridge::RightButton(30.0f, 10.0f, false);
        SHELL_CHECK(root->GetMouseState().down && !root->GetMouseState().rightDown);
    });
}

TEST(WorkbenchShell, KeyPressesNoHandlerTookAreHandedToTheHost)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f),
                                       "function this:onKeyDown(k) return k == 65 end"));
        Host host(package.path, 200, 100);
        bridge::Frame(40);
        bridge::KeyChanged(65, true);
        bridge::KeyChanged(27, true);
        bridge::KeyChanged(27, false);
        SHELL_CHECK(Host::Root()->TakeUnhandledKeyDowns().empty());  // not dispatched yet
        bridge::Frame(40);
        SHELL_CHECK((Host::Root()->TakeUnhandledKeyDowns() == std::vector<int> {27}));
        SHELL_CHECK(Host::Root()->TakeUnhandledKeyDowns().empty());
    });
}

TEST(WorkbenchShell, FitLetterboxesTheStageAndPaintsTheBarsBlack)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(10.0f, 20.0f, 200.0f, 100.0f)));
        Host host(package.path, 400, 400);
        const auto viewport = [](float sx, float sy, float tx, float ty) {
            const boo::TPOINT<float> s = Host::Root()->GetViewportScale();
            const boo::TPOINT<float> t = Host::Root()->GetViewportTranslation();
            SHELL_CHECK_NEAR(s.x, sx, 1e-5);
            SHELL_CHECK_NEAR(s.y, sy, 1e-5);
            SHELL_CHECK_NEAR(t.x, tx, 1e-4);
            SHELL_CHECK_NEAR(t.y, ty, 1e-4);
        };
        viewport(2.0f, -4.0f, -20.0f, 400.0f - 80.0f);
        // One scale of 2 for both axes: the stage is 400 x 200, 100 pixels
        // below the surface's top; its top left corner (10, 20) lands there.
        Host::Shell()->SetFitToSurface(true);
        viewport(2.0f, -2.0f, -20.0f, 400.0f - 100.0f - 40.0f);
        bridge::Frame(40);
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadScreenshot(400, 400, picture));
        // Rows of the picture run top to bottom.
        const unsigned char* bar = picture.At(200, 50);
        const unsigned char* stage = picture.At(20, 200);
        SHELL_CHECK(bar[0] == 0 && bar[1] == 0 && bar[2] == 0);
        SHELL_CHECK(stage[0] == 255 && stage[1] == 255 && stage[2] == 255);
        Host::Shell()->SetFitToSurface(false);
        viewport(2.0f, -4.0f, -20.0f, 400.0f - 80.0f);
    });
}

// A view whose design size follows the surface (a resized desktop window)
// maps the document onto all of it, GL viewport and projection included.
TEST(WorkbenchShell, AViewFollowingTheSurfaceFillsItAfterAResize)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 240.0f, 160.0f)));
        Host host(package.path, 240, 160);
        SHELL_CHECK(host.View().Resize(480, 400));
        host.View().SetDesignSize(480.0f, 400.0f);
        bridge::SurfaceChanged(480, 400);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        SHELL_CHECK(viewport[0] == 0 && viewport[1] == 0 && viewport[2] == 480 && viewport[3] == 400);
        bridge::Frame(40);
        platform::RgbaPicture picture;
        SHELL_CHECK(platform::ReadScreenshot(480, 400, picture));
        // The stage's centre circle is at the surface's centre, not at the
        // old surface's.
        int red = 0, redNearCentre = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 480; ++x) {
                const unsigned char* p = picture.At(x, y);
                if (p[0] > 200 && p[1] < 80 && p[2] < 80) {
                    ++red;
                    redNearCentre += std::abs(x - 240) <= 30 && std::abs(y - 200) <= 30;
                }
            }
        SHELL_CHECK(red > 0);
        SHELL_CHECK(red == redNearCentre);
    });
}

TEST(WorkbenchShell, FrameCostsSplitTheDrawnFrameAndStayEmptyBetweenTicks)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f)));
        Host host(package.path, 200, 100);
        const unsigned long calls = GameShell::GetRenderer().GetDrawCalls();
        bridge::Frame(40);
        const GameShell::FrameCost drawn = Host::Shell()->GetLastFrameCost();
        SHELL_CHECK(drawn.drew);
        SHELL_CHECK(drawn.tickMs >= 0.0 && drawn.renderMs >= 0.0 && drawn.flushMs >= 0.0);
        // The circle's outline is one draw call.
        SHELL_CHECK(GameShell::GetRenderer().GetDrawCalls() == calls + 1);
        bridge::Frame(1);
        const GameShell::FrameCost between = Host::Shell()->GetLastFrameCost();
        SHELL_CHECK(!between.drew && between.renderMs == 0.0 && between.flushMs == 0.0);
    });
}

// The package changed under the running game: the reload reads the new first
// document and starts its scripts, on the same view.
TEST(WorkbenchShell, ReloadRebuildsTheGameFromTheChangedPackage)
{
    shelltest::RunIsolated([] {
        PackageDir package(MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 200.0f, 100.0f), "stage = 'old'"));
        Host host(package.path, 200, 100);
        platform::IGLView* view = platform::GetGLView();
        bridge::Frame(40);
        const bla::CBlaPlayer::TablePath globals;
        SHELL_CHECK(std::string(Host::Shell()->GetPlayer()->GetValueToString(globals, "stage")) == "old");
        // A new document in place of the old one, on a stage twice as wide.
        const std::string next = MakePackage(boo::TSRECT<float>(0.0f, 0.0f, 400.0f, 100.0f), "stage = 'new'");
        SHELL_CHECK(rename((next + "/velmora.bla").c_str(), (package.path + "/velmora.bla").c_str()) == 0);
        rmdir(next.c_str());
        const unsigned long drawn = Host::Shell()->GetDrawnFrames();
        Host::Shell()->ReloadGame();
        SHELL_CHECK(Host::Shell()->GetPlayer() && Host::Shell()->GetPlayer()->GetData());
        SHELL_CHECK(Host::Shell()->GetPlayer()->GetData()->rcBack.width == 400.0f);
        SHELL_CHECK(std::string(Host::Shell()->GetPlayer()->GetValueToString(globals, "stage")) == "new");
        SHELL_CHECK(platform::GetGLView() == view);
        SHELL_CHECK(GetTextureMgr() && GetBMFontMgr());
        // The new document's mapping and its first frame.
        SHELL_CHECK_NEAR(Host::Root()->GetViewportScale().x, 0.5f, 1e-6);
        bridge::Frame(40);
        SHELL_CHECK(Host::Shell()->GetDrawnFrames() == drawn + 1);
    });
}
