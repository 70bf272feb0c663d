// Bitmap fonts from outline fonts. Glyphs are rendered with FreeType's
// anti-aliasing as white with the coverage in alpha, so a label's fill
// colour gives them their colour. The pen of a line starts at its top: a
// glyph's yoffset is the ascender minus the bitmap's top.
//
// The label layout advances glyphs without pixels by the font's "base"
// instead of their own xadvance, so every glyph here gets a cell of at least
// one (transparent) pixel: a space then advances by its own width, and
// "base" keeps its meaning as the baseline.
#include "FontBake.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "RectPacker.h"
#include "Screenshot.h"
#include "ToolFiles.h"

namespace {

using namespace blatool;

const char* const kCommand = "font";
const char* const kUsage = "usage: blatool font TTF SIZE OUT.fnt [--chars FILE | --range A-B] [--xml] [--page-size N]";

// One rendered character on its way to the output. The rendering loop in FontCommand fills the
// metrics and the coverage; page, x and y hold real values only after PackPages has placed the
// cell. width and height are at least 1 from then on, so coverage is not empty.
struct Glyph {
    unsigned code = 0;
    unsigned index = 0;  // FreeType's glyph index
    int width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<unsigned char> coverage;  // width x height
    int page = 0, x = 0, y = 0;
};

// first and second are character codes, not glyph indices. amount is in whole pixels and not 0,
// since FontCommand drops pairs that round to nothing.
struct Kerning {
    unsigned first, second;
    int amount;
};

// The code points of UTF-8 text; bytes that do not form a sequence count as
// Latin-1 characters, which is how labels read their text anyway.
std::set<unsigned> CodesOf(const std::string& text)
{
    // The set drops repeated characters and keeps the codes ascending, which becomes the order of
    // the glyphs and of the char records.
    std::set<unsigned> codes;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        size_t length = 1;
        // The lead byte gives the length: 0xC0 to 0xDF start two bytes, 0xE0 to 0xEF three and
        // 0xF0 to 0xF7 four. ASCII, stray continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up
        // skip this block and count as themselves.
        if (c >= 0xC0 && c < 0xF8) {
            const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07. Each further
            // byte adds six bits, so C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
            unsigned value = c & (0x7F >> need);
            // A sequence cut off by the end of the text fails here, before the loop could read
            // past it.
            bool ok = i + need <= text.size();
            for (size_t k = 1; ok && k < need; ++k) {
                const unsigned char d = static_cast<unsigned char>(text[i + k]);
                ok = (d & 0xC0) == 0x80;
                value = (value << 6) | (d & 0x3F);
            }
            // code and length change only for a complete sequence. Otherwise the lead byte alone
            // is taken as a character and the next round starts at the byte after it, so the rest
            // of a broken sequence is still looked at.
            if (ok) {
                code = value;
                length = need;
            }
        }
        if (code != '\n' && code != '\r')
            codes.insert(code);
        i += length;
    }
    return codes;
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

}  // namespace

// Works in stages that each need the one before: options, character set, rendering, packing, page
// pictures, kerning, page images and last the description. Nothing is written before the kerning
// is done, so an unreadable font or a glyph too large for a page leaves no output behind.
int FontCommand(int argc, char** argv)
{
    if (CommandWantsHelp(argc, argv, kUsage))
        return 0;
    std::vector<std::string> operands;
    std::string charsFile;
    long first = 32, last = 126;
    bool haveRange = false, xml = false;
    int pageSize = 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--xml") {
            xml = true;
        } else if (arg == "--chars") {
            if (i + 1 >= argc)
                return CommandUsage(kCommand, "--chars takes a file", kUsage);
            charsFile = argv[++i];
        } else if (arg == "--range") {
            if (i + 1 >= argc || !ParseRange(argv[++i], first, last) || last > 0x10FFFF)
                return CommandUsage(kCommand, "--range takes two character codes A-B with A <= B", kUsage);
            haveRange = true;
        } else if (arg == "--page-size") {
            if (i + 1 >= argc || !ParseCount(argv[++i], pageSize) || !IsPowerOfTwo(pageSize) || pageSize > 8192)
                return CommandUsage(kCommand, "--page-size takes a power of two up to 8192", kUsage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return CommandUsage(kCommand, "unknown option " + arg, kUsage);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 3)
        return CommandUsage(kCommand, "expected TTF, SIZE and OUT.fnt", kUsage);
    if (!charsFile.empty() && haveRange)
        return CommandUsage(kCommand, "--chars and --range exclude each other", kUsage);
    int size = 0;
    if (!ParseCount(operands[1], size) || size < 1 || size > 1024)
        return CommandUsage(kCommand, "SIZE is a pixel height from 1 to 1024", kUsage);
    const std::string& fontPath = operands[0];
    const std::string& out = operands[2];
    const std::string stem = StemOf(out);
    // The stem becomes part of the page file names ("big" gives "big_0.png"). Testing it here
    // means a bad name costs no rendering.
    if (stem.find_first_of(" \t\"") != std::string::npos)
        return CommandFail(kCommand, out + ": the page file names of a font cannot hold spaces or quotes");

    std::set<unsigned> codes;
    if (!charsFile.empty()) {
        std::vector<unsigned char> bytes;
        std::string reason;
        if (!ReadWholeFile(charsFile, bytes, reason))
            return CommandFail(kCommand, "cannot read " + charsFile + ": " + reason);
        codes = CodesOf(std::string(bytes.begin(), bytes.end()));
        if (codes.empty())
            return CommandFail(kCommand, charsFile + ": no characters");
    } else {
        for (long c = first; c <= last; ++c)
            codes.insert(unsigned(c));
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return CommandFail(kCommand, "cannot start FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return CommandFail(kCommand, fontPath + ": not a font FreeType can read");
    }
    // From here on the destructor releases FreeType on every return, the face before the library
    // that owns it. It can only be set up once FT_New_Face has succeeded, which is why the failure
    // above frees the library by hand.
    struct Closer {
        FT_Library l;
        FT_Face f;
        ~Closer()
        {
            FT_Done_Face(f);
            FT_Done_FreeType(l);
        }
    } closer {library, face};
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0)
        return CommandFail(kCommand, fontPath + ": cannot be rendered at " + std::to_string(size) + " pixels");

    // FreeType gives these metrics in 1/64 pixel. Adding 63 before the shift rounds up, so a
    // partly used pixel row still counts: an ascender of 11.5 pixels is 736, and (736 + 63) >> 6
    // is 12.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int lineHeight = int((face->size->metrics.height + 63) >> 6);

    std::vector<Glyph> glyphs;
    std::vector<unsigned> missing;
    for (unsigned code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the font's glyph for missing characters. Such codes are gathered for the
        // report at the end instead of being baked as boxes; code 0 itself is let through with
        // that glyph.
        if (index == 0 && code != 0) {
            missing.push_back(code);
            continue;
        }
        // Each load overwrites the face's glyph slot, so pixels and metrics have to be copied into
        // g before the next round.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return CommandFail(kCommand, fontPath + ": glyph " + std::to_string(code) + " cannot be rendered");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph g;
        g.code = code;
        g.index = index;
        g.width = std::max(1, int(bitmap.width));
        g.height = std::max(1, int(bitmap.rows));
        g.coverage.assign(size_t(g.width) * g.height, 0);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x) {
                // pitch is the byte step to the next row down. It can be wider than the row's
                // pixels and can be negative, hence the signed arithmetic.
                const unsigned char* row = bitmap.buffer + long(y) * bitmap.pitch;
                unsigned char value = 0;
                // A glyph taken from a bitmap embedded in the font can arrive with one bit per
                // pixel, highest bit first: column 10 is byte 1, mask 0x80 >> 2. A set bit becomes
                // full coverage.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = row[x];
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                g.coverage[size_t(y) * g.width + x] = value;
            }
        // An empty bitmap has no useful bearings, so its one-pixel cell sits at the pen. For a
        // real one bitmap_top counts upwards from the baseline: with an ascender of 12 and a top
        // of 9 the cell starts 3 pixels below the top of the line.
        g.xoffset = bitmap.width ? slot->bitmap_left : 0;
        g.yoffset = bitmap.rows ? ascender - slot->bitmap_top : 0;
        // Rounded to the nearest pixel: 672 (10.5 pixels) gives 704 >> 6 = 11.
        g.xadvance = int((slot->advance.x + 32) >> 6);
        glyphs.push_back(g);
    }
    // Later steps rely on at least one glyph, since scaleW and scaleH are read from the first
    // page.
    if (glyphs.empty())
        return CommandFail(kCommand, fontPath + ": has none of the characters asked for");

    // One pixel between glyphs keeps filtering from bleeding between them.
    std::vector<PackRect> rects(glyphs.size());
    // rects runs parallel to glyphs, and the placement is read back by the same index. The extra
    // column and row lie to the right of and below the glyph, because the drawing loop covers only
    // width by height.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        rects[i].width = glyphs[i].width + 1;
        rects[i].height = glyphs[i].height + 1;
    }
    std::vector<PageSize> pages;
    std::string error;
    if (!PackPages(rects, pageSize, pages, error))
        return CommandFail(kCommand, "a glyph is larger than a page: " + error);
    std::vector<platform::RgbaPicture> pictures(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        pictures[p].width = pages[p].width;
        pictures[p].height = pages[p].height;
        pictures[p].pixels.assign(size_t(pages[p].width) * pages[p].height * 4, 0);
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        Glyph& g = glyphs[i];
        g.page = rects[i].page;
        g.x = rects[i].x;
        g.y = rects[i].y;
        platform::RgbaPicture& pic = pictures[size_t(g.page)];
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Four bytes a pixel, row by row: for a glyph at x 5, y 3 on a page 64 wide, the
                // first pixel starts at byte (3 * 64 + 5) * 4 = 788.
                unsigned char* px = &pic.pixels[(size_t(g.y + y) * pic.width + (g.x + x)) * 4];
                // The colour is white even where the coverage is 0, so filtering inside a cell
                // blends alpha only and darkens no edge.
                px[0] = px[1] = px[2] = 255;
                px[3] = g.coverage[size_t(y) * g.width + x];
            }
    }

    std::vector<Kerning> kernings;
    if (FT_HAS_KERNING(face)) {
        // Both orders of a pair are asked for, since "AV" and "VA" kern separately; the work grows
        // with the square of the glyph count.
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs) {
                FT_Vector delta;
                if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                // Rounds to the nearest pixel, halves away from zero on both sides. Negating first
                // matters: -32 (half a pixel) gives -1, just as 32 gives 1, while (-32 + 32) >> 6
                // would give 0.
                const int amount = int(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
                if (amount != 0)
                    kernings.push_back(Kerning {a.code, b.code, amount});
            }
    }

    const std::string folder = FolderOf(out);
    if (!MakeFolders(folder, error))
        return CommandFail(kCommand, error);
    // The pages go out before the description, so the .fnt that names them is written only once
    // they exist. Each is written as ".part" and then renamed, so a failed write does not leave a
    // broken image under the final name.
    std::vector<std::string> pageFiles;
    for (size_t p = 0; p < pictures.size(); ++p) {
        pageFiles.push_back(stem + "_" + std::to_string(p) + ".png");
        const std::string path = folder + "/" + pageFiles.back();
        const std::string temporary = path + ".part";
        if (!platform::WritePngFile(temporary.c_str(), pictures[p]) ||
            std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            return CommandFail(kCommand, "cannot write " + path);
        }
    }

    std::string faceName = face->family_name ? face->family_name : stem;
    // The text form quotes the face name; a quote inside it would end it.
    for (char& c : faceName)
        if (c == '"')
            c = '\'';
    // Plain styles add nothing to the name: family "Foo" with style "Bold" becomes "Foo Bold",
    // with "Regular" it stays "Foo".
    if (face->style_name && std::strcmp(face->style_name, "Regular") != 0 && std::strcmp(face->style_name, "Book") != 0)
        faceName += std::string(" ") + face->style_name;
    const int bold = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0;
    const int italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    const int scaleW = pictures[0].width, scaleH = pictures[0].height;
    std::string text;
    char line[512];
    // Both branches fill text with the same records from the same values, so a field changed in
    // one has to be changed in the other.
    if (xml) {
        TiXmlDocument doc;
        // LinkEndChild hands a node over to its parent, and doc frees the whole tree at the end of
        // this block, so nothing here is deleted by hand.
        doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
        TiXmlElement* font = new TiXmlElement("font");
        doc.LinkEndChild(font);
        TiXmlElement* info = new TiXmlElement("info");
        info->SetAttribute("face", faceName.c_str());
        info->SetAttribute("size", size);
        info->SetAttribute("bold", bold);
        info->SetAttribute("italic", italic);
        info->SetAttribute("charset", "");
        info->SetAttribute("unicode", 1);
        info->SetAttribute("stretchH", 100);
        info->SetAttribute("smooth", 1);
        info->SetAttribute("aa", 1);
        info->SetAttribute("padding", "0,0,0,0");
        info->SetAttribute("spacing", "1,1");
        info->SetAttribute("outline", 0);
        font->LinkEndChild(info);
        TiXmlElement* common = new TiXmlElement("common");
        common->SetAttribute("lineHeight", lineHeight);
        common->SetAttribute("base", ascender);
        common->SetAttribute("scaleW", scaleW);
        common->SetAttribute("scaleH", scaleH);
        common->SetAttribute("pages", int(pictures.size()));
        common->SetAttribute("packed", 0);
        font->LinkEndChild(common);
        TiXmlElement* pagesElement = new TiXmlElement("pages");
        for (size_t p = 0; p < pageFiles.size(); ++p) {
            TiXmlElement* page = new TiXmlElement("page");
            page->SetAttribute("id", int(p));
            page->SetAttribute("file", pageFiles[p].c_str());
            pagesElement->LinkEndChild(page);
        }
        font->LinkEndChild(pagesElement);
        TiXmlElement* chars = new TiXmlElement("chars");
        chars->SetAttribute("count", int(glyphs.size()));
        for (const Glyph& g : glyphs) {
            TiXmlElement* c = new TiXmlElement("char");
            c->SetAttribute("id", int(g.code));
            c->SetAttribute("x", g.x);
            c->SetAttribute("y", g.y);
            c->SetAttribute("width", g.width);
            c->SetAttribute("height", g.height);
            c->SetAttribute("xoffset", g.xoffset);
            c->SetAttribute("yoffset", g.yoffset);
            c->SetAttribute("xadvance", g.xadvance);
            c->SetAttribute("page", g.page);
            c->SetAttribute("chnl", 15);
            chars->LinkEndChild(c);
        }
        font->LinkEndChild(chars);
        TiXmlElement* kerningsElement = new TiXmlElement("kernings");
        kerningsElement->SetAttribute("count", int(kernings.size()));
        for (const Kerning& k : kernings) {
            TiXmlElement* e = new TiXmlElement("kerning");
            e->SetAttribute("first", int(k.first));
            e->SetAttribute("second", int(k.second));
            e->SetAttribute("amount", k.amount);
            kerningsElement->LinkEndChild(e);
        }
        font->LinkEndChild(kerningsElement);
        TiXmlPrinter printer;
        printer.SetIndent("  ");
        doc.Accept(&printer);
        text = printer.CStr();
    } else {
        std::snprintf(line, sizeof line,
                      "info face=%s size=%d bold=%d italic=%d charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                      "padding=0,0,0,0 spacing=1,1 outline=0\n",
                      Quoted(faceName).c_str(), size, bold, italic);
        text += line;
        std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d packed=0\n",
                      lineHeight, ascender, scaleW, scaleH, int(pictures.size()));
        text += line;
        for (size_t p = 0; p < pageFiles.size(); ++p)
            text += "page id=" + std::to_string(p) + " file=" + Quoted(pageFiles[p]) + "\n";
        text += "chars count=" + std::to_string(glyphs.size()) + "\n";
        for (const Glyph& g : glyphs) {
            std::snprintf(line, sizeof line,
                          "char id=%-4u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                          "page=%-2d chnl=15\n",
                          g.code, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance, g.page);
            text += line;
        }
        text += "kernings count=" + std::to_string(kernings.size()) + "\n";
        for (const Kerning& k : kernings) {
            std::snprintf(line, sizeof line, "kerning first=%-3u second=%-3u amount=%d\n", k.first, k.second, k.amount);
            text += line;
        }
    }
    if (!WriteTextFile(out, text, error))
        return CommandFail(kCommand, error);
    std::printf("%s: %zu glyphs, %zu kerning pairs, %zu page%s, line height %d, base %d\n", out.c_str(), glyphs.size(),
                kernings.size(), pictures.size(), pictures.size() == 1 ? "" : "s", lineHeight, ascender);
    // Missing characters are reported without changing the exit status. After 16 codes the list
    // ends in " ...".
    if (!missing.empty()) {
        std::string list;
        for (size_t i = 0; i < missing.size() && i < 16; ++i)
            list += (i ? " " : "") + std::to_string(missing[i]);
        if (missing.size() > 16)
            list += " ...";
        std::printf("%s: the font has no glyph for %zu of the characters: %s\n", out.c_str(), missing.size(),
                    list.c_str());
    }
    return 0;
}
