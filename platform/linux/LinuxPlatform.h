#ifndef PLATFORM_LINUX_LINUXPLATFORM_H
#define PLATFORM_LINUX_LINUXPLATFORM_H

namespace platform {

enum SoundBackend {
    kSoundSilent = 0,    // keeps state, plays nothing (headless, CI)
    kSoundSdlMixer = 1,  // SDL2_mixer; falls back to silent when no audio device opens
};

class ILog;

// Installs the Linux image decoder, texture service, sound engine and log:
// log, or the stderr log when it is null. The log comes first, so that what
// the sound engine says while it looks for a device reaches it.
// The GL view is the host's: it creates an EglView or SdlView and registers
// it with RegisterHostView before the first surface call.
void InstallLinuxServices(SoundBackend sound = kSoundSilent, ILog* log = nullptr);
// Removes what InstallLinuxServices installed and frees the sound engine.
void UninstallLinuxServices();

// Besides, the platform library registers its decoder, texture service and a
// silent sound engine as the default services when the program starts, so
// code that never installs services (tests of the engine alone) finds them.

class IGLView;
// For hosts without a window of their own (a JVM driving the library in
// tests, the headless player): one process-wide EglView of width x height,
// current on the calling thread and registered as the host view. A second
// call with another size resizes its pbuffer. Null when EGL fails.
IGLView* CreateHeadlessHostView(int width, int height);
// Unregisters and destroys it (detaching it first if it is attached).
void DestroyHeadlessHostView();

class SilentSoundEngine;
// The sound engine in use when it is a silent one (installed or default), else null.
SilentSoundEngine* GetSilentSoundEngine();

}  // namespace platform

#endif
