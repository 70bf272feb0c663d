/*
 * Pins down the binary document format by byte offset and tests that saving, loading and reference
 * conversion leave a document consistent. Many tests fill a BlaData through Sample, turn it into
 * bytes with doctest::Save, and then either read those bytes at fixed offsets or load them into a
 * second document. In memory a sound or symbol shape refers to its symbol by pointer, while the
 * file carries the symbol's guid, so ids must be assigned before references are converted. The
 * fixture installs a test context around each test, and the symbols made during loading come from
 * that context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;
using doctest::Get32;
using doctest::Put32;

namespace {

// Get32 puts the four little-endian bytes together as an integer, and memcpy then moves the bit
// pattern into a float without breaking the aliasing rules. For example, 0x3F800000 comes back as
// 1.0f.
float GetFloat(const Bytes& b, size_t offset)
{
    const DWORD bits = Get32(b, offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A document that uses every record and every variable-length part.
struct Sample {
    // These are plain pointers to symbols held by the document's table, so a Sample must not be
    // used after its BlaData is gone.
    doctest::TestImage* image;
    doctest::TestSound* sound;
    doctest::TestClip* clip;

    // The order of the calls matters to the tests: hero, jump and walk become symbols 0, 1 and 2,
    // and the first stage frame gets its shapes as instance, line, polyline, label and circle at
    // indexes 0 to 4.
    explicit Sample(BlaData& data)
    {
        data.fps = 24.0f;
        data.frameRate = 2.0f;
        data.rcBack = boo::TSRECT<float>(1, 2, 480, 320);
        data.clrBack = 0xFF102030u;
        image = doctest::AddSymbol<doctest::TestImage>(data, "hero");
        image->fileName_ = "hero.png";
        sound = doctest::AddSymbol<doctest::TestSound>(data, "jump");
        sound->fileName_ = "jump.wav";
        clip = doctest::AddSymbol<doctest::TestClip>(data, "walk");
        // The clip has its own layer and frame, which refer back to the image. This gives the
        // tests a symbol reference nested inside a symbol body as well as those in the main scene.
        FrameEntry* inClip = doctest::AddFrame(*doctest::AddLayer(clip->sceneEntry_, "body"), "step", 3);
        doctest::AddInstance(*inClip, image)->rcClip = boo::TSRECT<float>(0, 0, 8, 8);

        SceneEntry* scene = new SceneEntry();
        doctest::SetName(scene->scene_.name, sizeof(scene->scene_.name), "main");
        data.scenes_.push_back(scene);
        LayerEntry* layer = doctest::AddLayer(*scene, "stage");
        FrameEntry* first = doctest::AddFrame(*layer, "start", 5);
        first->frame_.motionTweenType = 3;
        first->frame_.motionTweenSpeed = -2;
        first->frame_.sound.symbolId = sound;
        first->frame_.sound.looping = 1;
        // The odd values in the sound and tween fields differ from one another, so a swapped or
        // dropped field shows up when a test reads it back.
        first->frame_.sound.reserved = 0xDEADBEEF;
        first->frame_.sound.effectType = 7;
        first->frame_.sound.pan = 8;
        first->frame_.sound.freq = 9;
        first->motionTweenData_ = {1, 2, 3, 250};
        first->script_ = "trace(\"hi\")";
        SHAPE_SYMBOL* hero = doctest::AddInstance(*first, clip);
        hero->x = 10;
        hero->rotateAngle = 45;
        hero->hide = 1;
        hero->blendType = 3;
        hero->rotateOrigin = boo::TPOINT<float>(2, 3);
        doctest::SetName(hero->name, sizeof(hero->name), "walker");
        SHAPE_LINE* line = doctest::AddShape<SHAPE_LINE>(*first, SHAPE_TYPE_LINE);
        line->cx = 5;
        line->cy = -5;
        line->thickness = 2;
        line->color = 0xFF00FF00u;
        // The entry is built by hand here because AddShape returns the shape, while the
        // variable-length rawData_ belongs to the ShapeEntry around it.
        ShapeEntry* polyEntry = new ShapeEntry();
        SHAPE_POLYLINE* poly = static_cast<SHAPE_POLYLINE*>(CreateShape(static_cast<int>(SHAPE_TYPE_POLYLINE)));
        poly->numPts = 2;
        polyEntry->shape_ = poly;
        polyEntry->rawData_.assign(16, 0x11);
        first->shapes_.push_back(polyEntry);
        ShapeEntry* labelEntry = new ShapeEntry();
        SHAPE_LABEL* label = static_cast<SHAPE_LABEL*>(CreateShape(static_cast<int>(SHAPE_TYPE_LABEL)));
        doctest::SetName(label->fontName, sizeof(label->fontName), "arial");
        label->fontSize = 12;
        label->textAlign = 1;
        label->fillColor = 0xFFFFFFFFu;
        labelEntry->shape_ = label;
        // The terminating zero is part of the raw data, so the label text takes 3 bytes, not 2.
        labelEntry->rawData_ = {'H', 'i', 0};
        first->shapes_.push_back(labelEntry);
        doctest::AddShape<SHAPE_CIRCLE>(*first, SHAPE_TYPE_CIRCLE)->radius = 7.5f;
        doctest::AddFrame(*layer, "", 2);  // no shapes, no script, no tween
    }
};

// The member order matters: context is built before scoped takes its address and is destroyed
// after scoped has put the previous context back. The destructor clears FailingMedia because that
// list is a static shared by the tests in the process.
class Binary : public ::testing::Test {
protected:
    Binary() : scoped(&context) { baseline = doctest::LiveSymbols(); }
    ~Binary() override { doctest::FailingMedia().clear(); }
    doctest::TestContext context;
    doctest::ScopedContext scoped;
    int baseline;
};

}  // namespace

TEST_F(Binary, HeaderAndTableLayout)
{
    // The document is destroyed when the lambda returns, so the checks below work on the saved
    // bytes alone.
    const Bytes bytes = [] {
        BlaData data;
        Sample sample(data);
        data.numScenes = 99;  // refreshed from the list when saving
        return doctest::Save(data);
    }();
    // This has to be an ASSERT, since the reads below index the vector directly. The 48-byte
    // header and three 80-byte symbol records make 288 bytes.
    ASSERT_GE(bytes.size(), 48u + 3 * 80u);
    EXPECT_EQ(48u, Get32(bytes, 0));
    EXPECT_EQ(0, std::memcmp(&bytes[4], "1ALB", 4));
    EXPECT_EQ(0u, Get32(bytes, 8));
    EXPECT_EQ(3u, Get32(bytes, 12));
    EXPECT_EQ(1u, Get32(bytes, 16));
    EXPECT_EQ(24.0f, GetFloat(bytes, 20));
    EXPECT_EQ(2.0f, GetFloat(bytes, 24));
    EXPECT_EQ(1.0f, GetFloat(bytes, 28));
    EXPECT_EQ(2.0f, GetFloat(bytes, 32));
    EXPECT_EQ(480.0f, GetFloat(bytes, 36));
    EXPECT_EQ(320.0f, GetFloat(bytes, 40));
    EXPECT_EQ(0xFF102030u, Get32(bytes, 44));

    // Symbol records, then the bodies in the same order.
    const size_t table = 48;
    EXPECT_EQ(80u, Get32(bytes, table));
    EXPECT_STREQ("hero", reinterpret_cast<const char*>(&bytes[table + 4]));
    // The name field runs from offset 4 to 67 of the record. "hero" takes the first four bytes,
    // and the rest must be zero so that equal documents give equal bytes.
    for (size_t i = table + 4 + 4; i < table + 68; ++i)
        EXPECT_EQ(0, bytes[i]);
    EXPECT_EQ(0u, Get32(bytes, table + 68));
    // The sample adds its symbols with guid 0, so a nonzero value here shows that saving assigned
    // one.
    EXPECT_NE(0u, Get32(bytes, table + 72));
    EXPECT_EQ(0u, Get32(bytes, table + 76));
    EXPECT_EQ(2u, Get32(bytes, table + 80 + 68));
    EXPECT_EQ(1u, Get32(bytes, table + 160 + 68));
    // The bodies start at 48 + 240 = 288. Each media body is one length byte and the name without
    // a terminator, 1 + 8 = 9 bytes, so the clip's scene record begins 18 bytes in.
    const size_t bodies = table + 240;
    EXPECT_EQ(8, bytes[bodies]);
    EXPECT_EQ(0, std::memcmp(&bytes[bodies + 1], "hero.png", 8));
    EXPECT_EQ(8, bytes[bodies + 9]);
    EXPECT_EQ(0, std::memcmp(&bytes[bodies + 10], "jump.wav", 8));
    const size_t clipScene = bodies + 18;
    EXPECT_EQ(72u, Get32(bytes, clipScene));
    EXPECT_EQ(1u, Get32(bytes, clipScene + 68));
}

// Checks single records without a whole document. Each field gets its own value, so a field
// written at the wrong offset cannot pass by matching its neighbour.
TEST_F(Binary, RecordLayouts)
{
    FRAME frame;
    std::strcpy(frame.name, "go");
    frame.length = 4;
    frame.numShapes = 5;
    frame.motionTweenType = -1;
    frame.motionTweenSpeed = 6;
    frame.motionTweenDataSizeTotal = 7;
    frame.scriptSizeTotal = 8;
    frame.sound.effectType = 9;
    frame.sound.looping = 10;
    frame.sound.reserved = 11;
    frame.sound.pan = 12;
    frame.sound.freq = 13;
    Bytes out(120);
    // The last argument is the id written in place of the sound's symbol pointer, and it is
    // expected at offset 96. The nested sound record starts at 92 with its own size, 28, and so
    // ends exactly at 120.
    record::Encode(frame, out.data(), 0x1234);
    const struct {
        size_t offset;
        DWORD value;
    } frameFields[] = {{0, 120}, {68, 4},      {72, 5},  {76, 0xFFFFFFFFu}, {80, 6},   {84, 7},   {88, 8},
                       {92, 28}, {96, 0x1234}, {100, 9}, {104, 10},         {108, 11}, {112, 12}, {116, 13}};
    for (const auto& f : frameFields)
        EXPECT_EQ(f.value, Get32(out, f.offset)) << "frame offset " << f.offset;
    EXPECT_STREQ("go", reinterpret_cast<const char*>(&out[4]));

    // Float fields are given as bit patterns: 0x41200000 is 10.0f for the clip width, 0x40800000
    // is 4.0f for cy and 0x40000000 is 2.0f for the radius. Offset 0 holds the record size, which
    // depends on the shape type.
    const struct {
        DWORD type;
        size_t offset;
        DWORD value;
    } shapeFields[] = {
        {SHAPE_TYPE_SYMBOL, 0, 144},
        {SHAPE_TYPE_SYMBOL, 124, 0x77},
        {SHAPE_TYPE_SYMBOL, 136, 0x41200000},
        {SHAPE_TYPE_LINE, 0, 144},
        {SHAPE_TYPE_LINE, 124, 3},
        {SHAPE_TYPE_LINE, 140, 0x40800000},
        {SHAPE_TYPE_POLYLINE, 0, 140},
        {SHAPE_TYPE_POLYLINE, 136, 6},
        {SHAPE_TYPE_LABEL, 0, 184},
        {SHAPE_TYPE_LABEL, 176, 18},
        {SHAPE_TYPE_LABEL, 180, 2},
        {SHAPE_TYPE_LABEL, 132, 0xFF0000FF},
        {SHAPE_TYPE_CIRCLE, 0, 140},
        {SHAPE_TYPE_CIRCLE, 136, 0x40000000},
    };
    // A fresh shape is built for each row, even when the type repeats, so the rows do not depend
    // on one another.
    for (const auto& f : shapeFields) {
        SHAPE* s = CreateShape(static_cast<int>(f.type));
        s->x = 1.0f;
        s->hide = 1;
        s->blendType = 2;
        s->rotateOrigin = boo::TPOINT<float>(0.5f, 0.25f);
        s->rawDataSize = 99;
        std::strcpy(s->name, "nm");
        switch (f.type) {
        case SHAPE_TYPE_SYMBOL:
            static_cast<SHAPE_SYMBOL*>(s)->rcClip = boo::TSRECT<float>(0, 0, 10, 0);
            break;
        case SHAPE_TYPE_LINE:
            static_cast<SHAPE_LINE*>(s)->thickness = 3;
            static_cast<SHAPE_LINE*>(s)->cy = 4;
            break;
        case SHAPE_TYPE_POLYLINE:
            static_cast<SHAPE_POLYLINE*>(s)->numPts = 6;
            break;
        case SHAPE_TYPE_LABEL:
            static_cast<SHAPE_LABEL*>(s)->fontSize = 18;
            static_cast<SHAPE_LABEL*>(s)->textAlign = 2;
            static_cast<SHAPE_LABEL*>(s)->fillColor = 0xFF0000FFu;
            std::strcpy(static_cast<SHAPE_LABEL*>(s)->fontName, "mono");
            break;
        case SHAPE_TYPE_CIRCLE:
            static_cast<SHAPE_CIRCLE*>(s)->radius = 2;
            break;
        }
        // The buffer starts as 0xEE, so the zeros expected at offsets 46 and 47 prove that Encode
        // writes the padding bytes instead of skipping them.
        Bytes bytes(record::kMaxShapeSize, 0xEE);
        record::Encode(*s, bytes.data(), 0x77);
        EXPECT_EQ(f.value, Get32(bytes, f.offset)) << StrShapeType(f.type) << " offset " << f.offset;
        EXPECT_EQ(f.type, Get32(bytes, 4));
        EXPECT_EQ(0x3F800000u, Get32(bytes, 8));
        EXPECT_EQ(1, bytes[44]);
        EXPECT_EQ(2, bytes[45]);
        EXPECT_EQ(0, bytes[46]);
        EXPECT_EQ(0, bytes[47]);
        EXPECT_EQ(0.5f, GetFloat(bytes, 48));
        EXPECT_EQ(0.25f, GetFloat(bytes, 52));
        EXPECT_STREQ("nm", reinterpret_cast<const char*>(&bytes[56]));
        EXPECT_EQ(99u, Get32(bytes, 120));
        if (f.type == SHAPE_TYPE_LABEL) {
            EXPECT_STREQ("mono", reinterpret_cast<const char*>(&bytes[144]));
        }

        // Decoding into a new shape and encoding that again must give the same buffer. Both
        // buffers start with the same 0xEE fill, so the comparison also covers the bytes past a
        // short record, which would differ if one pass wrote further than the other.
        SHAPE* back = CreateShape(static_cast<int>(f.type));
        record::Decode(*back, bytes.data(), s->sizeTotal_);
        Bytes again(record::kMaxShapeSize, 0xEE);
        record::Encode(*back, again.data(), 0x77);
        EXPECT_EQ(bytes, again) << StrShapeType(f.type);
        delete back;
        delete s;
    }
}

TEST_F(Binary, RoundTripIsByteExact)
{
    // The source document ends with the inner scope, so the loaded one has to stand on its own
    // symbols and not on those of the sample.
    Bytes first;
    {
        BlaData data;
        Sample sample(data);
        first = doctest::Save(data);
    }
    BlaData loaded;
    ASSERT_TRUE(doctest::Load(first, loaded));
    // Comparing whole files also covers the guids: they are read back nonzero and kept, so the
    // second save writes the same ids as the first.
    EXPECT_EQ(first, doctest::Save(loaded));

    EXPECT_EQ(24.0f, loaded.fps);
    EXPECT_EQ(kBlaMagic, loaded.version);
    ASSERT_EQ(3u, loaded.symbols_.size());
    EXPECT_EQ(3u, loaded.numSymbols);
    auto* image = dynamic_cast<doctest::TestImage*>(loaded.symbols_[0].second.GetPtr());
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("hero", image->GetName());
    // The recording symbol shows that loading asked for the media exactly once and under the
    // stored name.
    EXPECT_EQ(std::vector<std::string> {"hero.png"}, image->loads);
    auto* clip = dynamic_cast<doctest::TestClip*>(loaded.symbols_[2].second.GetPtr());
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(1u, clip->sceneEntry_.layers_.size());
    const FrameEntry* step = clip->sceneEntry_.layers_[0]->frames_[0];
    EXPECT_EQ(3u, step->frame_.length);
    ASSERT_EQ(1u, step->shapes_.size());
    // Pointer identity matters here: the id in the file must have become the very object in the
    // loaded table, not an equal copy.
    EXPECT_EQ(image, GetShapeSymbol(step->shapes_[0]->shape_)->symbolId);
    EXPECT_EQ(8.0f, GetShapeSymbol(step->shapes_[0]->shape_)->rcClip.width);

    ASSERT_EQ(1u, loaded.scenes_.size());
    const SceneEntry* scene = loaded.scenes_[0];
    EXPECT_STREQ("main", scene->scene_.name);
    ASSERT_EQ(1u, scene->layers_.size());
    ASSERT_EQ(2u, scene->layers_[0]->frames_.size());
    const FrameEntry* start = scene->layers_[0]->frames_[0];
    EXPECT_EQ(loaded.symbols_[1].second.GetPtr(), start->frame_.sound.symbolId);
    EXPECT_EQ(0xDEADBEEFu, start->frame_.sound.reserved);
    EXPECT_EQ(-2, start->frame_.motionTweenSpeed);
    EXPECT_EQ((std::vector<BYTE> {1, 2, 3, 250}), start->motionTweenData_);
    EXPECT_EQ("trace(\"hi\")", start->script_);
    ASSERT_EQ(5u, start->shapes_.size());
    const SHAPE_SYMBOL* hero = GetShapeSymbol(start->shapes_[0]->shape_);
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(clip, hero->symbolId);
    EXPECT_STREQ("walker", hero->name);
    EXPECT_EQ(1, hero->hide);
    EXPECT_EQ(3, hero->blendType);
    EXPECT_EQ(3.0f, hero->rotateOrigin.y);
    EXPECT_EQ(16u, start->shapes_[2]->rawData_.size());
    // The sample leaves rawDataSize alone and fills just rawData_, so this value shows that the
    // size in the record follows the real data.
    EXPECT_EQ(16u, start->shapes_[2]->shape_->rawDataSize);
    const SHAPE_LABEL* label = static_cast<const SHAPE_LABEL*>(start->shapes_[3]->shape_);
    EXPECT_STREQ("arial", label->fontName);
    EXPECT_EQ((std::vector<BYTE> {'H', 'i', 0}), start->shapes_[3]->rawData_);
    EXPECT_EQ(7.5f, static_cast<const SHAPE_CIRCLE*>(start->shapes_[4]->shape_)->radius);
    // The second frame has no script, tween data or sound, so its zero sizes and missing reference
    // must come back as empty values and a null pointer.
    const FrameEntry* empty = scene->layers_[0]->frames_[1];
    EXPECT_TRUE(empty->script_.empty());
    EXPECT_TRUE(empty->motionTweenData_.empty());
    EXPECT_EQ(nullptr, empty->frame_.sound.symbolId);
}

TEST_F(Binary, SavingRefreshesTheCountsOfTheDocument)
{
    // Both output forms must refresh the counts in the caller's document, so the same wrong counts
    // are planted before each save.
    for (int asXml : {0, 1}) {
        BlaData data;
        Sample sample(data);
        data.scenes_.push_back(nullptr);  // skipped, not counted
        data.numImportLibraries = 5;
        data.numSymbols = 0;
        data.numScenes = 99;
        FrameEntry* frame = data.scenes_[0]->layers_[0]->frames_[0];
        frame->frame_.numShapes = 0;
        frame->frame_.scriptSizeTotal = 1000;
        doctest::Save(data, asXml);
        EXPECT_EQ(0u, data.numImportLibraries) << asXml;
        EXPECT_EQ(3u, data.numSymbols) << asXml;
        EXPECT_EQ(1u, data.numScenes) << asXml;
        EXPECT_EQ(0u, data.version) << asXml;  // only the written copy carries the magic
        // The planted values were 0 shapes and 1000 script bytes. After saving, both fields must
        // equal the sizes of the lists they describe.
        EXPECT_EQ(frame->shapes_.size(), frame->frame_.numShapes) << asXml;
        EXPECT_EQ(frame->script_.size(), frame->frame_.scriptSizeTotal) << asXml;
    }
}

TEST_F(Binary, EmptyScriptAndTweenWriteNothing)
{
    BlaData data;
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    doctest::AddFrame(*doctest::AddLayer(*scene, "l"), "f");
    const Bytes bytes = doctest::Save(data);
    // The total is header 48, scene 72, layer 72 and frame 120, or 312 bytes, with nothing after
    // the frame. The frame starts at 192, so its tween and script sizes lie at 276 and 280.
    EXPECT_EQ(48u + 72u + 72u + 120u, bytes.size());
    EXPECT_EQ(0u, Get32(bytes, 48 + 72 + 72 + 84));
    EXPECT_EQ(0u, Get32(bytes, 48 + 72 + 72 + 88));

    data.scenes_[0]->layers_[0]->frames_[0]->script_ = "x";
    // One script character adds exactly one byte, so the script is stored without a terminator or
    // padding.
    EXPECT_EQ(48u + 72u + 72u + 120u + 1u, doctest::Save(data).size());
}

TEST_F(Binary, GuidsAreKeptAndNewOnesAvoidCollisions)
{
    BlaData data;
    Sample sample(data);
    doctest::Save(data);
    std::vector<DWORD> guids;
    for (const SymbolEntry& entry : data.symbols_) {
        EXPECT_NE(0u, entry.first.guid);
        guids.push_back(entry.first.guid);
    }
    // A second save must leave nonzero guids as they are, since files and scene blocks refer to
    // symbols by them.
    doctest::Save(data);
    for (size_t i = 0; i < guids.size(); ++i)
        EXPECT_EQ(guids[i], data.symbols_[i].first.guid);

    // The next draw is made to collide with an existing guid; the writer draws again.
    srand48(1234);
    // These two draws are combined as the writer combines its own: the first is shifted left by
    // 16, the second is ORed in and the result is cut to 32 bits. If the writer's formula changes,
    // this one must follow, or the test no longer produces a collision.
    const unsigned long long r1 = static_cast<unsigned long long>(lrand48());
    const unsigned long long r2 = static_cast<unsigned long long>(lrand48());
    const DWORD firstDraw = static_cast<DWORD>((r1 << 16) | r2);
    data.symbols_[0].first.guid = firstDraw;
    doctest::AddSymbol<doctest::TestImage>(data, "late");
    // Seeding again replays the same sequence. "late" is the one symbol still holding guid 0, so
    // the writer's first draw is for it and hits the guid planted on symbol 0.
    srand48(1234);
    doctest::Save(data);
    const DWORD late = data.symbols_.back().first.guid;
    EXPECT_NE(0u, late);
    EXPECT_NE(firstDraw, late);
    for (size_t i = 0; i + 1 < data.symbols_.size(); ++i)
        EXPECT_NE(data.symbols_[i].first.guid, late);
}

namespace {

// Accepts a fixed number of bytes, then writes nothing more.
class FullFile : public CMemoryFile {
public:
    explicit FullFile(unsigned long room) : m_room(room) { }
    unsigned long Write(const void* buffer, unsigned long count) override
    {
        // Taking the smaller of the two keeps m_room from wrapping below zero. With 10 bytes of
        // room, a write of 16 passes on 10 and later writes pass on 0, and the short count tells
        // the caller.
        const unsigned long n = count < m_room ? count : m_room;
        m_room -= n;
        return CMemoryFile::Write(buffer, n);
    }

private:
    unsigned long m_room;
};

}  // namespace

TEST_F(Binary, ReferencesStayPointersAfterSavingAndFailedSaving)
{
    BlaData data;
    Sample sample(data);
    const size_t full = doctest::Save(data).size();
    FrameEntry* start = data.scenes_[0]->layers_[0]->frames_[0];
    // The rooms stop the save at different stages: before the first byte, inside the 48-byte
    // header, in the symbol table that ends at 288, in the clip's layer record, and one byte
    // before the end. Wherever it stops, the references must be pointers again.
    for (unsigned long room : {0ul, 47ul, 200ul, 400ul, static_cast<unsigned long>(full - 1)}) {
        FullFile file(room);
        EXPECT_FALSE(SaveFile(&file, &data, 0)) << room;
        EXPECT_EQ(sample.sound, start->frame_.sound.symbolId) << room;
        EXPECT_EQ(sample.clip, GetShapeSymbol(start->shapes_[0]->shape_)->symbolId) << room;
        const FrameEntry* step = sample.clip->sceneEntry_.layers_[0]->frames_[0];
        EXPECT_EQ(sample.image, GetShapeSymbol(step->shapes_[0]->shape_)->symbolId) << room;
    }
    // With exactly enough room the save succeeds, which ties the failures above to the missing
    // space.
    FullFile enough(full);
    EXPECT_TRUE(SaveFile(&enough, &data, 0));
    EXPECT_EQ(sample.sound, start->frame_.sound.symbolId);
}

TEST_F(Binary, ExplicitIdConversionRoundTrips)
{
    BlaData data;
    Sample sample(data);
    // The sample's symbols still have guid 0, so they need ids before pointers can be turned into
    // them.
    AssignSymbolIds(&data);
    SceneEntry* scene = data.scenes_[0];
    FrameEntry* start = scene->layers_[0]->frames_[0];
    // From here until the conversion back, the symbolId fields hold ids in pointer form and must
    // not be dereferenced.
    SymbolPtrToSymbolId(&data, scene);
    EXPECT_EQ(data.symbols_[1].first.guid, SymbolRefToId(start->frame_.sound.symbolId));
    EXPECT_EQ(data.symbols_[2].first.guid, SymbolRefToId(GetShapeSymbol(start->shapes_[0]->shape_)->symbolId));
    SymbolIdToSymbolPtr(&data, scene);
    EXPECT_EQ(sample.sound, start->frame_.sound.symbolId);
    EXPECT_EQ(sample.clip, GetShapeSymbol(start->shapes_[0]->shape_)->symbolId);
    EXPECT_EQ(sample.image, data.FindSymbolById(data.symbols_[0].first.guid));
    EXPECT_EQ(nullptr, data.FindSymbolById(0x5EED));
    EXPECT_EQ(2, data.IndexOfSymbol(sample.clip));
    EXPECT_EQ(-1, data.IndexOfSymbol(nullptr));
}

TEST_F(Binary, TableSearchesTakeTheFirstMatch)
{
    BlaData data;
    // Both images share guid 7, so a search by id must give a, the earlier one. With b also at
    // index 2, a search by object must give 1.
    doctest::TestImage* a = doctest::AddSymbol<doctest::TestImage>(data, "a", 7);
    doctest::TestImage* b = doctest::AddSymbol<doctest::TestImage>(data, "b", 7);
    data.symbols_.emplace_back(data.symbols_[1]);  // b listed twice
    doctest::TestImage outsider;
    const struct {
        DWORD id;
        ISymbol* found;
    } byId[] = {{7, a}, {0, nullptr}, {8, nullptr}};
    for (const auto& c : byId)
        EXPECT_EQ(c.found, FindSymbolById(&data, c.id)) << c.id;
    const struct {
        const ISymbol* symbol;
        int index;
    } byObject[] = {{a, 0}, {b, 1}, {&outsider, -1}, {nullptr, -1}};
    for (const auto& c : byObject)
        EXPECT_EQ(c.index, IndexOfSymbol(&data, c.symbol));
}

TEST_F(Binary, ReferenceToASymbolOutsideTheTableIsAPrecondition)
{
    BlaData data;
    SceneEntry* scene = new SceneEntry();
    data.scenes_.push_back(scene);
    doctest::TestImage stray;
    doctest::AddInstance(*doctest::AddFrame(*doctest::AddLayer(*scene, "l"), "f"), &stray);
    CMemoryFile file;
    // EXPECT_DEATH runs its statement in a child process, so the abort leaves this document
    // unchanged and the second check starts from the same state.
    EXPECT_DEATH(SaveFile(&file, &data, 0), "idx >= 0");
    EXPECT_DEATH(SymbolPtrToSymbolId(&data, scene), "idx >= 0");
    // stray is destroyed before data because it was declared later, so the shape must let go of it
    // first or the document would be left holding a dangling pointer.
    GetShapeSymbol(scene->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId = nullptr;
}

TEST_F(Binary, XmlFormIsChosenWhenTheMagicIsMissing)
{
    Bytes xml;
    {
        BlaData data;
        Sample sample(data);
        xml = doctest::Save(data, 1);
    }
    // The size check protects the four-byte read at offset 4 that follows.
    ASSERT_GT(xml.size(), 8u);
    EXPECT_NE(0, std::memcmp(&xml[4], "1ALB", 4));
    BlaData fromXml;
    ASSERT_TRUE(doctest::Load(xml, fromXml));
    ASSERT_EQ(3u, fromXml.symbols_.size());
    ASSERT_EQ(1u, fromXml.scenes_.size());
    EXPECT_EQ(5u, fromXml.scenes_[0]->layers_[0]->frames_[0]->shapes_.size());

    // Binary data without the magic goes to the XML reader, which refuses it.
    Bytes binary;
    {
        BlaData data;
        Sample sample(data);
        binary = doctest::Save(data);
    }
    // In little-endian order this value is stored as "2ALB", so a single byte of the magic changes
    // and the rest of the file stays valid.
    Put32(binary, 4, 0x424C4132u);
    BlaData refused;
    EXPECT_FALSE(doctest::Load(binary, refused));
    EXPECT_TRUE(refused.scenes_.empty());
}

TEST_F(Binary, SceneBlocksAppendToExistingLayers)
{
    BlaData data;
    Sample sample(data);
    // SaveScene is used here without a full document save, so the ids it writes have to be
    // assigned first.
    AssignSymbolIds(&data);
    CMemoryFile file;
    ASSERT_TRUE(SaveScene(&data, &file, data.scenes_[0]));
    EXPECT_EQ(sample.sound, data.scenes_[0]->layers_[0]->frames_[0]->frame_.sound.symbolId);

    SceneEntry target;
    FrameEntry* kept = doctest::AddFrame(*doctest::AddLayer(target, "already"), "k");
    // The existing layer already holds a real pointer. Loading must convert just the layers it
    // adds, because treating this pointer as an id would lose the reference.
    doctest::AddInstance(*kept, sample.image);
    file.Seek(0, boo::SEEK_TYPE_BEGIN);
    ASSERT_TRUE(LoadScene(&data, &file, &target));
    ASSERT_EQ(2u, target.layers_.size());
    EXPECT_STREQ("already", target.layers_[0]->layer_.name);
    EXPECT_EQ(sample.image, GetShapeSymbol(kept->shapes_[0]->shape_)->symbolId);
    EXPECT_STREQ("stage", target.layers_[1]->layer_.name);
    EXPECT_EQ(sample.sound, target.layers_[1]->frames_[0]->frame_.sound.symbolId);
    EXPECT_STREQ("main", target.scene_.name);

    // A failing block leaves the scene's earlier layers alone.
    Bytes cut = file.GetBytes();
    // Dropping the last 3 bytes makes the block end too early, after much of it has been read. The
    // count must still be 2, so no partly loaded layer may remain in the target.
    cut.resize(cut.size() - 3);
    CMemoryFile broken(cut);
    EXPECT_FALSE(LoadScene(&data, &broken, &target));
    EXPECT_EQ(2u, target.layers_.size());
}
