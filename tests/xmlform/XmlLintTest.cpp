// What the XML reader passes over in a hand-written document is named, with
// its line: numbers that are not numbers, elements and attributes the form
// does not define, byte lists that are not byte lists; and a parse error that
// comes from a "<" in a frame script says how to write one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlaXml.h"

namespace {

std::string Doc(const std::string& frame)
{
    return "<FILE_HEADER fps=\"30\">\n<SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"l\"><FRAMES>\n" + frame +
           "\n</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
}

TEST(XmlLint, NamesWhatTheReaderPassesOver)
{
    const struct {
        const char* label;
        std::string frame;
        std::vector<std::string> notes;
    } cases[] = {
        {"clean",
         "<FRAME name=\"a\" length=\"2\" motionTweenType=\"-1\"><SHAPES><SHAPE type=\"1296122368\" "
         "x=\"-1.5e2\" rotateOrigin=\"0,0.5\" fontName=\"f\" rawDataSize=\"3\"><RAWDATA>65,66,0,</RAWDATA>"
         "</SHAPE></SHAPES></FRAME>",
         {}},
        {"names where the form takes them",
         "<FRAME motionTweenType=\"SineEaseInOut\"><SHAPES><SHAPE type=\"circle\" radius=\"4\" blendType=\"normal\"/>"
         "<SHAPE type=\"label\" textAlign=\"left|top\" text=\"caf\xC3\xA9\"/><SHAPE type=\"symbol\" symbolId=\"hero\"/>"
         "</SHAPES></FRAME>",
         {}},
        {"a name the form does not know",
         "<FRAME motionTweenType=\"Wobbly\"/>",
         {"line 3: FRAME attribute motionTweenType=\"Wobbly\" is no name the form knows for it (it reads as 0)"}},
        {"word for a number",
         "<FRAME length=\"fifteen\"/>",
         {"line 3: FRAME attribute length=\"fifteen\" is not a whole number (it reads as 0 or as its leading "
          "digits)"}},
        {"float and list",
         "<FRAME><SHAPES><SHAPE type=\"1398361344\" x=\"1,5\" rcClip=\"0,0,a,1\"/></SHAPES></FRAME>",
         {"line 3: SHAPE attribute x=\"1,5\" is not a number (it reads as 0 or as its leading digits)",
          "line 3: SHAPE attribute rcClip=\"0,0,a,1\" is not a list of numbers (it reads as 0 or as its leading "
          "digits)"}},
        {"unknown attribute and element",
         "<FRAME colour=\"red\">\n<NOTES/></FRAME>",
         {"line 3: FRAME has no attribute \"colour\" (ignored)", "line 4: unknown element <NOTES> in FRAME (ignored)"}},
        // A line's attributes are not a symbol's.
        {"attribute of another shape kind",
         "<FRAME><SHAPES><SHAPE type=\"1296649728\" symbolId=\"3\"/></SHAPES></FRAME>",
         {"line 3: SHAPE has no attribute \"symbolId\" (ignored)"}},
        {"byte list",
         "<FRAME><SHAPES><SHAPE type=\"1296122368\"><RAWDATA>65,300,x</RAWDATA></SHAPE></SHAPES>"
         "<MOTIONTWEENDATA>1,,2</MOTIONTWEENDATA></FRAME>",
         {"line 3: the RAWDATA of SHAPE is not byte values 0 to 255 joined by commas",
          "line 3: the MOTIONTWEENDATA of FRAME is not byte values 0 to 255 joined by commas"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bla::xml::LintDocument(Doc(c.frame).c_str()), c.notes) << c.label;
    // A document that does not parse yields no notes at all, so an empty list alone does not mean
    // a well-formed document.
    EXPECT_EQ(bla::xml::LintDocument("<FILE_HEADER><SCENES>"), std::vector<std::string>()) << "does not parse";
    EXPECT_EQ(bla::xml::LintDocument("<DOCUMENT/>"),
              std::vector<std::string> {"line 1: unknown element <DOCUMENT> (ignored)"});
}

TEST(XmlLint, AnUnescapedLessThanInAScriptSuggestsCdata)
{
    // The leading space belongs to the expected text, since the hint is appended to the parser's
    // own message.
    const std::string hint =
        " (a frame script holds \"<\": write it as \"&lt;\", or wrap the script in <![CDATA[ ... ]]>)";
    const std::string broken =
        Doc("<FRAME length=\"1\" scriptSizeTotal=\"1\"><SCRIPT>\nif a < b then end\n</SCRIPT></FRAME>");
    const std::string error = bla::xml::DescribeParseError(broken.c_str());
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(0u, error.find("line ")) << error;
    // Compares the tail of the message. The min keeps the subtraction from wrapping: an error of
    // 20 characters, shorter than the hint, gives 20 - 20 = 0, so the whole error is compared and
    // the check fails with a readable message.
    EXPECT_EQ(hint, error.substr(error.size() - std::min(error.size(), hint.size()))) << error;

    // Escaped, in CDATA, or broken elsewhere: no such hint.
    for (const std::string& text :
         {Doc("<FRAME scriptSizeTotal=\"1\"><SCRIPT>if a &lt; b then end</SCRIPT></FRAME>"),
          Doc("<FRAME scriptSizeTotal=\"1\"><SCRIPT><![CDATA[if a < b then end]]></SCRIPT></FRAME>")})
        EXPECT_EQ("", bla::xml::DescribeParseError(text.c_str())) << text;
    // The quote after length= is never closed, so the parse breaks in an attribute although the
    // document does contain a script.
    const std::string elsewhere =
        Doc("<FRAME scriptSizeTotal=\"1\"><SCRIPT>trace(1)</SCRIPT></FRAME><FRAME length=\"1></FRAME>");
    EXPECT_EQ(std::string::npos, bla::xml::DescribeParseError(elsewhere.c_str()).find("frame script"));
}

}  // namespace
