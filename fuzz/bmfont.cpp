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
#include "FuzzContext.h"

namespace {

// Only font paths are served: page textures are named, never loaded.
struct FuzzContext : fuzz::Context {
    FuzzContext()
    {
        onlyEnding = ".fnt";
        resolution = 800.0f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    context.input.assign(data, data + size);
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
