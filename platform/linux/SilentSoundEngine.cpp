/*
 * Tracks which effects are loaded and the state of one music channel in plain fields, which the
 * header's query methods read back.
 */
#include "SilentSoundEngine.h"

namespace platform {

SilentSoundEngine::SilentSoundEngine()
    : effectPlays_(0), nextEffectId_(1), musicPlaying_(false), musicPaused_(false), musicLoop_(false)
{ }

void SilentSoundEngine::PreloadEffect(const char* path)
{
    if (path)
        effects_[path] = 1;
}

unsigned int SilentSoundEngine::PlayEffect(const char* path)
{
    if (!path)
        return 0;
    // Playing an effect that was never preloaded loads it, as real engines do.
    effects_[path] = 1;
    ++effectPlays_;
    // Ids start at 1, so 0 is left for a null path: two plays return 1 and 2.
    return nextEffectId_++;
}

void SilentSoundEngine::UnloadEffect(const char* path)
{
    if (path)
        effects_.erase(path);
}

void SilentSoundEngine::PlayBackgroundMusic(const char* path, bool loop)
{
    if (!path)
        return;
    musicPath_ = path;
    musicLoop_ = loop;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void SilentSoundEngine::StopBackgroundMusic(bool releaseData)
{
    musicPlaying_ = false;
    musicPaused_ = false;
    // Without releaseData the path stays, so GetMusicPath still names the stopped track.
    if (releaseData)
        musicPath_.clear();
}

void SilentSoundEngine::PauseBackgroundMusic()
{
    // Pausing while stopped is ignored, so musicPaused_ is never true unless musicPlaying_ is too.
    if (musicPlaying_)
        musicPaused_ = true;
}

void SilentSoundEngine::ResumeBackgroundMusic()
{
    if (musicPlaying_)
        musicPaused_ = false;
}

bool SilentSoundEngine::IsEffectLoaded(const char* path) const
{
    return path && effects_.count(path) != 0;
}

}  // namespace platform
