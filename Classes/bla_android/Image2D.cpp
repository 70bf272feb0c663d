/*
 * DeleteTexture nulls the pointer after deleting, so the destructor can follow an explicit call
 * and GetHandle then returns 0.
 */
#include "Image2D.h"

#include "PlatformServices.h"

Image2D::Image2D() : pTexture(nullptr), width(0), height(0), maxS(0.0f), maxT(0.0f) { }

Image2D::~Image2D()
{
    DeleteTexture();
}

unsigned int Image2D::GetHandle() const
{
    return pTexture ? pTexture->GetName() : 0;
}

void Image2D::DeleteTexture()
{
    delete pTexture;
    pTexture = nullptr;
}
