// The XML reader survives any input: broken files, parser traps, huge numbers,
// import cycles and random damage end in a result, never in a crash, a hang or
// an unbounded allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// Pushes damaged, oversized and cyclic documents through Load and WithinParserLimits and requires
// a definite answer for each. Input comes from fixtures under broken/, from repeated fragments, or
// from the sample file after cutting or editing it. Files that an import should find must be
// placed in files_ of the current ContextScope before the load starts. Where a document is
// expected to load, the tests go on to its values, or to the counts in its records, which must
// agree with the lists they describe.
std::string Broken(const std::string& name)
{
    return Fixture("broken/" + name);
}

// Returns an empty string when n is zero or negative. The callers use it to reach a limit exactly
// or to exceed it by one.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

TEST(XmlRobustness, BrokenFileCorpus)
{
    const struct {
        const char* file;
        bool loads;
    } cases[] = {
        {"empty.xml", false},
        {"garbage.bin", false},
        {"truncated.xml", false},
        {"unclosed.xml", false},
        {"mismatched.xml", false},
        {"no_root.xml", false},
        {"deep.xml", false},
        {"reference_jump.xml", false},
        {"declaration_quote.xml", false},
        {"attribute_flood.xml", false},
        {"unknown_shape.xml", false},
        {"symbol_type.xml", false},
        {"library_index.xml", false},
        {"clip_without_scene.xml", false},
        {"self_import.xml", false},
        {"huge_numbers.xml", true},
        {"nul_inside.xml", true},
        {"doctype_and_cdata.xml", true},
    };
    for (const auto& c : cases) {
        // A new scope for each file keeps registered files and loaded libraries of one case out of
        // the next.
        ContextScope scope;
        // Registered under its own name so that the document which imports itself finds the same
        // bytes again.
        scope.Get().files_["self_import.xml"] = Broken("self_import.xml");
        const std::string bytes = Broken(c.file);
        // Only empty.xml may be empty. A missing fixture would otherwise arrive as an empty
        // string, fail to load, and let the cases that expect a failure pass without testing
        // anything.
        ASSERT_TRUE(!bytes.empty() || std::string(c.file) == "empty.xml") << c.file << " is missing";
        // Starts as the opposite of the expected result, so a Load that leaves the flag alone is
        // caught in both directions.
        BOOL ok = !c.loads;
        DocPtr doc = Load(bytes, &ok);
        EXPECT_EQ(ok != FALSE, c.loads) << c.file;
    }
}

TEST(XmlRobustness, HugeNumbersAreClampedNotTrusted)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load(Broken("huge_numbers.xml"), &ok);
    ASSERT_TRUE(ok);
    // A float too large for its type arrives as infinity with its sign kept, so later arithmetic
    // on these fields must reckon with infinite values.
    EXPECT_EQ(doc->fps, HUGE_VALF);
    EXPECT_EQ(doc->frameRate, -HUGE_VALF);
    EXPECT_EQ(doc->rcBack.x, HUGE_VALF);
    const bla::FrameEntry* frame = doc->scenes_[0]->layers_[0]->frames_[0];
    // 4294967295 is 2^32 - 1, the largest value a DWORD holds.
    EXPECT_EQ(frame->frame_.length, 4294967295u);
    EXPECT_EQ(frame->frame_.sound.symbolId, nullptr);
    EXPECT_TRUE(frame->script_.empty());
    // The size field agrees with the script actually held: no characters, so zero.
    EXPECT_EQ(frame->frame_.scriptSizeTotal, 0u);
    EXPECT_EQ(frame->motionTweenData_, (std::vector<BYTE> {255, 255}));
    const bla::ShapeEntry* poly = frame->shapes_[0];
    EXPECT_EQ(poly->rawData_, (std::vector<BYTE> {1, 2, 3}));
    // The size is the number of bytes in rawData_, three here, so code that walks the data by
    // rawDataSize stays inside the vector.
    EXPECT_EQ(poly->shape_->rawDataSize, 3u);
    EXPECT_EQ(static_cast<const bla::SHAPE_LABEL*>(frame->shapes_[1]->shape_)->x, HUGE_VALF);
}

TEST(XmlRobustness, ScriptInCdataIsRead)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load(Broken("doctype_and_cdata.xml"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->fps, 25.0f);
    // The "<" arrives as an ordinary character because the script stands in a CDATA section, where
    // it does not open a tag.
    EXPECT_EQ(doc->scenes_[0]->layers_[0]->frames_[0]->script_, "if a < b then go() end");
}

TEST(XmlRobustness, ImportCyclesEnd)
{
    ContextScope scope;
    // All four files are registered before the first load, since each cycle needs to find its
    // other side by name.
    for (const char* name : {"cycle_a.xml", "cycle_b.xml", "cycle_c.xml", "cycle_d.xml"})
        scope.Get().files_[name] = Broken(name);
    BOOL ok = FALSE;
    {
        // Each side lists its own symbol before importing the other's, so the
        // partly loaded document the cycle comes back to already has it.
        DocPtr doc = Load(Broken("cycle_a.xml"), &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(doc->symbols_.size(), 2u);
        // The document's own symbol is listed first, so index 1 holds the one that came through
        // the import.
        EXPECT_STREQ(doc->symbols_[1].second->GetName(), "b_img");
    }
    {
        // Here each side imports first: the cycle cannot be resolved.
        DocPtr doc = Load(Broken("cycle_c.xml"), &ok);
        EXPECT_FALSE(ok);
    }
    {
        // Through the library manager, the same cycle ends as well.
        bla::BlaHandle handle = bla::LoadLib("cycle_c.xml");
        // The manager has a document for the handle even though loading the same file directly is
        // refused, so a non-null result does not prove that the cycle was resolved.
        EXPECT_NE(bla::GetBlaRsrcMgr()->Get(handle), nullptr);
        // Gives back the handle obtained from LoadLib before the scope ends.
        bla::FreeLib(handle);
    }
    // The counter runs over all three loads in this scope. Above zero proves that imports really
    // opened files; below 40 proves that the cycles were cut short rather than followed until some
    // other limit stopped them.
    const int opened = scope.Get().opened_;
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, 40);
}

TEST(XmlRobustness, ImportListIsBounded)
{
    ContextScope scope;
    // One entry more than allowed. All name the same file, and the expected size shows that
    // repeated names are counted separately instead of being merged.
    const std::string imports =
        Repeat("<IMPORT_LIBRARY fileName=\"same.xml\"/>", static_cast<int>(bla::kMaxImportLibraries) + 1);
    BOOL ok = TRUE;
    DocPtr doc = Load("<FILE_HEADER><IMPORT_LIBRARIES>" + imports + "</IMPORT_LIBRARIES></FILE_HEADER>", &ok);
    EXPECT_FALSE(ok);
    // A failed load still returns a document, which holds the entries accepted before the limit
    // was reached.
    EXPECT_EQ(doc->importLibraries_.size(), static_cast<size_t>(bla::kMaxImportLibraries));
}

TEST(XmlRobustness, ParserLimits)
{
    // The depth counts the open elements, the outermost included. "<r>" followed by max times
    // "<a>" is therefore max + 1 deep and refused; were the 50 hidden end tags counted, the depth
    // would seem lower and the text would pass.
    const int max = bla::xml::kMaxDepth;
    // This is a check of limits, not of well-formedness: empty text and text without markup are
    // accepted. Limits are tested in pairs, at the value and one above it, while 10000 siblings
    // pass because each closes before the next opens. In the "<?pi" cases the first "<a>" is
    // swallowed, so max + 1 of them leave max and pass, and max + 2 leave one too many.
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"<a/>", true},
        {"", true},
        {"not markup", true},
        {Repeat("<a>", max) + Repeat("</a>", max), true},
        {Repeat("<a>", max + 1) + Repeat("</a>", max + 1), false},
        {Repeat("<a><b/></a>", 10000), true},
        {Repeat("<a x='1'/>", 5000), true},
        // Only markup counts: text, comments, CDATA and quoted values do not.
        {"<r>" + Repeat("&lt;a&gt;", 1000) + "</r>", true},
        {"<r><!--" + Repeat("<a>", 1000) + "--></r>", true},
        {"<r><![CDATA[" + Repeat("<a>", 1000) + "]]></r>", true},
        {"<r x=\"" + Repeat("<a>", 1000) + "\"/>", true},
        {"<!DOCTYPE x>" + Repeat("<a>", max + 1), false},
        // End tags hidden in places the parser does not read them as end tags.
        {"<r x=\"" + Repeat("</a>", 50) + "\">" + Repeat("<a>", max), false},
        {"<r><!--" + Repeat("</a>", 50) + "-->" + Repeat("<a>", max), false},
        {"<?xml version=\"" + Repeat("</a>", 50) + "\"?>" + Repeat("<a>", max + 1), false},
        // The declaration and the unknown tag end at the first '>', inside the
        // first "<a>" here.
        {"<?xml foo=\"x " + Repeat("<a>", max + 1) + "\"?>", true},
        {"<?xml foo=\"x " + Repeat("<a>", max + 2) + "\"?>", false},
        {"<?pi " + Repeat("<a>", max + 1), true},
        {"<?pi " + Repeat("<a>", max + 2), false},
        // Numeric references: the plain forms only.
        {"<a>&#65;&#x41;&#x1f;&amp;&unknown; & </a>", true},
        {"<a x=\"&#x41;\"/>", true},
        {"<a>&#x</a>x1;</a>", false},
        {"<a>&#;</a>", false},
        {"<a>&#xZZ;</a>", false},
        {"<a>&#X41;</a>", false},
        {"<a x=\"&#12\"/>", false},
        // Attributes per element.
        {"<a " + Repeat("b=\"1\" ", bla::xml::kMaxAttributes) + "/>", true},
        {"<a " + Repeat("b=\"1\" ", bla::xml::kMaxAttributes + 1) + "/>", false},
    };
    // Goes by index because the cases have no label; the message shows the number and the first 60
    // characters, as some texts run to many thousands.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(bla::xml::WithinParserLimits(cases[i].text.c_str()) != FALSE, cases[i].accepted)
            << "case " << i << ": " << cases[i].text.substr(0, 60);
}

TEST(XmlRobustness, VeryDeepNestingIsRefusedQuickly)
{
    ContextScope scope;
    BOOL ok = TRUE;
    // A million open elements would exhaust the stack of a parser that recurses once per level.
    // Nothing measures the time, so a slow refusal shows only as a long run.
    DocPtr doc = Load("<FILE_HEADER>" + Repeat("<a>", 1000000), &ok);
    EXPECT_FALSE(ok);
    doc = Load("<FILE_HEADER>" + Repeat("<a " + Repeat("x=\"\" ", 100) + ">", 1000), &ok);
    EXPECT_FALSE(ok);
}

TEST(XmlRobustness, EveryTruncationOfTheSampleEndsInAResult)
{
    const std::string sample = Fixture("sample.xml");
    ASSERT_FALSE(sample.empty());
    int loaded = 0;
    // Cuts the text at lengths 0, 13, 26 and so on, which keeps the run short. The full length is
    // never used, so every input lacks at least one byte.
    for (size_t n = 0; n < sample.size(); n += 13) {
        ContextScope scope;
        BOOL ok = FALSE;
        DocPtr doc = Load(sample.substr(0, n), &ok);
        loaded += ok ? 1 : 0;
    }
    // Only a cut in the final end tag's trailing bytes still parses.
    EXPECT_LT(loaded, 3);
}

TEST(XmlRobustness, RandomDamageEndsInAResult)
{
    const std::string sample = Fixture("sample.xml");
    ASSERT_FALSE(sample.empty());
    // The fixed seed produces the same 400 documents in each run, so a failure can be reproduced
    // from its round number.
    uint32_t seed = 12345;
    // A linear congruential generator: the unsigned arithmetic wraps at 2^32 by definition, and
    // the shift discards the low bits, which repeat with short periods. The seed is captured by
    // reference so that its state carries over between calls.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const char alphabet[] = "<>/=\"'&#;x0123456789-,.e!?[] \n\x80\xff";
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = sample;
        const int edits = 1 + static_cast<int>(next() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = next() % damaged.size();
            switch (next() % 3) {
            case 0:
                // The - 1 leaves out the literal's terminating zero, so no NUL byte is put in.
                damaged[at] = alphabet[next() % (sizeof alphabet - 1)];
                break;
            case 1:
                // Removes 1 to 16 bytes; erase stops at the end of the string when fewer remain.
                damaged.erase(at, 1 + next() % 16);
                break;
            default:
                damaged.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]);
                break;
            }
            // The next edit takes a remainder by the size, so the string must not become empty.
            if (damaged.empty())
                damaged = "<";
        }
        ContextScope scope;
        BOOL ok = FALSE;
        DocPtr doc = Load(damaged, &ok);
        // A refusal is a valid outcome; only documents that loaded have contents to check.
        if (!ok)
            continue;
        ++loaded;
        // What loads is whole: every count is the length of its list.
        ASSERT_NE(doc, nullptr) << round;
        ASSERT_EQ(doc->numScenes, doc->scenes_.size()) << round;
        ASSERT_EQ(doc->numSymbols, doc->symbols_.size()) << round;
        for (const bla::SceneEntry* scene : doc->scenes_) {
            ASSERT_EQ(scene->scene_.numLayers, scene->layers_.size()) << round;
            for (const bla::LayerEntry* layer : scene->layers_) {
                ASSERT_EQ(layer->layer_.numFrames, layer->frames_.size()) << round;
                for (const bla::FrameEntry* frame : layer->frames_)
                    ASSERT_EQ(frame->frame_.numShapes, frame->shapes_.size()) << round;
            }
        }
    }
    // Much of the damage lands in numbers and texts, which still load.
    EXPECT_GT(loaded, 0);
}
