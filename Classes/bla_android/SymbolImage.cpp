#include "SymbolImage.h"

#include <cstdio>

namespace {
// Media paths are formed into buffers of this size.
const size_t kPathBuffer = 260;
}  // namespace

CSymbolImage::~CSymbolImage()
{
    if (!m_hTexture.IsNull())
        if (TextureMgr* textures = GetTextureMgr())
            textures->Release(m_hTexture);
}

BOOL CSymbolImage::LoadFromFileName(const char* name)
{
    TextureMgr* textures = GetTextureMgr();
    if (!m_hTexture.IsNull() && textures)
        textures->Release(m_hTexture);
    m_hTexture = boo::Handle<tagTex2D>();

    char path[kPathBuffer];
    const int length = snprintf(path, sizeof(path), "media/image/%s", name ? name : "");
    // A name too long for the path buffer is a file that cannot exist: the
    // symbol loads and draws nothing, as a missing file does.
    if (length < 0 || size_t(length) >= sizeof(path) || !textures)
        return TRUE;
    m_hTexture = textures->Add(path, 0, 0);
    return TRUE;
}

Image2D* CSymbolImage::GetImg() const
{
    if (m_hTexture.IsNull())
        return nullptr;
    return GetTextureMgr()->Get(m_hTexture);
}

const TexturePack::FRAME* CSymbolImage::GetFrame() const
{
    if (m_hTexture.IsNull())
        return nullptr;
    const Tex2D* entry = GetTextureMgr()->Acquire(m_hTexture);
    // A frame entry whose load failed may still carry the frame of an earlier
    // load; it is not a frame until it loads again.
    return entry && entry->IsLoaded() ? entry->pFrame : nullptr;
}

boo::TSRECT<float> CSymbolImage::GetBound() const
{
    if (const TexturePack::FRAME* frame = GetFrame())
        return boo::TSRECT<float>(0.0f, 0.0f, float(frame->szSource.w), float(frame->szSource.h));
    if (const Image2D* image = GetImg())
        return boo::TSRECT<float>(0.0f, 0.0f, float(image->width), float(image->height));
    return boo::TSRECT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}
