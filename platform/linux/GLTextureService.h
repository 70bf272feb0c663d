#ifndef PLATFORM_LINUX_GLTEXTURESERVICE_H
#define PLATFORM_LINUX_GLTEXTURESERVICE_H

#include "PlatformServices.h"

namespace platform {

// Pixel formats a texture is uploaded in.
enum TexturePixelFormat {
    kTexturePixelFormatRGBA8888 = 0,
    kTexturePixelFormatRGB888 = 1,
    kTexturePixelFormatRGB565 = 2,
};

// One GL ES 1.1 texture holding an image in the top-left corner of a
// power-of-two texture.
class GLTexture : public ITexture {
public:
    GLTexture(unsigned int name, float contentWidth, float contentHeight, unsigned int pixelsWide,
              unsigned int pixelsHigh, TexturePixelFormat format);
    ~GLTexture() override;
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    void GetContentSizeInPixels(float& width, float& height) const override;
    unsigned int GetPixelsWide() const override { return pixelsWide_; }
    unsigned int GetPixelsHigh() const override { return pixelsHigh_; }
    float GetMaxS() const override { return maxS_; }
    float GetMaxT() const override { return maxT_; }
    unsigned int GetName() const override { return name_; }
    TexturePixelFormat GetPixelFormat() const { return format_; }

private:
    unsigned int name_;
    float contentWidth_, contentHeight_;
    unsigned int pixelsWide_, pixelsHigh_;
    float maxS_, maxT_;
    TexturePixelFormat format_;
};

class GLTextureService : public ITextureService {
public:
    GLTextureService();

    ITexture* CreateTexture(const Image& image) override;

    // The smallest power of two not below value (1 for 0).
    static unsigned int NextPowerOfTwo(unsigned int value);
    // RGBA for images with alpha, RGB at 8 bits per component, 565 otherwise.
    static TexturePixelFormat ChooseFormat(const Image& image);

    // The GL limit this service refuses above; queried once, from the first
    // current context that answers.
    int GetMaxTextureSize();

private:
    int maxTextureSize_;
};

}  // namespace platform

#endif
