// A document saved from the same input is the same bytes on every host: x86-64,
// arm64 and armhf builds each compare what they write with one stored copy
// (fixtures/same_bytes.bla and .xml), so the three agree with each other. The
// input holds what differs between these machines when code gets it wrong:
// colours and ids above 0x7FFFFFFF, negative fields, fractional and extreme
// floats, bytes above 0x7F in names, text and raw data (char is unsigned on
// ARM), and ids drawn by the C library's generator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DocTestSupport.h"

using namespace bla;
using doctest::Bytes;

namespace {

const std::string kFixtures = std::string(VELMORA_TEST_DATA) + "/documents/fixtures/";

void Build(BlaData& data)
{
    data.fps = 29.97f;
    data.frameRate = 0.1f;
    data.rcBack = boo::TSRECT<float>(-0.5f, 1e-7f, 1920.25f, FLT_MAX);
    data.clrBack = 0xFEDCBA98u;
    doctest::TestImage* image = doctest::AddSymbol<doctest::TestImage>(data, "h\xE9ros");
    image->fileName_ = "media/image/h\xE9ros.png";
    doctest::TestSound* sound = doctest::AddSymbol<doctest::TestSound>(data, "jump", 0x80000001u);
    sound->fileName_ = "jump.wav";
    doctest::TestClip* clip = doctest::AddSymbol<doctest::TestClip>(data, "walk");
    FrameEntry* inClip = doctest::AddFrame(*doctest::AddLayer(clip->sceneEntry_, "body"), "step", 3);
    doctest::AddInstance(*inClip, image)->rcClip = boo::TSRECT<float>(0.125f, -8, 8, 1.0f / 3.0f);

    SceneEntry* scene = new SceneEntry();
    doctest::SetName(scene->scene_.name, sizeof(scene->scene_.name), "main");
    data.scenes_.push_back(scene);
    LayerEntry* layer = doctest::AddLayer(*scene, "stage");
    FrameEntry* frame = doctest::AddFrame(*layer, "start", 0xFFFFFFFFu);
    frame->frame_.motionTweenType = -1;
    frame->frame_.motionTweenSpeed = -100;
    frame->frame_.sound.symbolId = sound;
    frame->frame_.sound.looping = 0xFFFFFFFFu;
    frame->frame_.sound.pan = 0x80000000u;
    frame->motionTweenData_ = {0x00, 0x7F, 0x80, 0xFF};
    frame->script_ = "trace(\"caf\xC3\xA9\") -- \xFF";

    SHAPE_SYMBOL* hero = doctest::AddInstance(*frame, clip);
    hero->x = -123.456f;
    hero->y = 1e30f;
    hero->xScale = -0.0f;
    hero->rotateAngle = 359.99f;
    hero->alphaDepth = 0.3f;
    hero->colorValue = 0xFF112233u;
    hero->hide = 0xFF;
    hero->blendType = 0x80;
    hero->rotateOrigin = boo::TPOINT<float>(-2.5f, 3.75f);
    doctest::SetName(hero->name, sizeof(hero->name), "\xC3\xBC\xFF");
    SHAPE_LINE* line = doctest::AddShape<SHAPE_LINE>(*frame, SHAPE_TYPE_LINE);
    line->cx = 5.5f;
    line->cy = -5.25f;
    line->thickness = 0xFFFFFFFFu;
    line->color = 0x80FF00FFu;
    line->fillColor = 0xFFFFFFFFu;
    SHAPE_POLYLINE* poly = doctest::AddShape<SHAPE_POLYLINE>(*frame, SHAPE_TYPE_POLYLINE);
    poly->numPts = 2;
    frame->shapes_.back()->rawData_ = {0x00, 0x00, 0x80, 0xBF, 0xFF, 0xFF, 0x7F, 0x7F,
                                       0x01, 0x00, 0x00, 0x80, 0xCD, 0xCC, 0xCC, 0x3D};
    SHAPE_LABEL* label = doctest::AddShape<SHAPE_LABEL>(*frame, SHAPE_TYPE_LABEL);
    doctest::SetName(label->fontName, sizeof(label->fontName), "caf\xE9");
    label->fontSize = 0x80000000u;
    label->textAlign = 2;
    label->color = 0xC0000000u;
    frame->shapes_.back()->rawData_ = {'H', 0xE9, 0xFF, 0x80, 0};
    doctest::AddShape<SHAPE_CIRCLE>(*frame, SHAPE_TYPE_CIRCLE)->radius = 7.0f / 3.0f;
    doctest::AddFrame(*layer, "", 2);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SameBytes : public ::testing::Test {
protected:
    SameBytes() : scoped(&context) { }
    doctest::TestContext context;
    doctest::ScopedContext scoped;
};

}  // namespace

TEST_F(SameBytes, SavedDocumentsMatchTheStoredCopies)
{
    for (int asXml : {0, 1}) {
        const std::string path = kFixtures + (asXml ? "same_bytes.xml" : "same_bytes.bla");
        // The generator's sequence from a fixed seed is the same everywhere,
        // so are the ids drawn for the symbols saved without one.
        srand48(20261225);
        BlaData data;
        Build(data);
        const Bytes saved = doctest::Save(data, asXml);
        const char* update = getenv("VELMORA_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
            continue;
        }
        const Bytes stored = ReadFile(path);
        ASSERT_FALSE(stored.empty()) << path << " is missing (VELMORA_UPDATE_GOLDEN=1 writes it)";
        ASSERT_EQ(stored.size(), saved.size()) << path;
        for (size_t i = 0; i < saved.size(); ++i)
            ASSERT_EQ(int(stored[i]), int(saved[i])) << path << ": first difference at byte " << i;
        // Both ids the generator drew are in the file, the stored one kept.
        EXPECT_NE(0u, data.symbols_[0].first.guid);
        EXPECT_EQ(0x80000001u, data.symbols_[1].first.guid);
        EXPECT_NE(0u, data.symbols_[2].first.guid);
    }
}

// The stored copies, written on another host, load here and save back to the
// same bytes: the binary copy in both forms, the XML copy (whose floats keep
// six significant digits) in its own form.
TEST_F(SameBytes, StoredCopiesLoadAndSaveBackUnchanged)
{
    const Bytes binary = ReadFile(kFixtures + "same_bytes.bla");
    const Bytes xml = ReadFile(kFixtures + "same_bytes.xml");
    ASSERT_FALSE(binary.empty());
    ASSERT_FALSE(xml.empty());
    {
        BlaData data;
        ASSERT_TRUE(doctest::Load(binary, data));
        EXPECT_EQ(binary, doctest::Save(data, 0));
        EXPECT_EQ(xml, doctest::Save(data, 1));
        const FrameEntry* frame = data.scenes_.at(0)->layers_.at(0)->frames_.at(0);
        EXPECT_EQ(7.0f / 3.0f, static_cast<const SHAPE_CIRCLE*>(frame->shapes_.at(4)->shape_)->radius);
        EXPECT_EQ(FLT_MAX, data.rcBack.height);
    }
    BlaData data;
    ASSERT_TRUE(doctest::Load(xml, data));
    EXPECT_EQ(xml, doctest::Save(data, 1));
    const FrameEntry* frame = data.scenes_.at(0)->layers_.at(0)->frames_.at(0);
    EXPECT_EQ(-100, frame->frame_.motionTweenSpeed);
    EXPECT_EQ(0xFF112233u, frame->shapes_.at(0)->shape_->colorValue);
    EXPECT_STREQ("\xC3\xBC\xFF", frame->shapes_.at(0)->shape_->name);
    EXPECT_EQ(0x80000000u, static_cast<const SHAPE_LABEL*>(frame->shapes_.at(3)->shape_)->fontSize);
    EXPECT_EQ((std::vector<BYTE> {'H', 0xE9, 0xFF, 0x80, 0}), frame->shapes_.at(3)->rawData_);
}
