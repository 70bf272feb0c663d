/*
 * Keeps the frame and design sizes, zero until set, without touching GL. Only SetViewportInPoints
 * does, so it needs a current context; it takes scale and origin from virtual getters, letting a
 * subclass change the mapping by overriding them.
 */
#include "GLViewBase.h"

#include <GLES/gl.h>

namespace platform {

GLViewBase::GLViewBase() : frameWidth_(0.0f), frameHeight_(0.0f), designWidth_(0.0f), designHeight_(0.0f) { }

void GLViewBase::SetFrameSize(float width, float height)
{
    frameWidth_ = width;
    frameHeight_ = height;
}

void GLViewBase::SetDesignSize(float width, float height)
{
    designWidth_ = width;
    designHeight_ = height;
}

void GLViewBase::GetFrameSize(float& width, float& height) const
{
    width = frameWidth_;
    height = frameHeight_;
}

void GLViewBase::GetSizeInPoints(float& width, float& height) const
{
    width = designWidth_;
    height = designHeight_;
}

void GLViewBase::GetViewportOrigin(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
}

float GLViewBase::GetScreenScaleFactor() const
{
    return 1.0f;
}

float GLViewBase::GetContentScaleFactor() const
{
    return 1.0f;
}

void GLViewBase::SetViewportInPoints(float x, float y, float width, float height)
{
    float ox = 0.0f, oy = 0.0f;
    GetViewportOrigin(ox, oy);
    const float scale = GetScreenScaleFactor();
    // The casts cut fractions off toward zero: at scale 1, a width of 10.7 gives 10 pixels.
    glViewport(GLint(x * scale + ox), GLint(y * scale + oy), GLsizei(width * scale), GLsizei(height * scale));
}

}  // namespace platform
