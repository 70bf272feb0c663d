#include "SdlView.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QuietStderr.h"

namespace platform {

SdlView::SdlView() : window_(nullptr), context_(nullptr), ownsVideo_(false) {}

SdlView::~SdlView() { Destroy(); }

bool SdlView::IsDisplayAvailable() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
    // A display variable naming no running server sends SDL on to Wayland,
    // whose library complains on stderr; the answer is simply "no display".
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

bool SdlView::Create(const char* title, int width, int height) {
    if (IsCreated() || width <= 0 || height <= 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SdlView: %s\n", SDL_GetError());
        return false;
    }
    ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // One extra load keeps the GL library for the process: unloading it with
    // the last window would unload the driver, and the next window reload it.
    static bool glLibraryKept = false;
    if (!glLibraryKept) glLibraryKept = SDL_GL_LoadLibrary(nullptr) == 0;
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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

void SdlView::UpdateFrameSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    SetFrameSize(float(w), float(h));
}

void SdlView::Destroy() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // The video subsystem stays initialised: quitting it unloads the GL
    // library the process keeps.
    ownsVideo_ = false;
}

bool SdlView::MakeCurrent() {
    return IsCreated() && SDL_GL_MakeCurrent(window_, context_) == 0;
}

void SdlView::SwapBuffers() {
    if (IsCreated()) SDL_GL_SwapWindow(window_);
}

}  // namespace platform
