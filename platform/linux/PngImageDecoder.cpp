/*
 * Turns PNG bytes into an Image through libpng's row-reading interface. DecodeImageFile fetches
 * the file and hands it to DecodePng, which checks the signature, walks the chunk lengths, sets up
 * the libpng structs and runs Decode. libpng reports errors by a longjmp into Decode, so what must
 * outlive that jump sits in DecodeState and MemoryReader, both owned by DecodePng. A false result
 * leaves the image cleared.
 */
#include "PngImageDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "ResourceFiles.h"

namespace platform {

namespace {

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The offset never passes size, so the subtraction cannot wrap, while offset + length could.
    if (length > reader->size - reader->offset)
        png_error(png, "read past the end of the data");
    memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// libpng requires that an error handler does not return; the jump lands at the setjmp in Decode,
// which then returns false.
void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) { }

// Everything that setjmp may come back to lives outside the function that
// calls setjmp, so that no local is left indeterminate by the longjmp.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    // Also runs when either struct could not be made, so info may still be null here.
    ~DecodeState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Decode(DecodeState& state, MemoryReader& reader, Image& image)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, PngImageDecoder::kMaxSide, PngImageDecoder::kMaxSide);
    png_set_chunk_malloc_max(png, PngImageDecoder::kMaxChunkBytes);
    png_set_chunk_cache_max(png, PngImageDecoder::kMaxCachedChunks);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);

    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Transparency kept outside the pixels becomes an alpha channel: a palette image with tRNS
    // comes out with 4 channels, one without it with 3.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int outDepth = png_get_bit_depth(png, info);
    if (outDepth != 8 || (channels != 3 && channels != 4))
        return false;
    const bool hasAlpha = channels == 4;
    if (png_get_rowbytes(png, info) != size_t(width) * size_t(channels))
        return false;
    // Both sides can be in range and the product still too large: 8192 x 8192 RGB needs 192 MiB
    // against a limit of 64.
    if (size_t(width) * size_t(height) * size_t(channels) > PngImageDecoder::kMaxDecodedBytes)
        return false;

    if (!image.Reset(int(width), int(height), hasAlpha, 8, hasAlpha))
        return false;
    unsigned char* pixels = image.GetData();
    const size_t stride = size_t(width) * size_t(channels);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = pixels + size_t(y) * stride;
    // png_read_image runs all interlace passes itself, which is why it needs a pointer to each row
    // up front.
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);

    if (hasAlpha) {
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) {
            unsigned char* p = pixels + 4 * i;
            // Adding 1 lets a shift replace the division by 255: alpha 255 keeps 200 as 200 * 256
            // >> 8 = 200, alpha 128 gives 200 * 129 >> 8 = 100, and alpha 0 gives 0 for any
            // colour.
            const unsigned int a = p[3] + 1u;
            p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
            p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
            p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
        }
    }
    return true;
}

// The whole file is in memory, so no chunk may claim more bytes than follow
// it: libpng allocates an ancillary chunk's claimed length before it reads
// it. Ancillary chunks are also held to kMaxChunkBytes.
bool ChunksFitTheData(const unsigned char* data, size_t size)
{
    // Chunks start after the 8-byte signature, and each adds 12 bytes to its data: length, type
    // and checksum. A 13-byte IHDR moves at from 8 to 33.
    size_t at = 8;
    while (at + 12 <= size) {
        const unsigned long length = (unsigned long)data[at] << 24 | (unsigned long)data[at + 1] << 16 |
                                     (unsigned long)data[at + 2] << 8 | data[at + 3];
        // A lower-case first letter in the type, bit 0x20, marks the chunk as ancillary.
        const bool critical = (data[at + 4] & 0x20) == 0;
        if (length > size - at - 12)
            return false;
        if (!critical && length > PngImageDecoder::kMaxChunkBytes)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + size_t(length);
    }
    // A cut-off file: libpng reports the missing end itself.
    return true;
}

}  // namespace

bool PngImageDecoder::DecodePng(const unsigned char* data, size_t size, Image& image)
{
    image.Clear();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    if (!ChunksFitTheData(data, size))
        return false;

    DecodeState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!state.png)
        return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return false;

    MemoryReader reader = {data, size, 0};
    if (!Decode(state, reader, image)) {
        image.Clear();
        return false;
    }
    return true;
}

bool PngImageDecoder::DecodeImageFile(const char* path, ImageFormat format, Image& image)
{
    image.Clear();
    if (!path || format != kImageFormatPng)
        return false;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(GetFileData(path, "rb", &size));
    if (!data)
        return false;
    return DecodePng(data.get(), size, image);
}

}  // namespace platform
