/*
 * Holds the convert, dump and check commands, which share one loader. Each command reads its
 * arguments, builds a Loaded on the stack, calls Load, and then works on the pointer from Data():
 * convert saves it in another form, dump prints an outline on stdout, and check passes it to a
 * Checker that prints and counts problems. The current bla context is global state: Load installs
 * one, the destructor of Loaded clears it, and PackageMedia swaps in its own for a moment while it
 * tries a texture pack. So a Loaded has to outlive whatever uses its document, and code that
 * changes the context in between must put the old one back.
 */
#include "DocumentCommands.h"
#include "PackageCheck.h"

#include <sys/stat.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "LasCore.h"
#include "LasLua.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "BlaXml.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "TexturePack.h"
#include "XmlFile.h"
#include "ToolFiles.h"
#include "TreeItemLayer.h"
#include "TreeLocation.h"
#include "TweenCheck.h"

namespace blatool {
namespace {

const char* const kConvertUsage = "usage: blatool convert IN OUT [--xml|--readable|--binary]";
const char* const kDumpUsage = "usage: blatool dump IN";
const char* const kCheckUsage = "usage: blatool check IN";

// Returns the failure status so that a command can end with "return Fail(...)". The message goes
// to stderr, which keeps it out of an outline redirected from stdout.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "blatool: %s\n", message.c_str());
    return 1;
}

// Bad usage gives status 2 and writes to stderr, while a request for help prints the same text on
// stdout and the command returns 0.
int Usage(const char* usage)
{
    std::fprintf(stderr, "%s\n", usage);
    return 2;
}

// "--help" or "-h" anywhere: the usage on stdout.
bool WantsHelp(int argc, char** argv, const char* usage)
{
    // Starts at 1 because argv[0] is the command itself. The commands call this before they count
    // arguments, so "check a b --help" prints the usage and returns 0 instead of 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n", usage);
            return true;
        }
    }
    return false;
}

// Folds ASCII capitals in s only, so suffix must be given in lower case. For "OUT.XML" and ".xml",
// n is 4 and the comparison starts at index 3, folding X, M and L before each test.
bool EndsWithI(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // Without this test s.size() - n would wrap around for a short s, as both are unsigned, and
    // the loop would read outside the string.
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

const char kFirstDocument[] = "velmora.bla";

// A loaded document with the context that found its libraries. The document
// goes before the context, and releases its libraries as it goes. A package
// zip stands for its first document, read with its libraries from the package
// as the player reads them.
class Loaded {
public:
    // Uses the parameter path rather than m_strPath: members are initialised in the order they are
    // declared, and m_pContext comes before m_strPath, which does not exist yet at that point.
    explicit Loaded(const std::string& path)
        : m_pContext(IsZipFile(path) ? new CPackageContext(path) : new CFileContext(FolderOf(path))), m_strPath(path),
          m_bPackage(IsZipFile(path))
    { }
    ~Loaded()
    {
        // The reset has to come first. Member destruction would also drop the document before the
        // context, but only after this body had cleared the global pointer, and the libraries
        // would then be released with no context installed.
        m_pData.reset();
        bla::SetContext(nullptr);
    }

    // Gets the bytes from the package or the plain file, decides which form they are in, and then
    // parses them. On false, error holds the whole message for the user and the document must not
    // be used. Call it once, before Data(), IsXml() or Text().
    bool Load(std::string& error)
    {
        std::vector<unsigned char> bytes;
        std::string reason;
        if (m_bPackage) {
            unsigned long size = 0;
            unsigned char* first = ResourceFiles::GetFileData(kFirstDocument, "rb", &size);
            if (!first) {
                // An empty reason is taken to mean that the entry is absent, and the message then
                // names the document that was expected. Otherwise the reader's own reason is
                // shown.
                const std::string why = ResourceFiles::DescribeUnreadable(kFirstDocument);
                error =
                    "cannot read " + m_strPath + ": " +
                    (why.empty() ? std::string("the package has no first document \"") + kFirstDocument + "\"" : why);
                return false;
            }
            // Copied into the vector so that both sources continue through the same code below.
            // The array from GetFileData belongs to the caller and is freed here.
            bytes.assign(first, first + size);
            delete[] first;
        } else if (!ReadWholeFile(m_strPath, bytes, reason)) {
            error = "cannot read " + m_strPath + ": " + reason;
            return false;
        }
        // The binary form is known by four fixed bytes at offsets 4 to 7. Everything else counts
        // as XML, including a file shorter than 8 bytes, so an empty file is reported as an
        // invalid XML document. The size test stands first to keep the indexing within the vector.
        m_bXml = !(bytes.size() >= 8 && bytes[4] == 0x31 && bytes[5] == 0x41 && bytes[6] == 0x4C && bytes[7] == 0x42);
        if (m_bXml)
            m_strText.assign(bytes.begin(), bytes.end());
        // The parser gets a copy of its own because bytes is needed again below to explain an XML
        // error. An empty file still gets a one-byte block, and memcpy is skipped for it since
        // data() of an empty vector may be null.
        unsigned char* data = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        boo::CFileBuffer file(data, static_cast<unsigned long>(bytes.size()));

        // Must come before LoadFile, which looks for the import libraries through the current
        // context. If the load fails, the destructor still clears it.
        bla::SetContext(m_pContext.get());
        m_pData.reset(new bla::BlaData());
        if (!bla::LoadFile(&file, m_pData.get())) {
            error = "cannot load " + m_strPath + ": not a valid " + (m_bXml ? "XML" : "binary") +
                    " document, or an import library (looked for next to it) is missing or broken";
            // The general message cannot tell a syntax error from a broken library. For XML the
            // text is parsed again just for its error, and a description replaces the general
            // message. An empty one means the syntax is fine, so the general message stays.
            if (m_bXml) {
                const std::string text(bytes.begin(), bytes.end());
                const std::string why = bla::xml::DescribeParseError(text.c_str());
                if (!why.empty())
                    error = "cannot load " + m_strPath + ": XML " + why;
            }
            return false;
        }
        return true;
    }

    // The pointer is borrowed and ends with this object. It is null until Load gets as far as
    // parsing.
    bla::BlaData* Data() const { return m_pData.get(); }
    bool IsXml() const { return m_bXml; }
    // The document's text when it is in the XML form.
    const std::string& Text() const { return m_strText; }

private:
    // Declared before m_pData so that it is destroyed after it.
    std::unique_ptr<CFileContext> m_pContext;
    std::string m_strPath;
    bool m_bPackage;
    std::unique_ptr<bla::BlaData> m_pData;
    // Decided by Load from the bytes, not from the file name. Only when it is true is m_strText
    // filled; a binary document leaves the text empty.
    bool m_bXml = false;
    std::string m_strText;
};

// --- convert -------------------------------------------------------------------------

}  // namespace
}  // namespace blatool

// Loads IN whatever its form and saves it as the form asked for. It stands outside the blatool
// namespace, hence the using directive in the body that reaches the helpers.
int ConvertCommand(int argc, char** argv)
{
    using namespace blatool;
    if (WantsHelp(argc, argv, kConvertUsage))
        return 0;
    std::vector<std::string> paths;
    int form = -1;  // -1: from OUT's extension, 0 binary, 1 XML
    for (int i = 1; i < argc; ++i) {
        // Options may stand before, between or after the two paths, and the last form option wins.
        // A lone "-" is taken as a path, while any other unknown word that starts with a dash is
        // bad usage.
        if (std::strcmp(argv[i], "--xml") == 0)
            form = 1;
        else if (std::strcmp(argv[i], "--readable") == 0)
            form = bla::kXmlReadable;
        else if (std::strcmp(argv[i], "--binary") == 0)
            form = 0;
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return Usage(kConvertUsage);
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2)
        return Usage(kConvertUsage);
    const std::string& in = paths[0];
    const std::string& out = paths[1];
    // Only reached without a form option: "menu.XML" gives 1 and "menu.bla" gives 0. With "--xml
    // menu.bla" the option holds and the extension is not looked at.
    if (form < 0)
        form = EndsWithI(out, ".xml") ? 1 : 0;

    Loaded doc(in);
    std::string error;
    if (!doc.Load(error))
        return Fail(error);
    // Saved to memory first, so OUT is not touched until the load and the save have both
    // succeeded. A failure in either leaves an existing OUT as it was.
    CMemoryFile file;
    if (!bla::SaveFile(&file, doc.Data(), form))
        return Fail("cannot write " + out + ": the document could not be saved");
    if (!WriteFileAtomically(out, file.GetData(), error))
        return Fail("cannot write " + out + ": " + error);
    return 0;
}

// --- dump ----------------------------------------------------------------------------

namespace blatool {
namespace {

// Puts s in double quotes on a single line: quotes and backslashes get a backslash, and control
// bytes become \x and two hex digits, so a, a quote and a line feed come out as "a\"\x0A". Bytes
// from 128 up pass unchanged, which keeps UTF-8 names readable. s must not be null.
std::string Quote(const char* s)
{
    std::string out = "\"";
    // Read as unsigned char because plain char may be signed: a UTF-8 byte such as 0xC3 would then
    // be negative, pass the "< 32" test and be written as an escape.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 32 || *p == 127) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", *p);
            out += buffer;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

// The two special results are in parentheses without quotes, so they cannot be confused with a
// symbol that really has such a name, which would be printed in quotes.
std::string SymbolName(const bla::BlaData* data, const bla::ISymbol* symbol)
{
    if (!symbol)
        return "(none)";
    const int index = data->IndexOfSymbol(symbol);
    if (index < 0)
        return "(not in the table)";
    return Quote(data->symbols_[index].first.name);
}

// Ticks of a key frame, as the display tree counts them (which also keeps the
// conversion defined for any rate a file holds). Sums of them are kept wide: a
// large rate makes a few key frames pass what an int holds.
long long FrameTicks(const bla::BlaData* data, const bla::FrameEntry* frame)
{
    return bla::FrameLengthToTicks(frame->frame_.length, data->frameRate);
}

// Prints one layer after another, with its key frames and their shapes below it. indent is what
// the caller has already used up; deeper lines add their own blanks to it. The same function
// serves scenes and the timelines of movie clips.
void DumpScene(const bla::BlaData* data, const bla::SceneEntry* scene, const std::string& indent)
{
    for (size_t l = 0; l < scene->layers_.size(); ++l) {
        // A null entry is skipped but still uses up its index, so the printed numbers remain
        // positions in the vector. Key frames and shapes below work the same way.
        const bla::LayerEntry* layer = scene->layers_[l];
        if (!layer)
            continue;
        std::printf("%slayer %zu %s: %zu key frames\n", indent.c_str(), l, Quote(layer->layer_.name).c_str(),
                    layer->frames_.size());
        // Start tick of the next key frame, summed from the ones before it in this layer. Key
        // frames of 10, 5 and 20 ticks start at 0, 10 and 15. A null entry adds nothing.
        long long start = 0;
        for (size_t f = 0; f < layer->frames_.size(); ++f) {
            const bla::FrameEntry* frame = layer->frames_[f];
            if (!frame)
                continue;
            const bla::FRAME& r = frame->frame_;
            const long long ticks = FrameTicks(data, frame);
            // Key frames are numbered from 1, but layers and shapes from 0. The line is left open
            // here; the optional parts below add to it, and the shape count ends it.
            std::printf("%s  key frame %zu %s: start tick %lld, %lld ticks (length %u)", indent.c_str(), f + 1,
                        Quote(r.name).c_str(), start, ticks, static_cast<unsigned>(r.length));
            if (r.motionTweenType != 0)
                std::printf(", tween %d speed %d", static_cast<int>(r.motionTweenType),
                            static_cast<int>(r.motionTweenSpeed));
            if (!frame->motionTweenData_.empty())
                std::printf(", tween data %zu bytes", frame->motionTweenData_.size());
            if (!frame->script_.empty())
                std::printf(", script %zu bytes", frame->script_.size());
            if (r.sound.symbolId)
                std::printf(", sound %s%s", SymbolName(data, r.sound.symbolId).c_str(),
                            r.sound.looping ? " looping" : "");
            std::printf(", %zu shapes\n", frame->shapes_.size());
            start += ticks;
            for (size_t s = 0; s < frame->shapes_.size(); ++s) {
                // The shape count printed above includes empty entries, so fewer shape lines than
                // that may follow.
                const bla::ShapeEntry* entry = frame->shapes_[s];
                if (!entry || !entry->shape_)
                    continue;
                const bla::SHAPE* shape = entry->shape_;
                std::printf("%s    shape %zu %s %s at (%g, %g)", indent.c_str(), s, bla::StrShapeType(shape->type),
                            Quote(shape->name).c_str(), static_cast<double>(shape->x), static_cast<double>(shape->y));
                // Null here means that the shape is not a symbol instance, and nothing is added.
                // An instance whose symbolId is null is still printed, as "(none)".
                if (const bla::SHAPE_SYMBOL* symbol = bla::GetShapeSymbol(shape))
                    std::printf(", symbol %s", SymbolName(data, symbol->symbolId).c_str());
                if (shape->hide)
                    std::printf(", hidden");
                std::printf("\n");
            }
        }
    }
}

}  // namespace
}  // namespace blatool

// Prints the header, the import libraries, the symbols and then the scenes. Nothing reaches stdout
// before the load has succeeded, so a failed load leaves only the error line on stderr.
int DumpCommand(int argc, char** argv)
{
    using namespace blatool;
    if (WantsHelp(argc, argv, kDumpUsage))
        return 0;
    // Exactly one argument, and not one that starts with a dash. A file with such a name can still
    // be given as "./-name".
    if (argc != 2 || argv[1][0] == '-')
        return Usage(kDumpUsage);
    Loaded doc(argv[1]);
    std::string error;
    if (!doc.Load(error))
        return Fail(error);
    const bla::BlaData* data = doc.Data();

    std::printf("document %s (%s form)\n", Quote(argv[1]).c_str(), doc.IsXml() ? "XML" : "binary");
    std::printf("header: version 0x%08X, fps %g, frameRate %g, rcBack (%g, %g, %g, %g), clrBack 0x%08X\n",
                static_cast<unsigned>(data->version), static_cast<double>(data->fps),
                static_cast<double>(data->frameRate), static_cast<double>(data->rcBack.x),
                static_cast<double>(data->rcBack.y), static_cast<double>(data->rcBack.width),
                static_cast<double>(data->rcBack.height), static_cast<unsigned>(data->clrBack));

    std::printf("import libraries: %zu\n", data->importLibraries_.size());
    // Libraries are printed counting from 1, because a libraryIdx of 0 in a symbol header marks a
    // symbol defined in the document itself.
    for (size_t i = 0; i < data->importLibraries_.size(); ++i) {
        // A library that the manager does not return is listed with an empty name, which keeps the
        // numbering of the others.
        bla::BlaRsrc* library = bla::GetBlaRsrcMgr()->GetData(data->importLibraries_[i]);
        std::printf("  library %zu %s\n", i + 1, Quote(library ? library->GetFileName() : "").c_str());
    }

    std::printf("symbols: %zu\n", data->symbols_.size());
    for (size_t i = 0; i < data->symbols_.size(); ++i) {
        const bla::SYMBOL_HEADER& h = data->symbols_[i].first;
        bla::ISymbol* symbol = data->symbols_[i].second.GetPtr();
        std::printf("  symbol %zu %s: %s, guid 0x%08X", i, Quote(h.name).c_str(),
                    bla::StrSymbolType(static_cast<int>(h.symbolType)), static_cast<unsigned>(h.guid));
        if (h.libraryIdx)
            std::printf(", from library %u", static_cast<unsigned>(h.libraryIdx));
        // dynamic_cast of a null pointer gives null, so an entry without a symbol object passes
        // through these casts and shows only its header fields.
        if (const bla::CBaseSymbolImage* image = dynamic_cast<const bla::CBaseSymbolImage*>(symbol))
            std::printf(", file %s", Quote(image->GetFileName()).c_str());
        if (const bla::CBaseSymbolSound* sound = dynamic_cast<const bla::CBaseSymbolSound*>(symbol))
            std::printf(", file %s", Quote(sound->GetFileName()).c_str());
        std::printf("\n");
        // An imported clip's timeline belongs to its library's outline.
        const bla::CBaseSymbolMovieClip* clip = dynamic_cast<const bla::CBaseSymbolMovieClip*>(symbol);
        if (clip && h.libraryIdx == 0)
            DumpScene(data, clip->GetSceneEntry(), "    ");
    }

    std::printf("scenes: %zu\n", data->scenes_.size());
    for (size_t i = 0; i < data->scenes_.size(); ++i) {
        const bla::SceneEntry* scene = data->scenes_[i];
        if (!scene)
            continue;
        std::printf("  scene %zu %s: %zu layers\n", i, Quote(scene->scene_.name).c_str(), scene->layers_.size());
        DumpScene(data, scene, "    ");
    }
    return 0;
}

// --- check ---------------------------------------------------------------------------

namespace blatool {
namespace {

// False for a folder as well as for a missing path. That matters for a symbol with an empty file
// name: "media/image/" names a folder and so does not count as an image that was found.
bool IsPlainFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The media of a package folder: which files it holds and which image paths
// its texture packs provide (the frame keys of every pack that a pack list
// names, behind the list's root), as the texture manager looks them up.
class PackageMedia {
public:
    // The frames of both lists go into one set, so an image is found when either list provides it.
    // A list that is missing adds nothing.
    explicit PackageMedia(const std::string& folder) : m_strFolder(folder)
    {
        for (const char* list : {"media/imagepack/pack.xml", "media/imagepack/pack@half.xml"})
            ReadPackList(folder + "/" + list);
    }

    bool Has(const std::string& relative) const { return IsPlainFile(m_strFolder + "/" + relative); }
    // The set holds whole paths, each the list's root joined to the frame name. With a root of
    // "media/image/" and a frame "hero.png", the entry equals the path that CheckSymbolMedia
    // builds for a symbol whose file is "hero.png".
    bool HasImage(const std::string& relative) const { return Has(relative) || m_setFrames.count(relative) > 0; }

    // Whether the file reads as a font with characters: a "char" line of the
    // text form or a <char> element of the XML form.
    bool IsFont(const std::string& relative) const
    {
        // A file that cannot be read counts as no font. CheckFrame asks Has first, so a missing
        // file gets a message of its own.
        std::vector<unsigned char> bytes;
        std::string error;
        if (!ReadWholeFile(m_strFolder + "/" + relative, bytes, error))
            return false;
        const std::string text(bytes.begin(), bytes.end());
        // A search in the text, not a parse. The blank after "char" matters: a "chars count=0"
        // line or a <chars ...> element does not match, so a font that only announces its
        // characters is not accepted. The rfind at position 0 covers a file whose very first line
        // is a character.
        return text.find("\nchar ") != std::string::npos || text.rfind("char ", 0) == 0 ||
               text.find("<char ") != std::string::npos;
    }

private:
    void ReadPackList(const std::string& path)
    {
        TiXmlDocument doc;
        if (!IsPlainFile(path) ||
            bla::xml::ParseDeviceFile(path.c_str(), doc, bla::xml::ParseOptions()) != bla::xml::kParsed)
            return;
        for (const TiXmlElement* list = doc.RootElement()->FirstChildElement("list"); list;
             list = list->NextSiblingElement("list")) {
            // An absent attribute comes back as null. Such an entry is skipped before TryPack and
            // ReadPack, which build strings from both values.
            const char* fileName = list->Attribute("fileName");
            const char* root = list->Attribute("root");
            // Frames of a pack the player leaves out serve no image.
            if (fileName && root && TryPack(fileName, root))
                ReadPack(m_strFolder + "/media/imagepack/" + fileName, root);
        }
    }

    // The player's own reader says whether it takes the pack; what it would
    // warn of is a problem of the package.
    bool TryPack(const char* fileName, const char* root)
    {
        // Keeps a reference to the caller's vector, so lines has to be declared before the
        // recorder and outlive it.
        class Recorder : public platform::ILog {
        public:
            explicit Recorder(std::vector<std::string>& lines) : lines_(lines) { }
            void Write(platform::LogPriority, const char* tag, const char* message) override
            {
                // Messages under other tags are dropped while the recorder is installed; they are
                // not passed on to the previous log.
                if (std::strcmp(tag, "TexturePack") == 0)
                    lines_.push_back(message);
            }

        private:
            std::vector<std::string>& lines_;
        };
        std::vector<std::string> lines;
        Recorder recorder(lines);
        // Both globals are saved because a document is normally loaded at this point and its
        // context is the current one. recorder and packs are locals, so the old pointers must be
        // back before this function returns; a return added in between would leave the globals
        // pointing at dead objects.
        platform::ILog* previousLog = platform::GetLog();
        bla::IContext* previousContext = bla::GetContext();
        CFileContext packs(m_strFolder + "/media/imagepack");
        platform::SetLog(&recorder);
        bla::SetContext(&packs);
        const std::string path = std::string("media/imagepack/") + fileName;
        TexturePack pack;
        // The pack is only a trial and ends with this function. What remains is whether it was
        // taken and the lines logged; the frame names are read separately by ReadPack.
        const bool taken = pack.AddPack(path.c_str(), root) != FALSE;
        bla::SetContext(previousContext);
        platform::SetLog(previousLog);
        // The reader's lines start with the path, then ": " or a blank.
        for (const std::string& line : lines) {
            // The path becomes the place of the problem, so it is cut from the text:
            // "media/imagepack/a.xml: bad size" becomes "bad size". A line that does not start
            // with the path loses only leading colons and blanks. The lines are kept even when the
            // pack was taken.
            std::string what = line.compare(0, path.size(), path) == 0 ? line.substr(path.size()) : line;
            what.erase(0, what.find_first_not_of(": "));
            m_vPackProblems.emplace_back(path, what);
        }
        return taken;
    }

public:
    // The pack's path and what is wrong with it, one per pack the player
    // would leave out or take without metadata.
    const std::vector<std::pair<std::string, std::string>>& PackProblems() const { return m_vPackProblems; }

private:
    // Every key under the pack's "frames" dictionary is a frame name.
    void ReadPack(const std::string& path, const std::string& root)
    {
        TiXmlDocument doc;
        if (!IsPlainFile(path) ||
            bla::xml::ParseDeviceFile(path.c_str(), doc, bla::xml::ParseOptions()) != bla::xml::kParsed)
            return;
        // One dictionary per atlas page.
        for (const TiXmlElement* dict = doc.RootElement()->FirstChildElement("dict"); dict;
             dict = dict->NextSiblingElement("dict")) {
            // In a property list a key and its value are neighbours, so the dictionary that
            // belongs to "frames" is the next sibling element of that key.
            for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
                const char* text = key->GetText();
                const TiXmlElement* frames = key->NextSiblingElement();
                if (!text || std::strcmp(text, "frames") != 0 || !frames)
                    continue;
                // Looks at direct children only, so the keys inside each frame's own dictionary
                // are not mistaken for frame names. root and name are joined without a separator,
                // so root has to bring its own slash.
                for (const TiXmlElement* name = frames->FirstChildElement("key"); name;
                     name = name->NextSiblingElement("key"))
                    if (name->GetText())
                        m_setFrames.insert(root + name->GetText());
            }
        }
    }

    std::string m_strFolder;
    std::set<std::string> m_setFrames;
    std::vector<std::pair<std::string, std::string>> m_vPackProblems;
};

// Walks a loaded document and prints each problem as it is found, counting them in m_nProblems.
// Findings made elsewhere also go through Problem, so that a single count decides the result. It
// borrows the document and the media, which must both outlive it.
class Checker {
public:
    // With media, the files that images, sounds and labels name are looked
    // for in the package folder as well.
    // document is the name the player knows the document by, for locations;
    // prefix goes before every line (the package check names the document).
    Checker(const bla::BlaData* data, const PackageMedia* media, const std::string& document, const std::string& prefix)
        : m_pData(data), m_pMedia(media), m_strDocument(document), m_strPrefix(prefix), m_pLua(luaL_newstate())
    { }
    ~Checker()
    {
        // luaL_newstate returns null when memory runs out. The other checks still work then, and
        // CheckScript does nothing.
        if (m_pLua)
            lua_close(m_pLua);
    }
    // The object owns its Lua state through a raw pointer; a copy would close the same state
    // twice.
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void CheckSymbolMedia()
    {
        if (!m_pMedia)
            return;
        for (size_t i = 0; i < m_pData->symbols_.size(); ++i) {
            // Imported symbols are left to the check of the library that defines them. For the
            // document's own, an image may come from a file or a texture pack, but a sound only
            // from a file.
            if (m_pData->symbols_[i].first.libraryIdx != 0)
                continue;
            const bla::ISymbol* symbol = m_pData->symbols_[i].second.GetPtr();
            const std::string where = "symbol " + std::to_string(i) + " " + Quote(m_pData->symbols_[i].first.name);
            if (const bla::CBaseSymbolImage* image = dynamic_cast<const bla::CBaseSymbolImage*>(symbol)) {
                const std::string file = "media/image/" + image->fileName_;
                if (!m_pMedia->HasImage(file))
                    Problem(where, "the image " + file + " is neither in the package nor in a texture pack");
            } else if (const bla::CBaseSymbolSound* sound = dynamic_cast<const bla::CBaseSymbolSound*>(symbol)) {
                const std::string file = "media/sound/" + sound->fileName_;
                if (!m_pMedia->Has(file))
                    Problem(where, "the sound " + file + " is not in the package");
            }
        }
    }

    // Returns the scene's length in ticks (its longest layer). clipSymbol is
    // the movie clip whose timeline the scene is, null for the document's own.
    long long CheckScene(const bla::SceneEntry* scene, const std::string& where, const char* clipSymbol = nullptr)
    {
        // Layers run side by side, so the scene lasts as long as the longest: layers of 10 + 5 and
        // 12 ticks give 15. A scene without any key frame of some length gives 0, which
        // CheckDocument reports.
        long long longest = 0;
        for (size_t l = 0; l < scene->layers_.size(); ++l) {
            const bla::LayerEntry* layer = scene->layers_[l];
            if (!layer)
                continue;
            const std::string layerWhere = where + ", layer " + std::to_string(l) + " " + Quote(layer->layer_.name);
            long long ticks = 0;
            for (size_t f = 0; f < layer->frames_.size(); ++f) {
                const bla::FrameEntry* frame = layer->frames_[f];
                if (!frame)
                    continue;
                const std::string frameWhere = layerWhere + ", key frame " + std::to_string(f + 1) + " " +
                                               Quote(frame->frame_.name) + " (start tick " + std::to_string(ticks) +
                                               ")";
                // The key frame goes over as f + 1, the same count as in frameWhere, so script
                // messages and other problems name the same key frame by the same number.
                CheckScript(frame, bla::DescribeFrame(m_strDocument.c_str(), clipSymbol, scene->scene_.name,
                                                      layer->layer_.name, static_cast<int>(f) + 1));
                const bla::FrameEntry* next = nullptr;
                // Finds the next key frame that exists, passing over null entries. For A, null, B
                // it gives B when checking A, and null when checking B, the last one.
                for (size_t n = f + 1; n < layer->frames_.size() && !next; ++n)
                    next = layer->frames_[n];
                for (const std::string& problem : bla::TweenProblems(*frame, next))
                    Problem(frameWhere, problem);
                CheckFrame(frame, frameWhere);
                // Added after the checks, because frameWhere above needs the tick at which this
                // key frame starts.
                ticks += FrameTicks(m_pData, frame);
            }
            if (ticks > longest)
                longest = ticks;
        }
        return longest;
    }

    // Public because CheckDocument also reports through it what the XML lint, the texture packs
    // and its own scene tests find.
    void Problem(const std::string& where, const std::string& what)
    {
        std::printf("%s%s: %s\n", m_strPrefix.c_str(), where.c_str(), what.c_str());
        ++m_nProblems;
    }

    // Worth knowing, but the document plays as it is: printed, not counted.
    void Warning(const std::string& where, const std::string& what)
    {
        std::printf("%s: warning: %s\n", where.c_str(), what.c_str());
    }

    int Problems() const { return m_nProblems; }

private:
    // symbol must not be null; the callers test it first.
    std::string TypeName(const bla::ISymbol* symbol) const { return bla::StrSymbolType(symbol->GetType()); }

    // The player runs a frame script as text up to its first zero byte, named
    // by its location; compiling it the same way gives, word for word, the
    // message the player would report each time the frame is entered.
    void CheckScript(const bla::FrameEntry* frame, const std::string& location)
    {
        const char* text = frame->script_.c_str();
        if (!*text || !m_pLua)
            return;
        // The leading "=" makes Lua use the rest as the chunk name as it stands, without the
        // [string "..."] wrapping. Lua shortens long names in its messages, so the whole chunk
        // name is handed to fullChunkMessage as well.
        const std::string chunk = "=" + location;
        // This only compiles the text and leaves a function or an error message on the stack. The
        // script is not run, so errors that arise at run time are not found here.
        if (luaL_loadbuffer(m_pLua, text, std::strlen(text), chunk.c_str()) != 0) {
            const char* message = lua_tostring(m_pLua, -1);
            // Printed directly rather than through Problem, since the message already begins with
            // its location. The count therefore has to be raised here.
            std::printf("%s%s\n", m_strPrefix.c_str(),
                        las::fullChunkMessage(message ? message : "?", chunk.c_str()).c_str());
            ++m_nProblems;
        }
        // Drops the function or the message, so the one state starts each script with an empty
        // stack.
        lua_settop(m_pLua, 0);
    }

    void CheckFrame(const bla::FrameEntry* frame, const std::string& where)
    {
        const bla::ISymbol* sound = frame->frame_.sound.symbolId;
        // A frame without a sound is fine; only a symbol of another type is a problem.
        if (sound && sound->GetType() != bla::SYMBOL_TYPE_SOUND)
            Problem(where, "the frame sound names " + TypeName(sound) + " symbol " + SymbolName(m_pData, sound) +
                               ", not a sound");
        for (size_t s = 0; s < frame->shapes_.size(); ++s) {
            const bla::ShapeEntry* entry = frame->shapes_[s];
            if (!entry || !entry->shape_)
                continue;
            const bla::SHAPE* shape = entry->shape_;
            const std::string shapeWhere = where + ", shape " + std::to_string(s) + " " + Quote(shape->name);
            if (const bla::SHAPE_SYMBOL* instance = bla::GetShapeSymbol(shape)) {
                const bla::ISymbol* symbol = instance->symbolId;
                // cutClips_ is keyed by the shape's address and tells why a shape has no symbol
                // although the document named one. It has to be tested before the plain null case,
                // or a clip cut for its nesting would be reported as naming no symbol.
                auto cut = m_pData->cutClips_.find(shape);
                if (!symbol && cut != m_pData->cutClips_.end())
                    Problem(shapeWhere,
                            "the symbol shape shows movie clip " + Quote(cut->second.clip->GetName()) +
                                (cut->second.containsItself
                                     ? ", which contains itself"
                                     : ", which nests clips more than " +
                                           std::to_string(static_cast<int>(bla::kMaxClipNesting)) + " deep"));
                else if (!symbol)
                    Problem(shapeWhere, "the symbol shape names no symbol");
                else if (symbol->GetType() != bla::SYMBOL_TYPE_IMAGE && symbol->GetType() != bla::SYMBOL_TYPE_MOVIECLIP)
                    Problem(shapeWhere, "the symbol shape names " + TypeName(symbol) + " symbol " +
                                            SymbolName(m_pData, symbol) + ", not an image or movie clip");
            } else if (shape->type == bla::SHAPE_TYPE_CIRCLE) {
                // A warning does not raise the count, so a named circle alone leaves the exit
                // status at 0.
                if (shape->name[0])
                    Warning(shapeWhere, "the circle is named, but circles have no script class: scripts cannot "
                                        "reach it by its name");
            } else if (shape->type == bla::SHAPE_TYPE_POLYLINE) {
                const bla::SHAPE_POLYLINE* line = static_cast<const bla::SHAPE_POLYLINE*>(shape);
                // Whole points that the raw data can hold; the division drops a partial one at the
                // end. If numPts is 5 and the data holds 3, that is a problem, but spare data
                // beyond numPts is accepted.
                const size_t points = entry->rawData_.size() / sizeof(bla::SHAPE_POLYLINE::DATA);
                if (line->numPts > points)
                    Problem(shapeWhere, "the polyline has " + std::to_string(line->numPts) +
                                            " points but its raw data holds " + std::to_string(points));
            } else if (shape->type == bla::SHAPE_TYPE_LABEL) {
                // back() needs a byte to look at, so empty raw data is let through first.
                if (!entry->rawData_.empty() && entry->rawData_.back() != 0)
                    Problem(shapeWhere, "the label text is not terminated by a zero byte");
                const bla::SHAPE_LABEL* label = static_cast<const bla::SHAPE_LABEL*>(shape);
                // strnlen stops at the size of the array, since a name that fills fontName
                // completely has no zero byte at its end.
                const std::string font(label->fontName, strnlen(label->fontName, sizeof(label->fontName)));
                if (m_pMedia && !m_pMedia->Has("media/font/" + font + ".fnt"))
                    Problem(shapeWhere, "the label's font media/font/" + font + ".fnt is not in the package");
                else if (m_pMedia && !m_pMedia->IsFont("media/font/" + font + ".fnt"))
                    Problem(shapeWhere, "the label's font media/font/" + font +
                                            ".fnt describes no characters (an empty file, or neither the text "
                                            "nor the XML form of a font)");
            }
        }
    }

    const bla::BlaData* m_pData;
    // Null when the document does not lie in a package folder. The checks of images, sounds and
    // fonts are then left out.
    const PackageMedia* m_pMedia;
    std::string m_strDocument;
    std::string m_strPrefix;
    lua_State* m_pLua;
    int m_nProblems = 0;
};

}  // namespace
}  // namespace blatool

int CheckCommand(int argc, char** argv)
{
    using namespace blatool;
    if (WantsHelp(argc, argv, kCheckUsage))
        return 0;
    if (argc != 2 || argv[1][0] == '-')
        return Usage(kCheckUsage);
    std::string error;
    // A negative result means the document could not be loaded and error says why; otherwise it is
    // the number of problems, already printed. After a failed load the scripts are not compiled
    // either.
    const int problems = CheckDocument(argv[1], error);
    if (problems < 0)
        return Fail(error);
    // In a package folder the scripts are compiled as well.
    const std::string folder = FolderOf(argv[1]);
    const int scriptProblems = IsFolder(folder + "/media") ? CheckScripts(folder) : 0;
    // The count itself is not returned, as an exit status keeps only its low 8 bits: 256 problems
    // would look like success.
    return problems + scriptProblems == 0 ? 0 : 1;
}

// Returns the number of problems, or -1 with error set when the document does not load. doc is
// declared before media and checker, so it is destroyed last, after the objects that point into it
// or rely on its context.
int blatool::CheckDocument(const std::string& path, std::string& error, const std::string& prefix)
{
    Loaded doc(path);
    if (!doc.Load(error))
        return -1;
    const bla::BlaData* data = doc.Data();
    // A document inside a package folder (one with a "media" folder) is
    // checked together with the media it names.
    const std::string folder = FolderOf(path);
    std::unique_ptr<PackageMedia> media;
    // Built after the load, because its constructor tries the texture packs and puts back the
    // context that Load installed.
    if (IsFolder(folder + "/media"))
        media.reset(new PackageMedia(folder));
    const std::string document = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    Checker checker(data, media.get(), document, prefix);
    // The lint works on the source text, which Loaded keeps only for the XML form.
    if (doc.IsXml())
        for (const std::string& note : bla::xml::LintDocument(doc.Text().c_str()))
            checker.Problem(document, note);
    if (media)
        for (const auto& problem : media->PackProblems())
            checker.Problem(problem.first, problem.second);
    checker.CheckSymbolMedia();
    // A library may hold symbols only; the game's first document without a
    // scene plays nothing but its background.
    const std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The same name as kFirstDocument, written out; the two have to be changed together.
    if (data->scenes_.empty() && base == "velmora.bla")
        checker.Problem("document", "the first document has no scenes: the game shows only its background");

    for (size_t i = 0; i < data->scenes_.size(); ++i) {
        const bla::SceneEntry* scene = data->scenes_[i];
        if (!scene)
            continue;
        const std::string where = "scene " + std::to_string(i) + " " + Quote(scene->scene_.name);
        // CheckScene has printed its own findings by the time this line can appear. A result below
        // 1 means that no layer has a key frame with a length.
        if (checker.CheckScene(scene, where) < 1)
            checker.Problem(where, "the scene has no tick (no key frame with a length)");
    }
    // Movie clips defined here become display trees of their own; imported ones
    // are checked with their library.
    for (size_t i = 0; i < data->symbols_.size(); ++i) {
        const bla::CBaseSymbolMovieClip* clip =
            dynamic_cast<const bla::CBaseSymbolMovieClip*>(data->symbols_[i].second.GetPtr());
        // The symbol's name is passed as clipSymbol so that script locations name the clip they
        // belong to. The returned length is not used, so a clip without a tick is not reported as
        // a scene would be.
        if (clip && data->symbols_[i].first.libraryIdx == 0)
            checker.CheckScene(clip->GetSceneEntry(),
                               "symbol " + std::to_string(i) + " " + Quote(data->symbols_[i].first.name),
                               data->symbols_[i].first.name);
    }
    return checker.Problems();
}
