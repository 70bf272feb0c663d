// The Java call-outs of the device build: each finds a static Java method and
// calls it through the VM stored at library load. These strong definitions
// take the place of the weak stand-ins of CalloutsWithoutJava.cpp.
#include <jni.h>

#include <cstring>
#include <string>

#include "JniBridge.h"
#include "JniHelper.h"
#include "PlatformServices.h"

namespace jnibridge {

const char kGameActivityClass[] = "com/orvatine/wenvarlock/Wenvarlock";
const char kActivityBaseClass[] = "com/orvatine/wenvarlock/GameActivity";
const char kGLSurfaceViewClass[] = "com/orvatine/wenvarlock/GameGLSurfaceView";

namespace {

const char kTag[] = "main";
const char kStringClass[] = "java/lang/String";
const char kCharsetName[] = "utf-8";

// Written at library load, before any other thread can call out.
JavaVM* g_vm = nullptr;

// A local reference released when the holder goes: call-outs may run on a
// native thread that never returns to Java, where nothing else frees them.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject object) : env_(env), object_(object) { }
    ~LocalRef()
    {
        if (object_)
            env_->DeleteLocalRef(object_);
    }
    jobject Get() const { return object_; }

private:
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    JNIEnv* env_;
    jobject object_;
};

// The JNI environment of the calling thread for the span of one call-out. A
// thread the VM does not know yet (a native worker) is attached for the call
// and detached again, so the VM never waits at exit for a thread that is gone.
class CalloutEnv {
public:
    CalloutEnv() : vm_(g_vm), env_(nullptr), attachedHere_(false), class_(nullptr)
    {
        if (!vm_)
            return;
        JNIEnv* env = nullptr;
        const jint got = vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
        if (got == JNI_EDETACHED) {
            if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0 || !env)
                return;
            attachedHere_ = true;
        } else if (got != JNI_OK || !env) {
            return;
        } else if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0 || !env) {
            // For a thread that is attached already this only confirms it.
            return;
        }
        env_ = env;
    }

    ~CalloutEnv()
    {
        if (env_ && class_)
            env_->DeleteLocalRef(class_);
        if (attachedHere_)
            vm_->DetachCurrentThread();
    }

    JNIEnv* Get() const { return env_; }

    // The class by its path and its static method; false (with any Java
    // exception cleared) when either is missing.
    bool FindStatic(const char* classPath, const char* name, const char* signature, jclass& cls, jmethodID& method)
    {
        if (!env_)
            return false;
        class_ = env_->FindClass(classPath);
        if (!class_) {
            ClearJavaException(env_, false);
            return false;
        }
        method = env_->GetStaticMethodID(class_, name, signature);
        if (!method) {
            ClearJavaException(env_, false);
            return false;
        }
        cls = class_;
        return true;
    }

private:
    CalloutEnv(const CalloutEnv&) = delete;
    CalloutEnv& operator=(const CalloutEnv&) = delete;

    JavaVM* vm_;
    JNIEnv* env_;
    bool attachedHere_;
    jclass class_;
};

void CallStaticVoid(const char* classPath, const char* name)
{
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(classPath, name, "()V", cls, method))
        return;
    callout.Get()->CallStaticVoidMethod(cls, method);
    ClearJavaException(callout.Get());
}

bool IsAscii(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

}  // namespace

void SetJavaVM(JavaVM* vm)
{
    g_vm = vm;
}
JavaVM* GetJavaVM()
{
    return g_vm;
}

bool ClearJavaException(JNIEnv* env, bool describe)
{
    if (!env->ExceptionCheck())
        return false;
    if (describe)
        env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

jstring NewJavaString(JNIEnv* env, const char* text)
{
    if (!text)
        return nullptr;
    // Plain ASCII reads the same in JNI's modified UTF-8; everything else goes
    // through the String constructor, which also copes with broken sequences.
    if (IsAscii(text)) {
        jstring string = env->NewStringUTF(text);
        if (!string)
            ClearJavaException(env);
        return string;
    }
    const jsize length = jsize(strlen(text));
    LocalRef stringClass(env, env->FindClass(kStringClass));
    if (!stringClass.Get()) {
        ClearJavaException(env);
        return nullptr;
    }
    jclass cls = static_cast<jclass>(stringClass.Get());
    jmethodID constructor = env->GetMethodID(cls, "<init>", "([BLjava/lang/String;)V");
    if (!constructor) {
        ClearJavaException(env);
        return nullptr;
    }
    LocalRef bytes(env, env->NewByteArray(length));
    if (!bytes.Get()) {
        ClearJavaException(env);
        return nullptr;
    }
    env->SetByteArrayRegion(static_cast<jbyteArray>(bytes.Get()), 0, length, reinterpret_cast<const jbyte*>(text));
    LocalRef charset(env, env->NewStringUTF(kCharsetName));
    if (!charset.Get()) {
        ClearJavaException(env);
        return nullptr;
    }
    jstring string = static_cast<jstring>(env->NewObject(cls, constructor, bytes.Get(), charset.Get()));
    if (ClearJavaException(env))
        return nullptr;
    return string;
}

bool JavaStringToUtf8(JNIEnv* env, jstring string, std::string& out)
{
    out.clear();
    if (!string)
        return false;
    LocalRef stringClass(env, env->FindClass(kStringClass));
    if (!stringClass.Get()) {
        ClearJavaException(env);
        return false;
    }
    jmethodID getBytes = env->GetMethodID(static_cast<jclass>(stringClass.Get()), "getBytes", "(Ljava/lang/String;)[B");
    if (!getBytes) {
        ClearJavaException(env);
        return false;
    }
    LocalRef charset(env, env->NewStringUTF(kCharsetName));
    if (!charset.Get()) {
        ClearJavaException(env);
        return false;
    }
    LocalRef bytes(env, env->CallObjectMethod(string, getBytes, charset.Get()));
    if (ClearJavaException(env) || !bytes.Get())
        return false;
    jbyteArray array = static_cast<jbyteArray>(bytes.Get());
    const jsize length = env->GetArrayLength(array);
    out.resize(size_t(length));
    if (length > 0)
        env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(&out[0]));
    if (ClearJavaException(env)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace jnibridge

using namespace jnibridge;

extern "C" void sendBlaCommand(const char* command)
{
    // A script cannot send a missing command; there is nothing to tell Java.
    if (!command)
        return;
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kGameActivityClass, "onBlaCommand", "(Ljava/lang/String;)V", cls, method))
        return;
    JNIEnv* env = callout.Get();
    LocalRef text(env, NewJavaString(env, command));
    if (!text.Get())
        return;
    env->CallStaticVoidMethod(cls, method, text.Get());
    ClearJavaException(env);
}

extern "C" void showMessageBoxJNI(const char* message, const char* title)
{
    if (!message)
        return;
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kActivityBaseClass, "showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V", cls,
                            method))
        return;
    JNIEnv* env = callout.Get();
    LocalRef titleText(env, NewJavaString(env, title ? title : ""));
    LocalRef messageText(env, NewJavaString(env, message));
    if (!titleText.Get() || !messageText.Get())
        return;
    env->CallStaticVoidMethod(cls, method, titleText.Get(), messageText.Get());
    ClearJavaException(env);
}

extern "C" char* getCurrentLanguageJNI()
{
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kActivityBaseClass, "getCurrentLanguage", "()Ljava/lang/String;", cls, method))
        return nullptr;
    JNIEnv* env = callout.Get();
    LocalRef language(env, env->CallStaticObjectMethod(cls, method));
    if (ClearJavaException(env))
        return nullptr;
    std::string bytes;
    if (!JavaStringToUtf8(env, static_cast<jstring>(language.Get()), bytes))
        return nullptr;
    // The bytes are the Java string's; a NUL inside would cut the name short
    // for every C caller, so the copy ends at the first one.
    bytes.resize(strlen(bytes.c_str()));
    platform::LogPrint(kTag, "language name %s", bytes.c_str());
    if (bytes.empty())
        return nullptr;
    char* copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

extern "C" void setKeyboardStateJNI(bool open)
{
    CallStaticVoid(kGLSurfaceViewClass, open ? "openIMEKeyboard" : "closeIMEKeyboard");
}

extern "C" void enableAelerometerJNI()
{
    CallStaticVoid(kActivityBaseClass, "enableAelerometer");
}

extern "C" void disableAelerometerJNI()
{
    CallStaticVoid(kActivityBaseClass, "disableAelerometer");
}
