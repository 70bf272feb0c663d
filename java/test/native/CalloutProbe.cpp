// Native side of the call-out probe: finds the call-outs among the symbols
// libgame.so exports (the library is loaded already; nothing here links to it)
// and calls them from the Java thread or from a fresh native thread.
#include <GLES/gl.h>
#include <dlfcn.h>
#include <jni.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Entry points of the game library, filled in by bind. The other functions call through them
// without a null check, so bind must have returned true first. dlsym yields bare addresses, so
// nothing but these declarations fixes the signatures, and they have to match the library's.
struct Callouts {
    jint (*onLoad)(JavaVM*, void*);
    void (*sendBlaCommand)(const char*);
    void (*showMessageBoxJNI)(const char*, const char*);
    // Hands over an array that the caller releases with delete[].
    char* (*getCurrentLanguageJNI)();
    void (*setKeyboardStateJNI)(bool);
    // The spelling here matches the exported symbol names that bind looks up as strings.
    void (*enableAelerometerJNI)();
    void (*disableAelerometerJNI)();
    char* (*getPackageNameJNI)();
};

Callouts g_callouts;

// T is deduced from the field passed in, so the address is cast to exactly that field's type. A
// missing symbol stores null and returns false.
template <typename T>
bool Find(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

// A NUL-terminated copy of a Java byte array; null stays null.
struct Bytes {
    // Keeps a null array apart from an empty one: text is empty in both cases, but Get returns
    // null for the first and "" for the second.
    bool isNull;
    std::string text;

    // The bytes are copied, so the object needs no JNIEnv afterwards and can be read from another
    // thread. A zero byte inside the array is copied too, but a callee reading a C string stops
    // there: 65, 0, 66 arrives as "A".
    Bytes(JNIEnv* env, jbyteArray array) : isNull(array == nullptr)
    {
        if (isNull)
            return;
        const jsize length = env->GetArrayLength(array);
        text.resize(size_t(length));
        if (length > 0)
            env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(&text[0]));
    }

    // The pointer is valid only while this object lives.
    const char* Get() const { return isNull ? nullptr : text.c_str(); }
};

// Copies the text without its terminator, so "abc" becomes three bytes and "" an empty array. Null
// means either null text or a failed allocation, which also leaves a Java exception pending. The
// caller still owns the text.
jbyteArray ToJava(JNIEnv* env, const char* text)
{
    if (!text)
        return nullptr;
    const jsize length = jsize(strlen(text));
    jbyteArray array = env->NewByteArray(length);
    if (!array)
        return nullptr;
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(text));
    return array;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*)
{
    return JNI_VERSION_1_4;
}

JNIEXPORT jboolean JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_bind(JNIEnv* env, jclass, jstring libgamePath)
{
    const char* path = env->GetStringUTFChars(libgamePath, nullptr);
    if (!path)
        return JNI_FALSE;
    // The library the VM loaded: RTLD_NOLOAD finds it without loading a second copy.
    void* library = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    env->ReleaseStringUTFChars(libgamePath, path);
    if (!library)
        return JNI_FALSE;
    Callouts& c = g_callouts;
    // The chain stops at the first missing symbol, leaving the fields after it as they were, so a
    // false result means the table must not be used.
    const bool ok = Find(library, "JNI_OnLoad", c.onLoad) && Find(library, "sendBlaCommand", c.sendBlaCommand) &&
                    Find(library, "showMessageBoxJNI", c.showMessageBoxJNI) &&
                    Find(library, "getCurrentLanguageJNI", c.getCurrentLanguageJNI) &&
                    Find(library, "setKeyboardStateJNI", c.setKeyboardStateJNI) &&
                    Find(library, "enableAelerometerJNI", c.enableAelerometerJNI) &&
                    Find(library, "disableAelerometerJNI", c.disableAelerometerJNI) &&
                    Find(library, "getPackageNameJNI", c.getPackageNameJNI);
    // The VM keeps its own reference; this one only had to find the symbols.
    dlclose(library);
    return ok ? JNI_TRUE : JNI_FALSE;
}

// Calls the game library's JNI_OnLoad by hand, not the one defined above, and returns the version
// it reports, or -1 when the VM cannot be obtained.
JNIEXPORT jint JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_libraryLoadVersion(JNIEnv* env, jclass)
{
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK)
        return -1;
    return g_callouts.onLoad(vm, nullptr);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_sendCommand(JNIEnv* env, jclass,
                                                                                  jbyteArray command)
{
    const Bytes bytes(env, command);
    g_callouts.sendBlaCommand(bytes.Get());
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_sendCommandFromNativeThread(JNIEnv* env, jclass,
                                                                                                  jbyteArray command)
{
    const Bytes bytes(env, command);
    // A JNIEnv belongs to its own thread, so the bytes are copied before the worker starts and the
    // lambda uses only the copy. The new thread is not attached to the VM when it makes the call.
    // Joining keeps the captured reference valid and makes the call synchronous for Java.
    std::thread worker([&bytes] { g_callouts.sendBlaCommand(bytes.Get()); });
    worker.join();
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_showMessageBox(JNIEnv* env, jclass,
                                                                                     jbyteArray message,
                                                                                     jbyteArray title)
{
    const Bytes messageBytes(env, message);
    const Bytes titleBytes(env, title);
    g_callouts.showMessageBoxJNI(messageBytes.Get(), titleBytes.Get());
}

JNIEXPORT jbyteArray JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_currentLanguage(JNIEnv* env, jclass)
{
    char* language = g_callouts.getCurrentLanguageJNI();
    jbyteArray result = ToJava(env, language);
    // ToJava has copied the text by now, so the array can go; delete[] on null does nothing.
    delete[] language;
    return result;
}

JNIEXPORT jbyteArray JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_currentLanguageFromNativeThread(JNIEnv* env,
                                                                                                            jclass)
{
    char* language = nullptr;
    std::thread worker([&language] { language = g_callouts.getCurrentLanguageJNI(); });
    // The join must come before language is read: it guarantees that the worker's write is
    // finished and visible. The conversion then runs on the Java thread, where env is valid.
    worker.join();
    jbyteArray result = ToJava(env, language);
    delete[] language;
    return result;
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_setKeyboardState(JNIEnv*, jclass, jboolean open)
{
    // Only the exact value JNI_TRUE counts as open.
    g_callouts.setKeyboardStateJNI(open == JNI_TRUE);
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_enableAccelerometer(JNIEnv*, jclass)
{
    g_callouts.enableAelerometerJNI();
}

JNIEXPORT void JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_disableAccelerometer(JNIEnv*, jclass)
{
    g_callouts.disableAelerometerJNI();
}

JNIEXPORT jbyteArray JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_packageName(JNIEnv* env, jclass)
{
    return ToJava(env, g_callouts.getPackageNameJNI());
}

// The RGBA bytes of one pixel of the current GL surface (origin bottom left),
// read on the calling thread, which must own the context.
JNIEXPORT jintArray JNICALL Java_com_orvatine_wenvarlock_test_CalloutProbe_readPixel(JNIEnv* env, jclass, jint x,
                                                                                     jint y)
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // glGetError also reports an error still recorded from an earlier GL call, so null does not
    // prove that this read was the one that failed.
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    // Widening from unsigned char keeps each channel in 0 to 255: a byte of 200 reaches Java as
    // 200, where a signed Java byte would show -56.
    const jint values[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    jintArray result = env->NewIntArray(4);
    if (result)
        env->SetIntArrayRegion(result, 0, 4, values);
    return result;
}

}  // extern "C"
