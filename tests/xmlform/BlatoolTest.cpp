// blatool's document commands, run as a process.
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "TestFiles.h"

// Starts the built command-line program as a child process for each case and judges it by exit
// status, standard output, standard error and the files it leaves. Tests write their input into a
// fresh temporary folder, either as bytes from Save (0 for the binary form, 1 for XML) or as XML
// spelled out in the test, then hand paths to Run and compare the Result. The expected statuses
// are 0 for success, 1 for a document that fails or has problems, and 2 for a wrong command line.
// Problems found by check are expected on standard output, failures to do the job on standard
// error, so tests look at both streams.
extern char** environ;

using namespace xmltest;

namespace {

// SetUp tests this path for execute permission and skips the test when that fails, so a build
// without the tool does not count as a failure.
const std::string kBlatool = std::string(VELMORA_BINARY_DIR) + "/blatool";

// The status stays -1 when the child could not be started, which no finished child yields: Run
// stores an exit code from 0 to 255, or 128 plus the signal number.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary mode so that documents compare byte for byte. A file that cannot be opened gives
// an empty string, the same as an empty file, so a comparison with "" does not prove that the file
// exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. The stream is a temporary, destroyed at the end of the statement, so
// the bytes are flushed and the file is closed before a later Run reads it. The folder must exist
// already, since a failed open is not reported.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A final newline adds no entry: "a\nb\n" gives two lines and "" gives none, while a blank line in
// between counts. Tests rely on this to require that an error message is exactly one line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Blatool : public ::testing::Test {
protected:
    // The check for the program comes first, so a skipped test creates no folder. gtest calls
    // TearDown after a skip too, and RemoveTree then receives the still empty dir_.
    void SetUp() override
    {
        if (::access(kBlatool.c_str(), X_OK) != 0)
            GTEST_SKIP() << kBlatool << " is not built";
        // This has to be a writable array, because mkdtemp puts the name it chose in place of the
        // six X characters. The copy into dir_ must therefore come after the call.
        char pattern[] = "/tmp/blatool-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }

    void TearDown() override { testsupport::RemoveTree(dir_); }

    // Leaves out just "." and "..", so hidden files left behind are seen too. The order is that of
    // readdir, which is unspecified, so sort before comparing. A folder that cannot be opened
    // gives an empty list.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    // Joins text and creates nothing: a name such as "media/font/title.fnt" needs its folders made
    // beforehand.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Sends the child's two output streams to files in the test folder, waits for it to end, then
    // reads and deletes those files. Files cannot fill up and block the child as an unread pipe
    // could, and deleting them keeps them out of what Entries returns. The call blocks until the
    // child exits, so runs in a test follow one another.
    Result Run(const std::vector<std::string>& args)
    {
        Result r;
        // The paths are kept in named strings so that the pointers given to the file actions stay
        // valid until the spawn is done.
        const std::string outPath = Path(".stdout"), errPath = Path(".stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The opens take place in the child, on descriptors 1 and 2, so the output of the test
        // process itself is untouched. Standard input is inherited.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> words = testprog::Argv(kBlatool);
        words.insert(words.end(), args.begin(), args.end());
        // Holds pointers into the strings of words, so words must not be changed from here until
        // the spawn. The argument type asks for non-const char pointers, hence &w[0] instead of
        // c_str().
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        // The argument list must end with a null pointer, as there is no count to go with it.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Returns an error number instead of setting errno. On failure there is no child to wait
        // for, so the function returns r with status -1 and empty texts.
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return r;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit with 2 gives 2, and a child ended by signal 11 gives 139. A crash therefore
        // cannot pass for the 0, 1 or 2 that the tests expect.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadFile(outPath);
        r.err = ReadFile(errPath);
        ::unlink(outPath.c_str());
        ::unlink(errPath.c_str());
        return r;
    }

    // The sample with fixed guids, so both forms can be compared byte for byte.
    DocPtr Sample()
    {
        DocPtr doc = MakeSample();
        // Numbers the symbols by position: the sample's three get 0x100, 0x101 and 0x102, the
        // guids that DumpOutlinesTheDocument looks for.
        for (size_t i = 0; i < doc->symbols_.size(); ++i)
            doc->symbols_[i].first.guid = 0x100u + static_cast<DWORD>(i);
        return doc;
    }

    ContextScope scope_;
    // Empty until SetUp has made the folder, and held without a trailing slash, which Path adds.
    std::string dir_;
};

}  // namespace

// Help that was asked for goes to standard output with status 0. A missing or unknown command is a
// usage error: status 2 and a single line on standard error.
TEST_F(Blatool, HelpListsTheCommands)
{
    Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* command : {"convert IN OUT", "dump IN", "check IN", "pack DIR"})
        EXPECT_NE(r.out.find(command), std::string::npos) << command;

    for (const char* command : {"convert", "dump", "check"}) {
        r = Run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        // Position 0 means the text must begin with this command's own usage line; finding it
        // further down would not do.
        EXPECT_EQ(r.out.find(std::string("usage: blatool ") + command), 0u) << r.out;
    }

    r = Run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("usage"), std::string::npos);

    r = Run({"frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u);
    EXPECT_NE(r.err.find("frobnicate"), std::string::npos);
}

TEST_F(Blatool, ConvertFollowsTheOutputExtension)
{
    DocPtr doc = Sample();
    const std::string binary = Save(doc.get(), 0);
    const std::string xml = Save(doc.get(), 1);
    WriteFile(Path("in.bla"), binary);

    // The upper case extension is deliberate: the output must be XML, so the extension is matched
    // without regard to case.
    Result r = Run({"convert", Path("in.bla"), Path("out.XML")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    EXPECT_EQ(ReadFile(Path("out.XML")), xml);

    // The way back must give the first file's exact bytes, which shows that the XML form loses
    // nothing of the sample.
    r = Run({"convert", Path("out.XML"), Path("back.bla")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("back.bla")), binary);
}

TEST_F(Blatool, ConvertFormOptionsOverrideTheExtension)
{
    DocPtr doc = Sample();
    WriteFile(Path("in.bla"), Save(doc.get(), 0));
    // The extension .bin names neither form, so the option alone asks for XML here.
    Result r = Run({"convert", "--xml", Path("in.bla"), Path("out.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out.bin")), Save(doc.get(), 1));
    // The option stands after the paths this time, and it wins over an extension that asks for the
    // other form.
    r = Run({"convert", Path("in.bla"), Path("out.xml"), "--binary"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out.xml")), Save(doc.get(), 0));
    // The same file in and out is rewritten in place.
    r = Run({"convert", Path("out.xml"), Path("out.xml"), "--xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Before this run out.xml held the binary form, so the input's form must have been recognised
    // from its content and not from its name.
    EXPECT_EQ(ReadFile(Path("out.xml")), Save(doc.get(), 1));
}

TEST_F(Blatool, ConvertFailuresLeaveNothingBehind)
{
    // Two elements are opened and not closed, so reading this input fails.
    WriteFile(Path("broken.xml"), "<FILE_HEADER><SCENES>");
    WriteFile(Path("kept.bla"), "previous content");
    // Each row gives the arguments, the expected status and a word the message must contain.
    // Status 1 stands for a failed conversion and 2 for wrong arguments: too few paths, too many,
    // or an unknown option. In the third row both the input and the output folder are bad, and the
    // message must name the input, so reading comes before the output is reported on.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* mentions;
    } cases[] = {
        {{"convert", Path("absent.bla"), Path("new.xml")}, 1, "absent.bla"},
        {{"convert", Path("broken.xml"), Path("kept.bla")}, 1, "broken.xml"},
        {{"convert", Path("broken.xml"), Path("no/such/dir/out.xml")}, 1, "broken.xml"},
        {{"convert", Path("broken.xml")}, 2, "usage"},
        {{"convert", Path("broken.xml"), Path("a"), Path("b")}, 2, "usage"},
        {{"convert", "--json", Path("broken.xml"), Path("a")}, 2, "usage"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // An existing output file must survive a failed conversion, so it may not be truncated before
    // the input has been read.
    EXPECT_EQ(ReadFile(Path("kept.bla")), "previous content");
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    // Just the two files written above may remain: no new.xml, no half-written output and no
    // temporary file of the tool.
    EXPECT_EQ(entries, (std::vector<std::string> {"broken.xml", "kept.bla"}));
}

TEST_F(Blatool, ConvertWriteFailureIsReported)
{
    DocPtr doc = Sample();
    WriteFile(Path("in.bla"), Save(doc.get(), 0));
    // The input is good and the folder of the output does not exist, so the failure can come from
    // writing alone. The message must name the output path, and convert is not expected to create
    // the folder.
    Result r = Run({"convert", Path("in.bla"), Path("missing-dir/out.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u);
    EXPECT_NE(r.err.find("missing-dir/out.xml"), std::string::npos);
}

TEST_F(Blatool, ImportLibrariesAreFoundNextToTheInput)
{
    DocPtr library(new bla::BlaData());
    AddSymbol(library.get(), bla::SYMBOL_TYPE_IMAGE, "tree", "tree.png");
    WriteFile(Path("lib.xml"), Save(library.get(), 1));
    // The document imports lib.xml, its symbol refers to that library by libraryIdx 1, and the
    // shape refers to the symbol by guid 9. The dump below calls the first import library 1, so
    // libraries are counted from 1 while symbols are counted from 0.
    const std::string doc =
        "<FILE_HEADER><IMPORT_LIBRARIES><IMPORT_LIBRARY fileName=\"lib.xml\"/></IMPORT_LIBRARIES>"
        "<SYMBOLS><SYMBOL name=\"tree\" symbolType=\"0\" libraryIdx=\"1\" guid=\"9\" fileName=\"tree.png\"/></SYMBOLS>"
        "<SCENES><SCENE name=\"s\"><LAYERS><LAYER><FRAMES><FRAME length=\"1\"><SHAPES>"
        "<SHAPE type=\"1398361344\" symbolId=\"9\" name=\"t\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES>"
        "</FILE_HEADER>";
    WriteFile(Path("doc.xml"), doc);

    Result r = Run({"convert", Path("doc.xml"), Path("doc.bla")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Dumping the converted file shows that the import and the symbol's link to it were carried
    // over into the binary form.
    r = Run({"dump", Path("doc.bla")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("library 1 \"lib.xml\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("symbol 0 \"tree\": Image, guid 0x00000009, from library 1"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"check", Path("doc.bla")}).status, 0);

    // Only the name of an import is used, always inside IN's folder.
    std::string elsewhere = doc;
    // 7 is the length of "lib.xml". The new path leads nowhere, yet the check must succeed,
    // because its last part is found beside elsewhere.xml.
    elsewhere.replace(elsewhere.find("lib.xml"), 7, "/no/such/place/../../lib.xml");
    WriteFile(Path("elsewhere.xml"), elsewhere);
    EXPECT_EQ(Run({"check", Path("elsewhere.xml")}).status, 0);

    ::unlink(Path("lib.xml").c_str());
    // doc.bla was dumped without trouble above and has not changed since. Its failure now shows
    // that the library is read again at each load and that a missing one is an error, not a
    // remark.
    r = Run({"dump", Path("doc.bla")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u);
}

// Both files hold the same bytes and differ in name alone, so it is the name that decides whether
// missing scenes are a problem.
TEST_F(Blatool, CheckReportsAFirstDocumentWithoutScenes)
{
    const std::string doc = "<FILE_HEADER><SCENES></SCENES></FILE_HEADER>";
    WriteFile(Path("velmora.bla"), doc);
    Result r = Run({"check", Path("velmora.bla")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string> {
                                "document: the first document has no scenes: the game shows only its background"}))
        << r.out;
    // The same document as a library of symbols is fine.
    WriteFile(Path("library.xml"), doc);
    r = Run({"check", Path("library.xml")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST_F(Blatool, CheckCompilesFrameScriptsAsThePlayerRunsThem)
{
    // The scriptSizeTotal of 99 fits none of the three scripts, so the expected results also show
    // that a wrong size does not keep a script from being compiled.
    auto frame = [](const char* name, const char* script) {
        return std::string("<FRAME name=\"") + name + "\" length=\"1\" scriptSizeTotal=\"99\"><SCRIPT>" + script +
               "</SCRIPT></FRAME>";
    };
    // Markup characters in a good script are restored before compiling.
    const std::string doc = "<FILE_HEADER><SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"code\"><FRAMES>" +
                            frame("good", "this:Stop()&#x0A;trace(&quot;a&lt;b&quot;)") +
                            frame("bad", "trace(&quot;x&quot; .. )") + frame("open", "if x then") +
                            "</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    WriteFile(Path("scripts.xml"), doc);
    Result r = Run({"check", Path("scripts.xml")});
    EXPECT_EQ(r.status, 1);
    // In "key frame 2:1" the 2 counts key frames from 1 and the 1 is the line within that frame's
    // script. The good script, with its escaped newline, quotes and less-than sign, must not
    // appear.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string> {
                                "scripts.xml: scene \"s\", layer \"code\", key frame 2:1: unexpected symbol near ')'",
                                "scripts.xml: scene \"s\", layer \"code\", key frame 3:1: 'end' expected near '<eof>'",
                            }))
        << r.out;
}

// Here the document lies beside a media folder, which turns on the search for files. Other tests
// name files such as a.wav or star.png that do not exist and get no such finding, as their folder
// has no media.
TEST_F(Blatool, CheckInAPackageFolderLooksForTheMediaTheDocumentNames)
{
    // Parents come before their children, since mkdir creates one level at a time.
    for (const char* dir : {"media", "media/image", "media/imagepack", "media/font", "media/sound"})
        ASSERT_EQ(::mkdir(Path(dir).c_str(), 0755), 0) << dir;
    // The content is no real image, and click.wav below is no real sound. For these two kinds it
    // is enough that the file exists.
    WriteFile(Path("media/image/here.png"), "png");
    WriteFile(Path("media/font/title.fnt"), "info face=\"t\"\nchar id=65 x=0 y=0 width=4 height=4 xoffset=0 "
                                            "yoffset=0 xadvance=4 page=0\n");
    // Fonts are read, not just looked for: this file exists but describes no character, so the
    // label using it is reported.
    WriteFile(Path("media/font/blank.fnt"), "info\n");
    WriteFile(Path("media/sound/click.wav"), "wav");
    // The root is put before each frame name of the list: "media/image/ui/" and "star.png" give
    // media/image/ui/star.png, the same path that the symbol's "ui/star.png" leads to under
    // media/image.
    WriteFile(Path("media/imagepack/pack.xml"),
              "<packs><list fileName=\"ui.plist\" root=\"media/image/ui/\"/></packs>");
    // The frame has all four of its values and the metadata is present. If one of the four were
    // missing the whole pack would drop out, and the star would be reported as well.
    WriteFile(Path("media/imagepack/ui.plist"),
              "<plist><dict><key>frames</key><dict><key>star.png</key><dict><key>frame</key>"
              "<string>{{0,0},{8,8}}</string><key>offset</key><string>{0,0}</string><key>sourceColorRect</key>"
              "<string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string></dict></dict>"
              "<key>metadata</key><dict><key>textureFileName</key><string>ui.png</string><key>size</key>"
              "<string>{8,8}</string></dict></dict></plist>");
    auto label = [](const char* font) {
        return std::string("<SHAPE type=\"1296122368\" name=\"l\" fontName=\"") + font +
               "\" rawDataSize=\"2\"><RAWDATA>65,0</RAWDATA></SHAPE>";
    };
    const std::string doc =
        "<FILE_HEADER><SYMBOLS>"
        "<SYMBOL name=\"here\" symbolType=\"0\" guid=\"1\" fileName=\"here.png\"/>"
        "<SYMBOL name=\"star\" symbolType=\"0\" guid=\"2\" fileName=\"ui/star.png\"/>"
        "<SYMBOL name=\"gone\" symbolType=\"0\" guid=\"3\" fileName=\"ui/moon.png\"/>"
        "<SYMBOL name=\"click\" symbolType=\"2\" guid=\"4\" fileName=\"click.wav\"/>"
        "<SYMBOL name=\"boom\" symbolType=\"2\" guid=\"5\" fileName=\"boom.wav\"/>"
        "</SYMBOLS><SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"a\"><FRAMES><FRAME length=\"1\"><SHAPES>" +
        label("title") + label("body") + label("blank") +
        "</SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    WriteFile(Path("velmora.bla"), doc);
    Result r = Run({"check", Path("velmora.bla")});
    EXPECT_EQ(r.status, 1);
    // Four of the eight references are good and stay silent: here.png and click.wav are files,
    // star.png is a frame of the pack, and title.fnt has a character. Symbols, scenes, layers and
    // shapes are counted from 0, but key frames from 1. The symbols' findings come before those of
    // the labels.
    EXPECT_EQ(
        Lines(r.out),
        (std::vector<std::string> {
            "symbol 2 \"gone\": the image media/image/ui/moon.png is neither in the package nor in a texture pack",
            "symbol 4 \"boom\": the sound media/sound/boom.wav is not in the package",
            "scene 0 \"s\", layer 0 \"a\", key frame 1 \"\" (start tick 0), shape 1 \"l\": "
            "the label's font media/font/body.fnt is not in the package",
            "scene 0 \"s\", layer 0 \"a\", key frame 1 \"\" (start tick 0), shape 2 \"l\": "
            "the label's font media/font/blank.fnt describes no characters (an empty file, or neither the text "
            "nor the XML form of a font)",
        }))
        << r.out;
}

// A texture pack the player would leave out whole, or take without
// metadata, is a problem of the package, in the player's words.
TEST_F(Blatool, CheckInAPackageFolderNamesPacksThePlayerLeavesOut)
{
    for (const char* dir : {"media", "media/imagepack"})
        ASSERT_EQ(::mkdir(Path(dir).c_str(), 0755), 0) << dir;
    // One pack for each way to go wrong: a frame with missing values, no metadata, and a list file
    // that does not exist.
    WriteFile(Path("media/imagepack/pack.xml"),
              "<packs><list fileName=\"ui.plist\" root=\"media/image/ui/\"/><list fileName=\"bare.plist\" "
              "root=\"media/image/b/\"/><list fileName=\"gone.plist\" root=\"x/\"/></packs>");
    // The frame lacks offset, sourceColorRect and sourceSize, which rules out the whole pack and
    // with it the star that the symbol needs. That is why one fault leads to two findings.
    WriteFile(Path("media/imagepack/ui.plist"),
              "<plist><dict><key>frames</key><dict><key>star.png</key><dict><key>frame</key>"
              "<string>{{0,0},{8,8}}</string></dict></dict><key>metadata</key><dict><key>textureFileName</key>"
              "<string>ui.png</string><key>size</key><string>{8,8}</string></dict></dict></plist>");
    // Its frame is complete and just the metadata is missing, so the finding differs: the pack is
    // not called left out, but its frames have no texture.
    WriteFile(Path("media/imagepack/bare.plist"),
              "<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{8,8}}"
              "</string><key>offset</key><string>{0,0}</string><key>sourceColorRect</key><string>{{0,0},{8,8}}"
              "</string><key>sourceSize</key><string>{8,8}</string></dict></dict></dict></plist>");
    // The star of the pack left out is no image the player can show.
    WriteFile(Path("velmora.bla"), "<FILE_HEADER><SYMBOLS><SYMBOL name=\"star\" symbolType=\"0\" guid=\"1\" "
                                   "fileName=\"ui/star.png\"/></SYMBOLS><SCENES><SCENE name=\"s\"><LAYERS>"
                                   "<LAYER name=\"a\"><FRAMES><FRAME length=\"1\"/></FRAMES></LAYER></LAYERS>"
                                   "</SCENE></SCENES></FILE_HEADER>");
    Result r = Run({"check", Path("velmora.bla")});
    EXPECT_EQ(r.status, 1);
    // The packs are reported in the order of pack.xml, followed by the symbol that suffers from
    // the first one.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string> {
                  "media/imagepack/ui.plist: frame \"star.png\" lacks one of frame {{x,y},{w,h}}, offset {x,y}, "
                  "sourceColorRect {{x,y},{w,h}} and sourceSize {w,h}; the whole pack is left out",
                  "media/imagepack/bare.plist: has no metadata (textureFileName, size): its frames name no texture",
                  "media/imagepack/gone.plist: it is missing, or not an XML property list; the whole pack is left out",
                  "symbol 0 \"star\": the image media/image/ui/star.png is neither in the package nor in a texture "
                  "pack",
              }))
        << r.out;
}

TEST_F(Blatool, DumpOutlinesTheDocument)
{
    DocPtr doc = Sample();
    WriteFile(Path("sample.bla"), Save(doc.get(), 0));
    Result r = Run({"dump", Path("sample.bla")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Lines that must appear in the dump; others may appear too. Ticks are the length times the
    // frame rate: at rate 2, length 10 gives 20 ticks, so the next key frame starts at tick 20 and
    // its length of 5 gives 10. The parentheses round the split entry mark it as one string and
    // are not part of its text.
    const char* expected[] = {
        "(binary form)",
        "header: version 0x424C4131, fps 24, frameRate 2, rcBack (-10, 0.5, 480, 320), clrBack 0xFF336699",
        "import libraries: 0",
        "symbols: 3",
        "  symbol 0 \"hero\": Image, guid 0x00000100, file \"hero.png\"",
        "  symbol 1 \"boom\": Sound, guid 0x00000101, file \"boom.wav\"",
        "  symbol 2 \"spinner\": MovieClip, guid 0x00000102",
        "    layer 0 \"blade\": 2 key frames",
        "scenes: 1",
        "  scene 0 \"main\": 2 layers",
        "    layer 0 \"background\": 2 key frames",
        ("      key frame 1 \"start\": start tick 0, 20 ticks (length 10), tween data 6 bytes, script 61 bytes, "
         "sound \"boom\" looping, 4 shapes"),
        "        shape 0 Symbol \"hero1\" at (1.5, -2.25), symbol \"hero\", hidden",
        "        shape 1 Symbol \"\" at (0, 0), symbol \"spinner\"",
        "        shape 2 Line \"line\" at (0, 0)",
        "        shape 3 Polyline \"poly\" at (0, 0)",
        "      key frame 2 \"\": start tick 20, 10 ticks (length 5), 1 shapes",
        "        shape 0 Label \"score\" at (0, 0)",
        "    layer 1 \"front\": 1 key frames",
        "        shape 0 Circle \"ball\" at (240, 160)",
    };
    const std::vector<std::string> lines = Lines(r.out);
    for (const char* line : expected) {
        bool found = false;
        // A line must match in full, indentation included. An entry beginning with "(" may stand
        // anywhere in a line, since the form is printed together with other text. The order of the
        // lines is not tested.
        for (const std::string& l : lines)
            found = found || l == line || (line[0] == '(' && l.find(line) != std::string::npos);
        EXPECT_TRUE(found) << "missing line: " << line << "\n" << r.out;
    }

    WriteFile(Path("sample.xml"), Save(doc.get(), 1));
    r = Run({"dump", Path("sample.xml")});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("(XML form)"), std::string::npos);
    EXPECT_EQ(Run({"dump"}).status, 2);
}

TEST_F(Blatool, CheckAcceptsAPlayableDocument)
{
    DocPtr doc = Sample();
    // The spinner's blade tweens toward an empty key frame, so it could not
    // move; here the end key frame shows the same symbol to tween to.
    bla::CBaseSymbolMovieClip* spinner = static_cast<bla::CBaseSymbolMovieClip*>(doc->symbols_[2].second.GetPtr());
    bla::LayerEntry* blade = spinner->GetSceneEntry()->layers_[0];
    bla::SHAPE_SYMBOL* end =
        static_cast<bla::SHAPE_SYMBOL*>(AddShape(blade->frames_[1], bla::SHAPE_TYPE_SYMBOL, "blade")->shape_);
    // A tween needs the same symbol at the same place in the next key frame. Any other id here
    // would be reported and the status would be 1.
    end->symbolId = bla::GetShapeSymbol(blade->frames_[0]->shapes_[0]->shape_)->symbolId;
    WriteFile(Path("sample.xml"), Save(doc.get(), 1));
    Result r = Run({"check", Path("sample.xml")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Its one remark: the named circle scripts cannot reach.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string> {
                                "scene 0 \"main\", layer 1 \"front\", key frame 1 \"\" (start tick 0), shape 0 "
                                "\"ball\": warning: the circle is named, but circles have no script class: scripts "
                                "cannot reach it by its name"}));
}

TEST_F(Blatool, CheckNamesWhereEachProblemIs)
{
    // The expected messages tell what the type numbers are: 1398361344 is a symbol shape and
    // 1128878592 a circle. Shape 2 points to guid 5, a sound, and is reported; the last shape
    // points to guid 6, a movie clip, and is fine. Key frame "a" has length 2, so "b" starts at
    // tick 2.
    const std::string doc =
        "<FILE_HEADER><SYMBOLS><SYMBOL name=\"snd\" symbolType=\"2\" guid=\"5\" fileName=\"a.wav\"/>"
        "<SYMBOL name=\"clip\" symbolType=\"1\" guid=\"6\"><SCENE><LAYERS><LAYER name=\"in\"><FRAMES><FRAME><SHAPES>"
        "<SHAPE type=\"1398361344\" name=\"orphan\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SYMBOL></SYMBOLS>"
        "<SCENES>"
        "<SCENE name=\"good\"><LAYERS><LAYER name=\"bg\"><FRAMES><FRAME name=\"a\" length=\"2\"/><FRAME name=\"b\" length=\"3\"><SHAPES>"
        "<SHAPE type=\"1128878592\" name=\"ok\"/><SHAPE type=\"1398361344\" name=\"nothing\"/>"
        "<SHAPE type=\"1398361344\" name=\"noise\" symbolId=\"5\"/><SHAPE type=\"1398361344\" symbolId=\"6\"/>"
        "</SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE>"
        "<SCENE name=\"empty\"><LAYERS><LAYER name=\"x\"><FRAMES><FRAME length=\"0\"/></FRAMES></LAYER></LAYERS></SCENE>"
        "</SCENES></FILE_HEADER>";
    WriteFile(Path("bad.xml"), doc);
    Result r = Run({"check", Path("bad.xml")});
    EXPECT_EQ(r.status, 1);
    // Scenes are reported before the insides of symbols, although the document lists its symbols
    // first. A clip's finding starts with the symbol in place of a scene.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string> {
                  "scene 0 \"good\", layer 0 \"bg\", key frame 2 \"b\" (start tick 2), shape 0 \"ok\": warning: the "
                  "circle is named, but circles have no script class: scripts cannot reach it by its name",
                  "scene 0 \"good\", layer 0 \"bg\", key frame 2 \"b\" (start tick 2), shape 1 \"nothing\": "
                  "the symbol shape names no symbol",
                  "scene 0 \"good\", layer 0 \"bg\", key frame 2 \"b\" (start tick 2), shape 2 \"noise\": "
                  "the symbol shape names Sound symbol \"snd\", not an image or movie clip",
                  "scene 1 \"empty\": the scene has no tick (no key frame with a length)",
                  "symbol 1 \"clip\", layer 0 \"in\", key frame 1 \"\" (start tick 0), shape 0 \"orphan\": "
                  "the symbol shape names no symbol",
              }))
        << r.out;

    // A document that cannot be read also gives status 1, but its message goes to standard error
    // and standard output stays empty. That is how it differs from a document with findings.
    WriteFile(Path("unreadable.xml"), "<FILE_HEADER");
    r = Run({"check", Path("unreadable.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Lines(r.err).size(), 1u);
    EXPECT_NE(r.err.find("unreadable.xml"), std::string::npos);
}

// Tweens that cannot do what their key frame asks are problems of the key
// frame that tweens.
TEST_F(Blatool, CheckNamesTweensThatCannotWork)
{
    // The data argument takes further attributes for the FRAME element, with a leading space. The
    // calls below pass none, which is what leaves the path tween without its path.
    auto frame = [](const char* type, const char* speed, const char* data, const std::string& shapes) {
        return std::string("<FRAME length=\"2\" motionTweenType=\"") + type + "\" motionTweenSpeed=\"" + speed + "\"" +
               data + "><SHAPES>" + shapes + "</SHAPES></FRAME>";
    };
    auto instance = [](const char* name, const char* symbol) {
        return std::string("<SHAPE type=\"1398361344\" name=\"") + name + "\" symbolId=\"" + symbol + "\"/>";
    };
    const std::string star = instance("s", "1"), moon = instance("s", "2");
    const std::string line = "<SHAPE type=\"1296649728\" name=\"l\"/>";
    // Nine key frames of length 2, so key frame n starts at tick 2(n-1): the seventh at 12. Each
    // tweening frame is compared with the one after it, shape by shape in order. The eighth holds
    // just a line and gets no finding even though the ninth is empty, and the ninth has type 0, so
    // it has nothing to tween.
    const std::string doc =
        "<FILE_HEADER><SYMBOLS><SYMBOL name=\"star\" symbolType=\"0\" guid=\"1\" fileName=\"star.png\"/>"
        "<SYMBOL name=\"moon\" symbolType=\"0\" guid=\"2\" fileName=\"moon.png\"/></SYMBOLS><SCENES>"
        "<SCENE name=\"t\"><LAYERS><LAYER name=\"a\"><FRAMES>" +
        frame("1", "0", "", star) + frame("5", "0", "", star) +         // fine: same symbol
        frame("40", "0", "", star) + frame("2", "0", "", star) +        // unknown type; path without data
        frame("1", "150", "", star) + frame("1", "-101", "", moon) +    // speed too high; other symbol next
        frame("1", "0", "", moon + moon) + frame("1", "0", "", line) +  // a line next, then nothing for the second
        frame("0", "0", "", "") + "</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    WriteFile(Path("tweens.xml"), doc);
    Result r = Run({"check", Path("tweens.xml")});
    EXPECT_EQ(r.status, 1);
    const std::string at = "scene 0 \"t\", layer 0 \"a\", key frame ";
    // One key frame can have several findings. The fifth has its speed of 150 and a moon where its
    // star should go on; the sixth has just its speed, as the seventh begins with the same moon;
    // the seventh has one finding for each of its two moons.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string> {
                  at + "3 \"\" (start tick 4): the tween type 40 is not one of 0 to 32, so the shapes do not move",
                  at + "4 \"\" (start tick 6): the path tween has no path data, so the shapes do not move",
                  at + "5 \"\" (start tick 8): the tween speed 150 lies outside -100 to 100, so the shapes "
                       "overshoot or run backwards",
                  at + "5 \"\" (start tick 8): the next key frame holds \"moon\" where symbol shape \"s\" (\"star\") "
                       "should tween to the same symbol",
                  at + "6 \"\" (start tick 10): the tween speed -101 lies outside -100 to 100, so the shapes "
                       "overshoot or run backwards",
                  at + "7 \"\" (start tick 12): the next key frame holds a line where symbol shape \"s\" (\"moon\") "
                       "should tween to the same symbol",
                  at + "7 \"\" (start tick 12): the next key frame holds no shape for symbol shape \"s\" (\"moon\") "
                       "to tween to, so it stays",
              }))
        << r.out;
}

TEST_F(Blatool, CheckNamesAClipThatContainsItselfAndWarnsOfNamedCircles)
{
    // The clip has guid 7 and holds a shape with symbolId 7, so it shows itself. No scene uses it,
    // yet it must be found. Of the two circles the second has an empty name and must not cause a
    // warning.
    const std::string doc =
        "<FILE_HEADER><SYMBOLS><SYMBOL name=\"Loop\" symbolType=\"1\" guid=\"7\"><SCENE name=\"s\"><LAYERS>"
        "<LAYER name=\"l\"><FRAMES><FRAME length=\"1\"><SHAPES><SHAPE type=\"1398361344\" name=\"again\" "
        "symbolId=\"7\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SYMBOL></SYMBOLS><SCENES>"
        "<SCENE name=\"main\"><LAYERS><LAYER name=\"art\"><FRAMES><FRAME length=\"1\"><SHAPES>"
        "<SHAPE type=\"1128878592\" name=\"ring\"/><SHAPE type=\"1128878592\" name=\"\"/>"
        "</SHAPES></FRAME></FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
    WriteFile(Path("loop.xml"), doc);
    Result r = Run({"check", Path("loop.xml")});
    // The status comes from the clip that contains itself; the circle's warning would leave it at
    // 0, as the second document shows.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string> {
                  "scene 0 \"main\", layer 0 \"art\", key frame 1 \"\" (start tick 0), shape 0 \"ring\": warning: the "
                  "circle is named, but circles have no script class: scripts cannot reach it by its name",
                  "symbol 0 \"Loop\", layer 0 \"l\", key frame 1 \"\" (start tick 0), shape 0 \"again\": the symbol "
                  "shape shows movie clip \"Loop\", which contains itself",
              }))
        << r.out;

    // A warning alone does not fail the check.
    WriteFile(Path("circle.xml"),
              "<FILE_HEADER><SCENES><SCENE name=\"main\"><LAYERS><LAYER name=\"art\"><FRAMES><FRAME length=\"1\">"
              "<SHAPES><SHAPE type=\"1128878592\" name=\"ring\"/></SHAPES></FRAME></FRAMES></LAYER></LAYERS>"
              "</SCENE></SCENES></FILE_HEADER>");
    r = Run({"check", Path("circle.xml")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
}

// Key frame ticks are counted as the display tree counts them, for any rate a
// file holds, and their sums do not wrap.
TEST_F(Blatool, TicksFollowTheTreesConversion)
{
    // At rate 2.5 the lengths 3 and 1 give 7.5 and 2.5, counted as 8 and 3, so the frames start at
    // 0, 8 and 11. At 1e30 each frame is held to 1000000000 ticks, and the three together exceed a
    // signed 32-bit number. A negative rate or nan gives 0 ticks, so the scene has no tick and
    // check returns 1.
    const struct {
        // Kept as text so that values such as nan and 1e30 reach the file exactly as written.
        const char* frameRate;
        const char* lengths[3];
        std::vector<std::string> frames;  // the dump's key frame lines
        int checkStatus;
    } cases[] = {
        {"2.5",
         {"3", "1", "0"},
         {"start tick 0, 8 ticks (length 3)", "start tick 8, 3 ticks (length 1)", "start tick 11, 0 ticks (length 0)"},
         0},
        {"1e30",
         {"1", "1", "1"},
         {"start tick 0, 1000000000 ticks (length 1)", "start tick 1000000000, 1000000000 ticks (length 1)",
          "start tick 2000000000, 1000000000 ticks (length 1)"},
         0},
        {"-1",
         {"4", "4", "4"},
         {"start tick 0, 0 ticks (length 4)", "start tick 0, 0 ticks (length 4)", "start tick 0, 0 ticks (length 4)"},
         1},
        {"nan",
         {"1", "2", "3"},
         {"start tick 0, 0 ticks (length 1)", "start tick 0, 0 ticks (length 2)", "start tick 0, 0 ticks (length 3)"},
         1},
    };
    for (const auto& c : cases) {
        std::string doc = std::string("<FILE_HEADER frameRate=\"") + c.frameRate +
                          "\"><SCENES><SCENE name=\"s\"><LAYERS><LAYER name=\"l\"><FRAMES>";
        for (const char* length : c.lengths)
            doc += std::string("<FRAME length=\"") + length + "\"/>";
        doc += "</FRAMES></LAYER></LAYERS></SCENE></SCENES></FILE_HEADER>";
        WriteFile(Path("rate.xml"), doc);

        Result r = Run({"dump", Path("rate.xml")});
        ASSERT_EQ(r.status, 0) << c.frameRate << r.err;
        std::vector<std::string> frames;
        for (const std::string& line : Lines(r.out)) {
            // Cuts out the part from "start tick" up to ", 0 shapes", which gives for example
            // "start tick 0, 8 ticks (length 3)". This works because the frames written above hold
            // no shapes.
            const size_t at = line.find("start tick");
            if (at != std::string::npos)
                frames.push_back(line.substr(at, line.find(", 0 shapes") - at));
        }
        EXPECT_EQ(frames, c.frames) << c.frameRate << "\n" << r.out;
        // One key frame without ticks is no problem by itself: the first case ends with a length
        // of 0 and still passes, because the other frames have ticks.
        EXPECT_EQ(Run({"check", Path("rate.xml")}).status, c.checkStatus) << c.frameRate;
    }
}
