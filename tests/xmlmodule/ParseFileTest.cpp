// xml.parseFile: device files read into element tables.
#include "XmlScript.h"

namespace {

using xmltest::XmlTest;

// Parse leaves in.xml in place, so a later Run in the same test can read the same text again.
class ParseFile : public XmlTest {
protected:
    // Writes text to a file in the document folder and traces the dump of
    // what parseFile makes of it.
    std::string Parse(const std::string& text)
    {
        docs.Write("in.xml", text);
        return Run("trace(dump(xml.parseFile(DOCS .. '/in.xml')))");
    }
};

}  // namespace

// Only the exact words true and false become booleans. "True", "3" and "1e3" stay strings, and the
// tag name sits under the key xml beside the attributes.
TEST_F(ParseFile, AttributesAreStringsOrBooleans)
{
    EXPECT_EQ(Parse("<save level=\"3\" sound=\"false\" music=\"true\" name=\"True\" n=\"1e3\"/>"),
              "{1={level=\"3\",music=true,n=\"1e3\",name=\"True\",sound=false,xml=\"save\"}}");
    EXPECT_EQ(Run("local s = xml.parseFile(DOCS .. '/in.xml')[1]\n"
                  "trace(type(s.level) .. ' ' .. type(s.sound))"),
              "string boolean");
}

// The CDATA section gets index 4 of its own and does not join the text "two" before it. Element b
// shows attributes and children sharing one table.
TEST_F(ParseFile, ChildrenAreNumberedInDocumentOrder)
{
    // Mixed content: text, element, text; comments take no index.
    EXPECT_EQ(Parse("<a>one<b x=\"1\"><c/></b><!-- note -->two<![CDATA[<3>]]></a>"),
              "{1={1=\"one\",2={1={xml=\"c\"},x=\"1\",xml=\"b\"},3=\"two\",4=\"<3>\",xml=\"a\"}}");
}

// The declaration, comment and DOCTYPE take no index, so root is number 1.
TEST_F(ParseFile, OnlyTopLevelElementsBelongToTheDocumentTable)
{
    EXPECT_EQ(Parse("<?xml version=\"1.0\"?>\n<!-- saved by the game -->\n<!DOCTYPE x>\n<root/>\n"),
              "{1={xml=\"root\"}}");
    // A byte order mark and Windows line ends read like TinyXML's own loading.
    EXPECT_EQ(Parse("\xEF\xBB\xBF<r\r\n a=\"x\"\r\n/>\r\n"), "{1={a=\"x\",xml=\"r\"}}");
}

// Tag name and attributes share one table, so both want the key xml, and the attribute's value is
// the one that stays.
TEST_F(ParseFile, AnAttributeNamedXmlReplacesTheTagName)
{
    EXPECT_EQ(Parse("<a xml=\"b\"/>"), "{1={xml=\"b\"}}");
}

// Covers a missing file, mismatched tags, an empty file, a folder, a device that never ends and an
// empty name. None of them may raise a script error.
TEST_F(ParseFile, UnreadableOrMalformedFilesGiveAnEmptyTable)
{
    docs.Write("bad.xml", "<a><b></a>");
    docs.Write("empty.xml", "");
    mkdir((docs / "folder").c_str(), 0755);
    // These are Lua expressions pasted into the script, so DOCS is resolved there.
    const char* const names[] = {"DOCS .. '/missing.xml'", "DOCS .. '/bad.xml'", "DOCS .. '/empty.xml'",
                                 "DOCS .. '/folder'",      "'/dev/zero'",        "''"};
    for (const char* name : names) {
        EXPECT_EQ(Run(std::string("trace(dump(xml.parseFile(") + name + ")))"), "{}") << name;
        EXPECT_TRUE(player.errors.empty()) << name << ": " << xmltest::Join(player.errors);
    }
}

TEST_F(ParseFile, TextEndingInAMultiByteLeadIsReadWithinItsEnd)
{
    // UTF-8 by the declaration; the last byte announces a two-byte character.
    EXPECT_EQ(Parse("<?xml><t>" + std::string(40, 'x') + "\xCD"), "{}");
}

TEST_F(ParseFile, NestingIsBoundedWithTheRecursionError)
{
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000; ++i)
        deep += "</a>";
    docs.Write("ok.xml", deep);
    // Follows the first child down from the document table, so 1000 nested elements count to 1000.
    EXPECT_EQ(Run("local t = xml.parseFile(DOCS .. '/ok.xml')\n"
                  "local n = 0 while t[1] do t = t[1] n = n + 1 end trace(n)"),
              "1000");
    EXPECT_TRUE(player.errors.empty()) << xmltest::Join(player.errors);

    // Far deeper than the parser may go: refused before parsing, with the
    // error that too deep a table nesting raises.
    std::string deeper;
    // No closing tags are added, so this text is malformed as well. Getting the recursion error
    // and not an empty table shows that depth is checked first.
    for (int i = 0; i < 200000; ++i)
        deeper += "<a>";
    docs.Write("deep.xml", deeper);
    // tostring uses only the first of pcall's results, the success flag.
    EXPECT_EQ(Run("trace(tostring(pcall(xml.parseFile, DOCS .. '/deep.xml')))"), "false");
    EXPECT_EQ(Run("xml.parseFile(DOCS .. '/deep.xml') trace('not reached')"), "");
    EXPECT_NE(FirstError().find("stack overflow (LuaXML_ParseNode : recursion too deep)"), std::string::npos)
        << xmltest::Join(player.errors);
}

// Too many attributes give an empty table, as malformed text does.
TEST_F(ParseFile, ManyAttributesOnOneElementAreRefused)
{
    std::string wide = "<a";
    for (int i = 0; i < 5000; ++i)
        wide += " k" + std::to_string(i) + "=\"v\"";
    docs.Write("wide.xml", wide + "/>");
    EXPECT_EQ(Run("trace(dump(xml.parseFile(DOCS .. '/wide.xml')))"), "{}");
    std::string many = "<a";
    for (int i = 0; i < 100; ++i)
        many += " k" + std::to_string(i) + "=\"v\"";
    docs.Write("many.xml", many + "/>");
    // The 100 attributes plus the xml key make 101.
    EXPECT_EQ(Run("local n = 0 for k in pairs(xml.parseFile(DOCS .. '/many.xml')[1]) do n = n + 1 end "
                  "trace(n)"),
              "101");
}

// A missing argument and one of the wrong type are script errors, unlike a name that cannot be
// read.
TEST_F(ParseFile, TheFileNameMustBeAString)
{
    Run("xml.parseFile()");
    EXPECT_NE(FirstError().find("bad argument #1 to 'parseFile' (string expected, got no value)"), std::string::npos)
        << xmltest::Join(player.errors);
    Run("xml.parseFile({})");
    EXPECT_NE(FirstError().find("bad argument #1 to 'parseFile' (string expected, got table)"), std::string::npos)
        << xmltest::Join(player.errors);
}

TEST_F(ParseFile, FilesAnywhereOnTheDeviceCanBeRead)
{
    temp.Write("t.xml", "<t/>");
    // Climbs out of the temporary folder and back in through its last path component, so the name
    // contains a parent step and must still open.
    EXPECT_EQ(Run("trace(dump(xml.parseFile(TEMP .. '/../' .. TEMP:match('[^/]+$') .. '/t.xml')))"), "{1={xml=\"t\"}}");
}

// The global xml and the table that require returns must be the same object.
TEST_F(ParseFile, TheModuleIsPreloaded)
{
    EXPECT_EQ(Run("trace(type(package.preload.xml)) trace(tostring(require('xml') == xml)) "
                  "trace(type(xml.parseFile) .. type(xml.writeFile))"),
              "function|true|functionfunction");
}

// The script sees a zero byte between a and b. Treated as a C string the name would stop at "a",
// which exists, so the empty table shows that the whole name counts.
TEST_F(ParseFile, ANameWithAZeroByteNamesNoFile)
{
    docs.Write("a", "<a/>");
    EXPECT_EQ(Run("trace(dump(xml.parseFile(DOCS .. '/a\\0b')))"), "{}");
    EXPECT_EQ(Run("trace(dump(xml.parseFile(DOCS .. '/a')))"), "{1={xml=\"a\"}}");
}
