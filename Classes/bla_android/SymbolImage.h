#ifndef SYMBOL_IMAGE_H
#define SYMBOL_IMAGE_H

#include "BlaObject.h"
#include "Symbol.h"
#include "TextureMgr.h"

// The game's image symbol: one reference to the texture entry of its media
// file, which is decoded only when the image is first drawn or measured.
class CSymbolImage : public bla::CBaseSymbolImage, public bla::BlaObject {
public:
    CSymbolImage() { }
    ~CSymbolImage() override;

    // The untrimmed size for a pack frame, else the image's size; (0, 0, 0, 0)
    // when the image cannot be had.
    boo::TSRECT<float> GetBound() const override;
    // Registers "media/image/<name>" with the texture cache. Always TRUE: a
    // missing file shows only when the image is drawn.
    BOOL LoadFromFileName(const char* name) override;

    // The image to draw; for a pack frame the atlas image. Loads on first use.
    Image2D* GetImg() const;
    // The pack frame, or null for an image loaded directly.
    const TexturePack::FRAME* GetFrame() const;

    boo::Handle<tagTex2D> GetTextureHandle() const { return m_hTexture; }

private:
    boo::Handle<tagTex2D> m_hTexture;
};

#endif
