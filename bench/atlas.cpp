// Texture-pack building: 300 sprites of 8 to 64 pixels (with transparent
// margins to trim) placed on 1024-pixel pages, and the packer alone on 2000
// rectangles. Reports the pages made and how much of them the frames fill.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Atlas.h"
#include "RectPacker.h"

namespace {

// A fixed sequence, so every run packs the same sprites.
uint32_t Next(uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed type would
    // overflow.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very short periods, so the lowest 8 are
    // dropped and callers get a 24-bit value.
    return state >> 8;
}

std::vector<blatool::AtlasImage> Sprites(int count)
{
    std::vector<blatool::AtlasImage> images(static_cast<size_t>(count));
    uint32_t state = 7;
    for (int i = 0; i < count; ++i) {
        platform::RgbaPicture& p = images[size_t(i)].picture;
        // The remainder by 57 runs from 0 to 56, giving sides of 8 to 64. Width is drawn before
        // height, and swapping the two draws would change the whole set.
        p.width = 8 + int(Next(state) % 57);
        p.height = 8 + int(Next(state) % 57);
        p.pixels.assign(size_t(p.width) * p.height * 4, 0);
        // Leaves the outermost rows and columns at alpha 0 and makes the rest opaque, so an 8 x 8
        // sprite has a 6 x 6 visible centre.
        for (int y = 1; y < p.height - 1; ++y)
            for (int x = 1; x < p.width - 1; ++x)
                p.pixels[(size_t(y) * p.width + x) * 4 + 3] = 255;
        images[size_t(i)].name = "sprite" + std::to_string(i) + ".png";
    }
    return images;
}

void BM_BuildAtlas(benchmark::State& state)
{
    const std::vector<blatool::AtlasImage> images = Sprites(300);
    blatool::AtlasOptions options;
    options.maxSize = 1024;
    blatool::AtlasResult result;
    std::string error;
    for (auto _ : state) {
        if (!blatool::BuildAtlas(images, options, result, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(result.pages.data());
    }
    // Computed from the last iteration's result, outside the timed loop.
    double framePixels = 0, pagePixels = 0;
    for (const blatool::AtlasFrame& f : result.frames)
        framePixels += double(f.w) * f.h;
    for (const platform::RgbaPicture& p : result.pages)
        pagePixels += double(p.width) * p.height;
    state.counters["pages"] = double(result.pages.size());
    state.counters["fill_percent"] = pagePixels > 0 ? 100.0 * framePixels / pagePixels : 0.0;
}
BENCHMARK(BM_BuildAtlas)->Unit(benchmark::kMillisecond);

void BM_PackPages(benchmark::State& state)
{
    std::vector<blatool::PackRect> rects(2000);
    uint32_t seed = 11;
    for (blatool::PackRect& r : rects) {
        r.width = 4 + int(Next(seed) % 60);
        r.height = 4 + int(Next(seed) % 60);
    }
    std::vector<blatool::PageSize> pages;
    std::string error;
    for (auto _ : state) {
        // Each iteration packs a fresh copy, so it starts from the same order and values. The copy
        // is inside the timed loop and counts in the result.
        std::vector<blatool::PackRect> work = rects;
        if (!blatool::PackPages(work, 2048, pages, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_PackPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
