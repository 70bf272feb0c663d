// Fuzzes the document loader. The input is a document; every library it
// imports is the input again, so documents that import themselves and each
// other are reached. A document that loads in the binary form must keep loading
// after saving, and reach a form that saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaObject.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "BooString.h"
#include "Context.h"
#include "Symbol.h"
#include "FuzzContext.h"

namespace {

// Saving keeps only the file part of an import's name, so "dir/missing.bla"
// is missing as well, and the saved form loads like the input.
struct FuzzContext : fuzz::Context {
    FuzzContext()
    {
        missingName = "missing.bla";
        makeSymbols = true;
    }
};

std::vector<BYTE> Save(bla::BlaData& data)
{
    bla::CMemoryFile file;
    if (!bla::SaveFile(&file, &data, 0))
        __builtin_trap();
    return file.GetBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    bla::SetContext(&context);
    context.input.assign(data, data + size);

    const bool binary = size >= 8 && std::memcmp(data + 4, "1ALB", 4) == 0;
    {
        bla::BlaData doc;
        bla::CMemoryFile file(context.input);
        const BOOL ok = bla::LoadFile(&file, &doc);
        if (ok && binary) {
            // Import names are written without folders and libraries are shared
            // without regard to case, so the first save may merge two imports
            // ("a/Lib", "b/lib"); from the second save on the form is fixed.
            bla::BlaData second;
            bla::CMemoryFile firstFile(Save(doc));
            if (!bla::LoadFile(&firstFile, &second))
                __builtin_trap();
            const std::vector<BYTE> bytes = Save(second);
            bla::BlaData third;
            bla::CMemoryFile secondFile(bytes);
            if (!bla::LoadFile(&secondFile, &third))
                __builtin_trap();
            if (Save(third) != bytes)
                __builtin_trap();
        }
    }
    // Libraries that import each other hold each other; let them all go.
    bla::GetBlaRsrcMgr()->ReleaseAll();
    return 0;
}
