// The demo through the XML form: converted to XML and back, it draws the same
// pictures as the original, circles included, and the XML form plays as it is.
#include <gtest/gtest.h>

#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

const std::string kDemo = std::string(VELMORA_BINARY_DIR) + "/demo/package";

TEST(DemoForms, BinaryToXmlToBinaryDrawsTheSamePictures)
{
    if (!Exists(kBlatool) || !Exists(kVelmora) || !Exists(kDemo + "/velmora.bla"))
        GTEST_SKIP() << "blatool, velmora and the demo package are not built";
    Scratch dir;
    for (const char* copy : {"xml", "binary"})
        ASSERT_EQ(system(("cp -r '" + kDemo + "' '" + (dir / copy) + "'").c_str()), 0);
    for (const char* form : {"--xml", "--readable"}) {
        const std::string xml = dir / "xml/velmora.bla";
        ASSERT_EQ(Blatool({"convert", kDemo + "/velmora.bla", xml, form}, dir.Path()).status, 0) << form;
        ASSERT_EQ(ReadFile(xml).find("<?xml"), 0u);
        const Outcome back = Blatool({"convert", xml, dir / "binary/velmora.bla", "--binary"}, dir.Path());
        ASSERT_EQ(back.status, 0) << back.err;
        // The demo's values are exact in six digits: the round trip gives
        // the original bytes.
        EXPECT_EQ(ReadFile(dir / "binary/velmora.bla"), ReadFile(kDemo + "/velmora.bla")) << form;

        std::vector<platform::RgbaPicture> shots;
        for (const std::string& package : {kDemo, dir / "xml", dir / "binary"}) {
            const std::string shot = dir / "shot.png";
            const Outcome play =
                Exec(kVelmora, {"--headless", "--frames", "90", "--shot", "90:" + shot, package}, dir.Path());
            ASSERT_EQ(play.status, 0) << package << ": " << play.err;
            shots.push_back(ReadPng(shot));
        }
        EXPECT_EQ(shots[1].pixels, shots[0].pixels) << form << ": the XML form";
        EXPECT_EQ(shots[2].pixels, shots[0].pixels) << form << ": back in the binary form";

        // The sun's circle of radius 28 about (410, 56) is in the picture.
        bool sun = false;
        for (int dx = -2; dx <= 2 && !sun; ++dx) {
            const unsigned char* p = shots[0].At(410 + 28 + dx, 56);
            sun = p[0] > 190 && p[1] > 120 && p[1] < 210 && p[2] < 140;
        }
        EXPECT_TRUE(sun) << form;
    }
}

}  // namespace
