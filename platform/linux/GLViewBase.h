#ifndef PLATFORM_LINUX_GLVIEWBASE_H
#define PLATFORM_LINUX_GLVIEWBASE_H

#include "PlatformServices.h"

namespace platform {

// The size bookkeeping every Linux view shares. Views are created at the
// surface size, so the scale factor is 1.0 and the viewport origin (0, 0).
class GLViewBase : public IGLView {
public:
    GLViewBase();

    void SetFrameSize(float width, float height) override;
    void SetDesignSize(float width, float height) override;
    void GetFrameSize(float& width, float& height) const override;
    void GetSizeInPoints(float& width, float& height) const override;
    void GetViewportOrigin(float& x, float& y) const override;
    float GetScreenScaleFactor() const override;
    float GetContentScaleFactor() const override;
    void SetViewportInPoints(float x, float y, float width, float height) override;

private:
    float frameWidth_, frameHeight_;
    float designWidth_, designHeight_;
};

}  // namespace platform

#endif
