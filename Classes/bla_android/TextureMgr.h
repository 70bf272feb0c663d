#ifndef TEXTURE_MGR_H
#define TEXTURE_MGR_H

#include "BooTypes.h"
#include "FileData.h"
#include "HandleMgr.h"
#include "Image2D.h"
#include "ResourceController.h"
#include "Singleton.h"
#include "TexturePack.h"

class TextureMgr;

// Marks texture handles apart from the handles of other caches.
struct tagTex2D { };

typedef boo::Handle<tagTex2D> HTEXTURE;

// One texture entry: a directly loaded image, or a frame of a pack holding a
// reference to the atlas entry. Copies share what they point at; only the
// manager's UnloadData frees it.
struct Tex2D {
    boo::FILE_DATA<Image2D, TextureMgr, 256> fileData;
    boo::Handle<tagTex2D> hAtlas;      // pack frame: one reference to the atlas entry
    const TexturePack::FRAME* pFrame;  // pack frame: the frame

    Tex2D() : pFrame(nullptr) { }

    void Add(const char* name, DWORD userDword) { fileData.Add(name, userDword); }
    bool IsLoaded() const { return !hAtlas.IsNull() || fileData.m_pcData != nullptr; }
    const char* GetFileName() const { return fileData.GetFileName(); }
};

// The one texture cache. Entries load lazily on first use: directly from a
// PNG, or as a frame of a pack whose atlas is an entry of its own, shared by
// every frame on it.
class TextureMgr : public boo::CResourceController<Tex2D, boo::Handle<tagTex2D>>, public boo::CSingleton<TextureMgr> {
public:
    // Reads the pack list that suits the device resolution.
    TextureMgr();
    ~TextureMgr() override;

    BOOL ReloadData(Tex2D* t) override;
    void UnloadData(Tex2D* t) override;

    // The image to draw: the entry's own, or for a frame its atlas's. Loads
    // what is needed; null when the image cannot be had.
    Image2D* Get(boo::Handle<tagTex2D> h);

    BOOL AddPack(const char* path, const char* root);

    const TexturePack& GetPack() const { return m_pack; }

    TexturePack m_pack;
};

TextureMgr* GetTextureMgr();

#endif
