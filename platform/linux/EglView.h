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

private:
    bool CreateSurface(int width, int height);
    bool CreateContext();
    void DropFence();

    EGLDisplay display_;
    EGLConfig config_;
    EGLSurface surface_;
    EGLContext context_;
    int width_, height_;
    // The fence after the previous picture, while the rasteriser may still
    // be drawing it.
    EGLSyncKHR fence_;
    PFNEGLCREATESYNCKHRPROC createSync_;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync_;
    PFNEGLDESTROYSYNCKHRPROC destroySync_;
};

}  // namespace platform

#endif
