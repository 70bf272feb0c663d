/*
 * Probes the document loader with files that differ slightly from valid ones: records stored
 * larger or smaller than expected, counts and sizes beyond the data, wrong types and ids,
 * truncations and random bytes. Most tests save a small document, patch or cut its bytes at
 * computed offsets, load the result, and check both the return value and what is left in memory.
 * The offsets depend on the record sizes of the format, so a change to a record means adjusting
 * them. Damage to structure makes a load fail, while references that cannot be used become null
 * and the load goes on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;
using doctest::Get32;
using doctest::Put32;

namespace {

// Offsets in the file of TwoFrames(): header, scene, layer, then two frames of
// one shape each (a line, then a label).
enum {
    // Each offset adds the size of the record before it: 48 for the header, 72 each for scene and
    // layer, 120 for a frame, 144 for a line, 184 for a label. That puts the first frame at 192,
    // the line at 312, the second frame at 456, the label at 576 and the end at 760.
    kScene = 48,
    kLayer = kScene + 72,
    kFrame1 = kLayer + 72,
    kLine = kFrame1 + 120,
    kFrame2 = kLine + 144,
    kLabel = kFrame2 + 120,
    kEnd = kLabel + 184,
};

Bytes TwoFrames()
{
    BlaData data;
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    LayerEntry* layer = doctest::AddLayer(*scene, "layer");
    FrameEntry* a = doctest::AddFrame(*layer, "first", 2);
    doctest::AddShape<SHAPE_LINE>(*a, SHAPE_TYPE_LINE)->cx = 3;
    FrameEntry* b = doctest::AddFrame(*layer, "second", 4);
    SHAPE_LABEL* label = doctest::AddShape<SHAPE_LABEL>(*b, SHAPE_TYPE_LABEL);
    std::strcpy(label->fontName, "serif");
    label->fontSize = 21;
    label->textAlign = 2;
    CMemoryFile file;
    EXPECT_TRUE(SaveFile(&file, &data, 0));
    // Ties the offset table to what the writer really produces; if a record changes size, this
    // reports it before the patches land in the wrong fields.
    EXPECT_EQ(static_cast<size_t>(kEnd), file.GetBytes().size());
    return file.GetBytes();
}

// The filler is not zero, so it would change values if the loader took it for part of a record.
void Insert(Bytes& bytes, size_t offset, size_t count, BYTE value = 0x99)
{
    bytes.insert(bytes.begin() + offset, count, value);
}

// The counts of a loaded document agree with its lists.
void ExpectConsistent(const SceneEntry* scene)
{
    // Must also hold after a failed load: a count read from the file may not stay larger than the
    // list that was filled.
    EXPECT_EQ(scene->scene_.numLayers, scene->layers_.size());
    for (const LayerEntry* layer : scene->layers_) {
        EXPECT_EQ(layer->layer_.numFrames, layer->frames_.size());
        for (const FrameEntry* frame : layer->frames_) {
            EXPECT_EQ(frame->frame_.numShapes, frame->shapes_.size());
            EXPECT_EQ(frame->frame_.scriptSizeTotal, frame->script_.size());
            EXPECT_EQ(frame->frame_.motionTweenDataSizeTotal, frame->motionTweenData_.size());
            for (const ShapeEntry* shape : frame->shapes_) {
                EXPECT_EQ(shape->shape_->rawDataSize, shape->rawData_.size());
                // The size in memory is that of the shape's kind, whatever size the file stored
                // for it.
                EXPECT_EQ(ShapeSizeOfType(shape->shape_->type), shape->shape_->sizeTotal_);
            }
        }
    }
}

class LoadEdge : public ::testing::Test {
protected:
    LoadEdge() : scoped(&context) { }
    ~LoadEdge() override { doctest::FailingMedia().clear(); }
    doctest::TestContext context;
    doctest::ScopedContext scoped;
};

}  // namespace

TEST_F(LoadEdge, LargerStoredFrameIsSkippedToItsEnd)
{
    Bytes bytes = TwoFrames();
    // The first field of a record is its stored size. The four extra bytes go directly behind the
    // 120 known ones, so the line now starts at 124 from the frame, and it is found only if the
    // loader steps by the stored size.
    Put32(bytes, kFrame1, 124);
    Insert(bytes, kFrame1 + 120, 4);
    BlaData data;
    ASSERT_TRUE(doctest::Load(bytes, data));
    const LayerEntry* layer = data.scenes_[0]->layers_[0];
    ASSERT_EQ(2u, layer->frames_.size());
    // The size is back to 120 after loading, which is why saving gives the original bytes without
    // the filler.
    EXPECT_EQ(120u, layer->frames_[0]->frame_.sizeTotal_);
    EXPECT_EQ(3.0f, static_cast<SHAPE_LINE*>(layer->frames_[0]->shapes_[0]->shape_)->cx);
    EXPECT_STREQ("second", layer->frames_[1]->frame_.name);
    EXPECT_EQ(4u, layer->frames_[1]->frame_.length);
    EXPECT_EQ(TwoFrames(), doctest::Save(data));
}

TEST_F(LoadEdge, ShapeStoredLargerOrSmallerThanItsKind)
{
    Bytes larger = TwoFrames();
    Put32(larger, kLine, 150);
    Insert(larger, kLine + 144, 6);
    BlaData a;
    ASSERT_TRUE(doctest::Load(larger, a));
    const FrameEntry* second = a.scenes_[0]->layers_[0]->frames_[1];
    EXPECT_EQ(144u, a.scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_->sizeTotal_);
    // The label lies behind the enlarged line, so reading it correctly shows that the six extra
    // bytes were skipped.
    EXPECT_EQ(21u, static_cast<SHAPE_LABEL*>(second->shapes_[0]->shape_)->fontSize);

    // A label stored without its last two fields keeps their defaults.
    Bytes smaller = TwoFrames();
    // fontSize and textAlign take four bytes each, so 184 - 8 = 176 bytes remain; the erase below
    // removes just these two from the end of the file.
    Put32(smaller, kLabel, 176);
    smaller.erase(smaller.begin() + kLabel + 176, smaller.begin() + kLabel + 184);
    BlaData b;
    ASSERT_TRUE(doctest::Load(smaller, b));
    const SHAPE_LABEL* label = static_cast<SHAPE_LABEL*>(b.scenes_[0]->layers_[0]->frames_[1]->shapes_[0]->shape_);
    EXPECT_EQ(184u, label->sizeTotal_);
    EXPECT_STREQ("serif", label->fontName);
    EXPECT_EQ(0u, label->fontSize);
    EXPECT_EQ(0u, label->textAlign);
}

// Stored bytes are laid over the record of the kind byte for byte, however
// short the stored record is; whatever it does not hold keeps its default.
TEST_F(LoadEdge, ShortStoredShapesKeepDefaultsBeyondTheirBytes)
{
    BlaData source;
    SceneEntry* scene = new SceneEntry();
    source.scenes_.push_back(scene);
    FrameEntry* frame = doctest::AddFrame(*doctest::AddLayer(*scene, "layer"), "frame");
    SHAPE_LINE* line = doctest::AddShape<SHAPE_LINE>(*frame, SHAPE_TYPE_LINE);
    line->x = 5;
    line->xScale = 2;
    std::strcpy(line->name, "abcdefg");
    // Four different bytes, so a partly stored value shows which of them arrived.
    line->thickness = 0x11223344u;
    line->cx = 7;
    // A second shape behind the shortened one shows whether reading continues at the right place.
    SHAPE_CIRCLE* circle = doctest::AddShape<SHAPE_CIRCLE>(*frame, SHAPE_TYPE_CIRCLE);
    circle->radius = 9;
    const Bytes whole = doctest::Save(source);
    // Same layout as in TwoFrames up to the first shape: 192 + 120 = 312.
    const size_t first = kFrame1 + 120;

    // The name starts at byte 56 of the shape, so 60 stored bytes keep four letters. The common
    // part ends at 124, where thickness begins; 126 bytes hold its two low bytes, giving 0x3344
    // because values are stored low byte first. At 140 only the last four-byte field is missing.
    const struct {
        const char* what;
        DWORD stored;
        const char* name;
        DWORD thickness;
        float cx;
    } cases[] = {
        {"cut inside the name", 60, "abcd", 0, 0},
        {"common part only", 124, "abcdefg", 0, 0},
        {"cut inside a field", 126, "abcdefg", 0x3344u, 0},
        {"without its last field", 140, "abcdefg", 0x11223344u, 7},
    };
    for (const auto& c : cases) {
        Bytes bytes = whole;
        Put32(bytes, first, c.stored);
        // Removes the tail from the stored size up to the full 144 bytes, so the circle follows
        // the shortened line directly.
        bytes.erase(bytes.begin() + first + c.stored, bytes.begin() + first + 144);
        BlaData data;
        ASSERT_TRUE(doctest::Load(bytes, data)) << c.what;
        const std::vector<ShapeEntry*>& shapes = data.scenes_[0]->layers_[0]->frames_[0]->shapes_;
        ASSERT_EQ(2u, shapes.size()) << c.what;
        const SHAPE_LINE* got = static_cast<const SHAPE_LINE*>(shapes[0]->shape_);
        EXPECT_EQ(144u, got->sizeTotal_) << c.what;
        EXPECT_EQ(5.0f, got->x) << c.what;
        EXPECT_EQ(2.0f, got->xScale) << c.what;
        EXPECT_EQ(1.0f, got->yScale) << c.what;
        EXPECT_STREQ(c.name, got->name) << c.what;
        EXPECT_EQ(c.thickness, got->thickness) << c.what;
        EXPECT_EQ(c.cx, got->cx) << c.what;
        EXPECT_EQ(9.0f, static_cast<const SHAPE_CIRCLE*>(shapes[1]->shape_)->radius) << c.what;
    }
}

TEST_F(LoadEdge, EveryTruncationFails)
{
    const Bytes whole = TwoFrames();
    for (size_t n = 0; n < whole.size(); ++n) {
        BlaData data;
        EXPECT_FALSE(doctest::Load(Bytes(whole.begin(), whole.begin() + n), data)) << n;
    }
    // The uncut bytes must load; otherwise the failures above would prove nothing.
    BlaData data;
    EXPECT_TRUE(doctest::Load(whole, data));
}

// Each case changes one 32-bit value in an otherwise valid file. A frame count of 3, for example,
// makes the loader look for a third frame at the end of the data, and a scene size of 71 is one
// byte below the 72 the record needs.
TEST_F(LoadEdge, BrokenFieldsFail)
{
    const struct {
        const char* what;
        size_t offset;
        DWORD value;
    } cases[] = {
        {"scene count beyond the data", 16, 0xFFFFFFFFu},
        {"layer count beyond the data", kScene + 68, 0x7FFFFFFFu},
        {"frame count beyond the data", kLayer + 68, 3},
        {"shape count beyond the data", kFrame2 + 72, 0xFFFFFFFFu},
        {"script longer than the file", kFrame2 + 88, 0xFFFFFFF0u},
        {"tween data longer than the file", kFrame1 + 84, 0x80000000u},
        {"raw data longer than the file", kLine + 120, 0xFFFFFFFFu},
        {"unknown shape code", kLabel + 4, 0x4D414201u},
        {"shape stored below its common part", kLine, 100},
        {"shape of size zero", kLine, 0},
        {"scene record stored below its size", kScene, 71},
        {"frame record of size zero", kFrame1, 0},
        {"header stored below its size", 0, 4},
        {"import library count beyond the data", 8, 0x10000},
        {"symbol count beyond the data", 12, 1000000},
        {"record skipping past the end", kFrame2, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        Bytes bytes = TwoFrames();
        Put32(bytes, c.offset, c.value);
        BlaData data;
        EXPECT_FALSE(doctest::Load(bytes, data)) << c.what;
        // What was read before the failure stays in the document, and its counts must still match
        // its lists.
        for (const SceneEntry* scene : data.scenes_)
            ExpectConsistent(scene);
    }
}

TEST_F(LoadEdge, SymbolTableFailures)
{
    auto withSymbol = [](DWORD type, DWORD libraryIdx, const char* media) {
        BlaData data;
        doctest::TestImage* image = doctest::AddSymbol<doctest::TestImage>(data, "pic");
        image->fileName_ = media;
        CMemoryFile file;
        EXPECT_TRUE(SaveFile(&file, &data, 0));
        Bytes bytes = file.GetBytes();
        // The first symbol record follows the 48-byte header; its type is at 68 and its library
        // index at 76.
        Put32(bytes, 48 + 68, type);
        Put32(bytes, 48 + 76, libraryIdx);
        return bytes;
    };
    // With the values left as they were the file loads, so the failures below come from the
    // patched fields.
    BlaData ok;
    ASSERT_TRUE(doctest::Load(withSymbol(0, 0, "pic.png"), ok));
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"symbol type 3", withSymbol(3, 0, "pic.png")},
        {"symbol type far out", withSymbol(0x80000000u, 0, "pic.png")},
        {"library index without libraries", withSymbol(0, 1, "pic.png")},
        {"library index far out", withSymbol(0, 0xFFFFFFFFu, "pic.png")},
    };
    for (const auto& c : cases) {
        BlaData data;
        EXPECT_FALSE(doctest::Load(c.bytes, data)) << c.what;
    }
    // Makes this medium fail to load although the file itself is well formed. The fixture's
    // destructor clears the list again.
    doctest::FailingMedia() = {"gone.png"};
    BlaData data;
    EXPECT_FALSE(doctest::Load(withSymbol(0, 0, "gone.png"), data));
    EXPECT_EQ(1u, data.symbols_.size());  // what was read before the failure stays
}

TEST_F(LoadEdge, GarbageNeverBreaksTheLoader)
{
    const Bytes whole = TwoFrames();
    // A fixed seed gives the same 3000 files on every run, so a failure can be repeated.
    unsigned int seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition. The shift drops the low bits, which are the
        // least random in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = whole;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = next() % bytes.size();
            bytes[at] = static_cast<BYTE>(next());
        }
        // Puts back the four bytes after the header size, so that a flip there does not end the
        // round before the rest of the file is tried.
        bytes[4] = '1';
        bytes[5] = 'A';
        bytes[6] = 'L';
        bytes[7] = 'B';
        BlaData data;
        if (doctest::Load(bytes, data)) {
            ++loaded;
            ASSERT_EQ(data.numScenes, data.scenes_.size());
            for (const SceneEntry* scene : data.scenes_)
                ExpectConsistent(scene);
        }
    }
    // Also guards the checks above, which would otherwise pass without having run once.
    EXPECT_GT(loaded, 0);  // most single flips land in values, not structure
}

TEST_F(LoadEdge, FrameSoundMustBeASound)
{
    BlaData data;
    doctest::TestImage* image = doctest::AddSymbol<doctest::TestImage>(data, "pic");
    doctest::TestSound* sound = doctest::AddSymbol<doctest::TestSound>(data, "snd");
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    LayerEntry* layer = doctest::AddLayer(*scene, "l");
    // The field accepts any symbol in memory, so an image can be put where a sound belongs; the
    // writer stores 0 for it.
    doctest::AddFrame(*layer, "a")->frame_.sound.symbolId = image;
    doctest::AddFrame(*layer, "b")->frame_.sound.symbolId = sound;
    // Header, two symbol records, two empty name records, scene and layer.
    const size_t frameA = 48 + 2 * 80 + 2 + 72 + 72;
    const size_t frameB = frameA + 120;
    const Bytes saved = doctest::Save(data);
    ASSERT_EQ(frameB + 120, saved.size());
    EXPECT_EQ(0u, Get32(saved, frameA + 96));  // the writer keeps only sounds
    EXPECT_EQ(data.symbols_[1].first.guid, Get32(saved, frameB + 96));
    EXPECT_EQ(120u, Get32(saved, frameA));

    // A file that names an image as a frame's sound loads without it.
    Bytes bytes = saved;
    // Puts in the image's real id, so the loader finds a symbol and must reject it for its kind,
    // not for being unknown.
    Put32(bytes, frameA + 96, data.symbols_[0].first.guid);
    BlaData loaded;
    ASSERT_TRUE(doctest::Load(bytes, loaded));
    const LayerEntry* back = loaded.scenes_[0]->layers_[0];
    EXPECT_EQ(nullptr, back->frames_[0]->frame_.sound.symbolId);
    EXPECT_EQ(loaded.symbols_[1].second.GetPtr(), back->frames_[1]->frame_.sound.symbolId);
    // The dropped reference is written as 0 again, so the result equals the file from before the
    // patch.
    EXPECT_EQ(saved, doctest::Save(loaded));
}

TEST_F(LoadEdge, UnknownIdsBecomeNullReferences)
{
    BlaData data;
    doctest::TestImage* image = doctest::AddSymbol<doctest::TestImage>(data, "pic");
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(*scene, "l"), "a"), image);
    Bytes bytes = doctest::Save(data);
    // The instance is the last record and takes 144 bytes; its symbol id follows the common part
    // at 124.
    const size_t shape = bytes.size() - 144;
    // Flipping one bit of the only symbol's id is certain to give a different one.
    Put32(bytes, shape + 124, Get32(bytes, 48 + 72) ^ 1);
    BlaData loaded;
    ASSERT_TRUE(doctest::Load(bytes, loaded));
    EXPECT_EQ(nullptr, GetShapeSymbol(loaded.scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId);
}

// a shows b and b shows a. Starting from a, the instance of b is kept, and the one inside b that
// leads back to a becomes null. The picture beside it takes part in no loop and must survive.
TEST_F(LoadEdge, ClipsThatContainThemselvesAreCut)
{
    BlaData data;
    doctest::TestClip* a = doctest::AddSymbol<doctest::TestClip>(data, "a");
    doctest::TestClip* b = doctest::AddSymbol<doctest::TestClip>(data, "b");
    doctest::TestImage* pic = doctest::AddSymbol<doctest::TestImage>(data, "pic");
    FrameEntry* fa = doctest::AddFrame(*doctest::AddLayer(a->sceneEntry_, "l"), "f");
    doctest::AddInstance(*fa, b);
    doctest::AddInstance(*fa, pic);
    doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(b->sceneEntry_, "l"), "f"), a);
    const Bytes bytes = doctest::Save(data);

    BlaData loaded;
    ASSERT_TRUE(doctest::Load(bytes, loaded));
    auto* la = dynamic_cast<CBaseSymbolMovieClip*>(loaded.symbols_[0].second.GetPtr());
    auto* lb = dynamic_cast<CBaseSymbolMovieClip*>(loaded.symbols_[1].second.GetPtr());
    ASSERT_TRUE(la && lb);
    const FrameEntry* back = la->sceneEntry_.layers_[0]->frames_[0];
    EXPECT_EQ(lb, GetShapeSymbol(back->shapes_[0]->shape_)->symbolId);
    EXPECT_EQ(loaded.symbols_[2].second.GetPtr(), GetShapeSymbol(back->shapes_[1]->shape_)->symbolId);
    EXPECT_EQ(nullptr, GetShapeSymbol(lb->sceneEntry_.layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId);
    std::vector<ISymbol*> children;
    // Walking the children from a now comes to an end and finds b and the picture.
    GetChildSymbol(la, children);
    EXPECT_EQ(2u, children.size());
}

TEST_F(LoadEdge, ClipNestingIsBounded)
{
    BlaData data;
    std::vector<doctest::TestClip*> chain;
    // Ten clips more than the limit, each showing the next one, so the chain has to be cut
    // somewhere on loading.
    for (int i = 0; i < kMaxClipNesting + 10; ++i)
        chain.push_back(doctest::AddSymbol<doctest::TestClip>(data, ("c" + std::to_string(i)).c_str()));
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(chain[i]->sceneEntry_, "l"), "f"), chain[i + 1]);
    BlaData loaded;
    ASSERT_TRUE(doctest::Load(doctest::Save(data), loaded));
    int depth = 0;
    ISymbol* at = loaded.symbols_[0].second.GetPtr();
    // Follows the first instance of each clip until a reference is null. The last clip of the
    // chain has no layers, hence the empty check.
    while (at) {
        ++depth;
        auto* clip = dynamic_cast<CBaseSymbolMovieClip*>(at);
        ASSERT_NE(nullptr, clip);
        const auto& layers = clip->sceneEntry_.layers_;
        at = layers.empty() ? nullptr : GetShapeSymbol(layers[0]->frames_[0]->shapes_[0]->shape_)->symbolId;
    }
    // Accepts the limit or one less, so the test fixes where the cut falls without depending on
    // how the outermost clip is counted.
    EXPECT_LE(depth, static_cast<int>(kMaxClipNesting));
    EXPECT_GE(depth, static_cast<int>(kMaxClipNesting) - 1);
}

TEST_F(LoadEdge, NoContextFailsSymbolCreation)
{
    BlaData data;
    doctest::AddSymbol<doctest::TestImage>(data, "pic");
    const Bytes bytes = doctest::Save(data);
    // Set only after saving, so that loading is the step that runs without a context and has
    // nothing to create the symbol with.
    doctest::ScopedContext none(nullptr);
    BlaData loaded;
    EXPECT_FALSE(doctest::Load(bytes, loaded));
    // A null file is reported as a failed load as well.
    EXPECT_FALSE(LoadFile(nullptr, &loaded));
}
