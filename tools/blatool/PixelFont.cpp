/*
 * Draws a bitmap font page from the error panel's glyphs and writes it as a PNG with a text .fnt
 * description beside it. WritePixelFont walks kCodes once, and for each character lights its
 * pixels on the page and records the matching char line. The lines are held back until their
 * number is known, since the count precedes them in the file.
 */
#include "PixelFont.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "CommandLine.h"
#include "PanelFont.h"

namespace blatool {
namespace {

// The characters the font describes, drawn from the error panel's built-in
// glyphs so the two never disagree about a letter.
const char kCodes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?:-+=/()'\"";

// Turns the 5 x 7 glyphs into 10 x 14 pixels; the width and height written in the char lines below
// are literals and must change with it.
const int kScale = 2;
const int kCell = 12;  // a glyph's 10 pixels and a gap of 2
const int kColumns = 16;

}  // namespace

bool WritePixelFont(const std::string& folder, const std::string& name, std::string& error)
{
    const int count = int(sizeof(kCodes) - 1);
    const int rows = (count + kColumns - 1) / kColumns;
    platform::RgbaPicture page;
    page.width = 256;
    page.height = 64;
    page.pixels.assign(size_t(page.width) * page.height * 4, 0);
    // 49 characters in 16 columns need 4 rows of 16 pixels, exactly the page's 64; a 65th
    // character would need a fifth row and stop here.
    if (rows * 16 > page.height) {
        error = "the bundled font does not fit its page";
        return false;
    }
    const std::string pageFile = name + "_0.png";
    std::string fnt = "info face=\"Pixel\" size=14 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 smooth=0 aa=1 "
                      "padding=0,0,0,0 spacing=2,2 outline=0\n";
    char line[200];
    // The base is half the advance, 6, and has to equal the xadvance of the space below.
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                  int(kPixelFontLineHeight), int(kPixelFontAdvance) / 2, page.width, page.height);
    fnt += line;
    fnt += "page id=0 file=\"" + pageFile + "\"\n";
    std::vector<std::string> chars;
    // The space has no pixels: the layout moves the pen by the font's base.
    chars.push_back("char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n");
    for (int i = 0; i < count; ++i) {
        const char c = kCodes[i];
        // The extra 1 centres the 14 pixel glyph in its 16 pixel row. '0' is index 26, so it lands
        // in column 10 of row 1, at x 120, y 17.
        const int ox = (i % kColumns) * kCell, oy = (i / kColumns) * 16 + 1;
        for (int y = 0; y < platform::PanelFont::kGlyphHeight; ++y)
            for (int x = 0; x < platform::PanelFont::kGlyphWidth; ++x)
                if (platform::PanelFont::IsLit(c, x, y))
                    for (int k = 0; k < kScale * kScale; ++k) {
                        // k runs over the 2 x 2 block that stands for one glyph pixel: k / kScale
                        // is its row and k % kScale its column.
                        unsigned char* px = &page.pixels[(size_t(oy + y * kScale + k / kScale) * page.width + ox +
                                                          x * kScale + k % kScale) *
                                                         4];
                        px[0] = px[1] = px[2] = px[3] = 255;
                    }
        const unsigned char code = static_cast<unsigned char>(c);
        std::snprintf(line, sizeof line,
                      "char id=%d x=%d y=%d width=10 height=14 xoffset=0 yoffset=2 xadvance=%d page=0 chnl=15\n",
                      int(code), ox, oy, int(kPixelFontAdvance));
        chars.push_back(line);
        // The lower-case record points at the capital's cell, so it costs a line but no page
        // space.
        if (code >= 'A' && code <= 'Z') {
            std::snprintf(line, sizeof line,
                          "char id=%d x=%d y=%d width=10 height=14 xoffset=0 yoffset=2 xadvance=%d page=0 chnl=15\n",
                          int(code - 'A' + 'a'), ox, oy, int(kPixelFontAdvance));
            chars.push_back(line);
        }
    }
    fnt += "chars count=" + std::to_string(chars.size()) + "\n";
    for (const std::string& c : chars)
        fnt += c;
    fnt += "kernings count=0\n";
    const std::string pagePath = folder + "/" + pageFile;
    // The page goes first, so a failure here leaves no new .fnt naming a picture that was not
    // written.
    if (!platform::WritePngFile(pagePath.c_str(), page)) {
        error = "cannot write " + pagePath;
        return false;
    }
    return WriteTextFile(folder + "/" + name + ".fnt", fnt, error);
}

}  // namespace blatool
