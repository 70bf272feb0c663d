/*
 * Plays effects and music through SDL2_mixer from files read whole into memory. Open must succeed
 * before anything sounds; until then the playing calls do nothing. Effects are decoded once and
 * kept in a map by path until unloaded or closed, while one piece of music at a time is held with
 * its encoded bytes. Close releases these before it shuts the device, and the destructor calls it.
 */
#include "SdlMixerSoundEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstdio>
#include <string>

#include "QuietStderr.h"
#include "ResourceFiles.h"

namespace platform {

namespace {

const char kTag[] = "sound";

}  // namespace

SdlMixerSoundEngine::SdlMixerSoundEngine() : open_(false), music_(nullptr) { }

SdlMixerSoundEngine::~SdlMixerSoundEngine()
{
    Close();
}

bool SdlMixerSoundEngine::Open()
{
    if (open_)
        return true;
    // Without a sound card, ALSA prints a page of configuration errors while
    // SDL probes for a device; the player then simply plays silently.
    bool opened = false;
    std::string reason;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            opened = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
            if (!opened) {
                // Copied before the subsystem is shut down, which may change SDL's error text.
                reason = Mix_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        } else {
            reason = SDL_GetError();
        }
    }
    // Logged after the quiet scope has ended, since a log that writes to stderr would be swallowed
    // inside it.
    if (!opened) {
        LogPrint(kTag, "no audio device (%s): sound is off", reason.c_str());
        return false;
    }
    // Effects may overlap; 16 channels leave room for a busy scene.
    Mix_AllocateChannels(16);
    open_ = true;
    return true;
}

void SdlMixerSoundEngine::Close()
{
    if (!open_)
        return;
    Mix_HaltChannel(-1);
    FreeMusic();
    // With all channels halted above, no chunk is still in use when it is freed.
    for (auto& effect : effects_)
        Mix_FreeChunk(effect.second);
    effects_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

Mix_Chunk* SdlMixerSoundEngine::LoadEffect(const char* path)
{
    if (!open_ || !path)
        return nullptr;
    auto found = effects_.find(path);
    if (found != effects_.end())
        return found->second;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(GetFileData(path, "rb", &size));
    if (!data || size > static_cast<unsigned long>(INT_MAX))
        return nullptr;
    // A chunk is decoded whole, so the file bytes can go right after.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data.get(), int(size)), 1);
    // A load that failed is not remembered, so the next request for the path reads the file again.
    if (!chunk)
        return nullptr;
    effects_[path] = chunk;
    return chunk;
}

void SdlMixerSoundEngine::PreloadEffect(const char* path)
{
    LoadEffect(path);
}

unsigned int SdlMixerSoundEngine::PlayEffect(const char* path)
{
    Mix_Chunk* chunk = LoadEffect(path);
    if (!chunk)
        return 0;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    // Channels count from 0, so the id is one higher: channel 0 gives 1, and 0 is left to mean
    // that nothing plays.
    return channel < 0 ? 0 : unsigned(channel) + 1;
}

void SdlMixerSoundEngine::UnloadEffect(const char* path)
{
    if (!path)
        return;
    auto found = effects_.find(path);
    if (found == effects_.end())
        return;
    // A chunk must not be freed while a channel still plays it.
    const int channels = Mix_AllocateChannels(-1);
    for (int c = 0; c < channels; ++c)
        if (Mix_GetChunk(c) == found->second)
            Mix_HaltChannel(c);
    Mix_FreeChunk(found->second);
    effects_.erase(found);
}

void SdlMixerSoundEngine::FreeMusic()
{
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = nullptr;
    // Released after the music, whose reads go to these bytes.
    musicData_.reset();
}

void SdlMixerSoundEngine::PlayBackgroundMusic(const char* path, bool loop)
{
    if (!open_ || !path)
        return;
    // The old music goes first, so a missing or broken file leaves silence rather than the
    // previous piece.
    FreeMusic();
    unsigned long size = 0;
    musicData_.reset(GetFileData(path, "rb", &size));
    if (!musicData_ || size > static_cast<unsigned long>(INT_MAX)) {
        musicData_.reset();
        return;
    }
    music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(musicData_.get(), int(size)), 1);
    if (!music_) {
        musicData_.reset();
        return;
    }
    Mix_PlayMusic(music_, loop ? -1 : 0);
}

void SdlMixerSoundEngine::StopBackgroundMusic(bool releaseData)
{
    if (!open_)
        return;
    Mix_HaltMusic();
    // Without releaseData the stopped music stays loaded until the next piece or Close frees it.
    if (releaseData)
        FreeMusic();
}

void SdlMixerSoundEngine::PauseBackgroundMusic()
{
    if (open_)
        Mix_PauseMusic();
}

void SdlMixerSoundEngine::ResumeBackgroundMusic()
{
    if (open_)
        Mix_ResumeMusic();
}

bool SdlMixerSoundEngine::IsEffectLoaded(const char* path) const
{
    return path && effects_.count(path) != 0;
}

bool SdlMixerSoundEngine::IsMusicPlaying() const
{
    // Mix_PlayingMusic stays nonzero while music is paused, hence the second test.
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

bool SdlMixerSoundEngine::IsMusicPaused() const
{
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() != 0;
}

}  // namespace platform
