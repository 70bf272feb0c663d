// The description of why a text is not an XML document the reader parses,
// which the player and the tools show the game's developer.
#include <gtest/gtest.h>

#include <string>

#include "BlaXml.h"

namespace {

std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    return s;
}

struct ParseErrorCase {
    const char* name;
    std::string text;
    std::string description;
};

TEST(XmlParseError, NamesWhereAndWhatOrNothingForAParsableText)
{
    const ParseErrorCase cases[] = {
        {"parses", "<?xml version=\"1.0\" ?>\n<FILE_HEADER fps=\"30\">\n\t<SCENES />\n</FILE_HEADER>\n", ""},
        {"byte order mark", "\xEF\xBB\xBF<FILE_HEADER />", ""},
        {"wrong end tag", "<FILE_HEADER>\n\t<SCENES>\n\t</SCENESX>\n</FILE_HEADER>",
         "line 3, column 13: Error reading end tag."},
        {"cut off", "<FILE_HEADER>\n<SCENES>", "Error reading Element value."},
        {"empty", "", "Error document empty."},
        {"no element", "<!-- only a comment -->", "no root element"},
        {"too deep", Nested(300),
         "elements nested deeper than 256, more than 64 attributes on one element, or an unusual character "
         "reference"},
    };
    for (const ParseErrorCase& c : cases)
        EXPECT_EQ(c.description, bla::xml::DescribeParseError(c.text.c_str())) << c.name;
}

}  // namespace
