#include "EglView.h"

#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The browser's EGL has neither fences nor pbuffers; the calls are left out
// there so that nothing asks its library for them.
EGLSync NewFence(EGLDisplay display)
{
#ifdef __EMSCRIPTEN__
    (void)display;
    return EGL_NO_SYNC;
#else
    return eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
#endif
}

void WaitFence(EGLDisplay display, EGLSync fence)
{
#ifdef __EMSCRIPTEN__
    (void)display;
    (void)fence;
#else
    eglClientWaitSync(display, fence, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
#endif
}

void DestroyFence(EGLDisplay display, EGLSync fence)
{
#ifdef __EMSCRIPTEN__
    (void)display;
    (void)fence;
#else
    eglDestroySync(display, fence);
#endif
}

}  // namespace

EglView::EglView()
    : display_(EGL_NO_DISPLAY), config_(nullptr), surface_(EGL_NO_SURFACE), context_(EGL_NO_CONTEXT), width_(0),
      height_(0), fence_(EGL_NO_SYNC), spare_(EGL_NO_SURFACE), reader_(EGL_NO_CONTEXT), fences_(false)
{ }

EglView::~EglView()
{
    Destroy();
}

bool EglView::Create(int width, int height)
{
    if (IsCreated())
        return false;
    if (width <= 0 || height <= 0)
        return false;
#if defined(__arm__)
    // On 32-bit ARM, llvmpipe's linear texture filtering loses the texture
    // coordinates at some magnifications: whole quads come out in the colour
    // of one texel. Nearest sampling draws them right. Read once, when the
    // first display opens; a setting from outside wins.
    setenv("LP_PERF", "no_linear", 0);
#endif

    // The surfaceless platform needs no window system; a plain
    // eglGetDisplay(EGL_DEFAULT_DISPLAY) would try X11 or Wayland first, so it
    // is only the way out for an EGL without the Mesa extension.
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        display_ =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            fprintf(stderr, "EglView: no EGL display (0x%x)\n", eglGetError());
            display_ = EGL_NO_DISPLAY;
            return false;
        }
    }
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE,
        EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE,
        EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE,
        8,
        EGL_GREEN_SIZE,
        8,
        EGL_BLUE_SIZE,
        8,
        EGL_ALPHA_SIZE,
        8,
        // Everything is drawn in order at depth 0: a depth buffer would only
        // be cleared and tested every frame, and the test always passes.
        EGL_DEPTH_SIZE,
        0,
        EGL_NONE,
    };
    EGLint count = 0;
    if (!eglChooseConfig(display_, configAttribs, &config_, 1, &count) || count < 1) {
        fprintf(stderr, "EglView: no pbuffer config for GL ES 1.x\n");
        Destroy();
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API) || !CreateSurface(width, height) || !CreateContext() || !MakeCurrent()) {
        fprintf(stderr, "EglView: cannot create the GL ES 1.1 pbuffer context (0x%x)\n", eglGetError());
        Destroy();
        return false;
    }
    SetFrameSize(float(width), float(height));
#ifndef __EMSCRIPTEN__
    // Fences are core in EGL 1.5 (the browser's EGL has none, nor pbuffers).
    fences_ = major > 1 || (major == 1 && minor >= 5);
#endif
    return true;
}

EGLSurface EglView::NewSurface(int width, int height) const
{
#ifdef __EMSCRIPTEN__
    // Browsers have no pbuffers: the web runtime draws on its canvas.
    (void)width;
    (void)height;
    return EGL_NO_SURFACE;
#else
    const EGLint attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display_, config_, attribs);
#endif
}

bool EglView::CreateSurface(int width, int height)
{
    surface_ = NewSurface(width, height);
    if (surface_ == EGL_NO_SURFACE)
        return false;
    width_ = width;
    height_ = height;
    if (reader_ != EGL_NO_CONTEXT) {
        spare_ = NewSurface(width, height);
        if (spare_ == EGL_NO_SURFACE) {
            eglDestroyContext(display_, reader_);
            reader_ = EGL_NO_CONTEXT;
        }
    }
    return true;
}

bool EglView::EnableHandOver()
{
    if (!IsCreated() || !fences_)
        return false;
    if (reader_ != EGL_NO_CONTEXT)
        return true;
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    reader_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attribs);
    if (reader_ == EGL_NO_CONTEXT)
        return false;
    spare_ = NewSurface(width_, height_);
    if (spare_ == EGL_NO_SURFACE) {
        eglDestroyContext(display_, reader_);
        reader_ = EGL_NO_CONTEXT;
        return false;
    }
    return true;
}

EglView::HandedPicture EglView::HandOver()
{
    HandedPicture handed;
    if (!CanHandOver())
        return handed;
    handed.fence = NewFence(display_);
    glFlush();
    if (handed.fence == EGL_NO_SYNC)
        return handed;
    handed.surface = surface_;
    surface_ = spare_;
    spare_ = handed.surface;
    eglMakeCurrent(display_, surface_, surface_, context_);
    return handed;
}

bool EglView::BeginRead(const HandedPicture& picture)
{
    if (picture.fence == EGL_NO_SYNC)
        return false;
    WaitFence(display_, picture.fence);
    DestroyFence(display_, picture.fence);
    return picture.surface != EGL_NO_SURFACE &&
           eglMakeCurrent(display_, picture.surface, picture.surface, reader_) == EGL_TRUE;
}

void EglView::EndRead()
{
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EglView::DropFence()
{
    if (fence_ != EGL_NO_SYNC)
        DestroyFence(display_, fence_);
    fence_ = EGL_NO_SYNC;
}

bool EglView::CreateContext()
{
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attribs);
    return context_ != EGL_NO_CONTEXT;
}

void EglView::Destroy()
{
    if (display_ == EGL_NO_DISPLAY)
        return;
    DropFence();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT)
        eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE)
        eglDestroySurface(display_, surface_);
    if (spare_ != EGL_NO_SURFACE)
        eglDestroySurface(display_, spare_);
    if (reader_ != EGL_NO_CONTEXT)
        eglDestroyContext(display_, reader_);
    context_ = reader_ = EGL_NO_CONTEXT;
    surface_ = spare_ = EGL_NO_SURFACE;
    fences_ = false;
    // The display stays initialised for the process: terminating it unloads
    // the driver, and a later view would load it all over again.
    eglReleaseThread();
    display_ = EGL_NO_DISPLAY;
    width_ = height_ = 0;
}

bool EglView::Resize(int width, int height)
{
    if (!IsCreated() || width <= 0 || height <= 0)
        return false;
    DropFence();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, surface_);
    if (spare_ != EGL_NO_SURFACE)
        eglDestroySurface(display_, spare_);
    surface_ = spare_ = EGL_NO_SURFACE;
    if (!CreateSurface(width, height) || !MakeCurrent())
        return false;
    SetFrameSize(float(width), float(height));
    return true;
}

bool EglView::RecreateContext()
{
    if (!IsCreated())
        return false;
    DropFence();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
    return CreateContext() && MakeCurrent();
}

bool EglView::MakeCurrent()
{
    if (!IsCreated())
        return false;
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void EglView::SwapBuffers()
{
    if (!IsCreated())
        return;
    if (!fences_) {
        glFinish();
        return;
    }
    // The new fence also hands this picture to the rasteriser.
    const EGLSync previous = fence_;
    fence_ = NewFence(display_);
    if (previous != EGL_NO_SYNC) {
        WaitFence(display_, previous);
        DestroyFence(display_, previous);
    }
    if (fence_ == EGL_NO_SYNC)
        glFinish();
}

}  // namespace platform
