// The player's tick over a large tree: 1 000 movie clips of 10 shapes each,
// half of them static and half tweened. Reports the time per tick, the heap
// bytes one shape item costs, and the allocations per tick, which must be zero
// once every key frame has been visited: the tick path reuses what the first
// pass through the timelines set up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaPlayer.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "Context.h"
#include "Renderer.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "TreeItemRoot.h"
#include "TreeItemShape.h"
#include "BenchSymbols.h"

// --- allocation counter ------------------------------------------------------------------

namespace {

bool g_counting = false;
size_t g_allocations = 0;
size_t g_bytes = 0;

inline void Count(size_t size)
{
    if (g_counting) {
        ++g_allocations;
        g_bytes += size;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the allocator is the sanitizer's; its hooks see
// every allocation of both the C and the C++ side.
// From the sanitizer runtime's allocator interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t size)
{
    Count(size);
}
void OnFree(const volatile void*) { }
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// The C side (the script interpreter, the engine's pool) allocates with
// malloc and realloc; operator new ends up in malloc as well.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    Count(size);
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size)
{
    Count(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size)
{
    Count(size);
    return __libc_realloc(p, size);
}
void free(void* p)
{
    __libc_free(p);
}
}

void* operator new(size_t size)
{
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    free(p);
}
#endif

// --- the document ---------------------------------------------------------------------------

namespace {

const int kClips = 1000;
const int kShapesPerClip = 10;
const DWORD kKeyFrameLength = 30;

class NullShapeRenderer : public bla::CBaseShapeRenderer {
public:
    void Render(const bla::Transform&, const bla::ShapeEntry*, bla::IRenderer*, int, int) override { }
};

class NullRenderer : public bla::IRenderer { };

// Every tile is 16 pixels square.
struct TileImage : bench::Image {
    TileImage() : bench::Image(16) { }
};

class BenchContext : public bla::BaseContext {
public:
    std::vector<BYTE> document;
    NullShapeRenderer shapes;

    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override { return new bla::CMemoryFile(document); }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return &shapes; }
    bla::ISymbol* CreateSymbolImage() override { return new TileImage(); }
    bla::ISymbol* CreateSymbolSound() override { return new bench::Sound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new bench::Clip(); }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override
    {
        width = 1024;
        height = 768;
    }
};

class BenchPlayer : public bla::CBlaPlayer {
public:
    ~BenchPlayer() override { Close(); }
    void OnError(const char* message) override { errors.push_back(message); }
    void OnTrace(const char*) override { }
    void OnCommand(const char*, const std::vector<int>&) override { }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    std::vector<std::string> errors;
};

void SetName(char* field, size_t size, const std::string& name)
{
    std::memset(field, 0, size);
    std::strncpy(field, name.c_str(), size - 1);
}

bla::FrameEntry* AddFrame(bla::LayerEntry* layer, DWORD length)
{
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = length;
    layer->frames_.push_back(frame);
    return frame;
}

// Ten shapes of the kinds the tweens handle: circles, lines and images.
void AddShapes(bla::FrameEntry* frame, bla::ISymbol* image, float offset)
{
    for (int i = 0; i < kShapesPerClip; ++i) {
        bla::ShapeEntry* entry = new bla::ShapeEntry();
        const int kind = i % 3;
        if (kind == 0) {
            bla::SHAPE_CIRCLE* c = static_cast<bla::SHAPE_CIRCLE*>(bla::CreateShape(bla::SHAPE_TYPE_CIRCLE));
            c->radius = 4 + offset;
            c->color = bla::MakeRGBA(255, static_cast<DWORD>(offset), 0, 255);
            entry->shape_ = c;
        } else if (kind == 1) {
            bla::SHAPE_LINE* l = static_cast<bla::SHAPE_LINE*>(bla::CreateShape(bla::SHAPE_TYPE_LINE));
            l->cx = 10;
            l->cy = offset;
            entry->shape_ = l;
        } else {
            bla::SHAPE_SYMBOL* s = static_cast<bla::SHAPE_SYMBOL*>(bla::CreateShape(bla::SHAPE_TYPE_SYMBOL));
            s->symbolId = image;
            entry->shape_ = s;
        }
        entry->shape_->x = static_cast<float>(i * 3) + offset;
        entry->shape_->y = offset;
        entry->shape_->rotateAngle = offset;
        entry->shape_->alphaDepth = 1.0f - offset / 100.0f;
        frame->shapes_.push_back(entry);
    }
}

template <typename T>
T* AddSymbol(bla::BlaData& data, const char* name)
{
    T* symbol = new T();
    symbol->SetName(name);
    bla::SYMBOL_HEADER header;
    SetName(header.name, sizeof header.name, name);
    header.symbolType = static_cast<DWORD>(symbol->GetType());
    data.symbols_.emplace_back(header, bla::SymbolPtr(symbol));
    return symbol;
}

// With handlers, the root's only key frame gives every clip an onEnterFrame
// through the clip class, so that each tick also calls 1 001 script handlers.
std::vector<BYTE> MakeDocument(bool handlers)
{
    bla::BlaData data;
    TileImage* image = AddSymbol<TileImage>(data, "Tile");

    bench::Clip* still = AddSymbol<bench::Clip>(data, "Still");
    bla::LayerEntry* stillLayer = new bla::LayerEntry();
    still->GetSceneEntry()->layers_.push_back(stillLayer);
    AddShapes(AddFrame(stillLayer, 2 * kKeyFrameLength), image, 0);

    // Two key frames: a linear tween out and an eased one back.
    bench::Clip* moving = AddSymbol<bench::Clip>(data, "Moving");
    bla::LayerEntry* movingLayer = new bla::LayerEntry();
    moving->GetSceneEntry()->layers_.push_back(movingLayer);
    bla::FrameEntry* out = AddFrame(movingLayer, kKeyFrameLength);
    out->frame_.motionTweenType = 1;
    AddShapes(out, image, 0);
    bla::FrameEntry* back = AddFrame(movingLayer, kKeyFrameLength);
    back->frame_.motionTweenType = 5;
    AddShapes(back, image, 40);
    bla::FrameEntry* rest = AddFrame(movingLayer, 1);
    AddShapes(rest, image, 0);

    bla::SceneEntry* scene = new bla::SceneEntry();
    SetName(scene->scene_.name, sizeof scene->scene_.name, "main");
    data.scenes_.push_back(scene);
    bla::LayerEntry* layer = new bla::LayerEntry();
    scene->layers_.push_back(layer);
    bla::FrameEntry* frame = AddFrame(layer, 1);
    if (handlers)
        frame->script_ =
            "calls = 0\n"
            "local clip = getmetatable(root)\n"
            "function clip:onEnterFrame(dt) calls = calls + 1 self.elapsed = (self.elapsed or 0) + dt end\n";
    for (int i = 0; i < kClips; ++i) {
        bla::ShapeEntry* entry = new bla::ShapeEntry();
        bla::SHAPE_SYMBOL* s = static_cast<bla::SHAPE_SYMBOL*>(bla::CreateShape(bla::SHAPE_TYPE_SYMBOL));
        s->symbolId = (i % 2) ? static_cast<bla::ISymbol*>(moving) : static_cast<bla::ISymbol*>(still);
        s->x = static_cast<float>(i % 40) * 25.0f;
        s->y = static_cast<float>(i / 40) * 30.0f;
        entry->shape_ = s;
        frame->shapes_.push_back(entry);
    }

    bla::CMemoryFile file;
    bla::SaveFile(&file, &data, 0);
    return file.GetBytes();
}

// One player over the document, shared by the benchmarks.
struct Fixture {
    BenchContext context;
    std::unique_ptr<BenchPlayer> player;
    // Allocations of the first pass through the timelines, which sets up what
    // later ticks reuse; they show that the counter sees the tick path.
    size_t firstPassAllocations = 0;

    explicit Fixture(bool handlers)
    {
        context.document = MakeDocument(handlers);
        bla::SetContext(&context);
        player.reset(new BenchPlayer());
        // The library shares documents by name.
        player->Load(handlers ? "tick-handlers.bla" : "tick.bla");
        g_allocations = 0;
        g_counting = true;
        // Every key frame of every clip once, and a wrap of each timeline.
        for (int i = 0; i < 4 * static_cast<int>(kKeyFrameLength) + 2; ++i)
            player->ProcessNextFrame(1.0f / 30.0f);
        g_counting = false;
        firstPassAllocations = g_allocations;
    }
};

Fixture& Shared(bool handlers = false)
{
    static Fixture* plain = nullptr;
    static Fixture* scripted = nullptr;
    Fixture*& f = handlers ? scripted : plain;
    if (!f)
        f = new Fixture(handlers);
    bla::SetContext(&f->context);
    return *f;
}

size_t CountShapeItems(const bla::TreeItemMovieClip* clip)
{
    size_t n = 0;
    for (const bla::TreeItemShape* shape : clip->GetDisplayList()) {
        ++n;
        if (const bla::TreeItemMovieClip* child = dynamic_cast<const bla::TreeItemMovieClip*>(shape))
            n += CountShapeItems(child);
    }
    return n;
}

void BM_Tick(benchmark::State& state)
{
    Fixture& f = Shared(state.range(0) != 0);
    const float interval = 1.0f / 30.0f;
    bla::CBlaPlayer::TablePath globals;
    const double callsBefore = f.player->GetValueToNumber(globals, "calls");
    g_allocations = 0;
    g_counting = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        f.player->ProcessNextFrame(interval);
    const auto end = std::chrono::steady_clock::now();
    g_counting = false;
    state.counters["us_per_tick"] =
        std::chrono::duration<double, std::micro>(end - start).count() / static_cast<double>(state.iterations());
    state.counters["allocs_per_tick"] = static_cast<double>(g_allocations) / static_cast<double>(state.iterations());
    state.counters["handlers_per_tick"] =
        (f.player->GetValueToNumber(globals, "calls") - callsBefore) / static_cast<double>(state.iterations());
    state.counters["first_pass_allocs"] = static_cast<double>(f.firstPassAllocations);
    state.counters["shown_items"] = static_cast<double>(CountShapeItems(f.player->GetRoot()));
    state.counters["errors"] = static_cast<double>(f.player->errors.size());
}
// Argument 1: every clip has an onEnterFrame handler.
BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TickAndRender(benchmark::State& state)
{
    Fixture& f = Shared();
    NullRenderer renderer;
    const float interval = 1.0f / 30.0f;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        f.player->ProcessNextFrame(interval);
        f.player->Render(&renderer);
    }
    g_counting = false;
    state.counters["allocs_per_tick"] = static_cast<double>(g_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TickAndRender)->Unit(benchmark::kMicrosecond);

// Heap bytes of one shape item: the item itself, its document and working
// records and what the pool spends on them. So many items are made at once
// that the pool's free blocks from earlier work are negligible and it has to
// take fresh chunks for nearly all of them.
void BM_ShapeItemBytes(benchmark::State& state)
{
    Fixture& f = Shared();
    (void)f;
    bla::SHAPE_CIRCLE record;
    bla::ShapeEntryRef entry(&record);
    const int n = 200000;
    std::vector<bla::TreeItemShape*> items;
    items.reserve(n);
    size_t bytes = 0;
    for (auto _ : state) {
        g_bytes = 0;
        g_counting = true;
        for (int i = 0; i < n; ++i)
            items.push_back(new bla::TreeItemShape(nullptr, nullptr, &entry));
        g_counting = false;
        bytes = g_bytes;
        state.PauseTiming();
        for (bla::TreeItemShape* item : items)
            delete item;
        items.clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = static_cast<double>(bytes) / n;
    state.counters["sizeof_item"] = static_cast<double>(sizeof(bla::TreeItemShape));
    state.counters["sizeof_record"] = static_cast<double>(sizeof(bla::SHAPE_CIRCLE));
}
BENCHMARK(BM_ShapeItemBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
