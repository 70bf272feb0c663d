// Fuzzes the bitmap font reader: the input is one .fnt file (text or XML
// form, decided by its first line), served through a context that hands out
// the bytes for font paths only. A font that loads is laid out for a label.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "BMFontMgr.h"
#include "BaseFile.h"
#include "BlaTypes.h"
#include "Context.h"
#include "LabelRenderer.h"
#include "TextureMgr.h"

namespace {

class FuzzContext : public bla::BaseContext {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        const size_t length = path ? std::strlen(path) : 0;
        if (length < 4 || std::strcmp(path + length - 4, ".fnt") != 0)
            return nullptr;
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
    void GetDeviceResolution(float& w, float& h) override { w = h = 800.0f; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    context.data = data;
    context.size = size;
    bla::SetContext(&context);
    // Pages are only named in the texture cache, never loaded here.
    static TextureMgr* textures = new TextureMgr();
    (void)textures;

    BMFontMgr* fonts = new BMFontMgr();
    if (BMFont* font = fonts->GetFont("fuzz")) {
        if (font->m_vPage.size() > BMFontMgr::kMaxPages)
            __builtin_trap();
        bla::SHAPE_LABEL shape;
        std::strcpy(shape.fontName, "fuzz");
        shape.cx = 100.0f;
        shape.cy = 40.0f;
        shape.textAlign = size % 16;
        bla::ShapeEntryRef entry(&shape);
        const char text[] = "Fuzz \xE9\n\xC3\xA9 text\n";
        entry.rawData_.assign(text, text + sizeof(text));
        LabelRenderer label(&entry);
        if (label.GetFont() != font)
            __builtin_trap();
    }
    delete fonts;
    bla::SetContext(nullptr);
    return 0;
}
