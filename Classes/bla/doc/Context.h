#ifndef BLA_CONTEXT_H
#define BLA_CONTEXT_H

// The engine is written against one process-wide context that supplies
// everything platform- or game-specific: files, the concrete symbol classes and
// shape renderers, paths and the device resolution.
#include <string>

#include "BaseFile.h"

namespace bla {

class ISymbol;
class IShapeRenderer;
struct ShapeEntry;

class IContext {
public:
    virtual ~IContext() { }
    // The caller deletes the file; null when the path cannot be opened.
    virtual boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) = 0;
    // Never null; released through the renderer's Release.
    virtual IShapeRenderer* CreateShapeRenderer(const ShapeEntry* shape) = 0;
    virtual ISymbol* CreateSymbolImage() = 0;
    virtual ISymbol* CreateSymbolSound() = 0;
    virtual ISymbol* CreateSymbolMovieClip() = 0;
    virtual std::string GetDocumentPath() = 0;
    virtual std::string GetTemporaryPath() = 0;
    virtual std::string GetResourcePath() = 0;
    virtual void GetDeviceResolution(float& width, float& height) = 0;
};

// The base that concrete contexts derive from.
class BaseContext : public IContext { };

void SetContext(IContext* context);
// Null until a context is set.
IContext* GetContext();

}  // namespace bla

#endif
