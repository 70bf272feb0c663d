// A starting package: the smallest game that shows every kind of content a
// package carries (a document in the XML form, an image, a bitmap font, a
// script with a touch handler), so that each can be edited in place.
#include "NewPackage.h"

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "CommandLine.h"
#include "PixelFont.h"
#include "Screenshot.h"
#include "Symbol.h"
#include "ToolFiles.h"

namespace {

using namespace blatool;

const char* const kCommand = "new";
const char* const kUsage = "usage: blatool new DIR";

// Used twice: WritePixelFont gets it as the font's name and the title's label asks for it through
// fontName, so the two stay in step.
const char kFontName[] = "pixel";

// Written out as media/script/main.lua. start returns at once when it is called again with the
// same root, so a repeated frame script does not install the handlers twice. self.logo depends on
// BuildDocument naming that shape "logo", and the offset of 32 is half the 64 pixels Logo() draws.
const char kMainScript[] =
    "-- The game's behaviour. The first document's frame script requires this\n"
    "-- module and calls main.start with the root clip.\n"
    "\n"
    "main = main or {}\n"
    "\n"
    "function main.start(root)\n"
    "    if main.root == root then\n"
    "        return\n"
    "    end\n"
    "    main.root = root\n"
    "    root.onLoad = function(self)\n"
    "        trace(\"hello from velmora\")\n"
    "    end\n"
    "    -- A touch moves the logo under the finger (the logo is 64 pixels wide).\n"
    "    root.onMouseDown = function(self, x, y)\n"
    "        trace(string.format(\"touch at %d %d\", math.floor(x + 0.5), math.floor(y + 0.5)))\n"
    "        self.logo:SetPos(x - 32, y - 32)\n"
    "        return true\n"
    "    end\n"
    "end\n";

// The module name here has to match the file name main.lua, and main.start the function defined in
// kMainScript.
const char kFrameScript[] = "require \"main\"\nmain.start(this)\n";

const char kReadme[] = "# A new velmora package\n"
                       "\n"
                       "This folder is a package: `velmora .` plays it, `blatool pack . game.zip`\n"
                       "makes the zip a device installs. What to edit:\n"
                       "\n"
                       "- `velmora.bla`: the first document, in the XML form. It holds the symbols (the\n"
                       "  image `logo` and the movie clip `Title`) and the scene `main`. The title's\n"
                       "  three key frames scale its label up and back with a sine ease\n"
                       "  (`motionTweenType` 14). Edit it by hand, then `blatool check velmora.bla`.\n"
                       "- `media/script/main.lua`: the game's script. `onLoad` traces a greeting,\n"
                       "  `onMouseDown` moves the logo to the touch.\n"
                       "- `media/image/logo.png`: the logo. Images under `media/image` are found by\n"
                       "  the `fileName` of their symbol; `blatool atlas media/imagepack/art.plist DIR`\n"
                       "  packs a folder of images into a texture pack instead.\n"
                       "- `media/font/pixel.fnt`: the bundled pixel font (capitals, digits and some\n"
                       "  punctuation). `blatool font FONT.ttf SIZE media/font/NAME.fnt` bakes your own;\n"
                       "  a label names its font by `fontName`.\n"
                       "\n"
                       "`blatool render . --frames 1-60 preview.gif` shows the animation without playing the game.\n";

platform::RgbaPicture Logo()
{
    // A ring with a dot: recognisable in a shot at any size.
    platform::RgbaPicture p;
    p.width = p.height = 64;
    p.pixels.assign(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Measured from the pixel's centre, which keeps the figure symmetric. Pixel (32, 5)
            // gives dx 0.5 and dy -26.5, so d is about 26.5 and it belongs to the ring; (32, 32)
            // gives about 0.7 and belongs to the dot. Between 10 and 22 and beyond 31 the pixel
            // stays transparent.
            const float dx = x + 0.5f - 32.0f, dy = y + 0.5f - 32.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            unsigned char* px = &p.pixels[(size_t(y) * 64 + x) * 4];
            if (d <= 31.0f && d >= 22.0f) {
                px[0] = 40;
                px[1] = 110;
                px[2] = 220;
                px[3] = 255;
            } else if (d <= 10.0f) {
                px[0] = 240;
                px[1] = 160;
                px[2] = 30;
                px[3] = 255;
            }
        }
    return p;
}

// An image symbol that only has to carry a file name: its bounds are empty and loading reports
// success without opening anything, so the document can be built and saved without decoding the
// logo.
class NamedImage : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

// field is an array of size bytes, and size must be at least 1. A longer name is cut, so with size
// 8 "abcdefghij" becomes "abcdefg"; behind a shorter one strncpy fills the rest with zeros.
void Name(char* field, size_t size, const char* name)
{
    std::strncpy(field, name, size - 1);
    field[size - 1] = '\0';
}

// T is a shape record type. The frame holds the new ShapeEntry, and the caller gets the entry's
// shape_ instead of the local record, so fields set afterwards end up in the document.
template <typename T>
T* AddShape(bla::FrameEntry* frame, float x, float y, const char* name)
{
    T record;
    record.x = x;
    record.y = y;
    Name(record.name, sizeof record.name, name);
    bla::ShapeEntry* entry = new bla::ShapeEntry(&record);
    frame->shapes_.push_back(entry);
    return static_cast<T*>(entry->shape_);
}

bla::FrameEntry* AddFrame(bla::LayerEntry* layer, DWORD length, const char* script = "")
{
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = length;
    frame->script_ = script;
    layer->frames_.push_back(frame);
    return frame;
}

bla::LayerEntry* AddLayer(bla::SceneEntry* scene, const char* name)
{
    bla::LayerEntry* layer = new bla::LayerEntry();
    Name(layer->layer_.name, sizeof layer->layer_.name, name);
    scene->layers_.push_back(layer);
    return layer;
}

// The name goes into both the symbol and its header so that the two agree. The raw pointer is
// wrapped in a SymbolPtr here, yet BuildDocument goes on using it to fill the symbol and to refer
// to it from the scene.
void AddSymbol(bla::BlaData& data, bla::ISymbol* symbol, const char* name, int type)
{
    symbol->SetName(name);
    bla::SYMBOL_HEADER header;
    Name(header.name, sizeof header.name, name);
    header.symbolType = DWORD(type);
    data.symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(symbol)));
}

const char kTitle[] = "HELLO VELMORA";

void BuildDocument(bla::BlaData& data)
{
    data.fps = 30.0f;
    data.frameRate = 1.0f;
    data.rcBack = boo::TSRECT<float>(0.0f, 0.0f, 480.0f, 320.0f);
    data.clrBack = 0xFFFFFFFFu;

    NamedImage* logo = new NamedImage();
    logo->fileName_ = "logo.png";
    AddSymbol(data, logo, "logo", bla::SYMBOL_TYPE_IMAGE);

    // The title: a label centred on the clip's origin, growing and shrinking.
    bla::CBaseSymbolMovieClip* title = new bla::CBaseSymbolMovieClip();
    AddSymbol(data, title, "Title", bla::SYMBOL_TYPE_MOVIECLIP);
    Name(title->GetSceneEntry()->scene_.name, sizeof title->GetSceneEntry()->scene_.name, "Title");
    bla::LayerEntry* text = AddLayer(title->GetSceneEntry(), "text");
    // The label grows for 30 frames, shrinks for 30 and ends on a single frame equal to the first,
    // 61 in all. At 30 frames per second each half takes one second.
    const float scales[] = {1.0f, 1.25f, 1.0f};
    const DWORD lengths[] = {30, 30, 1};
    for (int i = 0; i < 3; ++i) {
        bla::FrameEntry* frame = AddFrame(text, lengths[i]);
        // The last key frame has none after it to move towards, so it gets no tween.
        if (i < 2)
            frame->frame_.motionTweenType = 14;  // sine in and out
        const float w = 200.0f, h = 24.0f, s = scales[i];
        // cx and cy stay unscaled, so the position has to follow the scale to keep the label
        // centred: at 1.25 the 200 by 24 box covers 250 by 30 and starts at (-125, -15), at 1.0 it
        // starts at (-100, -12).
        bla::SHAPE_LABEL* label = AddShape<bla::SHAPE_LABEL>(frame, -w * s / 2, -h * s / 2, "caption");
        label->xScale = label->yScale = s;
        label->cx = w;
        label->cy = h;
        Name(label->fontName, sizeof label->fontName, kFontName);
        label->textAlign = 1 | 4;
        label->fillColor = 0xFF1C2A4Au;
        // AddShape returns only the record, so the entry is fetched as the last one added. The
        // text is stored with its terminating zero, 14 bytes for 13 characters, and rawDataSize
        // has to match.
        bla::ShapeEntry* entry = frame->shapes_.back();
        entry->rawData_.assign(kTitle, kTitle + sizeof kTitle);
        label->rawDataSize = DWORD(entry->rawData_.size());
    }

    bla::SceneEntry* scene = new bla::SceneEntry();
    Name(scene->scene_.name, sizeof scene->scene_.name, "main");
    data.scenes_.push_back(scene);
    bla::FrameEntry* stage = AddFrame(AddLayer(scene, "stage"), 1, kFrameScript);
    bla::SHAPE_SYMBOL* titleShape = AddShape<bla::SHAPE_SYMBOL>(stage, 240.0f, 60.0f, "title");
    titleShape->symbolId = title;
    // Position (208, 150) plus half of the logo's 64 pixels gives (240, 182), the centre of the
    // ring below.
    bla::SHAPE_SYMBOL* logoShape = AddShape<bla::SHAPE_SYMBOL>(stage, 208.0f, 150.0f, "logo");
    logoShape->symbolId = logo;
    // Unnamed: circles have no script class, a named one would ask for it.
    bla::SHAPE_CIRCLE* ring = AddShape<bla::SHAPE_CIRCLE>(stage, 240.0f, 182.0f, "");
    ring->radius = 48.0f;
    ring->color = 0xFF3060A0u;
    ring->thickness = 1;
}

// Also false when the folder cannot be opened, so NewCommand then refuses it instead of writing
// into it.
bool FolderIsEmpty(const std::string& path)
{
    DIR* d = opendir(path.c_str());
    if (!d)
        return false;
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            empty = false;
    closedir(d);
    return empty;
}

}  // namespace

int NewCommand(int argc, char** argv)
{
    if (CommandWantsHelp(argc, argv, kUsage))
        return 0;
    // The argument count is tested first, so argv[1] is read only when it exists. A lone "-"
    // counts as a folder name.
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0'))
        return CommandUsage(kCommand, argc != 2 ? "expected DIR" : std::string("unknown option ") + argv[1], kUsage);
    const std::string dir = argv[1];
    if (FileExists(dir) || (FolderExists(dir) && !FolderIsEmpty(dir)))
        return CommandFail(kCommand, dir + ": already exists and is not an empty folder");

    std::string error;
    for (const char* sub : {"/media/script", "/media/image", "/media/font"})
        if (!MakeFolders(dir + sub, error))
            return CommandFail(kCommand, error);
    const std::string logo = dir + "/media/image/logo.png";
    if (!platform::WritePngFile(logo.c_str(), Logo()))
        return CommandFail(kCommand, "cannot write " + logo);
    if (!WritePixelFont(dir + "/media/font", kFontName, error) ||
        !WriteTextFile(dir + "/media/script/main.lua", kMainScript, error) ||
        !WriteTextFile(dir + "/README.md", kReadme, error))
        return CommandFail(kCommand, error);

    // The document comes last, so velmora.bla appears only once the image, font and script it uses
    // are in place. It is saved to memory first, and data is deleted before the result is looked
    // at, so both outcomes release it.
    bla::BlaData* data = new bla::BlaData();
    BuildDocument(*data);
    CMemoryFile file;
    const bool saved = bla::SaveFile(&file, data, bla::kXmlReadable) != FALSE;
    delete data;
    if (!saved)
        return CommandFail(kCommand, "cannot write the first document");
    if (!WriteFileAtomically(dir + "/velmora.bla", file.GetData(), error))
        return CommandFail(kCommand, "cannot write " + dir + "/velmora.bla: " + error);
    std::printf("%s: a new package (velmora %s plays it; see %s/README.md)\n", dir.c_str(), dir.c_str(), dir.c_str());
    return 0;
}
