#ifndef JNI_BRIDGE_H
#define JNI_BRIDGE_H

// What the JNI entry points and the Java call-outs share: the VM stored at
// library load, the Java classes the call-outs reach, and string conversion
// between the runtime's UTF-8 and Java strings.

#include <jni.h>

#include <string>

namespace jnibridge {

// The game activity; its static "onBlaCommand" receives script commands.
extern const char kGameActivityClass[];
// The activity base class: message box, language, accelerometer switch.
extern const char kActivityBaseClass[];
// The GL surface view: the soft keyboard.
extern const char kGLSurfaceViewClass[];

void SetJavaVM(JavaVM* vm);
JavaVM* GetJavaVM();

// A Java string holding text (UTF-8) as a local reference; null for null text
// or when the string cannot be made (the exception is cleared). Real UTF-8,
// not JNI's modified form, so text outside the BMP survives.
jstring NewJavaString(JNIEnv* env, const char* text);
// The UTF-8 bytes of a Java string, through String.getBytes("utf-8"); false
// for a null string or when the conversion fails (the exception is cleared).
bool JavaStringToUtf8(JNIEnv* env, jstring string, std::string& out);

// Clears a pending Java exception; true when there was one. Exceptions that
// Java code threw are printed first; a class or method that is missing is an
// expected outcome of a lookup and clears quietly.
bool ClearJavaException(JNIEnv* env, bool describe = true);

}  // namespace jnibridge

#endif
