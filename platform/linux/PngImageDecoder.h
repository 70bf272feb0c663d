#ifndef PLATFORM_LINUX_PNGIMAGEDECODER_H
#define PLATFORM_LINUX_PNGIMAGEDECODER_H

#include <cstddef>

#include "PlatformServices.h"

namespace platform {

// The image decoder on libpng. Every image comes out as 8 bits per channel,
// RGB or premultiplied RGBA, whatever colour type and depth the file has.
class PngImageDecoder : public IImageDecoder {
public:
    // Larger images are refused before anything is allocated: no device
    // texture is that large, and a crafted header must not make us allocate
    // gigabytes.
    enum { kMaxSide = 8192 };

    bool DecodeImageFile(const char* path, ImageFormat format, Image& image) override;

    // Decodes a PNG held in memory.
    static bool DecodePng(const unsigned char* data, size_t size, Image& image);
};

}  // namespace platform

#endif
