/*
 * Keeps one EglView for the process and serves it to a desktop JVM through plain functions, which
 * a small IJniHost object forwards to. Whichever surface call comes first makes and registers the
 * view; later ones replace its context or resize it, and the pointer is not cleared again.
 */
#include "JvmHost.h"

#include "EglView.h"
#include "LinuxPlatform.h"
#include "PlatformServices.h"

namespace platform {

namespace {

bool g_started = false;

// Never deleted: the shell, a static object of the same library, may still
// release GL objects while the process exits, and they need a current context.
EglView* g_surface = nullptr;

bool MakeSurface(int width, int height)
{
    EglView* view = new EglView();
    if (!view->Create(width, height)) {
        delete view;
        return false;
    }
    // Set after Create has succeeded, so a failed attempt leaves it null and the next surface call
    // tries again.
    g_surface = view;
    RegisterHostView(view);
    return true;
}

}  // namespace

void StartJvmHost()
{
    if (g_started)
        return;
    g_started = true;
    InstallLinuxServices(kSoundSilent);
}

bool JvmHostSurfaceCreated(int width, int height)
{
    if (!g_surface)
        return MakeSurface(width, height);
    if (!g_surface->RecreateContext())
        return false;
    const int oldWidth = g_surface->GetWidth();
    const int oldHeight = g_surface->GetHeight();
    // 800 x 480 reported twice costs just the new context; the resize runs when either side
    // differs.
    if (width != oldWidth || height != oldHeight)
        return g_surface->Resize(width, height);
    return true;
}

bool JvmHostSurfaceChanged(int width, int height)
{
    if (!g_surface)
        return MakeSurface(width, height);
    if (width == g_surface->GetWidth() && height == g_surface->GetHeight())
        return true;
    return g_surface->Resize(width, height);
}

bool HasJvmHostSurface()
{
    return g_surface != nullptr;
}

namespace {

class JvmHost : public IJniHost {
public:
    void Start() override { StartJvmHost(); }
    bool SurfaceCreated(int width, int height) override { return JvmHostSurfaceCreated(width, height); }
    bool SurfaceChanged(int width, int height) override { return JvmHostSurfaceChanged(width, height); }
};

JvmHost g_jvmHost;

}  // namespace

IJniHost* GetJvmHost()
{
    return &g_jvmHost;
}

}  // namespace platform
