// Load and save throughput of both document forms on a generated document of
// 100 000 shapes, beside a plain read of the same bytes. Counters report MB/s
// of the file form (1 MB = 10^6 bytes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaObject.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "BlaXml.h"
#include "BooString.h"
#include "Context.h"
#include "Symbol.h"
#include "BenchSymbols.h"

namespace {

// Supplies the symbol factories with the bench classes and returns null for files and renderers,
// since the documents here are read from and written to memory.
class BenchContext : public bla::BaseContext {
public:
    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override { return nullptr; }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return new bench::Image(); }
    bla::ISymbol* CreateSymbolSound() override { return new bench::Sound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new bench::Clip(); }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override { width = height = 0; }
};

// The product 10 x 100 x 100 gives the 100 000 shapes.
enum { kLayers = 10, kFramesPerLayer = 100, kShapesPerFrame = 100, kSymbols = 50 };

// 10 layers x 100 key frames x 100 shapes, kinds mixed as in game documents
// (mostly symbol instances), with names, transforms and some raw data.
std::unique_ptr<bla::BlaData> MakeDocument()
{
    std::unique_ptr<bla::BlaData> data(new bla::BlaData());
    data->rcBack = boo::TSRECT<float>(0, 0, 1280, 720);
    std::vector<bla::ISymbol*> symbols;
    for (int i = 0; i < kSymbols; ++i) {
        // Numbers ending in 9 become sounds, so the 50 symbols are 45 images and 5 sounds.
        bla::ISymbol* symbol = bla::CreateSymbol(i % 10 == 9 ? bla::SYMBOL_TYPE_SOUND : bla::SYMBOL_TYPE_IMAGE);
        char name[32];
        std::snprintf(name, sizeof name, "symbol%d", i);
        symbol->SetName(name);
        // The cast tells the two kinds apart; the static_cast below it is valid only while this
        // loop creates nothing but images and sounds.
        if (bla::CBaseSymbolImage* image = dynamic_cast<bla::CBaseSymbolImage*>(symbol))
            image->fileName_ = std::string(name) + ".png";
        else
            static_cast<bla::CBaseSymbolSound*>(symbol)->fileName_ = std::string(name) + ".wav";
        bla::SYMBOL_HEADER header;
        boo::StringCopy(header.name, name, sizeof header.name);
        header.symbolType = static_cast<DWORD>(symbol->GetType());
        data->symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(symbol)));
        // The bare pointers are kept so that the shapes below can refer to symbols by index.
        symbols.push_back(symbol);
    }

    bla::SceneEntry* scene = new bla::SceneEntry();
    boo::StringCopy(scene->scene_.name, "main", sizeof scene->scene_.name);
    // The scene, layers and frames join their parent before they are filled. That works because
    // the parents hold pointers, so later additions through the local pointer reach the same
    // object.
    data->scenes_.push_back(scene);
    // Runs on across frames and layers, from 0 to 99999, so shape names are unique in the
    // document.
    int n = 0;
    for (int l = 0; l < kLayers; ++l) {
        bla::LayerEntry* layer = new bla::LayerEntry();
        std::snprintf(layer->layer_.name, sizeof layer->layer_.name, "layer%d", l);
        scene->layers_.push_back(layer);
        for (int f = 0; f < kFramesPerLayer; ++f) {
            bla::FrameEntry* frame = new bla::FrameEntry();
            // Lengths cycle from 1 to 7: frame 6 gets 7 and frame 7 gets 1 again.
            frame->frame_.length = 1 + f % 7;
            if (f % 10 == 0)
                frame->script_ = "if this.count > 3 then gotoAndPlay(\"loop\") end";
            layer->frames_.push_back(frame);
            for (int s = 0; s < kShapesPerFrame; ++s, ++n) {
                bla::ShapeEntry* entry = new bla::ShapeEntry();
                // Of every ten shapes seven are symbol instances, then come one polyline, one
                // label and one circle.
                const int kind = n % 10;
                if (kind < 7) {
                    bla::SHAPE_SYMBOL* shape =
                        static_cast<bla::SHAPE_SYMBOL*>(bla::CreateShape(bla::SHAPE_TYPE_SYMBOL));
                    bla::ISymbol* symbol = symbols[n % kSymbols];
                    // Instances refer to images only; a sound would be replaced by symbol 0, an
                    // image. As 50 is a multiple of 10, n % kSymbols keeps the last digit of n, so
                    // instances use the symbols whose numbers end in 0 to 6.
                    shape->symbolId = symbol->GetType() == bla::SYMBOL_TYPE_SOUND ? symbols[0] : symbol;
                    entry->shape_ = shape;
                } else if (kind == 7) {
                    bla::SHAPE_POLYLINE* shape =
                        static_cast<bla::SHAPE_POLYLINE*>(bla::CreateShape(bla::SHAPE_TYPE_POLYLINE));
                    // Must agree with the raw data below: 4 points of two floats each, 32 bytes.
                    shape->numPts = 4;
                    entry->shape_ = shape;
                    const float points[8] = {0, 0, 10.5f, 0, 10.5f, 20.25f, 0, 20.25f};
                    entry->rawData_.resize(sizeof points);
                    std::memcpy(entry->rawData_.data(), points, sizeof points);
                } else if (kind == 8) {
                    bla::SHAPE_LABEL* shape = static_cast<bla::SHAPE_LABEL*>(bla::CreateShape(bla::SHAPE_TYPE_LABEL));
                    boo::StringCopy(shape->fontName, "font", sizeof shape->fontName);
                    shape->fontSize = 24;
                    entry->shape_ = shape;
                    const char text[] = "Score 000";
                    // The size of the array includes the terminating zero, so 10 bytes are stored
                    // for 9 characters.
                    entry->rawData_.assign(text, text + sizeof text);
                } else {
                    entry->shape_ = bla::CreateShape(bla::SHAPE_TYPE_CIRCLE);
                }
                // The fields common to all kinds are set through the base type, after the branches
                // have created the shape.
                bla::SHAPE* shape = entry->shape_;
                std::snprintf(shape->name, sizeof shape->name, "shape%d", n);
                // Positions wrap at the 1280 x 720 stage: shape 1281 gets x = 1.5 and y = 140.25.
                shape->x = static_cast<float>(n % 1280) + 0.5f;
                shape->y = static_cast<float>(n % 720) * 0.25f;
                shape->rotateAngle = static_cast<float>(n % 360);
                shape->xScale = 1.0f + static_cast<float>(n % 5) * 0.1f;
                shape->alphaDepth = 0.75f;
                frame->shapes_.push_back(entry);
            }
        }
    }
    return data;
}

// The generated document in both forms, made once.
struct Forms {
    // Registered by address, so it has to live as long as anything uses the context; the static
    // object in GetForms ensures that.
    BenchContext context;
    std::vector<BYTE> binary;
    std::vector<BYTE> xml;

    Forms()
    {
        // Comes before MakeDocument so that the symbol factories are in place when symbols are
        // created.
        bla::SetContext(&context);
        std::unique_ptr<bla::BlaData> data = MakeDocument();
        bla::CMemoryFile b, x;
        // The last argument picks the form, 0 for binary and 1 for XML. Without both forms nothing
        // can be measured, so a failure ends the process.
        if (!bla::SaveFile(&b, data.get(), 0) || !bla::SaveFile(&x, data.get(), 1))
            std::abort();
        binary = b.GetBytes();
        xml = x.GetBytes();
    }
};

Forms& GetForms()
{
    static Forms forms;
    // Repeated on every call, while the constructor sets the context only on the first.
    bla::SetContext(&forms.context);
    return forms;
}

const std::vector<BYTE>& Bytes(int form)
{
    return form ? GetForms().xml : GetForms().binary;
}

void Report(benchmark::State& state, size_t bytes)
{
    // This counter is multiplied by the iterations and divided by the time: a 10 MB file handled
    // 100 times in 2 seconds shows 500 MB/s.
    state.counters["MB"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    // Reads the benchmark's argument, so a benchmark that calls Report must be registered with
    // Arg.
    state.SetLabel(state.range(0) ? "XML" : "binary");
}

// The floor: the same bytes read through the file interface into a buffer.
void BM_PlainRead(benchmark::State& state)
{
    const std::vector<BYTE>& bytes = Bytes(static_cast<int>(state.range(0)));
    bla::CMemoryFile file(bytes);
    std::vector<BYTE> buffer(bytes.size());
    for (auto _ : state) {
        // The previous iteration left the position at the end; without the rewind later iterations
        // would find nothing left to read.
        file.Seek(0, boo::SEEK_TYPE_BEGIN);
        benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<unsigned long>(buffer.size())));
        // Makes the compiler treat the buffer's contents as used, so the copy can't be dropped.
        benchmark::ClobberMemory();
    }
    Report(state, bytes.size());
}

void BM_Load(benchmark::State& state)
{
    const std::vector<BYTE>& bytes = Bytes(static_cast<int>(state.range(0)));
    bla::CMemoryFile file(bytes);
    for (auto _ : state) {
        file.Seek(0, boo::SEEK_TYPE_BEGIN);
        // Each iteration fills a new, empty document, so nothing accumulates from one load to the
        // next.
        std::unique_ptr<bla::BlaData> data(new bla::BlaData());
        if (!bla::LoadFile(&file, data.get())) {
            state.SkipWithError("load failed");
            // A range-for loop does not end by itself after SkipWithError, hence the explicit
            // break.
            break;
        }
        // Destroying the document is part of the cost of holding it.
        data.reset();
    }
    Report(state, bytes.size());
}

void BM_Save(benchmark::State& state)
{
    const int form = static_cast<int>(state.range(0));
    const std::vector<BYTE>& bytes = Bytes(form);
    // The document to save comes from loading the same form once, before timing starts, so only
    // saving is measured.
    bla::CMemoryFile file(bytes);
    std::unique_ptr<bla::BlaData> data(new bla::BlaData());
    if (!bla::LoadFile(&file, data.get())) {
        state.SkipWithError("load failed");
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        // A new file for each iteration, so growing the output buffer from empty is part of the
        // cost.
        bla::CMemoryFile out;
        if (!bla::SaveFile(&out, data.get(), form)) {
            state.SkipWithError("save failed");
            break;
        }
        // Remembers the size of the last output, since the rate is reported for the bytes written
        // rather than for those loaded.
        written = out.GetBytes().size();
    }
    Report(state, written);
}

}  // namespace

// Argument 0 runs the binary form and 1 the XML form. The first benchmark to run also builds both
// forms, but before its timed loop.
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
