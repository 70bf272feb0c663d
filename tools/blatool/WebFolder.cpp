/*
 * Builds a folder that a static web server can serve, from a web runtime and a game package.
 * WebCommand parses the arguments, settles the runtime folder, checks the inputs, creates the
 * output folder, and then copies the runtime files before adding the game. A package folder goes
 * through PackCommand and a package file is copied as it is. Bad usage returns 2, while later
 * failures return 1.
 */
#include "WebFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Pack.h"
#include "ToolFiles.h"

namespace {

const char* const kUsage = "usage: blatool web PACKAGE OUTDIR [--runtime DIR]";
// This list drives both the check and the copying, so a name added here becomes required in the
// runtime folder and is also published.
const char* const kRuntimeFiles[] = {"index.html", "velmora-page.js", "velmora.js", "velmora.wasm"};
const char* const kGameZip = "game.zip";

bool IsDirectory(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as one.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The runtime named on the command line, else in VELMORA_WEB_RUNTIME, else
// the one this build's web runtime is written to.
std::string RuntimeFolder(const std::string& given)
{
    if (!given.empty())
        return given;
    const char* env = getenv("VELMORA_WEB_RUNTIME");
    // A variable that is set but empty counts as unset and falls through to the built-in folder.
    if (env && *env)
        return env;
#ifdef VELMORA_WEB_RUNTIME_DIR
    return VELMORA_WEB_RUNTIME_DIR;
#else
    return std::string();
#endif
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::vector<unsigned char> bytes;
    return blatool::ReadWholeFile(from, bytes, error) && blatool::WriteFileAtomically(to, bytes, error);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "blatool web: %s\n", message.c_str());
    return 1;
}

}  // namespace

int WebCommand(int argc, char** argv)
{
    std::vector<std::string> operands;
    std::string runtime;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        } else if (arg == "--runtime") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "blatool web: --runtime needs a folder (%s)\n", kUsage);
                return 2;
            }
            // Takes the next argument whatever it looks like. A repeated option replaces the
            // earlier value, and an empty one leaves the choice to RuntimeFolder.
            runtime = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "blatool web: unknown option %s (%s)\n", arg.c_str(), kUsage);
            return 2;
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2) {
        std::fprintf(stderr, "blatool web: expected PACKAGE and OUTDIR (%s)\n", kUsage);
        return 2;
    }
    const std::string& package = operands[0];
    const std::string& out = operands[1];

    // Everything is checked before anything is written.
    runtime = RuntimeFolder(runtime);
    for (const char* name : kRuntimeFiles) {
        if (runtime.empty() || !IsFile(runtime + "/" + name))
            return Fail("no web runtime" + (runtime.empty() ? std::string() : " in " + runtime) + " (" + name +
                        " is missing; build it with make web, or name its folder with --runtime DIR)");
    }
    const bool folder = IsDirectory(package);
    if (folder && !IsFile(package + "/velmora.bla"))
        return Fail("the package folder has no first document \"velmora.bla\": " + package);
    if (!folder && !IsFile(package))
        return Fail("package not found: " + package);
    // mkdir creates only the last level, so the parent must exist. An existing path is accepted
    // here, and the next check rejects it if it is not a folder.
    if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST)
        return Fail(out + ": " + std::strerror(errno));
    if (!IsDirectory(out))
        return Fail(out + " is not a folder");

    std::string error;
    // Each file is replaced whole, but the set is not: a failure part way leaves the files already
    // copied in place.
    for (const char* name : kRuntimeFiles) {
        if (!CopyFile(runtime + "/" + name, out + "/" + name, error))
            return Fail(error);
    }
    const std::string game = out + "/" + kGameZip;
    if (folder) {
        // PackCommand takes writable char pointers like main, so the arguments live in local
        // strings that last through the call. The count of 3 leaves out the closing null, and no
        // --force is passed.
        std::string packArgs[] = {"pack", package, game};
        char* packArgv[] = {&packArgs[0][0], &packArgs[1][0], &packArgs[2][0], nullptr};
        if (PackCommand(3, packArgv) != 0)
            return 1;
    } else if (!CopyFile(package, game, error)) {
        return Fail(error);
    }
    std::printf("%s: serve this folder (for a try: python3 -m http.server -d %s) and open index.html\n", out.c_str(),
                out.c_str());
    return 0;
}
