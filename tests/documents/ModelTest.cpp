/*
 * Checks the in-memory document model and the allocator beneath it. Record constructors fill in
 * defaults and a total size, the shape functions create, copy and destroy records by their type
 * word, and entries own records while a scene owns the tree of layers, frames and shapes below it.
 * The allocator tests read the word in front of a block to tell pool from heap, and one then shows
 * that a record made with new comes from that pool. Expected sizes are literals, so a layout
 * change shows up here.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "DocTestSupport.h"

using namespace bla;

namespace {

// Reads the four bytes just before p, so p must be the exact start of an allocated block. The copy
// through memcpy avoids reading the word through a cast pointer.
DWORD TagBefore(const void* p)
{
    DWORD word;
    std::memcpy(&word, static_cast<const BYTE*>(p) - 4, 4);
    return word;
}

}  // namespace

TEST(Colour, PacksAndUnpacksArgb)
{
    const DWORD c = MakeRGBA(0x11, 0x22, 0x33, 0x44);
    // Arguments come in the order red, green, blue, alpha, but alpha lands in the top byte: 0x44
    // << 24 | 0x11 << 16 | 0x22 << 8 | 0x33.
    EXPECT_EQ(0x44112233u, c);
    EXPECT_EQ(0x44, GetA(c));
    EXPECT_EQ(0x11, GetR(c));
    EXPECT_EQ(0x22, GetG(c));
    EXPECT_EQ(0x33, GetB(c));
    EXPECT_EQ(0xFF000000u, MakeRGBA(0, 0, 0, 0xFF));
}

TEST(Names, SymbolAndShapeTypes)
{
    const struct {
        int type;
        const char* name;
    } symbols[] = {{0, "Image"}, {1, "MovieClip"}, {2, "Sound"}, {3, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : symbols)
        EXPECT_STREQ(c.name, StrSymbolType(c.type)) << c.type;

    // The whole word has to match: 0x53594D01 differs from the symbol type in its lowest byte
    // alone and is already unknown.
    const struct {
        DWORD type;
        const char* name;
    } shapes[] = {{0x53594D00u, "Symbol"}, {0x4D494E00u, "Line"}, {0x5E4C4900u, "Polyline"}, {0x4D414200u, "Label"},
                  {0x43495200u, "Circle"}, {0u, "Unknown"},       {0x53594D01u, "Unknown"}};
    for (const auto& c : shapes)
        EXPECT_STREQ(c.name, StrShapeType(c.type)) << std::hex << c.type;
}

TEST(Records, DefaultsAndFileSizes)
{
    FILE_HEADER header;
    EXPECT_EQ(48u, header.sizeTotal_);
    EXPECT_EQ(0u, header.version);
    EXPECT_FLOAT_EQ(30.0f, header.fps);
    EXPECT_FLOAT_EQ(1.0f, header.frameRate);
    EXPECT_EQ(0.0f, header.rcBack.width);
    EXPECT_EQ(0u, header.clrBack);

    EXPECT_EQ(260u, IMPORT_LIBRARY_HEADER().sizeTotal_);
    EXPECT_EQ(80u, SYMBOL_HEADER().sizeTotal_);
    EXPECT_EQ(72u, SCENE().sizeTotal_);
    EXPECT_EQ(72u, LAYER().sizeTotal_);
    FRAME frame;
    // This is the size of the file form. It stays 120 whatever the width of a pointer, although
    // the sound part holds one in memory.
    EXPECT_EQ(120u, frame.sizeTotal_);
    EXPECT_EQ(28u, frame.sound.sizeTotal_);
    EXPECT_EQ(nullptr, frame.sound.symbolId);
    EXPECT_EQ('\0', frame.name[0]);
}

TEST(Shapes, CreateGivesDefaultRecordOfEachKind)
{
    const struct {
        DWORD type;
        DWORD size;
        bool drawingTool;
    } kinds[] = {{SHAPE_TYPE_SYMBOL, 144, false},
                 {SHAPE_TYPE_LINE, 144, true},
                 {SHAPE_TYPE_POLYLINE, 140, true},
                 {SHAPE_TYPE_LABEL, 184, true},
                 {SHAPE_TYPE_CIRCLE, 140, true}};
    for (const auto& k : kinds) {
        SHAPE* s = CreateShape(static_cast<int>(k.type));
        // Stops the test on null, since the checks below dereference the record.
        ASSERT_NE(nullptr, s) << StrShapeType(k.type);
        EXPECT_EQ(k.size, s->sizeTotal_);
        EXPECT_EQ(k.size, ShapeSizeOfType(k.type));
        EXPECT_EQ(k.type, s->type);
        EXPECT_EQ(1.0f, s->xScale);
        EXPECT_EQ(1.0f, s->yScale);
        EXPECT_EQ(1.0f, s->alphaDepth);
        EXPECT_EQ(0.0f, s->x);
        EXPECT_EQ(0.0f, s->rotateAngle);
        EXPECT_EQ(0u, s->colorValue);
        EXPECT_EQ(0, s->hide);
        EXPECT_EQ(0u, s->rawDataSize);
        // Exactly one of the two accessors answers for a given kind: a symbol instance has no
        // drawing tool part, and the four drawn kinds have no symbol part.
        EXPECT_EQ(k.drawingTool, GetShapeDrawingTool(s) != nullptr);
        EXPECT_EQ(!k.drawingTool, GetShapeSymbol(s) != nullptr);
        if (GetShapeDrawingTool(s)) {
            // The accessor returns the same record seen as another type, not a copy, so writes
            // through it change the shape itself.
            EXPECT_EQ(s, GetShapeDrawingTool(s));
        }
        delete s;
    }
    // A type outside the five kinds yields null and size 0, so callers must check the result
    // before using it.
    EXPECT_EQ(nullptr, CreateShape(0));
    EXPECT_EQ(nullptr, CreateShape(0x12345678));
    EXPECT_EQ(0u, ShapeSizeOfType(0));
}

TEST(Shapes, NewLabelIsZeroBeyondItsDefaults)
{
    SHAPE_LABEL* label = static_cast<SHAPE_LABEL*>(CreateShape(static_cast<int>(SHAPE_TYPE_LABEL)));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(184u, label->sizeTotal_);
    EXPECT_EQ(0x4D414200u, label->type);
    EXPECT_EQ(0.0f, label->cx);
    EXPECT_EQ(0.0f, label->cy);
    EXPECT_EQ(0u, label->fontSize);
    EXPECT_EQ(0u, label->textAlign);
    EXPECT_EQ(0u, label->thickness);
    EXPECT_EQ(0u, label->color);
    EXPECT_EQ(0u, label->fillColor);
    EXPECT_EQ(0.0f, label->rotateOrigin.x);
    // Every byte is checked, not just the first, because stale bytes behind an empty string would
    // still be part of the record.
    for (char c : label->fontName)
        EXPECT_EQ('\0', c);
    for (char c : label->name)
        EXPECT_EQ('\0', c);
    delete label;
}

TEST(Shapes, CopyKeepsKindAndFields)
{
    SHAPE_LABEL src;
    src.x = 5;
    src.fontSize = 17;
    std::strcpy(src.fontName, "font");
    std::strcpy(src.name, "title");
    // This overload takes the kind from the type field of the source, then copies the whole
    // record, including the fields that only a label has.
    SHAPE* copy = CreateShape(&src);
    ASSERT_NE(nullptr, copy);
    // The record has no virtual table to ask, so the type field is what makes the cast below
    // valid.
    ASSERT_EQ(SHAPE_TYPE_LABEL, copy->type);
    const SHAPE_LABEL* label = static_cast<SHAPE_LABEL*>(copy);
    EXPECT_EQ(5.0f, label->x);
    EXPECT_EQ(17u, label->fontSize);
    EXPECT_STREQ("font", label->fontName);
    EXPECT_STREQ("title", label->name);

    SHAPE_LABEL other;
    CopyShape(&other, copy);
    EXPECT_EQ(17u, other.fontSize);
    delete copy;
}

TEST(ShapesDeathTest, CopyBetweenSizesIsAPrecondition)
{
    SHAPE_LINE line;
    SHAPE_POLYLINE poly;
    // A line record is 144 bytes and a polyline 140, so the size comparison fails. The death test
    // runs the call in a child process, which keeps the abort away from the other tests.
    EXPECT_DEATH(CopyShape(&line, &poly), "dst->sizeTotal_ == src->sizeTotal_");
    SHAPE bare;
    bare.type = 0x1234;
    // No record can be created for type 0x1234, and the copying overload asserts on that where the
    // overload taking a type returns null.
    EXPECT_DEATH(CreateShape(&bare), "Classes/bla/Bla.*assertion \"s\" failed");
}

TEST(Entries, CopiesAreDeepAndReferencesBorrow)
{
    SHAPE_POLYLINE poly;
    poly.numPts = 2;
    // The entry clones the record it is given. It has to, as it frees its shape when destroyed and
    // poly lives on the stack.
    ShapeEntry original(&poly);
    ASSERT_NE(nullptr, original.shape_);
    EXPECT_NE(static_cast<SHAPE*>(&poly), original.shape_);
    EXPECT_TRUE(original.rawData_.empty());
    original.rawData_ = {1, 2, 3};

    ShapeEntry copy(&original);
    ASSERT_NE(nullptr, copy.shape_);
    EXPECT_NE(original.shape_, copy.shape_);
    EXPECT_EQ(2u, static_cast<SHAPE_POLYLINE*>(copy.shape_)->numPts);
    EXPECT_EQ(original.rawData_, copy.rawData_);

    ShapeEntry assigned(&poly);
    // Changing the source after assigned was built from poly proves that assignment replaces the
    // old shape: numPts goes from 2 to 9.
    static_cast<SHAPE_POLYLINE*>(original.shape_)->numPts = 9;
    assigned = original;
    EXPECT_EQ(9u, static_cast<SHAPE_POLYLINE*>(assigned.shape_)->numPts);
    EXPECT_EQ(original.rawData_, assigned.rawData_);

    SHAPE_CIRCLE* circle = new SHAPE_CIRCLE();
    circle->radius = 4;
    {
        ShapeEntryRef ref(circle);
        EXPECT_EQ(circle, ref.shape_);
    }
    EXPECT_EQ(4.0f, circle->radius);  // still alive: ASan would flag a freed record
    // Deleting through the base type runs the base destructor as well, which must not free the
    // borrowed circle.
    ShapeEntry* asBase = new ShapeEntryRef(circle);
    delete asBase;
    EXPECT_EQ(140u, circle->sizeTotal_);
    delete circle;
}

namespace {

struct CountedEntry : public ShapeEntry {
    static int destroyed;
    // Counts destructor runs, which works through a ShapeEntry pointer because the base destructor
    // is virtual.
    ~CountedEntry() override { ++destroyed; }
};
int CountedEntry::destroyed = 0;

}  // namespace

TEST(Entries, DestroyChildrenAndSkipNulls)
{
    SceneEntry* scene = new SceneEntry();
    LayerEntry* layer = doctest::AddLayer(*scene, "l");
    // The null sits between layers l and m, so the counted entry under m is reached only if
    // destruction carries on past it.
    scene->layers_.push_back(nullptr);
    FrameEntry* frame = doctest::AddFrame(*layer, "f");
    layer->frames_.push_back(nullptr);
    doctest::AddShape<SHAPE_LINE>(*frame, SHAPE_TYPE_LINE);
    frame->shapes_.push_back(nullptr);
    frame->shapes_.push_back(new CountedEntry());
    LayerEntry* second = doctest::AddLayer(*scene, "m");
    doctest::AddFrame(*second, "g")->shapes_.push_back(new CountedEntry());
    // Reset just before the delete, so the count covers this tree alone: one entry under each of
    // the two layers.
    CountedEntry::destroyed = 0;
    delete scene;
    EXPECT_EQ(2, CountedEntry::destroyed);
}

TEST(Allocator, ThresholdBetweenPoolAndHeap)
{
    void* pooled = Allocate(636);
    void* heap = Allocate(637);
    ASSERT_NE(nullptr, pooled);
    ASSERT_NE(nullptr, heap);
    // The tag combines a fixed upper half with the block size including the 4-byte tag: 636 + 4 =
    // 640 = 0x280, giving 0xCFCF0280. One byte more goes to the heap, whose tag must lack at least
    // one of the marker bits.
    EXPECT_EQ((636u + 4u) | 0xCFCF0000u, TagBefore(pooled));
    EXPECT_NE(0xCFCF0000u, TagBefore(heap) & 0xCFCF0000u);
    std::memset(pooled, 0xAB, 636);
    std::memset(heap, 0xCD, 637);
    Free(pooled);
    Free(heap);
    Free(nullptr);
}

TEST(Allocator, PoolBlocksAreTaggedAlignedAndReused)
{
    for (size_t n : {0u, 1u, 8u, 12u, 100u, 632u, 633u, 636u}) {
        void* p = Allocate(n);
        ASSERT_NE(nullptr, p) << n;
        // The tag keeps the requested size unrounded: 1 byte gives 0xCFCF0005, and a request for 0
        // bytes still gets a block, tagged 0xCFCF0004.
        EXPECT_EQ(static_cast<DWORD>(n + 4) | 0xCFCF0000u, TagBefore(p)) << n;
        // Requests of 633 to 636 bytes are held to 4-byte alignment only; up to 632 the start must
        // be a multiple of 8.
        const uintptr_t align = n <= 632 ? 8 : 4;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align) << n;
        std::memset(p, 0x5A, n);
        Free(p);
    }
    // A freed pool block is the next one handed out for the same size.
    void* a = Allocate(40);
    Free(a);
    void* b = Allocate(40);
    EXPECT_EQ(a, b);
    Free(b);
    void* big = Allocate(100000);
    ASSERT_NE(nullptr, big);
    // Heap blocks keep malloc's alignment: 16 bytes on 64-bit hosts, 8 on
    // 32-bit ones (wasm32, armhf).
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(big) % alignof(std::max_align_t));
    Free(big);
    // Adding the tag size to SIZE_MAX would wrap round to 3, so the request has to be refused
    // instead of returning a tiny block.
    EXPECT_EQ(nullptr, Allocate(SIZE_MAX));
}

TEST(Allocator, EngineObjectsComeFromThePool)
{
    SHAPE_LABEL* label = new SHAPE_LABEL();
    EXPECT_EQ(static_cast<DWORD>(sizeof(SHAPE_LABEL) + 4) | 0xCFCF0000u, TagBefore(label));
    delete label;
    // The tag is not checked for the array: its element count may be stored in front of the first
    // element, so the pointer need not be the start of the block.
    SceneEntry* scenes = new SceneEntry[3];
    delete[] scenes;
}

// Records are flat: those without a symbol reference (a pointer in memory)
// have the size of their file form, which their sizeTotal_ holds.
TEST(Records, FlatRecordsHaveTheirFileSize)
{
    const struct {
        const char* what;
        size_t size;
        DWORD sizeTotal;
        size_t fileSize;
    } cases[] = {
        {"FILE_HEADER", sizeof(FILE_HEADER), FILE_HEADER().sizeTotal_, 48},
        {"IMPORT_LIBRARY_HEADER", sizeof(IMPORT_LIBRARY_HEADER), IMPORT_LIBRARY_HEADER().sizeTotal_, 260},
        {"SYMBOL_HEADER", sizeof(SYMBOL_HEADER), SYMBOL_HEADER().sizeTotal_, 80},
        {"SCENE", sizeof(SCENE), SCENE().sizeTotal_, 72},
        {"LAYER", sizeof(LAYER), LAYER().sizeTotal_, 72},
        {"SHAPE_LINE", sizeof(SHAPE_LINE), SHAPE_LINE().sizeTotal_, 144},
        {"SHAPE_POLYLINE", sizeof(SHAPE_POLYLINE), SHAPE_POLYLINE().sizeTotal_, 140},
        {"SHAPE_LABEL", sizeof(SHAPE_LABEL), SHAPE_LABEL().sizeTotal_, 184},
        {"SHAPE_CIRCLE", sizeof(SHAPE_CIRCLE), SHAPE_CIRCLE().sizeTotal_, 140},
    };
    // The literal is compared with both values separately, which tells a padded or grown struct
    // from a wrong size set by the constructor.
    for (const auto& c : cases) {
        EXPECT_EQ(c.fileSize, c.size) << c.what;
        EXPECT_EQ(c.fileSize, c.sizeTotal) << c.what;
    }
    EXPECT_EQ(124u, sizeof(SHAPE));
    // A virtual function would put a table pointer into every record and change its size, so
    // destruction has to choose the kind from the type field.
    EXPECT_FALSE(std::is_polymorphic<SHAPE>::value);

    // Every kind is destroyed as itself, through its entry or directly.
    for (DWORD type : {SHAPE_TYPE_SYMBOL, SHAPE_TYPE_LINE, SHAPE_TYPE_POLYLINE, SHAPE_TYPE_LABEL, SHAPE_TYPE_CIRCLE}) {
        ShapeEntry entry;
        // The entry takes over this record and destroys it at the end of each pass; the second
        // record is destroyed by the direct call.
        entry.shape_ = CreateShape(static_cast<int>(type));
        DestroyShape(CreateShape(static_cast<int>(type)));
    }
    DestroyShape(nullptr);
}
