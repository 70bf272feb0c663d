#include "LinuxPlatform.h"

#include <memory>

#include "GLTextureService.h"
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
SilentSoundEngine* g_silent = nullptr;

}  // namespace

void InstallLinuxServices(SoundBackend sound) {
    g_silent = nullptr;
    g_sound.reset();
    if (sound == kSoundSdlMixer) {
        std::unique_ptr<SdlMixerSoundEngine> mixer(new SdlMixerSoundEngine());
        if (mixer->Open()) g_sound = std::move(mixer);
    }
    if (!g_sound) {
        std::unique_ptr<SilentSoundEngine> silent(new SilentSoundEngine());
        g_silent = silent.get();
        g_sound = std::move(silent);
    }
    SetImageDecoder(&g_decoder);
    SetTextureService(&g_textureService);
    SetSoundEngine(g_sound.get());
    SetLog(&g_log);
}

void UninstallLinuxServices() {
    SetImageDecoder(nullptr);
    SetTextureService(nullptr);
    SetSoundEngine(nullptr);
    SetLog(nullptr);
    g_silent = nullptr;
    g_sound.reset();
}

SilentSoundEngine* GetSilentSoundEngine() { return g_silent; }

}  // namespace platform
