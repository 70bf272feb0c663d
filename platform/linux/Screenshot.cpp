/*
 * Copies pixels out of the GL framebuffer and moves pictures to and from PNG files with libpng's
 * simplified API. SaveScreenshot chains the steps: ReadFramebuffer flips the rows, ReadScreenshot
 * forces alpha to opaque, WritePngFile stores the result. The GL calls act on the context current
 * on the calling thread.
 */
#include "Screenshot.h"

#include <GLES/gl.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool ReadFramebuffer(int x, int y, int width, int height, RgbaPicture& picture)
{
    if (width <= 0 || height <= 0)
        return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height * 4, 0);
    std::vector<unsigned char> bottomUp(picture.pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Errors left by earlier GL calls are drained first, so the check after glReadPixels tells
    // about this read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    const size_t stride = size_t(width) * 4;
    // With height 480, row 0 is taken from GL row 479 and row 479 from GL row 0.
    for (int row = 0; row < height; ++row)
        memcpy(&picture.pixels[size_t(row) * stride], &bottomUp[size_t(height - 1 - row) * stride], stride);
    return true;
}

bool WritePngFile(const char* path, const RgbaPicture& picture)
{
    // libpng goes by the width and height it is given, so a pixel buffer that is too short would
    // be read past its end.
    if (!path || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * picture.height * 4)
        return false;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool ReadPngFile(const char* path, RgbaPicture& picture)
{
    if (!path)
        return false;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The caller's picture changes just here, so a failed read leaves it as it was.
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.swap(pixels);
    return true;
}

bool ReadScreenshot(int width, int height, RgbaPicture& picture)
{
    if (!ReadFramebuffer(0, 0, width, height, picture))
        return false;
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = 0xFF;
    return true;
}

bool SaveScreenshot(const char* path, int width, int height)
{
    RgbaPicture picture;
    return ReadScreenshot(width, height, picture) && WritePngFile(path, picture);
}

}  // namespace platform
