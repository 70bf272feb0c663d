#include "TextureMgr.h"

#include <cstdio>
#include <string>

#include "Context.h"
#include "PlatformServices.h"

namespace {

enum { kPathBuffer = 260 };

const char* const kLogTag = "TextureMgr";

// Formats a media path; false when it would not fit the path buffer.
bool FormatPath(char (&buffer)[kPathBuffer], const char* format, const char* resourcePath)
{
    const int n = std::snprintf(buffer, kPathBuffer, format, resourcePath);
    return n >= 0 && n < kPathBuffer;
}

}  // namespace

TextureMgr::TextureMgr()
{
    bla::IContext* context = bla::GetContext();
    if (!context)
        return;
    float width = 0.0f, height = 0.0f;
    context->GetDeviceResolution(width, height);
    const std::string resourcePath = context->GetResourcePath();
    char path[kPathBuffer];
    // Small screens take the half-size atlases when the package has them.
    if (width <= 480.0f && height <= 480.0f) {
        if (FormatPath(path, "%s/media/imagepack/pack@half.xml", resourcePath.c_str()) && m_pack.AddPackList(path))
            return;
    }
    // Without a list every texture is loaded directly.
    if (FormatPath(path, "%s/media/imagepack/pack.xml", resourcePath.c_str()))
        m_pack.AddPackList(path);
}

TextureMgr::~TextureMgr()
{
    // Frames point into the packs, so entries go while the packs still exist.
    ReleaseAll();
}

BOOL TextureMgr::AddPack(const char* path, const char* root)
{
    return m_pack.AddPack(path, root);
}

Image2D* TextureMgr::Get(boo::Handle<tagTex2D> h)
{
    Tex2D* t = Acquire(h);
    if (t->hAtlas.IsNull())
        return t->fileData.m_pcData;
    // An atlas is an image file. A pack that names a frame after its own
    // atlas would make the atlas entry a frame again (possibly of itself);
    // following such a chain would never end, so it draws nothing.
    Tex2D* atlas = Acquire(t->hAtlas);
    return atlas->hAtlas.IsNull() ? atlas->fileData.m_pcData : nullptr;
}

BOOL TextureMgr::ReloadData(Tex2D* t)
{
    const TexturePack::FrameRef ref = m_pack.GetFrame(t->GetFileName());
    if (!ref.first) {
        t->pFrame = nullptr;
        Image2D* image = new Image2D();
        t->fileData.m_pcData = image;
        const char* path = t->GetFileName();
        while (*path == '/')
            ++path;
        // A failed image stays as a record without texture: it counts as
        // loaded and draws nothing until the entry is unloaded.
        // The game would only see nothing drawn, so the name is logged: a
        // misspelt file or a frame missing from the packs shows up at once.
        platform::Image decoded;
        if (!platform::GetImageDecoder()->DecodeImageFile(path, platform::kImageFormatPng, decoded)) {
            platform::LogPrintPriority(platform::kLogWarn, kLogTag,
                                       "image %s: no such file in the package or a texture pack, "
                                       "or not a readable PNG; it draws nothing",
                                       path);
            return FALSE;
        }
        platform::ITexture* texture = platform::GetTextureService()->CreateTexture(decoded);
        if (!texture) {
            platform::LogPrintPriority(platform::kLogWarn, kLogTag,
                                       "image %s: no texture could be made; it draws nothing", path);
            return FALSE;
        }
        image->pTexture = texture;
        float w = 0.0f, h = 0.0f;
        texture->GetContentSizeInPixels(w, h);
        image->width = static_cast<INT32>(w);
        image->height = static_cast<INT32>(h);
        image->maxS = texture->GetMaxS();
        image->maxT = texture->GetMaxT();
        return TRUE;
    }

    // The atlas lies next to the pack file.
    const std::string& packPath = ref.first->path;
    const std::string::size_type slash = packPath.rfind('/');
    if (packPath.empty() || slash == std::string::npos)
        return FALSE;
    const std::string atlasName = packPath.substr(0, slash + 1) + ref.first->textureFileName;
    // Entries keep their addresses while the table grows, so t stays valid.
    t->hAtlas = Add(atlasName.c_str(), 0, 0);
    t->pFrame = ref.second;
    return TRUE;
}

void TextureMgr::UnloadData(Tex2D* t)
{
    // Releasing the last reference of an atlas unloads and frees its entry.
    Release(t->hAtlas);
    t->hAtlas.SetNull();
    if (Image2D* image = t->fileData.m_pcData) {
        delete image;
        t->fileData.m_pcData = nullptr;
    }
}

TextureMgr* GetTextureMgr()
{
    return TextureMgr::GetSingletonPtr();
}
