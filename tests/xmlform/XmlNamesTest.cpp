// The XML form by hand: names instead of numbers for shape kinds, tween and
// blend types and alignments, symbols by name, label text as UTF-8; and the
// readable writer, whose output reads back to the same records.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "XmlNames.h"
#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// Checks that names in XML turn into the numbers and pointers the records hold, and that the
// readable writer uses a name only where it leads back to the same value. Documents come from text
// like this one or are built in memory, then go through Load and Save with a ContextScope already
// open. The alignment functions are also called directly, without a document. The first test looks
// up the symbols, frames and shapes below by position, so reordering or inserting elements here
// changes its indices.
const char kHandWritten[] =
    "<FILE_HEADER fps=\"24\" rcBack=\"0,0,320,200\">\n"
    "  <SYMBOLS>\n"
    "    <SYMBOL name=\"hero\" symbolType=\"0\" guid=\"7\" fileName=\"hero.png\"/>\n"
    "    <SYMBOL name=\"boom\" symbolType=\"2\" guid=\"8\" fileName=\"boom.wav\"/>\n"
    "  </SYMBOLS>\n"
    "  <SCENES><SCENE name=\"main\"><LAYERS><LAYER name=\"a\"><FRAMES>\n"
    "    <FRAME length=\"10\" motionTweenType=\"SineEaseInOut\">\n"
    "      <SOUND symbolId=\"boom\"/>\n"
    "      <SHAPES>\n"
    "        <SHAPE type=\"symbol\" symbolId=\"hero\" blendType=\"normal\"/>\n"
    "        <SHAPE type=\"Circle\" radius=\"12.5\" color=\"0xFF00FF00\"/>\n"
    "        <SHAPE type=\"label\" fontName=\"title\" textAlign=\"right|bottom\" text=\"Grüße, &quot;du&quot;\"/>\n"
    "        <SHAPE type=\"label\" textAlign=\"center middle\" text=\"\"/>\n"
    "        <SHAPE type=\"symbol\" symbolId=\"boom\"/>\n"
    "      </SHAPES>\n"
    "    </FRAME>\n"
    "    <FRAME length=\"1\" motionTweenType=\"linear\"><SOUND symbolId=\"hero\"/></FRAME>\n"
    "    <FRAME length=\"1\" motionTweenType=\"path\"/>\n"
    "    <FRAME length=\"1\" motionTweenType=\"NoSuchEase\"/>\n"
    "  </FRAMES></LAYER></LAYERS></SCENE></SCENES>\n"
    "</FILE_HEADER>\n";

TEST(XmlNames, HandWrittenNamesReadAsTheirNumbers)
{
    ContextScope scope;
    // Starts as FALSE so that only a value written by Load can satisfy the check.
    BOOL ok = FALSE;
    DocPtr doc = Load(kHandWritten, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(doc->scenes_.size(), 1u);
    const std::vector<bla::FrameEntry*>& frames = doc->scenes_[0]->layers_[0]->frames_;
    ASSERT_EQ(frames.size(), 4u);
    // The four frames differ in their tween name: SineEaseInOut gives 14, linear 1, path 2.
    EXPECT_EQ(frames[0]->frame_.motionTweenType, 14);
    EXPECT_EQ(frames[1]->frame_.motionTweenType, 1);
    EXPECT_EQ(frames[2]->frame_.motionTweenType, 2);
    EXPECT_EQ(frames[3]->frame_.motionTweenType, 0);  // an unknown name reads as an unparsable number
    // The name "boom" has been resolved to the document's own symbol object, so the pointers are
    // compared, not the names.
    EXPECT_EQ(frames[0]->frame_.sound.symbolId, doc->symbols_[1].second.GetPtr());
    EXPECT_EQ(frames[1]->frame_.sound.symbolId, nullptr);  // a frame sound must be a sound

    const std::vector<bla::ShapeEntry*>& shapes = frames[0]->shapes_;
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0]->shape_->type, DWORD(bla::SHAPE_TYPE_SYMBOL));
    EXPECT_EQ(static_cast<const bla::SHAPE_SYMBOL*>(shapes[0]->shape_)->symbolId, doc->symbols_[0].second.GetPtr());
    EXPECT_EQ(shapes[0]->shape_->blendType, 0);
    // The document writes "Circle" with a capital, while the readable writer produces "circle";
    // both must be understood.
    ASSERT_EQ(shapes[1]->shape_->type, DWORD(bla::SHAPE_TYPE_CIRCLE));
    // 12.5 has an exact binary form, so comparing floats with == is sound here.
    EXPECT_EQ(static_cast<const bla::SHAPE_CIRCLE*>(shapes[1]->shape_)->radius, 12.5f);
    EXPECT_EQ(static_cast<const bla::SHAPE_CIRCLE*>(shapes[1]->shape_)->color, 0xFF00FF00u);
    ASSERT_EQ(shapes[2]->shape_->type, DWORD(bla::SHAPE_TYPE_LABEL));
    // The horizontal alignment sits in the two low bits and the vertical one in the next two:
    // right is 2 and bottom is 8, together 10.
    EXPECT_EQ(static_cast<const bla::SHAPE_LABEL*>(shapes[2]->shape_)->textAlign, 2u | 8u);
    // UTF-8 becomes the 8-bit characters a label draws, ended by a zero.
    const std::vector<BYTE> text = {'G', 'r', 0xFC, 0xDF, 'e', ',', ' ', '"', 'd', 'u', '"', 0};
    // Each of the two non-ASCII letters takes two bytes in UTF-8 and one here, and each &quot;
    // becomes a single character. That leaves 11 characters and the zero, so rawDataSize is 12:
    // the terminator is counted.
    EXPECT_EQ(shapes[2]->rawData_, text);
    EXPECT_EQ(shapes[2]->shape_->rawDataSize, text.size());
    // The two words may be separated by a space as well as by "|": center is 1 and middle is 4,
    // together 5.
    EXPECT_EQ(static_cast<const bla::SHAPE_LABEL*>(shapes[3]->shape_)->textAlign, 1u | 4u);
    // An empty text attribute still produces data, namely the terminator alone.
    EXPECT_EQ(shapes[3]->rawData_, std::vector<BYTE> {0});
    // A symbol shape may name a sound; check says so, the reader keeps it.
    EXPECT_EQ(static_cast<const bla::SHAPE_SYMBOL*>(shapes[4]->shape_)->symbolId, doc->symbols_[1].second.GetPtr());
}

TEST(XmlNames, AnUnknownShapeKindNameFailsTheLoadLikeAnUnknownCode)
{
    ContextScope scope;
    // One value is a word and the other a well-formed number, and neither stands for a shape kind.
    for (const char* type : {"square", "12345"}) {
        const std::string text = std::string("<FILE_HEADER><SCENES><SCENE><LAYERS><LAYER><FRAMES><FRAME><SHAPES>") +
                                 "<SHAPE type=\"" + type + "\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE>" +
                                 "</SCENES></FILE_HEADER>";
        // Starts as TRUE, so the refusal has to be written by Load.
        BOOL ok = TRUE;
        Load(text, &ok);
        EXPECT_FALSE(ok) << type;
    }
}

TEST(XmlNames, ReadableFormReadsBackToTheSameRecords)
{
    ContextScope scope;
    DocPtr sample = MakeSample();
    // Values without a name stay numbers: two horizontal alignments at once,
    // a blend type the engine has no name for, a tween type out of range.
    bla::FrameEntry* frame = sample->scenes_[0]->layers_[1]->frames_[0];
    frame->frame_.motionTweenType = 40;
    frame->shapes_[0]->shape_->blendType = 3;
    const std::string readable = Save(sample.get(), bla::kXmlReadable);
    BOOL ok = FALSE;
    DocPtr read = Load(readable, &ok);
    ASSERT_TRUE(ok);
    // The expected side also passes through Save and Load, by way of the binary form, so two
    // loaded documents are compared rather than a loaded one with one built in memory.
    DocPtr viaBinary = Load(Save(sample.get(), 0), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Describe(read.get(), true), Describe(viaBinary.get(), true));
    // Reading it and writing it again gives the same text.
    EXPECT_EQ(Save(read.get(), bla::kXmlReadable), readable);

    // Parses the text with TinyXML directly, which shows that it is well-formed XML independently
    // of the reader under test.
    TiXmlDocument xml;
    xml.Parse(readable.c_str());
    ASSERT_FALSE(xml.Error());
    EXPECT_NE(readable.find("type=\"circle\""), std::string::npos);
    EXPECT_NE(readable.find("motionTweenType=\"40\""), std::string::npos);
    EXPECT_NE(readable.find("blendType=\"3\""), std::string::npos);
    EXPECT_NE(readable.find("text=\"Score: 0\""), std::string::npos);
    // 83 and 99 are the bytes of "Sc", the start of "Score: 0", so finding them would mean the
    // label was written twice.
    EXPECT_EQ(readable.find("RAWDATA>83,99"), std::string::npos) << "the label text is not repeated as bytes";
}

TEST(XmlNames, SymbolsAreWrittenByNameOnlyWhenTheNameFindsThemAgain)
{
    ContextScope scope;
    DocPtr doc(new bla::BlaData());
    // Two images share the name "twin", so that name can lead back to only one of them, and the
    // name "42" could be taken for a number. The differing file names keep the three symbols
    // distinguishable.
    bla::ISymbol* first = AddSymbol(doc.get(), bla::SYMBOL_TYPE_IMAGE, "twin", "a.png");
    bla::ISymbol* second = AddSymbol(doc.get(), bla::SYMBOL_TYPE_IMAGE, "twin", "b.png");
    bla::ISymbol* numeric = AddSymbol(doc.get(), bla::SYMBOL_TYPE_IMAGE, "42", "c.png");
    bla::SceneEntry* scene = AddScene(doc.get(), "main");
    bla::FrameEntry* frame = AddFrame(AddLayer(scene, "l"), "", 1);
    // The cast relies on AddShape having created the shape with SHAPE_TYPE_SYMBOL; for another
    // kind it would write into the wrong record.
    for (bla::ISymbol* symbol : {first, second, numeric})
        static_cast<bla::SHAPE_SYMBOL*>(AddShape(frame, bla::SHAPE_TYPE_SYMBOL, "")->shape_)->symbolId = symbol;
    const std::string readable = Save(doc.get(), bla::kXmlReadable);
    EXPECT_NE(readable.find("symbolId=\"twin\""), std::string::npos);
    BOOL ok = FALSE;
    DocPtr read = Load(readable, &ok);
    ASSERT_TRUE(ok);
    const std::vector<bla::ShapeEntry*>& shapes = read->scenes_[0]->layers_[0]->frames_[0]->shapes_;
    ASSERT_EQ(shapes.size(), 3u);
    // Shapes and symbols were added in the same order, so shape i must point to symbol i of the
    // document read back. Resolving both twins to one object would fail here.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<const bla::SHAPE_SYMBOL*>(shapes[i]->shape_)->symbolId, read->symbols_[i].second.GetPtr())
            << i;
}

TEST(XmlNames, LabelTextThatIsNotPlainTextStaysBytes)
{
    ContextScope scope;
    // Text is expected when the data has exactly one zero, at the very end. Characters above 127
    // do not prevent it.
    const struct {
        const char* what;
        std::vector<BYTE> raw;
        bool asText;
    } cases[] = {
        {"plain", {'h', 'i', 0}, true},
        {"8-bit characters", {0xE9, 0xFF, 0}, true},
        {"a zero inside", {'a', 0, 'b', 0}, false},
        {"no terminating zero", {'a', 'b'}, false},
    };
    for (const auto& c : cases) {
        DocPtr doc(new bla::BlaData());
        bla::FrameEntry* frame = AddFrame(AddLayer(AddScene(doc.get(), "main"), "l"), "", 1);
        AddShape(frame, bla::SHAPE_TYPE_LABEL, "")->rawData_ = c.raw;
        const std::string readable = Save(doc.get(), bla::kXmlReadable);
        // Searching for "text=" with the equals sign keeps textAlign from counting as a match.
        EXPECT_EQ(readable.find("text=") != std::string::npos, c.asText) << c.what;
        BOOL ok = FALSE;
        DocPtr read = Load(readable, &ok);
        ASSERT_TRUE(ok) << c.what;
        // Whichever way the label was written, as text or as bytes, the same bytes must come back,
        // including a missing terminator.
        EXPECT_EQ(read->scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->rawData_, c.raw) << c.what;
    }
}

TEST(XmlNames, AlignmentNamesCoverEveryPlainValue)
{
    // 0 to 15 covers all combinations of the two 2-bit fields.
    for (DWORD align = 0; align < 16; ++align) {
        const std::string name = bla::xml::AlignmentName(align);
        // 3 is 1 and 2 at once, and 12 is 4 and 8 at once: two alignments on the same axis, for
        // which there is no name. So 6 (2 + 4) is plain and 7 (3 + 4) is not, which leaves nine
        // plain values.
        const bool plain = (align & 3) != 3 && (align & 12) != 12;
        EXPECT_EQ(!name.empty(), plain) << align;
        if (!plain)
            continue;
        // 99 is outside the tested range, so a result that was never written cannot pass for a
        // match.
        DWORD back = 99;
        ASSERT_TRUE(bla::xml::AlignmentFromName(name.c_str(), back)) << name;
        EXPECT_EQ(back, align) << name;
    }
    DWORD v = 0;
    // One known word is not enough: a single unknown one makes the entire name fail.
    EXPECT_FALSE(bla::xml::AlignmentFromName("left|sideways", v));
    // Capitals, the spelling "Centre" and a comma as separator are accepted too: 1 for the centre
    // and 8 for the bottom make 9.
    EXPECT_TRUE(bla::xml::AlignmentFromName("Centre, Bottom", v));
    EXPECT_EQ(v, 9u);
}

}  // namespace
