#ifndef PLATFORM_LINUX_EGLVIEW_H
#define PLATFORM_LINUX_EGLVIEW_H

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "GLViewBase.h"

namespace platform {

// Headless view: Mesa's surfaceless EGL platform with a pbuffer and a GL ES 1.1
// context, so tests, CI and the headless player render without a display.
class EglView : public GLViewBase {
public:
    EglView();
    ~EglView() override;

    // Creates the display, the pbuffer of width x height pixels and the
    // context, and makes it current. The frame size becomes the pbuffer size.
    bool Create(int width, int height);
    void Destroy();
    bool IsCreated() const { return context_ != EGL_NO_CONTEXT; }

    // SetFrameSize only records the size the platform reports; this makes a
    // new pbuffer of another size. The context and its textures stay.
    bool Resize(int width, int height);
    // Throws the context away and makes a fresh one, as a lost surface does:
    // every texture name of the old context is gone.
    bool RecreateContext();

    bool MakeCurrent() override;
    // The picture is complete. It is not waited for: the next picture is
    // drawn while the rasteriser still finishes this one, and only the one
    // before is waited for, which keeps the pictures in flight to two (a
    // fence where EGL has them, else the picture itself is finished here).
    // Reading pixels (glReadPixels, screenshots) waits for what it reads.
    void SwapBuffers() override;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

    // Pictures read back on another thread (the window's present thread):
    // a second pbuffer and a second context. Each finished picture is handed
    // over in its surface with a fence, and the next one is drawn into the
    // other surface meanwhile; the reading thread waits for the fence and
    // reads through its own context, so the read waits for that picture alone
    // (a read through the drawing context would wait for all drawn since).
    // False when EGL lacks fences or the second surface or context cannot be
    // made; nothing changes then.
    bool EnableHandOver();
    bool CanHandOver() const { return reader_ != EGL_NO_CONTEXT; }
    struct HandedPicture {
        EGLSurface surface = EGL_NO_SURFACE;
        EGLSync fence = EGL_NO_SYNC;
    };
    // Drawing thread: fences the picture drawn so far, goes on drawing into
    // the other surface and returns the finished one. The caller must not
    // hand over again before the reader let go of that surface.
    HandedPicture HandOver();
    // Reading thread: waits for the picture and makes it current to the
    // reading context (glReadPixels then reads it); EndRead lets it go.
    bool BeginRead(const HandedPicture& picture);
    void EndRead();

private:
    bool CreateSurface(int width, int height);
    EGLSurface NewSurface(int width, int height) const;
    bool CreateContext();
    void DropFence();

    EGLDisplay display_;
    EGLConfig config_;
    EGLSurface surface_;
    EGLContext context_;
    int width_, height_;
    // The fence after the previous picture, while the rasteriser may still
    // be drawing it.
    EGLSync fence_;
    EGLSurface spare_;   // the other surface while handing over
    EGLContext reader_;  // the reading thread's context
    bool fences_;        // EGL 1.5: eglCreateSync and its kin
};

}  // namespace platform

#endif
