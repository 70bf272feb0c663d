#ifndef SYMBOL_SOUND_H
#define SYMBOL_SOUND_H

#include "BlaObject.h"
#include "Symbol.h"

// The game's sound symbol. Until the sound engine is wired in it stays silent,
// which is what a sound of an unplayable type does as well.
class CSymbolSound : public bla::CBaseSymbolSound, public bla::BlaObject
{
public:
    CSymbolSound() {}
    ~CSymbolSound() override {}

    boo::TSRECT<float> GetBound() const override;
    void Play(const bla::SOUND_DATA* data) override;
    void Stop() override;
    BOOL LoadFromFileName(const char* name) override;
};

#endif
