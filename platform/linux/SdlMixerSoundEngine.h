#ifndef PLATFORM_LINUX_SDLMIXERSOUNDENGINE_H
#define PLATFORM_LINUX_SDLMIXERSOUNDENGINE_H

#include <map>
#include <memory>
#include <string>

#include "PlatformServices.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform {

// The sound engine on SDL2_mixer: effects are decoded into memory and mixed
// on free channels, background music streams on the mixer's one music
// channel. Files come from the package like every other content file.
class SdlMixerSoundEngine : public ISoundEngine {
public:
    SdlMixerSoundEngine();
    ~SdlMixerSoundEngine() override;
    SdlMixerSoundEngine(const SdlMixerSoundEngine&) = delete;
    SdlMixerSoundEngine& operator=(const SdlMixerSoundEngine&) = delete;

    // Opens the audio device; false (and nothing held) when there is none.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }

    void PreloadEffect(const char* path) override;
    unsigned int PlayEffect(const char* path) override;
    void UnloadEffect(const char* path) override;
    void PlayBackgroundMusic(const char* path, bool loop) override;
    void StopBackgroundMusic(bool releaseData) override;
    void PauseBackgroundMusic() override;
    void ResumeBackgroundMusic() override;

    bool IsEffectLoaded(const char* path) const;
    bool IsMusicPlaying() const;
    bool IsMusicPaused() const;

private:
    Mix_Chunk* LoadEffect(const char* path);
    void FreeMusic();

    bool open_;
    std::map<std::string, Mix_Chunk*> effects_;
    Mix_Music* music_;
    // The encoded music stays in memory while the mixer streams from it.
    std::unique_ptr<unsigned char[]> musicData_;
};

}  // namespace platform

#endif
