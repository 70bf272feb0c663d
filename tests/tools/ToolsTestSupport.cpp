/*
 * Runs the built programs for the tool tests, and makes and measures the pictures and documents
 * they work with. A test typically starts a program through Exec or Blatool, loads the PNG it
 * wrote, and examines it with PixelAt or InkBox. Colours are packed as 0xRRGGBBAA throughout: Fill
 * writes that order, and PixelAt and InkBox read it. Documents are built as a tree in memory and
 * saved to bytes before they reach the disk.
 */
#include "ToolsTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "MemoryFile.h"
#include "Symbol.h"
#include "TestPrograms.h"

namespace tools_test {

const std::string kBlatool = std::string(VELMORA_BINARY_DIR) + "/blatool";
const std::string kVelmora = std::string(VELMORA_BINARY_DIR) + "/velmora";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Exists(const std::string& path)
{
    // True for folders as well as files, and false whenever stat fails, whatever the reason.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line break adds no empty line: "a\n" and "a" both give one line, and an empty text
    // gives none. Blank lines in between are kept.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Outcome Exec(const std::string& program, const std::vector<std::string>& args, const std::string& scratch)
{
    return testprog::RunProgram(program, args, scratch);
}

Outcome Blatool(const std::vector<std::string>& args, const std::string& scratch)
{
    return Exec(kBlatool, args, scratch);
}

platform::RgbaPicture Picture(int width, int height, unsigned rgba)
{
    platform::RgbaPicture p;
    p.width = width;
    p.height = height;
    // Fill computes offsets from the width and writes into existing pixels, so both must be set
    // before it is called.
    p.pixels.resize(size_t(width) * height * 4);
    Fill(p, 0, 0, width, height, rgba);
    return p;
}

void Fill(platform::RgbaPicture& p, int x, int y, int w, int h, unsigned rgba)
{
    // Nothing is clipped: the rectangle must lie within the picture.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            unsigned char* px = &p.pixels[(size_t(j) * p.width + i) * 4];
            px[0] = (unsigned char)(rgba >> 24);
            px[1] = (unsigned char)(rgba >> 16);
            px[2] = (unsigned char)(rgba >> 8);
            px[3] = (unsigned char)rgba;
        }
}

unsigned PixelAt(const platform::RgbaPicture& p, int x, int y)
{
    const unsigned char* px = p.At(x, y);
    // The bytes are made unsigned before shifting, since 128 or more shifted by 24 would not fit a
    // signed int.
    return unsigned(px[0]) << 24 | unsigned(px[1]) << 16 | unsigned(px[2]) << 8 | px[3];
}

platform::RgbaPicture ReadPng(const std::string& path)
{
    platform::RgbaPicture p;
    platform::ReadPngFile(path.c_str(), p);
    return p;
}

// Finds the smallest box around the pixels that differ from the background. The window excludes x1
// and y1, and a negative value for either means the picture's edge.
Box InkBox(const platform::RgbaPicture& p, unsigned background, int tolerance, int x0, int y0, int x1, int y1)
{
    if (x1 < 0)
        x1 = p.width;
    if (y1 < 0)
        y1 = p.height;
    // The limits start inside out so that the first differing pixel sets all four. A right of -1
    // at the end means none was found, and the box keeps its default values.
    int left = x1, top = y1, right = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned c = PixelAt(p, x, y);
            bool differs = false;
            for (int k = 0; k < 3; ++k) {
                const int a = int((c >> (24 - 8 * k)) & 0xFF), b = int((background >> (24 - 8 * k)) & 0xFF);
                // One channel is enough, and alpha is not compared. Against 255 with a tolerance
                // of 60, 194 counts as ink but 195 does not.
                if (std::abs(a - b) > tolerance)
                    differs = true;
            }
            if (differs) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    Box b;
    if (right >= 0) {
        b.x = left;
        b.y = top;
        // Both edges are inclusive: columns 12 to 28 make a width of 17.
        b.w = right - left + 1;
        b.h = bottom - top + 1;
    }
    return b;
}

namespace {

class NamedImage : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

}  // namespace

bool WriteImageDocument(const std::string& path, float width, float height, const std::vector<Placed>& images)
{
    bla::BlaData* data = new bla::BlaData();
    data->fps = 30.0f;
    data->rcBack = boo::TSRECT<float>(0.0f, 0.0f, width, height);
    bla::SceneEntry* scene = new bla::SceneEntry();
    bla::LayerEntry* layer = new bla::LayerEntry();
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = 1;
    for (size_t i = 0; i < images.size(); ++i) {
        NamedImage* image = new NamedImage();
        image->fileName_ = images[i].fileName;
        // The index keeps symbol names distinct even when the same file is placed twice. The
        // symbol and its header carry the same name.
        const std::string name = "image" + std::to_string(i);
        image->SetName(name.c_str());
        bla::SYMBOL_HEADER header;
        std::strncpy(header.name, name.c_str(), sizeof header.name - 1);
        header.symbolType = bla::SYMBOL_TYPE_IMAGE;
        data->symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(image)));
        bla::SHAPE_SYMBOL record;
        record.x = images[i].x;
        record.y = images[i].y;
        // The placement refers to its symbol by pointer, so it must be the same object that was
        // added to symbols_.
        record.symbolId = image;
        frame->shapes_.push_back(new bla::ShapeEntry(&record));
    }
    layer->frames_.push_back(frame);
    scene->layers_.push_back(layer);
    data->scenes_.push_back(scene);
    boo::CMemoryFile file;
    // The saved bytes are held by file, so the tree can be deleted before they are written out. If
    // saving fails, nothing is written.
    const bool ok = bla::SaveFile(&file, data, 0) != FALSE;
    delete data;
    if (!ok)
        return false;
    WriteFile(path, std::string(file.GetBytes().begin(), file.GetBytes().end()));
    return true;
}

}  // namespace tools_test
