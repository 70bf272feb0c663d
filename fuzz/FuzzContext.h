#ifndef FUZZ_CONTEXT_H
#define FUZZ_CONTEXT_H

// What the fuzz targets share: symbols that load nothing, and a context that
// serves the current input as every file it is asked for (so documents that
// import themselves are reached), except names a target keeps missing.
#include <cstring>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaObject.h"
#include "BooString.h"
#include "Context.h"
#include "Symbol.h"

namespace fuzz {

class Image : public bla::CBaseSymbolImage, public bla::BlaObject {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    // A name starting with '!' fails to load, so the failure path is reached too.
    BOOL LoadFromFileName(const char* name) override { return name[0] != '!'; }
};

class Sound : public bla::CBaseSymbolSound, public bla::BlaObject {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class Clip : public bla::CBaseSymbolMovieClip, public bla::BlaObject { };

class Context : public bla::BaseContext {
public:
    std::vector<BYTE> input;
    // A file name (folders aside) that is never found.
    const char* missingName = nullptr;
    // When set, only paths with this ending are found.
    const char* onlyEnding = nullptr;
    // Whether the symbol factories hand out the stand-ins above.
    bool makeSymbols = false;
    float resolution = 0.0f;

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        if (!path)
            return nullptr;
        if (missingName && std::strcmp(boo::FileUtil::GetOnlyFileName(path), missingName) == 0)
            return nullptr;
        if (onlyEnding) {
            const size_t length = std::strlen(path), ending = std::strlen(onlyEnding);
            if (length < ending || std::strcmp(path + length - ending, onlyEnding) != 0)
                return nullptr;
        }
        return new bla::CMemoryFile(input);
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return makeSymbols ? new Image() : nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return makeSymbols ? new Sound() : nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return makeSymbols ? new Clip() : nullptr; }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override { width = height = resolution; }
};

}  // namespace fuzz

#endif
