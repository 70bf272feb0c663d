// xml.writeFile: element tables written as XML files, only below the
// writable folders.
#include <unistd.h>

#include "XmlScript.h"

namespace {

using xmltest::XmlTest;

class WriteFile : public XmlTest {};

}  // namespace

TEST_F(WriteFile, AnElementTableBecomesARootElement)
{
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{xml = 'a', n = 5}}, DOCS .. '/out.xml')))"), "true");
    EXPECT_EQ(docs.Read("out.xml"), "<a n=\"5\" />\n");
}

TEST_F(WriteFile, ChildrenAttributesAndBooleansRoundTrip)
{
    EXPECT_EQ(Run("local doc = {{xml = 'save', level = '3', sound = false, music = true, ratio = 0.5,\n"
                  "  {xml = 'item', id = 'sword'}, {xml = 'item', id = 'shield', {xml = 'gem'}}}}\n"
                  "trace(tostring(xml.writeFile(doc, DOCS .. '/save.xml')))\n"
                  "trace(dump(xml.parseFile(DOCS .. '/save.xml')))"),
              "true|{1={1={id=\"sword\",xml=\"item\"},2={1={xml=\"gem\"},id=\"shield\",xml=\"item\"},"
              "level=\"3\",music=true,ratio=\"0.5\",sound=false,xml=\"save\"}}");
}

TEST_F(WriteFile, TablesWithoutATagNameAreDroppedWithTheirChildren)
{
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{n = 1, {xml = 'lost'}}, {xml = 7, {xml = 'kept', {}}},\n"
                  "  {xml = {}}, other = {xml = 'not numbered'}, 'text'}, DOCS .. '/out.xml')))"),
              "true");
    EXPECT_EQ(docs.Read("out.xml"), "<7>\n    <kept />\n</7>\n");
}

TEST_F(WriteFile, OnlyScalarEntriesBecomeAttributes)
{
    // Functions, tables under string keys and keys of other types are left
    // out; a text child comes back as an attribute named by its index.
    EXPECT_EQ(Run("local t = {xml = 'a', f = print, sub = {xml = 'b'}, [true] = 'x', 'text', [2.5] = 'y'}\n"
                  "trace(tostring(xml.writeFile({t}, DOCS .. '/out.xml')))\n"
                  "trace(dump(xml.parseFile(DOCS .. '/out.xml')))"),
              "true|{}");
    EXPECT_EQ(docs.Read("out.xml"), "<a 1=\"text\" 2.5=\"y\" />\n");
}

TEST_F(WriteFile, NamesTheMarkupCannotHoldAreLeftOut)
{
    // Attribute and tag names that are empty, hold a zero byte, white space or
    // markup characters would make TinyXML assert or write a file that does not
    // read back; they are skipped with what they hold.
    EXPECT_EQ(Run("local t = {xml = 'a', [''] = 'x', ['two words'] = 'y', ['q\"'] = 'z', ['n\\0ul'] = 'w',\n"
                  "  ['<b>'] = 'v', ['k=v'] = 'u', ok = 'kept', {xml = ''}, {xml = 'c d', {xml = 'lost'}}}\n"
                  "trace(tostring(xml.writeFile({t, {xml = '', n = 1}}, DOCS .. '/out.xml')))"),
              "true");
    EXPECT_EQ(docs.Read("out.xml"), "<a ok=\"kept\" />\n");
}

TEST_F(WriteFile, KeysAreNotConvertedInPlace)
{
    EXPECT_EQ(Run("local t = {xml = 'a', [3] = 'x', [4] = 5}\n"
                  "xml.writeFile({t}, DOCS .. '/out.xml')\n"
                  "local kinds = {} for k in pairs(t) do kinds[#kinds + 1] = type(k) end\n"
                  "table.sort(kinds) trace(table.concat(kinds, ' ')) trace(type(t[4]))"),
              "number number string|number");
}

TEST_F(WriteFile, AnEmptyDocumentWritesAnEmptyFile)
{
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({}, DOCS .. '/empty.xml')))"), "true");
    EXPECT_EQ(docs.Read("empty.xml"), "");
}

TEST_F(WriteFile, ArgumentErrors)
{
    Run("xml.writeFile('a', DOCS .. '/out.xml') trace('not reached')");
    EXPECT_TRUE(player.traces.empty());
    EXPECT_NE(FirstError().find("checktable"), std::string::npos) << xmltest::Join(player.errors);
    Run("xml.writeFile({})");
    EXPECT_NE(FirstError().find("bad argument #2 to 'writeFile' (string expected, got no value)"),
              std::string::npos)
        << xmltest::Join(player.errors);
    EXPECT_EQ(docs.Read("out.xml"), "<missing>");
}

TEST_F(WriteFile, ATableThatHoldsItselfIsAnErrorNotACrash)
{
    Run("local t = {xml = 'loop'} t[1] = t\n"
        "xml.writeFile({t}, DOCS .. '/loop.xml') trace('not reached')");
    EXPECT_TRUE(player.traces.empty());
    EXPECT_NE(FirstError().find("stack overflow (LuaXML_WriteNode : recursion too deep)"),
              std::string::npos)
        << xmltest::Join(player.errors);
    EXPECT_EQ(docs.Read("loop.xml"), "<missing>");
    // Nesting up to the bound is written.
    EXPECT_EQ(Run("local root = {xml = 'n'} local t = root\n"
                  "for i = 2, 1000 do t[1] = {xml = 'n'} t = t[1] end\n"
                  "trace(tostring(xml.writeFile({root}, DOCS .. '/deep.xml')))"),
              "true");
}

TEST_F(WriteFile, AMissingFolderGivesFalse)
{
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{xml = 'a'}}, DOCS .. '/no/such/folder/out.xml')))"), "false");
}

TEST_F(WriteFile, PathsOutsideTheWritableFoldersAreRefused)
{
    const std::string outside = temp.Path() + "-outside";
    mkdir(outside.c_str(), 0755);
    mkdir((docs / "sub").c_str(), 0755);
    ASSERT_EQ(symlink(outside.c_str(), (docs / "link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target.xml").c_str(), (docs / "file-link.xml").c_str()), 0);
    lua_pushstring(L(), outside.c_str());
    lua_setglobal(L(), "OUTSIDE");

    struct Case {
        const char* path;
        const char* result;
    } const cases[] = {
        {"DOCS .. '/ok.xml'", "true"},
        {"DOCS .. '//sub///ok.xml'", "true"},
        {"TEMP .. '/ok.xml'", "true"},
        {"'ok.xml'", "false"},                          // relative to wherever the process runs
        {"OUTSIDE .. '/x.xml'", "false"},
        {"DOCS .. '/../x.xml'", "false"},
        {"DOCS .. '/sub/../../x.xml'", "false"},
        {"DOCS .. '/./x.xml'", "false"},
        {"DOCS", "false"},
        {"DOCS .. '/'", "false"},
        {"DOCS .. 'x/y.xml'", "false"},                 // a sibling whose name starts alike
        {"DOCS .. '/link/x.xml'", "false"},             // a folder link leading out
        {"DOCS .. '/file-link.xml'", "false"},          // the file itself a link
        {"DOCS .. '/sub'", "false"},                    // a folder
        {"DOCS .. '/a\\0b.xml'", "false"},
        {"'/dev/null'", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("trace(tostring(xml.writeFile({{xml = 'a'}}, ") + c.path + ")))"), c.result)
            << c.path;
    EXPECT_EQ(docs.Read("ok.xml"), "<a />\n");
    EXPECT_EQ(docs.Read("sub/ok.xml"), "<a />\n");
    // Nothing reached the folder outside.
    const std::string listing = "ls -A '" + outside + "' | wc -l";
    FILE* ls = popen(listing.c_str(), "r");
    ASSERT_NE(ls, nullptr);
    int count = -1;
    EXPECT_EQ(fscanf(ls, "%d", &count), 1);
    pclose(ls);
    EXPECT_EQ(count, 0);
    const std::string remove = "rm -rf '" + outside + "'";
    EXPECT_EQ(system(remove.c_str()), 0);
}

TEST_F(WriteFile, NothingIsWritableWithoutKnownFolders)
{
    context.documents.clear();
    context.temporary.clear();
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{xml = 'a'}}, DOCS .. '/x.xml')))"), "false");
    bla::SetContext(nullptr);
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{xml = 'a'}}, DOCS .. '/x.xml')))"), "false");
    EXPECT_EQ(docs.Read("x.xml"), "<missing>");
}
