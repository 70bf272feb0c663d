#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "BaseFile.h"
#include "BlaRsrcMgr.h"
#include "Context.h"
#include "Symbol.h"

// Subclasses outside the engine (platform symbols, contexts, files) override
// these operations by slot, so their order in the virtual tables is part of
// the interface. Under the Itanium C++ ABI a pointer to a virtual member
// holds 1 + the byte offset of its slot.
namespace {

template <typename M>
long Slot(M member)
{
    struct Raw {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    } raw;
    static_assert(sizeof(M) == sizeof(Raw), "Itanium member pointer");
    std::memcpy(&raw, &member, sizeof raw);
#if defined(__arm__) || defined(__aarch64__)
    // The ARM variant keeps the virtual flag in the low bit of the adjustment
    // (function addresses may be odd there) and the plain slot offset in ptr.
    EXPECT_EQ(1, raw.adj & 1) << "not a virtual member";
    return static_cast<long>(raw.ptr / static_cast<std::ptrdiff_t>(sizeof(void*)));
#else
    EXPECT_EQ(1, raw.ptr & 1) << "not a virtual member";
    return static_cast<long>((raw.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
#endif
}

// A virtual destructor takes two slots (complete and deleting).
const long kDtor = 2;

}  // namespace

TEST(SlotOrder, ResourceCacheAndLibraryManager)
{
    typedef boo::CResourceController<bla::BlaRsrc, bla::BlaHandle> Base;
    EXPECT_EQ(0, Slot(&Base::OnLoadError));
    EXPECT_EQ(1, Slot(&Base::ReloadData));
    EXPECT_EQ(2, Slot(&Base::UnloadData));
    EXPECT_EQ(0, Slot(&bla::CBlaRsrcMgr::OnLoadError));
    EXPECT_EQ(1, Slot(&bla::CBlaRsrcMgr::ReloadData));
    EXPECT_EQ(2, Slot(&bla::CBlaRsrcMgr::UnloadData));
}

TEST(SlotOrder, Symbols)
{
    const struct {
        const char* what;
        long slot;
        long expected;
    } cases[] = {
        {"GetType", Slot(&bla::ISymbol::GetType), kDtor + 0},
        {"GetBound", Slot(&bla::ISymbol::GetBound), kDtor + 1},
        {"SaveRaw", Slot(&bla::ISymbol::SaveRaw), kDtor + 2},
        {"SaveXML", Slot(&bla::ISymbol::SaveXML), kDtor + 3},
        {"LoadRaw", Slot(&bla::ISymbol::LoadRaw), kDtor + 4},
        {"LoadXML", Slot(&bla::ISymbol::LoadXML), kDtor + 5},
        {"image LoadFromFileName", Slot(&bla::CBaseSymbolImage::LoadFromFileName), kDtor + 6},
        {"sound Play", Slot(&bla::ISymbolSound::Play), kDtor + 6},
        {"sound Stop", Slot(&bla::ISymbolSound::Stop), kDtor + 7},
        {"sound LoadFromFileName", Slot(&bla::ISymbolSound::LoadFromFileName), kDtor + 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.slot) << c.what;
}

TEST(SlotOrder, FilesAndContext)
{
    const struct {
        const char* what;
        long slot;
        long expected;
    } cases[] = {
        {"GetSize", Slot(&boo::IBaseFile::GetSize), kDtor + 0},
        {"Read", Slot(&boo::IBaseFile::Read), kDtor + 1},
        {"Write", Slot(&boo::IBaseFile::Write), kDtor + 2},
        {"Seek", Slot(&boo::IBaseFile::Seek), kDtor + 3},
        {"GetLine", Slot(&boo::IBaseFile::GetLine), kDtor + 4},
        {"OpenFile", Slot(&bla::IContext::OpenFile), kDtor + 0},
        {"CreateShapeRenderer", Slot(&bla::IContext::CreateShapeRenderer), kDtor + 1},
        {"CreateSymbolImage", Slot(&bla::IContext::CreateSymbolImage), kDtor + 2},
        {"CreateSymbolSound", Slot(&bla::IContext::CreateSymbolSound), kDtor + 3},
        {"CreateSymbolMovieClip", Slot(&bla::IContext::CreateSymbolMovieClip), kDtor + 4},
        {"GetDocumentPath", Slot(&bla::IContext::GetDocumentPath), kDtor + 5},
        {"GetTemporaryPath", Slot(&bla::IContext::GetTemporaryPath), kDtor + 6},
        {"GetResourcePath", Slot(&bla::IContext::GetResourcePath), kDtor + 7},
        {"GetDeviceResolution", Slot(&bla::IContext::GetDeviceResolution), kDtor + 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.slot) << c.what;
}
