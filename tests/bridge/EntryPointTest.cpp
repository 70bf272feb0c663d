// The native methods the Java side calls, against the stand-in VM: Java
// arguments unpacked and handed to the bridge, and the library-load answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "FakeJava.h"
#include "JniBridge.h"
#include "JniHelper.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"

extern "C" {
// Declared by hand so the tests can call them as the VM would. The VM finds native methods by
// these unmangled names, built from package, class and method. C linkage does not encode parameter
// types, so a declaration that differs from its definition would still link and then pass wrong
// arguments; change both together.
jint JNI_OnLoad(JavaVM* vm, void* reserved);
void Java_com_orvatine_wenvarlock_GameActivity_nativeSetPaths(JNIEnv*, jclass, jstring, jstring, jint);
void Java_com_orvatine_wenvarlock_GameActivity_nativeSetEditTextDialogResult(JNIEnv*, jclass, jstring);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(JNIEnv*, jclass, jint, jint);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint, jint);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeRender(JNIEnv*, jclass, jlong);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeOnPause(JNIEnv*, jclass);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeOnResume(JNIEnv*, jclass);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesMove(JNIEnv*, jclass, jintArray, jfloatArray, jfloatArray);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesCancel(JNIEnv*, jclass, jintArray, jfloatArray,
                                                                   jfloatArray);
jboolean Java_com_orvatine_wenvarlock_GameRenderer_nativeKeyDown(JNIEnv*, jclass, jint);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeInsertText(JNIEnv*, jclass, jstring);
void Java_com_orvatine_wenvarlock_GameRenderer_nativeDeleteBackward(JNIEnv*, jclass);
jstring Java_com_orvatine_wenvarlock_GameRenderer_nativeGetContentText(JNIEnv*, jclass);
void Java_com_orvatine_wenvarlock_GameAccelerometer_onSensorChanged(JNIEnv*, jclass, jfloat, jfloat, jfloat, jlong);
}

namespace {

using bridgetest::TouchRecord;
using fakejava::FakeJava;

// Installs a recording application and log for each test and puts the earlier application back
// afterwards. The VM pointer is not part of this setup: the tests pass env() directly, and the one
// that stores a VM clears it itself.
class EntryPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::GetApplication();
        platform::SetApplication(&app);
        platform::SetLog(&log);
    }
    void TearDown() override
    {
        // Which pointers are down is kept by the bridge outside the fixture. Some tests end with a
        // touch still down, and without this reset it would carry over into the next test.
        bridge::ResetTouches();
        platform::SetLog(nullptr);
        platform::SetApplication(previous);
        EXPECT_FALSE(java.pending) << "a Java exception was left pending";
        EXPECT_EQ(0, java.callsWhilePending);
    }

    JNIEnv* env() { return java.env(); }

    FakeJava java;
    bridgetest::RecordingApp app;
    bridgetest::CaptureLog log;
    platform::IApplication* previous = nullptr;
};

// Compares in order, so the same touches in another sequence fail. The size check comes first
// because the loop indexes both vectors; when it fails it leaves only this helper, and the calling
// test goes on.
void ExpectTouches(const std::vector<TouchRecord>& expected, const std::vector<TouchRecord>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].id, actual[i].id) << "touch " << i;
        EXPECT_FLOAT_EQ(expected[i].x, actual[i].x) << "touch " << i;
        EXPECT_FLOAT_EQ(expected[i].y, actual[i].y) << "touch " << i;
    }
}

TEST_F(EntryPointTest, LibraryLoadStoresTheVmAndAsksForJni14)
{
    // The value returned from JNI_OnLoad tells the VM which JNI version the library needs; 0x10004
    // is JNI_VERSION_1_4.
    EXPECT_EQ(0x10004, JNI_OnLoad(java.vm(), nullptr));
    EXPECT_EQ(java.vm(), jnibridge::GetJavaVM());
    // Loading again (a second class loader) keeps working.
    EXPECT_EQ(0x10004, JNI_OnLoad(java.vm(), nullptr));
    // The stored VM belongs to this test's fixture and TearDown does not clear it, so it must be
    // dropped here before java is destroyed.
    jnibridge::SetJavaVM(nullptr);
    // Library load installs the services the shell relies on.
    EXPECT_NE(nullptr, platform::GetTextureService());
    EXPECT_NE(nullptr, platform::GetImageDecoder());
}

TEST_F(EntryPointTest, SetPathsStoresThePackageNameAsUtf8)
{
    // The o with diaeresis takes two bytes in UTF-8, so the comparison covers more than plain
    // ASCII.
    const std::string name = "com.orvatine.wenvarl\xc3\xb6\x63k";
    Java_com_orvatine_wenvarlock_GameActivity_nativeSetPaths(env(), nullptr, java.NewString(name),
                                                             java.NewString("/nonexistent/game.apk"), 12);
    EXPECT_EQ(name, std::string(getPackageNameJNI()));
    // Null strings are accepted, and a null package name replaces the earlier one with an empty
    // string.
    Java_com_orvatine_wenvarlock_GameActivity_nativeSetPaths(env(), nullptr, nullptr, nullptr, 0);
    EXPECT_STREQ("", getPackageNameJNI());
}

// 33 milliseconds arrive as 33 / 1000 = 0.033 seconds. A frame of zero length is delivered too,
// not dropped.
TEST_F(EntryPointTest, FramePassesMillisecondsAsSeconds)
{
    Java_com_orvatine_wenvarlock_GameRenderer_nativeRender(env(), nullptr, 33);
    Java_com_orvatine_wenvarlock_GameRenderer_nativeRender(env(), nullptr, 0);
    ASSERT_EQ(2u, app.frames.size());
    EXPECT_FLOAT_EQ(0.033f, app.frames[0]);
    EXPECT_FLOAT_EQ(0.0f, app.frames[1]);
}

TEST_F(EntryPointTest, TouchArraysReachTheShellInArrayOrder)
{
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(env(), nullptr, 0, 10.0f, 20.0f);
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(env(), nullptr, 1, 30.0f, 40.0f);
    // Pointer 1 is listed before pointer 0, against both id order and the order of the touches
    // going down, so the expected {1, 0} can only come from the array.
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesMove(
        env(), nullptr, java.NewInts({1, 0}), java.NewFloats({31.0f, 11.0f}), java.NewFloats({41.0f, 21.0f}));
    // Each begin is an event of its own, so the two begins are entries 0 and 1 and the move is
    // entry 2.
    ASSERT_EQ(3u, app.touchEvents.size());
    EXPECT_EQ("began", app.touchEvents[0].first);
    ExpectTouches({{0, 10.0f, 20.0f}}, app.touchEvents[0].second);
    EXPECT_EQ("moved", app.touchEvents[2].first);
    ExpectTouches({{1, 31.0f, 41.0f}, {0, 11.0f, 21.0f}}, app.touchEvents[2].second);
    EXPECT_TRUE(log.Has("main", "Moving touches with id: 1, x=31.000000, y=41.000000"));

    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesEnd(env(), nullptr, 0, 12.0f, 22.0f);
    EXPECT_EQ("ended", app.touchEvents.back().first);
    ExpectTouches({{0, 12.0f, 22.0f}}, app.touchEvents.back().second);
    EXPECT_FALSE(bridge::IsTouchDown(0));

    // Both ids are passed, but pointer 0 has already ended. The event is expected to carry pointer
    // 1 alone, with the coordinates from its own index: 32 and 42.
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesCancel(
        env(), nullptr, java.NewInts({0, 1}), java.NewFloats({1.0f, 32.0f}), java.NewFloats({2.0f, 42.0f}));
    EXPECT_EQ("cancelled", app.touchEvents.back().first);
    ExpectTouches({{1, 32.0f, 42.0f}}, app.touchEvents.back().second);
    EXPECT_FALSE(bridge::IsTouchDown(1));
}

// The arrays hold 3, 1 and 2 entries, so the common part is one entry and only index 0 counts:
// pointer 2 at (7, 8). Reading further would run past the end of the x array.
TEST_F(EntryPointTest, ArraysOfDifferentLengthsCountOnlyTheCommonPart)
{
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(env(), nullptr, 2, 5.0f, 6.0f);
    // Three ids but one x: only pointer 2 is read; pointer 4 (not down) is never looked at.
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesMove(env(), nullptr, java.NewInts({2, 4, 4}),
                                                                java.NewFloats({7.0f}), java.NewFloats({8.0f, 9.0f}));
    EXPECT_EQ("moved", app.touchEvents.back().first);
    ExpectTouches({{2, 7.0f, 8.0f}}, app.touchEvents.back().second);
    EXPECT_FALSE(log.Has("main", "Moving touches with id: 4 error"));
}

// A null id array counts as length zero even when the coordinate arrays have entries. The shell
// still gets the event, with an empty touch list, which makes three events with the begin.
TEST_F(EntryPointTest, NullOrEmptyArraysAreAnEventWithoutPointers)
{
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(env(), nullptr, 0, 5.0f, 6.0f);
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesMove(env(), nullptr, nullptr, java.NewFloats({1.0f}),
                                                                java.NewFloats({1.0f}));
    Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesCancel(env(), nullptr, java.NewInts({}), java.NewFloats({}),
                                                                  java.NewFloats({}));
    ASSERT_EQ(3u, app.touchEvents.size());
    EXPECT_TRUE(app.touchEvents[1].second.empty());
    EXPECT_TRUE(app.touchEvents[2].second.empty());
    EXPECT_TRUE(bridge::IsTouchDown(0)) << "an empty cancel frees no slot";
}

// The entry points must exist because Java calls them, but nothing may reach the application. The
// key is reported as not consumed, and a null dialog result is accepted.
TEST_F(EntryPointTest, KeysAndTextInputAreNotHandled)
{
    EXPECT_EQ(JNI_FALSE, Java_com_orvatine_wenvarlock_GameRenderer_nativeKeyDown(env(), nullptr, 4));
    Java_com_orvatine_wenvarlock_GameRenderer_nativeInsertText(env(), nullptr, java.NewString("abc"));
    Java_com_orvatine_wenvarlock_GameRenderer_nativeDeleteBackward(env(), nullptr);
    Java_com_orvatine_wenvarlock_GameActivity_nativeSetEditTextDialogResult(env(), nullptr, nullptr);
    jstring text = Java_com_orvatine_wenvarlock_GameRenderer_nativeGetContentText(env(), nullptr);
    // The text is an empty Java string, not null, so the Java side can use the result without a
    // null check.
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("", java.Describe(text));
    EXPECT_TRUE(app.events.empty());
    EXPECT_TRUE(app.touchEvents.empty());
}

// The first assertion guards the precondition: with a GL view installed the resume could reach the
// shell and the test would check something else. Without one, pause alone is recorded, as
// "background".
TEST_F(EntryPointTest, PauseAlwaysReachesTheShellResumeOnlyWithAView)
{
    ASSERT_EQ(nullptr, platform::GetGLView());
    Java_com_orvatine_wenvarlock_GameRenderer_nativeOnPause(env(), nullptr);
    Java_com_orvatine_wenvarlock_GameRenderer_nativeOnResume(env(), nullptr);
    EXPECT_EQ(std::vector<std::string> {"background"}, app.events);
}

TEST_F(EntryPointTest, AccelerometerSamplePassesThrough)
{
    Java_com_orvatine_wenvarlock_GameAccelerometer_onSensorChanged(env(), nullptr, 0.5f, -0.25f, 9.75f, 1234);
    ASSERT_EQ(1u, app.samples.size());
    // All four values are exact in binary floating point, so comparing whole vectors with == is
    // sound here. The extra parentheses keep the commas inside the braces from being taken as
    // separators between macro arguments.
    EXPECT_EQ((std::vector<float> {0.5f, -0.25f, 9.75f, 1234.0f}), app.samples[0]);
}

}  // namespace
