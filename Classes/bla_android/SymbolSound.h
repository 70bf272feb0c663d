#ifndef SYMBOL_SOUND_H
#define SYMBOL_SOUND_H

#include <string>

#include "BlaObject.h"
#include "Symbol.h"

// The game's sound symbol: ".wav" files are effects, resident in the sound
// engine while the symbol lives; ".mp3" and ".ogg" files are background music
// on the engine's one music channel. Other files stay silent.
class CSymbolSound : public bla::CBaseSymbolSound, public bla::BlaObject {
public:
    // What the symbol plays.
    class ISound {
    public:
        virtual ~ISound() { }
        virtual BOOL Prepare(const char* path) = 0;
        virtual void Play(BOOL loop) = 0;
        virtual void Stop() = 0;
    };

    // Preloaded when prepared; plays once per Play, overlapping is fine.
    class EffectSound : public ISound, public bla::BlaObject {
    public:
        EffectSound() : m_szPath(nullptr) { }
        ~EffectSound() override;
        BOOL Prepare(const char* path) override;
        void Play(BOOL loop) override;
        void Stop() override;
        const char* GetPath() const { return m_szPath; }

    private:
        char* m_szPath;
    };

    // Streamed from its path; starting it replaces whatever music plays.
    class MusicSound : public ISound, public bla::BlaObject {
    public:
        ~MusicSound() override;
        BOOL Prepare(const char* path) override;
        void Play(BOOL loop) override;
        void Stop() override;
        const std::string& GetPath() const { return m_strPath; }

    private:
        std::string m_strPath;
    };

    CSymbolSound() : m_pSound(nullptr) { }
    ~CSymbolSound() override;

    boo::TSRECT<float> GetBound() const override;
    void Play(const bla::SOUND_DATA* data) override;
    void Stop() override;
    BOOL LoadFromFileName(const char* name) override;

    ISound* GetSound() const { return m_pSound; }
    // The music object that last started background music, if any.
    static const MusicSound* GetCurrentMusic();

private:
    ISound* m_pSound;
};

#endif
