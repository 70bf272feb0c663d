#ifndef PLATFORM_LINUX_SDLVIEW_H
#define PLATFORM_LINUX_SDLVIEW_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "EglView.h"
#include "GLViewBase.h"

struct SDL_Window;

namespace platform {

// A desktop window for the desktop player. GL ES 1.1 draws into an off-screen
// pbuffer (the headless view's surface) and every picture is copied into the
// window's own surface, which SDL shows through shared memory where the X
// server offers it: an ES window on X would send each frame over the socket.
// Without the off-screen surface the window falls back to an SDL GL ES 1.1
// context of its own.
// The window can be resized.
class SdlView : public GLViewBase {
public:
    SdlView();
    ~SdlView() override;

    // Opens a width x height window titled title and makes its context
    // current; the frame size becomes the drawable size.
    bool Create(const char* title, int width, int height);
    void Destroy();
    bool IsCreated() const { return window_ && (context_ || offscreen_.IsCreated()); }
    // Whether pictures reach the window by copy from the off-screen surface.
    bool IsOffscreen() const { return offscreen_.IsCreated(); }

    bool MakeCurrent() override;
    // Off-screen: reads the picture back; it reaches the window here, or
    // through the present thread when the present is split.
    void SwapBuffers() override;
    // With a split present the copy into the window is done by a thread of
    // the view's own while the caller goes on drawing the next picture (the
    // shell's deferred present reads each picture only after the next
    // frame's scripts ran).
    void SetSplitPresent(bool split) { splitPresent_ = split; }
    // Returns once every picture handed to the present thread is in the window.
    // SDL's window (events, size, surface) is used by one thread at a time:
    // every operation of the view that touches the window waits here first.
    void WaitPresent() const;
    // Brings the window system's events into SDL's event queue, which the
    // caller then empties with SDL_PeepEvents (SDL_PollEvent would pump on
    // the caller's thread while the present thread may be using the window).
    // While a picture is on its way the present thread pumps when it is done,
    // so the caller does not wait for it.
    void PumpEvents();

    SDL_Window* GetWindow() const { return window_; }
    // The window's drawable size in pixels.
    void GetDrawableSize(int& width, int& height) const;
    // The window's size in window coordinates.
    void GetWindowSize(int& width, int& height) const;
    // Reads the drawable size again (after a resize event) into the frame size.
    void UpdateFrameSize();
    // A desktop window is a device whose screen changes size: after a resize
    // the view is what a view created at the new size would be, frame and
    // design size alike, so the shell maps the document to all of it.
    void FollowDrawableSize();
    // Resizes the window (the drawable follows) and then the view.
    void SetWindowSize(int width, int height);

    // True when a video driver other than the dummy one can be initialised.
    static bool IsDisplayAvailable();

private:
    // A picture read back from the off-screen surface, bottom row first.
    struct Picture {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        bool direct = false;  // in the window surface's own byte order
    };

    bool CreateGlWindow(const char* title, int width, int height);
    bool ReadOffscreen(Picture& picture);
    void ShowOffscreen(const Picture& picture);
    bool EnsurePresenter();
    bool HandOverPicture();
    void ReadHandedPicture(std::unique_lock<std::mutex>& lock);
    void StopPresenter();
    void RunPresenter();

    SDL_Window* window_;
    void* context_;
    bool ownsVideo_;
    bool bgraReadable_;  // GL_EXT_read_format_bgra
    bool splitPresent_;
    std::atomic<uint32_t> surfaceFormat_;  // the window surface's, as last seen
    EglView offscreen_;

    // Two pictures: one is read while the present thread shows the other.
    // The present thread owns the window while a picture is pending or shown.
    Picture pictures_[2];
    std::thread presenter_;
    mutable std::mutex presentMutex_;
    std::condition_variable presentWake_;
    mutable std::condition_variable presentDone_;
    int pendingPicture_;  // read, not yet taken by the present thread (-1: none)
    int showingPicture_;  // being copied into the window (-1: none)
    bool presenterStop_;
    // A finished picture handed over in its surface, for the present thread
    // to read back through its own context (none: surface is EGL_NO_SURFACE).
    EglView::HandedPicture handed_;
    bool reading_;  // the present thread reads a handed picture
};

}  // namespace platform

#endif
