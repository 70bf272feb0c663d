/*
 * Builds what the graphics tests stand on: PNG bytes encoded in memory, file opening for the
 * engine context, an off-screen GL surface with read-back, and environment changes undone at scope
 * end. Pixels travel as 0xRRGGBBAA numbers: EncodeRgba splits them into bytes for EncodePng, and
 * PixelAt joins read-back bytes for Near to compare. HeadlessGL draws and reads through the
 * current GL context, so its view must have been created first.
 */
#include "GraphicsTestSupport.h"

#include <GLES/gl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "MyFile.h"
#include "ResourceFiles.h"
#include "GameShell.h"

namespace gfxtest {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector EncodePng handed to png_set_write_fn, so that vector must
    // outlive the writing.
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here. With a null flush function libpng would use its own, which treats the
// io pointer as a FILE.
void Flush(png_structp) { }

}  // namespace

std::vector<unsigned char> EncodePng(const PngLayout& layout)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back here, which turns an encoding error into a C++
    // exception after the structs are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, AppendToVector, Flush);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colorType,
                 layout.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    if (layout.hasTransparentColor)
        png_set_tRNS(png, info, nullptr, 0, &layout.transparentColor);
    png_write_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    // The stride follows from the header: 2 RGBA pixels at 8 bits take 8 bytes, 3 pixels at 1 bit
    // take 1. Checking the total keeps the row pointers below inside layout.rows.
    if (layout.rows.size() != stride * size_t(layout.height)) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("fixture rows do not match the PNG row size");
    }
    std::vector<png_bytep> rows(size_t(layout.height));
    for (int y = 0; y < layout.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(layout.rows.data() + stride * size_t(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<unsigned char> EncodeRgba(int width, int height, const std::vector<unsigned int>& rgba)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    for (unsigned int p : rgba) {
        layout.rows.push_back(static_cast<unsigned char>(p >> 24));
        layout.rows.push_back(static_cast<unsigned char>(p >> 16));
        layout.rows.push_back(static_cast<unsigned char>(p >> 8));
        layout.rows.push_back(static_cast<unsigned char>(p));
    }
    return EncodePng(layout);
}

void UseContentFolder(const std::string& dir)
{
    ResourceFiles::SetResourcePath(dir.c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
}

boo::IBaseFile* TestContext::OpenFile(const char* path, boo::OPEN_TYPE mode)
{
    // Noted before the attempt, so opened also lists files that could not be opened; a null path
    // is noted as an empty string.
    opened.push_back(path ? path : "");
    MyFile* file = new MyFile();
    if (!file->Open(path, mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

HeadlessGL::HeadlessGL(int width, int height) : width_(width), height_(height)
{
    // Without a surface no GL call is made; callers test Ok() before drawing.
    if (!view_.Create(width, height))
        return;
    ApplyShellState();
    Clear();
}

HeadlessGL::~HeadlessGL()
{
    view_.Destroy();
}

void HeadlessGL::ApplyShellState()
{
    glViewport(0, 0, width_, height_);
    GameShell::ApplyProjection(float(width_), float(height_));
    GameShell::ApplyDrawingState();
}

void HeadlessGL::Clear(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

platform::RgbaPicture HeadlessGL::Read() const
{
    platform::RgbaPicture picture;
    glFinish();
    platform::ReadFramebuffer(0, 0, width_, height_, picture);
    return picture;
}

void HeadlessGL::Save(const char* name) const
{
    const std::string dir = std::string(VELMORA_BINARY_DIR) + "/test-pictures";
    testsupport::MakeDirs(dir);
    platform::WritePngFile((dir + "/" + name + ".png").c_str(), Read());
}

unsigned int PixelAt(const platform::RgbaPicture& picture, int x, int y)
{
    const unsigned char* p = picture.At(x, y);
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

bool Near(unsigned int a, unsigned int b, int tolerance)
{
    // The tolerance is inclusive: with 2, channels 0x10 and 0x12 match while 0x10 and 0x13 do not.
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance)
            return false;
    }
    return true;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name), had_(false)
{
    // Copied before setenv can invalidate getenv's pointer. had_ tells a variable set to an empty
    // string from an absent one.
    if (const char* old = getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace gfxtest
