// blatool: document and package tools. Each command lives in its own source
// and is dispatched by name here.
#include "Atlas.h"
#include "DocumentCommands.h"
#include "FontBake.h"
#include "NewPackage.h"
#include "Pack.h"
#include "Render.h"
#include "WebFolder.h"

#include <cstdio>
#include <cstring>

namespace {

// One row of the command table. run gets an argument list shaped like main's, with the command
// name in argv[0], and its result becomes the exit status. summary must start with the command's
// own usage line, because the help does not print name separately.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// The order here is the order of the help text. PrintHelp indents only the first line of a
// summary, so each continuation line carries its own eight spaces after the line break. A new
// command needs just its header and a row here, with a name that no other row uses, since the
// first match wins.
const Command kCommands[] = {
    {"new", NewCommand,
     "new DIR                          make a package folder that plays at once: a first\n"
     "        document in the XML form, an image, a bundled font, a script and a README"},
    {"convert", ConvertCommand,
     "convert IN OUT [--xml|--readable|--binary]  rewrite a document in the binary or the\n"
     "        XML form (by default the form OUT's extension names: .xml is the XML form;\n"
     "        --readable writes the XML form with names for shape kinds, tween and blend\n"
     "        types, alignments and symbols, and label text as UTF-8; import libraries\n"
     "        are looked for next to IN)"},
    {"dump", DumpCommand,
     "dump IN                          print the header, import libraries, symbols, scenes,\n"
     "        layers, key frames (counted from 1, with their start ticks) and shapes of a\n"
     "        document; IN may be a package zip, which stands for its first document"},
    {"check", CheckCommand,
     "check IN                         check what the player needs of a document (symbol\n"
     "        references, scene lengths, frame scripts that do not compile, tweens that\n"
     "        cannot work); prints one line per problem and exits 1 when there are any,\n"
     "        and warnings that do not fail it; in a package folder (one with \"media\")\n"
     "        also the image, sound and font files the document names, and every Lua\n"
     "        module under media/script is compiled (FILE:LINE: message)"},
    {"pack", PackCommand,
     "pack DIR OUT.zip [--archive] [--force]  check DIR (its documents and scripts)\n"
     "        and refuse it when there are problems (--force packs without checking);\n"
     "        build a package zip with DIR's files under \"assets/\" (dot files and\n"
     "        editor backups left out) and list them with their sizes;\n"
     "        with --archive it also carries a content archive of them (sorted directory\n"
     "        of 88-byte entries) and the archive's offset in the package is printed"},
    {"atlas", AtlasCommand,
     "atlas OUT.plist (PNG... | DIR) [--max-size N] [--padding N] [--extrude N]\n"
     "        [--root PREFIX] [--no-trim]\n"
     "        pack images into texture-pack pages (PNG) and their property list; in a\n"
     "        package's media/imagepack folder the pack joins pack.xml"},
    {"font", FontCommand,
     "font TTF SIZE OUT.fnt [--chars FILE | --range A-B] [--xml] [--page-size N]\n"
     "        render a TrueType or OpenType font into a bitmap font and its pages"},
    {"render", RenderCommand,
     "render PACKAGE|DOC --frames A-B [--size WxH] [--columns N] OUT\n"
     "        play headless and write the pictures of ticks A to B: numbered PNGs into\n"
     "        the folder OUT, a contact sheet (OUT.png) or an animated GIF (OUT.gif)"},
    {"web", WebCommand,
     "web PACKAGE OUTDIR [--runtime DIR]\n"
     "        write a static folder any web server can serve: the page, the web runtime\n"
     "        (from make web) and PACKAGE (a folder, packed, or a zip) as game.zip"},
};

// Goes to stdout because help was asked for; usage errors in main go to stderr instead.
void PrintHelp()
{
    FILE* out = stdout;
    std::fprintf(out, "usage: blatool COMMAND [ARGS]\n       blatool --help\n\ncommands:\n");
    for (const Command& command : kCommands)
        std::fprintf(out, "  %s\n", command.summary);
    // These codes are a promise the commands themselves must keep, as main passes their results on
    // unchanged.
    std::fprintf(out, "\nExit status: 0 on success, 1 on failure (or problems found by check), 2 on bad usage.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        // Errors are one line on stderr, as for every other bad usage.
        std::fprintf(stderr, "blatool: no command given (usage: blatool COMMAND [ARGS]; see blatool --help)\n");
        return 2;
    }
    // Only the first argument is looked at, so "blatool web --help" reaches WebCommand, which
    // prints its own usage. As this test comes before the table, a command named "help" could
    // never run.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp();
        return 0;
    }
    for (const Command& command : kCommands) {
        // Dropping the program name shifts the list by one: "blatool pack game out.zip" arrives
        // with argc 4, and PackCommand sees argc 3 with "pack", "game" and "out.zip". WebCommand
        // builds the same shape by hand when it packs a folder. Names must match exactly,
        // including case, and abbreviations are not accepted.
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 1, argv + 1);
    }
    // Reached only when no row matched, and counted as bad usage.
    std::fprintf(stderr, "blatool: unknown command %s (see blatool --help)\n", argv[1]);
    return 2;
}
