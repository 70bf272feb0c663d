#include "SdlView.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "QuietStderr.h"

namespace platform {

SdlView::SdlView()
    : window_(nullptr), context_(nullptr), ownsVideo_(false), bgraReadable_(false), splitPresent_(false),
      readPending_(false), readDirect_(false), readWidth_(0), readHeight_(0), presentQueued_(false),
      presenterStop_(false)
{ }

SdlView::~SdlView()
{
    Destroy();
}

bool SdlView::IsDisplayAvailable()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    // A display variable naming no running server sends SDL on to Wayland,
    // whose library complains on stderr; the answer is simply "no display".
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

bool SdlView::Create(const char* title, int width, int height)
{
    if (IsCreated() || width <= 0 || height <= 0)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SdlView: %s\n", SDL_GetError());
        return false;
    }
    ownsVideo_ = true;
#ifdef __EMSCRIPTEN__
    // In a browser the canvas itself is the GL surface; there is no
    // off-screen EGL surface to copy from.
    return CreateGlWindow(title, width, height);
#endif
    // The window surface must be the video driver's own (X shared memory),
    // not a texture of a GL renderer: that would make a second context
    // current on this thread, over the one the engine draws with.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window_) {
        int w = 0, h = 0;
        GetDrawableSize(w, h);
        if (w > 0 && h > 0 && offscreen_.Create(w, h) && SDL_GetWindowSurface(window_)) {
            const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
            bgraReadable_ = extensions && strstr(extensions, "GL_EXT_read_format_bgra");
            UpdateFrameSize();
            return true;
        }
        offscreen_.Destroy();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    return CreateGlWindow(title, width, height);
}

bool SdlView::CreateGlWindow(const char* title, int width, int height)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#ifdef __EMSCRIPTEN__
    // A browser offers WebGL 1 (ES 2.0); the GL ES 1.1 calls run on it
    // through emscripten's legacy GL emulation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#endif
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No depth buffer: everything is drawn in order at depth 0 (see EglView).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // One extra load keeps the GL library for the process: unloading it with
    // the last window would unload the driver, and the next window reload it.
    static bool glLibraryKept = false;
    if (!glLibraryKept)
        glLibraryKept = SDL_GL_LoadLibrary(nullptr) == 0;
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        fprintf(stderr, "SdlView: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) {
        fprintf(stderr, "SdlView: no GL ES 1.1 context: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    UpdateFrameSize();
    return true;
}

void SdlView::GetDrawableSize(int& width, int& height) const
{
    width = height = 0;
    if (!window_)
        return;
    WaitPresent();
    if (context_)
        SDL_GL_GetDrawableSize(window_, &width, &height);
    else
        SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void SdlView::GetWindowSize(int& width, int& height) const
{
    width = height = 0;
    if (!window_)
        return;
    WaitPresent();
    SDL_GetWindowSize(window_, &width, &height);
}

void SdlView::UpdateFrameSize()
{
    if (!window_)
        return;
    WaitPresent();
    int w = 0, h = 0;
    GetDrawableSize(w, h);
    if (IsOffscreen() && w > 0 && h > 0 && (w != offscreen_.GetWidth() || h != offscreen_.GetHeight()))
        offscreen_.Resize(w, h);
    SetFrameSize(float(w), float(h));
}

void SdlView::FollowDrawableSize()
{
    UpdateFrameSize();
    float w = 0.0f, h = 0.0f;
    GetFrameSize(w, h);
    SetDesignSize(w, h);
}

void SdlView::SetWindowSize(int width, int height)
{
    if (!window_ || width <= 0 || height <= 0)
        return;
    WaitPresent();
    SDL_SetWindowSize(window_, width, height);
    FollowDrawableSize();
}

void SdlView::Destroy()
{
    StopPresenter();
    offscreen_.Destroy();
    pixels_.clear();
    readPending_ = false;
    if (context_)
        SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    // The video subsystem stays initialised: quitting it unloads the GL
    // library the process keeps.
    ownsVideo_ = false;
}

bool SdlView::MakeCurrent()
{
    if (!IsCreated())
        return false;
    if (IsOffscreen())
        return offscreen_.MakeCurrent();
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

void SdlView::SwapBuffers()
{
    if (!IsCreated())
        return;
    if (!IsOffscreen()) {
        SDL_GL_SwapWindow(window_);
        return;
    }
    WaitPresent();
    ReadOffscreen();
    if (splitPresent_)
        QueuePresent();
    else
        ShowOffscreen();
}

void SdlView::QueuePresent()
{
    if (!readPending_)
        return;
#ifdef __EMSCRIPTEN__
    ShowOffscreen();
#else
    if (!presenter_.joinable())
        StartPresenter();
    if (!presenter_.joinable()) {
        ShowOffscreen();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        presentQueued_ = true;
    }
    presentWake_.notify_one();
#endif
}

void SdlView::WaitPresent() const
{
    std::unique_lock<std::mutex> lock(presentMutex_);
    presentDone_.wait(lock, [this] { return !presentQueued_; });
}

void SdlView::PumpEvents()
{
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        if (presentQueued_)
            return;
    }
    SDL_PumpEvents();
}

void SdlView::StartPresenter()
{
#ifndef __EMSCRIPTEN__
    presenterStop_ = false;
    try {
        presenter_ = std::thread(&SdlView::RunPresenter, this);
    } catch (const std::system_error&) {
        // No thread to be had: pictures are shown on the caller's thread.
    }
#endif
}

void SdlView::StopPresenter()
{
    if (!presenter_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        presenterStop_ = true;
    }
    presentWake_.notify_one();
    presenter_.join();
    presentQueued_ = false;
}

void SdlView::RunPresenter()
{
    std::unique_lock<std::mutex> lock(presentMutex_);
    for (;;) {
        presentWake_.wait(lock, [this] { return presentQueued_ || presenterStop_; });
        // A picture handed over is shown even when a stop follows it.
        if (presentQueued_) {
            lock.unlock();
            ShowOffscreen();
            // The window is this thread's until the flag clears: the events
            // that came meanwhile are fetched now, for the caller's next frame.
            SDL_PumpEvents();
            lock.lock();
            presentQueued_ = false;
            presentDone_.notify_all();
        }
        if (presenterStop_)
            return;
    }
}

void SdlView::ReadOffscreen()
{
    // The window surface is made again by SDL after a resize; asking each
    // time is cheap and never uses a stale one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return;
    readWidth_ = offscreen_.GetWidth();
    readHeight_ = offscreen_.GetHeight();
    if (readWidth_ <= 0 || readHeight_ <= 0)
        return;
    pixels_.resize(size_t(readWidth_) * size_t(readHeight_));
    // Mesa keeps its colour buffers as BGRA: read that way they come out by
    // plain copy, and a window surface of 32-bit XRGB/ARGB takes them as
    // they are. Any other pair goes through SDL's converter.
    const Uint32 format = surface->format->format;
    readDirect_ = bgraReadable_ && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, readWidth_, readHeight_, readDirect_ ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    readPending_ = true;
}

void SdlView::ShowOffscreen()
{
    if (!readPending_)
        return;
    readPending_ = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return;
    const Uint32 format = surface->format->format;
    const bool direct = readDirect_ && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    if (readDirect_ && !direct)
        return;  // the surface changed format since the read
    const int w = std::min(readWidth_, surface->w);
    const int h = std::min(readHeight_, surface->h);
    if (w <= 0 || h <= 0)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    // GL rows run bottom up, the window's top down: one row at a time.
    const int stride = readWidth_ * 4;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(pixels_.data());
    unsigned char* target = static_cast<unsigned char*>(surface->pixels);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = source + size_t(readHeight_ - 1 - y) * stride;
        unsigned char* out = target + size_t(y) * surface->pitch;
        if (direct)
            memcpy(out, row, size_t(w) * 4);
        else
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_ABGR8888, row, stride, format, out, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace platform
