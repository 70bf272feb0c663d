#ifndef SYMBOL_IMAGE_H
#define SYMBOL_IMAGE_H

#include "BlaObject.h"
#include "Symbol.h"

// The game's image symbol. Ties the document's image to a texture entry; until
// textures are wired in it only accepts the media name, so that documents load.
class CSymbolImage : public bla::CBaseSymbolImage, public bla::BlaObject
{
public:
    CSymbolImage() {}
    ~CSymbolImage() override {}

    boo::TSRECT<float> GetBound() const override;
    BOOL LoadFromFileName(const char* name) override;
};

#endif
