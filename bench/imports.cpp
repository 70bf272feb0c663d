// Loading a document whose symbol table takes n symbols from a library of n
// symbols: the time per imported symbol should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "Context.h"
#include "Symbol.h"
#include "BenchSymbols.h"

namespace {

// Serves files from memory, so loading never touches the disk. Only images can be created; the
// other factories return null, which suffices because the documents built here hold nothing but
// images.
class BenchContext : public bla::BaseContext {
public:
    std::map<std::string, std::vector<BYTE>> files;
    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        auto it = files.find(path);
        // Every call makes a new file object over the stored bytes; an unknown path gives null.
        return it == files.end() ? nullptr : new bla::CMemoryFile(it->second);
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return new bench::Image(); }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return std::string(); }
    std::string GetTemporaryPath() override { return std::string(); }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override { width = height = 0; }
};

std::vector<BYTE> Save(bla::BlaData& data)
{
    bla::CMemoryFile file;
    bla::SaveFile(&file, &data, 0);
    return file.GetBytes();
}

// Names depend on i alone, so the library and the document agree on them: i = 7 is "symbol7" in
// both. The library passes index 0 for its own symbols, the document 1 for those it imports.
bla::SYMBOL_HEADER Header(int i, DWORD libraryIdx)
{
    bla::SYMBOL_HEADER header;
    std::snprintf(header.name, sizeof(header.name), "symbol%d", i);
    header.libraryIdx = libraryIdx;
    return header;
}

void BM_LoadImportedSymbols(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    BenchContext context;
    // Must precede LoadLib below, since "library.bla" exists only in this context's map.
    bla::SetContext(&context);
    {
        bla::BlaData library;
        for (int i = 0; i < n; ++i)
            library.symbols_.emplace_back(Header(i, 0), bla::SymbolPtr(new bench::Image()));
        context.files["library.bla"] = Save(library);
    }
    std::vector<BYTE> bytes;
    {
        bla::BlaData doc;
        doc.importLibraries_.push_back(bla::LoadLib("library.bla"));
        // With n = 1000 the first request is symbol999, the library's last entry, so a search from
        // the front would show up as time growing with n.
        for (int i = 0; i < n; ++i)  // asked for from the last to the first
            doc.symbols_.emplace_back(Header(n - 1 - i, 1), bla::SymbolPtr(new bench::Image()));
        bytes = Save(doc);
    }
    for (auto _ : state) {
        bla::BlaData doc;
        bla::CMemoryFile file(bytes);
        if (!bla::LoadFile(&file, &doc))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.symbols_.data());
    }
    // The rate is symbols per second and kInvert turns it over: 1000 symbols loaded 50 times in
    // 0.1 s is 500000 per second, reported as 2 microseconds each.
    state.counters["seconds_per_symbol"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The context is a local, so the global pointer is cleared before it goes out of scope.
    bla::SetContext(nullptr);
}
BENCHMARK(BM_LoadImportedSymbols)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
