#ifndef MY_CONTEXT_H
#define MY_CONTEXT_H

#include "Context.h"

// The game's engine context: files come from the package, symbols and shape
// renderers are the game's own classes, and the writable folder is the
// application's.
class CMyContext : public bla::BaseContext {
public:
    // Installs the context and creates the texture and bitmap font managers.
    static bool Initialize();
    // Deletes the managers and the context created by Initialize.
    static void Shutdown();

    ~CMyContext() override { }

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) override;
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry* shape) override;
    bla::ISymbol* CreateSymbolImage() override;
    bla::ISymbol* CreateSymbolSound() override;
    bla::ISymbol* CreateSymbolMovieClip() override;
    std::string GetDocumentPath() override;
    std::string GetTemporaryPath() override;
    std::string GetResourcePath() override;
    void GetDeviceResolution(float& width, float& height) override;

private:
    static CMyContext* s_pInstance;
};

#endif
