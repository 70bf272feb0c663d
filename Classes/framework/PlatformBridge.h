#ifndef PLATFORM_BRIDGE_H
#define PLATFORM_BRIDGE_H

// The calls a host makes into the runtime: package paths, surface, frames,
// touches, keys, pause/resume and sensor samples. The JNI entry points on a
// device and the desktop player both go through these functions, so every
// host exercises the same path into the game shell. No JNI here: the JNI file
// only unpacks Java arguments and calls on.
//
// Everything is called on the thread that owns the GL context.

namespace bridge {

// Pointer ids the touch table can hold (0 .. kMaxTouches - 1).
enum { kMaxTouches = 5 };

// Package file (or content folder), archive offset and package name.
void SetPaths(const char* packageName, const char* packagePath, long archiveOffset);

// First surface: creates and attaches the GL view and starts the game. Later
// calls (a surface re-created after a loss) re-apply the GL defaults and
// invalidate the textures.
void SurfaceCreated(int width, int height);
void SurfaceChanged(int width, int height);

// One frame; the host passes the time since the previous frame.
void Frame(long long elapsedMilliseconds);

void Pause();
void Resume();

// Positions are view pixels, origin top left.
void TouchBegan(int id, float x, float y);
void TouchEnded(int id, float x, float y);
void TouchesMoved(int count, const int* ids, const float* xs, const float* ys);
void TouchesCancelled(int count, const int* ids, const float* xs, const float* ys);

// The device's key-down entry: its key codes are not those of the scripts'
// key table, so they do not reach the player; always false (not handled).
bool KeyDown(int keyCode);

// A key of a host that speaks the scripts' key codes (Windows virtual-key
// codes, A is 65): passed on to the player's key state.
void KeyChanged(int keyCode, bool down);

// The second mouse button of a desktop host, view pixels, origin top left.
void RightButton(float x, float y, bool down);

void AccelerometerSample(float x, float y, float z, long long timestamp);

// Whether pointer id is down in the touch table (for hosts and tests).
bool IsTouchDown(int id);
// Drops every live touch without telling the shell (host teardown, tests).
void ResetTouches();

}  // namespace bridge

#endif
