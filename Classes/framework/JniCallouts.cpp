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

// The JNI environment of the calling thread for the span of one call-out. A
// thread the VM does not know yet (a native worker) is attached for the call
// and detached again, so the VM never waits at exit for a thread that is gone.
// Local references made during the call are released with the frame.
class CalloutEnv {
public:
    CalloutEnv() : vm_(g_vm), env_(nullptr), attachedHere_(false), framePushed_(false) {
        if (!vm_) return;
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
        if (env->PushLocalFrame(16) < 0) {
            ClearJavaException(env);
            Release();
            return;
        }
        framePushed_ = true;
        env_ = env;
    }

    ~CalloutEnv() {
        if (env_ && framePushed_) env_->PopLocalFrame(nullptr);
        Release();
    }

    JNIEnv* Get() const { return env_; }

    // The class by its path and its static method; false (with any Java
    // exception cleared) when either is missing.
    bool FindStatic(const char* classPath, const char* name, const char* signature,
                    jclass& cls, jmethodID& method) {
        if (!env_) return false;
        cls = env_->FindClass(classPath);
        if (!cls) {
            ClearJavaException(env_, false);
            return false;
        }
        method = env_->GetStaticMethodID(cls, name, signature);
        if (!method) {
            ClearJavaException(env_, false);
            return false;
        }
        return true;
    }

private:
    CalloutEnv(const CalloutEnv&) = delete;
    CalloutEnv& operator=(const CalloutEnv&) = delete;

    void Release() {
        if (attachedHere_) vm_->DetachCurrentThread();
        attachedHere_ = false;
        env_ = nullptr;
    }

    JavaVM* vm_;
    JNIEnv* env_;
    bool attachedHere_;
    bool framePushed_;
};

void CallStaticVoid(const char* classPath, const char* name) {
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(classPath, name, "()V", cls, method)) return;
    callout.Get()->CallStaticVoidMethodA(cls, method, nullptr);
    ClearJavaException(callout.Get());
}

bool IsAscii(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80) return false;
    return true;
}

}  // namespace

void SetJavaVM(JavaVM* vm) { g_vm = vm; }
JavaVM* GetJavaVM() { return g_vm; }

bool ClearJavaException(JNIEnv* env, bool describe) {
    if (!env->ExceptionCheck()) return false;
    if (describe) env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

jstring NewJavaString(JNIEnv* env, const char* text) {
    if (!text) return nullptr;
    // Plain ASCII reads the same in JNI's modified UTF-8; everything else goes
    // through the String constructor, which also copes with broken sequences.
    if (IsAscii(text)) {
        jstring string = env->NewStringUTF(text);
        if (!string) ClearJavaException(env);
        return string;
    }
    const jsize length = jsize(strlen(text));
    jclass stringClass = env->FindClass(kStringClass);
    if (!stringClass) {
        ClearJavaException(env);
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
    jbyteArray bytes = constructor ? env->NewByteArray(length) : nullptr;
    jstring charset = bytes ? env->NewStringUTF(kCharsetName) : nullptr;
    jstring string = nullptr;
    if (charset) {
        env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text));
        jvalue args[2];
        args[0].l = bytes;
        args[1].l = charset;
        string = static_cast<jstring>(env->NewObjectA(stringClass, constructor, args));
    }
    if (ClearJavaException(env)) string = nullptr;
    if (charset) env->DeleteLocalRef(charset);
    if (bytes) env->DeleteLocalRef(bytes);
    env->DeleteLocalRef(stringClass);
    return string;
}

bool JavaStringToUtf8(JNIEnv* env, jstring string, std::string& out) {
    out.clear();
    if (!string) return false;
    jclass stringClass = env->FindClass(kStringClass);
    if (!stringClass) {
        ClearJavaException(env);
        return false;
    }
    jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
    jstring charset = getBytes ? env->NewStringUTF(kCharsetName) : nullptr;
    jbyteArray bytes = nullptr;
    if (charset) {
        jvalue args[1];
        args[0].l = charset;
        bytes = static_cast<jbyteArray>(env->CallObjectMethodA(string, getBytes, args));
    }
    bool ok = false;
    if (!ClearJavaException(env) && bytes) {
        const jsize length = env->GetArrayLength(bytes);
        out.resize(size_t(length));
        if (length > 0) env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(&out[0]));
        ok = !ClearJavaException(env);
        if (!ok) out.clear();
    }
    if (bytes) env->DeleteLocalRef(bytes);
    if (charset) env->DeleteLocalRef(charset);
    env->DeleteLocalRef(stringClass);
    return ok;
}

}  // namespace jnibridge

using namespace jnibridge;

extern "C" void sendBlaCommand(const char* command) {
    // A script cannot send a missing command; there is nothing to tell Java.
    if (!command) return;
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kGameActivityClass, "onBlaCommand", "(Ljava/lang/String;)V", cls, method))
        return;
    JNIEnv* env = callout.Get();
    jvalue args[1];
    args[0].l = NewJavaString(env, command);
    if (!args[0].l) return;
    env->CallStaticVoidMethodA(cls, method, args);
    ClearJavaException(env);
}

extern "C" void showMessageBoxJNI(const char* message, const char* title) {
    if (!message) return;
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kActivityBaseClass, "showMessageBox",
                            "(Ljava/lang/String;Ljava/lang/String;)V", cls, method))
        return;
    JNIEnv* env = callout.Get();
    jvalue args[2];
    args[0].l = NewJavaString(env, title ? title : "");
    args[1].l = NewJavaString(env, message);
    if (!args[0].l || !args[1].l) return;
    env->CallStaticVoidMethodA(cls, method, args);
    ClearJavaException(env);
}

extern "C" char* getCurrentLanguageJNI() {
    CalloutEnv callout;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!callout.FindStatic(kActivityBaseClass, "getCurrentLanguage", "()Ljava/lang/String;", cls,
                            method))
        return nullptr;
    JNIEnv* env = callout.Get();
    jstring language = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, nullptr));
    if (ClearJavaException(env)) return nullptr;
    std::string bytes;
    if (!JavaStringToUtf8(env, language, bytes)) return nullptr;
    // The bytes are the Java string's; a NUL inside would cut the name short
    // for every C caller, so the copy ends at the first one.
    bytes.resize(strlen(bytes.c_str()));
    platform::LogPrint(kTag, "language name %s", bytes.c_str());
    if (bytes.empty()) return nullptr;
    char* copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

extern "C" void setKeyboardStateJNI(bool open) {
    CallStaticVoid(kGLSurfaceViewClass, open ? "openIMEKeyboard" : "closeIMEKeyboard");
}

extern "C" void enableAelerometerJNI() { CallStaticVoid(kActivityBaseClass, "enableAelerometer"); }

extern "C" void disableAelerometerJNI() { CallStaticVoid(kActivityBaseClass, "disableAelerometer"); }
