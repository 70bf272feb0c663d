#ifndef BLA_SYMBOL_H
#define BLA_SYMBOL_H

// Symbols: the reusable assets of a document (images, sounds, movie clips).
// The classes here implement the document side of each kind: names, media file
// names and the raw and XML forms. Loading the media itself is left to the
// platform subclasses that the engine context creates.
#include <string>
#include <vector>

#include "BaseFile.h"
#include "BlaTypes.h"
#include "BooMath.h"
#include "BooTypes.h"

class TiXmlElement;

namespace bla {

class ISymbol {
public:
    ISymbol() { }
    virtual ~ISymbol() { }

    virtual int GetType() const = 0;
    virtual boo::TSRECT<float> GetBound() const = 0;
    virtual BOOL SaveRaw(BlaData* data, boo::IBaseFile* file) = 0;
    virtual BOOL SaveXML(BlaData* data, TiXmlElement* element) = 0;
    virtual BOOL LoadRaw(BlaData* data, boo::IBaseFile* file) = 0;
    virtual BOOL LoadXML(BlaData* data, TiXmlElement* element) = 0;

    void SetName(const char* name) { name_ = name ? name : ""; }
    const char* GetName() const { return name_.c_str(); }

    std::string name_;

private:
    ISymbol(const ISymbol&) = delete;
    ISymbol& operator=(const ISymbol&) = delete;
};

// Document side of an image: the media file name, stored as a name record.
class CBaseSymbolImage : public ISymbol {
public:
    int GetType() const override { return SYMBOL_TYPE_IMAGE; }
    BOOL SaveRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL SaveXML(BlaData* data, TiXmlElement* element) override;
    BOOL LoadRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL LoadXML(BlaData* data, TiXmlElement* element) override;
    // The platform subclass loads the image.
    virtual BOOL LoadFromFileName(const char* name) = 0;

    const char* GetFileName() const { return fileName_.c_str(); }

    std::string fileName_;
};

class ISymbolSound : public ISymbol {
public:
    virtual void Play(const SOUND_DATA* data) = 0;
    virtual void Stop() = 0;
    virtual BOOL LoadFromFileName(const char* name) = 0;
};

// Document side of a sound: the media file name, stored as a name record.
class CBaseSymbolSound : public ISymbolSound {
public:
    int GetType() const override { return SYMBOL_TYPE_SOUND; }
    BOOL SaveRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL SaveXML(BlaData* data, TiXmlElement* element) override;
    BOOL LoadRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL LoadXML(BlaData* data, TiXmlElement* element) override;

    const char* GetFileName() const { return fileName_.c_str(); }

    std::string fileName_;
};

// A movie clip: one timeline of its own, stored as a scene block.
class CBaseSymbolMovieClip : public ISymbol {
public:
    int GetType() const override { return SYMBOL_TYPE_MOVIECLIP; }
    boo::TSRECT<float> GetBound() const override;
    BOOL SaveRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL SaveXML(BlaData* data, TiXmlElement* element) override;
    BOOL LoadRaw(BlaData* data, boo::IBaseFile* file) override;
    BOOL LoadXML(BlaData* data, TiXmlElement* element) override;

    SceneEntry* GetSceneEntry() { return &sceneEntry_; }
    const SceneEntry* GetSceneEntry() const { return &sceneEntry_; }

    SceneEntry sceneEntry_;
};

// A new symbol of that type from the engine context, or null (unknown type or
// no context).
ISymbol* CreateSymbol(int type);

// Depth first, duplicates included: for every frame of a movie clip its sound
// symbol, then each instanced symbol followed by the symbols that one uses.
// A clip that (indirectly) instances itself is listed but not entered again,
// nor is any clip nested deeper than loaded documents allow (kMaxClipNesting).
// At most 2^20 symbols are appended: clips instancing each other several times
// over would otherwise describe a list exponential in their nesting.
void GetChildSymbol(ISymbol* symbol, std::vector<ISymbol*>& out);

// Clears every frame sound equal to symbol and destroys every instance of it,
// in this scene and in the scenes of the movie clips it instances (each clip
// once, down to the nesting loaded documents allow).
void RemoveSymbol(SceneEntry& scene, ISymbol* symbol);

}  // namespace bla

#endif
