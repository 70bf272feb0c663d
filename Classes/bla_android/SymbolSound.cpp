#include "SymbolSound.h"

#include <cstdio>
#include <cstring>

#include "BlaTypes.h"
#include "BooString.h"
#include "PlatformServices.h"

namespace {

// Media paths are formed into buffers of this size.
const size_t kPathBuffer = 260;

// Compared by identity only: the music object that started the music that
// is playing now.
const CSymbolSound::MusicSound* s_pCurrentMusic = nullptr;

}  // namespace

// --- effects --------------------------------------------------------------------

CSymbolSound::EffectSound::~EffectSound()
{
    if (m_szPath) {
        platform::GetSoundEngine()->UnloadEffect(m_szPath);
        delete[] m_szPath;
    }
}

BOOL CSymbolSound::EffectSound::Prepare(const char* path)
{
    platform::GetSoundEngine()->PreloadEffect(path);
    delete[] m_szPath;
    const size_t length = strlen(path);
    m_szPath = new char[length + 1];
    memcpy(m_szPath, path, length + 1);
    return TRUE;
}

void CSymbolSound::EffectSound::Play(BOOL)
{
    // Effects never loop; each play runs to its end.
    if (m_szPath)
        platform::GetSoundEngine()->PlayEffect(m_szPath);
}

void CSymbolSound::EffectSound::Stop() { }

// --- music ----------------------------------------------------------------------

CSymbolSound::MusicSound::~MusicSound()
{
    // The music keeps playing; only the marker must not outlive its object,
    // or a later object at the same address could stop music it never began.
    if (s_pCurrentMusic == this)
        s_pCurrentMusic = nullptr;
}

BOOL CSymbolSound::MusicSound::Prepare(const char* path)
{
    m_strPath = path;
    return TRUE;
}

void CSymbolSound::MusicSound::Play(BOOL loop)
{
    platform::GetSoundEngine()->PlayBackgroundMusic(m_strPath.c_str(), loop != FALSE);
    s_pCurrentMusic = this;
}

void CSymbolSound::MusicSound::Stop()
{
    // Music started by another symbol since is not ours to stop.
    if (s_pCurrentMusic != this)
        return;
    platform::GetSoundEngine()->StopBackgroundMusic(false);
    s_pCurrentMusic = nullptr;
}

// --- the symbol -------------------------------------------------------------------

CSymbolSound::~CSymbolSound()
{
    delete m_pSound;
}

const CSymbolSound::MusicSound* CSymbolSound::GetCurrentMusic()
{
    return s_pCurrentMusic;
}

boo::TSRECT<float> CSymbolSound::GetBound() const
{
    return boo::TSRECT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

void CSymbolSound::Play(const bla::SOUND_DATA* data)
{
    if (m_pSound)
        m_pSound->Play(data && data->looping != 0 ? TRUE : FALSE);
}

void CSymbolSound::Stop()
{
    if (m_pSound)
        m_pSound->Stop();
}

BOOL CSymbolSound::LoadFromFileName(const char* name)
{
    delete m_pSound;
    m_pSound = nullptr;
    if (!name)
        name = "";

    char path[kPathBuffer];
    const int length = snprintf(path, sizeof(path), "media/sound/%s", name);
    // Too long for a media path: no such file can exist, so the symbol stays
    // silent as a missing file would.
    if (length < 0 || size_t(length) >= sizeof(path))
        return TRUE;

    const size_t nameLength = strlen(name);
    const char* extension = nameLength >= 4 ? name + nameLength - 4 : "";
    ISound* sound = nullptr;
    if (stricmp(extension, ".wav") == 0)
        sound = new EffectSound();
    else if (stricmp(extension, ".mp3") == 0 || stricmp(extension, ".ogg") == 0)
        sound = new MusicSound();
    else
        return TRUE;

    m_pSound = sound;
    if (m_pSound->Prepare(path))
        return TRUE;
    delete m_pSound;
    m_pSound = nullptr;
    return FALSE;
}
