/*
 * Turns a decoded image into a GL texture. CreateTexture checks the size against the GL limit,
 * pads the pixels to powers of two in memory, uploads them and returns a new GLTexture that holds
 * the GL name and deletes it in its destructor. Bad input, lack of memory and GL errors all come
 * back as null. Creating and destroying textures both need a current GL context.
 */
#include "GLTextureService.h"

#include <GLES/gl.h>

#include <cstring>
#include <new>
#include <vector>

namespace platform {

// maxS_ and maxT_ are the texture coordinates where the content ends: an image 100 pixels wide in
// a 128 pixel texture gives 100 / 128 = 0.78125.
GLTexture::GLTexture(unsigned int name, float contentWidth, float contentHeight, unsigned int pixelsWide,
                     unsigned int pixelsHigh, TexturePixelFormat format)
    : name_(name), contentWidth_(contentWidth), contentHeight_(contentHeight), pixelsWide_(pixelsWide),
      pixelsHigh_(pixelsHigh), maxS_(contentWidth / float(pixelsWide)), maxT_(contentHeight / float(pixelsHigh)),
      format_(format)
{ }

GLTexture::~GLTexture()
{
    if (name_) {
        GLuint name = name_;
        glDeleteTextures(1, &name);
    }
}

void GLTexture::GetContentSizeInPixels(float& width, float& height) const
{
    width = contentWidth_;
    height = contentHeight_;
}

GLTextureService::GLTextureService() : maxTextureSize_(0) { }

unsigned int GLTextureService::NextPowerOfTwo(unsigned int value)
{
    unsigned int pot = 1;
    // The bound stops the shift at the top bit; one more would make pot 0 and the loop endless. A
    // value above 0x80000000 returns 0, which CreateTexture must test for itself, as 0 would pass
    // the size limit.
    while (pot < value && pot < 0x80000000u)
        pot <<= 1;
    return pot < value ? 0 : pot;
}

TexturePixelFormat GLTextureService::ChooseFormat(const Image& image)
{
    if (image.HasAlpha())
        return kTexturePixelFormatRGBA8888;
    if (image.GetBitsPerComponent() == 8)
        return kTexturePixelFormatRGB888;
    return kTexturePixelFormatRGB565;
}

int GLTextureService::GetMaxTextureSize()
{
    if (maxTextureSize_ <= 0) {
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        // Without a current context the query answers nothing; ask again later.
        if (value > 0)
            maxTextureSize_ = value;
    }
    return maxTextureSize_;
}

ITexture* GLTextureService::CreateTexture(const Image& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0 || !image.GetData())
        return nullptr;

    const unsigned int potWide = NextPowerOfTwo(unsigned(width));
    const unsigned int potHigh = NextPowerOfTwo(unsigned(height));
    const int maxSize = GetMaxTextureSize();
    if (maxSize <= 0 || potWide == 0 || potHigh == 0 || potWide > unsigned(maxSize) || potHigh > unsigned(maxSize))
        return nullptr;

    const TexturePixelFormat format = ChooseFormat(image);
    const size_t srcBpp = size_t(image.GetBytesPerPixel());
    const size_t srcStride = size_t(width) * srcBpp;
    const unsigned char* src = image.GetData();

    // The image goes into the top-left corner; the rest stays zero, so the
    // padding is transparent black and linear filtering at the edge of the
    // content blends with nothing visible.
    const size_t dstBpp = format == kTexturePixelFormatRGB565 ? 2 : srcBpp;
    std::vector<unsigned char> pixels;
    try {
        pixels.assign(size_t(potWide) * potHigh * dstBpp, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    GLenum glFormat = GL_RGBA;
    GLenum glType = GL_UNSIGNED_BYTE;
    if (format == kTexturePixelFormatRGB565) {
        glFormat = GL_RGB;
        glType = GL_UNSIGNED_SHORT_5_6_5;
        for (int y = 0; y < height; ++y) {
            const unsigned char* in = src + size_t(y) * srcStride;
            unsigned char* out = pixels.data() + size_t(y) * potWide * 2;
            for (int x = 0; x < width; ++x, in += 3, out += 2) {
                // Drops the low bits of each component: 255, 128, 8 becomes 31, 32, 1, packed as
                // 0xFC01. GL reads the result as a native 16-bit value, not as two separate bytes.
                const unsigned short v =
                    static_cast<unsigned short>(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[2] >> 3));
                memcpy(out, &v, 2);
            }
        }
    } else {
        glFormat = format == kTexturePixelFormatRGBA8888 ? GL_RGBA : GL_RGB;
        const size_t dstStride = size_t(potWide) * srcBpp;
        for (int y = 0; y < height; ++y)
            memcpy(pixels.data() + size_t(y) * dstStride, src + size_t(y) * srcStride, srcStride);
    }

    // Errors left by earlier calls would otherwise be taken for a failed upload in the check after
    // glTexImage2D.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return nullptr;
    // Rows are packed without gaps. The default alignment of 4 would misread narrow textures, such
    // as RGB rows of 2 pixels, which take 6 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat), GLsizei(potWide), GLsizei(potHigh), 0, glFormat, glType,
                 pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    return new GLTexture(name, float(width), float(height), potWide, potHigh, format);
}

}  // namespace platform
