/*
 * Runs a table of prepared files through the loader, both directly from their bytes and through
 * the manager, and checks that each one loads or fails as listed. The fixture points the test
 * context at the folder of the files so that their imports can be opened from there. Some of the
 * files import each other, so its destructor empties the manager as a whole before it compares the
 * number of live symbols.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;

namespace {

// The broken-document corpus (written by fixtures/make_fixtures.py). Libraries
// the files import are opened from the same folder.
const struct {
    const char* file;
    // The expected result of a direct load. Clips and libraries that refer back to themselves are
    // expected to load, since such loops are cut or shared rather than refused.
    bool loads;
} kCorpus[] = {
    {"empty.bla", false},
    {"magic_only.bla", false},
    {"header_only.bla", true},
    {"truncated_scene.bla", false},
    {"huge_scene_count.bla", false},
    {"huge_layer_count.bla", false},
    {"huge_raw_data.bla", false},
    {"huge_script.bla", false},
    {"huge_tween.bla", false},
    {"unknown_shape.bla", false},
    {"shape_size_zero.bla", false},
    {"frame_size_zero.bla", false},
    {"header_size_small.bla", false},
    {"record_skips_past_end.bla", false},
    {"bad_symbol_type.bla", false},
    {"library_index_out_of_range.bla", false},
    {"missing_imported_symbol.bla", false},
    {"missing_library.bla", false},
    {"short_name_record.bla", false},
    {"clip_body_truncated.bla", false},
    {"xml_garbage.bla", false},
    {"binary_garbage.bla", false},
    {"clip_contains_itself.bla", true},
    {"self_import.bla", true},
    {"mutual_a.bla", true},
    {"mutual_b.bla", true},
};

class Corpus : public ::testing::Test {
protected:
    Corpus() : context(std::string(VELMORA_TEST_DATA) + "/documents/fixtures"), scoped(&context)
    {
        baseline = doctest::LiveSymbols();
    }
    // Libraries of the corpus import each other, so they are let go all at once.
    ~Corpus() override
    {
        // Must come before the count: entries that hold each other would otherwise keep their
        // symbols alive.
        GetBlaRsrcMgr()->ReleaseAll();
        EXPECT_EQ(baseline, doctest::LiveSymbols());
    }
    doctest::TestContext context;
    doctest::ScopedContext scoped;
    int baseline;
};

}  // namespace

TEST_F(Corpus, EachFileLoadsOrFailsAsItShould)
{
    for (const auto& c : kCorpus) {
        const Bytes bytes = doctest::ReadFixture(c.file);
        // Only the empty file is empty: a fixture that is missing fails here
        // instead of passing as a document that does not load.
        ASSERT_EQ(std::string(c.file) == "empty.bla", bytes.empty()) << c.file;
        BlaData data;
        EXPECT_EQ(c.loads, doctest::Load(bytes, data) != FALSE) << c.file;
    }
}

TEST_F(Corpus, EveryProperPrefixFails)
{
    for (const auto& c : kCorpus) {
        const Bytes bytes = doctest::ReadFixture(c.file);
        // Stops one byte short of the whole file, so files listed as loading must fail here too.
        for (size_t n = 0; n < bytes.size(); ++n) {
            BlaData data;
            EXPECT_FALSE(doctest::Load(Bytes(bytes.begin(), bytes.begin() + n), data)) << c.file << " " << n;
            // numScenes is the announced count; a load that breaks off may have fewer scenes, but
            // not more.
            EXPECT_LE(data.scenes_.size(), static_cast<size_t>(data.numScenes)) << c.file << " " << n;
        }
    }
}

TEST_F(Corpus, LoadedThroughTheManager)
{
    for (const auto& c : kCorpus) {
        BlaHandle handle = GetBlaRsrcMgr()->Add(c.file);
        BlaData* doc = GetBlaRsrcMgr()->Get(handle);
        // Even a broken file leaves a document (with what was read) attached.
        EXPECT_NE(nullptr, doc) << c.file;
        if (doc && c.loads) {
            // A second load without the manager serves as the reference for the counts of the
            // managed document.
            BlaData direct;
            ASSERT_TRUE(doctest::Load(doctest::ReadFixture(c.file), direct)) << c.file;
            EXPECT_EQ(direct.scenes_.size(), doc->scenes_.size()) << c.file;
            EXPECT_EQ(direct.symbols_.size(), doc->symbols_.size()) << c.file;
        }
        FreeLib(handle);
    }
}

TEST_F(Corpus, SelfContainingClipIsCut)
{
    BlaData data;
    ASSERT_TRUE(doctest::Load(doctest::ReadFixture("clip_contains_itself.bla"), data));
    auto* clip = dynamic_cast<CBaseSymbolMovieClip*>(data.symbols_.at(0).second.GetPtr());
    ASSERT_NE(nullptr, clip);
    const ShapeEntry* inside = clip->sceneEntry_.layers_.at(0)->frames_.at(0)->shapes_.at(0);
    // The instance inside the clip would lead back to the clip, so its reference is null. The
    // instance on the stage closes no loop and keeps its target.
    EXPECT_EQ(nullptr, GetShapeSymbol(inside->shape_)->symbolId);
    const ShapeEntry* onStage = data.scenes_.at(0)->layers_.at(0)->frames_.at(0)->shapes_.at(0);
    EXPECT_EQ(clip, GetShapeSymbol(onStage->shape_)->symbolId);
}

TEST_F(Corpus, MutualImportsShareTheirSymbols)
{
    BlaHandle a = GetBlaRsrcMgr()->Add("mutual_a.bla");
    BlaData* docA = GetBlaRsrcMgr()->Get(a);
    ASSERT_NE(nullptr, docA);
    ASSERT_EQ(2u, docA->symbols_.size());
    BlaHandle b = LoadLib("mutual_b.bla");
    BlaData* docB = GetBlaRsrcMgr()->Get(b);
    ASSERT_NE(nullptr, docB);
    // The second symbol of the first document is its import, and it is the very object that the
    // other document defines at position 0.
    EXPECT_EQ(docA->symbols_[1].second.GetPtr(), docB->symbols_[0].second.GetPtr());
    FreeLib(a);
    FreeLib(b);
}
