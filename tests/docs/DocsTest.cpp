// The developer documentation kept true: the script reference names exactly
// what `velmora --api` lists, every link leads somewhere, and every example
// marked runnable is packaged, played headless by the real player and checked
// against the traces (and the picture) its page states.
// VELMORA_UPDATE_GOLDEN=1 rewrites the pictures.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DocPages.h"
#include "LasLua.h"
#include "Screenshot.h"
#include "TestFiles.h"

namespace {

// These strings are built from top to bottom, each from those above it, so their order matters.
// The two folders come from macros that the build has to define.
const std::string kSource = VELMORA_SOURCE_DIR;
const std::string kDocs = kSource + "/docs";
const std::string kBinary = VELMORA_BINARY_DIR;
const std::string kVelmora = kBinary + "/velmora";
const std::string kBlatool = kBinary + "/blatool";

// Largest difference allowed in any channel of any pixel of a shot.
const int kTolerance = 6;

using testsupport::ReadAll;
using testsupport::WriteFile;

using testprog::Quote;

// The names of the Markdown files directly in the docs folder, without their path and in whatever
// order the directory gives them. A folder that can't be opened gives an empty list, so callers
// that need pages have to check for that.
std::vector<std::string> DocPages()
{
    std::vector<std::string> pages;
    if (DIR* dir = opendir(kDocs.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The length must exceed 3, so a file called just ".md" is not a page.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0)
                pages.push_back(name);
        }
        closedir(dir);
    }
    return pages;
}

// Blocks of every page are gathered before they are grouped, because an example may borrow from a
// starter that stands on a page read later.
std::vector<docs::Example> AllExamples()
{
    std::vector<docs::Block> blocks;
    for (const std::string& page : DocPages()) {
        std::vector<docs::Block> b = docs::ReadBlocks(page, ReadAll(kDocs + "/" + page));
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    return docs::CollectExamples(blocks);
}

using testprog::Outcome;

// A scratch folder to build and play packages in.
class Workspace {
public:
    Workspace() : dir_("docs") { }
    const std::string& Dir() const { return dir_.Path(); }
    std::string Path(const std::string& name) const { return dir_ / name; }

    // Runs a shell command line in the workspace; stdout and stderr are kept.
    Outcome Run(const std::string& line) const
    {
        // Each command line begins with its own cd, so relative paths such as "package" or
        // "shot.png" mean the workspace, and a cd inside one line has no effect on the next call.
        return testprog::RunCaptured("cd " + Quote(Dir()) + " && " + line, Dir());
    }

private:
    testsupport::ScratchDir dir_;
};

// --- the reference and the registration tables ---------------------------------------------

TEST(ApiListingTest, ListsTheRegisteredNamesWithTheirOwners)
{
    Workspace w;
    // Checked up front so that an unbuilt program gives a clear message instead of a failed shell
    // command.
    ASSERT_EQ(0, access(kVelmora.c_str(), X_OK)) << "build the velmora target first";
    Outcome o = w.Run(testprog::Command(kVelmora) + " --api");
    ASSERT_EQ(0, o.status) << o.err;
    std::set<docs::ApiName> api = docs::ReadApiListing(o.out);
    // Entries of each kind, as the runtime registers them: the common shape
    // functions reach every shape class, the clip's own Remove replaces the
    // common one, a joint kind has its own functions only, and a key name
    // keeps its trailing blank.
    const docs::ApiName present[] = {
        {"global", "", "trace", ""},
        {"global", "", "this", ""},
        {"module", "sys", "getDeviceResolution", ""},
        {"class", "Label", "SetX", ""},
        {"class", "Label", "SetText", ""},
        {"class", "MovieClip", "Remove", ""},
        {"class", "Sound", "Play", ""},
        {"handler", "MovieClip", "onMouseDown", ""},
        {"module", "physics", "createWorld", ""},
        {"class", "physics.body", "ApplyLinearImpulse", ""},
        {"class", "physics.joint.type1", "GetJointAngle", ""},
        {"class", "physics.joint.type2", "GetJointTranslation", ""},
        {"handler", "physics", "PreSolve", ""},
        {"handler", "QueryAABB", "ReportFixture", ""},
        {"module", "xml", "parseFile", ""},
        {"constant", "keycode", "CLEAR ", "12"},
        {"constant", "keycode", "A", "65"},
        {"constant", "motionTweenType", "BackEaseInOut", "32"},
        {"constant", "jointType", "friction", "9"},
        {"constant", "textAlign", "bottom", "8"},
    };
    // EXPECT rather than ASSERT, so one run lists all the names that are missing.
    for (const docs::ApiName& n : present)
        EXPECT_EQ(1u, api.count(n)) << n.Describe();
    // Near misses of the entries above: GetJointTranslation belongs to type2 and not type1, and
    // "CLEAR" without its blank must not be found. They would turn up if functions were listed
    // under too many owners or if names were trimmed.
    const docs::ApiName absent[] = {
        {"class", "Sound", "SetX", ""},
        {"class", "Line", "SetText", ""},
        {"class", "physics.joint.type1", "GetJointTranslation", ""},
        {"constant", "keycode", "CLEAR", "12"},
    };
    for (const docs::ApiName& n : absent)
        EXPECT_EQ(0u, api.count(n)) << n.Describe();
}

TEST(ReferenceMarkupTest, ReadsNamesOwnersAndValuesAndReportsBrokenMarkup)
{
    // The page puts a marker inside a fence, a blank line between a marker and its table, a
    // constant without a value, and a marker directly after a table row. The expected error lines
    // count from its first line, so adding or removing a line here shifts them.
    const std::string page = "# Page\n"
                             "<!-- api: class MovieClip Label -->\n"
                             "| Function | Does |\n"
                             "|---|---|\n"
                             "| `SetX(x)` | moves |\n"
                             "| `GetX()` | reads |\n"
                             "\n"
                             "```lua\n"
                             "<!-- api: class Ignored -->\n"
                             "```\n"
                             "<!-- api: constant keycode -->\n"
                             "\n"
                             "| Name | Value |\n"
                             "|---|---|\n"
                             "| `CLEAR ` | 12 |\n"
                             "| `A` | |\n"
                             "<!-- api: handler MovieClip -->\n"
                             "Not a table.\n";
    std::vector<std::string> errors;
    std::set<docs::ApiName> names = docs::ReadReference(page, errors);
    // Two functions for two owners make four entries, with "(x)" and "()" cut off, and the one
    // complete constant makes the fifth. The row for A is left out because its value cell is
    // empty.
    std::set<docs::ApiName> expected = {
        {"class", "MovieClip", "SetX", ""}, {"class", "Label", "SetX", ""},          {"class", "MovieClip", "GetX", ""},
        {"class", "Label", "GetX", ""},     {"constant", "keycode", "CLEAR ", "12"},
    };
    EXPECT_EQ(expected, names);
    ASSERT_EQ(2u, errors.size()) << ::testing::PrintToString(errors);
    EXPECT_EQ("line 16: a constant row needs its value in the second cell", errors[0]);
    EXPECT_EQ("line 17: the marker is not followed by a table", errors[1]);
}

TEST(ReferenceTest, ScriptingPageNamesEveryRegisteredNameAndNothingElse)
{
    Workspace w;
    ASSERT_EQ(0, access(kVelmora.c_str(), X_OK)) << "build the velmora target first";
    Outcome o = w.Run(testprog::Command(kVelmora) + " --api");
    ASSERT_EQ(0, o.status) << o.err;
    std::set<docs::ApiName> api = docs::ReadApiListing(o.out);
    // Without this, an empty listing would be reported as one failure for each documented name.
    ASSERT_FALSE(api.empty());

    const std::string page = ReadAll(kDocs + "/scripting.md");
    ASSERT_FALSE(page.empty()) << "docs/scripting.md is missing";
    std::vector<std::string> errors;
    std::set<docs::ApiName> documented = docs::ReadReference(page, errors);
    for (const std::string& e : errors)
        ADD_FAILURE() << "docs/scripting.md " << e;

    // Constants are compared with their values as numbers.
    auto normal = [](std::set<docs::ApiName> names) {
        // Takes the set by value and builds a new one, since elements of a set can't be changed in
        // place: the value is part of their order.
        std::set<docs::ApiName> out;
        for (docs::ApiName n : names) {
            if (n.kind == "constant") {
                char v[32];
                // Seventeen significant digits are enough to tell any two doubles apart, so
                // different numbers stay different while spellings of one number meet: "12",
                // "12.0" and "0xC" all become "12". The longest result fits well within the 32
                // characters.
                std::snprintf(v, sizeof v, "%.17g", std::strtod(n.value.c_str(), nullptr));
                n.value = v;
            }
            out.insert(n);
        }
        return out;
    };
    api = normal(api);
    documented = normal(documented);
    // The sets are compared in both directions, name by name, so each failure says which side
    // lacks the entry. A constant with a wrong value fails twice, once in each loop.
    for (const docs::ApiName& n : api) {
        if (!documented.count(n))
            ADD_FAILURE() << "docs/scripting.md does not document " << n.Describe();
    }
    for (const docs::ApiName& n : documented) {
        if (!api.count(n))
            ADD_FAILURE() << "docs/scripting.md documents " << n.Describe() << ", which the runtime does not register";
    }
}

// --- links ---------------------------------------------------------------------------------

TEST(LinkMarkupTest, ReadsLinksOutsideCodeAndMakesHeadingAnchors)
{
    // The second line holds a link and an image, which both count as links. The one in backticks
    // and the one in the fence must be left out.
    const std::string page = "# Getting started\n"
                             "See [the tools](tools.md#blatool-pack) and ![a shot](images/a.png).\n"
                             "Not a link: `[x](y.md)`.\n"
                             "```\n"
                             "[z](z.md)\n"
                             "```\n"
                             "### World (class `physics`)\n"
                             "## 1. Build the programs\n"
                             "### --api\n";
    std::vector<docs::Link> links = docs::ReadLinks(page);
    ASSERT_EQ(2u, links.size());
    EXPECT_EQ("tools.md#blatool-pack", links[0].target);
    EXPECT_EQ("images/a.png", links[1].target);
    EXPECT_EQ(2, links[1].line);
    // Brackets, dots and backticks vanish and blanks become "-", so "1. Build the programs" gives
    // "1-build-the-programs". The dashes of "--api" are kept.
    std::set<std::string> expected = {"getting-started", "world-class-physics", "1-build-the-programs", "--api"};
    EXPECT_EQ(expected, docs::HeadingAnchors(page));
}

TEST(LinksTest, EveryLinkOfThePagesLeadsToAFileAndHeadingThatExist)
{
    const std::vector<std::string> pages = DocPages();
    ASSERT_FALSE(pages.empty());
    // Counts the links whose file was found. If link reading broke and returned nothing, the loop
    // would find no fault, so the count must end above zero.
    int checked = 0;
    for (const std::string& page : pages) {
        const std::string text = ReadAll(kDocs + "/" + page);
        for (const docs::Link& link : docs::ReadLinks(text)) {
            const std::string& target = link.target;
            // Links with a scheme are not followed, which keeps the test independent of the
            // network.
            if (target.find("://") != std::string::npos)
                continue;
            const size_t hash = target.find('#');
            // "tools.md#blatool-pack" splits into "tools.md" and "blatool-pack". For "#anchor" the
            // file part is empty and the page itself is searched; without a "#" the whole target
            // is the file and no heading is looked up.
            const std::string file = target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
            const std::string path = file.empty() ? kDocs + "/" + page : kDocs + "/" + file;
            struct stat st;
            if (stat(path.c_str(), &st) != 0) {
                ADD_FAILURE() << page << ":" << link.line << ": " << target << " leads to no file";
                continue;
            }
            if (!anchor.empty() && !docs::HeadingAnchors(ReadAll(path)).count(anchor))
                ADD_FAILURE() << page << ":" << link.line << ": " << target << " leads to no heading";
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(ReferenceTest, EveryExampleOfTheReferenceIsLua)
{
    const std::vector<std::pair<int, std::string>> examples =
        docs::ReadReferenceExamples(ReadAll(kDocs + "/scripting.md"));
    // A floor on the count, so that a renamed column or a broken table reader can't let the test
    // pass with next to nothing checked.
    EXPECT_GT(examples.size(), 100u);
    // The examples are compiled but never run, so the state needs no libraries and names they use
    // need not exist.
    lua_State* L = luaL_newstate();
    ASSERT_NE(nullptr, L);
    for (const auto& example : examples) {
        // "if ... then ... end" stands for a statement: the ellipsis is filled in.
        std::string code = example.second;
        // "if a then ... end" becomes "if a then local _ = 0 end". The search goes on from the
        // replaced spot, and as the new text holds no dots, the loop ends.
        for (size_t at = code.find("..."); at != std::string::npos; at = code.find("...", at))
            code.replace(at, 3, "local _ = 0");
        if (luaL_loadbuffer(L, code.data(), code.size(), "example") != 0)
            ADD_FAILURE() << "docs/scripting.md:" << example.first << ": " << lua_tostring(L, -1);
        // Loading leaves either the compiled chunk or an error message on the stack; clearing it
        // keeps the stack from growing with each example.
        lua_settop(L, 0);
    }
    lua_close(L);
}

// --- runnable examples ---------------------------------------------------------------------

TEST(DocExamplesTest, EveryRunnableExampleStatesWhatItShows)
{
    std::vector<docs::Example> examples = AllExamples();
    ASSERT_FALSE(examples.empty()) << "no runnable examples in docs/";
    bool gettingStarted = false;
    for (const docs::Example& e : examples) {
        for (const std::string& error : e.errors)
            ADD_FAILURE() << error;
        // A starter may exist only to lend its files, so it need not state an output. As this
        // comes before the page check below, a starter alone does not count as the getting-started
        // game.
        if (e.name == "starter")
            continue;
        EXPECT_TRUE(e.hasOutput) << e.page << ":" << e.line << ": example " << e.name << " states no output";
        EXPECT_TRUE(e.files.count("velmora.bla")) << e.page << ":" << e.line << ": example " << e.name
                                                  << " has no document (and there is no starter example)";
        gettingStarted = gettingStarted || e.page == "getting-started.md";
    }
    EXPECT_TRUE(gettingStarted) << "the getting-started game is not marked runnable";
}

// One instance per example, with the example as its parameter, so each one passes or fails under
// its own name.
class DocExampleTest : public ::testing::TestWithParam<docs::Example> { };
// EveryRunnableExampleStatesWhatItShows fails when there are none.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocExampleTest);

TEST_P(DocExampleTest, PlaysAsThePageSays)
{
    const docs::Example& e = GetParam();
    const std::string where = e.page + ":" + std::to_string(e.line) + " example " + e.name;
    // Stops before anything is built, since an example with errors may lack files or copies and
    // would only produce misleading failures later.
    ASSERT_TRUE(e.errors.empty()) << where;
    ASSERT_TRUE(e.hasOutput) << where;
    ASSERT_EQ(0, access(kVelmora.c_str(), X_OK)) << "build the velmora target first";
    Workspace w;
    ASSERT_FALSE(w.Dir().empty());
    const std::string package = w.Path("package");
    // Files are written before the copies are made, and the copies run in the order the example
    // lists them.
    for (const auto& file : e.files)
        ASSERT_TRUE(WriteFile(package + "/" + file.first, file.second)) << file.first;
    for (const auto& copy : e.copies) {
        const std::string to = package + "/" + copy.second;
        // The folder is made first because cp does not create it. The path always holds the slash
        // after the package folder, so rfind finds one even for a file at the top of the package.
        Outcome c = w.Run("mkdir -p " + Quote(to.substr(0, to.rfind('/'))) + " && cp " +
                          Quote(kSource + "/" + copy.first) + " " + Quote(to));
        ASSERT_EQ(0, c.status) << where << ": " << c.err;
    }
    // Played from inside the package folder, as the pages say: the xml
    // module opens device paths, which are then the package's files.
    std::string args = " --headless --trace --frames " + std::to_string(e.frames);
    // The script is kept beside the package folder, not in it, so it does not become part of the
    // package. The player runs one level down and therefore needs "../".
    if (!e.input.empty()) {
        ASSERT_TRUE(WriteFile(w.Path("input.txt"), e.input));
        args += " --input ../input.txt";
    }
    if (!e.shotFrame.empty())
        args += " --shot " + e.shotFrame + ":../shot.png";

    Outcome o = w.Run("cd package && " + testprog::Command(kVelmora) + args + " .");
    EXPECT_EQ(0, o.status) << where << "\n" << o.err;
    // Compared exactly, with line ends and order, so an additional trace fails as surely as a
    // missing one.
    EXPECT_EQ(e.output, o.out) << where;
    // Warnings count as failures too: an example has to run without a word on stderr.
    EXPECT_EQ("", o.err) << where;

    if (!e.shotFrame.empty()) {
        platform::RgbaPicture actual, expected;
        ASSERT_TRUE(platform::ReadPngFile(w.Path("shot.png").c_str(), actual)) << where;
        const std::string image = kDocs + "/" + e.shotImage;
        const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
        // In update mode the new shot first replaces the stored picture and is then read back, so
        // the comparison below still runs, but on two equal pictures.
        if (update && std::string(update) == "1") {
            ASSERT_EQ(0,
                      w.Run("mkdir -p " + Quote(image.substr(0, image.rfind('/'))) + " && cp shot.png " + Quote(image))
                          .status);
        }
        ASSERT_TRUE(platform::ReadPngFile(image.c_str(), expected)) << where << ": no picture " << image;
        // Equal sizes are required before the loop, which walks the actual pixels and uses the
        // same index into the expected ones.
        ASSERT_EQ(expected.width, actual.width) << where;
        ASSERT_EQ(expected.height, actual.height) << where;
        int worst = 0;
        // Keeps the largest difference of any single channel value, not a sum or an average: a
        // channel of 100 against 106 still passes, while 107 fails even if the rest of the picture
        // is equal.
        for (size_t i = 0; i < actual.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(actual.pixels[i]) - int(expected.pixels[i])));
        EXPECT_LE(worst, kTolerance) << where << ": the shot differs from " << e.shotImage;
    }

    // Packs the folder already built and played above, so the same files must give the same traces
    // from the zip. The shot is not taken again.
    if (e.pack) {
        ASSERT_EQ(0, access(kBlatool.c_str(), X_OK)) << "build the blatool target first";
        Outcome p = w.Run(testprog::Command(kBlatool) + " pack package game.zip");
        ASSERT_EQ(0, p.status) << where << ": " << p.err;
        // This run starts in the workspace itself, so the input script is named without "../".
        Outcome z = w.Run(testprog::Command(kVelmora) + " --headless --trace --frames " + std::to_string(e.frames) +
                          (e.input.empty() ? "" : " --input input.txt") + " game.zip");
        EXPECT_EQ(0, z.status) << where << "\n" << z.err;
        EXPECT_EQ(e.output, z.out) << where << " (from the zip)";
    }
}

std::vector<docs::Example> PlayableExamples()
{
    std::vector<docs::Example> playable;
    for (const docs::Example& e : AllExamples()) {
        // A starter is played only when it states an output. Other examples without one stay in
        // the list, so that they fail instead of being silently left out.
        if (e.name != "starter" || e.hasOutput)
            playable.push_back(e);
    }
    return playable;
}

// The generator runs when googletest registers the tests, so the pages are read before the first
// test starts.
INSTANTIATE_TEST_SUITE_P(Docs, DocExampleTest, ::testing::ValuesIn(PlayableExamples()),
                         [](const ::testing::TestParamInfo<docs::Example>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so an example "game" on "getting-started.md" becomes
                             // "getting_started_md_game". The names must also be unique, so two
                             // examples of a page can't differ in punctuation alone.
                             std::string name;
                             for (char c : info.param.page + "_" + info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
