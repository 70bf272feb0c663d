// Fuzzes texture packs together with the image renderer: the input is one
// pack file; every frame it yields is drawn from an atlas of the declared size,
// whole and through clip rectangles made from the input's own numbers, into
// the batching renderer (which queues without a GL context).
#include <cstddef>
#include <cstdint>

#include "BlaRenderer.h"
#include "Image2D.h"
#include "MyShapeRenderer.h"
#include "TexturePack.h"
#include "Transform.h"
#include "FuzzContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::Context context;
    context.input.assign(data, data + size);
    bla::SetContext(&context);

    TexturePack pack;
    pack.AddPack("/media/imagepack/fuzz.plist", "ui/");
    CMyShapeRenderer shapes;
    BlaRenderer renderer;
    bla::Transform t;
    size_t drawn = 0;
    for (const TexturePack::ENTRY& entry : pack.m_vEntry) {
        Image2D atlas;
        atlas.width = entry.width;
        atlas.height = entry.height;
        atlas.maxS = 1.0f;
        atlas.maxT = 1.0f;
        for (const TexturePack::FRAME& frame : entry.frames) {
            if (++drawn > 64)
                break;
            shapes.RenderImage(t, &atlas, &frame, nullptr, &renderer);
            const boo::TRECT<int> clips[] = {
                boo::TRECT<int>(frame.rcSourceColor.x, frame.rcSourceColor.y, frame.szSource.w, frame.szSource.h),
                boo::TRECT<int>(frame.ptOffset.x, frame.ptOffset.y, frame.rcFrame.w, frame.rcFrame.h),
            };
            for (const boo::TRECT<int>& clip : clips)
                shapes.RenderImage(t, &atlas, &frame, &clip, &renderer);
        }
        // The queue refers to the atlas, which goes with this entry.
        renderer.Flush();
    }
    bla::SetContext(nullptr);
    return 0;
}
