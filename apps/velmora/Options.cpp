/*
 * Turns the command line into an Options record and prints the help text. ParseOptions walks the
 * arguments once from left to right, lets the small parsers check numbers and sizes, and stops at
 * the first bad argument with a one-line reason in error. Conflicts between options are checked
 * after the walk, so their order on the line does not matter. Options read before a failure stay
 * set, so the record is meant for use only when the result is true.
 */
#include "Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// Accepts a decimal number that fills the whole text, and leaves value alone on failure. "12"
// gives 12, while "12a", "0x10" and "" are refused.
bool ParseLong(const char* text, long& value)
{
    // strtol would read an empty text as 0 with end at the terminator, which looks like success
    // below.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol sets errno when a number is out of range but does not clear it on success, so an
    // error left by an earlier call would be taken for its own.
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

// Splits at the first lower-case 'x': "800x600" gives 800 and 600. In "800x600x2" the second part
// is "600x2", which ParseLong refuses. Width and height are written only when both numbers are
// valid.
bool ParseSize(const char* text, int& width, int& height)
{
    long w = 0, h = 0;
    const char* x = text ? strchr(text, 'x') : nullptr;
    if (!x)
        return false;
    const std::string first(text, x);
    if (!ParseLong(first.c_str(), w) || !ParseLong(x + 1, h))
        return false;
    // GL surfaces beyond this are refused by every driver anyway.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    // The range check above comes first, so narrowing from long to int loses nothing.
    width = int(w);
    height = int(h);
    return true;
}

// An optional count after an option: digits, or a sign and digits.
bool LooksLikeNumber(const char* text)
{
    // One sign at most is skipped, so "-5" counts as a number but "--quiet" does not: its second
    // '-' is no digit. A sign alone is refused by the next test.
    if (*text == '-' || *text == '+')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

}  // namespace

// Accepts only names that can stand as a single folder name, since the default save folder ends in
// this name. A '/' is refused, and so are "." and "..", which would mean the parent folder or the
// one above it.
bool IsPackageName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Compared by ASCII range and not with isalnum, so the locale has no say and bytes of
        // non-ASCII letters are refused.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Starts at 1 because argv[0] is the program. When an option is given twice the later value wins,
// except for --shot, which collects, and the package, which may be given only once.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Fetches the argument after an option and moves i past it, so the loop does not read it
        // again as an option or package. It is taken whatever it looks like: "--frames -5" reaches
        // the range check and is refused there. Null means the line ended, with error already set.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            options.help = true;
        } else if (!strcmp(arg, "--api")) {
            options.api = true;
        } else if (!strcmp(arg, "--headless")) {
            options.headless = true;
        } else if (!strcmp(arg, "--trace")) {
            // Traces are on by default; the option stays for old command lines.
            options.quiet = false;
        } else if (!strcmp(arg, "--quiet")) {
            options.quiet = true;
        } else if (!strcmp(arg, "--watch")) {
            options.watch = true;
        } else if (!strcmp(arg, "--fit")) {
            options.fit = true;
        } else if (!strcmp(arg, "--stats")) {
            // The warm-up count is optional: a number right after the option
            // is one (a package is not named by a number alone).
            options.statsWarmup = 0;
            // Looks ahead without consuming: in "--stats game.zip" the next argument is no number
            // and stays for the next turn of the loop, where it becomes the package.
            if (i + 1 < argc && LooksLikeNumber(argv[i + 1])) {
                const char* v = argv[++i];
                // LooksLikeNumber checks only the form. A negative count, or one too large for a
                // long, is caught here and reported as a bad count.
                if (!ParseLong(v, options.statsWarmup) || options.statsWarmup < 0) {
                    error = std::string("bad --stats (warm-up frames): ") + v;
                    return false;
                }
            }
        } else if (!strcmp(arg, "--no-overlay")) {
            options.statsOverlay = false;
        } else if (!strcmp(arg, "--package-name")) {
            const char* v = value(arg);
            if (!v)
                return false;
            // Checked before it is stored, so a name given here follows the character rules of
            // IsPackageName.
            if (!IsPackageName(v)) {
                error = std::string("bad --package-name (letters, digits, '.', '_', '-'): ") + v;
                return false;
            }
            options.packageName = v;
        } else if (!strcmp(arg, "--data-dir")) {
            const char* v = value(arg);
            if (!v)
                return false;
            // An empty argument, such as a shell passes for a quoted unset variable, still counts
            // as a value for the lambda, so it has to be refused here.
            if (!*v) {
                error = "bad --data-dir: empty";
                return false;
            }
            options.dataDir = v;
        } else if (!strcmp(arg, "--record")) {
            const char* v = value(arg);
            if (!v)
                return false;
            if (!*v) {
                error = "bad --record: empty";
                return false;
            }
            options.recordFile = v;
        } else if (!strcmp(arg, "--scale")) {
            const char* v = value(arg);
            if (!v)
                return false;
            char* end = nullptr;
            const double k = strtod(v, &end);
            // Written as !(k > 0.0) so that "nan", which strtod accepts, fails too; "inf" fails
            // the upper limit. A text without a number gives 0 and is refused as well.
            if (*end != '\0' || !(k > 0.0) || k > 16.0) {
                error = std::string("bad --scale (a factor above 0, at most 16): ") + v;
                return false;
            }
            options.scale = k;
        } else if (!strcmp(arg, "--unpaced")) {
            options.unpaced = true;
        } else if (!strcmp(arg, "--low-latency")) {
            options.lowLatency = true;
        } else if (!strcmp(arg, "--verbose")) {
            options.verbose = true;
        } else if (!strcmp(arg, "--archive-offset")) {
            const char* v = value(arg);
            if (!v)
                return false;
            // Zero is allowed, for an archive that starts at the first byte; the value is a byte
            // position, so negative ones are refused.
            if (!ParseLong(v, options.archiveOffset) || options.archiveOffset < 0) {
                error = std::string("bad --archive-offset: ") + v;
                return false;
            }
        } else if (!strcmp(arg, "--size")) {
            const char* v = value(arg);
            if (!v)
                return false;
            if (!ParseSize(v, options.width, options.height)) {
                error = std::string("bad --size (want WxH): ") + v;
                return false;
            }
            // Records that the size came from the command line, which the check after the loop
            // needs.
            options.sizeGiven = true;
        } else if (!strcmp(arg, "--frames")) {
            const char* v = value(arg);
            if (!v)
                return false;
            if (!ParseLong(v, options.frames) || options.frames < 0) {
                error = std::string("bad --frames: ") + v;
                return false;
            }
        } else if (!strcmp(arg, "--dt")) {
            const char* v = value(arg);
            if (!v)
                return false;
            char* end = nullptr;
            const double dt = strtod(v, &end);
            // The same form of test as for --scale: an empty text, zero, negative steps and "nan"
            // all fail it, and 10 seconds is the longest step.
            if (*end != '\0' || !(dt > 0.0) || dt > 10.0) {
                error = std::string("bad --dt (seconds, > 0): ") + v;
                return false;
            }
            options.dt = dt;
            // Giving a step also asks for fixed stepping, so --dt needs no second option.
            options.fixedStep = true;
        } else if (!strcmp(arg, "--shot")) {
            const char* v = value(arg);
            if (!v)
                return false;
            // Split at the first colon, so the file name may hold more of them: "120:a:b.png" is
            // frame 120 and file "a:b.png". A missing number, as in ":a.png", fails in ParseLong,
            // and an empty file name is refused by the colon[1] test.
            const char* colon = strchr(v, ':');
            long frame = 0;
            if (!colon || colon[1] == '\0' || !ParseLong(std::string(v, colon).c_str(), frame) || frame < 0) {
                error = std::string("bad --shot (want N:FILE.png): ") + v;
                return false;
            }
            // Added to a list, so the option can be repeated, in the order given.
            options.shots.push_back(Shot {frame, colon + 1});
        } else if (!strcmp(arg, "--script-timeout")) {
            const char* v = value(arg);
            if (!v)
                return false;
            char* end = nullptr;
            const double seconds = strtod(v, &end);
            // Zero is valid here, so the range test alone would let an empty text through as 0;
            // end == v catches that no number was read. The upper limit of 86400 seconds is one
            // day.
            if (end == v || *end != '\0' || !(seconds >= 0.0) || seconds > 86400.0) {
                error = std::string("bad --script-timeout (seconds, 0 for none): ") + v;
                return false;
            }
            options.scriptTimeout = seconds;
        } else if (!strcmp(arg, "--script-memory")) {
            const char* v = value(arg);
            if (!v)
                return false;
            // Zero passes and means no limit. The upper bound is 65536 MiB, or 64 GiB, which keeps
            // a later conversion to bytes well inside 64 bits.
            if (!ParseLong(v, options.scriptMemoryMiB) || options.scriptMemoryMiB < 0 ||
                options.scriptMemoryMiB > 65536) {
                error = std::string("bad --script-memory (MiB, 0 for no limit): ") + v;
                return false;
            }
        } else if (!strcmp(arg, "--input")) {
            const char* v = value(arg);
            if (!v)
                return false;
            options.inputFile = v;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // Comes after all known options, so what still starts with '-' here is a mistyped or
            // unsupported one. A lone "-" is not treated as an option and goes on to the package
            // branch.
            error = std::string("unknown option: ") + arg;
            return false;
        } else if (options.package.empty()) {
            // The first plain argument is the package, wherever it stands among the options; a
            // second one is an error, so a stray word is not silently dropped.
            options.package = arg;
        } else {
            error = std::string("more than one package given: ") + arg;
            return false;
        }
    }
    // Tested after the loop so that both orders of the two options are caught. An accepted --scale
    // is above 0, so it meets this test whenever it is given together with --size.
    if (options.sizeGiven && options.scale > 0.0) {
        error = "--size and --scale both set the surface size; give one";
        return false;
    }
    return true;
}

// The defaults and limits named in this text are typed in by hand, not read from Options, so a
// change to an option has to be repeated here.
void PrintUsage(const char* program)
{
    // The whole text is one printf format with a single %s for the program name; a percent sign
    // added to the wording must be written as %%.
    printf("usage: %s [options] [PACKAGE]\n"
           "\n"
           "Plays a velmora game package: a zip package, or a folder that holds the\n"
           "package's \"assets\" content. Without PACKAGE the built-in demo runs. The\n"
           "first document is \"velmora.bla\".\n"
           "\n"
           "Opens a window when a display is available, and runs headless otherwise.\n"
           "\n"
           "options:\n"
           "  --archive-offset N  a content archive starts at byte N of the package\n"
           "  --headless          render off-screen even when a display is available\n"
           "  --size WxH          surface size in pixels (default 480x320, the demo's stage)\n"
           "  --scale K           surface K times the stage of the first document\n"
           "  --fit               keep the stage's aspect ratio (letterbox) instead of\n"
           "                      stretching it over the surface\n"
           "  --frames N          stop after N frames (headless default: 180)\n"
           "  --dt SECONDS        fixed frame step (default 1/60); headless runs always\n"
           "                      use a fixed step, so a run is reproducible\n"
           "  --shot N:FILE.png   write the picture after frame N as PNG (repeatable)\n"
           "  --input FILE        input script, one event a line, delivered just before\n"
           "                      that frame:\n"
           "                        FRAME down|move|up X Y [POINTER]\n"
           "                        FRAME rdown|rup X Y\n"
           "                        FRAME keydown|keyup CODE\n"
           "                      X Y in view pixels, origin top left; CODE a key code of\n"
           "                      the scripts' key table (A is 65, ESCAPE 27)\n"
           "  --record FILE       write the touches, right button and keys of the run to\n"
           "                      FILE in the --input format; the run uses the fixed\n"
           "                      step, so --input FILE --headless replays it\n"
           "  --watch             reload the game when a file of the package changes\n"
           "  --unpaced           run frames back to back at the fixed step, without\n"
           "                      waiting for the clock or the display\n"
           "  --low-latency       show each picture before the next frame's scripts\n"
           "                      run (default: a frame's picture is finished and\n"
           "                      shown after the next frame's scripts, so the\n"
           "                      rasteriser works while they run)\n"
           "  --stats [N]         frame statistics: an overlay in a window, and at the\n"
           "                      end of the run a summary on stdout (mean, 95th\n"
           "                      percentile, max of tick, render and flush times, draw\n"
           "                      calls, display items, script memory), then one line\n"
           "                      with the mean time per frame; the first N frames\n"
           "                      (default 0) are left out\n"
           "  --no-overlay        no statistics overlay in a window (the --stats\n"
           "                      summary is still printed), so a timed run measures\n"
           "                      the game's own pictures\n"
           "  --script-timeout S  stop a script call that runs longer than S seconds\n"
           "                      with a script error (default 10, 0: never)\n"
           "  --script-memory MIB memory scripts may use (default 256, 0: no limit)\n"
           "  --data-dir DIR      the game's save folder (default\n"
           "                      $XDG_DATA_HOME/velmora/NAME, made when first asked for)\n"
           "  --package-name NAME the package name (default: the package's file name\n"
           "                      without extension, or its folder's name)\n"
           "  --quiet             no script traces (trace and print go to stdout by\n"
           "                      default; script errors always go to stderr)\n"
           "  --trace             script traces on stdout (the default)\n"
           "  --verbose           every platform log line on stderr (default: warnings)\n"
           "  --api               print every global, module and class function, handler\n"
           "                      and constant scripts can use, one per line (tab-\n"
           "                      separated: kind, owner, name, value), and stop\n"
           "  --help              this text\n"
           "\n"
           "In a window the left mouse button is pointer 0 and the right button the\n"
           "right-button state; keys reach the scripts' onKeyDown and onKeyUp. Escape\n"
           "quits when the game does not handle it; Ctrl+Q always quits.\n",
           program);
}

}  // namespace velmora
