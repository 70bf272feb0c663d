// The XML form's element tree, attribute names and orders, value formats,
// defaults and failures.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// A document around one SHAPE element with the given attributes (and children).
std::string ShapeDoc(const std::string& attributes, const std::string& children = "")
{
    // The attributes go straight into the opening SHAPE tag and the children between its tags, so
    // both are raw XML that the caller must already have escaped.
    return "<FILE_HEADER><SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"l\"><FRAMES><FRAME length=\"1\">"
           "<SHAPES><SHAPE " +
           attributes + ">" + children +
           "</SHAPE></SHAPES>"
           "</FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
}

// Each of these ends in a space so that a test can append further attributes directly, as in
// kCircle + "rawDataSize=\"1\"".
const char* kCircle = "type=\"1128878592\" ";
const char* kLabel = "type=\"1296122368\" ";
const char* kSymbol = "type=\"1398361344\" ";

// Returns the shape only if the document holds exactly one scene, layer, frame and shape. Each
// count is checked before its element is indexed, because the condition stops at the first
// mismatch. Callers use the result without a null check, so they should pass only documents built
// by ShapeDoc that have loaded. The pointer leads into the document and is good only while that
// lives.
bla::ShapeEntry* OnlyShape(const DocPtr& doc)
{
    if (doc->scenes_.size() != 1 || doc->scenes_[0]->layers_.size() != 1 ||
        doc->scenes_[0]->layers_[0]->frames_.size() != 1 ||
        doc->scenes_[0]->layers_[0]->frames_[0]->shapes_.size() != 1)
        return nullptr;
    return doc->scenes_[0]->layers_[0]->frames_[0]->shapes_[0];
}

// The attribute names of an element, in order.
std::vector<std::string> AttributeNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    return names;
}

// Walks elements only, so comments and text between the children do not show up in the list.
std::vector<std::string> ChildNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        names.push_back(c->Value());
    return names;
}

// The first SHAPE element of a written document.
struct Written {
    // Parsing reports no failure here. A test that wants to know must ask doc.Error(). The element
    // pointers handed out belong to doc, so the Written object has to outlive them.
    explicit Written(const std::string& text) { doc.Parse(text.c_str()); }
    TiXmlElement* Shapes()
    {
        // A TiXmlHandle passes a missing node on as null, so a document that lacks one of these
        // levels gives a null result instead of a crash halfway down. Each step takes the first
        // match, so this is the SHAPES of the first frame of the first layer of the first scene.
        TiXmlHandle h(doc.RootElement());
        return h.FirstChild("SCENES")
            .FirstChild("SCENE")
            .FirstChild("LAYERS")
            .FirstChild("LAYER")
            .FirstChild("FRAMES")
            .FirstChild("FRAME")
            .FirstChild("SHAPES")
            .ToElement();
    }
    TiXmlDocument doc;
};

// Builds the smallest document that can carry a shape, with one scene, layer and frame, and
// returns its XML text. The raw bytes go on the entry, not on the prototype, because rawData_ is a
// member of ShapeEntry.
std::string WriteOneShape(bla::SHAPE* prototype, const std::vector<BYTE>& raw = {})
{
    DocPtr doc(new bla::BlaData());
    bla::FrameEntry* frame = AddFrame(AddLayer(AddScene(doc.get(), "s"), "l"), "", 1);
    bla::ShapeEntry* entry = new bla::ShapeEntry(prototype);
    entry->rawData_ = raw;
    frame->shapes_.push_back(entry);
    return Save(doc.get(), 1);
}

}  // namespace

// Compares the whole text byte for byte, so any change to spacing, order or number format shows up
// here even if the other tests still pass.
TEST(XmlFormat, WritesTheSampleExactlyAsTheFixture)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    // The guids are part of the written text, so they are set to the values that the fixture
    // holds. With this loop the second symbol gets 257, the third 258 and so on.
    for (size_t i = 0; i < doc->symbols_.size(); ++i)
        doc->symbols_[i].first.guid = 0x100u + static_cast<DWORD>(i);
    // Replaces the 0x100 given to the first symbol by a value with the top bit set, so that the
    // fixture also covers a guid that is negative when written signed.
    doc->symbols_[0].first.guid = 0xCAFEBABEu;
    EXPECT_EQ(Save(doc.get(), 1), Fixture("sample.xml"));
}

TEST(XmlFormat, ElementTreeAndAttributeOrders)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    Written w(Save(doc.get(), 1));
    // The lines below follow child pointers without checking them, so the test must stop here if
    // the text did not parse.
    ASSERT_FALSE(w.doc.Error());
    const TiXmlElement* root = w.doc.RootElement();
    EXPECT_STREQ(root->Value(), "FILE_HEADER");
    EXPECT_EQ(AttributeNames(root), (std::vector<std::string> {"version", "fps", "frameRate", "rcBack", "clrBack"}));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string> {"IMPORT_LIBRARIES", "SYMBOLS", "SCENES"}));

    const TiXmlElement* symbol = root->FirstChildElement("SYMBOLS")->FirstChildElement();
    EXPECT_EQ(AttributeNames(symbol),
              (std::vector<std::string> {"name", "symbolType", "libraryIdx", "guid", "fileName"}));
    // The movie clip is the third symbol of the sample, and the only one whose children are
    // checked here: it carries its scene as a child element.
    const TiXmlElement* clip = symbol->NextSiblingElement()->NextSiblingElement();
    EXPECT_EQ(ChildNames(clip), (std::vector<std::string> {"SCENE"}));

    // SHAPES is a direct child of its FRAME, so the parent of the first SHAPES is the first key
    // frame.
    const TiXmlElement* frame = w.Shapes()->Parent()->ToElement();
    EXPECT_EQ(AttributeNames(frame), (std::vector<std::string> {"name", "length", "motionTweenType", "motionTweenSpeed",
                                                                "motionTweenDataSizeTotal", "scriptSizeTotal"}));
    EXPECT_EQ(ChildNames(frame), (std::vector<std::string> {"SOUND", "SHAPES", "MOTIONTWEENDATA", "SCRIPT"}));
    EXPECT_EQ(AttributeNames(frame->FirstChildElement("SOUND")),
              (std::vector<std::string> {"symbolId", "effectType", "looping", "pan", "freq"}));
    // The second key frame has neither tween data nor script.
    EXPECT_EQ(ChildNames(frame->NextSiblingElement()), (std::vector<std::string> {"SOUND", "SHAPES"}));

    // Every shape starts with these attributes in this order, and its type adds its own at the
    // end. The lists are compared whole, so a missing, additional or moved attribute fails the
    // test.
    const std::vector<std::string> common = {
        "type",       "x",          "y",    "xScale",    "yScale",       "xShear", "yShear",     "rotateAngle",
        "alphaDepth", "colorValue", "hide", "blendType", "rotateOrigin", "name",   "rawDataSize"};
    auto with = [&common](std::vector<std::string> extra) {
        std::vector<std::string> all = common;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const TiXmlElement* shape = w.Shapes()->FirstChildElement();
    EXPECT_EQ(AttributeNames(shape), with({"symbolId", "rcClip"}));
    // Without raw data there is no RAWDATA element, although the rawDataSize attribute is still
    // written.
    EXPECT_TRUE(ChildNames(shape).empty());
    // Moves on two places, to the third shape. The second one is not looked at here.
    shape = shape->NextSiblingElement()->NextSiblingElement();
    EXPECT_EQ(AttributeNames(shape), with({"thickness", "color", "fillColor", "cx", "cy"}));
    shape = shape->NextSiblingElement();
    EXPECT_EQ(AttributeNames(shape), with({"thickness", "color", "fillColor", "numPts"}));
    EXPECT_EQ(ChildNames(shape), (std::vector<std::string> {"RAWDATA"}));
    // The label is the first shape of the second key frame, so it has to be reached through the
    // frame, as Shapes() only leads to the first one.
    const TiXmlElement* label = frame->NextSiblingElement()->FirstChildElement("SHAPES")->FirstChildElement();
    EXPECT_EQ(AttributeNames(label),
              with({"thickness", "color", "fillColor", "cx", "cy", "fontName", "fontSize", "textAlign"}));
    // Raw data is written as decimal bytes with commas and no spaces. A zero at the end counts as
    // data and is written like the others.
    EXPECT_STREQ(label->FirstChildElement("RAWDATA")->GetText(), "83,99,111,114,101,58,32,48,0");
}

// The radius is the circle's own attribute and comes last, after the ones it shares with the other
// drawn shapes.
TEST(XmlFormat, CircleRadiusFollowsTheDrawingToolAttributes)
{
    bla::SHAPE_CIRCLE circle;
    circle.radius = 5.5f;
    Written w(WriteOneShape(&circle));
    const TiXmlElement* shape = w.Shapes()->FirstChildElement();
    const std::vector<std::string> names = AttributeNames(shape);
    // Guards the index below: with fewer than two names, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "fillColor");
    EXPECT_EQ(names.back(), "radius");
    EXPECT_STREQ(shape->Attribute("radius"), "5.5");
}

// The format is that of a default C++ stream, with six significant digits. The exponent form
// starts at 1e+06 and below 0.0001, so 100000 stays plain while 1000000 becomes 1e+06. Digits past
// the sixth are lost on saving: 1234567 is written as 1.23457e+06.
TEST(XmlFormat, FloatsAreWrittenInStreamFormat)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {1234567.0f, "1.23457e+06"},
        {100000.0f, "100000"},
        {1000000.0f, "1e+06"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {-2.25f, "-2.25"},
        {0.0f, "0"},
        {1.0f / 3.0f, "0.333333"},
        {HUGE_VALF, "inf"},
    };
    for (const auto& c : cases) {
        bla::SHAPE_CIRCLE circle;
        circle.x = c.value;
        Written w(WriteOneShape(&circle));
        EXPECT_STREQ(w.Shapes()->FirstChildElement()->Attribute("x"), c.text) << c.text;
    }
}

// Unsigned fields must not turn negative, so 0xFF000000 is written as 4278190080, and blendType
// must appear as digits, not as a character. A point is its two floats joined by a comma without a
// space.
TEST(XmlFormat, NumbersAreWrittenInDecimal)
{
    bla::SHAPE_LABEL label;
    label.colorValue = 0xFF000000u;
    label.blendType = 255;
    label.rotateOrigin = boo::TPOINT<float>(0.5f, -3.0f);
    Written w(WriteOneShape(&label));
    const TiXmlElement* e = w.Shapes()->FirstChildElement();
    EXPECT_STREQ(e->Attribute("type"), "1296122368");
    EXPECT_STREQ(e->Attribute("colorValue"), "4278190080");
    EXPECT_STREQ(e->Attribute("blendType"), "255");
    EXPECT_STREQ(e->Attribute("rotateOrigin"), "0.5,-3");
}

// Saving puts a fixed number in the version attribute, but loading does not compare it: a file
// with version 0 loads like any other.
TEST(XmlFormat, HeaderVersionIsTheMagicAndIsIgnoredOnReading)
{
    ContextScope scope;
    DocPtr doc(new bla::BlaData());
    Written w(Save(doc.get(), 1));
    EXPECT_STREQ(w.doc.RootElement()->Attribute("version"), "1112293681");
    TiXmlDeclaration* declaration = w.doc.FirstChild()->ToDeclaration();
    // ToDeclaration gives null for any other kind of node, so this also proves that the
    // declaration comes first in the document.
    ASSERT_NE(declaration, nullptr);
    EXPECT_STREQ(declaration->Version(), "1.0");
    EXPECT_STREQ(declaration->Encoding(), "UTF-8");

    // Starts out FALSE so that the test passes only if Load itself reports success. The failure
    // tests start from TRUE for the same reason.
    BOOL ok = FALSE;
    DocPtr read = Load("<FILE_HEADER version=\"0\" fps=\"12.5\"/>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(read->fps, 12.5f);
    // The header named no frameRate, so this is the default and not a value that was read.
    EXPECT_EQ(read->frameRate, 1.0f);
}

// Unsigned fields take decimal, 0x hexadecimal and leading-zero octal, and text that is no number
// gives 0. A value too wide for its field keeps its low bits: 257 in the one-byte hide gives 1,
// and 0x1FF gives 255. A number too large even for the parser is first held at its maximum, whose
// low 32 bits are 4294967295. Floats stop at the first character that does not fit, and become
// infinite when out of range.
TEST(XmlFormat, AttributeValuesAreReadByKind)
{
    const struct {
        const char* attributes;
        const char* field;
        double expected;
    } cases[] = {
        {"colorValue=\"4278190080\"", "colorValue", 4278190080.0},
        {"colorValue=\"0x10\"", "colorValue", 16},
        {"colorValue=\"010\"", "colorValue", 8},
        {"colorValue=\"-1\"", "colorValue", 4294967295.0},
        // Beyond 32 bits the low bits are kept, also where long is 32 bits.
        {"colorValue=\"4294967297\"", "colorValue", 1},
        {"colorValue=\"0x1FF000000\"", "colorValue", 4278190080.0},
        {"hide=\"0x100000001\"", "hide", 1},
        {"colorValue=\"junk\"", "colorValue", 0},
        {"colorValue=\"\"", "colorValue", 0},
        {"hide=\"257\"", "hide", 1},
        {"hide=\"0x1FF\"", "hide", 255},
        {"blendType=\"7\"", "blendType", 7},
        {"x=\"2.5e1\"", "x", 25},
        {"x=\"-0.125\"", "x", -0.125},
        {"x=\"junk\"", "x", 0},
        {"x=\"1e999\"", "x", HUGE_VAL},
        {"x=\"1e300\"", "x", HUGE_VAL},
        {"x=\"-1e300\"", "x", -HUGE_VAL},
        {"alphaDepth=\"0.5abc\"", "alphaDepth", 0.5},
        {"fontSize=\"12\"", "fontSize", 12},
        {"textAlign=\"99999999999999999999\"", "textAlign", 4294967295.0},
    };
    for (const auto& c : cases) {
        ContextScope scope;
        BOOL ok = FALSE;
        DocPtr doc = Load(ShapeDoc(std::string(kLabel) + c.attributes), &ok);
        ASSERT_TRUE(ok) << c.attributes;
        // The cast is valid because every case is built with the label type. A label has all the
        // fields that the table names, including fontSize and textAlign.
        const bla::SHAPE_LABEL* s = static_cast<const bla::SHAPE_LABEL*>(OnlyShape(doc)->shape_);
        double got = 0;
        const std::string field = c.field;
        // A field name without a branch here leaves got at 0, so a new case that expects 0 would
        // pass without testing anything. Add the branch together with the case.
        if (field == "colorValue")
            got = s->colorValue;
        else if (field == "hide")
            got = s->hide;
        else if (field == "blendType")
            got = s->blendType;
        else if (field == "x")
            got = s->x;
        else if (field == "alphaDepth")
            got = s->alphaDepth;
        else if (field == "fontSize")
            got = s->fontSize;
        else if (field == "textAlign")
            got = s->textAlign;
        // An exact comparison is right here: a double holds every 32-bit integer exactly, and the
        // finite float values in the table are all exact in binary.
        EXPECT_EQ(got, c.expected) << c.attributes;
    }
}

// Signed fields are read in base ten only, unlike the unsigned ones, so 0x10 stops at the x and
// gives 0 instead of 16. A value past the signed range keeps its 32 bits: 3405691582 - 4294967296
// = -889275714. This is what lets a guid be read back whether it was written signed or unsigned.
TEST(XmlFormat, SignedFieldsReadLikeAtoi)
{
    const struct {
        const char* text;
        INT32 expected;
    } cases[] = {{"-5", -5}, {"12abc", 12}, {"junk", 0}, {"+7", 7}, {"0x10", 0}, {"3405691582", -889275714}};
    for (const auto& c : cases) {
        ContextScope scope;
        BOOL ok = FALSE;
        DocPtr doc = Load(std::string("<FILE_HEADER><SCENES><SCENE><LAYERS><LAYER><FRAMES><FRAME motionTweenType=\"") +
                              c.text + "\" motionTweenSpeed=\"" + c.text +
                              "\"/></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>",
                          &ok);
        ASSERT_TRUE(ok);
        const bla::FRAME& f = doc->scenes_[0]->layers_[0]->frames_[0]->frame_;
        EXPECT_EQ(f.motionTweenType, c.expected) << c.text;
        EXPECT_EQ(f.motionTweenSpeed, c.expected) << c.text;
    }
}

// The pieces fill x, y, width and height in that order, and each is read as a float, so 4e2 gives
// 400. A negative width is kept as it is.
TEST(XmlFormat, RectanglesAndPointsSplitAtCommas)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load(ShapeDoc(std::string(kSymbol) + "rcClip=\"1,2.5,-3,4e2\" rotateOrigin=\"7\""), &ok);
    ASSERT_TRUE(ok);
    const bla::SHAPE_SYMBOL* s = static_cast<const bla::SHAPE_SYMBOL*>(OnlyShape(doc)->shape_);
    EXPECT_EQ(s->rcClip.x, 1.0f);
    EXPECT_EQ(s->rcClip.y, 2.5f);
    EXPECT_EQ(s->rcClip.width, -3.0f);
    EXPECT_EQ(s->rcClip.height, 400.0f);
    // Missing pieces keep their defaults.
    EXPECT_EQ(s->rotateOrigin.x, 7.0f);
    EXPECT_EQ(s->rotateOrigin.y, 0.0f);

    // From here on doc is another document. The pointer s leads into the earlier one and must not
    // be used again.
    doc = Load("<FILE_HEADER rcBack=\"0,0,480,320\"/>", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->rcBack.width, 480.0f);
    EXPECT_EQ(doc->rcBack.height, 320.0f);
}

// ShapeDoc gives the shape nothing but its type, so every other value comes from the defaults. The
// scales and alphaDepth start at 1, not 0, so that a shape without them is shown at full size and
// not blank.
TEST(XmlFormat, MissingAttributesKeepDefaults)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load(ShapeDoc(kLabel), &ok);
    ASSERT_TRUE(ok);
    const bla::SHAPE_LABEL* s = static_cast<const bla::SHAPE_LABEL*>(OnlyShape(doc)->shape_);
    // The file holds no sizeTotal, so the loader must leave the record size that belongs to the
    // shape's type.
    EXPECT_EQ(s->sizeTotal_, static_cast<DWORD>(bla::SHAPE_LABEL::FILE_SIZE));
    EXPECT_EQ(s->xScale, 1.0f);
    EXPECT_EQ(s->yScale, 1.0f);
    EXPECT_EQ(s->alphaDepth, 1.0f);
    EXPECT_EQ(s->x, 0.0f);
    EXPECT_EQ(s->fontSize, 0u);
    EXPECT_STREQ(s->name, "");
    EXPECT_EQ(doc->fps, 30.0f);
    const bla::FRAME& f = doc->scenes_[0]->layers_[0]->frames_[0]->frame_;
    // The frame has no SOUND element at all, which must leave no reference but still a valid
    // record size.
    EXPECT_EQ(f.sound.symbolId, nullptr);
    EXPECT_EQ(f.sound.sizeTotal_, static_cast<DWORD>(bla::SOUND_DATA::FILE_SIZE));
}

// The last place in each buffer is kept for the terminating zero: 80 characters become 63 in name,
// and 40 become 31 in fontName. Longer text is cut without failing the load.
TEST(XmlFormat, TextFieldsKeepAtMostTheirSizeLessOne)
{
    ContextScope scope;
    const std::string name80(80, 'n');
    const std::string font40(40, 'f');
    BOOL ok = FALSE;
    DocPtr doc = Load(ShapeDoc(std::string(kLabel) + "name=\"" + name80 + "\" fontName=\"" + font40 + "\""), &ok);
    ASSERT_TRUE(ok);
    const bla::SHAPE_LABEL* s = static_cast<const bla::SHAPE_LABEL*>(OnlyShape(doc)->shape_);
    EXPECT_EQ(std::string(s->name), name80.substr(0, 63));
    EXPECT_EQ(std::string(s->fontName), font40.substr(0, 31));
}

// Each piece between commas is one byte, read like an unsigned field, with white space around it
// ignored. An empty piece gives 0, so "1,,2" has three bytes, but nothing after the last comma
// adds no piece, so "1,2," has two. Only the low eight bits stay: 300 - 256 = 44, and -1 gives
// 255.
TEST(XmlFormat, ByteListsDecodeByPieces)
{
    const struct {
        const char* text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"72,105,0", {72, 105, 0}}, {"0x41", {65}},      {"1,,2", {1, 0, 2}}, {"1,2,", {1, 2}}, {",", {0}},
        {"300,-1", {44, 255}},      {" 7 ,\n8", {7, 8}}, {"010,x", {8, 0}},
    };
    for (const auto& c : cases) {
        ContextScope scope;
        BOOL ok = FALSE;
        // rawDataSize is 1 in every case merely because it must not be 0, or the text would be
        // skipped. The count afterwards is that of the decoded bytes.
        DocPtr doc =
            Load(ShapeDoc(std::string(kCircle) + "rawDataSize=\"1\"", std::string("<RAWDATA>") + c.text + "</RAWDATA>"),
                 &ok);
        ASSERT_TRUE(ok) << c.text;
        const bla::ShapeEntry* entry = OnlyShape(doc);
        EXPECT_EQ(entry->rawData_, c.bytes) << c.text;
        EXPECT_EQ(entry->shape_->rawDataSize, c.bytes.size()) << c.text;
    }
}

// A stored size of 0 means that the text is ignored, and any other value means that all of it is
// read. The number neither cuts nor pads the data, and is replaced by the real length after
// loading.
TEST(XmlFormat, StoredSizesOnlyDecideWhetherTextIsRead)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load(ShapeDoc(std::string(kCircle) + "rawDataSize=\"0\"", "<RAWDATA>1,2,3</RAWDATA>"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(OnlyShape(doc)->rawData_.empty());

    // The largest possible size with only two bytes of text: the result must follow the text.
    doc = Load(ShapeDoc(std::string(kCircle) + "rawDataSize=\"4294967295\"", "<RAWDATA>1,2</RAWDATA>"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(OnlyShape(doc)->rawData_.size(), 2u);
    EXPECT_EQ(OnlyShape(doc)->shape_->rawDataSize, 2u);

    const std::string frame =
        "<FILE_HEADER><SCENES><SCENE><LAYERS><LAYER><FRAMES>"
        "<FRAME motionTweenDataSizeTotal=\"MT\" scriptSizeTotal=\"ST\"><MOTIONTWEENDATA>9,8</MOTIONTWEENDATA>"
        "<SCRIPT>go()</SCRIPT></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    // Each find takes the first match in the string, so the capital letters MT and ST must not
    // occur anywhere before their placeholders.
    auto with = [&frame](const char* mt, const char* st) {
        std::string s = frame;
        s.replace(s.find("MT"), 2, mt);
        s.replace(s.find("ST"), 2, st);
        return s;
    };
    doc = Load(with("0", "0"), &ok);
    ASSERT_TRUE(ok);
    const bla::FrameEntry* f = doc->scenes_[0]->layers_[0]->frames_[0];
    EXPECT_TRUE(f->motionTweenData_.empty());
    EXPECT_TRUE(f->script_.empty());
    // One size is too small for its two bytes and the other too large for its four characters, to
    // show that neither matters.
    doc = Load(with("1", "100"), &ok);
    ASSERT_TRUE(ok);
    // The entry has to be fetched again, since f still pointed into the document loaded before.
    f = doc->scenes_[0]->layers_[0]->frames_[0];
    EXPECT_EQ(f->motionTweenData_, (std::vector<BYTE> {9, 8}));
    EXPECT_EQ(f->script_, "go()");
    EXPECT_EQ(f->frame_.motionTweenDataSizeTotal, 2u);
    // The script size counts the four characters of go() without a terminating zero.
    EXPECT_EQ(f->frame_.scriptSizeTotal, 4u);
}

// Each text is one that XML or the parser could alter: markup characters, text that looks like a
// character reference, runs of spaces, line ends, comment marks, bytes that are not valid UTF-8
// and an unfinished reference. Each must come back the same from an attribute and from the
// script's element text.
TEST(XmlFormat, StringsSurviveExactly)
{
    const char* cases[] = {
        "a < b && c > d; s = \"q\" .. 'x'",
        "literal &#x41; and &#65; and &amp;",
        "  two  spaces   and edges  ",
        "tab\there\nnewline\r\ncr",
        "]]> and <!-- not a comment -->",
        "8-bit \xE9\xFC\xFF bytes",
        "&#x",
    };
    for (const char* text : cases) {
        ContextScope scope;
        DocPtr doc(new bla::BlaData());
        bla::SceneEntry* scene = AddScene(doc.get(), text);
        bla::FrameEntry* frame = AddFrame(AddLayer(scene, text), text, 1);
        frame->script_ = text;
        bla::SHAPE_LABEL* label = static_cast<bla::SHAPE_LABEL*>(AddShape(frame, bla::SHAPE_TYPE_LABEL, text)->shape_);
        // fontName is shorter than some of the texts, so it is compared up to 31 characters below.
        // The other fields are compared whole, so a new text here must fit into them.
        boo::StringCopy(label->fontName, text, sizeof label->fontName);
        BOOL ok = FALSE;
        DocPtr read = Load(Save(doc.get(), 1), &ok);
        ASSERT_TRUE(ok) << text;
        const bla::FrameEntry* f = read->scenes_[0]->layers_[0]->frames_[0];
        EXPECT_EQ(f->script_, text);
        EXPECT_STREQ(f->frame_.name, text);
        EXPECT_STREQ(read->scenes_[0]->scene_.name, text);
        EXPECT_STREQ(read->scenes_[0]->layers_[0]->layer_.name, text);
        EXPECT_STREQ(f->shapes_[0]->shape_->name, text);
        EXPECT_EQ(std::string(static_cast<const bla::SHAPE_LABEL*>(f->shapes_[0]->shape_)->fontName),
                  std::string(text).substr(0, 31));
    }
}

// TinyXML keeps this setting in a static that all documents share. The loader must keep runs of
// spaces in scripts, but other users of the parser in the same process must not notice.
TEST(XmlFormat, LoadingLeavesTheParsersWhitespaceSettingAlone)
{
    ContextScope scope;
    // Without this check the last line would prove nothing if an earlier test had already changed
    // the setting.
    ASSERT_TRUE(TiXmlBase::IsWhiteSpaceCondensed());
    Load(ShapeDoc(kCircle));
    EXPECT_TRUE(TiXmlBase::IsWhiteSpaceCondensed());
}

// References are written as signed numbers, so 0xCAFEBABE becomes -889275714 and 0x12 becomes 18,
// while the guid attribute of a symbol is unsigned. Readers must therefore compare the 32 bits and
// not the text.
TEST(XmlFormat, SymbolReferencesHoldSignedGuids)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    doc->symbols_[0].first.guid = 0xCAFEBABEu;  // hero, the image
    doc->symbols_[1].first.guid = 0x12u;        // boom, the sound
    Written w(Save(doc.get(), 1));
    const TiXmlElement* shape = w.Shapes()->FirstChildElement();
    EXPECT_STREQ(shape->Attribute("symbolId"), "-889275714");
    EXPECT_STREQ(w.Shapes()->Parent()->FirstChildElement("SOUND")->Attribute("symbolId"), "18");

    // Saving leaves the references as symbols.
    const bla::SHAPE_SYMBOL* s =
        static_cast<const bla::SHAPE_SYMBOL*>(doc->scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_);
    EXPECT_EQ(s->symbolId, doc->symbols_[0].second.GetPtr());
    EXPECT_EQ(doc->scenes_[0]->layers_[0]->frames_[0]->frame_.sound.symbolId, doc->symbols_[1].second.GetPtr());
}

TEST(XmlFormat, ReferencesResolveByGuid)
{
    ContextScope scope;
    // The image is at position 0 with guid 5 and the sound at position 1 with all 32 bits set,
    // which a signed reference writes as -1.
    const std::string symbols =
        "<SYMBOLS><SYMBOL name=\"img\" symbolType=\"0\" guid=\"5\" fileName=\"a.png\"/>"
        "<SYMBOL name=\"snd\" symbolType=\"2\" guid=\"4294967295\" fileName=\"b.wav\"/></SYMBOLS>";
    auto doc = [&symbols](const char* shapeRef, const char* soundRef) {
        return std::string("<FILE_HEADER>") + symbols +
               "<SCENES><SCENE><LAYERS><LAYER><FRAMES><FRAME><SOUND symbolId=\"" + soundRef + "\"/><SHAPES><SHAPE " +
               kSymbol + "symbolId=\"" + shapeRef +
               "\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    };
    const struct {
        const char* shapeRef;
        const char* soundRef;
        int shapeSymbol;  // table position, -1 none
        int soundSymbol;
    } cases[] = {
        {"5", "-1", 0, 1},   // the sound's guid written signed
        {"-1", "5", 1, -1},  // a frame sound must be a sound; a shape may name any symbol
        {"6", "0", -1, -1},  // unknown ids are no reference
        {"0", "junk", -1, -1},
    };
    for (const auto& c : cases) {
        BOOL ok = FALSE;
        DocPtr d = Load(doc(c.shapeRef, c.soundRef), &ok);
        ASSERT_TRUE(ok);
        const bla::FrameEntry* f = d->scenes_[0]->layers_[0]->frames_[0];
        const bla::SHAPE_SYMBOL* s = static_cast<const bla::SHAPE_SYMBOL*>(f->shapes_[0]->shape_);
        EXPECT_EQ(d->IndexOfSymbol(s->symbolId), c.shapeSymbol) << c.shapeRef;
        EXPECT_EQ(d->IndexOfSymbol(f->frame_.sound.symbolId), c.soundSymbol) << c.soundRef;
        // An index of -1 would also result from a pointer that is not in the table, such as an id
        // left unresolved, so the pointer itself must be null as well.
        if (c.shapeSymbol < 0) {
            EXPECT_EQ(s->symbolId, nullptr);
        }
    }
}

// Only the section names are looked at. The root may have any name, and each element inside a
// section counts as an entry, so A and B are scenes and X and Y are layers. Comments are passed
// over, and a second SCENES section is ignored, which is why C is missing from the count.
TEST(XmlFormat, MissingSectionsAreEmptyAndChildrenAreTakenWhateverTheirNames)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load("<ROOT/>", &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(doc->importLibraries_.empty());
    EXPECT_TRUE(doc->symbols_.empty());
    EXPECT_TRUE(doc->scenes_.empty());

    doc =
        Load("<FILE_HEADER><SCENES><A name=\"one\"/><!-- note --><B name=\"two\"><LAYERS><X/><Y/></LAYERS></B></SCENES>"
             "<SCENES><C/></SCENES></FILE_HEADER>",
             &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(doc->scenes_.size(), 2u);
    EXPECT_EQ(doc->numScenes, 2u);
    EXPECT_STREQ(doc->scenes_[1]->scene_.name, "two");
    EXPECT_EQ(doc->scenes_[1]->layers_.size(), 2u);
    EXPECT_EQ(doc->scenes_[1]->scene_.numLayers, 2u);
}

// The counts 9, 7 and 5 in the attributes are all wrong on purpose. After loading, each count must
// equal the length of its list, here 1, 1 and 2.
TEST(XmlFormat, CountsComeFromTheLists)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc =
        Load("<FILE_HEADER numScenes=\"9\"><SCENES><SCENE><LAYERS><LAYER numFrames=\"7\"><FRAMES>"
             "<FRAME numShapes=\"5\"><SHAPES><SHAPE type=\"1128878592\"/><SHAPE type=\"1296649728\"/></SHAPES></FRAME>"
             "</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>",
             &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->numScenes, 1u);
    EXPECT_EQ(doc->numSymbols, 0u);
    EXPECT_EQ(doc->scenes_[0]->scene_.numLayers, 1u);
    EXPECT_EQ(doc->scenes_[0]->layers_[0]->layer_.numFrames, 1u);
    EXPECT_EQ(doc->scenes_[0]->layers_[0]->frames_[0]->frame_.numShapes, 2u);
    EXPECT_EQ(doc->scenes_[0]->layers_[0]->frames_[0]->shapes_[1]->shape_->type, bla::SHAPE_TYPE_LINE);
}

// Each symbol is told to load its file exactly once. A missing fileName is passed on as an empty
// name and does not by itself fail the load.
TEST(XmlFormat, SymbolsLoadTheirMedia)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr doc = Load("<FILE_HEADER><SYMBOLS><SYMBOL name=\"a\" symbolType=\"0\" fileName=\"hero.png\"/>"
                      "<SYMBOL name=\"b\" symbolType=\"0\"/></SYMBOLS></FILE_HEADER>",
                      &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(doc->symbols_.size(), 2u);
    EXPECT_EQ(doc->numSymbols, 2u);
    const TestImage* a = dynamic_cast<const TestImage*>(doc->symbols_[0].second.GetPtr());
    const TestImage* b = dynamic_cast<const TestImage*>(doc->symbols_[1].second.GetPtr());
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->GetName(), "a");
    EXPECT_EQ(a->loaded_, (std::vector<std::string> {"hero.png"}));
    EXPECT_EQ(b->loaded_, (std::vector<std::string> {""}));
}

// Each case must fail as a whole, whether the text does not parse, or it parses but holds a value
// that cannot be used. Without imports, libraryIdx 1 is already past the end.
TEST(XmlFormat, LoadFailures)
{
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"empty file", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"plain text", "hello world"},
        {"unclosed root", "<FILE_HEADER><SCENES>"},
        {"mismatched end tag", "<FILE_HEADER></SCENES>"},
        {"unknown shape type",
         "<FILE_HEADER><SCENES><SCENE><LAYERS><LAYER><FRAMES><FRAME><SHAPES>"
         "<SHAPE type=\"1\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>"},
        {"shape without type",
         "<FILE_HEADER><SCENES><SCENE><LAYERS><LAYER><FRAMES><FRAME><SHAPES>"
         "<SHAPE x=\"1\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>"},
        {"symbol type 3", "<FILE_HEADER><SYMBOLS><SYMBOL name=\"a\" symbolType=\"3\"/></SYMBOLS></FILE_HEADER>"},
        {"library index past the imports",
         "<FILE_HEADER><SYMBOLS><SYMBOL name=\"a\" symbolType=\"0\" libraryIdx=\"1\"/></SYMBOLS></FILE_HEADER>"},
        {"movie clip without a scene",
         "<FILE_HEADER><SYMBOLS><SYMBOL name=\"a\" symbolType=\"1\"/></SYMBOLS></FILE_HEADER>"},
        {"media that cannot load",
         "<FILE_HEADER><SYMBOLS><SYMBOL name=\"a\" symbolType=\"0\" fileName=\"missing.png\"/></SYMBOLS></FILE_HEADER>"},
        {"import that cannot load",
         "<FILE_HEADER><IMPORT_LIBRARIES><IMPORT_LIBRARY fileName=\"nowhere.xml\"/></IMPORT_LIBRARIES>"
         "<SYMBOLS><SYMBOL name=\"a\" symbolType=\"0\" libraryIdx=\"1\"/></SYMBOLS></FILE_HEADER>"},
    };
    for (const auto& c : cases) {
        ContextScope scope;
        BOOL ok = TRUE;
        DocPtr doc = Load(c.text, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

// The second scene has a good circle before the shape that fails, yet neither the circle nor its
// layer and scene may remain. Scenes finished earlier stay in the document, which Load hands back
// even when ok is FALSE.
TEST(XmlFormat, FailedSceneKeepsNothingOfIt)
{
    ContextScope scope;
    BOOL ok = TRUE;
    DocPtr doc = Load("<FILE_HEADER><SCENES><SCENE name=\"good\"/><SCENE><LAYERS><LAYER><FRAMES><FRAME><SHAPES>"
                      "<SHAPE type=\"1128878592\"/><SHAPE type=\"2\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS>"
                      "</SCENE></SCENES></FILE_HEADER>",
                      &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(doc->scenes_.size(), 1u);
    EXPECT_STREQ(doc->scenes_[0]->scene_.name, "good");
}

// Loading into a scene that already has layers adds the new ones behind them and takes over the
// new name. Only the new references are looked up by guid. Those of the earlier layers are already
// symbol pointers and must not be treated as ids again.
TEST(XmlFormat, LoadSceneAppendsLayersAndKeepsEarlierReferences)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    bla::SceneEntry* scene = doc->scenes_[0];
    const size_t before = scene->layers_.size();
    bla::ISymbol* hero = doc->symbols_[0].second.GetPtr();
    // The XML below refers to the hero by this number, so it must be set before the scene is
    // loaded.
    doc->symbols_[0].first.guid = 77;

    TiXmlDocument xml;
    xml.Parse("<SCENE name=\"again\"><LAYERS><LAYER name=\"extra\"><FRAMES><FRAME><SHAPES>"
              "<SHAPE type=\"1398361344\" symbolId=\"77\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE>");
    ASSERT_TRUE(bla::LoadSceneXML(doc.get(), xml.RootElement(), scene));
    ASSERT_EQ(scene->layers_.size(), before + 1);
    EXPECT_EQ(scene->scene_.numLayers, before + 1);
    EXPECT_STREQ(scene->scene_.name, "again");
    EXPECT_STREQ(scene->layers_[before]->layer_.name, "extra");
    EXPECT_EQ(static_cast<bla::SHAPE_SYMBOL*>(scene->layers_[before]->frames_[0]->shapes_[0]->shape_)->symbolId, hero);
    EXPECT_EQ(static_cast<bla::SHAPE_SYMBOL*>(scene->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId, hero);
    EXPECT_EQ(scene->layers_[0]->frames_[0]->frame_.sound.symbolId, doc->symbols_[1].second.GetPtr());

    // The first layer here is good and the second is not. Both must be dropped, so the scene keeps
    // the number of layers it had before the call.
    TiXmlDocument bad;
    bad.Parse("<SCENE><LAYERS><LAYER/><LAYER><FRAMES><FRAME><SHAPES><SHAPE type=\"9\"/></SHAPES></FRAME></FRAMES>"
              "</LAYER></LAYERS></SCENE>");
    EXPECT_FALSE(bla::LoadSceneXML(doc.get(), bad.RootElement(), scene));
    EXPECT_EQ(scene->layers_.size(), before + 1);
}

// The sample needs far more than 64 bytes, so the buffer runs full partway through, and SaveFile
// must return this as a failure instead of reporting success for a cut-off document.
TEST(XmlFormat, ShortWriteFailsTheSave)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    boo::CFileBuffer small(new unsigned char[64], 64);
    EXPECT_FALSE(bla::SaveFile(&small, doc.get(), 1));
}

TEST(XmlFormat, ByteOrderMarkIsAccepted)
{
    ContextScope scope;
    BOOL ok = FALSE;
    // The mark stands before the declaration, where the parser would otherwise expect the first
    // tag. The escape \xBF ends at the following <, which is not a hexadecimal digit.
    DocPtr doc = Load("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<FILE_HEADER fps=\"60\"/>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc->fps, 60.0f);
}

// GoogleTest runs suites whose names end in DeathTest before the others. The save must stop at an
// assertion instead of writing an index for a symbol that the table does not hold.
TEST(XmlFormatDeathTest, SavingAReferenceOutsideTheTableIsAPrecondition)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    bla::CBaseSymbolMovieClip stranger;
    static_cast<bla::SHAPE_SYMBOL*>(doc->scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId = &stranger;
    // The statement runs in a child process, so the test itself goes on. The pattern matches both
    // the source path and the asserted condition, so moving that file or renaming idx means
    // changing it here too.
    EXPECT_DEATH(Save(doc.get(), 1), "Classes/bla/Bla.*idx >= 0");
}
