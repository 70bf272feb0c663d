// xml.writeFile: element tables written as XML files where the script says.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "XmlScript.h"

namespace {

using xmltest::XmlTest;

class WriteFile : public XmlTest { };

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
    EXPECT_NE(FirstError().find("bad argument #2 to 'writeFile' (string expected, got no value)"), std::string::npos)
        << xmltest::Join(player.errors);
    EXPECT_EQ(docs.Read("out.xml"), "<missing>");
}

TEST_F(WriteFile, ATableThatHoldsItselfIsAnErrorNotACrash)
{
    Run("local t = {xml = 'loop'} t[1] = t\n"
        "xml.writeFile({t}, DOCS .. '/loop.xml') trace('not reached')");
    EXPECT_TRUE(player.traces.empty());
    EXPECT_NE(FirstError().find("stack overflow (LuaXML_WriteNode : recursion too deep)"), std::string::npos)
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

// The script names the file: any path the process can write, wherever it
// lies, and false only for what cannot be written.
TEST_F(WriteFile, WritesWhereverTheScriptSaysAndFailsOnlyForTheUnwritable)
{
    const std::string outside = temp.Path() + "-outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    mkdir((docs / "sub").c_str(), 0755);
    ASSERT_EQ(symlink(outside.c_str(), (docs / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((docs / "pipe").c_str(), 0644), 0);
    lua_pushstring(L(), outside.c_str());
    lua_setglobal(L(), "OUTSIDE");

    struct Case {
        const char* path;
        const char* result;
    } const cases[] = {
        {"DOCS .. '/ok.xml'", "true"},
        {"DOCS .. '//sub///ok.xml'", "true"},
        {"OUTSIDE .. '/plain.xml'", "true"},  // no folder of the game at all
        {"DOCS .. '/sub/../up.xml'", "true"},
        {"DOCS .. '/link/through.xml'", "true"},  // a link is followed
        {"DOCS", "false"},                        // a folder
        {"DOCS .. '/sub'", "false"},
        {"DOCS .. '/pipe'", "false"},  // no reader: not writable now, and no wait
        {"DOCS .. '/missing/x.xml'", "false"},
        {"DOCS .. '/a\\0b.xml'", "false"},  // a name cut short would be another file
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("trace(tostring(xml.writeFile({{xml = 'a'}}, ") + c.path + ")))"), c.result)
            << c.path;
    EXPECT_EQ(docs.Read("ok.xml"), "<a />\n");
    EXPECT_EQ(docs.Read("sub/ok.xml"), "<a />\n");
    EXPECT_EQ(docs.Read("up.xml"), "<a />\n");
    std::ifstream plain(outside + "/plain.xml"), through(outside + "/through.xml");
    std::stringstream a, b;
    a << plain.rdbuf();
    b << through.rdbuf();
    EXPECT_EQ(a.str(), "<a />\n");
    EXPECT_EQ(b.str(), "<a />\n");
    EXPECT_EQ(docs.Read("a"), "<missing>");
    const std::string remove = "rm -rf '" + outside + "'";
    EXPECT_EQ(system(remove.c_str()), 0);
}

// The game's folders are where saves usually go, but nothing depends on the
// context knowing them.
TEST_F(WriteFile, WritesWithoutKnownFolders)
{
    const std::string target = docs / "x.xml";
    lua_pushstring(L(), target.c_str());
    lua_setglobal(L(), "TARGET");
    context.documents.clear();
    context.temporary.clear();
    EXPECT_EQ(Run("trace(tostring(xml.writeFile({{xml = 'a'}}, TARGET)))"), "true");
    EXPECT_EQ(docs.Read("x.xml"), "<a />\n");
}
