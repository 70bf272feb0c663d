// blatool: document and package tools. Each command lives in its own source
// and is dispatched by name here.
#include "Pack.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command
{
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Command kCommands[] = {
    {"pack", PackCommand, "pack DIR OUT.zip [--archive]  build a package from a content folder"},
};

void PrintHelp(FILE* out)
{
    std::fprintf(out, "usage: blatool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& command : kCommands)
        std::fprintf(out, "  %s\n", command.summary);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp(stdout);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "blatool: unknown command %s (see blatool --help)\n", argv[1]);
    return 2;
}
