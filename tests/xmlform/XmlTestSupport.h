#ifndef XMLFORM_XMLTESTSUPPORT_H
#define XMLFORM_XMLTESTSUPPORT_H

// Shared pieces of the XML form tests: a context whose files live in memory,
// symbols that record what they were asked to load, a sample document using
// every record kind, and a text description of a document's records for
// comparing two documents field by field.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "BlaXml.h"
#include "Context.h"
#include "Symbol.h"

namespace xmltest {

class TestImage : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    // "missing.png" stands for media that cannot be loaded.
    BOOL LoadFromFileName(const char* name) override
    {
        loaded_.push_back(name);
        return std::string(name) != "missing.png";
    }
    std::vector<std::string> loaded_;
};

class TestSound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char* name) override { return std::string(name) != "missing.wav"; }
};

// Files by name, in memory.
class TestContext : public bla::BaseContext {
public:
    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) override;
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return new TestImage(); }
    bla::ISymbol* CreateSymbolSound() override { return new TestSound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new bla::CBaseSymbolMovieClip(); }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override { width = height = 0.0f; }

    std::map<std::string, std::string> files_;
    int opened_ = 0;
};

// Installs a fresh context for one test.
class ContextScope {
public:
    ContextScope() { bla::SetContext(&context_); }
    ~ContextScope() { bla::SetContext(nullptr); }
    TestContext& Get() { return context_; }

private:
    TestContext context_;
};

typedef std::unique_ptr<bla::BlaData> DocPtr;

std::string Save(bla::BlaData* data, int asXml);
// ok receives LoadFile's result; the document is returned either way.
DocPtr Load(const std::string& bytes, BOOL* ok = nullptr);

// A document using every record kind: an image, a sound and a movie clip
// (whose timeline instances the image), one scene with two layers, shapes of
// all five kinds with raw data, tween data, a script and a frame sound.
DocPtr MakeSample();

bla::ShapeEntry* AddShape(bla::FrameEntry* frame, DWORD type, const char* name);
bla::FrameEntry* AddFrame(bla::LayerEntry* layer, const char* name, DWORD length);
bla::LayerEntry* AddLayer(bla::SceneEntry* scene, const char* name);
bla::SceneEntry* AddScene(bla::BlaData* data, const char* name);
bla::ISymbol* AddSymbol(bla::BlaData* data, int type, const char* name, const char* fileName = "");

// Every field of every record, one per line, floats to nine digits. With
// xmlOnly, the field the XML form does not hold (the frame sound's reserved
// word) is left out.
std::string Describe(const bla::BlaData* data, bool xmlOnly = false);

// The text of a fixture under tests/xmlform/fixtures.
std::string Fixture(const std::string& name);

}  // namespace xmltest

#endif
