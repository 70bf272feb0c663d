/*
 * Checks how documents serve as symbol libraries for one another. In-memory files are given to the
 * test context, the manager hands out counted handles for their names, and a library is read when
 * its document or one of its symbols is asked for. The builders at the top produce saved bytes
 * with chosen symbols and imports; loading such bytes makes the loader register the named
 * libraries and look the symbols up in them. The fixture notes the number of live symbols, so that
 * sharing and leaks show up as exact counts. Handles and symbol pointers must be given back before
 * a test compares the final count.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;

namespace {

// A library with an image "hero" and a clip "walk" that shows it.
Bytes LibraryBytes(const char* imageName = "hero")
{
    // The saved table holds the image at position 0 and "walk" at position 1. Loading these bytes
    // as a library therefore brings two symbols to life, which is the +2 in the tests below.
    BlaData data;
    doctest::TestImage* image = doctest::AddSymbol<doctest::TestImage>(data, imageName);
    image->fileName_ = "hero.png";
    doctest::TestClip* clip = doctest::AddSymbol<doctest::TestClip>(data, "walk");
    doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(clip->sceneEntry_, "l"), "f"), image);
    return doctest::Save(data);
}

// A document importing the given symbols from one library.
Bytes ImportingBytes(const char* library, const std::vector<std::string>& names, DWORD type = 0)
{
    BlaData data;
    // The document owns this reference and gives it back when it is destroyed on return. LoadLib
    // works from the name alone, so a library can be named here that has no file behind it.
    data.importLibraries_.push_back(LoadLib(library));
    for (const std::string& name : names) {
        SYMBOL_HEADER header;
        doctest::SetName(header.name, sizeof(header.name), name.c_str());
        header.symbolType = type;
        // Library indices count from 1; 0 marks a symbol that the document defines itself.
        header.libraryIdx = 1;
        // The writer only needs a symbol of the right kind for the body.
        ISymbol* stand = type == 1 ? static_cast<ISymbol*>(new doctest::TestClip())
                                   : static_cast<ISymbol*>(new doctest::TestImage());
        data.symbols_.emplace_back(header, SymbolPtr(stand));
    }
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    // An instance of the first symbol on the stage lets a test check that references in scenes
    // resolve to the library's object. Without names the scene stays empty.
    if (!data.symbols_.empty())
        doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(*scene, "l"), "f"), data.symbols_[0].second);
    return doctest::Save(data);
}

// Members are built in declaration order, so the context exists before the scope that points to it
// and is destroyed after it. The baseline is taken once both are in place, and tests compare with
// it rather than with zero.
class Library : public ::testing::Test {
protected:
    Library() : scoped(&context) { baseline = doctest::LiveSymbols(); }
    // The list of failing media outlives a single test, so it is emptied here to keep entries from
    // reaching the next one.
    ~Library() override { doctest::FailingMedia().clear(); }
    doctest::TestContext context;
    doctest::ScopedContext scoped;
    int baseline;
};

}  // namespace

// File names match without regard to case, so both spellings lead to one entry with two references
// and one loaded document.
TEST_F(Library, SharedByNameIgnoringCase)
{
    context.AddFile("Shared.bla", LibraryBytes());
    BlaHandle a = LoadLib("Shared.bla");
    BlaHandle b = LoadLib("sHARED.BLA");
    EXPECT_EQ(a, b);
    EXPECT_EQ(2u, GetBlaRsrcMgr()->GetRefCount(a));
    EXPECT_EQ(0, context.opens);  // registered, not loaded

    BlaData* doc = GetBlaRsrcMgr()->Get(a);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(doc, GetBlaRsrcMgr()->Get(b));
    EXPECT_EQ(1, context.opens);
    EXPECT_EQ(baseline + 2, doctest::LiveSymbols());

    // FreeLib tells whether the last reference went: FALSE here because b still counts, TRUE for
    // b, after which the document and its symbols are gone.
    EXPECT_FALSE(FreeLib(a));
    // Asks the entry instead of calling Get, which would load a missing document again and so hide
    // an unload that came too early.
    EXPECT_NE(nullptr, GetBlaRsrcMgr()->GetData(b)->GetData());
    EXPECT_TRUE(FreeLib(b));
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// Symbol names are compared with case, unlike library file names. GetSymbol loads the library by
// itself, and an unknown name or a null handle yields an empty pointer.
TEST_F(Library, SymbolsByExactName)
{
    context.AddFile("names.bla", LibraryBytes());
    BlaHandle lib = LoadLib("names.bla");
    SymbolPtr hero = GetSymbol(lib, "hero");
    ASSERT_NE(nullptr, hero.GetPtr());
    EXPECT_EQ(0, hero->GetType());
    EXPECT_EQ(hero.GetPtr(), GetSymbol(lib, "hero").GetPtr());
    EXPECT_EQ(nullptr, GetSymbol(lib, "Hero").GetPtr());
    EXPECT_EQ(nullptr, GetSymbol(lib, "nobody").GetPtr());
    EXPECT_EQ(nullptr, GetSymbol(BlaHandle(), "hero").GetPtr());
    // A held symbol does not count as a use of its library, so this is the last reference although
    // hero is still set.
    EXPECT_TRUE(FreeLib(lib));
    // The library is gone, the symbol is still held here.
    EXPECT_STREQ("hero", hero->GetName());
    // Dropping the last pointer destroys the symbol; without this the count would stay one above
    // the baseline.
    hero = SymbolPtr();
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// A file that cannot be opened leaves no document attached, so the next request tries again. Get
// and GetSymbol make one attempt each, which gives 2 opens, and the third attempt finds the file.
TEST_F(Library, MissingFileIsRetried)
{
    BlaHandle lib = LoadLib("later.bla");
    EXPECT_EQ(nullptr, GetBlaRsrcMgr()->Get(lib));
    EXPECT_EQ(nullptr, GetSymbol(lib, "hero").GetPtr());
    EXPECT_EQ(2, context.opens);
    context.AddFile("later.bla", LibraryBytes());
    EXPECT_NE(nullptr, GetBlaRsrcMgr()->Get(lib));
    EXPECT_EQ(3, context.opens);
    EXPECT_NE(nullptr, GetSymbol(lib, "walk").GetPtr());
    EXPECT_FALSE(FreeLib(BlaHandle()));
    EXPECT_TRUE(FreeLib(lib));
}

// A file that opens but breaks off is treated differently from one that is missing. With one byte
// gone both symbols have still been read, the document stays attached, and the second Get returns
// it without another open.
TEST_F(Library, PartialDocumentStaysAttached)
{
    Bytes broken = LibraryBytes();
    broken.resize(broken.size() - 1);
    context.AddFile("partial.bla", broken);
    BlaHandle lib = LoadLib("partial.bla");
    BlaData* doc = GetBlaRsrcMgr()->Get(lib);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(2u, doc->symbols_.size());
    EXPECT_EQ(doc, GetBlaRsrcMgr()->Get(lib));
    EXPECT_EQ(1, context.opens);
    EXPECT_TRUE(FreeLib(lib));
}

// The test keeps its own handle and pointer to the library's clip, so it can compare identities:
// the importing document must end up with the same entry and the same object, not with copies.
TEST_F(Library, ImportedSymbolsAreSharedAndRoundTrip)
{
    context.AddFile("dir/art.bla", LibraryBytes());
    const Bytes bytes = ImportingBytes("dir/art.bla", {"walk"}, 1);
    EXPECT_TRUE(FreeLib(LoadLib("dir/art.bla")));  // the writer's own registration
    EXPECT_EQ(baseline, doctest::LiveSymbols());

    // Only the name without folders is stored.
    EXPECT_EQ(1u, doctest::Get32(bytes, 8));
    // The first library record follows the 48-byte header, and its own first four bytes are the
    // record size, so the name starts at 52.
    EXPECT_STREQ("art.bla", reinterpret_cast<const char*>(&bytes[48 + 4]));
    // Loading will ask for the stored short name, so the content is offered under that name as
    // well.
    context.AddFile("art.bla", LibraryBytes());

    BlaHandle art = LoadLib("art.bla");
    SymbolPtr walk = GetSymbol(art, "walk");
    ASSERT_NE(nullptr, walk.GetPtr());
    // The importing file carries a body for this clip too. The count taken here shows below
    // whether that body touched the shared object.
    const size_t layersBefore = static_cast<CBaseSymbolMovieClip*>(walk.GetPtr())->sceneEntry_.layers_.size();
    {
        BlaData doc;
        ASSERT_TRUE(doctest::Load(bytes, doc));
        ASSERT_EQ(1u, doc.importLibraries_.size());
        EXPECT_EQ(art, doc.importLibraries_[0]);
        ASSERT_EQ(1u, doc.symbols_.size());
        EXPECT_EQ(walk.GetPtr(), doc.symbols_[0].second.GetPtr());
        EXPECT_EQ(walk.GetPtr(), GetShapeSymbol(doc.scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId);
        // The library's clip is not read a second time.
        EXPECT_EQ(layersBefore, static_cast<CBaseSymbolMovieClip*>(walk.GetPtr())->sceneEntry_.layers_.size());
        // One reference belongs to this test and one to doc.
        EXPECT_EQ(2u, GetBlaRsrcMgr()->GetRefCount(art));
        // The body of the imported clip is now the library's own timeline;
        // from here on the form is stable.
        const Bytes saved = doctest::Save(doc);
        BlaData again;
        ASSERT_TRUE(doctest::Load(saved, again));
        EXPECT_EQ(saved, doctest::Save(again));
    }
    // doc and again have each returned their reference at the end of the block.
    EXPECT_EQ(1u, GetBlaRsrcMgr()->GetRefCount(art));
    walk = SymbolPtr();
    EXPECT_TRUE(FreeLib(art));
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// The document lives on the heap so that the moment its library reference is released can be
// observed between two counts.
TEST_F(Library, DestroyingADocumentReleasesItsLibraries)
{
    context.AddFile("owned.bla", LibraryBytes());
    const Bytes bytes = ImportingBytes("owned.bla", {"hero"});
    FreeLib(LoadLib("owned.bla"));
    BlaData* doc = new BlaData();
    ASSERT_TRUE(doctest::Load(bytes, *doc));
    SymbolPtr kept = doc->symbols_[0].second;
    // The whole library was loaded, so hero and walk are alive; the import shares hero instead of
    // creating a third symbol.
    EXPECT_EQ(baseline + 2, doctest::LiveSymbols());
    delete doc;  // the library goes with its last user
    // walk went with the library, while kept still holds hero.
    EXPECT_EQ(baseline + 1, doctest::LiveSymbols());
    kept = SymbolPtr();
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// Libraries are recorded before symbols are looked up. Each failure therefore leaves one import
// library and no symbols, even when the library's file does not exist.
TEST_F(Library, ImportFailures)
{
    context.AddFile("lib.bla", LibraryBytes());
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"symbol the library lacks", ImportingBytes("lib.bla", {"villain"})},
        {"name differing in case", ImportingBytes("lib.bla", {"HERO"})},
        {"library that cannot be opened", ImportingBytes("nowhere.bla", {"hero"})},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that its library is released before the next case and before
        // the final count.
        BlaData doc;
        EXPECT_FALSE(doctest::Load(c.bytes, doc)) << c.what;
        EXPECT_TRUE(doc.symbols_.empty()) << c.what;
        EXPECT_EQ(1u, doc.importLibraries_.size()) << c.what;
    }
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// Loading a.bla puts "a" in its table and then loads b.bla for "b"; b.bla in turn asks for "a" and
// finds it in the table still being filled. If the import came before the own symbol, that lookup
// would find nothing.
TEST_F(Library, LibrariesImportingEachOther)
{
    // a.bla takes "b" from b.bla and b.bla takes "a" from a.bla; each also
    // defines its own symbol first.
    auto cross = [](const char* own, const char* other, const char* otherFile) {
        BlaData data;
        doctest::AddSymbol<doctest::TestImage>(data, own);
        data.importLibraries_.push_back(LoadLib(otherFile));
        SYMBOL_HEADER header;
        doctest::SetName(header.name, sizeof(header.name), other);
        header.libraryIdx = 1;
        // Only a body for the writer; on loading, the library's object takes this place in the
        // table.
        data.symbols_.emplace_back(header, SymbolPtr(new doctest::TestImage()));
        return doctest::Save(data);
    };
    context.AddFile("a.bla", cross("a", "b", "b.bla"));
    context.AddFile("b.bla", cross("b", "a", "a.bla"));
    context.AddFile("self.bla", cross("s", "s", "self.bla"));

    BlaHandle a = GetBlaRsrcMgr()->Add("a.bla");
    BlaData* doc = GetBlaRsrcMgr()->Get(a);
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(2u, doc->symbols_.size());
    BlaHandle self = GetBlaRsrcMgr()->Add("self.bla");
    BlaData* selfDoc = GetBlaRsrcMgr()->Get(self);
    ASSERT_NE(nullptr, selfDoc);
    ASSERT_EQ(2u, selfDoc->symbols_.size());
    // Both table positions hold one object: the import of "s" found the symbol defined just before
    // it in the same file.
    EXPECT_EQ(selfDoc->symbols_[0].second.GetPtr(), selfDoc->symbols_[1].second.GetPtr());

    // Documents holding each other are only let go all at once.
    EXPECT_FALSE(FreeLib(a));
    EXPECT_FALSE(FreeLib(self));
    GetBlaRsrcMgr()->ReleaseAll();
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// With N as the limit, a chain of N documents still resolves. In the longer chain the lookup that
// goes too deep fails, and the failure travels back link by link until the head has no "top" to
// offer.
TEST_F(Library, LongImportChainsStopAtTheNestingLimit)
{
    // link<i> takes "top" from link<i + 1>; the last one defines it.
    auto chain = [this](const std::string& prefix, int length) {
        for (int i = 0; i < length; ++i) {
            BlaData data;
            if (i + 1 == length) {
                doctest::AddSymbol<doctest::TestImage>(data, "top");
            } else {
                data.importLibraries_.push_back(LoadLib((prefix + std::to_string(i + 1)).c_str()));
                SYMBOL_HEADER header;
                doctest::SetName(header.name, sizeof(header.name), "top");
                header.libraryIdx = 1;
                data.symbols_.emplace_back(header, SymbolPtr(new doctest::TestImage()));
            }
            context.AddFile(prefix + std::to_string(i), doctest::Save(data));
        }
        // Starts at 1 because no document imports link 0.
        for (int i = 1; i < length; ++i)
            FreeLib(LoadLib((prefix + std::to_string(i)).c_str()));
    };
    chain("short", kMaxLibraryNesting);
    chain("long", kMaxLibraryNesting + 4);

    BlaHandle ok = LoadLib("short0");
    EXPECT_NE(nullptr, GetSymbol(ok, "top").GetPtr());
    BlaHandle deep = LoadLib("long0");
    EXPECT_EQ(nullptr, GetSymbol(deep, "top").GetPtr());
    EXPECT_TRUE(FreeLib(ok));
    EXPECT_TRUE(FreeLib(deep));
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// The file really contains a record for each library it announces, so the limit is what stops the
// load and not a lack of data.
TEST_F(Library, TooManyImportLibrariesFail)
{
    // An empty document is just its header, so records appended to it stand where the library
    // table is read.
    Bytes bytes = doctest::Save(*std::unique_ptr<BlaData>(new BlaData()));
    doctest::Put32(bytes, 8, kMaxImportLibraries + 1);
    // The <= writes one record more than the limit, matching the count patched into the header at
    // offset 8.
    for (DWORD i = 0; i <= kMaxImportLibraries; ++i) {
        Bytes record(260, 0);
        // Four bytes of record size and 256 for the name, which the zero fill terminates.
        doctest::Put32(record, 0, 260);
        const std::string name = "many.bla";
        std::copy(name.begin(), name.end(), record.begin() + 4);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    BlaData doc;
    EXPECT_FALSE(doctest::Load(bytes, doc));
    // The libraries up to the limit stay recorded. They have the same name, so they are that many
    // references to a single entry.
    EXPECT_EQ(static_cast<size_t>(kMaxImportLibraries), doc.importLibraries_.size());
}

// Invalidating drops the loaded documents but keeps the entries and their counts, so a handle
// taken earlier still works and the next access reads the file again.
TEST_F(Library, InvalidatedDocumentsReloadOnNextGet)
{
    context.AddFile("again.bla", LibraryBytes());
    BlaHandle lib = LoadLib("again.bla");
    ASSERT_NE(nullptr, GetBlaRsrcMgr()->Get(lib));
    EXPECT_EQ(baseline + 2, doctest::LiveSymbols());
    GetBlaRsrcMgr()->InvalidateAll();
    EXPECT_EQ(baseline, doctest::LiveSymbols());
    EXPECT_EQ(1u, GetBlaRsrcMgr()->GetRefCount(lib));
    EXPECT_NE(nullptr, GetSymbol(lib, "walk").GetPtr());
    // One open for the first Get and one for the reload made by GetSymbol.
    EXPECT_EQ(2, context.opens);
    EXPECT_TRUE(FreeLib(lib));
    EXPECT_EQ(0u, GetBlaRsrcMgr()->GetRefCount(lib));
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// Uses an entry directly, without the manager, so that loading and unloading happen only at
// explicit calls.
TEST_F(Library, EntryLoadsFromAGivenFile)
{
    BlaRsrc entry;
    CMemoryFile file(LibraryBytes());
    EXPECT_TRUE(entry.LoadFromFile(&file));
    ASSERT_TRUE(entry.IsLoaded());
    EXPECT_EQ(2u, entry.GetData()->symbols_.size());
    entry.UnLoad();
    EXPECT_FALSE(entry.IsLoaded());
    // Three bytes do not even fill the size field at the start of the header.
    CMemoryFile junk(Bytes {1, 2, 3});
    EXPECT_FALSE(entry.LoadFromFile(&junk));
    EXPECT_TRUE(entry.IsLoaded());  // an empty document stays attached
    // Loading again replaces the attached document (which is not leaked).
    CMemoryFile again(LibraryBytes());
    EXPECT_TRUE(entry.LoadFromFile(&again));
    EXPECT_EQ(2u, entry.GetData()->symbols_.size());
    EXPECT_EQ(baseline + 2, doctest::LiveSymbols());
    entry.UnLoad();
    // Unloading an entry that has no document changes nothing, which the count below confirms.
    entry.UnLoad();
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// Imported symbols are looked up by exact name, first match in the library's
// table, also when the library is the document being loaded and its table is
// still growing.
TEST_F(Library, ImportedSymbolsAreTheFirstOfTheirNameAlsoInAGrowingTable)
{
    {
        // The table is a, b, a, with the repeated name on purpose. The block destroys this
        // document, so the symbols compared later come from loading the file.
        BlaData library;
        for (const char* name : {"a", "b", "a"})
            doctest::AddSymbol<doctest::TestImage>(library, name);
        context.AddFile("names.bla", doctest::Save(library));
    }
    BlaHandle names = LoadLib("names.bla");
    BlaData* library = GetBlaRsrcMgr()->Get(names);
    ASSERT_NE(nullptr, library);

    // For a, b, a the expected positions are 0, 1, 0: the third record gets the first "a" again,
    // not the one at position 2. For b, c the load fails at "c" but keeps the "b" found before it.
    const struct {
        std::vector<std::string> names;
        bool loads;
        std::vector<int> positions;  // in the library's table
    } cases[] = {
        {{"a", "b", "a"}, true, {0, 1, 0}},
        {{"A"}, false, {}},
        {{"b", "c"}, false, {1}},
    };
    for (const auto& c : cases) {
        BlaData doc;
        EXPECT_EQ(c.loads, doctest::Load(ImportingBytes("names.bla", c.names), doc) == TRUE) << c.names[0];
        // Stops the test on a mismatch, because the loop below indexes both tables by these
        // positions.
        ASSERT_EQ(c.positions.size(), doc.symbols_.size()) << c.names[0];
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(library->symbols_[c.positions[i]].second.GetPtr(), doc.symbols_[i].second.GetPtr())
                << c.names[0] << " " << i;
    }
    EXPECT_TRUE(FreeLib(names));

    // A document importing from itself finds its own earlier records only.
    Bytes selfBytes;
    {
        // The table becomes: "own" defined here, "own" imported, "later" imported. On loading, the
        // second record finds the first, while "later" has no earlier record to match, so reading
        // ends with two symbols.
        BlaData self;
        self.importLibraries_.push_back(LoadLib("self.bla"));
        doctest::AddSymbol<doctest::TestImage>(self, "own");
        for (const char* name : {"own", "later"}) {
            SYMBOL_HEADER header;
            doctest::SetName(header.name, sizeof(header.name), name);
            header.libraryIdx = 1;
            self.symbols_.emplace_back(header, SymbolPtr(new doctest::TestImage()));
        }
        selfBytes = doctest::Save(self);
    }
    context.AddFile("self.bla", selfBytes);
    BlaHandle handle = LoadLib("self.bla");
    BlaData* loaded = GetBlaRsrcMgr()->Get(handle);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(2u, loaded->symbols_.size());  // "later" is not in the table when it is asked for
    EXPECT_EQ(loaded->symbols_[0].second.GetPtr(), loaded->symbols_[1].second.GetPtr());
    // The document holds itself: unloading it lets go of both references.
    EXPECT_EQ(2u, GetBlaRsrcMgr()->GetRefCount(handle));
    // Unloading destroys the document and with it the handle in its import list, so the count
    // drops from 2 to the one reference held by this test.
    GetBlaRsrcMgr()->UnloadData(GetBlaRsrcMgr()->GetData(handle));
    EXPECT_EQ(1u, GetBlaRsrcMgr()->GetRefCount(handle));
    EXPECT_TRUE(FreeLib(handle));
    EXPECT_EQ(baseline, doctest::LiveSymbols());
}

// A file names as many libraries as it likes; the manager's 16-bit slot
// indices and reference counts run out first, and loading fails instead of
// breaking the manager's preconditions.
TEST_F(Library, ExhaustedManagerRefusesFurtherLibraries)
{
    CBlaRsrcMgr* manager = GetBlaRsrcMgr();
    // No symbols are imported, so a failed load can only come from registering the library.
    auto importing = [](const char* name) {
        BlaData data;
        data.importLibraries_.push_back(LoadLib(name));
        return doctest::Save(data);
    };
    const Bytes importsCommon = importing("common.bla");
    const Bytes importsFresh = importing("fresh.bla");

    const struct {
        const char* what;
        bool fillSlots;  // else: exhaust the references of "common.bla"
    } cases[] = {{"references exhausted", false}, {"no slot left", true}};
    for (const auto& c : cases) {
        std::vector<BlaHandle> held;
        if (c.fillSlots) {
            while (manager->HasRoom())
                held.push_back(manager->AddWithoutSearch("filler.bla", 0, 0));
        } else {
            // Each call adds a reference to one entry, up to 0xFFFE, which is 65534 handles. The
            // empty check comes first because held[0] does not exist in the first round.
            while (held.empty() || manager->GetRefCount(held[0]) < 0xFFFEu)
                held.push_back(LoadLib("common.bla"));
        }
        BlaData doc;
        EXPECT_FALSE(doctest::Load(c.fillSlots ? importsFresh : importsCommon, doc)) << c.what;
        EXPECT_TRUE(doc.importLibraries_.empty()) << c.what;
        EXPECT_TRUE(LoadLib(c.fillSlots ? "fresh.bla" : "common.bla").IsNull()) << c.what;
        if (!c.fillSlots) {
            // The two refused attempts must not have changed the count.
            EXPECT_EQ(0xFFFEu, manager->GetRefCount(held[0])) << c.what;
        }
        for (BlaHandle& h : held)
            FreeLib(h);
        EXPECT_TRUE(manager->HasRoom()) << c.what;
    }
    {
        BlaData doc;
        // Succeeds although no file "common.bla" exists: nothing is imported from it, so it is
        // registered but not opened.
        EXPECT_TRUE(doctest::Load(importsCommon, doc));
        EXPECT_EQ(1u, manager->GetRefCount(doc.importLibraries_[0]));
    }
    // Every entry is free again; empty the table, which every later
    // registration would otherwise search at its full size.
    manager->ReleaseAll();
}

// Libraries loaded one after another can each hold the one before, making a
// chain as long as there are libraries; releasing its head unloads the whole
// chain without going one level deeper per library.
TEST_F(Library, LongChainsOfHeldLibrariesUnloadWithoutDeepRecursion)
{
    // Document i holds document i - 1. Loading them in rising order through separate Get calls
    // keeps each load shallow, so the nesting limit plays no part.
    const int kLinks = 2000;
    auto name = [](int i) { return "link" + std::to_string(i) + ".bla"; };
    for (int i = 0; i < kLinks; ++i) {
        BlaData data;
        if (i > 0)
            data.importLibraries_.push_back(LoadLib(name(i - 1).c_str()));
        context.AddFile(name(i), doctest::Save(data));
    }
    std::vector<BlaHandle> handles;
    for (int i = 0; i < kLinks; ++i) {
        handles.push_back(LoadLib(name(i).c_str()));
        ASSERT_NE(nullptr, GetBlaRsrcMgr()->Get(handles.back())) << i;
    }
    // Each of these is still held by the next link, so only the test's own references go and
    // nothing is unloaded yet.
    for (int i = 0; i + 1 < kLinks; ++i)
        EXPECT_FALSE(FreeLib(handles[i]));
    EXPECT_EQ(1u, GetBlaRsrcMgr()->GetRefCount(handles[0]));
    // On a small stack, which one level per library would overrun.
    struct Release {
        BlaHandle head;
        BOOL result;
        // Static, because pthread_create takes a plain function pointer; the struct itself travels
        // through the void pointer in both directions.
        static void* Run(void* self)
        {
            Release* r = static_cast<Release*>(self);
            r->result = FreeLib(r->head);
            return nullptr;
        }
    } release {handles.back(), FALSE};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB over 2000 links would leave about 131 bytes for each level of recursion.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, &Release::Run, &release));
    // Joining before reading the result also keeps release, a local variable, alive for as long as
    // the thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(release.result);
    // Link 0 is the far end of the chain, so a count of 0 here shows that the release went all the
    // way through.
    EXPECT_EQ(0u, GetBlaRsrcMgr()->GetRefCount(handles[0]));
}
