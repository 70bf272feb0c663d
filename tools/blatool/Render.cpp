// Review pictures of an animation without running the game: the document is
// played on the engine's own headless surface (the shell, the player and the
// renderer of the game) one tick per picture, so frame n shows what the
// game shows after its n-th tick.
#include "Render.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"
#include "CommandLine.h"
#include "Context.h"
#include "EglView.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "MyBlaPlayer.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "StderrLog.h"
#include "ToolFiles.h"

namespace blatool {

// Lays the frames out row by row, with a gap around and between them. All frames must have the
// size of the first, because its width and height drive every copy. No frames, or fewer than one
// column, gives back the sheet before any size is set.
platform::RgbaPicture ContactSheet(const std::vector<platform::RgbaPicture>& frames, int columns, int gap)
{
    platform::RgbaPicture sheet;
    if (frames.empty() || columns < 1)
        return sheet;
    const int w = frames[0].width, h = frames[0].height;
    const int count = int(frames.size());
    // Fewer frames than columns would otherwise leave empty grey columns at the right.
    columns = std::min(columns, count);
    const int rows = (count + columns - 1) / columns;
    // There is one more gap than there are pictures: 3 columns of 100 pixels with a gap of 2 make
    // 308.
    sheet.width = columns * w + (columns + 1) * gap;
    sheet.height = rows * h + (rows + 1) * gap;
    // A mid grey between the pictures sets them apart on light and dark art.
    sheet.pixels.assign(size_t(sheet.width) * sheet.height * 4, 128);
    // The fill above also set alpha to 128; this makes the background opaque.
    for (size_t i = 3; i < sheet.pixels.size(); i += 4)
        sheet.pixels[i] = 255;
    for (int i = 0; i < count; ++i) {
        // With 3 columns, 100 pixel frames and a gap of 2, frame 4 sits in column 1 of row 1, so
        // ox is 2 + 102 = 104.
        const int ox = gap + (i % columns) * (w + gap), oy = gap + (i / columns) * (h + gap);
        for (int y = 0; y < h; ++y)
            std::memcpy(&sheet.pixels[(size_t(oy + y) * sheet.width + ox) * 4], frames[size_t(i)].At(0, y),
                        size_t(w) * 4);
    }
    return sheet;
}

namespace {

// The palette: the 256 most frequent colours at 5 bits per channel (flat
// art has few), every pixel then mapped to its nearest entry.
struct Palette {
    // Holds exactly 256 entries after Build, the number the GIF colour map reads from it.
    std::vector<GifColorType> colors;
    // Remembers the palette index found for a reduced colour; it is valid only while colors stays
    // unchanged, so Build has to come before the first Index.
    std::map<unsigned, unsigned char> nearest;

    // Packs red, green and blue into 15 bits and ignores alpha: 255, 128, 8 becomes 31, 16, 1 and
    // the key 32257.
    static unsigned Key(const unsigned char* p)
    {
        return (unsigned(p[0]) >> 3) << 10 | (unsigned(p[1]) >> 3) << 5 | (unsigned(p[2]) >> 3);
    }

    void Build(const std::vector<platform::RgbaPicture>& frames)
    {
        // Keys have 15 bits, so this map stays within 32768 entries however many frames are
        // counted.
        std::map<unsigned, unsigned long> counts;
        for (const platform::RgbaPicture& f : frames)
            for (size_t i = 0; i + 3 < f.pixels.size(); i += 4)
                ++counts[Key(&f.pixels[i])];
        std::vector<std::pair<unsigned long, unsigned>> ranked;
        for (const auto& c : counts)
            ranked.push_back(std::make_pair(c.second, c.first));
        // Equal counts keep the map's ascending key order, which makes the palette the same on
        // each run over the same frames.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const std::pair<unsigned long, unsigned>& a, const std::pair<unsigned long, unsigned>& b) {
                             return a.first > b.first;
                         });
        for (size_t i = 0; i < ranked.size() && i < 256; ++i) {
            const unsigned k = ranked[i].second;
            GifColorType c;
            // Repeating the top bits in the low ones stretches 0-31 over 0-255: 31 becomes 255, 16
            // becomes 132 and 0 stays 0.
            c.Red = GifByteType(((k >> 10) & 31) << 3 | ((k >> 10) & 31) >> 2);
            c.Green = GifByteType(((k >> 5) & 31) << 3 | ((k >> 5) & 31) >> 2);
            c.Blue = GifByteType((k & 31) << 3 | (k & 31) >> 2);
            colors.push_back(c);
        }
        while (colors.size() < 256)
            colors.push_back(GifColorType {0, 0, 0});
    }

    // Works on the reduced key rather than the full colour, so the 256 entries are searched once
    // per key and later pixels with that key cost one map lookup.
    unsigned char Index(const unsigned char* p)
    {
        const unsigned key = Key(p);
        auto found = nearest.find(key);
        if (found != nearest.end())
            return found->second;
        const int r = int((key >> 10) & 31) << 3, g = int((key >> 5) & 31) << 3, b = int(key & 31) << 3;
        int best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < colors.size(); ++i) {
            const long dr = colors[i].Red - r, dg = colors[i].Green - g, db = colors[i].Blue - b;
            // Squared differences are weighted so that green counts most and blue least. The
            // strict comparison below lets the earlier entry win a tie, which among the counted
            // colours is the more frequent one.
            const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
        nearest[key] = (unsigned char)best;
        return (unsigned char)best;
    }
};

}  // namespace

// Writes all frames with one shared palette. They must have the size of the first frame, and delay
// is in hundredths of a second, the unit of the GIF format. The picture is built under a temporary
// name and renamed at the end, so path never holds a half-written file.
bool WriteAnimatedGif(const std::string& path, const std::vector<platform::RgbaPicture>& frames, int delay,
                      std::string& error)
{
    if (frames.empty()) {
        error = "no frames";
        return false;
    }
    Palette palette;
    palette.Build(frames);
    const int w = frames[0].width, h = frames[0].height;
    const std::string temporary = path + ".part";
    int status = 0;
    GifFileType* gif = EGifOpenFileName(temporary.c_str(), false, &status);
    if (!gif) {
        error = "cannot write " + path + ": " + GifErrorString(status);
        return false;
    }
    // giflib copies the colours into the map, and the screen descriptor takes its own copy of the
    // map, so this one is still ours to free below.
    ColorMapObject* map = GifMakeMapObject(256, palette.colors.data());
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    if (ok) {
        // The loop block every viewer knows: repeat forever.
        static const unsigned char kLoop[3] = {1, 0, 0};
        // The name and the loop data are two blocks of a single extension, hence the separate
        // leader and trailer calls. The last two bytes of kLoop are the repeat count, where 0
        // means without end.
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (size_t f = 0; ok && f < frames.size(); ++f) {
        GraphicsControlBlock control;
        // Each frame is opaque and covers the whole screen, so nothing needs clearing before the
        // next one.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // The control extension applies to the image that follows it, so it has to come first. The
        // null colour map makes the image use the shared palette.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y) {
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = palette.Index(frames[f].At(x, y));
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
    }
    // The error code has to be read now, because closing frees gif.
    if (!ok)
        error = std::string("cannot write ") + path + ": " + GifErrorString(gif->Error);
    // Closing writes the end of the file, so it can fail even when every frame went well; it also
    // runs after an error, to release gif.
    const bool closed = EGifCloseFile(gif, &status) == GIF_OK;
    if (map)
        GifFreeMapObject(map);
    if (ok && !closed) {
        ok = false;
        error = "cannot write " + path + ": " + GifErrorString(status);
    }
    if (ok) {
        // giflib creates its file for the owner alone; a picture is for everyone
        // the umask allows, like the PNGs beside it.
        const mode_t mask = umask(0);
        // The umask can only be read by replacing it, so the old value goes straight back. A umask
        // of 022 gives the file mode 0644.
        umask(mask);
        chmod(temporary.c_str(), 0666 & ~mask);
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot write " + path;
    }
    // Covers every failure since the temporary file was opened, a failed rename included.
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

}  // namespace blatool

namespace {

using namespace blatool;

const char* const kCommand = "render";
const char* const kUsage =
    "usage: blatool render PACKAGE|DOC --frames A-B [--size WxH] [--columns N] OUT\n"
    "       OUT: a folder (numbered PNGs), NAME.png (a contact sheet) or NAME.gif (an animated GIF)";

// Script errors are what a reviewer needs to see; traces are left out.
class RenderPlayer : public MyBlaPlayer {
public:
    explicit RenderPlayer(void* owner) : MyBlaPlayer(owner) { }
    // Prints the error and lets the playback go on; the count turns into the exit status once the
    // pictures are written.
    void OnError(const char* message) override
    {
        std::fprintf(stderr, "blatool render: script error: %s\n", message ? message : "");
        ++s_errors;
    }
    void OnTrace(const char*) override { }
    static MyBlaPlayer* Create(void* owner) { return new RenderPlayer(owner); }
    static int s_errors;
};
// Static because the shell creates the player through the factory and destroys it before
// RenderCommand reads the count.
int RenderPlayer::s_errors = 0;

// Lets warnings and anything more severe through to stderr and drops the rest.
class QuietLog : public platform::ILog {
public:
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        if (priority >= platform::kLogWarn)
            out_.Write(priority, tag, message);
    }

private:
    platform::StderrLog out_;
};

// The background rectangle of a document on disk, read with the tools'
// own context before the engine's is installed.
bool DocumentBackground(const std::string& path, boo::TSRECT<float>& back, std::string& error)
{
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        error = "cannot read " + path + ": " + reason;
        return false;
    }
    unsigned char* data = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    boo::CFileBuffer file(data, static_cast<unsigned long>(bytes.size()));
    CFileContext context(FolderOf(path));
    // The context is global and points at a local object, so it has to be cleared before this
    // function returns.
    bla::SetContext(&context);
    bool ok = false;
    {
        // The inner block destroys the document while its context is still installed.
        std::unique_ptr<bla::BlaData> doc(new bla::BlaData());
        ok = bla::LoadFile(&file, doc.get()) != FALSE;
        // Copied even after a failed load; callers may use back only when the result is true.
        back = doc->rcBack;
    }
    bla::SetContext(nullptr);
    if (!ok)
        error = "cannot load " + path + ": not a valid document, or an import library is missing";
    return ok;
}

// Case matters here: "OUT.GIF" does not match ".gif", and RenderCommand then takes it for a
// folder.
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// Reads the options, settles what to play and at which size, then starts the engine on a headless
// surface and steps it tick by tick. Numbered PNGs are written during the loop; a sheet or GIF is
// made from the collected frames after the engine is torn down. Script errors do not stop the run
// but make the exit status 1.
int RenderCommand(int argc, char** argv)
{
    if (CommandWantsHelp(argc, argv, kUsage))
        return 0;
    std::vector<std::string> operands;
    // This starting range is reversed on purpose: last below first means that --frames was not
    // given.
    long first = 0, last = -1;
    int width = 0, height = 0, columns = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames") {
            // 1-10000 differs by 9999 and still passes. Only the length is limited, so a late
            // start is allowed but its earlier ticks still have to be played.
            if (i + 1 >= argc || !ParseRange(argv[++i], first, last) || first < 1 || last - first >= 10000)
                return CommandUsage(kCommand, "--frames takes A-B, counted from 1, at most 10000 frames", kUsage);
        } else if (arg == "--size") {
            if (i + 1 >= argc || !ParseSize(argv[++i], width, height))
                return CommandUsage(kCommand, "--size takes WxH in pixels", kUsage);
        } else if (arg == "--columns") {
            if (i + 1 >= argc || !ParseCount(argv[++i], columns) || columns < 1)
                return CommandUsage(kCommand, "--columns takes a positive number", kUsage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is not an option and counts as an operand.
            return CommandUsage(kCommand, "unknown option " + arg, kUsage);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2)
        return CommandUsage(kCommand, "expected PACKAGE or DOC, and OUT", kUsage);
    if (last < first)
        return CommandUsage(kCommand, "--frames is required", kUsage);
    const std::string source = operands[0];
    const std::string out = operands[1];

    // A folder is a package whose first document plays; a document plays
    // from the folder it lies in, with that folder's media and scripts.
    std::string package, document = "velmora.bla";
    const bool zip = EndsWith(source, ".zip") && FileExists(source);
    if (FolderExists(source) || zip) {
        package = source;
    } else if (FileExists(source)) {
        package = FolderOf(source);
        document = BaseName(source);
    } else {
        return CommandFail(kCommand, source + ": no such package or document");
    }
    std::string error;
    // A zip is not opened for its background, so without --size it is drawn at the default size
    // below.
    if (!zip) {
        boo::TSRECT<float> back;
        const std::string path = package + "/" + document;
        if (!FileExists(path))
            return CommandFail(kCommand, package + ": the package has no first document \"" + document + "\"");
        if (!DocumentBackground(path, back, error))
            return CommandFail(kCommand, error);
        // Width 0 means no size has been set, so --size wins over the document. The bounds also
        // reject NaN, which fails every comparison, before the values are rounded to integers.
        if (width == 0 && back.width >= 1.0f && back.height >= 1.0f && back.width <= 4096 && back.height <= 4096) {
            width = int(std::lround(back.width));
            height = int(std::lround(back.height));
        }
    }
    if (width == 0) {
        width = 480;
        height = 320;
    }
    enum { kFolder, kSheet, kGif } kind = EndsWith(out, ".gif") ? kGif : EndsWith(out, ".png") ? kSheet : kFolder;
    // Made before the engine starts, so that an unusable output folder fails early.
    if (kind == kFolder && !MakeFolders(out, error))
        return CommandFail(kCommand, error);

    static QuietLog log;
    platform::InstallLinuxServices(platform::kSoundSilent, &log);
    platform::EglView view;
    if (!view.Create(width, height)) {
        platform::SetLog(nullptr);
        return CommandFail(kCommand, "cannot create a headless GL ES 1.1 surface (EGL surfaceless)");
    }
    GameShell* shell = GameShell::GetInstance();
    // The factory has to be in place before the shell makes a player, or script errors would not
    // reach RenderPlayer's count.
    shell->SetPlayerFactory(&RenderPlayer::Create);
    bridge::SetPaths("", package.c_str(), 0);
    SetRelativePath("assets");
    platform::RegisterHostView(&view);
    bridge::SurfaceCreated(width, height);
    // No load is requested for velmora.bla: the shell is expected to have it playing once the
    // surface exists, and the player check below reports when it does not.
    if (document != "velmora.bla")
        shell->loadPlayer(document.c_str());

    int status = 0;
    float fps = 30.0f;
    std::vector<platform::RgbaPicture> frames;
    if (!shell->GetPlayer() || !shell->GetPlayer()->GetData()) {
        status = CommandFail(kCommand, "the document \"" + document + "\" cannot be played");
    } else {
        // The first call steps the first tick at once; each later call with
        // exactly one interval steps exactly one more.
        // The player's own rate (a zip's header is not read here).
        fps = shell->GetPlayer()->GetData()->fps;
        // The negated test catches NaN as well as zero and negative rates; an infinite rate would
        // make the interval 0.
        if (!(fps > 0.0f) || !std::isfinite(fps))
            fps = 30.0f;
        const float interval = 1.0f / fps;
        // Playback starts at tick 1 whatever the range, since a frame depends on the ticks before
        // it: 10-12 plays nine ticks without keeping them.
        for (long tick = 1; tick <= last && status == 0; ++tick) {
            shell->Frame(tick == 1 ? 0.0f : interval);
            if (tick < first)
                continue;
            platform::RgbaPicture picture;
            if (!platform::ReadScreenshot(width, height, picture)) {
                status = CommandFail(kCommand, "cannot read the picture back");
                break;
            }
            if (kind == kFolder) {
                char name[32];
                // Files are numbered by tick, not by position in the range, so tick 12 gives
                // frame_0012.png; ticks from 10000 on simply get more digits.
                std::snprintf(name, sizeof name, "/frame_%04ld.png", tick);
                const std::string path = out + name;
                if (!platform::WritePngFile(path.c_str(), picture))
                    status = CommandFail(kCommand, "cannot write " + path);
            } else {
                // A sheet or GIF needs all its frames at once; at 480 x 320 each takes 614400
                // bytes.
                frames.push_back(picture);
            }
        }
    }
    // Runs after success and failure alike. The player goes first, while the surface it drew on
    // still exists, and the log goes last so that it can report trouble from the steps before.
    shell->DestroyPlayer();
    platform::DetachGLView();
    view.Destroy();
    platform::SetLog(nullptr);
    if (status != 0)
        return status;

    if (kind == kSheet) {
        // Without --columns the sheet is made about as many pictures wide as high: 10 frames give
        // a root of 3.16, so 4 columns and 3 rows.
        const int cols = columns ? columns : int(std::ceil(std::sqrt(double(frames.size()))));
        const platform::RgbaPicture sheet = ContactSheet(frames, cols, 2);
        // Written aside and renamed, so a failed write leaves an existing sheet as it was.
        const std::string temporary = out + ".part";
        if (!platform::WritePngFile(temporary.c_str(), sheet) || std::rename(temporary.c_str(), out.c_str()) != 0) {
            std::remove(temporary.c_str());
            return CommandFail(kCommand, "cannot write " + out);
        }
    } else if (kind == kGif) {
        // GIF delays are whole hundredths of a second: 30 ticks per second give 3.33, stored as 3,
        // so the GIF runs slightly fast. Very high rates would round to 0 and are held at 1.
        const int delay = std::max(1, int(std::lround(100.0 / fps)));
        if (!WriteAnimatedGif(out, frames, delay, error))
            return CommandFail(kCommand, error);
    }
    std::printf("%s: frames %ld-%ld at %dx%d\n", out.c_str(), first, last, width, height);
    // The pictures exist even when this returns 1; the status tells a calling script that the
    // document's own scripts reported errors.
    return RenderPlayer::s_errors ? 1 : 0;
}
