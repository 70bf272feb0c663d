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
#include "FuzzContext.h"

namespace {

typedef fuzz::Context FuzzContext;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    context.input.assign(data, data + size);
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
