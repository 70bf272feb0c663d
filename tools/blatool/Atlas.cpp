// Texture-pack pages from loose images. Frames are trimmed to their opaque
// bounds (the property list records where the kept part lay), separated by
// transparent padding and surrounded by copies of their edge pixels, so
// that filtering at a frame's border never samples a neighbour.
#include "Atlas.h"

#include <dirent.h>
#include <strings.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "CommandLine.h"
#include "RectPacker.h"
#include "ToolFiles.h"

namespace blatool {
namespace {

const char* const kCommand = "atlas";
const char* const kUsage = "usage: blatool atlas OUT.plist (PNG... | DIR) [--max-size N] [--padding N] [--extrude N]\n"
                           "                     [--root PREFIX] [--no-trim]";

// Position and size in image pixels, with y counted downwards from the top row; w and h are
// counts, not the last column and row.
struct Bounds {
    int x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle holding every pixel that is not fully transparent;
// an image without any keeps one pixel, since a frame cannot be empty.
Bounds OpaqueBounds(const platform::RgbaPicture& p)
{
    // The extents start inside out, so the first visible pixel sets all four. A right edge still
    // at -1 after the loops means that no pixel had any alpha.
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y)[3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Bounds b;
    if (right < 0) {
        b.w = b.h = 1;
        return b;
    }
    b.x = left;
    b.y = top;
    // Both edges are inclusive, hence the extra one: columns 3 to 7 give a width of 5.
    b.w = right - left + 1;
    b.h = bottom - top + 1;
    return b;
}

// Copies one pixel of four bytes. Targets outside the page are ignored, but the source position is
// not checked here, so callers must pass one that lies inside the source image.
void CopyPixel(const platform::RgbaPicture& from, int fx, int fy, platform::RgbaPicture& to, int tx, int ty)
{
    if (tx < 0 || ty < 0 || tx >= to.width || ty >= to.height)
        return;
    std::memcpy(&to.pixels[(size_t(ty) * to.width + tx) * 4], from.At(fx, fy), 4);
}

}  // namespace

// Works in three passes: measure the part of each image to keep, let the packer assign pages and
// positions, then draw. The vectors "kept" and "rects" run parallel to "images", and one index
// links all three throughout. On failure the result holds no pages or frames, since it is reset
// first and the pages are created only after packing succeeds.
bool BuildAtlas(const std::vector<AtlasImage>& images, const AtlasOptions& options, AtlasResult& result,
                std::string& error)
{
    result = AtlasResult();
    std::vector<Bounds> kept(images.size());
    std::vector<PackRect> rects(images.size());
    // The extruded edge lies on both sides of a frame, the padding only after it. With the
    // defaults this is 2 * 1 + 2 = 4, so a kept part of 10x6 reserves 14x10.
    const int border = 2 * options.extrude + options.padding;
    for (size_t i = 0; i < images.size(); ++i) {
        const platform::RgbaPicture& p = images[i].picture;
        if (p.width <= 0 || p.height <= 0) {
            error = images[i].name + ": the image is empty";
            return false;
        }
        // Without trimming the bounds keep their zero origin and cover the whole image, so the
        // drawing pass needs no separate case.
        if (options.trim) {
            kept[i] = OpaqueBounds(p);
        } else {
            kept[i].w = p.width;
            kept[i].h = p.height;
        }
        rects[i].width = kept[i].w + border;
        rects[i].height = kept[i].h + border;
    }
    std::vector<PageSize> sizes;
    if (!PackPages(rects, options.maxSize, sizes, error)) {
        // The packer sees only rectangles, so the image at fault is looked up here. The test uses
        // the size with its border: with the defaults a kept part 2046 wide needs 2050 and exceeds
        // a 2048 page. If no single image is too large, the packer's message is passed on as it
        // is.
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].width > options.maxSize || rects[i].height > options.maxSize) {
                error = images[i].name + ": " + error;
                break;
            }
        return false;
    }
    for (const PageSize& size : sizes) {
        platform::RgbaPicture page;
        page.width = size.width;
        page.height = size.height;
        // All bytes zero means fully transparent. The padding is never drawn, so it relies on this
        // fill.
        page.pixels.assign(size_t(size.width) * size.height * 4, 0);
        result.pages.push_back(page);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const platform::RgbaPicture& p = images[i].picture;
        const Bounds& b = kept[i];
        AtlasFrame frame;
        frame.name = images[i].name;
        frame.page = rects[i].page;
        // The packed rectangle begins with the extruded edge; the frame proper starts after it,
        // and that is the position the property list records.
        frame.x = rects[i].x + options.extrude;
        frame.y = rects[i].y + options.extrude;
        frame.w = b.w;
        frame.h = b.h;
        frame.sourceX = b.x;
        frame.sourceY = b.y;
        frame.sourceW = p.width;
        frame.sourceH = p.height;
        platform::RgbaPicture& page = result.pages[size_t(frame.page)];
        const int e = options.extrude;
        // The loops run past the kept part by the extrusion on every side, and clamping repeats
        // the nearest edge pixel there. With an extrusion of 1 and a kept part starting at column
        // 3 and 4 wide, x runs from -1 to 4: x = -1 reads column 3 and x = 4 reads column 6.
        // Corners are filled the same way, since both axes are clamped independently.
        for (int y = -e; y < b.h + e; ++y)
            for (int x = -e; x < b.w + e; ++x) {
                const int sx = b.x + std::min(std::max(x, 0), b.w - 1);
                const int sy = b.y + std::min(std::max(y, 0), b.h - 1);
                if (sx < p.width && sy < p.height)
                    CopyPixel(p, sx, sy, page, frame.x + x, frame.y + y);
            }
        result.frames.push_back(frame);
    }
    return true;
}

// The entry of "pageFiles" at an index names the image of the page at that index, so the list must
// be at least as long as the pages. Frames keep their input order within a page.
std::string AtlasPropertyList(const AtlasResult& result, const std::vector<std::string>& pageFiles)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    char line[512];
    for (size_t page = 0; page < result.pages.size(); ++page) {
        out += "\t<dict>\n\t\t<key>frames</key>\n\t\t<dict>\n";
        for (const AtlasFrame& f : result.frames) {
            if (f.page != int(page))
                continue;
            out += "\t\t\t<key>" + XmlEscape(f.name) + "</key>\n\t\t\t<dict>\n";
            // The offset is the kept part's centre relative to the image's
            // centre, y up, as packing tools write it.
            const int offsetX = (2 * f.sourceX + f.w - f.sourceW) / 2;
            // Image rows count downwards, so the sign is the reverse of the x formula. For an
            // image 20 high whose kept part starts at row 2 and is 10 high, this is (20 - 4 - 10)
            // / 2 = 3, above the centre; the same numbers across give -3. An odd difference loses
            // its half pixel towards zero.
            const int offsetY = (f.sourceH - 2 * f.sourceY - f.h) / 2;
            std::snprintf(line, sizeof line,
                          "\t\t\t\t<key>frame</key>\n\t\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
                          "\t\t\t\t<key>offset</key>\n\t\t\t\t<string>{%d,%d}</string>\n"
                          "\t\t\t\t<key>rotated</key>\n\t\t\t\t<false/>\n"
                          "\t\t\t\t<key>sourceColorRect</key>\n\t\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
                          "\t\t\t\t<key>sourceSize</key>\n\t\t\t\t<string>{%d,%d}</string>\n",
                          f.x, f.y, f.w, f.h, offsetX, offsetY, f.sourceX, f.sourceY, f.w, f.h, f.sourceW, f.sourceH);
            out += line;
            out += "\t\t\t</dict>\n";
        }
        out += "\t\t</dict>\n\t\t<key>metadata</key>\n\t\t<dict>\n";
        std::snprintf(line, sizeof line,
                      "\t\t\t<key>format</key>\n\t\t\t<integer>2</integer>\n"
                      "\t\t\t<key>size</key>\n\t\t\t<string>{%d,%d}</string>\n"
                      "\t\t\t<key>textureFileName</key>\n\t\t\t<string>%s</string>\n",
                      result.pages[page].width, result.pages[page].height, XmlEscape(pageFiles[page]).c_str());
        out += line;
        out += "\t\t</dict>\n\t</dict>\n";
    }
    out += "</plist>\n";
    return out;
}

// The pack's file name is the key: packing the same file again changes the root on its existing
// line instead of adding a second one. The other entries are loaded and written back with it.
bool AddToPackList(const std::string& listPath, const std::string& packFile, const std::string& root,
                   std::string& error)
{
    TiXmlDocument doc;
    if (FileExists(listPath)) {
        // A list that exists but cannot be parsed is an error, not a reason to start a new one,
        // because writing a new one would discard its entries.
        if (!doc.LoadFile(listPath.c_str()) || !doc.RootElement()) {
            error = listPath + ": not a pack list (" + (doc.Error() ? doc.ErrorDesc() : "no root element") + ")";
            return false;
        }
    } else {
        // LinkEndChild hands the node to the document, which deletes it; nothing here may delete
        // these nodes.
        doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        doc.LinkEndChild(new TiXmlElement("packs"));
    }
    TiXmlElement* rootElement = doc.RootElement();
    TiXmlElement* line = nullptr;
    for (TiXmlElement* e = rootElement->FirstChildElement("list"); e; e = e->NextSiblingElement("list")) {
        const char* name = e->Attribute("fileName");
        // An entry without the attribute yields a null name, which must be ruled out before the
        // comparison.
        if (name && packFile == name) {
            line = e;
            break;
        }
    }
    if (!line) {
        line = new TiXmlElement("list");
        line->SetAttribute("fileName", packFile.c_str());
        rootElement->LinkEndChild(line);
    }
    line->SetAttribute("root", root.c_str());
    // Printing to memory first lets the list go through the same writer as the property list, with
    // its error message.
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    doc.Accept(&printer);
    return WriteTextFile(listPath, printer.CStr(), error);
}

}  // namespace blatool

namespace {

using namespace blatool;

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length check must come first, or the pointer would start before the string. Case is
    // ignored, so ".PNG" counts as well.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Every PNG under dir, named by its path below dir, in byte order of the
// names; dot files and folders are left out.
bool CollectPngs(const std::string& dir, const std::string& prefix, std::vector<std::string>& names, std::string& error)
{
    DIR* handle = opendir(dir.c_str());
    if (!handle) {
        error = dir + ": cannot read the folder";
        return false;
    }
    std::vector<std::string> entries;
    // Skipping names with a leading dot also drops "." and "..", which would otherwise make the
    // recursion below revisit this folder and its parent.
    while (dirent* e = readdir(handle))
        if (e->d_name[0] != '.')
            entries.push_back(e->d_name);
    // The listing is read completely and the handle closed before descending, so deep trees do not
    // hold one open handle per level.
    closedir(handle);
    // The order readdir gives is unspecified. Sorting makes the image order, and with it the frame
    // order, repeatable.
    std::sort(entries.begin(), entries.end());
    for (const std::string& e : entries) {
        const std::string path = dir + "/" + e;
        // The prefix grows with the depth: "a.png" in a subfolder "hero" becomes "hero/a.png", so
        // equal file names in different folders stay distinct.
        const std::string name = prefix.empty() ? e : prefix + "/" + e;
        if (FolderExists(path)) {
            if (!CollectPngs(path, name, names, error))
                return false;
        } else if (EndsWith(e, ".png")) {
            names.push_back(name);
        }
    }
    return true;
}

}  // namespace

// Everything is parsed, read and packed before the first output is written, so bad arguments or
// images leave existing files alone. Output then goes from pages to property list to pack list,
// each written before the file that refers to it. Returns 0 on success, 1 for failures and 2 for
// wrong usage.
int AtlasCommand(int argc, char** argv)
{
    if (CommandWantsHelp(argc, argv, kUsage))
        return 0;
    AtlasOptions options;
    std::string root = "media/image/";
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option by advancing the loop's own index, so the loop does
        // not see that value again as an operand. It fails when no argument follows, when it is
        // not a plain number, or when it is below "least".
        auto number = [&](int& value, int least) -> bool {
            return i + 1 < argc && ParseCount(argv[++i], value) && value >= least;
        };
        if (arg == "--max-size") {
            // The number must be read first, since the two tests after it look at the value it
            // stores.
            if (!number(options.maxSize, 1) || !IsPowerOfTwo(options.maxSize) || options.maxSize > 16384)
                return CommandUsage(kCommand, "--max-size takes a power of two up to 16384", kUsage);
        } else if (arg == "--padding") {
            if (!number(options.padding, 0))
                return CommandUsage(kCommand, "--padding takes a number of pixels", kUsage);
        } else if (arg == "--extrude") {
            if (!number(options.extrude, 0))
                return CommandUsage(kCommand, "--extrude takes a number of pixels", kUsage);
        } else if (arg == "--root") {
            if (i + 1 >= argc)
                return CommandUsage(kCommand, "--root takes a name prefix", kUsage);
            root = argv[++i];
        } else if (arg == "--no-trim") {
            // A lone "-" does not reach the unknown option branch, because that one asks for more
            // than one character; it counts as an operand.
            options.trim = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return CommandUsage(kCommand, "unknown option " + arg, kUsage);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() < 2)
        return CommandUsage(kCommand, "expected OUT.plist and the images or a folder of them", kUsage);
    const std::string out = operands[0];
    // The pack list is written as "pack.xml" beside the pack, so a pack of that name would collide
    // with it.
    if (BaseName(out) == "pack.xml" || BaseName(out) == "pack@half.xml")
        return CommandUsage(kCommand, out + " is the name of a pack list, not of a pack", kUsage);

    // The images and their frame names.
    std::vector<std::pair<std::string, std::string>> sources;  // name, path
    // A folder is searched only when it is the sole input. Given together with other inputs it is
    // treated as an image and fails the file check below.
    if (operands.size() == 2 && FolderExists(operands[1])) {
        std::vector<std::string> names;
        std::string error;
        if (!CollectPngs(operands[1], "", names, error))
            return CommandFail(kCommand, error);
        if (names.empty())
            return CommandFail(kCommand, operands[1] + ": no PNG images in the folder");
        for (const std::string& n : names)
            sources.push_back(std::make_pair(n, operands[1] + "/" + n));
    } else {
        std::set<std::string> seen;
        for (size_t i = 1; i < operands.size(); ++i) {
            const std::string name = BaseName(operands[i]);
            // Here frames are named by the bare file name, so "a/x.png" and "b/x.png" would both
            // become "x.png" and a lookup by name could not tell them apart.
            if (!seen.insert(name).second)
                return CommandFail(kCommand, operands[i] + ": a second image named " + name);
            sources.push_back(std::make_pair(name, operands[i]));
        }
    }
    std::vector<AtlasImage> images(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        images[i].name = sources[i].first;
        if (!FileExists(sources[i].second))
            return CommandFail(kCommand, sources[i].second + ": no such image");
        if (!platform::ReadPngFile(sources[i].second.c_str(), images[i].picture))
            return CommandFail(kCommand, sources[i].second + ": not a PNG image that can be read");
    }

    AtlasResult result;
    std::string error;
    if (!BuildAtlas(images, options, result, error))
        return CommandFail(kCommand, error);

    const std::string folder = FolderOf(out);
    const std::string stem = StemOf(out);
    std::vector<std::string> pageFiles;
    // A single page takes the pack's stem, "ui.plist" giving "ui.png". Several pages are numbered
    // from zero: "ui_0.png", "ui_1.png".
    for (size_t page = 0; page < result.pages.size(); ++page)
        pageFiles.push_back(result.pages.size() == 1 ? stem + ".png" : stem + "_" + std::to_string(page) + ".png");
    if (!MakeFolders(folder, error))
        return CommandFail(kCommand, error);
    for (size_t page = 0; page < result.pages.size(); ++page) {
        // Written beside the target and renamed, like every other output.
        const std::string path = folder + "/" + pageFiles[page];
        const std::string temporary = path + ".part";
        // The rename is tried only after a complete write. If either step fails, the partial file
        // is removed and the earlier page under the final name stays; pages already renamed in
        // this run are kept too.
        if (!platform::WritePngFile(temporary.c_str(), result.pages[page]) ||
            std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            return CommandFail(kCommand, "cannot write " + path);
        }
        std::printf("%s: %dx%d\n", path.c_str(), result.pages[page].width, result.pages[page].height);
    }
    if (!WriteTextFile(out, AtlasPropertyList(result, pageFiles), error))
        return CommandFail(kCommand, error);
    std::printf("%s: %zu frames on %zu page%s\n", out.c_str(), result.frames.size(), result.pages.size(),
                result.pages.size() == 1 ? "" : "s");

    // A pack inside a package's pack folder joins the package's pack list.
    if (BaseName(folder) == "imagepack" && BaseName(FolderOf(folder)) == "media") {
        // For "media/imagepack/ui.plist" the list is "media/imagepack/pack.xml", and its entry
        // holds just "ui.plist" with the root prefix.
        const std::string list = folder + "/pack.xml";
        if (!AddToPackList(list, BaseName(out), root, error))
            return CommandFail(kCommand, error);
        std::printf("%s: lists %s under %s\n", list.c_str(), BaseName(out).c_str(), root.c_str());
    } else if (!PackageFolderOf(out).empty()) {
        // Pack lists name their packs inside media/imagepack only.
        std::printf("%s: not added to the package's pack list (packs are listed from media/imagepack)\n", out.c_str());
    }
    return 0;
}
