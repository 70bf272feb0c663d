// The surface entry points under a desktop JVM: the library makes its own
// headless surface at the size the Java renderer reports, and the bridge
// attaches it and starts the game once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "FakeJava.h"
#include "JvmHost.h"
#include "PlatformServices.h"

extern "C" {
void Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(JNIEnv*, jclass, jint, jint);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint, jint);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeOnResume(JNIEnv*, jclass);
}

namespace {

void ExpectFrameSize(float width, float height)
{
    platform::IGLView* view = platform::GetGLView();
    ASSERT_NE(nullptr, view);
    float w = 0.0f, h = 0.0f;
    view->GetFrameSize(w, h);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
}

// One test: the surface belongs to the process, like the shell.
TEST(JvmSurface, FirstSurfaceStartsLaterOnesRestoreAndChangesResize)
{
    fakejava::FakeJava java;
    bridgetest::RecordingApp app;
    bridgetest::CaptureLog log;
    platform::IApplication* previous = platform::GetApplication();
    platform::SetApplication(&app);
    platform::SetLog(&log);
    platform::StartJvmHost();
    ASSERT_EQ(nullptr, platform::GetGLView());

    // Nothing can be made of an empty surface, and nothing is attached.
    Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(java.env(), nullptr, 0, 0);
    EXPECT_EQ(nullptr, platform::GetGLView());
    EXPECT_TRUE(app.events.empty());
    EXPECT_FALSE(platform::HasJvmHostSurface());

    Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(java.env(), nullptr, 64, 48);
    ASSERT_TRUE(platform::HasJvmHostSurface()) << "no EGL surfaceless GL ES 1.1 on this machine";
    EXPECT_EQ((std::vector<std::string> {"gl defaults", "gl defaults", "start up"}), app.events);
    ExpectFrameSize(64.0f, 48.0f);

    app.events.clear();
    Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(java.env(), nullptr, 64, 48);
    EXPECT_EQ((std::vector<std::string> {"gl defaults", "surface restored"}), app.events);

    app.events.clear();
    Java_com_orvatine_wenvarlock_GameRenderer_nativeOnSurfaceChanged(java.env(), nullptr, 80, 60);
    EXPECT_EQ(std::vector<std::string> {"gl defaults"}, app.events);
    ExpectFrameSize(80.0f, 60.0f);
    EXPECT_TRUE(platform::GetGLView()->MakeCurrent());

    app.events.clear();
    Java_com_orvatine_wenvarlock_GameRenderer_nativeOnResume(java.env(), nullptr);
    EXPECT_EQ(std::vector<std::string> {"foreground"}, app.events);

    platform::DetachGLView();
    platform::SetLog(nullptr);
    platform::SetApplication(previous);
}

}  // namespace
