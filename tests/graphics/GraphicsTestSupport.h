#ifndef GRAPHICS_TEST_SUPPORT_H
#define GRAPHICS_TEST_SUPPORT_H

// Helpers shared by the graphics tests: PNG bytes made on the spot, a headless
// GL context with the shell's projection, a scratch content folder and a
// minimal engine context reading from it.
#include <png.h>

#include <string>
#include <vector>

#include "Context.h"
#include "EglView.h"
#include "PlatformServices.h"
#include "Screenshot.h"
#include "TestFiles.h"

namespace gfxtest {

struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlace = false;
    // Rows exactly as PNG stores them (packed sub-byte pixels, 16-bit samples
    // big-endian), concatenated.
    std::vector<unsigned char> rows;
    std::vector<png_color> palette;
    std::vector<unsigned char> paletteAlpha;  // tRNS for palette images
    bool hasTransparentColor = false;         // tRNS for grey / RGB images
    png_color_16 transparentColor = {};
};

std::vector<unsigned char> EncodePng(const PngLayout& layout);
// A plain 8-bit RGBA image, pixels given as 0xRRGGBBAA top-left first.
std::vector<unsigned char> EncodeRgba(int width, int height, const std::vector<unsigned int>& rgba);

// A scratch folder below the build tree, removed with the object.
using testsupport::ScratchDir;

// Sets (value non-null) or removes an environment variable for the scope and
// puts the old state back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_;
};

// Makes dir the package content folder (no archive, no zip).
void UseContentFolder(const std::string& dir);

// The engine context the texture code needs: files from the package,
// a settable device resolution, an empty resource path.
class TestContext : public bla::BaseContext {
public:
    float width = 800.0f, height = 480.0f;
    std::vector<std::string> opened;

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) override;
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& w, float& h) override
    {
        w = width;
        h = height;
    }
};

// A headless GL ES 1.1 context of width x height with the state the shell
// sets: orthographic projection over the pixels, blending, LEQUAL depth test,
// the three client arrays and 2D texturing. Cleared to opaque white.
class HeadlessGL {
public:
    HeadlessGL(int width = 64, int height = 64);
    ~HeadlessGL();
    bool Ok() const { return view_.IsCreated(); }
    void ApplyShellState();
    void Clear(float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f);
    platform::RgbaPicture Read() const;
    // Writes the current picture below the build tree for a person to look at.
    void Save(const char* name) const;
    platform::EglView& View() { return view_; }

private:
    platform::EglView view_;
    int width_, height_;
};

// The picture's pixel at (x, y) as 0xRRGGBBAA, y counted from the top.
unsigned int PixelAt(const platform::RgbaPicture& picture, int x, int y);
// True when every channel differs by at most tolerance.
bool Near(unsigned int a, unsigned int b, int tolerance);

}  // namespace gfxtest

#endif
