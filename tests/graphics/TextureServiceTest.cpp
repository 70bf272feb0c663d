/*
 * Checks how images become OpenGL ES textures: rounding of the size, choice of pixel format,
 * upload, filtering, the size limit and deletion. Images with computed pixel bytes go through the
 * texture service; where the content matters, the texture is drawn through the renderer and the
 * frame is read back and compared with those bytes. Tests that create textures first set up a
 * headless GL context and stop if that fails, since GL calls need a current context. It is
 * declared before the service and the textures, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <memory>

#include "BlaRenderer.h"
#include "GLTextureService.h"
#include "GraphicsTestSupport.h"
#include "Image2D.h"

using platform::GLTextureService;
using platform::Image;
using platform::ITexture;

namespace {

// An image of the given shape whose pixel (x, y) has the bytes fill(x, y, channel).
Image MakeImage(int width, int height, bool alpha, int bits = 8)
{
    Image image;
    image.Reset(width, height, alpha, bits, alpha);
    unsigned char* p = image.GetData();
    const int bpp = image.GetBytesPerPixel();
    // Neighbouring pixels and channels differ, so swapped rows, columns or channels show up. Pixel
    // (1, 0) gets 40 * 2 = 80, 100 and 120, and a fourth channel is 255, fully opaque. The cast
    // keeps the low byte only, so values repeat in wide images.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bpp; ++c)
                p[(y * width + x) * bpp + c] = static_cast<unsigned char>(c == 3 ? 255 : 40 * (x + 1) + c * 20 + y);
    return image;
}

// Draws the whole power-of-two texture 1:1 at the bottom-left of the frame and
// reads it back, so padding shows as what the texture holds there.
platform::RgbaPicture DrawWholeTexture(gfxtest::HeadlessGL& gl, ITexture& texture)
{
    Image2D image;
    image.pTexture = &texture;
    // The quad is as large as the texture, padding included, so one texel covers one pixel. A 4 by
    // 2 texture fills x from 0 to 4 and y from 64 down to 62, the top two rows of the 64-row
    // picture.
    const float w = float(texture.GetPixelsWide()), h = float(texture.GetPixelsHigh());
    // Texture row 0 at the top of the picture.
    const boo::TPOINT<float> pos[4] = {{0, 64}, {w, 64}, {w, 64 - h}, {0, 64 - h}};
    const boo::TPOINT<float> uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    BlaRenderer renderer;
    gl.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    renderer.DrawTexture(&image, pos, uv, 0xFFFFFFFF);
    // Drawing may still be waiting in the renderer's batch, so it is flushed before the frame is
    // read.
    renderer.Flush();
    // The texture belongs to the caller, so the local image lets go of it before it is destroyed.
    image.pTexture = nullptr;
    return gl.Read();
}

}  // namespace

TEST(TextureService, NextPowerOfTwo)
{
    // A power of two maps to itself and 0 maps to 1. Above 0x80000000 no power of two fits into 32
    // bits, and the result is 0, which a caller has to expect.
    const unsigned int cases[][2] = {{0, 1},     {1, 1},     {2, 2},       {3, 4},          {100, 128},
                                     {128, 128}, {129, 256}, {1025, 2048}, {0x80000001u, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], GLTextureService::NextPowerOfTwo(c[0])) << c[0];
}

TEST(TextureService, ChoosesThePixelFormatFromAlphaAndDepth)
{
    // Without alpha the bit depth decides: 8 bits give RGB888 and 5 bits give RGB565.
    EXPECT_EQ(platform::kTexturePixelFormatRGBA8888, GLTextureService::ChooseFormat(MakeImage(1, 1, true)));
    EXPECT_EQ(platform::kTexturePixelFormatRGB888, GLTextureService::ChooseFormat(MakeImage(1, 1, false)));
    EXPECT_EQ(platform::kTexturePixelFormatRGB565, GLTextureService::ChooseFormat(MakeImage(1, 1, false, 5)));
}

TEST(TextureService, PadsToPowerOfTwoAndReportsTheCoveredFraction)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    std::unique_ptr<ITexture> texture(service.CreateTexture(MakeImage(100, 50, true)));
    ASSERT_TRUE(texture);
    float w = 0, h = 0;
    texture->GetContentSizeInPixels(w, h);
    EXPECT_EQ(100.0f, w);
    EXPECT_EQ(50.0f, h);
    EXPECT_EQ(128u, texture->GetPixelsWide());
    EXPECT_EQ(64u, texture->GetPixelsHigh());
    // The image covers 100 / 128 = 50 / 64 = 0.78125 of the texture in both directions. The
    // content size stays that of the image, while the pixel size is the padded one.
    EXPECT_FLOAT_EQ(0.78125f, texture->GetMaxS());
    EXPECT_FLOAT_EQ(0.78125f, texture->GetMaxT());
    EXPECT_NE(0u, texture->GetName());
    EXPECT_EQ(GL_TRUE, glIsTexture(texture->GetName()));
}

TEST(TextureService, CopiesRowsTopLeftIntoAZeroFilledTexture)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    const Image image = MakeImage(3, 2, true);
    std::unique_ptr<ITexture> texture(service.CreateTexture(image));
    ASSERT_TRUE(texture);
    ASSERT_EQ(4u, texture->GetPixelsWide());
    ASSERT_EQ(2u, texture->GetPixelsHigh());
    const platform::RgbaPicture picture = DrawWholeTexture(gl, *texture);
    gl.Save("texture-padding");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Image rows are 3 pixels long although texture rows are 4, so pixel (1, 1) starts at
            // byte (1 * 3 + 1) * 4 = 16.
            const unsigned char* want = image.GetData() + (y * 3 + x) * 4;
            // Colours are packed as red, green, blue and alpha from the highest byte down.
            const unsigned int expected =
                (unsigned(want[0]) << 24) | (unsigned(want[1]) << 16) | (unsigned(want[2]) << 8) | 0xFF;
            EXPECT_TRUE(gfxtest::Near(expected, gfxtest::PixelAt(picture, x, y), 1))
                << x << "," << y << " " << std::hex << gfxtest::PixelAt(picture, x, y);
        }
    // The padding column is transparent black: the premultiplied blend keeps
    // the blue background.
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(gfxtest::Near(0x0000FFFF, gfxtest::PixelAt(picture, 3, y), 1));
}

// RGB565 keeps 5 bits of red and blue, so neighbouring levels lie about 8 apart; hence the wider
// tolerance for that format.
TEST(TextureService, UploadsRgbAndRgb565)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    struct Case {
        int bits;
        platform::TexturePixelFormat format;
        int tolerance;
    } cases[] = {{8, platform::kTexturePixelFormatRGB888, 1}, {5, platform::kTexturePixelFormatRGB565, 8}};
    for (const Case& c : cases) {
        const Image image = MakeImage(2, 1, false, c.bits);
        std::unique_ptr<ITexture> texture(service.CreateTexture(image));
        ASSERT_TRUE(texture);
        EXPECT_EQ(c.format, static_cast<platform::GLTexture&>(*texture).GetPixelFormat());
        const platform::RgbaPicture picture = DrawWholeTexture(gl, *texture);
        for (int x = 0; x < 2; ++x) {
            const unsigned char* want = image.GetData() + x * 3;
            const unsigned int expected =
                (unsigned(want[0]) << 24) | (unsigned(want[1]) << 16) | (unsigned(want[2]) << 8) | 0xFF;
            EXPECT_TRUE(gfxtest::Near(expected, gfxtest::PixelAt(picture, x, 0), c.tolerance))
                << c.bits << " bits, x " << x << ": " << std::hex << gfxtest::PixelAt(picture, x, 0);
        }
    }
}

TEST(TextureService, RefusesTexturesAboveTheGlMaximum)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    GLint maxSize = 0;
    // The limit is read from GL itself, as it depends on the driver. Width and height are each
    // tried one pixel too large: with a maximum of 4096, 4097 would round up to 8192. An empty
    // image gives null as well.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    EXPECT_EQ(maxSize, service.GetMaxTextureSize());

    // Exactly the maximum is accepted; one pixel more rounds up past it.
    std::unique_ptr<ITexture> atMax(service.CreateTexture(MakeImage(maxSize, 1, false)));
    EXPECT_TRUE(atMax);
    EXPECT_EQ(nullptr, service.CreateTexture(MakeImage(maxSize + 1, 1, false)));
    EXPECT_EQ(nullptr, service.CreateTexture(MakeImage(1, maxSize + 1, true)));
    EXPECT_EQ(nullptr, service.CreateTexture(Image()));
}

TEST(TextureService, DeletingTheTextureDeletesTheGlName)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    // A plain pointer lets the test choose the moment of deletion. The name is read beforehand,
    // because the object is gone when it is checked again.
    ITexture* texture = service.CreateTexture(MakeImage(2, 2, true));
    ASSERT_TRUE(texture);
    const GLuint name = texture->GetName();
    ASSERT_EQ(GL_TRUE, glIsTexture(name));
    delete texture;
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
}

TEST(TextureService, UsesLinearFilteringAndClampToEdge)
{
    gfxtest::HeadlessGL gl;
    ASSERT_TRUE(gl.Ok());
    GLTextureService service;
    std::unique_ptr<ITexture> texture(service.CreateTexture(MakeImage(5, 3, true)));
    ASSERT_TRUE(texture);
    // Texture parameters belong to the texture object, so it must be bound before they are
    // queried.
    glBindTexture(GL_TEXTURE_2D, texture->GetName());
    const GLenum params[][2] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    for (const auto& p : params) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p[0], &value);
        EXPECT_EQ(GLint(p[1]), value) << std::hex << p[0];
    }
    // With alignment 1, GL takes rows as tightly packed. Under its default of 4, a two-pixel RGB
    // row of 6 bytes would be read as if it took 8.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(1, alignment);
}
