#ifndef PLATFORM_LINUX_SCREENSHOT_H
#define PLATFORM_LINUX_SCREENSHOT_H

#include <string>
#include <vector>

namespace platform {

// Pixels of a picture, 4 bytes per pixel (R, G, B, A), rows top to bottom.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    const unsigned char* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Reads the current framebuffer region with glReadPixels and turns it top
// side up (GL rows start at the bottom).
bool ReadFramebuffer(int x, int y, int width, int height, RgbaPicture& picture);

// Writes and reads plain 8-bit RGBA PNG files on the local file system (not
// through the package): screenshots, golden images.
bool WritePngFile(const char* path, const RgbaPicture& picture);
bool ReadPngFile(const char* path, RgbaPicture& picture);

// The picture as it is shown: the whole width x height frame, opaque. The
// surface's alpha channel is what blending left in it, not transparency of
// the picture (a window shows every pixel opaque), so it is set to 255.
bool ReadScreenshot(int width, int height, RgbaPicture& picture);

// ReadScreenshot, then WritePngFile.
bool SaveScreenshot(const char* path, int width, int height);

}  // namespace platform

#endif
