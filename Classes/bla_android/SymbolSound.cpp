#include "SymbolSound.h"

boo::TSRECT<float> CSymbolSound::GetBound() const
{
    return boo::TSRECT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

void CSymbolSound::Play(const bla::SOUND_DATA* data)
{
    (void)data;
}

void CSymbolSound::Stop()
{
}

BOOL CSymbolSound::LoadFromFileName(const char* name)
{
    (void)name;
    return TRUE;
}
