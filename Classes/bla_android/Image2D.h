#ifndef IMAGE2D_H
#define IMAGE2D_H

#include "BlaObject.h"
#include "BooTypes.h"

namespace platform {
class ITexture;
}

// One loaded texture image: the texture service's object and the part of the
// power-of-two texture the image covers. Owned by the texture manager.
class Image2D : public bla::BlaObject {
public:
    platform::ITexture* pTexture;  // null when creation failed
    INT32 width;                   // content size in pixels, before padding
    INT32 height;
    FLOAT maxS;  // width / texture width
    FLOAT maxT;  // height / texture height

    Image2D();
    ~Image2D();
    Image2D(const Image2D&) = delete;
    Image2D& operator=(const Image2D&) = delete;

    // The GL texture name to bind; 0 without a texture.
    unsigned int GetHandle() const;
    // Deletes the texture object (and its GL texture) and forgets it.
    void DeleteTexture();
};

#endif
