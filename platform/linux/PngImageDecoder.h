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
    // The decoded pixels of one image at most (a 4096 x 4096 RGBA image); a
    // header that asks for more is refused before the pixels are allocated.
    static const size_t kMaxDecodedBytes = size_t(64) << 20;
    // The data of one ancillary chunk that libpng buffers at most (text,
    // profiles); the pixel data is streamed and not bound by it. A chunk
    // claiming more is not allocated.
    static const size_t kMaxChunkBytes = size_t(1) << 20;
    // Ancillary chunks kept at most.
    enum { kMaxCachedChunks = 64 };

    bool DecodeImageFile(const char* path, ImageFormat format, Image& image) override;

    // Decodes a PNG held in memory.
    static bool DecodePng(const unsigned char* data, size_t size, Image& image);
};

}  // namespace platform

#endif
