// Label text: laying a label out (on every text change) and drawing it
// (every frame) with a 95-glyph bitmap font on one page, headless. Reports
// glyph quads per second for drawing; layout is measured per label.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BMFontMgr.h"
#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "EglView.h"
#include "LabelRenderer.h"
#include "LinuxPlatform.h"
#include "MyContext.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "Transform.h"

namespace {

// A content folder with the font "bench": printable ASCII, 8 x 12 cells on
// a 128 x 128 page.
class FontContent {
public:
    // Writes the font description and its page to a fresh temporary folder, then points
    // ResourceFiles there. Both benchmarks construct this first, so the font exists before a
    // renderer is made.
    FontContent()
    {
        char templ[] = "/tmp/velmora-bench-labels-XXXXXX";
        // mkdtemp replaces the X's in place, so templ then holds the real path.
        dir_ = mkdtemp(templ) ? templ : "";
        const std::string fonts = dir_ + "/media/font";
        mkdir((dir_ + "/media").c_str(), 0755);
        mkdir(fonts.c_str(), 0755);
        std::string fnt = "info face=\"Bench\" outline=0\n"
                          "common lineHeight=14 base=4 scaleW=128 scaleH=128 pages=1\n"
                          "page id=0 file=\"bench_0.png\"\n";
        // The space has no picture and only moves the pen by 4.
        fnt += "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4 page=0\n";
        for (int c = 33; c < 127; ++c) {
            // Sixteen cells of 8 fill the 128-pixel width. The last glyph, c = 126, has i = 93:
            // column 13, row 5, so x = 104 and y = 60, and its cell ends at 72, inside the page.
            const int i = c - 33;
            char line[160];
            snprintf(line, sizeof(line),
                     "char id=%d x=%d y=%d width=8 height=12 xoffset=0 yoffset=1 xadvance=9 page=0\n", c, (i % 16) * 8,
                     (i / 16) * 12);
            fnt += line;
        }
        FILE* f = fopen((fonts + "/bench.fnt").c_str(), "wb");
        if (f) {
            fwrite(fnt.data(), 1, fnt.size(), f);
            fclose(f);
        }
        platform::RgbaPicture page;
        page.width = page.height = 128;
        // Every byte 255 makes the whole page opaque white.
        page.pixels.assign(128 * 128 * 4, 255);
        platform::WritePngFile((fonts + "/bench_0.png").c_str(), page);
        ResourceFiles::SetResourcePath(dir_.c_str(), 0);
        ResourceFiles::SetRelativePath("assets");
    }
    // Also runs when a benchmark returns early, so the folder goes away then too.
    ~FontContent()
    {
        const std::string command = "rm -rf '" + dir_ + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", dir_.c_str());
    }

private:
    std::string dir_;
};

// The entry is given the address of shape, so shape is declared first and a Label should not be
// copied or moved.
struct Label {
    bla::SHAPE_LABEL shape;
    bla::ShapeEntryRef entry;
    explicit Label(size_t length) : entry(&shape)
    {
        std::strcpy(shape.fontName, "bench");
        shape.cx = 400.0f;
        shape.cy = 300.0f;
        shape.textAlign = 1 | 4;
        shape.fillColor = 0xFF204080u;
        std::string text;
        // Steps of 7 share no factor with 95, so the text spreads over the whole glyph range: 32,
        // 39, 46 and so on. Every 40th character is a line break; 16 characters have none, 256
        // have six.
        for (size_t i = 0; i < length; ++i)
            text.push_back(i % 40 == 39 ? '\n' : char(32 + (i * 7) % 95));
        entry.rawData_.assign(text.begin(), text.end());
        // The assigned range carries no terminator, so a zero byte is added.
        entry.rawData_.push_back(0);
    }
};

void BM_LabelLayout(benchmark::State& state)
{
    FontContent content;
    platform::InstallLinuxServices();
    CMyContext::Initialize();
    {
        Label label(size_t(state.range(0)));
        LabelRenderer renderer(&label.entry);
        for (auto _ : state) {
            renderer.Update(&label.entry);
            benchmark::DoNotOptimize(renderer.GetTextRect());
        }
    }
    CMyContext::Shutdown();
    platform::UninstallLinuxServices();
}
BENCHMARK(BM_LabelLayout)->Arg(16)->Arg(256);

void BM_LabelDraw(benchmark::State& state)
{
    FontContent content;
    platform::EglView view;
    // Tried before the services are installed, so a failure can return with nothing to undo.
    if (!view.Create(480, 320)) {
        state.SkipWithError("no headless GL");
        return;
    }
    platform::InstallLinuxServices();
    CMyContext::Initialize();
    {
        Label label(size_t(state.range(0)));
        LabelRenderer renderer(&label.entry);
        BlaRenderer out;
        bla::Transform t;
        size_t quads = 0;
        for (auto _ : state) {
            renderer.Render(t, &label.entry, &out, 0, 0);
            // Counted after Render has queued the quads and before Flush draws them.
            quads += out.GetSprites().size();
            out.Flush();
        }
        // kIsRate divides the total by elapsed time: 200 quads a frame over 1000 frames in 0.5 s
        // gives 400000.
        state.counters["quads/s"] = benchmark::Counter(double(quads), benchmark::Counter::kIsRate);
    }
    CMyContext::Shutdown();
    platform::UninstallLinuxServices();
    // Comes last, so the GL context outlives the renderer and the shared state.
    view.Destroy();
}
BENCHMARK(BM_LabelDraw)->Arg(16)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
