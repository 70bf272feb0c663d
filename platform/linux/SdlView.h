#ifndef PLATFORM_LINUX_SDLVIEW_H
#define PLATFORM_LINUX_SDLVIEW_H

#include "GLViewBase.h"

struct SDL_Window;

namespace platform {

// A desktop window with an SDL2 GL ES 1.1 context, for the desktop player.
class SdlView : public GLViewBase {
public:
    SdlView();
    ~SdlView() override;

    // Opens a width x height window titled title and makes its context
    // current; the frame size becomes the drawable size.
    bool Create(const char* title, int width, int height);
    void Destroy();
    bool IsCreated() const { return context_ != nullptr; }

    bool MakeCurrent() override;
    void SwapBuffers() override;

    SDL_Window* GetWindow() const { return window_; }
    // Reads the drawable size again (after a resize event) into the frame size.
    void UpdateFrameSize();

    // True when a video driver other than the dummy one can be initialised.
    static bool IsDisplayAvailable();

private:
    SDL_Window* window_;
    void* context_;
    bool ownsVideo_;
};

}  // namespace platform

#endif
