// Fuzzes the texture pack reader: the input is one pack file (a property
// list), served through a context that hands out the bytes as the file.
// Frame lookups then run over whatever entries were taken.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "BaseFile.h"
#include "Context.h"
#include "TexturePack.h"

namespace {

class FuzzContext : public bla::BaseContext {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;

    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override
    {
        boo::CFileBuffer* file = new boo::CFileBuffer();
        unsigned char* copy = new unsigned char[size ? size : 1];
        if (size)
            std::memcpy(copy, data, size);
        file->Attach(copy, static_cast<unsigned long>(size));
        return file;
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& w, float& h) override { w = h = 0.0f; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    context.data = data;
    context.size = size;
    bla::SetContext(&context);

    TexturePack pack;
    pack.AddPack("/media/imagepack/fuzz.plist", "ui/");
    size_t looked = 0;
    for (const TexturePack::ENTRY& entry : pack.m_vEntry) {
        for (const TexturePack::FRAME& frame : entry.frames) {
            if (++looked > 64)
                break;
            const std::string name = entry.root + frame.name;
            const TexturePack::FrameRef ref = pack.GetFrame(name.c_str());
            if (!ref.second)
                __builtin_trap();  // every frame read must be found again
        }
    }
    // The same bytes as a pack list: every list element names this file again.
    TexturePack list;
    list.AddPackList("/media/imagepack/pack.xml");
    bla::SetContext(nullptr);
    return 0;
}
