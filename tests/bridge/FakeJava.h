#ifndef TESTS_BRIDGE_FAKEJAVA_H
#define TESTS_BRIDGE_FAKEJAVA_H

// A stand-in Java VM and JNI environment for the bridge's JNI code: the few
// JNI functions it uses, over a small object model (classes, strings, arrays)
// with the Java classes the call-outs expect. It records every static call,
// the thread attach and detach, local frames and exceptions, and counts JNI
// calls made while an exception is pending, as the JVM's -Xcheck:jni would,
// and the local references the native code made and did not delete.
// Functions the bridge is not expected to use are left null.

#include <jni.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace fakejava {

const char kGameActivity[] = "com/orvatine/wenvarlock/Wenvarlock";
const char kActivityBase[] = "com/orvatine/wenvarlock/GameActivity";
const char kGLSurfaceView[] = "com/orvatine/wenvarlock/GameGLSurfaceView";
const char kString[] = "java/lang/String";

struct Object {
    enum Kind { kClass, kString, kBytes, kInts, kFloats, kThrowable } kind;
    std::string text;  // class name, string content (UTF-8) or byte array content
    std::vector<jint> ints;
    std::vector<jfloat> floats;
    bool local;    // made by a JNI call of the native code: a local reference
    bool deleted;  // its local reference was deleted
};

struct Method {
    std::string cls, name, signature;
    bool isStatic;
};

// One call of a Java method: its class, name and signature, and its
// arguments as text ("<null>" for a null reference).
struct Call {
    std::string cls, name, signature;
    std::vector<std::string> args;
};

class FakeJava {
public:
    FakeJava();
    ~FakeJava();

    JavaVM* vm() { return &vm_; }
    JNIEnv* env() { return &env_; }

    // Objects the tests hand to entry points.
    jstring NewString(const std::string& utf8);
    jintArray NewInts(const std::vector<jint>& values);
    jfloatArray NewFloats(const std::vector<jfloat>& values);

    // Configuration.
    jint getEnvResult = JNI_OK;
    jint attachResult = JNI_OK;
    std::set<std::string> classes;          // class paths FindClass knows
    std::set<std::string> hiddenMethods;    // "class.name" made unfindable
    std::set<std::string> throwingMethods;  // "class.name" that throw when called
    bool languageIsNull = false;
    std::string language = "de";

    // Records.
    std::vector<jint> askedVersions;
    int attachCalls = 0;
    int detachCalls = 0;
    int liveLocalRefs = 0;  // local references made and not deleted
    int describedExceptions = 0;
    int callsWhilePending = 0;
    bool pending = false;
    std::vector<Call> calls;
    std::vector<std::string> constructedStringCharsets;

    // Internals used by the function table.
    static FakeJava* Current();
    Object* Make(Object::Kind kind, const std::string& text);
    Object* MakeLocal(Object::Kind kind, const std::string& text);
    void Throw(const std::string& what);
    void NotePendingUse();
    std::string Describe(jobject object) const;

private:
    FakeJava(const FakeJava&) = delete;
    FakeJava& operator=(const FakeJava&) = delete;

    JavaVM vm_;
    JNIEnv env_;
    JNIInvokeInterface_ vmTable_;
    JNINativeInterface_ envTable_;

public:
    std::deque<Object> objects;
    std::deque<Method> methods;
};

}  // namespace fakejava

#endif
