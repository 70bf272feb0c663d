#ifndef PLATFORM_LINUX_JVMHOST_H
#define PLATFORM_LINUX_JVMHOST_H

// The platform beneath libgame.so when a desktop JVM loads it. On a device the
// Java side owns the GL surface; a desktop JVM has none, so the library makes
// a headless one (an EglView pbuffer) of the size the Java renderer reports,
// on the thread that reports it.

namespace platform {

// Installs the Linux services (silent sound, log to stderr). Called when the
// library is loaded; repeated calls change nothing.
void StartJvmHost();

// Before the bridge's surface-created call: makes the headless surface of
// width x height pixels and registers it as the host view. When the surface
// already exists, a new context replaces the old one, as a device does when
// the surface is re-created, so every texture of the old context is gone.
// False when no GL ES 1.1 surface can be made.
bool JvmHostSurfaceCreated(int width, int height);
// Before the bridge's surface-changed call: the surface takes the new size
// (or is made, when no surface-created call came first).
bool JvmHostSurfaceChanged(int width, int height);

// Whether the headless surface exists.
bool HasJvmHostSurface();

class IJniHost;
// The functions above as the JNI library's host; the platform registers it.
IJniHost* GetJvmHost();

}  // namespace platform

#endif
