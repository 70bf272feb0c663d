// Fuzzes the PNG decoder: the input is the file. Whatever decodes must hold
// exactly the pixels its size says.
#include <cstddef>
#include <cstdint>

#include "PngImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Image image;
    if (platform::PngImageDecoder::DecodePng(data, size, image)) {
        const size_t expected = size_t(image.GetWidth()) * size_t(image.GetHeight()) * size_t(image.GetBytesPerPixel());
        if (image.GetDataSize() != expected || expected == 0)
            __builtin_trap();
        // Touch the last pixel, so that a buffer shorter than its size shows.
        volatile unsigned char last = image.GetData()[expected - 1];
        (void)last;
    }
    return 0;
}
