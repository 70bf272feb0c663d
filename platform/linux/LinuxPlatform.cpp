#include "LinuxPlatform.h"

#include <malloc.h>

#include <memory>

#include "EglView.h"
#include "GLTextureService.h"
#include "JvmHost.h"
#include "PlatformServices.h"
#include "PngImageDecoder.h"
#include "SdlMixerSoundEngine.h"
#include "SilentSoundEngine.h"
#include "StderrLog.h"

namespace platform {

namespace {

PngImageDecoder g_decoder;
GLTextureService g_textureService;
StderrLog g_log;
std::unique_ptr<ISoundEngine> g_sound;
std::unique_ptr<EglView> g_headless;

SilentSoundEngine g_defaultSound;

// The defaults (and the host beneath a desktop JVM) are registered before main. The build asks the linker for the
// anchor below, so this object and its registration are part of every
// program that links the platform library, even one that calls nothing else
// in it.
struct RegisterDefaults {
    RegisterDefaults()
    {
        SetDefaultServices(&g_decoder, &g_textureService, &g_defaultSound);
        SetJniHost(GetJvmHost());
    }
} g_registerDefaults;

}  // namespace

extern "C" {
extern const int velmora_linux_platform_anchor;
const int velmora_linux_platform_anchor = 1;
}

void InstallLinuxServices(SoundBackend sound, ILog* log)
{
    // glibc gives large blocks back to the system as soon as they are freed;
    // the GL driver frees and allocates its per-frame buffers every frame, so
    // each frame would fault its pages in again. Keeping them is cheaper.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    SetLog(log ? log : &g_log);
    g_sound.reset();
    if (sound == kSoundSdlMixer) {
        std::unique_ptr<SdlMixerSoundEngine> mixer(new SdlMixerSoundEngine());
        if (mixer->Open())
            g_sound = std::move(mixer);
    }
    if (!g_sound) {
        std::unique_ptr<SilentSoundEngine> silent(new SilentSoundEngine());
        g_sound = std::move(silent);
    }
    SetImageDecoder(&g_decoder);
    SetTextureService(&g_textureService);
    SetSoundEngine(g_sound.get());
}

void UninstallLinuxServices()
{
    SetImageDecoder(nullptr);
    SetTextureService(nullptr);
    SetSoundEngine(nullptr);
    SetLog(nullptr);
    g_sound.reset();
}

SilentSoundEngine* GetSilentSoundEngine()
{
    return dynamic_cast<SilentSoundEngine*>(GetSoundEngine());
}

IGLView* CreateHeadlessHostView(int width, int height)
{
    if (g_headless) {
        if (g_headless->GetWidth() != width || g_headless->GetHeight() != height) {
            if (!g_headless->Resize(width, height))
                return nullptr;
        }
        g_headless->MakeCurrent();
        RegisterHostView(g_headless.get());
        return g_headless.get();
    }
    std::unique_ptr<EglView> view(new EglView());
    if (!view->Create(width, height))
        return nullptr;
    g_headless = std::move(view);
    RegisterHostView(g_headless.get());
    return g_headless.get();
}

void DestroyHeadlessHostView()
{
    if (!g_headless)
        return;
    if (GetGLView() == g_headless.get())
        DetachGLView();
    RegisterHostView(nullptr);
    g_headless.reset();
}

}  // namespace platform
