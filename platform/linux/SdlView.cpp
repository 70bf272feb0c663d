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
      surfaceFormat_(SDL_PIXELFORMAT_UNKNOWN), pendingPicture_(-1), showingPicture_(-1), presenterStop_(false),
      reading_(false)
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
        SDL_Surface* surface = nullptr;
        if (w > 0 && h > 0 && offscreen_.Create(w, h) && (surface = SDL_GetWindowSurface(window_))) {
            surfaceFormat_ = surface->format->format;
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
    for (Picture& picture : pictures_)
        picture = Picture();
    surfaceFormat_ = SDL_PIXELFORMAT_UNKNOWN;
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
    if (!splitPresent_ || !EnsurePresenter()) {
        WaitPresent();
        // The window is this thread's: its surface may have been made again.
        if (SDL_Surface* surface = SDL_GetWindowSurface(window_))
            surfaceFormat_ = surface->format->format;
        if (ReadOffscreen(pictures_[0]))
            ShowOffscreen(pictures_[0]);
        return;
    }
    if (HandOverPicture())
        return;
    // At most one picture waits for the present thread: the read fills the
    // picture it is not showing.
    int index = 0;
    {
        std::unique_lock<std::mutex> lock(presentMutex_);
        presentDone_.wait(lock, [this] { return pendingPicture_ < 0; });
        index = showingPicture_ == 0 ? 1 : 0;
    }
    if (!ReadOffscreen(pictures_[index]))
        return;
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        pendingPicture_ = index;
    }
    presentWake_.notify_one();
}

bool SdlView::HandOverPicture()
{
    if (!offscreen_.EnableHandOver())
        return false;
    // The surface the next picture goes into is the one the present thread
    // read last: it must have let go of it.
    {
        std::unique_lock<std::mutex> lock(presentMutex_);
        presentDone_.wait(lock, [this] { return handed_.surface == EGL_NO_SURFACE && !reading_; });
    }
    const EglView::HandedPicture picture = offscreen_.HandOver();
    if (picture.surface == EGL_NO_SURFACE)
        return false;
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        handed_ = picture;
    }
    presentWake_.notify_one();
    return true;
}

// Present thread, with the lock held and a picture handed over: reads it
// back through the thread's own context into the picture it does not show.
void SdlView::ReadHandedPicture(std::unique_lock<std::mutex>& lock)
{
    const EglView::HandedPicture picture = handed_;
    handed_ = EglView::HandedPicture();
    reading_ = true;
    lock.unlock();
    const bool read = offscreen_.BeginRead(picture) && ReadOffscreen(pictures_[0]);
    offscreen_.EndRead();
    lock.lock();
    reading_ = false;
    if (read)
        pendingPicture_ = 0;
    presentDone_.notify_all();
}

bool SdlView::EnsurePresenter()
{
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (!presenter_.joinable()) {
        presenterStop_ = false;
        try {
            presenter_ = std::thread(&SdlView::RunPresenter, this);
        } catch (const std::system_error&) {
            // No thread to be had: pictures are shown on the caller's thread.
        }
    }
    return presenter_.joinable();
#endif
}

void SdlView::WaitPresent() const
{
    std::unique_lock<std::mutex> lock(presentMutex_);
    presentDone_.wait(lock, [this] {
        return pendingPicture_ < 0 && showingPicture_ < 0 && handed_.surface == EGL_NO_SURFACE && !reading_;
    });
}

void SdlView::PumpEvents()
{
    {
        std::lock_guard<std::mutex> lock(presentMutex_);
        if (pendingPicture_ >= 0 || showingPicture_ >= 0 || handed_.surface != EGL_NO_SURFACE || reading_)
            return;
    }
    SDL_PumpEvents();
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
}

void SdlView::RunPresenter()
{
    std::unique_lock<std::mutex> lock(presentMutex_);
    for (;;) {
        presentWake_.wait(
            lock, [this] { return pendingPicture_ >= 0 || handed_.surface != EGL_NO_SURFACE || presenterStop_; });
        // A picture handed over is shown even when a stop follows it.
        if (handed_.surface != EGL_NO_SURFACE)
            ReadHandedPicture(lock);
        if (pendingPicture_ >= 0) {
            const int index = pendingPicture_;
            showingPicture_ = index;
            pendingPicture_ = -1;
            presentDone_.notify_all();
            lock.unlock();
            ShowOffscreen(pictures_[index]);
            // The window is this thread's until showingPicture_ clears: the
            // events that came meanwhile are fetched now, for the next frame.
            SDL_PumpEvents();
            lock.lock();
            showingPicture_ = -1;
            presentDone_.notify_all();
            continue;
        }
        if (presenterStop_)
            return;
    }
}

bool SdlView::ReadOffscreen(Picture& picture)
{
    // The format is the window surface's as last seen: a surface made again
    // in another format costs one picture (see ShowOffscreen).
    const Uint32 format = surfaceFormat_;
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return false;
    picture.width = offscreen_.GetWidth();
    picture.height = offscreen_.GetHeight();
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    // Mesa keeps its colour buffers as BGRA: read that way they come out by
    // plain copy, and a window surface of 32-bit XRGB/ARGB takes them as
    // they are. Any other pair goes through SDL's converter.
    picture.direct = bgraReadable_ && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture.width, picture.height, picture.direct ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.pixels.data());
    return true;
}

void SdlView::ShowOffscreen(const Picture& picture)
{
    // The window surface is made again by SDL after a resize; asking each
    // time is cheap and never uses a stale one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return;
    const Uint32 format = surface->format->format;
    surfaceFormat_ = format;
    const bool direct = picture.direct && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    if (picture.direct && !direct)
        return;  // the surface changed format since the read
    const int w = std::min(picture.width, surface->w);
    const int h = std::min(picture.height, surface->h);
    if (w <= 0 || h <= 0)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    // GL rows run bottom up, the window's top down: one row at a time.
    const int stride = picture.width * 4;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(picture.pixels.data());
    unsigned char* target = static_cast<unsigned char*>(surface->pixels);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = source + size_t(picture.height - 1 - y) * stride;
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
