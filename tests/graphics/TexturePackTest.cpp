/*
 * Writes small property lists and pack lists into a scratch content folder, loads them through
 * TexturePack, and checks the stored entries, the frames and the lookup by name. The string
 * builders fit into one another: frame dictionaries go into the frames element, the metadata
 * stands beside it, and the fixture writes the text to a fixed path and loads it from there.
 * Malformed texts run as a parameterised suite with a recording log in place, so a refusal is
 * judged by its return value, the absence of entries and its log line. The fixture sets the
 * content folder and drawing context before a test body and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "GraphicsTestSupport.h"
#include "TexturePack.h"

namespace {

// Builds one frame's key and dictionary. An empty argument drops its key altogether, which is how
// a case makes a frame that lacks a value. The extra text goes in unescaped between offset and
// sourceColorRect, so a case can add an unrelated key there, or pass an empty frame and supply its
// own broken frame element instead.
std::string FrameDict(const std::string& name, const std::string& frame, const std::string& offset,
                      const std::string& sourceColor, const std::string& sourceSize, const std::string& extra = "")
{
    std::string s = "<key>" + name + "</key><dict>";
    if (!frame.empty())
        s += "<key>frame</key><string>" + frame + "</string>";
    if (!offset.empty())
        s += "<key>offset</key><string>" + offset + "</string>";
    s += extra;
    if (!sourceColor.empty())
        s += "<key>sourceColorRect</key><string>" + sourceColor + "</string>";
    if (!sourceSize.empty())
        s += "<key>sourceSize</key><string>" + sourceSize + "</string>";
    return s + "</dict>";
}

// A complete frame that ends at x = 10 + 30 = 40 and y = 20 + 40 = 60, so it lies on a 64 by 64
// page as well as on a larger one. Tests that expect this frame to be kept depend on that.
std::string GoodFrame(const std::string& name)
{
    return FrameDict(name, "{{10,20},{30,40}}", "{1,-2}", "{{5,6},{30,40}}", "{64,48}");
}

// The metadata argument is a whole key and dictionary pair placed after the frames, as their
// sibling; an empty string leaves the pack without metadata.
std::string Plist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames + "</dict>" + metadata + "</dict></plist>";
}

// Both values are inserted as given, so a case can pass a size that is not of the form {w,h}.
std::string Metadata(const std::string& file, const std::string& size)
{
    return "<key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>" +
           file +
           "</string>"
           "<key>size</key><string>" +
           size + "</string></dict>";
}

class TexturePackTest : public ::testing::Test {
protected:
    TexturePackTest() : dir("packs")
    {
        // Paths are looked up below this folder from here on, so it has to be set before any pack
        // is added. The file written as media/imagepack/p.plist is the one loaded as
        // /media/imagepack/p.plist.
        gfxtest::UseContentFolder(dir.Path());
        bla::SetContext(&context);
    }
    ~TexturePackTest() override
    {
        // The destructor body runs before the members are destroyed, so the shared pointer is
        // cleared while the context it refers to still exists.
        bla::SetContext(nullptr);
        gfxtest::UseContentFolder("");
    }

    // Each call writes to the same path, while the pack keeps the entries of earlier calls. A test
    // that loads several texts must therefore expect entries to add up. The result is that of
    // AddPack, unchanged.
    BOOL Add(const std::string& text, const char* root = "ui/")
    {
        dir.Write("media/imagepack/p.plist", text);
        return pack.AddPack("/media/imagepack/p.plist", root);
    }

    // Members are destroyed in reverse order: the pack goes first, then the context, and the
    // scratch folder last.
    gfxtest::ScratchDir dir;
    gfxtest::TestContext context;
    TexturePack pack;
};

}  // namespace

TEST_F(TexturePackTest, ReadsFramesAndMetadata)
{
    // The second frame carries a rotated key that none of the checks use; a key beyond the
    // required ones must not make the frame fail.
    const std::string frames = GoodFrame("a.png") + FrameDict("b.png", "{{0,0},{8,9}}", "{0,0}", "{{0,0},{8,9}}",
                                                              "{8,9}", "<key>rotated</key><false/>");
    ASSERT_TRUE(Add(Plist(frames, Metadata("atlas.png", "{256,128}"))));
    // An ASSERT leaves the test at once, so the element access below is not reached with an empty
    // container.
    ASSERT_EQ(1u, pack.m_vEntry.size());
    const TexturePack::ENTRY& e = pack.m_vEntry[0];
    EXPECT_EQ("/media/imagepack/p.plist", e.path);
    EXPECT_EQ("ui/", e.root);
    EXPECT_EQ("atlas.png", e.textureFileName);
    EXPECT_EQ(256, e.width);
    EXPECT_EQ(128, e.height);
    ASSERT_EQ(2u, e.frames.size());
    const TexturePack::FRAME& a = e.frames[0];
    EXPECT_EQ("a.png", a.name);
    EXPECT_EQ(10, a.rcFrame.x);
    EXPECT_EQ(20, a.rcFrame.y);
    EXPECT_EQ(30, a.rcFrame.w);
    EXPECT_EQ(40, a.rcFrame.h);
    EXPECT_EQ(1, a.ptOffset.x);
    EXPECT_EQ(-2, a.ptOffset.y);
    EXPECT_EQ(5, a.rcSourceColor.x);
    EXPECT_EQ(6, a.rcSourceColor.y);
    EXPECT_EQ(64, a.szSource.w);
    EXPECT_EQ(48, a.szSource.h);
    // The page size stands in the metadata, which follows the frames in this text, yet each frame
    // has to carry it. A loader that filled in the frames before reading the metadata would have
    // to go back to them.
    EXPECT_EQ(256, a.szTexture.w);
    EXPECT_EQ(128, a.szTexture.h);
    EXPECT_EQ("b.png", e.frames[1].name);
    EXPECT_EQ(256, e.frames[1].szTexture.w);
}

// The name also becomes part of the test's name, so it may hold only letters, digits and
// underscores and must differ from the other cases.
struct BadPackCase {
    const char* name;
    std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of
// dumping the bytes of the struct.
void PrintTo(const BadPackCase& c, std::ostream* os)
{
    *os << c.name;
}

class TexturePackMalformed : public TexturePackTest, public ::testing::WithParamInterface<BadPackCase> { };

// The good frame ends at 40, 60 and so fits on this page.
const std::string kMeta = Metadata("atlas.png", "{64,64}");

// Platform log lines, as "priority tag: message".
class RecordingLog : public platform::ILog {
public:
    std::vector<std::string> lines;
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        // The tag and message are copied into a string of the log's own, so the pointers need to
        // be valid only during the call.
        lines.push_back(std::to_string(int(priority)) + " " + tag + ": " + message);
    }
};

// Installs a log for the lifetime of the object and puts the former one back on leaving the scope,
// also when an ASSERT returns early. The log passed in must outlive this object, hence its
// declaration outside the inner block in the tests.
class ScopedLog {
public:
    // The initialiser list runs before the body, so the former log is read before it is replaced.
    explicit ScopedLog(platform::ILog* log) : previous_(platform::GetLog()) { platform::SetLog(log); }
    ~ScopedLog() { platform::SetLog(previous_); }

private:
    platform::ILog* previous_;
};

// The pack is left out whole, as before, and now says so, with the reason.
TEST_P(TexturePackMalformed, FailsAndAddsNoEntry)
{
    RecordingLog log;
    {
        // The inner block restores the former log before the lines are examined, so they hold just
        // what was written during the load.
        ScopedLog scope(&log);
        EXPECT_FALSE(Add(GetParam().text)) << GetParam().name;
    }
    EXPECT_TRUE(pack.m_vEntry.empty()) << GetParam().name;
    ASSERT_EQ(1u, log.lines.size()) << GetParam().name;
    const std::string& line = log.lines[0];
    EXPECT_EQ(0u, line.find("5 TexturePack: /media/imagepack/p.plist: ")) << line;
    const std::string tail = "; the whole pack is left out";
    // Without the minimum, a line shorter than the 28 characters of the tail would make the
    // unsigned difference wrap round and substr throw. With it, a line of 10 characters is
    // compared from its start and fails as an ordinary mismatch.
    EXPECT_EQ(tail, line.substr(line.size() - std::min(line.size(), tail.size()))) << line;
}

// Fixes the full wording of the log line for each kind of failure. In the first case the good
// frame comes first, so the message must name the frame that is really at fault, "c".
TEST_F(TexturePackTest, ABadPackSaysWhichPartIsBad)
{
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {Plist(GoodFrame("a") + FrameDict("c", "{{0,0},{1,1}}", "{0,0}", "{{0,0},{1,1}}", ""), kMeta),
         "frame \"c\" lacks one of frame {{x,y},{w,h}}, offset {x,y}, sourceColorRect {{x,y},{w,h}} and sourceSize "
         "{w,h}"},
        {Plist(GoodFrame("a"), "<key>metadata</key><dict><key>size</key><string>{1,1}</string></dict>"),
         "its metadata lacks textureFileName or size {w,h}"},
        {"<plist><dict><key>frames</key><dict>", "it is missing, or not an XML property list"},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        {
            ScopedLog scope(&log);
            EXPECT_FALSE(Add(c.text));
        }
        // Comparing the whole vector checks the number of lines together with their text.
        EXPECT_EQ(log.lines, std::vector<std::string> {std::string("5 TexturePack: /media/imagepack/p.plist: ") +
                                                       c.reason + "; the whole pack is left out"});
    }
    // Frames without metadata are kept, but name no texture: said as well.
    RecordingLog log;
    {
        ScopedLog scope(&log);
        EXPECT_TRUE(Add(Plist(GoodFrame("a"), "")));
    }
    EXPECT_EQ(log.lines, std::vector<std::string> {"5 TexturePack: /media/imagepack/p.plist has no metadata "
                                                   "(textureFileName, size): its frames name no texture"});
}

// Well-formed XML with the given number of dictionaries inside one another, so a refusal comes
// from the depth and not from a syntax error.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<dict>";
    for (int i = 0; i < depth; ++i)
        text += "</dict>";
    return "<plist>" + text + "</plist>";
}

// The attributes are named a0, a1 and so on, because a repeated attribute name is an XML error in
// itself and would hide the effect of the count.
std::string ManyAttributes(int count)
{
    std::string text = "<plist><dict";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/></plist>";
}

// The cases built on a broken frame keep its other values well formed, so the refusal points at
// the one part that was changed. The first case puts two good frames before the broken one: they
// must not survive it either.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexturePackMalformed,
    ::testing::Values(
        BadPackCase {
            "third_frame_without_sourceSize",
            Plist(GoodFrame("a") + GoodFrame("b") + FrameDict("c", "{{0,0},{1,1}}", "{0,0}", "{{0,0},{1,1}}", ""),
                  kMeta)},
        BadPackCase {"frame_with_three_numbers",
                     Plist(FrameDict("a", "{{1,2},{3}}", "{0,0}", "{{0,0},{1,1}}", "{1,1}"), kMeta)},
        BadPackCase {"offset_not_a_pair",
                     Plist(FrameDict("a", "{{1,2},{3,4}}", "{0}", "{{0,0},{1,1}}", "{1,1}"), kMeta)},
        // The format's literal "{" does not match a space, as with sscanf.
        BadPackCase {"space_before_brace",
                     Plist(FrameDict("a", "{{1,2}, {3,4}}", "{0,0}", "{{0,0},{1,1}}", "{1,1}"), kMeta)},
        BadPackCase {"frame_key_without_text", Plist("<key></key><dict/>", kMeta)},
        BadPackCase {"frame_key_without_dict", Plist("<key>a</key><string>x</string>", kMeta)},
        BadPackCase {"metadata_without_file_name",
                     Plist(GoodFrame("a"), "<key>metadata</key><dict><key>size</key><string>{1,1}</string></dict>")},
        BadPackCase {"metadata_size_not_a_pair", Plist(GoodFrame("a"), Metadata("atlas.png", "64x64"))},
        BadPackCase {"metadata_key_last", "<plist><dict><key>frames</key><dict/><key>metadata</key></dict></plist>"},
        BadPackCase {"value_element_without_text",
                     Plist(FrameDict("a", "", "{0,0}", "{{0,0},{1,1}}", "{1,1}", "<key>frame</key><string/>"), kMeta)},
        BadPackCase {"broken_xml", "<plist><dict><key>frames</key><dict>"},
        BadPackCase {"no_root_element", "<?xml version=\"1.0\"?>"},
        // A UTF-8 lead byte as the last byte: TinyXML steps over the end.
        BadPackCase {"utf8_lead_at_the_end", "<?xml><t>" + std::string(40, 'x') + "\xCD"}),
    [](const ::testing::TestParamInfo<BadPackCase>& info) { return std::string(info.param.name); });

// Beyond the parser limits: refused before TinyXML recurses or compares
// attributes. (Built here rather than as parameters: every test process,
// death-test children too, would build the large texts at start-up.)
TEST_F(TexturePackTest, TextsBeyondTheParserLimitsAreRefused)
{
    for (const std::string& text : {Nested(60000), ManyAttributes(5000)}) {
        // Only the first 40 characters go into the failure message, as the texts are very long.
        EXPECT_FALSE(Add(text)) << text.substr(0, 40);
        EXPECT_TRUE(pack.m_vEntry.empty());
    }
}

// Unlike a malformed value, a well-formed rectangle in the wrong place costs only its own frame,
// and the load succeeds. "overhang" ends at 60 + 8 = 68, past 64. "far" would end at 2147483700,
// which is 53 more than an int can hold, so the edge cannot be tested with a plain int sum. "trim"
// lies on the page, but its source rectangle starts at the int maximum.
TEST_F(TexturePackTest, FramesOffTheirPageAreLeftOut)
{
    // The page is 64 x 64; only "good" lies on it.
    const std::string frames = GoodFrame("good") +
                               FrameDict("far", "{{2147483600,0},{100,10}}", "{0,0}", "{{0,0},{100,10}}", "{100,10}") +
                               FrameDict("huge", "{{0,0},{2147483647,2147483647}}", "{0,0}", "{{0,0},{1,1}}", "{1,1}") +
                               FrameDict("negative", "{{-4,0},{8,8}}", "{0,0}", "{{0,0},{8,8}}", "{8,8}") +
                               FrameDict("overhang", "{{60,0},{8,8}}", "{0,0}", "{{0,0},{8,8}}", "{8,8}") +
                               FrameDict("trim", "{{0,0},{8,8}}", "{0,0}", "{{2147483647,0},{8,8}}", "{8,8}");
    ASSERT_TRUE(Add(Plist(frames, kMeta)));
    ASSERT_EQ(1u, pack.m_vEntry.size());
    ASSERT_EQ(1u, pack.m_vEntry[0].frames.size());
    EXPECT_EQ("good", pack.m_vEntry[0].frames[0].name);
    for (const char* name : {"ui/far", "ui/huge", "ui/negative", "ui/overhang", "ui/trim"})
        EXPECT_EQ(nullptr, pack.GetFrame(name).second) << name;
    EXPECT_NE(nullptr, pack.GetFrame("ui/good").second);
}

// The spaces here stand in front of numbers, where the %d of sscanf skips them. A space in front
// of a brace is a mismatch and has its own case among the malformed packs.
TEST_F(TexturePackTest, SpacesAfterNumbersParseLikeSscanf)
{
    ASSERT_TRUE(Add(Plist(FrameDict("a", "{{ 1, 2},{ 3,4}}", "{ 0, 0}", "{{0,0},{1,1}}", "{1,1}"), kMeta)));
    EXPECT_EQ(3, pack.m_vEntry[0].frames[0].rcFrame.w);
}

TEST_F(TexturePackTest, LookupTakesTheFirstMatchingKeyAndIgnoresKeysWithoutText)
{
    // An empty key never matches; the first "frame" wins over a later one.
    const std::string frame = "<key>a</key><dict><key/><string>{{9,9},{9,9}}</string>"
                              "<key>frame</key><string>{{1,2},{3,4}}</string>"
                              "<key>frame</key><string>{{5,6},{7,8}}</string>"
                              "<key>offset</key><string>{0,0}</string>"
                              "<key>sourceColorRect</key><string>{{0,0},{3,4}}</string>"
                              "<key>sourceSize</key><string>{3,4}</string></dict>";
    ASSERT_TRUE(Add(Plist(frame, kMeta)));
    // The x value tells the candidates apart: 9 would come from the key without text, 5 from the
    // later duplicate.
    EXPECT_EQ(1, pack.m_vEntry[0].frames[0].rcFrame.x);
}

// The first dictionary is complete, while the second has a frame key with no dictionary after it.
// Entries are not rolled back, so a caller that gets false may still find entries from the same
// file.
TEST_F(TexturePackTest, EarlierDictionariesOfAFailingFileStay)
{
    const std::string text = "<plist><dict><key>frames</key><dict>" + GoodFrame("a") + "</dict>" + kMeta +
                             "</dict><dict><key>frames</key><dict><key>b</key></dict></dict></plist>";
    EXPECT_FALSE(Add(text));
    ASSERT_EQ(1u, pack.m_vEntry.size());
    EXPECT_EQ("a", pack.m_vEntry[0].frames[0].name);
}

// A frames key with nothing after it is accepted and gives an entry without frames. With no
// metadata the size stays 0 and the texture name empty.
TEST_F(TexturePackTest, PackWithoutMetadataOrFramesElement)
{
    ASSERT_TRUE(Add("<plist><dict><key>frames</key></dict></plist>"));
    ASSERT_EQ(1u, pack.m_vEntry.size());
    EXPECT_TRUE(pack.m_vEntry[0].frames.empty());
    EXPECT_EQ(0, pack.m_vEntry[0].width);
    EXPECT_EQ("", pack.m_vEntry[0].textureFileName);
}

TEST_F(TexturePackTest, MissingFileFails)
{
    EXPECT_FALSE(pack.AddPack("/media/imagepack/none.plist", ""));
    EXPECT_FALSE(pack.AddPackList("/media/imagepack/none.xml"));
    EXPECT_TRUE(pack.m_vEntry.empty());
}

// A name matches a pack if it begins with the pack's root and the rest equals a frame name:
// "media/image/ui/b.png" less its root leaves "b.png". Packs are tried in the order they were
// added, so the a.png of one.plist hides that of two.plist. A name equal to the root leaves
// nothing to look for and finds no frame.
TEST_F(TexturePackTest, GetFrameMatchesRootPrefixThenFrameNameCaseSensitively)
{
    dir.Write("media/imagepack/one.plist", Plist(GoodFrame("a.png"), Metadata("one.png", "{64,64}")));
    dir.Write("media/imagepack/two.plist",
              Plist(GoodFrame("a.png") + GoodFrame("b.png"), Metadata("two.png", "{64,64}")));
    dir.Write("media/imagepack/any.plist", Plist(GoodFrame("media/image/c.png"), Metadata("any.png", "{64,64}")));
    ASSERT_TRUE(pack.AddPack("/media/imagepack/one.plist", "media/image/ui/"));
    ASSERT_TRUE(pack.AddPack("/media/imagepack/two.plist", "media/image/ui/"));
    ASSERT_TRUE(pack.AddPack("/media/imagepack/any.plist", ""));

    struct {
        const char* name;
        const char* atlas;  // null: no frame
        const char* frame;
    } cases[] = {{"media/image/ui/a.png", "one.png", "a.png"},
                 // Missing from the first pack of the root, found in the second.
                 {"media/image/ui/b.png", "two.png", "b.png"},
                 {"media/image/UI/a.png", nullptr, nullptr},
                 {"media/image/ui/A.png", nullptr, nullptr},
                 {"media/image/ui/", nullptr, nullptr},
                 {"a.png", nullptr, nullptr},
                 // An empty root matches every name by its prefix.
                 {"media/image/c.png", "any.png", "media/image/c.png"}};
    for (const auto& c : cases) {
        const TexturePack::FrameRef ref = pack.GetFrame(c.name);
        // Without a match both halves of the result are null, so testing either one is enough.
        if (!c.atlas) {
            EXPECT_EQ(nullptr, ref.first) << c.name;
            EXPECT_EQ(nullptr, ref.second) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, ref.first) << c.name;
        EXPECT_EQ(c.atlas, ref.first->textureFileName) << c.name;
        EXPECT_EQ(c.frame, ref.second->name);
    }
    // A null name is allowed and counts as not found.
    EXPECT_EQ(nullptr, pack.GetFrame(nullptr).first);
}

// The lookup returns pointers into the pack that stay usable while more packs are added, so the
// entry container must not move its elements as it grows. Fifty additions would force a plain
// vector to reallocate. The later packs use the root "y/", so "x/a" can only lead back to the
// first entry.
TEST_F(TexturePackTest, FrameAddressesSurviveLaterPacks)
{
    dir.Write("media/imagepack/one.plist", Plist(GoodFrame("a"), kMeta));
    ASSERT_TRUE(pack.AddPack("/media/imagepack/one.plist", "x/"));
    const TexturePack::FrameRef before = pack.GetFrame("x/a");
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(pack.AddPack("/media/imagepack/one.plist", "y/"));
    const TexturePack::FrameRef after = pack.GetFrame("x/a");
    EXPECT_EQ(before.first, after.first);
    EXPECT_EQ(before.second, after.second);
}

// A list element counts only if it has both fileName and root, in either order, so the one without
// a root and the element called other add nothing. A file that cannot be loaded is passed over and
// the list still succeeds. Two entries remain, with names taken relative to /media/imagepack/.
TEST_F(TexturePackTest, PackListReadsEveryCompleteListElement)
{
    dir.Write("media/imagepack/one.plist", Plist(GoodFrame("a"), Metadata("one.png", "{64,64}")));
    dir.Write("media/imagepack/two.plist", Plist(GoodFrame("b"), Metadata("two.png", "{32,32}")));
    dir.Write("media/imagepack/list.xml", "<packs><list fileName=\"one.plist\" root=\"ui/\"/>"
                                          "<list fileName=\"missing.plist\" root=\"m/\"/>"
                                          "<list fileName=\"two.plist\"/>"
                                          "<other fileName=\"two.plist\" root=\"o/\"/>"
                                          "<list root=\"r/\" fileName=\"two.plist\"></list></packs>");
    ASSERT_TRUE(pack.AddPackList("/media/imagepack/list.xml"));
    ASSERT_EQ(2u, pack.m_vEntry.size());
    EXPECT_EQ("/media/imagepack/one.plist", pack.m_vEntry[0].path);
    EXPECT_EQ("ui/", pack.m_vEntry[0].root);
    EXPECT_EQ("/media/imagepack/two.plist", pack.m_vEntry[1].path);
    EXPECT_EQ("r/", pack.m_vEntry[1].root);

    // Here the packs element is never closed. A list that is not well-formed fails as a whole,
    // unlike a list that names a pack which cannot be loaded.
    dir.Write("media/imagepack/bad.xml", "<packs><list fileName=\"one.plist\" root=\"ui/\">");
    EXPECT_FALSE(pack.AddPackList("/media/imagepack/bad.xml"));
}

// The element with a name of 300 characters adds no entry, and the list as a whole still reports
// success.
TEST_F(TexturePackTest, OverlongPackNameInAListIsSkipped)
{
    const std::string longName(300, 'n');
    dir.Write("media/imagepack/list.xml", "<packs><list fileName=\"" + longName + "\" root=\"a/\"/></packs>");
    EXPECT_TRUE(pack.AddPackList("/media/imagepack/list.xml"));
    EXPECT_TRUE(pack.m_vEntry.empty());
}
