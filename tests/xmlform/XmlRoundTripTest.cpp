// The XML form holds the same document as the binary form: documents survive
// every path between the forms and the model.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"

using namespace xmltest;

// Takes documents through Save and Load along different routes and compares what arrives. Save
// with 0 gives the binary form and with 1 the XML form; Load accepts either. Results are compared
// as Describe texts, as saved XML, or field by field where the two forms differ on purpose.
// Documents with imports also need their library in files_ of the ContextScope, and there the
// identity of the symbol objects is checked as well.
TEST(XmlRoundTrip, XmlAndBinaryGiveTheSameRecords)
{
    // Declared before the documents, so it is destroyed after them and outlives everything loaded
    // within it.
    ContextScope scope;
    DocPtr sample = MakeSample();
    BOOL okBinary = FALSE, okXml = FALSE;
    DocPtr fromBinary = Load(Save(sample.get(), 0), &okBinary);
    DocPtr fromXml = Load(Save(sample.get(), 1), &okXml);
    ASSERT_TRUE(okBinary);
    ASSERT_TRUE(okXml);
    EXPECT_EQ(Describe(fromXml.get(), true), Describe(fromBinary.get(), true));
    // Two empty descriptions would be equal as well; this makes sure the text really contains a
    // reference to a symbol.
    EXPECT_NE(Describe(fromXml.get()).find("symbol #0"), std::string::npos);
}

TEST(XmlRoundTrip, RadiusSurvivesAndReservedWordComesBackAsZero)
{
    ContextScope scope;
    DocPtr sample = MakeSample();
    bla::FrameEntry* frame = sample->scenes_[0]->layers_[1]->frames_[0];
    // 12.5 is exact as a float and fits in the six digits the XML form writes, so both routes can
    // be compared with ==.
    static_cast<bla::SHAPE_CIRCLE*>(frame->shapes_[0]->shape_)->radius = 12.5f;
    frame->frame_.sound.reserved = 0xDEADu;
    BOOL ok = FALSE;
    DocPtr viaBinary = Load(Save(sample.get(), 0), &ok);
    ASSERT_TRUE(ok);
    DocPtr viaXml = Load(Save(sample.get(), 1), &ok);
    ASSERT_TRUE(ok);
    const bla::FrameEntry* b = viaBinary->scenes_[0]->layers_[1]->frames_[0];
    const bla::FrameEntry* x = viaXml->scenes_[0]->layers_[1]->frames_[0];
    EXPECT_EQ(static_cast<const bla::SHAPE_CIRCLE*>(b->shapes_[0]->shape_)->radius, 12.5f);
    EXPECT_EQ(b->frame_.sound.reserved, 0xDEADu);
    EXPECT_EQ(static_cast<const bla::SHAPE_CIRCLE*>(x->shapes_[0]->shape_)->radius, 12.5f);
    // The reserved word is where the forms differ: binary carries it through, while XML has no
    // place for it and the reader leaves zero. Data put there is lost on the way through XML.
    EXPECT_EQ(x->frame_.sound.reserved, 0u);
}

TEST(XmlRoundTrip, XmlThroughTheModelIsUnchanged)
{
    ContextScope scope;
    DocPtr sample = MakeSample();
    const std::string xml = Save(sample.get(), 1);
    BOOL ok = FALSE;
    DocPtr read = Load(xml, &ok);
    ASSERT_TRUE(ok);
    // Comparing the saved text instead of the records also covers the order of attributes and the
    // format of numbers.
    EXPECT_EQ(Save(read.get(), 1), xml);
}

TEST(XmlRoundTrip, XmlThroughBinaryIsUnchanged)
{
    ContextScope scope;
    DocPtr sample = MakeSample();
    const std::string xml = Save(sample.get(), 1);
    BOOL ok = FALSE;
    DocPtr fromXml = Load(xml, &ok);
    ASSERT_TRUE(ok);
    // The route is XML, model, binary, model, XML. An equal text at the end means the binary form
    // keeps everything the XML form writes.
    DocPtr fromBinary = Load(Save(fromXml.get(), 0), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Save(fromBinary.get(), 1), xml);
}

TEST(XmlRoundTrip, TheFixtureReadsBackToTheSample)
{
    ContextScope scope;
    BOOL ok = FALSE;
    DocPtr fixture = Load(Fixture("sample.xml"), &ok);
    ASSERT_TRUE(ok);
    DocPtr sample = MakeSample();
    // The fixture has fixed guids, so the sample is given the same ones before it is saved: 0x101
    // for the second symbol, 0x102 for a third.
    for (size_t i = 0; i < sample->symbols_.size(); ++i)
        sample->symbols_[i].first.guid = 0x100u + static_cast<DWORD>(i);
    // Has to follow the loop, which has just set this entry to 0x100. The value is above 2^31 - 1,
    // so it also shows that a guid is not cut down to the signed range.
    sample->symbols_[0].first.guid = 0xCAFEBABEu;
    DocPtr reread = Load(Save(sample.get(), 0), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Describe(fixture.get(), true), Describe(reread.get(), true));
}

TEST(XmlRoundTrip, FloatsKeepSixSignificantDigits)
{
    ContextScope scope;
    DocPtr doc(new bla::BlaData());
    // Has seven significant digits, one more than is kept, and so comes back as 0.123457.
    doc->fps = 0.1234567f;
    doc->rcBack = boo::TSRECT<float>(1234567.0f, -9.87654321f, 1e-7f, 3.0f);
    BOOL ok = FALSE;
    DocPtr read = Load(Save(doc.get(), 1), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read->fps, 0.123457f);
    // The limit applies to large numbers too: 1234567 is rounded in its last digit to 1234570, so
    // whole numbers beyond six digits change.
    EXPECT_EQ(read->rcBack.x, 1234570.0f);
    EXPECT_EQ(read->rcBack.y, -9.87654f);
    // Significant digits are counted, not decimal places; with six decimals this value would
    // become zero.
    EXPECT_EQ(read->rcBack.width, 1e-7f);
    EXPECT_EQ(read->rcBack.height, 3.0f);
}

TEST(XmlRoundTrip, GuidsAreAssignedOnceAndKept)
{
    ContextScope scope;
    DocPtr doc = MakeSample();
    // Called for its side effect: saving gives the symbols of this document their guids, so it
    // changes the document it writes.
    Save(doc.get(), 1);
    std::vector<DWORD> first;
    for (const bla::SymbolEntry& e : doc->symbols_) {
        EXPECT_NE(e.first.guid, 0u);
        first.push_back(e.first.guid);
    }
    // Added after the first save, so the second one must find a guid for this symbol alone.
    AddSymbol(doc.get(), bla::SYMBOL_TYPE_IMAGE, "later", "later.png");
    Save(doc.get(), 1);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(doc->symbols_[i].first.guid, first[i]);
    const DWORD added = doc->symbols_.back().first.guid;
    EXPECT_NE(added, 0u);
    // The new guid must differ from those already given out, since shapes refer to symbols by it.
    for (DWORD g : first)
        EXPECT_NE(added, g);

    BOOL ok = FALSE;
    DocPtr read = Load(Save(doc.get(), 1), &ok);
    ASSERT_TRUE(ok);
    for (size_t i = 0; i < doc->symbols_.size(); ++i)
        EXPECT_EQ(read->symbols_[i].first.guid, doc->symbols_[i].first.guid);
}

TEST(XmlRoundTrip, ImportLibrariesShareTheirSymbols)
{
    ContextScope scope;
    // The library: an image and a clip that uses it.
    DocPtr library(new bla::BlaData());
    // The order of the two calls matters below: tree becomes symbol 0 of the library and forest
    // symbol 1.
    bla::ISymbol* tree = AddSymbol(library.get(), bla::SYMBOL_TYPE_IMAGE, "tree", "tree.png");
    bla::ISymbol* forest = AddSymbol(library.get(), bla::SYMBOL_TYPE_MOVIECLIP, "forest");
    bla::SceneEntry* forestScene = static_cast<bla::CBaseSymbolMovieClip*>(forest)->GetSceneEntry();
    static_cast<bla::SHAPE_SYMBOL*>(
        AddShape(AddFrame(AddLayer(forestScene, "trees"), "", 3), bla::SHAPE_TYPE_SYMBOL, "t")->shape_)
        ->symbolId = tree;
    // The library is stored under the name the import uses. Destroying the object afterwards means
    // that the import can only come from this text.
    scope.Get().files_["lib.xml"] = Save(library.get(), 1);
    library.reset();

    // libraryIdx counts from 1, so 1 means the first import, and "own" has none because it belongs
    // to this document. The shape's symbolId of 3 is the guid this document gives to forest, not a
    // position in the list.
    std::string text =
        "<FILE_HEADER><IMPORT_LIBRARIES><IMPORT_LIBRARY fileName=\"lib.xml\"/></IMPORT_LIBRARIES>"
        "<SYMBOLS><SYMBOL name=\"forest\" symbolType=\"1\" libraryIdx=\"1\" guid=\"3\"><SCENE/></SYMBOL>"
        "<SYMBOL name=\"own\" symbolType=\"0\" guid=\"4\" fileName=\"own.png\"/></SYMBOLS>"
        "<SCENES><SCENE name=\"main\"><LAYERS><LAYER><FRAMES><FRAME length=\"1\"><SHAPES>"
        "<SHAPE type=\"1398361344\" symbolId=\"3\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES>"
        "</FILE_HEADER>";
    BOOL ok = FALSE;
    DocPtr doc = Load(text, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(doc->importLibraries_.size(), 1u);
    EXPECT_EQ(doc->numImportLibraries, 1u);
    // The document stores a handle, and the manager turns it into the library. The plain pointer
    // is not owned here and must not be deleted.
    bla::BlaData* lib = bla::GetBlaRsrcMgr()->Get(doc->importLibraries_[0]);
    ASSERT_NE(lib, nullptr);
    bla::ISymbol* shared = doc->symbols_[0].second.GetPtr();
    // The same object, not a copy: a change to the symbol would be seen by both documents.
    EXPECT_EQ(shared, lib->symbols_[1].second.GetPtr());
    // The imported clip's body in this file is not read into the library's clip.
    EXPECT_EQ(static_cast<bla::CBaseSymbolMovieClip*>(shared)->GetSceneEntry()->layers_.size(), 1u);
    EXPECT_EQ(static_cast<bla::SHAPE_SYMBOL*>(doc->scenes_[0]->layers_[0]->frames_[0]->shapes_[0]->shape_)->symbolId,
              shared);

    // Written back, the import keeps its name and the imported clip's body may
    // use symbols this document does not list (written as none).
    const std::string again = Save(doc.get(), 1);
    EXPECT_NE(again.find("<IMPORT_LIBRARY fileName=\"lib.xml\" />"), std::string::npos);
    DocPtr reread = Load(again, &ok);
    ASSERT_TRUE(ok);
    // The first document is still alive and keeps the library loaded, so the second reaches the
    // very same clip.
    EXPECT_EQ(reread->symbols_[0].second.GetPtr(), shared);
    EXPECT_EQ(Save(reread.get(), 1), again);
    DocPtr viaBinary = Load(Save(reread.get(), 0), &ok);
    ASSERT_TRUE(ok);
    // A trip through the binary form must keep the import and its name too, or this text would
    // differ.
    EXPECT_EQ(Save(viaBinary.get(), 1), again);
}

TEST(XmlRoundTrip, ImportNamesAreWrittenWithoutDirectories)
{
    ContextScope scope;
    DocPtr library(new bla::BlaData());
    AddSymbol(library.get(), bla::SYMBOL_TYPE_IMAGE, "tree", "tree.png");
    // The file exists only under its full path, so the load has to ask for exactly that name. The
    // saved text, which holds the bare name, is therefore not loaded back in this scope.
    scope.Get().files_["media/libs/lib.xml"] = Save(library.get(), 1);
    BOOL ok = FALSE;
    DocPtr doc =
        Load("<FILE_HEADER><IMPORT_LIBRARIES><IMPORT_LIBRARY fileName=\"media/libs/lib.xml\"/></IMPORT_LIBRARIES>"
             "<SYMBOLS><SYMBOL name=\"tree\" libraryIdx=\"1\"/></SYMBOLS></FILE_HEADER>",
             &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(Save(doc.get(), 1).find("<IMPORT_LIBRARY fileName=\"lib.xml\" />"), std::string::npos);
}

// The body of an imported symbol is read as the symbol's own would be, so that
// it fails the load in the same cases, but never into the library's symbol.
TEST(XmlRoundTrip, ImportedBodiesAreCheckedButLeftToTheirLibrary)
{
    // The cases separate what matters in a body that is going to be discarded: some child element
    // must be there, whatever its name, and its shapes must be of known kinds.
    const struct {
        const char* what;
        const char* body;  // the imported clip's SYMBOL content
        bool loads;
    } cases[] = {
        {"a scene of its own", "<SCENE name=\"copy\"><LAYERS><LAYER/><LAYER/></LAYERS></SCENE>", true},
        {"an empty scene", "<SCENE/>", true},
        {"a scene under another name (first child element)", "<TIMELINE/>", true},
        {"no scene element", "", false},
        {"a shape of an unknown kind",
         "<SCENE><LAYERS><LAYER><FRAMES><FRAME><SHAPES><SHAPE type=\"7\"/></SHAPES></FRAME></FRAMES>"
         "</LAYER></LAYERS></SCENE>",
         false},
    };
    for (const auto& c : cases) {
        ContextScope scope;
        DocPtr library(new bla::BlaData());
        AddSymbol(library.get(), bla::SYMBOL_TYPE_IMAGE, "tree", "tree.png");
        bla::ISymbol* forest = AddSymbol(library.get(), bla::SYMBOL_TYPE_MOVIECLIP, "forest");
        // Gives the library's clip exactly one layer. The first case's body has two, so reading it
        // into this clip would show in the layer count.
        AddLayer(static_cast<bla::CBaseSymbolMovieClip*>(forest)->GetSceneEntry(), "trees");
        scope.Get().files_["lib.xml"] = Save(library.get(), 1);
        library.reset();

        // Both symbols are imported, and the image names other.png where the library has tree.png,
        // so a file name taken from the wrong side can be told apart.
        const std::string text = std::string("<FILE_HEADER><IMPORT_LIBRARIES><IMPORT_LIBRARY fileName=\"lib.xml\"/>"
                                             "</IMPORT_LIBRARIES><SYMBOLS>"
                                             "<SYMBOL name=\"tree\" symbolType=\"0\" libraryIdx=\"1\" guid=\"2\" "
                                             "fileName=\"other.png\"/>"
                                             "<SYMBOL name=\"forest\" symbolType=\"1\" libraryIdx=\"1\" guid=\"3\">") +
                                 c.body + "</SYMBOL></SYMBOLS></FILE_HEADER>";
        BOOL ok = !c.loads;
        DocPtr doc = Load(text, &ok);
        EXPECT_EQ(ok != FALSE, c.loads) << c.what;
        if (!c.loads)
            continue;
        ASSERT_EQ(doc->symbols_.size(), 2u) << c.what;
        bla::BlaData* lib = bla::GetBlaRsrcMgr()->Get(doc->importLibraries_[0]);
        ASSERT_NE(lib, nullptr);
        // The library's clip keeps its one layer and its image its one load.
        const bla::ISymbol* clip = doc->symbols_[1].second.GetPtr();
        EXPECT_EQ(clip, lib->symbols_[1].second.GetPtr()) << c.what;
        EXPECT_EQ(static_cast<const bla::CBaseSymbolMovieClip*>(clip)->GetSceneEntry()->layers_.size(), 1u) << c.what;
        // The cast yields null if the symbol is not the test's image class, which the next check
        // catches before its list of loads is used.
        const TestImage* image = dynamic_cast<const TestImage*>(doc->symbols_[0].second.GetPtr());
        ASSERT_NE(image, nullptr);
        // One entry means one load: a second load of the image, or one of other.png, would appear
        // in this list.
        EXPECT_EQ(image->loaded_, (std::vector<std::string> {"tree.png"})) << c.what;
        EXPECT_EQ(image->GetFileName(), std::string("tree.png")) << c.what;
    }
}
