#include "SymbolImage.h"

boo::TSRECT<float> CSymbolImage::GetBound() const
{
    // Nothing decoded: the bound of a missing image.
    return boo::TSRECT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

BOOL CSymbolImage::LoadFromFileName(const char* name)
{
    // A missing file only shows when the image is drawn, never at load time.
    (void)name;
    return TRUE;
}
