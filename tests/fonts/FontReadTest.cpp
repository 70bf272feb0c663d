// Reading bitmap font descriptions in both forms, and the font manager's
// cache by name.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BMFontMgr.h"
#include "FontTestSupport.h"
#include "PlatformServices.h"
#include "TextureMgr.h"

namespace {

const char kInfo[] = "info face=\"T\" size=16 outline=3\n";

class FontRead : public ::testing::Test {
protected:
    FontRead() : dir("fonts"), context(dir) { }

    BMFontMgr& Fonts() { return *GetBMFontMgr(); }
    // Reads "media/font/<name>.fnt" written with text.
    std::unique_ptr<BMFont> Read(const std::string& text, const char* name = "t")
    {
        dir.Write(std::string("media/font/") + name + ".fnt", text);
        return std::unique_ptr<BMFont>(Fonts().ReadFont("media/font", name));
    }
    // True while some holder other than the caller references the entry.
    bool Referenced(const char* name)
    {
        HTEXTURE h = GetTextureMgr()->Add(name, 0, 0);
        return !GetTextureMgr()->Release(h);
    }

    fonttest::ContentDir dir;
    fonttest::GameContext context;
};

void ExpectChar(const BMFont& font, wchar_t code, const BMFont::BMChar& want)
{
    const BMFont::BMChar* c = font.GetChar(code);
    ASSERT_NE(c, nullptr) << "glyph " << int(code);
    EXPECT_EQ(c->x, want.x);
    EXPECT_EQ(c->y, want.y);
    EXPECT_EQ(c->width, want.width);
    EXPECT_EQ(c->height, want.height);
    EXPECT_EQ(c->xoffset, want.xoffset);
    EXPECT_EQ(c->yoffset, want.yoffset);
    EXPECT_EQ(c->xadvance, want.xadvance);
    EXPECT_EQ(c->page, want.page);
}

BMFont::BMChar Glyph(int x, int y, int w, int h, int xo, int yo, int adv, int page)
{
    BMFont::BMChar c;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.xoffset = xo;
    c.yoffset = yo;
    c.xadvance = adv;
    c.page = page;
    return c;
}

}  // namespace

TEST(BMFontTest, ANewFontHasOnlyZeros)
{
    BMFont font;
    EXPECT_EQ(font.lineHeight, 0);
    EXPECT_EQ(font.base, 0);
    EXPECT_EQ(font.scaleW, 0);
    EXPECT_EQ(font.scaleH, 0);
    EXPECT_EQ(font.pages, 0);
    EXPECT_EQ(font.outline, 0);
    EXPECT_TRUE(font.m_vPage.empty());
    EXPECT_TRUE(font.m_mapChar.empty());
}

TEST(BMFontTest, AGlyphIsItsFieldsInOrderAndStartsAtZero)
{
    const BMFont::BMChar fresh;
    const BMFont::BMChar zeros = Glyph(0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&fresh, &zeros, sizeof(fresh)), 0);
    // Written field by field in the order of the BMFont char record.
    const BMFont::BMChar g = {1, 2, 3, 4, 5, 6, 7, 8};
    const BMFont::BMChar want = Glyph(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(std::memcmp(&g, &want, sizeof(g)), 0);
    EXPECT_EQ(sizeof(BMFont::BMChar), 8 * sizeof(INT32));
}

namespace {

// The same small font as a font tool writes it in either form.
struct FontForm {
    const char* name;
    const char* fixture;
    int outline;    // the text form's info record is its first line, which is not interpreted
    size_t glyphs;  // the text form also holds glyphs the XML one leaves out
};

void PrintTo(const FontForm& form, std::ostream* os)
{
    *os << form.name;
}

class FontReadForm : public FontRead, public ::testing::WithParamInterface<FontForm> { };

}  // namespace

TEST_P(FontReadForm, ReadsTheCommonRecordPagesAndGlyphs)
{
    const FontForm& form = GetParam();
    std::unique_ptr<BMFont> font(Read(fonttest::ReadFixture(form.fixture)));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight, 20);
    EXPECT_EQ(font->base, 6);
    EXPECT_EQ(font->scaleW, 32);
    EXPECT_EQ(font->scaleH, 16);
    EXPECT_EQ(font->pages, 1);
    EXPECT_EQ(font->outline, form.outline);
    EXPECT_EQ(font->m_mapChar.size(), form.glyphs);
    ExpectChar(*font, 32, Glyph(0, 0, 0, 0, 0, 0, 4, 0));
    ExpectChar(*font, 65, Glyph(0, 0, 10, 16, 0, 2, 11, 0));
    ExpectChar(*font, 66, Glyph(16, 0, 10, 16, 1, 2, 12, 0));
    ASSERT_EQ(font->m_vPage.size(), 1u);
    EXPECT_STREQ(GetTextureMgr()->GetData(font->m_vPage[0])->GetFileName(), "media/font/small_0.png");
}

INSTANTIATE_TEST_SUITE_P(Forms, FontReadForm,
                         ::testing::Values(FontForm {"text", "small.fnt", 0, 6u},
                                           FontForm {"xml", "small_xml.fnt", 2, 3u}),
                         [](const ::testing::TestParamInfo<FontForm>& info) { return std::string(info.param.name); });

TEST_F(FontRead, TextRecordsAfterTheFirstLine)
{
    // An info record on a later line is read; a later glyph of the same code
    // replaces the earlier one; pages are indexed in the order of their
    // records whatever their ids; unknown and count records are ignored;
    // blank runs and line ends of either kind match.
    std::unique_ptr<BMFont> font(
        Read("header\r\n"
             "info face=\"T\" outline=2\r\n"
             "page id=7 file=\"b.png\"\r\n"
             "page id=0 file=\"a.png\"\n"
             "chars count=2\n"
             "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=1\n"
             "char    id=65\tx=9 y=9 width=9 height=9 xoffset=-1 yoffset=-2 xadvance=9 page=0 \n"
             "Common lineHeight=1 base=1 scaleW=1 scaleH=1 pages=1\n"
             "kerning first=65 second=65 amount=-1\n"
             "common lineHeight=+30 base=-4 scaleW=1 scaleH=2 pages=3"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->outline, 2);
    EXPECT_EQ(font->lineHeight, 30);
    EXPECT_EQ(font->base, -4);
    EXPECT_EQ(font->pages, 3);
    EXPECT_EQ(font->m_mapChar.size(), 1u);
    ExpectChar(*font, 65, Glyph(9, 9, 9, 9, -1, -2, 9, 0));
    ASSERT_EQ(font->m_vPage.size(), 2u);
    EXPECT_STREQ(GetTextureMgr()->GetData(font->m_vPage[0])->GetFileName(), "media/font/b.png");
    EXPECT_STREQ(GetTextureMgr()->GetData(font->m_vPage[1])->GetFileName(), "media/font/a.png");
}

TEST_F(FontRead, NumbersBeyondThirtyTwoBitsAreClamped)
{
    std::unique_ptr<BMFont> font(Read(std::string(kInfo) +
                                      "common lineHeight=99999999999999999999 base=-99999999999 scaleW=2147483647 "
                                      "scaleH=-2147483648 pages=1\n"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight, INT_MAX);
    EXPECT_EQ(font->base, INT_MIN);
    EXPECT_EQ(font->scaleW, INT_MAX);
    EXPECT_EQ(font->scaleH, INT_MIN);
}

TEST_F(FontRead, AMalformedRecordFailsTheWholeFont)
{
    const char* const cases[] = {
        "common lineHeight=20 base=6 scaleW=32 scaleH=16\n",
        "common lineHeight=20 base=x scaleW=32 scaleH=16 pages=1\n",
        "info face=\"T\" size=16\n",
        "info outline=\n",
        "char id=65 x=0 y=0 width=10 height=16 xoffset=0 yoffset=2 xadvance=11\n",
        "char id=65 x=0 y=0 width=10 height=16 xoffset=0 yoffset=2 xadvance=11 pg=0\n",
        "page id=0\n",
        "page id=0 file=small.png\n",
        "page id=0 file=\"\n",
        "page idx\n",
    };
    for (const char* record : cases) {
        // A page is read before the broken record: failing gives it back.
        std::unique_ptr<BMFont> font(Read(std::string(kInfo) + "page id=0 file=\"held.png\"\n" + record));
        EXPECT_EQ(font, nullptr) << record;
        EXPECT_FALSE(Referenced("media/font/held.png")) << record;
    }
}

TEST_F(FontRead, DestroyingAFontReleasesItsPages)
{
    std::unique_ptr<BMFont> font(Read(std::string(kInfo) + "page id=0 file=\"p.png\"\n"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(Referenced("media/font/p.png"));
    font.reset();
    EXPECT_FALSE(Referenced("media/font/p.png"));
}

TEST_F(FontRead, PageCountIsBounded)
{
    std::string many = kInfo;
    for (int i = 0; i < BMFontMgr::kMaxPages; ++i)
        many += "page id=" + std::to_string(i) + " file=\"p" + std::to_string(i) + ".png\"\n";
    std::unique_ptr<BMFont> font(Read(many));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_vPage.size(), size_t(BMFontMgr::kMaxPages));
    font.reset();

    // One more, even of a name already listed, fails the font.
    EXPECT_EQ(Read(many + "page id=0 file=\"p0.png\"\n"), nullptr);
    EXPECT_FALSE(Referenced("media/font/p0.png"));

    std::string xml = "<?xml version=\"1.0\"?><font><info/><common/><chars/><pages>";
    for (int i = 0; i <= BMFontMgr::kMaxPages; ++i)
        xml += "<page id=\"0\" file=\"x.png\"/>";
    EXPECT_EQ(Read(xml + "</pages></font>"), nullptr);
    EXPECT_FALSE(Referenced("media/font/x.png"));
}

TEST_F(FontRead, AnEmptyFileIsAnEmptyFontAndAMissingOneNone)
{
    std::unique_ptr<BMFont> empty(Read(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->lineHeight, 0);
    EXPECT_TRUE(empty->m_mapChar.empty());
    EXPECT_TRUE(empty->m_vPage.empty());
    EXPECT_EQ(Fonts().ReadFont("media/font", "absent"), nullptr);
    EXPECT_EQ(Fonts().ReadFontXML("media/font", "absent"), nullptr);
}

TEST_F(FontRead, OnlyTheFirstLineDecidesTheForm)
{
    // "<?xml" on a later line: text form, whose other lines are ignored.
    std::unique_ptr<BMFont> font(Read(std::string(kInfo) + "<?xml version=\"1.0\"?>\n<font/>\n"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->m_mapChar.empty());
    // A first line longer than the line buffer still holds the mark in its
    // first part.
    font = Read(std::string("<?xml version=\"1.0\"?>") + std::string(3000, ' ') +
                fonttest::ReadFixture("small_xml.fnt").substr(21));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->outline, 2);
}

TEST_F(FontRead, LongLinesAreReadInPiecesOfTheLineBuffer)
{
    // The tail of an overlong line is read as a line of its own: here it is
    // a glyph record of its own.
    const std::string filler(BMFontMgr::kLineBuffer - 1, 'x');
    std::unique_ptr<BMFont> font(Read(std::string(kInfo) + filler +
                                      "char id=70 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 "
                                      "xadvance=1 page=0\n"));
    ASSERT_NE(font, nullptr);
    ExpectChar(*font, 70, Glyph(1, 1, 1, 1, 0, 0, 1, 0));
}

TEST_F(FontRead, XmlMissingAttributesKeepThePreviousValues)
{
    std::unique_ptr<BMFont> font(Read("<?xml version=\"1.0\"?>\n<font><info/><common lineHeight=\"12\" base=\"oops\"/>"
                                      "<pages><page file=\"a.png\"/></pages><chars>"
                                      "<char id=\"65\" width=\"5\" xadvance=\"6\"/>"
                                      "<char id=\"66\" x=\"7\"/>"
                                      "<char x=\"8\" page=\"2\"/>"
                                      "<unknown id=\"1\"/>"
                                      "</chars></font>"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight, 12);
    EXPECT_EQ(font->base, 0);
    EXPECT_EQ(font->outline, 0);
    EXPECT_EQ(font->m_mapChar.size(), 2u);
    ExpectChar(*font, 65, Glyph(0, 0, 5, 0, 0, 0, 6, 0));
    // The third glyph has no id of its own and so replaces the second.
    ExpectChar(*font, 66, Glyph(8, 0, 5, 0, 0, 0, 6, 2));
}

TEST_F(FontRead, XmlWithoutARequiredPartGivesNoFont)
{
    const char* const cases[] = {
        "<font><common/><pages/><chars/></font>",
        "<font><info/><pages/><chars/></font>",
        "<font><info/><common/><chars/></font>",
        "<font><info/><common/><pages/></font>",
        "<font><info/><common/><pages><page id=\"0\"/></pages><chars/></font>",
        "<font><info/><common/><pages/><chars/>",
        "<!-- nothing -->",
    };
    for (const char* body : cases)
        EXPECT_EQ(Read(std::string("<?xml version=\"1.0\"?>\n") + body), nullptr) << body;
    EXPECT_NE(Read("<?xml version=\"1.0\"?>\n<font><info/><common/><pages/><chars/></font>"), nullptr);
}

TEST_F(FontRead, XmlNestedBeyondTheParserLimitIsRefused)
{
    std::string deep = "<?xml version=\"1.0\"?>\n<font><info/><common/><pages/><chars/>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ(Read(deep), nullptr);
}

TEST_F(FontRead, EveryCutOfAFontFileIsHandled)
{
    // Files cut short anywhere: once its mark is whole, the XML form never
    // loads until its root is closed; the text form loads what it has read.
    const std::string xml = fonttest::ReadFixture("small_xml.fnt");
    const size_t closed = xml.rfind("</font>") + 7;
    for (size_t n = 5; n < closed; ++n)
        EXPECT_EQ(Read(xml.substr(0, n)), nullptr) << n;
    EXPECT_NE(Read(xml.substr(0, closed)), nullptr);

    const std::string text = fonttest::ReadFixture("small.fnt");
    for (size_t n = 0; n <= text.size(); ++n) {
        std::unique_ptr<BMFont> font(Read(text.substr(0, n)));
        if (font) {
            EXPECT_LE(font->m_mapChar.size(), 6u);
            EXPECT_LE(font->m_vPage.size(), 1u);
        }
    }
    // Cut in the middle of the common record: a failure.
    EXPECT_EQ(Read(text.substr(0, text.find("scaleW"))), nullptr);
}

TEST_F(FontRead, ReadFontBuildsItsPathFromFolderAndName)
{
    dir.Write("other/place/x.fnt", fonttest::ReadFixture("small.fnt"));
    std::unique_ptr<BMFont> font(Fonts().ReadFont("other/place", "x"));
    EXPECT_NE(font, nullptr);
    dir.Write("other/place/y.fnt", fonttest::ReadFixture("small_xml.fnt"));
    font.reset(Fonts().ReadFontXML("other/place", "y"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->outline, 2);
}

TEST_F(FontRead, GetFontLoadsOnceByExactName)
{
    dir.CopyFixture("small.fnt", "media/font/small.fnt");
    dir.CopyFixture("small_xml.fnt", "media/font/Small.fnt");
    BMFont* font = Fonts().GetFont("small");
    ASSERT_NE(font, nullptr);
    // Gone from the package: the kept font is still handed out.
    dir.Write("media/font/small.fnt", "");
    EXPECT_EQ(Fonts().GetFont("small"), font);
    BMFont* other = Fonts().GetFont("Small");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, font);
    EXPECT_EQ(other->outline, 2);
    ASSERT_EQ(Fonts().m_vFont.size(), 2u);
    EXPECT_EQ(Fonts().m_vFont[0].first, "small");
    EXPECT_EQ(Fonts().m_vFont[0].second, font);
    EXPECT_EQ(Fonts().m_vFont[1].first, "Small");
    // Both fonts name the same page image: one entry, referenced by both.
    EXPECT_EQ(font->m_vPage[0], other->m_vPage[0]);
}

TEST_F(FontRead, AFontThatFailsIsAskedForAgain)
{
    EXPECT_EQ(Fonts().GetFont("later"), nullptr);
    EXPECT_EQ(Fonts().GetFont("later"), nullptr);
    EXPECT_TRUE(Fonts().m_vFont.empty());
    dir.CopyFixture("small.fnt", "media/font/later.fnt");
    BMFont* font = Fonts().GetFont("later");
    EXPECT_NE(font, nullptr);
    EXPECT_EQ(Fonts().m_vFont.size(), 1u);
    EXPECT_EQ(Fonts().GetFont(nullptr), nullptr);
}

namespace {

class RecordingLog : public platform::ILog {
public:
    std::vector<std::string> lines;
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        lines.push_back(std::to_string(int(priority)) + " " + tag + ": " + message);
    }
};

}  // namespace

TEST_F(FontRead, AMissingOrEmptyFontIsWarnedOnceByName)
{
    dir.Write("media/font/blank.fnt", "");
    dir.Write("media/font/prose.fnt", "this is a letter, not a font\n");
    dir.Write("media/font/small.fnt", fonttest::ReadFixture("small.fnt"));
    RecordingLog log;
    platform::ILog* previous = platform::GetLog();
    platform::SetLog(&log);
    EXPECT_EQ(Fonts().GetFont("absent"), nullptr);
    EXPECT_EQ(Fonts().GetFont("absent"), nullptr);
    EXPECT_EQ(Fonts().GetFont("other"), nullptr);
    // Read as fonts without characters: kept, so labels stay empty, but said.
    EXPECT_NE(Fonts().GetFont("blank"), nullptr);
    EXPECT_NE(Fonts().GetFont("blank"), nullptr);
    EXPECT_NE(Fonts().GetFont("prose"), nullptr);
    EXPECT_NE(Fonts().GetFont("small"), nullptr);
    platform::SetLog(previous);
    const std::string none = ".fnt describes no characters (an empty file, or neither the text nor the XML form of "
                             "a font); labels using it draw nothing";
    const std::vector<std::string> want = {
        "5 BMFontMgr: font \"absent\": media/font/absent.fnt is missing or broken; labels using it draw nothing",
        "5 BMFontMgr: font \"other\": media/font/other.fnt is missing or broken; labels using it draw nothing",
        "5 BMFontMgr: font \"blank\": media/font/blank" + none,
        "5 BMFontMgr: font \"prose\": media/font/prose" + none,
    };
    EXPECT_EQ(log.lines, want);
}
