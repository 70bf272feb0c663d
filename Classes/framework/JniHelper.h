#ifndef JNI_HELPER_H
#define JNI_HELPER_H

// Call-outs from native code to the host's Java side, and what the Java side
// told the native side. On a device the JNI bridge implements the Java calls;
// without a JVM the weak versions in CalloutsWithoutJava.cpp stand in.
// The package name is not a Java call at all: it is stored natively when the
// host sets the package paths, on every host alike.

extern "C" {

// Static Java method "onBlaCommand" of the game activity.
void sendBlaCommand(const char* command);
// Static Java method "showMessageBox"; a null message shows nothing.
void showMessageBoxJNI(const char* message, const char* title);
// The current language as a new NUL-terminated array the caller frees with
// delete[]; null when the host has none.
char* getCurrentLanguageJNI();
void setKeyboardStateJNI(bool open);
void enableAelerometerJNI();
void disableAelerometerJNI();

// The stored package name; empty until the host sets it. The storage belongs to
// the callee: do not free.
char* getPackageNameJNI();
// Called by the host (the bridge's set-paths call, or a desktop player).
// A null name clears it.
void setPackageNameJNI(const char* name);
}

#endif
