// Builds the content of the built-in demo package into a folder: the first
// document "velmora.bla" (binary form, built record by record so every field,
// circle radii included, is exactly what the demo means), the PNG art (plain
// images and a texture pack atlas with its property list), a pixel font for
// the title and a short click effect. The Lua scripts are copied beside it by the build.
//
// usage: make_demo OUTDIR

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"
#include "Screenshot.h"
#include "Symbol.h"

namespace {

// --- files -----------------------------------------------------------------------

class DiskFile : public boo::CBaseFile {
public:
    // Opening can fail, and the constructor has no way to say so; callers test IsOpen() before
    // they use the other methods, which pass m_pFile straight to stdio.
    explicit DiskFile(const std::string& path) : m_pFile(fopen(path.c_str(), "wb")) { }
    ~DiskFile() override
    {
        if (m_pFile)
            fclose(m_pFile);
    }
    bool IsOpen() const { return m_pFile != nullptr; }
    // Closes early so that the caller learns whether the last buffered bytes reached the disk,
    // which the destructor cannot report. Clearing m_pFile keeps the destructor from closing the
    // stream a second time. A file that never opened gives false.
    bool Close()
    {
        const bool ok = m_pFile && fclose(m_pFile) == 0;
        m_pFile = nullptr;
        return ok;
    }
    // Measures by seeking to the end, then goes back to the old position so that a write after
    // this call continues where it left off.
    unsigned long GetSize() override
    {
        const long at = ftell(m_pFile);
        fseek(m_pFile, 0, SEEK_END);
        const long size = ftell(m_pFile);
        fseek(m_pFile, at, SEEK_SET);
        return (unsigned long)size;
    }
    // The stream is opened for writing, so a read reports zero bytes.
    unsigned long Read(void*, unsigned long) override { return 0; }
    unsigned long Write(const void* buffer, unsigned long count) override
    {
        return (unsigned long)fwrite(buffer, 1, count, m_pFile);
    }
    long Seek(long offset, boo::SEEK_TYPE origin) override
    {
        // For the remaining origin the offset is negated: a positive offset counts back from the
        // end of the file, so 10 lands ten bytes before it. The return value is the new position,
        // not the status of fseek.
        if (origin == boo::SEEK_TYPE_BEGIN)
            fseek(m_pFile, offset, SEEK_SET);
        else if (origin == boo::SEEK_TYPE_CURRENT)
            fseek(m_pFile, offset, SEEK_CUR);
        else
            fseek(m_pFile, -offset, SEEK_END);
        return ftell(m_pFile);
    }

private:
    FILE* m_pFile;
};

// Writes the string byte for byte in binary mode, so the length comes from size() and zero bytes
// survive. WriteClick relies on that to pass sound data through here.
bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so the file is closed even after a short write; it also
    // catches errors that appear when the buffer is flushed.
    return fclose(f) == 0 && ok;
}

// --- art ---------------------------------------------------------------------------

struct Canvas {
    platform::RgbaPicture p;
    Canvas(int w, int h)
    {
        p.width = w;
        p.height = h;
        // Four bytes per pixel, all zero, so a pixel that is never set stays fully transparent.
        p.pixels.assign(size_t(w) * h * 4, 0);
    }
    // Replaces the pixel without blending. Coordinates outside the canvas are dropped, so the
    // drawing functions need no clipping of their own; colour values are cut to their low eight
    // bits and must lie within 0 to 255.
    void Set(int x, int y, unsigned r, unsigned g, unsigned b, unsigned a)
    {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height)
            return;
        unsigned char* px = &p.pixels[(size_t(y) * p.width + x) * 4];
        px[0] = (unsigned char)r;
        px[1] = (unsigned char)g;
        px[2] = (unsigned char)b;
        px[3] = (unsigned char)a;
    }
};

// A disc with a soft edge and a lighter highlight, centred in a w x h cell at (ox, oy).
void Disc(Canvas& c, int ox, int oy, int size, float radius, unsigned r, unsigned g, unsigned b)
{
    const float cx = size * 0.5f, cy = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are measured from pixel centres, hence the half: in a cell of 32 the
            // middle lies between pixels 15 and 16, and the disc comes out symmetric.
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > radius + 0.5f)
                continue;
            // Alpha falls from 1 to 0 over the one-pixel band around the radius. With radius 15, a
            // pixel at distance 15.0 gets 0.5 and is stored as 127.
            const float edge = d > radius - 0.5f ? radius + 0.5f - d : 1.0f;
            // Full brightness sits up and to the left of the centre by 0.35 of the radius and
            // fades with distance from there. For radius 15 the farthest rim point is about 22.4
            // away, giving 1 - 0.5 * 22.4 / 24, or about 0.53, so the factor stays positive and
            // the colours never wrap.
            const float light = 1.0f - 0.5f *
                                           std::sqrt((dx + radius * 0.35f) * (dx + radius * 0.35f) +
                                                     (dy + radius * 0.35f) * (dy + radius * 0.35f)) /
                                           (radius * 1.6f);
            c.Set(ox + x, oy + y, unsigned(r * light), unsigned(g * light), unsigned(b * light), unsigned(255 * edge));
        }
}

// A five-pointed star filling a size x size cell at (ox, oy).
void Star(Canvas& c, int ox, int oy, int size, unsigned r, unsigned g, unsigned b)
{
    const float cx = size * 0.5f, cy = size * 0.5f, outer = size * 0.48f, inner = size * 0.2f;
    float vx[10], vy[10];
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The quarter
    // turn subtracted puts corner 0 straight up, because y grows downward. A 32 pixel cell gives
    // radii of 15.36 and 6.4.
    for (int i = 0; i < 10; ++i) {
        const float a = float(M_PI) * (i / 5.0f) - float(M_PI) / 2.0f;
        const float rr = (i % 2) ? inner : outer;
        vx[i] = cx + rr * std::cos(a);
        vy[i] = cy + rr * std::sin(a);
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool inside = false;
            // Even-odd test: a ray to the right of the pixel centre flips inside at each edge it
            // crosses. Index j trails i and starts at 9, which closes the outline. The first
            // comparison also skips level edges, so the division never meets a zero height.
            for (int i = 0, j = 9; i < 10; j = i++)
                if (((vy[i] > py) != (vy[j] > py)) && (px < (vx[j] - vx[i]) * (py - vy[i]) / (vy[j] - vy[i]) + vx[i]))
                    inside = !inside;
            if (inside)
                c.Set(ox + x, oy + y, r, g, b, 255);
        }
}

// A heart, size x size at (ox, oy).
void Heart(Canvas& c, int ox, int oy, int size, unsigned r, unsigned g, unsigned b)
{
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Map the cell to u from -1.3 to 1.3 and v from 1.2 at the top down to -1.3, which
            // turns y upward as the curve expects.
            const float u = (x + 0.5f) / size * 2.6f - 1.3f;
            const float v = 1.2f - (y + 0.5f) / size * 2.5f;
            const float q = u * u + v * v - 1.0f;
            // The heart is the region where (u² + v² - 1)³ - u²v³ is not positive. At u = 0, v = 0
            // the value is -1, so the middle is filled.
            if (q * q * q - u * u * v * v * v <= 0.0f)
                c.Set(ox + x, oy + y, r, g, b, 255);
        }
}

// A diamond (gem) of w x h at (ox, oy).
void Gem(Canvas& c, int ox, int oy, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // u and v are distances from the centre as fractions of the half width and half
            // height, so u + v <= 1 describes a diamond that touches the middle of each side of
            // the cell.
            const float u = std::fabs((x + 0.5f) / w * 2.0f - 1.0f);
            const float v = std::fabs((y + 0.5f) / h * 2.0f - 1.0f);
            if (u + v <= 1.0f)
                c.Set(ox + x, oy + y, x < w / 2 ? 40 : 90, 200, 220, 255);
        }
}

bool WriteArt(const std::string& out)
{
    // The sky: a vertical gradient, no alpha channel needed but kept RGBA.
    Canvas sky(240, 160);
    // Red runs from 120 to 159 and green from 170 to 223 down the picture while blue stays fixed,
    // so no channel leaves its byte. The document shows this picture at twice its size, 480 x 320,
    // to fill the stage.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            sky.Set(x, y, 120 + y / 4, 170 + y / 3, 235, 255);
    Canvas ball(32, 32);
    Disc(ball, 0, 0, 32, 15.0f, 235, 90, 40);

    // The atlas: star at (0, 0), heart at (32, 0), the gem trimmed to 20 x 28
    // of a 32 x 32 source at (64, 0).
    Canvas atlas(128, 64);
    Star(atlas, 0, 0, 32, 250, 210, 40);
    Heart(atlas, 32, 0, 32, 220, 40, 80);
    Gem(atlas, 64, 0, 20, 28);

    // The first failed write ends the chain and makes the result false. The folders must exist
    // already; main creates them before calling this.
    return platform::WritePngFile((out + "/media/image/sky.png").c_str(), sky.p) &&
           platform::WritePngFile((out + "/media/image/ball.png").c_str(), ball.p) &&
           platform::WritePngFile((out + "/media/imagepack/demo.png").c_str(), atlas.p);
}

// Describes one atlas frame: x, y, w, h place it in the atlas, sx and sy are the space trimmed off
// at the left and top, and sw, sh is the untrimmed size. The rectangle within the source reuses w
// and h, since the picture is stored unscaled and unrotated. The text is cut off if it outgrows
// the buffer, so names should stay short.
std::string FrameXml(const char* name, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    char buffer[1024];
    snprintf(buffer, sizeof(buffer),
             "\t\t\t<key>%s</key>\n\t\t\t<dict>\n"
             "\t\t\t\t<key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
             "\t\t\t\t<key>offset</key><string>{0,0}</string>\n"
             "\t\t\t\t<key>rotated</key><false/>\n"
             "\t\t\t\t<key>sourceColorRect</key><string>{{%d,%d},{%d,%d}}</string>\n"
             "\t\t\t\t<key>sourceSize</key><string>{%d,%d}</string>\n"
             "\t\t\t</dict>\n",
             name, x, y, w, h, sx, sy, w, h, sw, sh);
    return buffer;
}

bool WritePack(const std::string& out)
{
    const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<packs>\n\t<list fileName=\"demo.plist\" root=\"media/image/pack/\"/>\n</packs>\n";
    std::string pack = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<plist version=\"1.0\">\n\t<dict>\n\t\t<key>frames</key>\n\t\t<dict>\n";
    // The positions must agree with where WriteArt draws the pictures, and the keys with the file
    // names BuildDocument uses after "pack/".
    pack += FrameXml("star.png", 0, 0, 32, 32, 0, 0, 32, 32);
    pack += FrameXml("heart.png", 32, 0, 32, 32, 0, 0, 32, 32);
    // The 20 x 28 gem sits centred in its 32 x 32 source: (32 - 20) / 2 = 6 and (32 - 28) / 2 = 2,
    // so the offset from the centre stays zero.
    pack += FrameXml("gem.png", 64, 0, 20, 28, 6, 2, 32, 32);
    pack += "\t\t</dict>\n\t\t<key>metadata</key>\n\t\t<dict>\n"
            "\t\t\t<key>format</key><integer>2</integer>\n"
            "\t\t\t<key>size</key><string>{128,64}</string>\n"
            "\t\t\t<key>textureFileName</key><string>demo.png</string>\n"
            "\t\t</dict>\n\t</dict>\n</plist>\n";
    return WriteText(out + "/media/imagepack/pack.xml", list) && WriteText(out + "/media/imagepack/demo.plist", pack);
}

// A 60 ms blip, 16-bit mono PCM.
bool WriteClick(const std::string& out)
{
    // Multiplying before dividing keeps the count exact in integers: 22050 * 6 / 100 = 1323
    // samples.
    const unsigned rate = 22050, samples = rate * 6 / 100;
    std::vector<unsigned char> wav;
    // WAV numbers are stored low byte first; shifting them out one by one gives that order on any
    // host.
    auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back((unsigned char)(v >> (8 * i)));
    };
    auto u16 = [&](unsigned v) {
        wav.push_back((unsigned char)v);
        wav.push_back((unsigned char)(v >> 8));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows this field: 36 header bytes plus two bytes per sample,
    // here 36 + 2646 = 2682.
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    // The format block is 16 bytes: PCM, one channel, the sample rate, bytes per second, bytes per
    // sample frame and bits per sample. The byte rate and frame size follow from 16-bit mono, so a
    // change of channels or depth must alter them together with the sizes.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    for (unsigned i = 0; i < samples; ++i) {
        // The tone fades in a straight line to almost zero at the last sample, so the sound does
        // not end on a jump. Its peak of 9000 leaves ample room within a signed 16-bit sample.
        const float fade = 1.0f - float(i) / samples;
        const float s = std::sin(2.0f * float(M_PI) * 880.0f * i / rate) * fade * 9000.0f;
        // Going through short keeps the sign, and the mask then leaves its two's complement bits:
        // -1 is stored as 0xFFFF.
        u16(unsigned(short(s)) & 0xFFFF);
    }
    return WriteText(out + "/media/sound/click.wav", std::string(wav.begin(), wav.end()));
}

// --- the title font --------------------------------------------------------------

// A pixel font of the title's letters, 5 x 7 cells drawn at twice their size
// in white, so a label's fill colour gives the text its colour.
struct PixelGlyph {
    char code;
    const char* rows[7];
};

// These eight letters cover "VELMORA DEMO" apart from the space. A title with another letter needs
// a glyph added here.
const PixelGlyph kTitleGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

bool WriteFont(const std::string& out)
{
    // A doubled glyph is 10 pixels wide, and a cell of 12 leaves a gap of 2 before its neighbour.
    // Eight glyphs take 96 of the 128 page columns; ten would still fit, an eleventh would be
    // clipped by Canvas::Set.
    const int cell = 12, scale = 2;
    const int count = int(sizeof(kTitleGlyphs) / sizeof(kTitleGlyphs[0]));
    Canvas page(128, 16);
    std::string fnt = "info face=\"Title\" size=14 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 "
                      "smooth=0 aa=1 padding=0,0,0,0 spacing=2,2 outline=0\n"
                      "common lineHeight=18 base=6 scaleW=128 scaleH=16 pages=1 packed=0\n"
                      "page id=0 file=\"title_0.png\"\n";
    // One more than the glyph table, for the space written separately below.
    fnt += "chars count=" + std::to_string(count + 1) + "\n";
    // The space has no pixels: the pen moves by the font's base.
    fnt += "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n";
    for (int i = 0; i < count; ++i) {
        const PixelGlyph& g = kTitleGlyphs[i];
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (g.rows[y][x] == '#')
                    for (int k = 0; k < scale * scale; ++k)
                        page.Set(i * cell + x * scale + k % scale, 1 + y * scale + k / scale, 255, 255, 255, 255);
        char line[160];
        // x and y here must match the place where the loop above drew the glyph. The 14 pixel
        // height with a yoffset of 2 leaves 2 pixels above and below in the 18 pixel line.
        snprintf(line, sizeof(line),
                 "char id=%d x=%d y=1 width=10 height=14 xoffset=0 yoffset=2 xadvance=12 page=0 "
                 "chnl=15\n",
                 int(g.code), i * cell);
        fnt += line;
    }
    fnt += "kernings count=0\n";
    return platform::WritePngFile((out + "/media/font/title_0.png").c_str(), page.p) &&
           WriteText(out + "/media/font/title.fnt", fnt);
}

// --- the document ------------------------------------------------------------------

// Symbols that only carry their media names: the document is written, not played.
class NamedImage : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class NamedSound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

// Shared by the border, the ground line and the title so that they match.
const DWORD kInk = 0xFF1C2A4Au;

// Appends records to a BlaData in the order of the calls. Symbols come first, since an instance
// stores a pointer to its symbol; then a layer is added to a scene, a key frame to the layer and
// shapes to the frame. The shape helpers are static because they touch nothing but the frame they
// are given.
class DocumentBuilder {
public:
    explicit DocumentBuilder(bla::BlaData& data) : data_(data) { }

    bla::ISymbol* Image(const char* name, const char* file)
    {
        NamedImage* s = new NamedImage();
        s->fileName_ = file;
        return Add(s, name, bla::SYMBOL_TYPE_IMAGE);
    }
    bla::ISymbol* Sound(const char* name, const char* file)
    {
        NamedSound* s = new NamedSound();
        s->fileName_ = file;
        return Add(s, name, bla::SYMBOL_TYPE_SOUND);
    }
    // Makes an empty clip whose name goes both to the symbol and to the scene inside it. The
    // caller fills that scene through GetSceneEntry(), with the same helpers that build the main
    // scene.
    bla::CBaseSymbolMovieClip* Clip(const char* name)
    {
        bla::CBaseSymbolMovieClip* s = new bla::CBaseSymbolMovieClip();
        Add(s, name, bla::SYMBOL_TYPE_MOVIECLIP);
        Name(s->GetSceneEntry()->scene_.name, name);
        return s;
    }

    static bla::LayerEntry* Layer(bla::SceneEntry* scene, const char* name)
    {
        bla::LayerEntry* layer = new bla::LayerEntry();
        Name(layer->layer_.name, name);
        scene->layers_.push_back(layer);
        return layer;
    }
    // Appends a key frame that lasts length frames. Its place on the timeline follows from the
    // call order, so key frames must be added from first to last.
    static bla::FrameEntry* Frame(bla::LayerEntry* layer, DWORD length, const char* label = "", const char* script = "")
    {
        bla::FrameEntry* frame = new bla::FrameEntry();
        Name(frame->frame_.name, label);
        frame->frame_.length = length;
        frame->script_ = script;
        layer->frames_.push_back(frame);
        return frame;
    }

    // Adds a shape of record type T and returns the record held by the new entry, so that callers
    // can set the remaining fields there.
    template <typename T>
    static T* Shape(bla::FrameEntry* frame, float x, float y, const char* name = "")
    {
        T record;
        record.x = x;
        record.y = y;
        Name(record.name, name);
        bla::ShapeEntry* entry = new bla::ShapeEntry(&record);
        frame->shapes_.push_back(entry);
        // The local record ends with this call, so later changes have to go to entry->shape_. The
        // cast is right because the entry was built from a T.
        return static_cast<T*>(entry->shape_);
    }

    static bla::SHAPE_SYMBOL* Instance(bla::FrameEntry* frame, bla::ISymbol* symbol, float x, float y,
                                       const char* name = "")
    {
        bla::SHAPE_SYMBOL* s = Shape<bla::SHAPE_SYMBOL>(frame, x, y, name);
        s->symbolId = symbol;
        return s;
    }
    // cx and cy are extents, not an end point: starting at (-12, 12) with (24, -24), the line ends
    // at (12, -12).
    static void Line(bla::FrameEntry* frame, float x, float y, float cx, float cy, DWORD color)
    {
        bla::SHAPE_LINE* s = Shape<bla::SHAPE_LINE>(frame, x, y);
        s->cx = cx;
        s->cy = cy;
        s->color = color;
        s->thickness = 1;
    }
    static void Circle(bla::FrameEntry* frame, float x, float y, float radius, DWORD color, const char* name = "")
    {
        bla::SHAPE_CIRCLE* s = Shape<bla::SHAPE_CIRCLE>(frame, x, y, name);
        s->radius = radius;
        s->color = color;
        s->thickness = 1;
    }
    // The points are offsets from (x, y), and that start is not itself in the list. A closed
    // outline therefore ends with (0, 0), as the stage border does.
    static void Polyline(bla::FrameEntry* frame, float x, float y, const std::vector<boo::TPOINT<float>>& points,
                         DWORD color)
    {
        bla::SHAPE_POLYLINE* s = Shape<bla::SHAPE_POLYLINE>(frame, x, y);
        s->numPts = DWORD(points.size());
        s->color = color;
        s->thickness = 1;
        // Shape has just appended this entry, so back() is the one that belongs to s. Nothing may
        // be added to the frame in between.
        bla::ShapeEntry* entry = frame->shapes_.back();
        entry->rawData_.resize(points.size() * sizeof(bla::SHAPE_POLYLINE::DATA));
        // The points are copied as raw bytes, which requires TPOINT<float> and
        // SHAPE_POLYLINE::DATA to have the same size and layout. rawDataSize must be set after the
        // resize to agree with the bytes stored.
        memcpy(entry->rawData_.data(), points.data(), entry->rawData_.size());
        s->rawDataSize = DWORD(entry->rawData_.size());
    }

    static void Label(bla::FrameEntry* frame, float x, float y, float cx, float cy, const char* font, const char* text,
                      DWORD align, DWORD color)
    {
        bla::SHAPE_LABEL* s = Shape<bla::SHAPE_LABEL>(frame, x, y);
        s->cx = cx;
        s->cy = cy;
        strncpy(s->fontName, font, sizeof(s->fontName) - 1);
        s->textAlign = align;
        s->fillColor = color;
        bla::ShapeEntry* entry = frame->shapes_.back();
        // The text is stored with its terminating zero, which counts in rawDataSize: "VELMORA
        // DEMO" takes 13 bytes.
        entry->rawData_.assign(text, text + strlen(text) + 1);
        s->rawDataSize = DWORD(entry->rawData_.size());
    }

private:
    // Copies at most 63 characters and ends the field with a zero, so longer names are cut.
    // strncpy also fills the unused bytes before it with zeros. The field must hold at least 64
    // bytes.
    static void Name(char* field, const char* name)
    {
        strncpy(field, name, 63);
        field[63] = '\0';
    }

    // Registers a symbol under one name, written to both the symbol and its header so that the two
    // agree. The entry holds the symbol through a SymbolPtr; the raw pointer returned is for
    // filling the symbol and placing instances of it.
    bla::ISymbol* Add(bla::ISymbol* symbol, const char* name, int type)
    {
        symbol->SetName(name);
        bla::SYMBOL_HEADER header;
        Name(header.name, name);
        header.symbolType = DWORD(type);
        data_.symbols_.push_back(bla::SymbolEntry(header, bla::SymbolPtr(symbol)));
        return symbol;
    }

    bla::BlaData& data_;
};

// Frame scripts stay one-liners: the behaviour lives in media/script/demo.lua.
const char kRootScript[] = "require \"demo\"\ndemo.attachRoot(this)\n";
// The scripts from here on use demo without a require of their own, so they count on the root
// script having loaded it.
const char kOrbitScript[] = "demo.attachSpinner(this, 1.5)\n";
const char kSpinnerScript[] = "demo.attachSpinner(this, -6)\n";
// Both button frames call Stop, so that the two-frame timeline does not run from off to on by
// itself.
const char kButtonOffScript[] = "demo.attachButton(this)\nthis:Stop()\n";
const char kButtonOnScript[] = "this:Stop()\n";

// Fills the document from the inside out: media symbols, then clips, then the main scene that
// places them. Spinner has to exist before Orbit, which contains it.
void BuildDocument(bla::BlaData& data)
{
    data.fps = 30.0f;
    data.frameRate = 1.0f;
    data.rcBack = boo::TSRECT<float>(0.0f, 0.0f, 480.0f, 320.0f);
    data.clrBack = 0xFFFFFFFFu;

    DocumentBuilder b(data);
    bla::ISymbol* sky = b.Image("sky", "sky.png");
    bla::ISymbol* ball = b.Image("ball", "ball.png");
    bla::ISymbol* star = b.Image("star", "pack/star.png");
    bla::ISymbol* heart = b.Image("heart", "pack/heart.png");
    bla::ISymbol* gem = b.Image("gem", "pack/gem.png");
    bla::ISymbol* click = b.Sound("click", "click.wav");

    // Spinner: a star turning about its centre.
    bla::CBaseSymbolMovieClip* spinner = b.Clip("Spinner");
    {
        bla::FrameEntry* f = b.Frame(b.Layer(spinner->GetSceneEntry(), "star"), 1, "", kSpinnerScript);
        // The star is 32 pixels wide and placed by its top-left corner, so -16 puts its centre on
        // the clip's origin, the point it turns about.
        b.Instance(f, star, -16.0f, -16.0f);
    }

    // Orbit: a gem at the hub, a spinner on a ring, the whole turning slowly.
    bla::CBaseSymbolMovieClip* orbit = b.Clip("Orbit");
    {
        bla::FrameEntry* f = b.Frame(b.Layer(orbit->GetSceneEntry(), "ring"), 1, "", kOrbitScript);
        b.Circle(f, 0.0f, 0.0f, 70.0f, 0xFF3060A0u);
        b.Line(f, -70.0f, 0.0f, 140.0f, 0.0f, 0xFF6080C0u);
        // The offset is half of the gem's untrimmed 32 x 32 size. The trimmed part starts at (6,
        // 2), and 6 + 20 / 2 and 2 + 28 / 2 both give 16, so the gem is centred on the hub.
        b.Instance(f, gem, -16.0f, -16.0f);
        // x = 70 equals the circle's radius, which sets the spinner's centre on the ring.
        b.Instance(f, spinner, 70.0f, 0.0f, "spinner");
    }

    // Pulse: a heart that grows and shrinks on its own timeline.
    bla::CBaseSymbolMovieClip* pulse = b.Clip("Pulse");
    {
        bla::LayerEntry* layer = b.Layer(pulse->GetSceneEntry(), "heart");
        // Four key frames of 8 frames make a cycle of 32. The scale 1.0 is listed once, because
        // the repeat brings the first key frame back.
        const float scales[] = {1.0f, 1.25f, 1.5f, 1.25f};
        for (float s : scales) {
            bla::FrameEntry* f = b.Frame(layer, 8);
            // Eased toward the next key frame's scale (sine in and out).
            f->frame_.motionTweenType = 14;
            // The corner moves out with the scale so that the heart grows about its centre: at 1.5
            // it is 48 pixels wide and starts at -24.
            bla::SHAPE_SYMBOL* h = b.Instance(f, heart, -16.0f * s, -16.0f * s);
            h->xScale = h->yScale = s;
        }
    }

    // Comet: a star that follows a path once a second (path motion: offsets
    // from its key frame position, 16-bit x and y).
    bla::CBaseSymbolMovieClip* comet = b.Clip("Comet");
    {
        bla::LayerEntry* layer = b.Layer(comet->GetSceneEntry(), "path");
        bla::FrameEntry* f = b.Frame(layer, 30);
        f->frame_.motionTweenType = 2;
        // Seventeen points trace a figure of eight, and the last repeats the first, so the path
        // closes at (0, 0). For i = 2 the angle is an eighth of a turn, giving x = 28 and y = -14.
        for (int i = 0; i <= 16; ++i) {
            const float a = float(M_PI) * 2.0f * float(i) / 16.0f;
            const short x = short(std::lround(40.0f * std::sin(a)));
            const short y = short(std::lround(-14.0f * std::sin(2.0f * a)));
            // x goes before y, each low byte first: 28 and -14 become 1C 00 F2 FF. The whole path
            // takes 17 * 4 = 68 bytes.
            for (short v : {x, y}) {
                f->motionTweenData_.push_back((unsigned char)(v & 0xFF));
                f->motionTweenData_.push_back((unsigned char)((v >> 8) & 0xFF));
            }
        }
        // Set after the loop, since the size must match the bytes collected.
        f->frame_.motionTweenDataSizeTotal = DWORD(f->motionTweenData_.size());
        // At half scale the star is 16 pixels wide, so -8 centres it on the path.
        bla::SHAPE_SYMBOL* s = b.Instance(f, star, -8.0f, -8.0f);
        s->xScale = s->yScale = 0.5f;
        // A tween needs a partner: the same star in the key frame after it.
        bla::SHAPE_SYMBOL* end = b.Instance(b.Frame(layer, 1), star, -8.0f, -8.0f);
        end->xScale = end->yScale = 0.5f;
    }

    // Button: a switch with an "off" and an "on" key frame; turning it on
    // plays the click.
    bla::CBaseSymbolMovieClip* button = b.Clip("Button");
    {
        bla::LayerEntry* layer = b.Layer(button->GetSceneEntry(), "face");
        // The off frame comes first on the timeline, so a new button begins there.
        bla::FrameEntry* off = b.Frame(layer, 1, "off", kButtonOffScript);
        b.Circle(off, 0.0f, 0.0f, 24.0f, 0xFFC03030u);
        b.Line(off, -12.0f, -12.0f, 24.0f, 24.0f, 0xFFC03030u);
        b.Line(off, -12.0f, 12.0f, 24.0f, -24.0f, 0xFFC03030u);
        bla::FrameEntry* on = b.Frame(layer, 1, "on", kButtonOnScript);
        b.Circle(on, 0.0f, 0.0f, 24.0f, 0xFF20A040u);
        // The tick starts at (-12, 0), goes down to (-4, 10) and up to (14, -12), which stays
        // within the circle of radius 24.
        b.Polyline(on, -12.0f, 0.0f, {boo::TPOINT<float>(8.0f, 10.0f), boo::TPOINT<float>(26.0f, -12.0f)}, 0xFF20A040u);
        on->frame_.sound.symbolId = click;
    }

    bla::SceneEntry* scene = new bla::SceneEntry();
    strcpy(scene->scene_.name, "main");
    data.scenes_.push_back(scene);

    bla::FrameEntry* stage = b.Frame(b.Layer(scene, "stage"), 1, "", kRootScript);
    // A border just inside the stage and the ground.
    b.Polyline(stage, 2.0f, 2.0f,
               {boo::TPOINT<float>(476.0f, 0.0f), boo::TPOINT<float>(476.0f, 316.0f), boo::TPOINT<float>(0.0f, 316.0f),
                boo::TPOINT<float>(0.0f, 0.0f)},
               kInk);
    b.Line(stage, 16.0f, 290.0f, 448.0f, 0.0f, kInk);
    // The title, centred in the strip below the ground.
    b.Label(stage, 16.0f, 292.0f, 448.0f, 24.0f, "title", "VELMORA DEMO", 1 | 4, kInk);
    // The sun, with a halo.
    b.Circle(stage, 410.0f, 56.0f, 28.0f, 0xFFE0A000u);
    b.Circle(stage, 410.0f, 56.0f, 36.0f, 0xFFF0C040u);
    b.Instance(stage, orbit, 240.0f, 150.0f, "orbit");
    b.Instance(stage, pulse, 60.0f, 60.0f, "pulse");
    b.Instance(stage, comet, 240.0f, 40.0f, "comet");
    b.Instance(stage, button, 60.0f, 250.0f, "button");
    // A clipped star: only its top-left quarter shows.
    bla::SHAPE_SYMBOL* quarter = b.Instance(stage, star, 400.0f, 250.0f, "quarter");
    // The clip is given in the star's own pixels: 16 of its 32 in both directions.
    quarter->rcClip = boo::TSRECT<float>(0.0f, 0.0f, 16.0f, 16.0f);
    bla::SHAPE_SYMBOL* ballShape = b.Instance(stage, ball, 130.0f, 234.0f, "ball");
    ballShape->alphaDepth = 1.0f;
    // A tinted, half-transparent copy of the ball as its shadow.
    bla::SHAPE_SYMBOL* shadow = b.Instance(stage, ball, 134.0f, 270.0f, "shadow");
    // Flattened to 0.3, the 32 pixel ball is 9.6 high and ends near y = 280, just above the ground
    // line.
    shadow->yScale = 0.3f;
    shadow->alphaDepth = 0.5f;
    shadow->colorValue = 0xFF202020u;

    // Layer 0 is the top of the stack: the sky goes in the last layer.
    bla::FrameEntry* back = b.Frame(b.Layer(scene, "back"), 1);
    bla::SHAPE_SYMBOL* skyShape = b.Instance(back, sky, 0.0f, 0.0f);
    skyShape->xScale = skyShape->yScale = 2.0f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_demo OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    // Parents come before their children because mkdir makes one level at a time; the empty entry
    // makes OUTDIR itself, whose own parent must exist. The results are not checked, so a folder
    // left from an earlier run is accepted and a missing one shows when the files are written.
    for (const char* dir : {"", "/media", "/media/image", "/media/imagepack", "/media/sound", "/media/font"})
        mkdir((out + dir).c_str(), 0755);

    if (!WriteArt(out) || !WritePack(out) || !WriteClick(out) || !WriteFont(out)) {
        fprintf(stderr, "make_demo: cannot write the demo media under %s\n", out.c_str());
        return 1;
    }

    bla::BlaData* data = new bla::BlaData();
    BuildDocument(*data);
    const std::string path = out + "/velmora.bla";
    DiskFile file(path);
    // The order matters: the save runs on an open file, and Close comes last so that an error in
    // the final flush counts as a failed save. If the save fails, the destructor closes the file.
    const bool saved = file.IsOpen() && bla::SaveFile(&file, data, 0) && file.Close();
    // The document is freed before the result is tested, so both ways out release it.
    delete data;
    if (!saved) {
        fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
