#ifndef PLATFORM_LINUX_SILENTSOUNDENGINE_H
#define PLATFORM_LINUX_SILENTSOUNDENGINE_H

#include <map>
#include <string>

#include "PlatformServices.h"

namespace platform {

// A sound engine that plays nothing but keeps the state a real one would
// have (resident effects, the one music channel), for headless runs and for
// tests that check what the game asked for.
class SilentSoundEngine : public ISoundEngine {
public:
    SilentSoundEngine();

    void PreloadEffect(const char* path) override;
    unsigned int PlayEffect(const char* path) override;
    void UnloadEffect(const char* path) override;
    void PlayBackgroundMusic(const char* path, bool loop) override;
    void StopBackgroundMusic(bool releaseData) override;
    void PauseBackgroundMusic() override;
    void ResumeBackgroundMusic() override;

    bool IsEffectLoaded(const char* path) const;
    size_t GetLoadedEffectCount() const { return effects_.size(); }
    unsigned int GetEffectPlayCount() const { return effectPlays_; }
    const std::string& GetMusicPath() const { return musicPath_; }
    bool IsMusicPlaying() const { return musicPlaying_ && !musicPaused_; }
    bool IsMusicPaused() const { return musicPlaying_ && musicPaused_; }
    bool IsMusicLooping() const { return musicLoop_; }

private:
    std::map<std::string, int> effects_;
    unsigned int effectPlays_;
    unsigned int nextEffectId_;
    std::string musicPath_;
    bool musicPlaying_;
    bool musicPaused_;
    bool musicLoop_;
};

}  // namespace platform

#endif
