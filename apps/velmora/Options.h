#ifndef VELMORA_OPTIONS_H
#define VELMORA_OPTIONS_H

#include <string>
#include <vector>

namespace velmora {

struct Shot {
    long frame;
    std::string file;
};

// What the command line asked for.
struct Options {
    std::string package;  // empty: the built-in demo
    long archiveOffset = 0;
    bool headless = false;
    int width = 480;
    int height = 320;
    long frames = -1;  // -1: until the window closes (headless: a default)
    double dt = 1.0 / 60.0;
    bool fixedStep = false;  // --dt given
    std::vector<Shot> shots;
    std::string inputFile;
    bool unpaced = false;     // frames back to back, no waiting for clock or display
    bool lowLatency = false;  // present each picture in its own frame
    long statsWarmup = -1;    // -1: no statistics; else the frames left out of them
    bool statsOverlay = true; // --stats draws its overlay in a window
    bool quiet = false;       // traces off; script errors still on stderr
    bool verbose = false;
    bool help = false;
    bool api = false;             // print the script interface and stop
    double scriptTimeout = 10.0;  // seconds one call into scripts may run; 0: no watchdog
    long scriptMemoryMiB = 256;   // script memory limit; 0: none
    std::string packageName;      // empty: from the package's file or folder name
    std::string dataDir;          // empty: $XDG_DATA_HOME/velmora/<package name>
    bool watch = false;
    double scale = 0.0;      // > 0: the surface is that many times the stage
    bool sizeGiven = false;  // --size given
    bool fit = false;        // letterbox the stage instead of stretching it
    std::string recordFile;
};

// Parses argv. On a malformed command line returns false with a one-line
// message in error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

void PrintUsage(const char* program);

// A package name made of letters, digits, '.', '_' and '-', and not "." or "..":
// it names a folder of its own.
bool IsPackageName(const std::string& name);

}  // namespace velmora

#endif
