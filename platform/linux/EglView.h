#ifndef PLATFORM_LINUX_EGLVIEW_H
#define PLATFORM_LINUX_EGLVIEW_H

#include <EGL/egl.h>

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
    void SwapBuffers() override;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

private:
    bool CreateSurface(int width, int height);
    bool CreateContext();

    EGLDisplay display_;
    EGLConfig config_;
    EGLSurface surface_;
    EGLContext context_;
    int width_, height_;
};

}  // namespace platform

#endif
