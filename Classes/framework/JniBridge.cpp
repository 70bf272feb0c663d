// The native methods of the Java side. Each one only unpacks its Java
// arguments and calls the host-neutral bridge, which every host shares.
#include <jni.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "JniBridge.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"

namespace {

const char kTag[] = "main";

// Java strings arrive as UTF-8 for the runtime; a null string is empty.
std::string ToUtf8(JNIEnv* env, jstring string)
{
    std::string text;
    if (string && !jnibridge::JavaStringToUtf8(env, string, text)) {
        // Without String.getBytes the modified UTF-8 of JNI is the next best.
        if (const char* chars = env->GetStringUTFChars(string, nullptr)) {
            text = chars;
            env->ReleaseStringUTFChars(string, chars);
        } else {
            jnibridge::ClearJavaException(env);
        }
    }
    return text;
}

// One pointer event's arrays, cut to the shortest: the Java side builds them
// together, so a difference means a broken caller, not more pointers.
struct PointerArrays {
    std::vector<jint> ids;
    std::vector<jfloat> xs, ys;

    PointerArrays(JNIEnv* env, jintArray idArray, jfloatArray xArray, jfloatArray yArray)
    {
        if (!idArray || !xArray || !yArray)
            return;
        const jsize count =
            std::min(env->GetArrayLength(idArray), std::min(env->GetArrayLength(xArray), env->GetArrayLength(yArray)));
        if (count <= 0)
            return;
        ids.resize(size_t(count));
        xs.resize(size_t(count));
        ys.resize(size_t(count));
        env->GetIntArrayRegion(idArray, 0, count, ids.data());
        env->GetFloatArrayRegion(xArray, 0, count, xs.data());
        env->GetFloatArrayRegion(yArray, 0, count, ys.data());
        if (jnibridge::ClearJavaException(env)) {
            ids.clear();
            xs.clear();
            ys.clear();
        }
    }

    int Count() const { return int(ids.size()); }
};

// A JVM that exits runs the destructors of the library's static objects, in an
// order across files that nobody chose: the player would outlive the shape
// renderers its items still hold. Registered after those objects exist, this
// runs before any of them is destroyed.
void ReleaseGameAtExit()
{
    bridge::ResetTouches();
    if (platform::IApplication* app = platform::GetApplication())
        app->ReleaseGame();
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    static bool loaded = false;
    jnibridge::SetJavaVM(vm);
    if (!loaded) {
        loaded = true;
        if (platform::IJniHost* host = platform::GetJniHost())
            host->Start();
        std::atexit(ReleaseGameAtExit);
    }
    return JNI_VERSION_1_4;
}

// --- activity base class ----------------------------------------------------

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameActivity_nativeSetPaths(JNIEnv* env, jclass,
                                                                                jstring packageName,
                                                                                jstring packagePath, jint archiveOffset)
{
    const std::string name = ToUtf8(env, packageName);
    const std::string path = ToUtf8(env, packagePath);
    bridge::SetPaths(name.c_str(), path.c_str(), long(archiveOffset));
}

// Text input is not supported; the call exists so that the Java side links.
JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameActivity_nativeSetEditTextDialogResult(JNIEnv*, jclass, jstring)
{ }

// --- renderer ---------------------------------------------------------------

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeInit(JNIEnv*, jclass, jint width, jint height)
{
    platform::IJniHost* host = platform::GetJniHost();
    if (host && !host->SurfaceCreated(width, height)) {
        platform::LogPrintPriority(platform::kLogError, kTag, "no GL surface of %dx%d", int(width), int(height));
        return;
    }
    bridge::SurfaceCreated(width, height);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint width,
                                                                                        jint height)
{
    platform::IJniHost* host = platform::GetJniHost();
    if (host && !host->SurfaceChanged(width, height)) {
        platform::LogPrintPriority(platform::kLogError, kTag, "no GL surface of %dx%d", int(width), int(height));
        return;
    }
    bridge::SurfaceChanged(width, height);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeRender(JNIEnv*, jclass,
                                                                              jlong elapsedMilliseconds)
{
    bridge::Frame((long long)elapsedMilliseconds);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeOnPause(JNIEnv*, jclass)
{
    bridge::Pause();
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeOnResume(JNIEnv*, jclass)
{
    bridge::Resume();
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                    jfloat y)
{
    bridge::TouchBegan(id, x, y);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                                  jfloat y)
{
    bridge::TouchEnded(id, x, y);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                                   jfloatArray xs, jfloatArray ys)
{
    PointerArrays pointers(env, ids, xs, ys);
    bridge::TouchesMoved(pointers.Count(), pointers.ids.data(), pointers.xs.data(), pointers.ys.data());
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeTouchesCancel(JNIEnv* env, jclass, jintArray ids,
                                                                                     jfloatArray xs, jfloatArray ys)
{
    PointerArrays pointers(env, ids, xs, ys);
    bridge::TouchesCancelled(pointers.Count(), pointers.ids.data(), pointers.xs.data(), pointers.ys.data());
}

JNIEXPORT jboolean JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeKeyDown(JNIEnv*, jclass, jint keyCode)
{
    return bridge::KeyDown(keyCode) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeInsertText(JNIEnv*, jclass, jstring) { }

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeDeleteBackward(JNIEnv*, jclass) { }

// No text input: the edited text is always empty.
JNIEXPORT jstring JNICALL Java_com_orvatine_wenvarlock_GameRenderer_nativeGetContentText(JNIEnv* env, jclass)
{
    jstring text = env->NewStringUTF("");
    if (!text)
        jnibridge::ClearJavaException(env);
    return text;
}

// --- accelerometer listener -------------------------------------------------

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_GameAccelerometer_onSensorChanged(JNIEnv*, jclass, jfloat x,
                                                                                      jfloat y, jfloat z,
                                                                                      jlong timestamp)
{
    bridge::AccelerometerSample(x, y, z, (long long)timestamp);
}

}  // extern "C"
