/*
 * Builds the JNI invocation and environment tables from plain functions and backs them with the
 * containers of the current FakeJava. Handles given to native code are pointers to Object and
 * Method elements of its deques, cast to the JNI types and cast back on entry. Native code comes
 * in through vm() or env(), and the functions then find the current instance, read its
 * configuration and add to its records. A FakeJava must therefore exist before any JNI call and
 * must outlive the handles it gave out.
 */
#include "FakeJava.h"

#include <cstdarg>

#include <gtest/gtest.h>

namespace fakejava {

namespace {

// The table functions get no context of their own, so they find their state here. The FakeJava
// constructed last wins, and destroying it does not bring back an earlier one.
FakeJava* g_current = nullptr;

// The cast is unchecked, so the handle must be one that J produced.
Object* O(jobject object)
{
    return reinterpret_cast<Object*>(object);
}
jobject J(Object* object)
{
    return reinterpret_cast<jobject>(object);
}
Method* M(jmethodID method)
{
    return reinterpret_cast<Method*>(method);
}

// Static methods of the game's Java classes, and what the bridge uses of String.
struct KnownMethod {
    const char* cls;
    const char* name;
    const char* signature;
    bool isStatic;
};
const KnownMethod kKnownMethods[] = {
    {kGameActivity, "onBlaCommand", "(Ljava/lang/String;)V", true},
    {kActivityBase, "showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V", true},
    {kActivityBase, "getCurrentLanguage", "()Ljava/lang/String;", true},
    {kActivityBase, "enableAelerometer", "()V", true},
    {kActivityBase, "disableAelerometer", "()V", true},
    {kGLSurfaceView, "openIMEKeyboard", "()V", true},
    {kGLSurfaceView, "closeIMEKeyboard", "()V", true},
    {kString, "getBytes", "(Ljava/lang/String;)[B", false},
    {kString, "<init>", "([BLjava/lang/String;)V", false},
};

// Object arguments in a signature ("(Ljava/lang/String;[B)V" has two).
int ObjectArgumentCount(const std::string& signature)
{
    int count = 0;
    for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
        // An array is one argument, so the bracket is skipped and its element type does the
        // counting. In "(Ljava/lang/String;[B)V" the L counts 1 and the scan jumps to the
        // semicolon, the bracket adds nothing, B counts 2 and ')' ends the loop.
        if (signature[i] == '[')
            continue;
        if (signature[i] == 'L') {
            ++count;
            i = signature.find(';', i);
        } else {
            // A primitive outside an array would be counted here too, so Record can read the
            // arguments as objects only while kKnownMethods lists no such parameter.
            ++count;
        }
    }
    return count;
}

jint JNICALL GetEnv(JavaVM*, void** penv, jint version)
{
    FakeJava* f = FakeJava::Current();
    f->askedVersions.push_back(version);
    *penv = f->getEnvResult == JNI_OK ? f->env() : nullptr;
    return f->getEnvResult;
}

jint JNICALL AttachCurrentThread(JavaVM*, void** penv, void*)
{
    FakeJava* f = FakeJava::Current();
    // Attempts are counted, so a failed attach adds one as well; a negative attachResult also
    // hands back a null environment.
    ++f->attachCalls;
    *penv = f->attachResult >= 0 ? f->env() : nullptr;
    return f->attachResult;
}

jint JNICALL DetachCurrentThread(JavaVM*)
{
    ++FakeJava::Current()->detachCalls;
    return JNI_OK;
}

jclass JNICALL FindClass(JNIEnv*, const char* name)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    // As in a JVM, an unknown class gives both a null result and a pending exception, which the
    // caller has to clear.
    if (!f->classes.count(name)) {
        f->Throw("java/lang/NoClassDefFoundError");
        return nullptr;
    }
    // Each lookup makes a new local reference, even for a class found before, and each must be
    // deleted for liveLocalRefs to return to zero.
    return static_cast<jclass>(J(f->MakeLocal(Object::kClass, name)));
}

jmethodID FindMethod(jclass cls, const char* name, const char* signature, bool isStatic)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    const std::string className = O(cls)->text;
    // Hiding goes by class and name only, as in "java/lang/String.getBytes", whatever the
    // signature.
    if (!f->hiddenMethods.count(className + "." + name)) {
        for (const KnownMethod& known : kKnownMethods) {
            // Asking for a static method through GetMethodID, or with another signature, ends in
            // NoSuchMethodError just as a wrong name does.
            if (className == known.cls && std::strcmp(name, known.name) == 0 &&
                std::strcmp(signature, known.signature) == 0 && isStatic == known.isStatic) {
                // Every successful lookup appends a Method and returns its address. Appending to a
                // deque leaves the existing elements where they are, so earlier ids stay valid; a
                // vector could move them.
                f->methods.push_back(Method {className, name, signature, isStatic});
                return reinterpret_cast<jmethodID>(&f->methods.back());
            }
        }
    }
    f->Throw("java/lang/NoSuchMethodError");
    return nullptr;
}

jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass cls, const char* name, const char* signature)
{
    return FindMethod(cls, name, signature, true);
}

jmethodID JNICALL GetMethodID(JNIEnv*, jclass cls, const char* name, const char* signature)
{
    return FindMethod(cls, name, signature, false);
}

// Records the call with its object arguments; true when the method throws
// instead of returning.
bool Record(jmethodID methodId, va_list args)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    const Method* method = M(methodId);
    Call call {method->cls, method->name, method->signature, {}};
    const int count = ObjectArgumentCount(method->signature);
    // A va_list knows neither the number nor the types of its values, so the signature decides how
    // many references are pulled from it.
    for (int i = 0; i < count; ++i)
        call.args.push_back(f->Describe(va_arg(args, jobject)));
    // Stored before the throw check, so a call that throws still appears in calls.
    f->calls.push_back(call);
    if (f->throwingMethods.count(method->cls + "." + method->name)) {
        f->Throw("java/lang/RuntimeException");
        return true;
    }
    return false;
}

void JNICALL CallStaticVoidMethodV(JNIEnv*, jclass, jmethodID method, va_list args)
{
    Record(method, args);
}

jobject JNICALL CallStaticObjectMethodV(JNIEnv*, jclass, jmethodID method, va_list args)
{
    FakeJava* f = FakeJava::Current();
    // Two different nulls come from here: one with an exception pending when the method throws,
    // and one without when languageIsNull is set.
    if (Record(method, args) || f->languageIsNull)
        return nullptr;
    return J(f->MakeLocal(Object::kString, f->language));
}

jobject JNICALL CallObjectMethodV(JNIEnv*, jobject object, jmethodID method, va_list args)
{
    FakeJava* f = FakeJava::Current();
    if (Record(method, args))
        return nullptr;
    // String.getBytes(charset): the fake keeps strings as UTF-8 already.
    return J(f->MakeLocal(Object::kBytes, O(object)->text));
}

jobject JNICALL NewObjectV(JNIEnv*, jclass, jmethodID method, va_list args)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    EXPECT_EQ("<init>", M(method)->name);
    // Separate statements fix the order in which the values are pulled, which must follow the
    // constructor's signature: first the byte array, then the charset.
    const jobject bytes = va_arg(args, jobject);
    const jobject charset = va_arg(args, jobject);
    // Constructor calls do not pass through Record, so they leave nothing in calls and
    // throwingMethods has no effect on them. The charset is only noted; the bytes become the
    // string's text unchanged.
    f->constructedStringCharsets.push_back(f->Describe(charset));
    return J(f->MakeLocal(Object::kString, O(bytes)->text));
}

jstring JNICALL NewStringUTF(JNIEnv*, const char* utf)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    return static_cast<jstring>(J(f->MakeLocal(Object::kString, utf)));
}

const char* JNICALL GetStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy)
{
    FakeJava::Current()->NotePendingUse();
    if (isCopy)
        *isCopy = JNI_FALSE;
    // Points straight into the Object, hence JNI_FALSE for isCopy and nothing to do on release.
    return O(string)->text.c_str();
}

void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring, const char*) { }

jsize JNICALL GetArrayLength(JNIEnv*, jarray array)
{
    FakeJava::Current()->NotePendingUse();
    const Object* o = O(array);
    switch (o->kind) {
    case Object::kBytes:
        return jsize(o->text.size());
    case Object::kInts:
        return jsize(o->ints.size());
    case Object::kFloats:
        return jsize(o->floats.size());
    default:
        ADD_FAILURE() << "length of a non-array";
        return 0;
    }
}

jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length)
{
    FakeJava* f = FakeJava::Current();
    f->NotePendingUse();
    return static_cast<jbyteArray>(J(f->MakeLocal(Object::kBytes, std::string(size_t(length), '\0'))));
}

void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, const jbyte* bytes)
{
    FakeJava::Current()->NotePendingUse();
    // On failure ASSERT_LE returns from this void function, so the copy below is not reached. With
    // 4 bytes, start 3 and length 2 give 5 and the test fails.
    ASSERT_LE(size_t(start + length), O(array)->text.size());
    std::memcpy(&O(array)->text[size_t(start)], bytes, size_t(length));
}

void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, jbyte* bytes)
{
    FakeJava::Current()->NotePendingUse();
    ASSERT_LE(size_t(start + length), O(array)->text.size());
    std::memcpy(bytes, O(array)->text.data() + start, size_t(length));
}

void JNICALL GetIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize length, jint* values)
{
    FakeJava::Current()->NotePendingUse();
    ASSERT_LE(size_t(start + length), O(array)->ints.size());
    // JNI counts regions in elements, while memcpy needs bytes.
    std::memcpy(values, O(array)->ints.data() + start, size_t(length) * sizeof(jint));
}

void JNICALL GetFloatArrayRegion(JNIEnv*, jfloatArray array, jsize start, jsize length, jfloat* values)
{
    FakeJava::Current()->NotePendingUse();
    ASSERT_LE(size_t(start + length), O(array)->floats.size());
    std::memcpy(values, O(array)->floats.data() + start, size_t(length) * sizeof(jfloat));
}

jboolean JNICALL ExceptionCheck(JNIEnv*)
{
    // The exception functions, like DeleteLocalRef and ReleaseStringUTFChars, do not call
    // NotePendingUse, because JNI allows them while an exception is pending.
    return FakeJava::Current()->pending ? JNI_TRUE : JNI_FALSE;
}

void JNICALL ExceptionDescribe(JNIEnv*)
{
    ++FakeJava::Current()->describedExceptions;
}

void JNICALL ExceptionClear(JNIEnv*)
{
    FakeJava::Current()->pending = false;
}

void JNICALL DeleteLocalRef(JNIEnv*, jobject object)
{
    FakeJava* f = FakeJava::Current();
    if (!object)
        return;
    // Strings and arrays that a test made with NewString, NewInts or NewFloats are not local, so
    // native code that deletes its own parameters fails the test here.
    if (!O(object)->local) {
        ADD_FAILURE() << "DeleteLocalRef of an object the native code did not make: " << f->Describe(object);
        return;
    }
    if (O(object)->deleted)
        ADD_FAILURE() << "local reference deleted twice: " << f->Describe(object);
    // The Object is only marked and stays in the deque, so a second delete of the same handle can
    // still be recognised and described.
    O(object)->deleted = true;
    --f->liveLocalRefs;
}

}  // namespace

FakeJava::FakeJava() : classes {kGameActivity, kActivityBase, kGLSurfaceView, kString}
{
    // Zeroing first leaves every entry not assigned below null, so native code that calls another
    // JNI function crashes at once instead of going unnoticed.
    std::memset(&vmTable_, 0, sizeof(vmTable_));
    std::memset(&envTable_, 0, sizeof(envTable_));
    vmTable_.GetEnv = GetEnv;
    vmTable_.AttachCurrentThread = AttachCurrentThread;
    vmTable_.DetachCurrentThread = DetachCurrentThread;
    envTable_.FindClass = FindClass;
    envTable_.GetStaticMethodID = GetStaticMethodID;
    envTable_.GetMethodID = GetMethodID;
    // Only the V forms are needed, since the variadic C++ wrappers in jni.h forward to them.
    envTable_.CallStaticVoidMethodV = CallStaticVoidMethodV;
    envTable_.CallStaticObjectMethodV = CallStaticObjectMethodV;
    envTable_.CallObjectMethodV = CallObjectMethodV;
    envTable_.NewObjectV = NewObjectV;
    envTable_.NewStringUTF = NewStringUTF;
    envTable_.GetStringUTFChars = GetStringUTFChars;
    envTable_.ReleaseStringUTFChars = ReleaseStringUTFChars;
    envTable_.GetArrayLength = GetArrayLength;
    envTable_.NewByteArray = NewByteArray;
    envTable_.SetByteArrayRegion = SetByteArrayRegion;
    envTable_.GetByteArrayRegion = GetByteArrayRegion;
    envTable_.GetIntArrayRegion = GetIntArrayRegion;
    envTable_.GetFloatArrayRegion = GetFloatArrayRegion;
    envTable_.ExceptionCheck = ExceptionCheck;
    envTable_.ExceptionDescribe = ExceptionDescribe;
    envTable_.ExceptionClear = ExceptionClear;
    envTable_.DeleteLocalRef = DeleteLocalRef;
    vm_.functions = &vmTable_;
    env_.functions = &envTable_;
    g_current = this;
}

FakeJava::~FakeJava()
{
    // A newer instance may have taken over, and its registration must survive this one's end.
    if (g_current == this)
        g_current = nullptr;
}

FakeJava* FakeJava::Current()
{
    EXPECT_NE(nullptr, g_current);
    return g_current;
}

Object* FakeJava::Make(Object::Kind kind, const std::string& text)
{
    // The returned pointer serves as a handle, so objects has to stay a container that keeps its
    // elements in place when it grows.
    objects.push_back(Object {kind, text, {}, {}, false, false});
    return &objects.back();
}

Object* FakeJava::MakeLocal(Object::Kind kind, const std::string& text)
{
    Object* object = Make(kind, text);
    object->local = true;
    // DeleteLocalRef takes this back, so a count above zero at the end of a test means references
    // left behind.
    ++liveLocalRefs;
    return object;
}

jstring FakeJava::NewString(const std::string& utf8)
{
    return static_cast<jstring>(J(Make(Object::kString, utf8)));
}

jintArray FakeJava::NewInts(const std::vector<jint>& values)
{
    Object* o = Make(Object::kInts, "");
    o->ints = values;
    return static_cast<jintArray>(J(o));
}

jfloatArray FakeJava::NewFloats(const std::vector<jfloat>& values)
{
    Object* o = Make(Object::kFloats, "");
    o->floats = values;
    return static_cast<jfloatArray>(J(o));
}

void FakeJava::Throw(const std::string& what)
{
    // The throwable stays in objects after ExceptionClear, where a test can still find it. Plain
    // Make keeps it out of liveLocalRefs.
    Make(Object::kThrowable, what);
    pending = true;
}

void FakeJava::NotePendingUse()
{
    // The use is only counted and the calling function carries on, so a test has to check
    // callsWhilePending itself.
    if (pending)
        ++callsWhilePending;
}

std::string FakeJava::Describe(jobject object) const
{
    // Int and float arrays are made with empty text, so they show up as an empty string rather
    // than their values.
    return object ? O(object)->text : std::string("<null>");
}

}  // namespace fakejava
